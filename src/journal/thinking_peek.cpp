/*
 * Picks the last few readable lines out of a growing text, leaving out blank lines, fenced code
 * and lines that look like code. Scan::advance takes in newly finished lines and remembers only
 * the offsets of those kept, and Scan::last turns these offsets back into views, adding the line
 * still being written. Both must be given the same text, which may only grow at its end. shown
 * then limits one line to a byte budget.
 */
#include "journal/thinking_peek.hpp"

#include <algorithm>
#include <cstring>

#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace thinking_peek {
namespace {

enum class Line { Fence, Dropped, Kept };

// What the peek does with one line, inside a fence or not.
Line classify(std::string_view line, bool fence) {
  const std::string_view t = utf8::trim(line);
  if (t.starts_with("```")) return Line::Fence;
  if (t.empty() || fence) return Line::Dropped;
  // Code, not reasoning.
  if (strings::starts_with_any(t, {"export ", "import ", "function ", "const ", "let ", "// ...", "/*"}))
    return Line::Dropped;
  return Line::Kept;
}

}  // namespace

// done_ is where the unfinished line starts and searched_ is how far a newline has been looked
// for. Keeping them apart means a long open line is not searched again from its start on every
// call.
void Scan::advance(std::string_view text) {
  while (searched_ < text.size()) {
    const void* nl = std::memchr(text.data() + searched_, '\n', text.size() - searched_);
    if (!nl) {
      searched_ = text.size();
      return;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
    std::string_view line = text.substr(done_, end - done_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    switch (classify(line, fence_)) {
      case Line::Fence:
        fence_ = !fence_;
        break;
      case Line::Dropped:
        break;
      case Line::Kept:
        // Offsets stay valid when the growing text is reallocated, which stored views would not.
        kept_.emplace_back(done_, line.size());
        if (kept_.size() > keep_) kept_.pop_front();
        break;
    }
    done_ = searched_ = end + 1;
  }
}

// The returned views point into text and live no longer than it does. At most keep_ lines come
// back, oldest first.
std::vector<std::string_view> Scan::last(std::string_view text, std::size_t n) const {
  std::vector<std::string_view> out;
  n = std::min(n, keep_);
  if (n == 0) return out;
  const std::string_view open = text.substr(std::min(done_, text.size()));
  const bool open_kept = !open.empty() && classify(open, fence_) == Line::Kept;
  // An open line that counts takes one of the n places: with n at 3 and 5 kept lines, the last 2
  // are followed by the open one.
  const std::size_t finished = std::min(kept_.size(), open_kept ? n - 1 : n);
  out.reserve(finished + (open_kept ? 1 : 0));
  for (std::size_t k = kept_.size() - finished; k < kept_.size(); ++k) {
    out.push_back(text.substr(kept_[k].first, kept_[k].second));
  }
  if (open_kept) out.push_back(open);
  return out;
}

std::string shown(std::string_view line) {
  if (line.size() <= kLineBytes) return std::string(line);
  // Keeps the end of the line, where the newest words are. The cut then moves forward past UTF-8
  // continuation bytes, so the result does not start in the middle of a character.
  std::size_t cut = line.size() - kLineBytes;
  while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) ++cut;
  return "…" + std::string(line.substr(cut));
}

}  // namespace thinking_peek
