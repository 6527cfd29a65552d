/*
 * Parses a TextMate grammar in one recursive pass over its JSON and looks up rules in the result.
 * Objects and arrays are walked by two helpers that hand each value to a callback; the callback
 * must consume exactly that value, and a false from it travels up and ends the whole parse. Rules,
 * repositories and unescaped texts go into one Storage that moves out with the grammar, so
 * pointers and views taken during the parse stay valid. Repositories are sorted as they are read,
 * which the binary search in find_rule depends on.
 */
#include "textmate/raw_grammar.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace textmate {

namespace {

// Reads a grammar's JSON straight into rules, without building a document
// first: the C++ grammar alone is 750 KB, read on the way to the first
// highlighted line. Members a grammar does not use, or of a type it does not
// expect, are skipped; the text must be JSON all the same.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<RawGrammar> grammar(std::string* error) {
    RawGrammar g;
    g.storage = std::make_unique<RawGrammar::Storage>();
    store_ = g.storage.get();
    store_->texts = std::make_unique_for_overwrite<char[]>(s_.size());
    // A deque keeps its elements in place when it grows at the end, so this reference outlives the
    // rules added below.
    RawRule& root = store_->rules.emplace_back();
    // The root has a pattern list even when the grammar gives none; other rules get one only from
    // a "patterns" array.
    root.patterns.emplace();
    std::optional<std::string_view> scope;
    std::optional<std::string_view> display_name;
    std::optional<std::string_view> name;
    std::vector<std::string_view> file_types;
    skip_space();
    if (peek() != '{') return fail(error, "not a JSON object");
    const bool ok = members([&](std::string_view key) {
      if (key == "scopeName") return text(scope);
      if (key == "displayName") return text(display_name);
      if (key == "name") return text(name);
      if (key == "fileTypes") return texts(file_types);
      if (key == "patterns") return peek() == '[' ? rules(*root.patterns) : skip_value();
      if (key == "repository") return repository(root.repository);
      return skip_value();
    });
    skip_space();
    // Anything but white space after the closing brace refuses the grammar.
    if (!ok || i_ != s_.size()) return fail(error, "not a JSON object");
    if (!scope || scope->empty()) return fail(error, "no scopeName");
    g.scope_name = *scope;
    g.display_name = display_name ? *display_name : name ? *name : *scope;
    g.file_types.assign(file_types.begin(), file_types.end());
    // Still right after g is returned: a move hands over the storage pointer, and the rules stay
    // where they are.
    g.root = &root;
    return g;
  }

 private:
  static std::optional<RawGrammar> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
  }

  // The '\0' at the end matches no token, so callers need no separate check for the end.
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // White space is skipped even when the character does not match.
  bool eat(char c) {
    skip_space();
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  // The members of an object, each handed to `member` with the reader at its
  // value; false when the text is not an object or `member` fails.
  template <typename F>
  bool members(F&& member) {
    if (!eat('{')) return false;
    // The empty object is settled first because the loop insists on a key, which also refuses a
    // trailing comma: after the one in {"a":1,} string() meets '}' and fails.
    if (eat('}')) return true;
    std::string_view key;
    do {
      skip_space();
      if (!string(key) || !eat(':')) return false;
      skip_space();
      if (!member(key)) return false;
    } while (eat(','));
    return eat('}');
  }

  // The elements of an array, each handed to `element` with the reader at it.
  template <typename F>
  bool elements(F&& element) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    do {
      skip_space();
      if (!element()) return false;
    } while (eat(','));
    return eat(']');
  }

  // A string value into `out`; any other value leaves `out` alone.
  bool text(std::optional<std::string_view>& out) {
    // A value of another type is still read to its end, to leave the reader at the next comma or
    // brace.
    if (peek() != '"') return skip_value();
    std::string_view value;
    if (!string(value)) return false;
    out = value;
    return true;
  }

  bool texts(std::vector<std::string_view>& out) {
    if (peek() != '[') return skip_value();
    // Cleared so that a member given twice keeps its last list instead of joining both.
    out.clear();
    return elements([&] {
      if (peek() != '"') return skip_value();
      return string(out.emplace_back());
    });
  }

  bool rules(std::vector<const RawRule*>& out) {
    out.clear();
    return elements([&] {
      if (peek() != '{') return skip_value();
      const RawRule* r = nullptr;
      if (!rule(r)) return false;
      out.push_back(r);
      return true;
    });
  }

  bool repository(const RawRepository*& out) {
    if (peek() != '{') return skip_value();
    // Nested rules may add repositories while this one is being filled; the deque keeps the
    // reference valid.
    RawRepository& repo = store_->repositories.emplace_back();
    const bool ok = members([&](std::string_view key) {
      if (peek() != '{') return skip_value();
      const RawRule* r = nullptr;
      if (!rule(r)) return false;
      repo.emplace_back(key, r);
      return true;
    });
    // A name given twice keeps its last rule.
    std::stable_sort(repo.begin(), repo.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The stable sort left equal names in written order, so unique over the reversed range keeps
    // the last of each and gathers the kept entries at the back. For a1, a2, b it keeps b and a2,
    // last.base() points at a2, and the erase removes a1.
    auto last =
        std::unique(repo.rbegin(), repo.rend(), [](const auto& a, const auto& b) { return a.first == b.first; });
    repo.erase(repo.begin(), last.base());
    out = &repo;
    return ok;
  }

  // Group number -> rule, from an object keyed by numbers or from a list.
  bool captures(RawCaptures& out) {
    out.clear();
    auto add = [&](int group) {
      if (peek() != '{') return skip_value();
      const RawRule* r = nullptr;
      if (!rule(r)) return false;
      // A rule without a usable group number is parsed all the same, to move the reader past it,
      // and then not listed.
      if (group >= 0) out.emplace_back(group, r);
      return true;
    };
    bool ok = false;
    if (peek() == '{') {
      ok = members([&](std::string_view key) {
        int group = -1;
        auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), group);
        // The whole key must be a number that fits an int: "1x" stops early and ends up as -1.
        if (ec != std::errc() || p != key.data() + key.size()) group = -1;
        return add(group);
      });
    } else if (peek() == '[') {
      int group = 0;
      // Skipped elements are counted too, so a rule's group stays its position in the list, from
      // 0.
      ok = elements([&] { return add(group++); });
    } else {
      return skip_value();
    }
    // By group; a group given twice keeps its last rule.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Same reversed pass as in repository(); the keys "1" and "01" both mean group 1 and meet
    // here.
    auto last = std::unique(out.rbegin(), out.rend(), [](const auto& a, const auto& b) { return a.first == b.first; });
    out.erase(out.begin(), last.base());
    return ok;
  }

  bool rule(const RawRule*& out) {
    // Stays valid while nested rules are appended to the same deque.
    RawRule& r = store_->rules.emplace_back();
    out = &r;
    return members([&](std::string_view key) {
      if (key == "include") return text(r.include);
      if (key == "name") return text(r.name);
      if (key == "contentName") return text(r.content_name);
      if (key == "match") return text(r.match);
      if (key == "begin") return text(r.begin);
      if (key == "end") return text(r.end);
      if (key == "while") return text(r.while_);
      if (key == "captures") return captures(r.captures);
      if (key == "beginCaptures") return captures(r.begin_captures);
      if (key == "endCaptures") return captures(r.end_captures);
      if (key == "whileCaptures") return captures(r.while_captures);
      if (key == "repository") return repository(r.repository);
      if (key == "patterns") {
        if (peek() != '[') return skip_value();
        // Created before reading, so an empty array gives a list with no rules, distinct from no
        // list.
        return rules(r.patterns.emplace());
      }
      if (key == "applyEndPatternLast") return flag(r.apply_end_pattern_last);
      return skip_value();
    });
  }

  // true, or a number other than zero.
  bool flag(bool& out) {
    // The value is first checked and passed by skip_value, then judged by its source text. The
    // reader already stands at the value, so that text has no leading space and is not empty.
    const std::size_t start = i_;
    if (!skip_value()) return false;
    const std::string_view v = s_.substr(start, i_ - start);
    if (v == "true" || v == "false") {
      out = v == "true";
    } else if (v.front() == '-' || (v.front() >= '0' && v.front() <= '9')) {
      out = v.find_first_not_of("-0.eE+") != std::string_view::npos;
    } else {
      out = false;
    }
    return true;
  }

  bool skip_value() {
    skip_space();
    switch (peek()) {
      case '{':
        return members([&](std::string_view) { return skip_value(); });
      case '[':
        return elements([&] { return skip_value(); });
      case '"': {
        std::string_view ignored;
        // Escapes in skipped strings are unescaped as well and take up buffer space; the size
        // bound counts them, since it covers the whole JSON.
        return string(ignored);
      }
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        // Also where an unknown token or the end of the text is refused, as neither starts a
        // number.
        return number();
    }
  }

  bool word(std::string_view w) {
    // What follows the word is not looked at: "truex" passes here and fails when the caller wants
    // a comma or a closing bracket.
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  bool number() {
    const std::size_t start = i_;
    if (peek() == '-') ++i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (peek() >= '0' && peek() <= '9') ++i_;
      return i_ > from;
    };
    // A leading zero stands alone, as JSON demands: in "012" the number ends after the 0 and the
    // caller then meets a stray 1.
    if (peek() == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++i_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digits()) return false;
    }
    return i_ > start;
  }

  // A string at the reader: a view of the JSON text when it holds no
  // escape, else its text unescaped into the storage.
  bool string(std::string_view& out) {
    if (peek() != '"') return false;
    const std::size_t start = ++i_;
    // Success means that s_[i_] is a quote or a backslash, so it can be read without a bounds
    // check here and at the top of the loop below.
    if (!plain_run()) return false;
    if (s_[i_] == '"') {
      out = s_.substr(start, i_++ - start);
      return true;
    }
    char* const begin = store_->texts.get() + texts_used_;
    std::size_t n = i_ - start;
    // The run before the first backslash was already scanned; it is copied so that the whole text
    // is contiguous.
    std::memcpy(begin, s_.data() + start, n);
    auto put = [&](char c) { begin[n++] = c; };
    while (true) {
      if (s_[i_] == '"') {
        ++i_;
        break;
      }
      // At a backslash.
      ++i_;
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          put(e);
          break;
        case 'b':
          put('\b');
          break;
        case 'f':
          put('\f');
          break;
        case 'n':
          put('\n');
          break;
        case 'r':
          put('\r');
          break;
        case 't':
          put('\t');
          break;
        case 'u': {
          char utf8[4];
          const std::size_t len = code_point(utf8);
          if (len == 0) return false;
          for (std::size_t k = 0; k < len; ++k) put(utf8[k]);
          break;
        }
        default:
          return false;
      }
      const std::size_t run = i_;
      if (!plain_run()) return false;
      std::memcpy(begin + n, s_.data() + run, i_ - run);
      n += i_ - run;
    }
    // Space is claimed only once the string is complete; the failing returns above leave the count
    // alone, and the parse ends there.
    texts_used_ += n;
    out = std::string_view(begin, n);
    return true;
  }

  // Past characters that stand for themselves, to the next quote or
  // backslash; false at a control character, bad UTF-8 or the end.
  bool plain_run() {
    while (i_ < s_.size()) {
      const auto u = static_cast<unsigned char>(s_[i_]);
      if (u == '"' || u == '\\') return true;
      // JSON wants control characters escaped, so a raw line feed or tab inside a string refuses
      // the grammar.
      if (u < 0x20) return false;
      if (u < 0x80) {
        ++i_;
        continue;
      }
      const std::size_t n = utf8_sequence(i_);
      if (n == 0) return false;
      i_ += n;
    }
    return false;
  }

  // Bytes of the well-formed UTF-8 sequence at `at`; 0 when it is not one.
  std::size_t utf8_sequence(std::size_t at) const {
    const auto c = static_cast<unsigned char>(s_[at]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end is never
    // read past it.
    if (at + len > s_.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s_[at + k]);
      if ((b & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values past Unicode's range and surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
  }

  bool hex4(std::uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      // Each digit makes room for the next: "20AC" grows as 0x2, 0x20, 0x20A, 0x20AC.
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // After "\u": the code point (a surrogate pair taking two escapes) as
  // UTF-8 into `out`; its length, 0 when the escape is not one.
  std::size_t code_point(char* out) {
    std::uint32_t cp = 0;
    if (!hex4(cp)) return 0;
    // A low surrogate is valid only as the second half of a pair, so one that comes first is
    // refused.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return 0;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return 0;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  // Null until grammar() sets it; reading a rule or an escaped string needs it.
  RawGrammar::Storage* store_ = nullptr;
  // Bytes of store_->texts already taken by finished strings; the next escaped string starts
  // there.
  std::size_t texts_used_ = 0;
};

}  // namespace

const RawRule* find_rule(const RawRepository& repository, std::string_view name) {
  // Finds the first entry not below `name`, which may be a later name or the end, so both are
  // ruled out before the rule is returned.
  auto it = std::lower_bound(repository.begin(), repository.end(), name,
                             [](const auto& entry, std::string_view n) { return entry.first < n; });
  return it != repository.end() && it->first == name ? it->second : nullptr;
}

std::optional<RawGrammar> parse_raw_grammar(std::string_view json, std::string* error) {
  return Reader(json).grammar(error);
}

}  // namespace textmate
