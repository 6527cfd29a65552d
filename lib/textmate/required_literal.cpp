#include "textmate/required_literal.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

namespace textmate {

namespace {

// Literals of which a match needs one; empty when nothing is known.
using Literals = std::vector<std::string>;

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// More alternatives than this cost more to look for than they save.
constexpr std::size_t kMaxLiterals = 32;

std::size_t shortest(const Literals& literals) {
  std::size_t n = literals.empty() ? 0 : literals.front().size();
  for (const auto& l : literals) n = std::min(n, l.size());
  return n;
}

// Whether a candidate whose shortest literal has `length` bytes, of `count`
// alternatives, is better than `best`: longer, or as long with fewer.
bool better(const Literals& best, std::size_t length, std::size_t count) {
  if (best.empty()) return true;
  const std::size_t b = shortest(best);
  return length > b || (length == b && count < best.size());
}

// Takes `candidate` when it is better.
void keep_better(Literals& best, Literals&& candidate) {
  if (!candidate.empty() && better(best, shortest(candidate), candidate.size())) best = std::move(candidate);
}

// One pass over the pattern. Each sequence keeps the run of literal
// characters that must appear back to back and the best requirement seen;
// an alternation needs what one of its branches needs.
class Analysis {
 public:
  explicit Analysis(std::string_view p) : p_(p) {}

  RequiredLiterals run() {
    auto best = alternation();
    if (!best || i_ != p_.size()) return {};
    if (!folded_) return {*best, false};
    // Some literal is matched ignoring case: all are looked for in the
    // lower-cased text.
    for (auto& literal : *best) literal = lower(literal);
    std::sort(best->begin(), best->end());
    best->erase(std::unique(best->begin(), best->end()), best->end());
    return {*best, true};
  }

 private:
  struct Atom {
    enum Kind { Literal, Other, ZeroWidth } kind = Other;
    std::string text;   // Literal: the character's bytes
    Literals required;  // what the atom needs inside (groups)
  };

  // A literal character matched ignoring case. Unicode folding joins some
  // other characters to ASCII letters (the Kelvin sign to "k"), so only
  // ASCII is folded.
  void fold(Atom& atom) {
    if (static_cast<unsigned char>(atom.text[0]) >= 0x80) {
      atom.kind = Atom::Other;
      return;
    }
    atom.text = lower(atom.text);
    folded_ = true;
  }

  bool at_end() const { return i_ >= p_.size(); }
  char peek(std::size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }
  bool starts(std::string_view s) const { return p_.substr(i_, s.size()) == s; }

  // Until ')' or the end; nothing when the pattern is beyond the analysis.
  std::optional<Literals> alternation() {
    Literals all;
    bool every_branch = true;  // each branch needs some literal
    while (true) {
      auto seq = sequence();
      if (!seq) return std::nullopt;
      if (seq->empty()) every_branch = false;
      all.insert(all.end(), seq->begin(), seq->end());
      if (peek() != '|') break;
      ++i_;
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (!every_branch || all.size() > kMaxLiterals) all.clear();
    return all;
  }

  std::optional<Literals> sequence() {
    Literals best;
    std::string run;
    auto end_run = [&] {
      if (!run.empty() && better(best, run.size(), 1)) best.assign(1, run);
      run.clear();
    };
    while (!at_end() && peek() != '|' && peek() != ')') {
      auto atom = this->atom();
      if (!atom) return std::nullopt;
      if (atom->kind == Atom::Literal && ignore_case_) fold(*atom);
      const auto [min, max_one] = quantifier();
      if (min > 0) keep_better(best, std::move(atom->required));
      switch (atom->kind) {
        case Atom::ZeroWidth:
          break;  // consumes nothing: the characters around it stay adjacent
        case Atom::Literal:
          if (min == 0) {
            end_run();
          } else {
            run += atom->text;
            if (!max_one) end_run();
          }
          break;
        case Atom::Other:
          end_run();
          break;
      }
    }
    end_run();
    return best;
  }

  // (minimum count, at most one) of the quantifier after an atom.
  std::pair<int, bool> quantifier() {
    std::pair<int, bool> q{1, true};
    switch (peek()) {
      case '?':
        q = {0, true};
        ++i_;
        break;
      case '*':
        q = {0, false};
        ++i_;
        break;
      case '+':
        q = {1, false};
        ++i_;
        break;
      case '{':
        if (auto interval = this->interval()) {
          q = *interval;
          break;
        }
        return q;  // a literal brace, read as the next atom
      default:
        return q;
    }
    if (peek() == '?' || peek() == '+') ++i_;  // lazy or possessive
    return q;
  }

  // "{n}", "{n,}", "{n,m}" or "{,m}" at the position, consumed; else nothing.
  std::optional<std::pair<int, bool>> interval() {
    std::size_t j = i_ + 1;
    auto number = [&](int& value) {
      const std::size_t start = j;
      value = 0;
      while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9' && j - start < 6) value = value * 10 + (p_[j++] - '0');
      return j > start;
    };
    int lo = 0;
    int hi = 0;
    const bool has_lo = number(lo);
    const bool comma = j < p_.size() && p_[j] == ',';
    if (comma) ++j;
    const bool has_hi = comma && number(hi);
    if (j >= p_.size() || p_[j] != '}' || !(has_lo || has_hi)) return std::nullopt;
    i_ = j + 1;
    const bool at_most_one = comma ? has_hi && hi <= 1 : lo <= 1;
    return std::pair<int, bool>{has_lo ? lo : 0, at_most_one};
  }

  std::optional<Atom> atom() {
    const char c = peek();
    Atom a;
    switch (c) {
      case '^':
      case '$':
        ++i_;
        a.kind = Atom::ZeroWidth;
        return a;
      case '.':
        ++i_;
        return a;
      case '[':
        return skip_class() ? std::optional<Atom>(a) : std::nullopt;
      case '(':
        return group();
      case '\\':
        return escape();
      case '*':
      case '+':
      case '?':
        return std::nullopt;  // a quantifier with nothing before it
      case '{': {
        const std::size_t at = i_;
        if (interval()) return std::nullopt;  // likewise
        i_ = at;
        [[fallthrough]];
      }
      default: {
        // One character, all its UTF-8 bytes.
        std::size_t len = 1;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0xF0)
          len = 4;
        else if (u >= 0xE0)
          len = 3;
        else if (u >= 0xC0)
          len = 2;
        a.kind = Atom::Literal;
        a.text = std::string(p_.substr(i_, len));
        i_ += len;
        return a;
      }
    }
  }

  std::optional<Atom> escape() {
    Atom a;
    const char c = peek(1);
    if (c == '\0') return std::nullopt;
    i_ += 2;
    // Escapes that stand for one control character.
    static constexpr std::string_view kControls = "t\tn\nr\rf\fv\v";
    for (std::size_t k = 0; k < kControls.size(); k += 2) {
      if (kControls[k] != c) continue;
      a.kind = Atom::Literal, a.text = std::string(1, kControls[k + 1]);
      return a;
    }
    switch (c) {
      case 'b':
      case 'B':
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case 'K':
      case 'y':
      case 'Y':
        a.kind = Atom::ZeroWidth;
        return a;
      case 'w':
      case 'W':
      case 'd':
      case 'D':
      case 's':
      case 'S':
      case 'h':
      case 'H':
      case 'R':
      case 'X':
      case 'N':
      case 'O':
        return a;
      case 'p':
      case 'P':
        if (peek() == '{') return skip_to('}') ? std::optional<Atom>(a) : std::nullopt;
        if (peek() == '^') ++i_;
        if (!at_end()) ++i_;
        return a;
      case 'x':
        if (peek() == '{') return skip_to('}') ? std::optional<Atom>(a) : std::nullopt;
        for (int k = 0; k < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++k) ++i_;
        return a;
      case 'u':
        for (int k = 0; k < 4 && std::isxdigit(static_cast<unsigned char>(peek())); ++k) ++i_;
        return a;
      case 'k':
      case 'g':
        if (peek() == '<') return skip_to('>') ? std::optional<Atom>(a) : std::nullopt;
        if (peek() == '\'') {
          ++i_;
          return skip_to('\'') ? std::optional<Atom>(a) : std::nullopt;
        }
        return std::nullopt;
      default:
        break;
    }
    if (c >= '0' && c <= '9') {  // a back-reference or an octal code: some text
      while (peek() >= '0' && peek() <= '9') ++i_;
      return a;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && !std::isalnum(u)) {
      a.kind = Atom::Literal;
      a.text = std::string(1, c);
      return a;
    }
    return std::nullopt;  // control and meta escapes, \Q, ...
  }

  // Past the next `close` (escapes honoured).
  bool skip_to(char close) {
    while (!at_end()) {
      if (peek() == '\\') {
        i_ += 2;
        continue;
      }
      if (peek() == close) {
        ++i_;
        return true;
      }
      ++i_;
    }
    return false;
  }

  bool skip_class() {
    int depth = 0;
    while (!at_end()) {
      const char c = peek();
      if (c == '[') {
        if (starts("[:") || starts("[=") || starts("[.")) {
          // A POSIX bracket, "[:alpha:]": to its closing ":]".
          auto end = p_.find(std::string(1, p_[i_ + 1]) + "]", i_ + 2);
          if (depth > 0 && end != std::string_view::npos) {
            i_ = end + 2;
            continue;
          }
        }
        ++depth;
        ++i_;
        if (peek() == '^') ++i_;
        if (peek() == ']') ++i_;  // a leading "]" is literal
        continue;
      }
      if (c == '\\') {
        if (peek(1) == 'p' || peek(1) == 'P' || peek(1) == 'x') {
          i_ += 2;
          if (peek() == '{' && !skip_to('}')) return false;
          continue;
        }
        i_ += 2;
        continue;
      }
      ++i_;
      if (c == ']' && --depth == 0) return true;
    }
    return false;
  }

  std::optional<Atom> group() {
    Atom a;
    ++i_;  // '('
    bool positive_look = false;
    bool negative_look = false;
    const bool outer_ignore_case = ignore_case_;
    if (peek() == '?') {
      const char k = peek(1);
      if (k == '#') return skip_to(')') ? std::optional<Atom>(Atom{Atom::ZeroWidth, {}, {}}) : std::nullopt;
      if (k == 'i' || k == 'm' || k == '-') {
        // Options: "(?i)" holds to the end of the enclosing group, "(?i:...)"
        // within its own. Only case and multi-line are modelled.
        ++i_;
        bool on = true;
        for (; peek() != ':' && peek() != ')'; ++i_) {
          if (peek() == '-')
            on = false;
          else if (peek() == 'i')
            ignore_case_ = on;
          else if (peek() != 'm')
            return std::nullopt;
        }
        if (peek() == ')') {
          ++i_;
          a.kind = Atom::ZeroWidth;
          return a;
        }
        --i_;  // at "?:" as if the group had no options
      }
      if (peek(1) == ':' || k == '>') {
        i_ += 2;
      } else if (k == '=') {
        i_ += 2, positive_look = true;
      } else if (k == '!') {
        i_ += 2, negative_look = true;
      } else if (k == '<' && peek(2) == '=') {
        i_ += 3, positive_look = true;
      } else if (k == '<' && peek(2) == '!') {
        i_ += 3, negative_look = true;
      } else if (k == '<' || k == '\'') {
        const char close = k == '<' ? '>' : '\'';
        i_ += 2;
        if (!skip_to(close)) return std::nullopt;
      } else {
        return std::nullopt;  // options, conditionals, absent operator
      }
    }
    auto inner = alternation();
    if (!inner || peek() != ')') return std::nullopt;
    ++i_;
    ignore_case_ = outer_ignore_case;
    if (negative_look) {
      a.kind = Atom::ZeroWidth;
      return a;
    }
    a.required = *inner;
    if (positive_look) a.kind = Atom::ZeroWidth;
    return a;
  }

  std::string_view p_;
  std::size_t i_ = 0;
  bool ignore_case_ = false;  // at the position
  bool folded_ = false;       // some literal was read ignoring case
};

}  // namespace

RequiredLiterals required_literals(std::string_view pattern) { return Analysis(pattern).run(); }

}  // namespace textmate
