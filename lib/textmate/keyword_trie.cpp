#include "textmate/keyword_trie.hpp"

#include <cctype>
#include <optional>
#include <vector>

namespace textmate {

namespace {

// One literal character of an alternative: the character, and how the
// pattern writes it ("-" or "\-").
struct Unit {
  std::string_view value;
  std::string_view written;
};
using Word = std::vector<Unit>;

// A word from its `from`th character on.
struct Suffix {
  const Word* word;
  std::size_t from;
  bool empty() const { return from >= word->size(); }
  const Unit& first() const { return (*word)[from]; }
};

std::size_t char_length(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0xF0) return 4;
  if (u >= 0xE0) return 3;
  if (u >= 0xC0) return 2;
  return 1;
}

// The alternatives as one alternation that tries shared prefixes once.
// Two words can both match at one position only when one is a prefix of the
// other, and such words keep their order: a word joins the first one that
// starts with its character, moving ahead only of words that start with
// another character, and never past an empty word (a prefix of every word).
std::string factor(const std::vector<Suffix>& list) {
  std::string out;
  bool first_branch = true;
  auto branch = [&](const std::string& text) {
    if (!first_branch) out += '|';
    out += text;
    first_branch = false;
  };
  std::size_t k = 0;
  while (k < list.size()) {
    if (list[k].empty()) {
      branch("");
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < list.size() && !list[end].empty()) ++end;
    std::vector<std::vector<Suffix>> groups;
    for (std::size_t j = k; j < end; ++j) {
      auto it = groups.begin();
      while (it != groups.end() && it->front().first().value != list[j].first().value) ++it;
      if (it == groups.end()) {
        groups.push_back({list[j]});
      } else {
        it->push_back(list[j]);
      }
    }
    for (const auto& group : groups) {
      const Suffix& lead = group.front();
      if (group.size() == 1) {
        std::string text;
        for (std::size_t u = lead.from; u < lead.word->size(); ++u) text += (*lead.word)[u].written;
        branch(text);
        continue;
      }
      // The longest prefix every word of the group shares.
      std::size_t shared = 1;
      while (true) {
        bool all = true;
        for (const auto& s : group) {
          const std::size_t at = s.from + shared;
          all = all && at < s.word->size() && at < lead.word->size() &&
                (*s.word)[at].value == (*lead.word)[lead.from + shared].value;
        }
        if (!all) break;
        ++shared;
      }
      std::string text;
      for (std::size_t u = 0; u < shared; ++u) text += (*lead.word)[lead.from + u].written;
      std::vector<Suffix> rest;
      rest.reserve(group.size());
      for (const auto& s : group) rest.push_back({s.word, s.from + shared});
      branch(text + "(?:" + factor(rest) + ")");
    }
    k = end;
  }
  return out;
}

// Whether two words of one run (between empty words) start alike.
bool shares_prefix(const std::vector<Word>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) continue;
    for (std::size_t j = i + 1; j < words.size() && !words[j].empty(); ++j) {
      if (words[j][0].value == words[i][0].value) return true;
    }
  }
  return false;
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view p) : p_(p) {}

  std::optional<std::string> run() {
    std::string out = alternation();
    if (failed_ || i_ != p_.size()) return std::nullopt;
    return out;
  }

 private:
  bool at_end() const { return i_ >= p_.size(); }
  char peek(std::size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }
  static bool quantifier(char c) { return c == '?' || c == '*' || c == '+' || c == '{'; }

  // Until ')' or the end.
  std::string alternation() {
    std::string out;
    std::vector<Word> words;
    bool pure = true;
    while (true) {
      Word word;
      out += sequence(word, pure);
      if (failed_) return {};
      if (pure) words.push_back(std::move(word));
      if (peek() != '|') break;
      out += '|';
      ++i_;
    }
    // Look-behinds keep their shape: Oniguruma limits what they may hold.
    if (pure && lookbehind_depth_ == 0 && words.size() >= 2 && shares_prefix(words)) {
      std::vector<Suffix> list;
      list.reserve(words.size());
      for (const auto& w : words) list.push_back({&w, 0});
      return factor(list);
    }
    return out;
  }

  // One alternative; `word` collects its characters while every alternative
  // so far holds only literal characters (`pure`).
  std::string sequence(Word& word, bool& pure) {
    std::string out;
    while (!at_end() && peek() != '|' && peek() != ')') {
      const std::size_t start = i_;
      const char c = peek();
      std::optional<Unit> unit;
      if (c == '(') {
        out += group();
        if (failed_) return {};
        pure = false;
        continue;
      }
      if (c == '[') {
        if (!skip_class()) {
          failed_ = true;
          return {};
        }
        pure = false;
      } else if (c == '\\') {
        unit = escape();
        if (failed_) return {};
      } else if (c == '^' || c == '$' || c == '.' || quantifier(c)) {
        ++i_;
        pure = false;
      } else {
        const std::size_t len = char_length(c);
        unit = Unit{p_.substr(i_, len), p_.substr(i_, len)};
        i_ += len;
      }
      out.append(p_.substr(start, i_ - start));
      if (!unit || quantifier(peek())) {
        pure = false;
      } else if (pure) {
        word.push_back(*unit);
      }
    }
    return out;
  }

  // At '\': the escaped character when it stands for itself.
  std::optional<Unit> escape() {
    const char c = peek(1);
    if (c == '\0' || c == 'Q') {
      failed_ = true;  // a dangling escape, or quoting this reader does not model
      return std::nullopt;
    }
    const std::size_t start = i_;
    const std::size_t len = char_length(c);
    i_ += 1 + len;
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !std::isalnum(u)) return Unit{p_.substr(start + 1, len), p_.substr(start, 1 + len)};
    return std::nullopt;  // a class, an anchor, a reference, a code...: copied as written
  }

  // Past the class at '['; false when it does not close.
  bool skip_class() {
    int depth = 0;
    while (!at_end()) {
      const char c = peek();
      if (c == '\\') {
        i_ += 2;
        continue;
      }
      if (c == '[') {
        ++depth;
        ++i_;
        if (peek() == '^') ++i_;
        if (peek() == ']') ++i_;  // a leading "]" is literal
        continue;
      }
      ++i_;
      if (c == ']' && --depth == 0) return true;
    }
    return false;
  }

  std::string group() {
    const std::size_t start = i_;
    ++i_;  // '('
    bool lookbehind = false;
    if (peek() == '?') {
      const char k = peek(1);
      if (k == ':' || k == '=' || k == '!' || k == '>') {
        i_ += 2;
      } else if (k == '<' && (peek(2) == '=' || peek(2) == '!')) {
        i_ += 3;
        lookbehind = true;
      } else if (k == '<' || k == '\'') {
        const char close = k == '<' ? '>' : '\'';
        const std::size_t end = p_.find(close, i_ + 2);
        if (end == std::string_view::npos) {
          failed_ = true;
          return {};
        }
        i_ = end + 1;
      } else if (k == '#') {
        const std::size_t end = p_.find(')', i_);
        if (end == std::string_view::npos) {
          failed_ = true;
          return {};
        }
        i_ = end + 1;
        return std::string(p_.substr(start, i_ - start));
      } else {
        failed_ = true;  // options, conditionals, absent groups
        return {};
      }
    }
    std::string out(p_.substr(start, i_ - start));
    if (lookbehind) ++lookbehind_depth_;
    out += alternation();
    if (lookbehind) --lookbehind_depth_;
    if (failed_ || peek() != ')') {
      failed_ = true;
      return {};
    }
    ++i_;
    out += ')';
    return out;
  }

  std::string_view p_;
  std::size_t i_ = 0;
  int lookbehind_depth_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string factor_keyword_lists(std::string_view pattern) {
  if (auto out = Rewriter(pattern).run()) return std::move(*out);
  return std::string(pattern);
}

}  // namespace textmate
