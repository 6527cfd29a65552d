/*
 * Turns raw terminal bytes into key, mouse, focus and paste events. feed appends to buf_ and loops
 * in one of three modes: collecting paste text, skipping an overlong sequence, or asking parse_one
 * for one item. parse_one hands ESC [ to parse_csi, which finds the end of the sequence and passes
 * its parameters to dispatch_csi; the free functions map numbers and letters to keys. Bytes not
 * yet used stay in buf_ and are parsed again from their start on the next feed. The modes
 * in_paste_ and skipping_ carry over between calls, and flush and end_paste settle what stays
 * open.
 */
#include "termui/input_parser.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "termui/width.hpp"

namespace termui {
namespace {

// Six bytes long, so feed holds back at most five of them when the marker is cut.
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longer sequences than this are garbage: skipped up to their final byte.
constexpr std::size_t kMaxSequence = 256;

KeyEvent key(KeyCode code, KeyModifiers mods = KeyModifiers::None, KeyKind kind = KeyKind::Press) {
  return {code, mods, kind};
}

// ---- Characters ----

// The length of a UTF-8 sequence from its lead byte; 0 for a byte that
// cannot start one.
std::size_t utf8_length(unsigned char b) {
  // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so these fall
  // through to 0 like stray continuation bytes.
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if (b >= 0xe0 && b <= 0xef) return 3;
  if (b >= 0xf0 && b <= 0xf4) return 4;
  return 0;
}

// One character at the start of `s` (which starts at a byte >= 0x80):
// bytes used, or 0 when more bytes may complete it.
std::size_t take_utf8(std::string_view s, char32_t& out) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t len = utf8_length(lead);
  // Set first, so that each early return of 1 stands for one bad byte shown as U+FFFD.
  out = 0xfffd;
  if (len == 0) return 1;
  // Bytes already here are checked before more are awaited: E2 82 answers 0, but E2 41 answers 1
  // at once and the 41 is then read as an A.
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) return 0;
    if ((static_cast<unsigned char>(s[k]) & 0xc0) != 0x80) return 1;
  }
  std::size_t i = 0;
  out = decode_utf8(s.substr(0, len), i);
  // If the decoder stops short of the full length, only the lead byte is used up and the bytes
  // after it are looked at again.
  return i == len ? len : 1;
}

// Well-formed runs are copied as they are (a paste can be megabytes); each
// byte that starts no well-formed character becomes U+FFFD.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Start of the run not yet copied; everything before it is already in `out`.
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t at = i;
    // A real U+FFFD in the text takes three bytes, so a step of just one byte tells a decoding
    // failure from it. For "ab", FF, "c" this copies "ab", adds U+FFFD and leaves "c" for the
    // final append.
    if (decode_utf8(s, i) == 0xfffd && i == at + 1) {
      out.append(s, from, at - from);
      append_utf8(out, 0xfffd);
      from = i;
    }
  }
  out.append(s, from, s.size() - from);
  return out;
}

// A byte or character typed without an escape sequence.
KeyEvent plain_key(char32_t c) {
  switch (c) {
    case 0x00: return key(KeyCode::Char(' '), KeyModifiers::Ctrl);
    case 0x08: return key(Key::Backspace, KeyModifiers::Ctrl);
    case 0x09: return key(Key::Tab);
    // Line feed is Ctrl+J here, which keeps it apart from the carriage return that Enter sends.
    case 0x0a: return key(KeyCode::Char('j'), KeyModifiers::Ctrl);
    case 0x0d: return key(Key::Enter);
    case 0x1b: return key(Key::Esc);
    case 0x1c: return key(KeyCode::Char('\\'), KeyModifiers::Ctrl);
    case 0x1d: return key(KeyCode::Char(']'), KeyModifiers::Ctrl);
    case 0x1e: return key(KeyCode::Char('^'), KeyModifiers::Ctrl);
    case 0x1f: return key(KeyCode::Char('/'), KeyModifiers::Ctrl);
    case 0x7f: return key(Key::Backspace);
    default: break;
  }
  // Control bytes count from A: 0x03 gives 'a' + 3 - 1, Ctrl+C. Tab, Enter and Ctrl+J were already
  // answered by the switch.
  if (c >= 0x01 && c <= 0x1a) return key(KeyCode::Char(U'a' + c - 1), KeyModifiers::Ctrl);
  if (c >= U'A' && c <= U'Z') return key(KeyCode::Char(c), KeyModifiers::Shift);
  return key(KeyCode::Char(c));
}

// ---- Parameters ----

// "a:b:c;d;e" as fields of sub-parameters; an empty one reads as 0.
struct Params {
  std::array<std::array<std::uint32_t, 3>, 4> v{};
  std::array<std::size_t, 4> subs{};
  std::size_t count = 0;

  // The fallback is for a field that was not sent; one sent empty reads as 0. With "5", get(1, 0,
  // 1) is 1, but with "5;" it is 0.
  std::uint32_t get(std::size_t field, std::size_t sub = 0, std::uint32_t fallback = 0) const {
    if (field >= count || sub >= subs[field]) return fallback;
    return v[field][sub];
  }
};

std::optional<Params> parse_params(std::string_view s) {
  Params p;
  // There is one field from the start, so an empty string parses as a single 0 rather than
  // failing.
  p.count = 1;
  p.subs[0] = 1;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      auto& slot = p.v[p.count - 1][p.subs[p.count - 1] - 1];
      // The cap is applied after each digit, at 214748364. Ten times that plus 9 still fits in 32
      // bits, so a long run of digits cannot wrap.
      slot = std::min<std::uint32_t>(slot * 10 + static_cast<std::uint32_t>(ch - '0'), 0x7fffffff / 10);
    } else if (ch == ';') {
      // A fifth field, like a fourth sub-parameter below, rejects the whole list instead of being
      // cut off.
      if (p.count == p.v.size()) return std::nullopt;
      p.subs[p.count++] = 1;
    } else if (ch == ':') {
      if (p.subs[p.count - 1] == 3) return std::nullopt;
      ++p.subs[p.count - 1];
    } else {
      // Private markers such as '?' and intermediate bytes end up here, which makes dispatch_csi
      // drop the sequence. It strips the '<' of a mouse report before calling.
      return std::nullopt;
    }
  }
  return p;
}

// The xterm and keyboard-protocol modifier parameter: 1 + a bit set.
KeyModifiers decode_modifiers(std::uint32_t param) {
  KeyModifiers m = KeyModifiers::None;
  // 0 and 1 both mean no modifiers, and stopping here keeps the subtraction from wrapping at 0. A
  // 6 leaves bits 5, Shift and Ctrl.
  if (param < 2) return m;
  const std::uint32_t bits = param - 1;
  if (bits & 1) m |= KeyModifiers::Shift;
  if (bits & 2) m |= KeyModifiers::Alt;
  if (bits & 4) m |= KeyModifiers::Ctrl;
  if (bits & 8) m |= KeyModifiers::Super;
  return m;
}

// Any number but 2 and 3 counts as a press, including the 0 of an empty sub-parameter.
KeyKind decode_kind(std::uint32_t param) {
  if (param == 2) return KeyKind::Repeat;
  if (param == 3) return KeyKind::Release;
  return KeyKind::Press;
}

// Shared by the SS3 branch of parse_one and the default case of dispatch_csi, so ESC O A and ESC [
// A both give Up.
std::optional<KeyCode> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'E': return Key::KeypadBegin;
    case 'P': return KeyCode::F(1);
    case 'Q': return KeyCode::F(2);
    case 'R': return KeyCode::F(3);
    case 'S': return KeyCode::F(4);
    default: return std::nullopt;
  }
}

std::optional<KeyCode> tilde_key(std::uint32_t n) {
  switch (n) {
    case 1:
    case 7: return Key::Home;
    case 2: return Key::Insert;
    case 3: return Key::Delete;
    case 4:
    case 8: return Key::End;
    case 5: return Key::PageUp;
    case 6: return Key::PageDown;
    default: break;
  }
  // The numbering has gaps at 16, 22, 27 and 30, so each range subtracts one more than the last:
  // 15 is F5, 17 is F6, 23 is F11 and 34 is F20.
  if (n >= 11 && n <= 15) return KeyCode::F(n - 10);
  if (n >= 17 && n <= 21) return KeyCode::F(n - 11);
  if (n >= 23 && n <= 26) return KeyCode::F(n - 12);
  if (n == 28 || n == 29) return KeyCode::F(n - 13);
  if (n >= 31 && n <= 34) return KeyCode::F(n - 14);
  return std::nullopt;
}

// A key number of the keyboard protocol or of modifyOtherKeys.
std::optional<KeyCode> numbered_key(std::uint32_t code, std::uint32_t shifted, KeyModifiers mods) {
  switch (code) {
    case 8:
    case 127: return Key::Backspace;
    case 9: return has(mods, KeyModifiers::Shift) ? Key::BackTab : Key::Tab;
    case 13: return Key::Enter;
    case 27: return Key::Esc;
    case 57358: return Key::CapsLock;
    case 57359: return Key::ScrollLock;
    case 57360: return Key::NumLock;
    case 57361: return Key::PrintScreen;
    case 57362: return Key::Pause;
    case 57363: return Key::Menu;
    // The keypad's Enter, arrows and editing keys give the same codes as the main ones.
    case 57414: return Key::Enter;
    case 57417: return Key::Left;
    case 57418: return Key::Right;
    case 57419: return Key::Up;
    case 57420: return Key::Down;
    case 57421: return Key::PageUp;
    case 57422: return Key::PageDown;
    case 57423: return Key::Home;
    case 57424: return Key::End;
    case 57425: return Key::Insert;
    case 57426: return Key::Delete;
    case 57427: return Key::KeypadBegin;
    default: break;
  }
  if (code >= 57376 && code <= 57398) return KeyCode::F(13 + code - 57376);
  if (code >= 57399 && code <= 57416) {
    // Indexed from 57399, so 57409 is '.'. The \r at offset 15 belongs to 57414, which the switch
    // has already answered; it keeps '=' and ',' at offsets 16 and 17.
    static constexpr char kKeypad[] = "0123456789./*-+\r=,";
    return KeyCode::Char(static_cast<unsigned char>(kKeypad[code - 57399]));
  }
  // Media and lone modifier keys, other private-use codes, controls: nothing to type.
  if ((code >= 0xe000 && code <= 0xf8ff) || is_control(code) || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return std::nullopt;
  }
  char32_t c = code;
  // A usable shifted code sent by the terminal wins, as it knows the keyboard layout: 49 with 33
  // gives '!'. Without one only a to z are raised, so 97 becomes 'A' and 49 stays '1'.
  if (has(mods, KeyModifiers::Shift)) {
    if (shifted != 0 && !is_control(shifted) && shifted <= 0x10ffff && !(shifted >= 0xd800 && shifted <= 0xdfff)) {
      c = shifted;
    } else if (c >= U'a' && c <= U'z') {
      c = c - U'a' + U'A';
    }
  }
  return KeyCode::Char(c);
}

// ---- Mouse ----

std::optional<MouseEvent> mouse_event(std::uint32_t cb, std::uint32_t col, std::uint32_t row, bool release) {
  MouseEvent m;
  if (cb & 4) m.modifiers |= KeyModifiers::Shift;
  if (cb & 8) m.modifiers |= KeyModifiers::Alt;
  if (cb & 16) m.modifiers |= KeyModifiers::Ctrl;
  // Reports count from 1 and events from 0. A 0 stays 0 instead of wrapping, and large values stop
  // at 65535.
  m.column = static_cast<std::uint16_t>(std::min<std::uint32_t>(col > 0 ? col - 1 : 0, 0xffff));
  m.row = static_cast<std::uint16_t>(std::min<std::uint32_t>(row > 0 ? row - 1 : 0, 0xffff));
  const std::uint32_t low = cb & 3;
  if (cb & 128) return std::nullopt;  // buttons 8 to 11
  // Wheel codes reuse the two low bits as a direction: 64 is up and 65 is down. The button field
  // keeps its default.
  if (cb & 64) {
    static constexpr MouseKind kWheel[] = {MouseKind::ScrollUp, MouseKind::ScrollDown, MouseKind::ScrollLeft,
                                           MouseKind::ScrollRight};
    m.kind = kWheel[low];
    return m;
  }
  // The fourth entry only fills the slot for low bits 3, where the report names no button.
  static constexpr MouseButton kButtons[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right,
                                             MouseButton::Left};
  m.button = kButtons[low];
  // Motion is tested before release: 32 is a drag with the left button, 35 is a move with none
  // held.
  if (cb & 32) {
    m.kind = low == 3 ? MouseKind::Moved : MouseKind::Drag;
  } else if (release || low == 3) {
    // X10 reports a release as button 3, without saying which one.
    m.kind = MouseKind::Up;
  } else {
    m.kind = MouseKind::Down;
  }
  return m;
}

}  // namespace

InputParser::Status InputParser::feed(std::string_view bytes, std::vector<Event>& out) {
  buf_.append(bytes);
  std::size_t i = 0;
  while (i < buf_.size()) {
    if (in_paste_) {
      // Searched before anything is parsed, so an escape sequence inside the paste stays text.
      const std::size_t end = buf_.find(kPasteEnd, i);
      if (end == std::string::npos) {
        // Hold back only what may be the start of the end marker.
        std::size_t keep = std::min(kPasteEnd.size() - 1, buf_.size() - i);
        while (keep > 0 && buf_.compare(buf_.size() - keep, keep, kPasteEnd, 0, keep) != 0) --keep;
        paste_.append(buf_, i, buf_.size() - i - keep);
        i = buf_.size() - keep;
        if (paste_.size() >= kMaxPastePart) {
          // The true marks a part that leaves the paste open; the event for the end of the paste
          // omits it.
          out.emplace_back(PasteEvent{valid_utf8(paste_), true});
          paste_.clear();
        }
        break;
      }
      paste_.append(buf_, i, end - i);
      out.emplace_back(PasteEvent{valid_utf8(paste_)});
      paste_.clear();
      in_paste_ = false;
      i = end + kPasteEnd.size();
      continue;
    }
    if (skipping_) {
      const auto b = static_cast<unsigned char>(buf_[i]);
      // Parameter and intermediate bytes are swallowed. A final byte is swallowed too and ends the
      // skip; anything else, such as ESC, ends it but is left to be parsed as a new item.
      if (b >= 0x20 && b <= 0x3f) {
        ++i;
      } else {
        skipping_ = false;
        if (b >= 0x40 && b <= 0x7e) ++i;
      }
      continue;
    }
    // The view points into buf_, which must not change until the loop is over.
    const std::size_t n = parse_one(std::string_view(buf_).substr(i), out);
    // An unfinished item has added no event, so parsing it again from its first byte later cannot
    // report it twice.
    if (n == 0) break;
    i += n;
  }
  buf_.erase(0, i);
  // An open paste needs more even when no byte is held, since its end marker is still to come.
  return buf_.empty() && !in_paste_ ? Status::Complete : Status::NeedMore;
}

// Adds an event even for an empty paste, and does nothing when none is open.
void InputParser::end_paste(std::vector<Event>& out) {
  if (!in_paste_) return;
  // Held bytes that looked like the start of the end marker belong to it.
  paste_ += buf_;
  buf_.clear();
  in_paste_ = false;
  out.emplace_back(PasteEvent{valid_utf8(paste_)});
  paste_.clear();
}

void InputParser::flush(std::vector<Event>& out) {
  // Cleared before the early return, so that after a pause the next byte is read as a key and not
  // swallowed.
  skipping_ = false;
  if (in_paste_ || buf_.empty()) return;
  // Whatever is held is one unfinished item.
  if (buf_[0] == '\x1b') {
    if (buf_.size() == 1) {
      out.emplace_back(key(Key::Esc));
    } else if (buf_.size() == 2 && (buf_[1] == '[' || buf_[1] == 'O')) {
      // plain_key adds Shift for the capital, so ESC O gives Alt+Shift+O, just as parse_one
      // reports it.
      KeyEvent k = plain_key(static_cast<unsigned char>(buf_[1]));
      k.modifiers |= KeyModifiers::Alt;
      out.emplace_back(k);
    } else if (static_cast<unsigned char>(buf_[1]) >= 0x80) {
      out.emplace_back(key(KeyCode::Char(0xfffd), KeyModifiers::Alt));
    }
  } else {
    // Without a leading ESC only a cut UTF-8 character can be held, because ASCII bytes are used
    // at once.
    out.emplace_back(key(KeyCode::Char(0xfffd)));
  }
  buf_.clear();
}

std::size_t InputParser::parse_one(std::string_view s, std::vector<Event>& out) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1b) {
    if (s.size() < 2) return 0;
    const auto c = static_cast<unsigned char>(s[1]);
    if (c == '[') return parse_csi(s, out);
    if (c == 'O') {
      if (s.size() < 3) return 0;
      // SS3, with modifiers as digits in some terminals.
      std::size_t j = 2;
      std::uint32_t mods = 0;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j < 6) mods = mods * 10 + static_cast<std::uint32_t>(s[j++] - '0');
      if (j == s.size()) return 0;
      const char f = s[j];
      std::optional<KeyCode> code = letter_key(f);
      if (f == 'M') code = Key::Enter;
      if (f == 'X') code = KeyCode::Char('=');
      // 'j' to 'y' cover the 16 keypad characters in order, so 'p' is at offset 6, the '0'.
      if (f >= 'j' && f <= 'y') code = KeyCode::Char(static_cast<unsigned char>("*+,-./0123456789"[f - 'j']));
      if (code) {
        // ESC O 5 P has mods 5, which decodes to Ctrl+F1.
        out.emplace_back(key(*code, decode_modifiers(mods)));
        return j + 1;
      }
      // No known SS3 key: only ESC O is used up, and what follows is parsed as ordinary input.
      out.emplace_back(key(KeyCode::Char('O'), KeyModifiers::Alt | KeyModifiers::Shift));
      return 2;
    }
    if (c == 0x1b) {
      // Only the first ESC is used, as the second may open a sequence: ESC ESC [ A is Esc, then
      // Up.
      out.emplace_back(key(Key::Esc));
      return 1;
    }
    // ESC before a key: that key with Alt.
    char32_t ch = c;
    std::size_t n = 1;
    if (c >= 0x80) {
      n = take_utf8(s.substr(1), ch);
      if (n == 0) return 0;
    }
    KeyEvent k = plain_key(ch);
    k.modifiers |= KeyModifiers::Alt;
    out.emplace_back(k);
    return 1 + n;
  }
  if (b < 0x80) {
    out.emplace_back(plain_key(b));
    return 1;
  }
  char32_t ch = 0;
  const std::size_t n = take_utf8(s, ch);
  if (n > 0) out.emplace_back(key(KeyCode::Char(ch)));
  return n;
}

std::size_t InputParser::parse_csi(std::string_view s, std::vector<Event>& out) {
  if (s.size() < 3) return 0;
  // Tested before the general scan, because 'M' is itself a final byte and the three bytes after
  // it can have any value.
  if (s[2] == 'M') {
    // X10 mouse: three bytes, each value + 32.
    if (s.size() < 6) return 0;
    auto v = [&](std::size_t k) {
      const auto byte = static_cast<unsigned char>(s[k]);
      return byte >= 32 ? std::uint32_t{byte} - 32 : 0;
    };
    // The bytes 32, 33, 33 become 0, 1, 1: left button down in the top left cell. The release flag
    // is false since this form reports it in the button bits.
    if (auto m = mouse_event(v(3), v(4), v(5), false)) out.emplace_back(*m);
    return 6;
  }
  if (s[2] == '[') {
    // The Linux console's F1 to F5.
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') {
      out.emplace_back(key(KeyCode::F(static_cast<unsigned>(s[3] - 'A' + 1))));
      return 4;
    }
    // Some other byte follows: the prefix is dropped and that byte is read anew.
    return 3;
  }
  // The cap applies whether or not the rest has arrived, so pieces and the
  // whole agree.
  const std::size_t limit = std::min(s.size(), 2 + kMaxSequence);
  std::size_t j = 2;
  while (j < limit && s[j] >= 0x30 && s[j] <= 0x3f) ++j;
  while (j < limit && s[j] >= 0x20 && s[j] <= 0x2f) ++j;
  if (j == limit) {
    // Below the cap the input merely ran out, so wait. At the cap, 258 bytes with the ESC [, feed
    // skips the rest.
    if (limit < 2 + kMaxSequence) return 0;
    skipping_ = true;
    return j;
  }
  const auto f = static_cast<unsigned char>(s[j]);
  // Not a final byte: drop what came so far and read that byte anew.
  if (f < 0x40 || f > 0x7e) return j;
  // For ESC [ 1 ; 5 A this passes "1;5" and 'A', which gives Ctrl+Up, and six bytes are used.
  dispatch_csi(s.substr(2, j - 2), static_cast<char>(f), out);
  return j + 1;
}

void InputParser::dispatch_csi(std::string_view params, char final_byte, std::vector<Event>& out) {
  if (!params.empty() && params[0] == '<') {
    const auto p = parse_params(params.substr(1));
    // A report needs exactly three fields: "<0;10;5" with 'm' is the left button released at
    // column 9, row 4.
    if (!p || p->count != 3 || (final_byte != 'M' && final_byte != 'm')) return;
    if (auto m = mouse_event(p->get(0), p->get(1), p->get(2), final_byte == 'm')) out.emplace_back(*m);
    return;
  }
  const auto p = parse_params(params);
  if (!p) return;  // private replies and malformed sequences
  // The fallbacks of 1 mean no modifiers and a press, so a bare ESC [ A and ESC [ 1;1:1 A give the
  // same event.
  const KeyModifiers mods = decode_modifiers(p->get(1, 0, 1));
  const KeyKind kind = decode_kind(p->get(1, 1, 1));

  switch (final_byte) {
    case 'Z':
      // The sequence itself means Shift+Tab, so Shift is added even when no modifier was sent.
      out.emplace_back(key(Key::BackTab, mods | KeyModifiers::Shift, kind));
      return;
    case 'I':
    case 'O':
      if (params.empty()) out.emplace_back(FocusEvent{final_byte == 'I'});
      return;
    case '~': {
      const std::uint32_t n = p->get(0);
      if (n == 200) {
        // feed sees this on its next turn, so bytes after the marker in the same buffer are
        // already paste text.
        in_paste_ = true;
        return;
      }
      if (n == 27) {  // modifyOtherKeys: CSI 27 ; modifiers ; code ~
        const KeyModifiers m = decode_modifiers(p->get(1, 0, 1));
        if (auto code = numbered_key(p->get(2), 0, m)) out.emplace_back(key(*code, m));
        return;
      }
      if (auto code = tilde_key(n)) out.emplace_back(key(*code, mods, kind));
      return;
    }
    case 'u':
      // The second sub-parameter is the shifted code: "97:65;2" gives 'A' with Shift.
      if (auto code = numbered_key(p->get(0), p->get(0, 1), mods)) out.emplace_back(key(*code, mods, kind));
      return;
    default:
      if (auto code = letter_key(final_byte)) out.emplace_back(key(*code, mods, kind));
      return;
  }
}

}  // namespace termui
