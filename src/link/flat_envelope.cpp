/*
 * Reads one line in a single forward pass, filling an envelope directly and giving up at the first
 * thing outside the simple shape. The parse loop matches member names and hands each value to a
 * helper, which pulls tokens from a shared cursor. The cursor never backs up, so a failed read
 * ends the attempt and the half-filled envelope is discarded. Required members, the version and
 * the direction are checked only once the whole line has been consumed.
 */
#include "link/flat_envelope.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "base/utf8.hpp"

namespace flat_envelope {
namespace {

// Length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above),
// or 0: overlong forms, surrogates and code points past U+10FFFF are not.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  // The bound is tested before the byte is read, so a sequence cut off by the end of the line
  // fails without reading past it.
  const auto in = [&](std::size_t i, unsigned lo, unsigned hi) { return p + i < end && p[i] >= lo && p[i] <= hi; };
  const unsigned lead = p[0];
  // Leads 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) return in(1, 0x80, 0xbf) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
    // encode a surrogate, as ED A0 80 does for U+D800.
    const unsigned lo = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned hi = lead == 0xed ? 0x9f : 0xbf;
    return in(1, lo, hi) && in(2, 0x80, 0xbf) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    // The same narrowing for four bytes: F0 90 80 80 is U+10000, the lowest allowed, and F4 8F BF
    // BF is U+10FFFF, the highest.
    const unsigned lo = lead == 0xf0 ? 0x90 : 0x80;
    const unsigned hi = lead == 0xf4 ? 0x8f : 0xbf;
    return in(1, lo, hi) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  }
  return 0;
}

// A cursor over the line. Every read returns false on what it does not
// handle, and the caller gives the line up to the general parser.
class Scanner {
 public:
  // The cursor points into the caller's text, which must outlive it. Bytes are held unsigned so
  // that those from 0x80 up compare as large values, not negative ones.
  explicit Scanner(std::string_view line)
      : p_(reinterpret_cast<const unsigned char*>(line.data())), end_(p_ + line.size()) {}

  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  // A mismatch consumes nothing but white space, so the caller can go on to try another token.
  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != static_cast<unsigned char>(c)) return false;
    ++p_;
    return true;
  }

  bool peek(char c) {
    skip_space();
    return p_ != end_ && *p_ == static_cast<unsigned char>(c);
  }

  // What follows the word is not checked here: "truex" passes, then fails when the caller finds
  // neither a comma nor a closing brace.
  bool take_word(std::string_view word) {
    skip_space();
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(reinterpret_cast<const char*>(p_), word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    for (;;) {
      // Plain ASCII is copied in whole runs; only quotes, backslashes, control bytes and non-ASCII
      // bytes leave this loop.
      const unsigned char* run = p_;
      while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      // Either the string is unterminated or it holds a raw control byte, which JSON allows only
      // as an escape.
      if (p_ == end_ || *p_ < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ >= 0x80) {
        const std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        out.append(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        continue;
      }
      if (!escape(out)) return false;
    }
  }

  // An integer without fraction or exponent, small enough for both integer types.
  bool integer(Json& out) {
    skip_space();
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    const unsigned char* digits = p_;
    std::uint64_t value = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') value = value * 10 + (*p_++ - '0');
    const std::size_t count = static_cast<std::size_t>(p_ - digits);
    // Eighteen digits stay below the signed 64-bit limit of about 9.22e18. A longer run may have
    // wrapped the unsigned sum, which is harmless since the value is dropped here. Leading zeros
    // such as 007 are not JSON.
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    // The sign alone picks the stored type: 5 becomes unsigned, while -5 and even -0 become
    // signed.
    if (negative) {
      out = static_cast<Json::number_integer_t>(-static_cast<std::int64_t>(value));
    } else {
      out = static_cast<Json::number_unsigned_t>(value);
    }
    return true;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool hex4(std::uint32_t& cp) {
    if (end_ - p_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = *p_++;
      cp <<= 4;
      if (c >= '0' && c <= '9') {
        cp |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        cp |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        cp |= c - 'A' + 10;
      } else {
        return false;
      }
    }
    return true;
  }

  // The escape at the backslash under the cursor.
  bool escape(std::string& out) {
    ++p_;
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u': {
        std::uint32_t cp = 0;
        // A low surrogate may not come first; it is valid only as the second half of a pair.
        if (!hex4(cp) || (cp >= 0xdc00 && cp <= 0xdfff)) return false;
        if (cp >= 0xd800 && cp <= 0xdbff) {
          std::uint32_t low = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(low) || low < 0xdc00 || low > 0xdfff) return false;
          cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        utf8::append(out, static_cast<char32_t>(cp));
        return true;
      }
      default:
        return false;
    }
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

// A payload member's value: a string, an integer, true, false or null.
bool flat_value(Scanner& s, Json& out) {
  if (s.peek('"')) {
    std::string text;
    if (!s.string(text)) return false;
    out = std::move(text);
    return true;
  }
  if (s.take_word("true")) {
    out = true;
  } else if (s.take_word("false")) {
    out = false;
  } else if (s.take_word("null")) {
    out = nullptr;
  } else {
    // Nested objects and arrays end up here too and are refused for having no digits, which keeps
    // the payload flat.
    return s.integer(out);
  }
  return true;
}

bool flat_object(Scanner& s, Json& out) {
  if (!s.take('{')) return false;
  out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  // The empty object is handled apart because the loop demands a name on each turn; that also
  // refuses a trailing comma, as in {"a":1,}.
  if (s.take('}')) return true;
  do {
    std::string name;
    Json value;
    if (!s.string(name) || !s.take(':') || !flat_value(s, value)) return false;
    // A repeated name is left to the general parser's rule.
    if (!members.emplace(std::move(name), std::move(value)).second) return false;
  } while (s.take(','));
  return s.take('}');
}

// An envelope text member: a string, or for the optional ones also null.
bool text_member(Scanner& s, std::string& out) { return s.string(out); }

bool optional_text_member(Scanner& s, std::optional<std::string>& out) {
  // Null leaves the optional unset, the same as a missing member.
  if (s.take_word("null")) return true;
  std::string text;
  if (!s.string(text)) return false;
  out = std::move(text);
  return true;
}

}  // namespace

std::optional<protocol::Envelope> parse(std::string_view line) {
  Scanner s(line);
  protocol::Envelope env;
  // One bit per member, so a single mask serves both the duplicate test and the required-member
  // test.
  enum : unsigned { V = 1, Id = 2, Ts = 4, Dir = 8, Type = 16, Payload = 32 };
  unsigned seen = 0;
  if (!s.take('{')) return std::nullopt;
  std::string name;
  do {
    if (!s.string(name) || !s.take(':')) return std::nullopt;
    // An unknown name matches no branch and leaves `ok` false, so the line is given up.
    unsigned member = 0;
    bool ok = false;
    if (name == "v") {
      member = V;
      ok = text_member(s, env.v);
    } else if (name == "dir") {
      member = Dir;
      ok = text_member(s, env.dir);
    } else if (name == "type") {
      member = Type;
      ok = text_member(s, env.type);
    } else if (name == "id") {
      member = Id;
      ok = optional_text_member(s, env.id);
    } else if (name == "ts") {
      member = Ts;
      ok = optional_text_member(s, env.ts);
    } else if (name == "payload") {
      member = Payload;
      ok = flat_object(s, *env.payload);
    }
    // A repeated member has already overwritten the first value by now, but the envelope is not
    // returned.
    if (!ok || (seen & member) != 0) return std::nullopt;
    seen |= member;
  } while (s.take(','));
  // Text after the closing brace refuses the line, even when the object itself was complete.
  if (!s.take('}') || !s.at_end()) return std::nullopt;
  // Members may come in any order, and id, ts and payload may be missing.
  if ((seen & (V | Dir | Type)) != (V | Dir | Type)) return std::nullopt;
  if (env.v != "ui/v1" || (env.dir != "a2p" && env.dir != "p2a")) return std::nullopt;
  return env;
}

}  // namespace flat_envelope
