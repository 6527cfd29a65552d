/*
 * Draws frames by difference, using two buffers of equal size: screen_ for what was last sent and
 * next_ for what paint fills. draw() settles size and resumes first, since either may force a full
 * repaint, then encodes the difference, writes it and swaps the buffers.
 */
#include "termui/terminal.hpp"

#include <utility>

#include "termui/tty.hpp"

namespace termui {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";

Rect full(Size s) { return {0, 0, s.width, s.height}; }

}  // namespace

Terminal::Terminal(int fd, Size size, EncodeOptions options)
    : sink_([fd](std::string_view bytes) { return write_all(fd, bytes); }),
      fd_(fd),
      options_(options),
      screen_(full(size)),
      next_(full(size)),
      resume_seen_(resume_count()) {}

// fd_ keeps its default of -1, so draw() does not ask for a terminal size.
Terminal::Terminal(Sink sink, Size size, EncodeOptions options)
    : sink_(std::move(sink)), options_(options), screen_(full(size)), next_(full(size)), resume_seen_(resume_count()) {}

void Terminal::resize(Size size) {
  if (size == this->size()) return;
  screen_.resize(full(size));
  next_.resize(full(size));
  state_.forget();
  full_ = true;
}

std::error_code Terminal::draw(const std::function<void(Frame&)>& paint) {
  if (fd_ >= 0) {
    if (auto s = terminal_size(fd_)) resize(*s);
  }
  // Back from a stop: the screen was handed to someone else meanwhile.
  if (const unsigned resumes = resume_count(); resumes != resume_seen_) {
    resume_seen_ = resumes;
    state_.forget();
    full_ = true;
  }

  // After the last swap this buffer holds an older frame, which must not show through.
  next_.reset();
  Frame frame(next_);
  paint(frame);

  out_.clear();
  out_ += kSyncBegin;
  encode_frame(screen_, next_, frame.cursor(), full_, state_, options_, out_);
  std::error_code ec;
  // An unchanged frame leaves just the opening sequence, and then nothing is written.
  if (out_.size() > kSyncBegin.size()) {
    out_ += kSyncEnd;
    std::lock_guard lock(write_mutex_);
    ec = sink_(out_);
  }
  // The swap happens even on failure; full_ then keeps the next draw from relying on screen_.
  std::swap(screen_, next_);
  if (ec) {
    // What reached the terminal is unknown: start over next time.
    state_.forget();
    full_ = true;
    return ec;
  }
  full_ = false;
  return {};
}

std::error_code Terminal::write_raw(std::string_view bytes) {
  std::lock_guard lock(write_mutex_);
  return sink_(bytes);
}

}  // namespace termui
