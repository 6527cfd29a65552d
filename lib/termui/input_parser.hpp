#pragma once
// Bytes from the terminal to events, as a pure resumable state machine:
// input may be cut anywhere and fed in pieces, with the same events as a
// whole. It never waits on its own: bytes that may still grow into a longer
// sequence (a lone ESC above all) are held and reported as NeedMore, and the
// caller decides them with flush() once the input has been idle a moment.
//
// Understood: legacy keys (control bytes, ESC x as Alt+x), CSI and SS3 keys
// with modifiers, CSI Z, CSI u (the keyboard protocol with event kinds) and
// modifyOtherKeys, SGR and X10 mouse, bracketed paste of any size, focus
// in and out. Invalid UTF-8 becomes U+FFFD; unknown sequences are dropped.

#include <string>
#include <string_view>
#include <vector>

#include "termui/events.hpp"

namespace termui {

class InputParser {
 public:
  enum class Status { Complete, NeedMore };

  // Parses `bytes` after whatever was held; appends complete events to `out`.
  Status feed(std::string_view bytes, std::vector<Event>& out);

  // Decides held bytes after an idle time: ESC alone is the Esc key, ESC [
  // and ESC O are Alt+[ and Alt+O, an unfinished sequence is dropped and an
  // unfinished character becomes U+FFFD. An open paste keeps waiting for
  // its end marker.
  void flush(std::vector<Event>& out);

  // Closes a paste whose end marker never came (the caller decides after a
  // quiet while): what came is the paste, and the bytes after are keys.
  // Until then every byte is text, control bytes included: a paste never
  // acts as keys.
  void end_paste(std::vector<Event>& out);

  // A paste past this size is handed on in parts, each its own paste event,
  // so an endless one holds no more than this.
  static constexpr std::size_t kMaxPastePart = std::size_t{16} << 20;

  // Bytes are held that flush() would decide.
  bool has_pending() const { return !buf_.empty() && !in_paste_; }
  bool in_paste() const { return in_paste_; }

 private:
  // Parses one item at the start of `s`; answers the bytes used, 0 when `s`
  // ends before the item does.
  std::size_t parse_one(std::string_view s, std::vector<Event>& out);
  std::size_t parse_csi(std::string_view s, std::vector<Event>& out);
  void dispatch_csi(std::string_view params, char final_byte, std::vector<Event>& out);

  std::string buf_;
  bool in_paste_ = false;
  std::string paste_;
  bool skipping_ = false;  // inside an overlong sequence, until its final byte
};

}  // namespace termui
