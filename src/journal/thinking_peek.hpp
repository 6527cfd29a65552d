#pragma once
// The peek of a reasoning text: its newest lines of reasoning, with code,
// fences and blank lines left out. One pass over the text finds them; a
// text that only grew at its end is scanned on from where the last pass
// stopped, so a streaming span costs what its deltas add, not its whole
// text on every frame.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace thinking_peek {

// The most lines the journal's peek of a reasoning span shows.
inline constexpr std::size_t kMaxLines = 16;
// The most of one line the journal's peek shows: its end, after "…". A
// span may be one line of megabytes; the peek is a glance at its newest
// words, and copying the block gives the whole text.
inline constexpr std::size_t kLineBytes = 2048;

class Scan {
 public:
  // Keeps the newest `keep` kept lines.
  explicit Scan(std::size_t keep = kMaxLines) : keep_(keep) {}

  // Goes on through `text`, which starts with the text of the last call.
  void advance(std::string_view text);
  // The newest `n` (at most `keep`) kept lines of `text`, the text last
  // advanced through, its unfinished last line included.
  std::vector<std::string_view> last(std::string_view text, std::size_t n) const;
  // Bytes of text advanced through.
  std::size_t size() const { return searched_; }

 private:
  std::size_t keep_;
  std::size_t done_ = 0;      // the finished lines end here
  std::size_t searched_ = 0;  // no line feed in [done_, searched_)
  bool fence_ = false;        // inside a code fence at done_
  std::deque<std::pair<std::size_t, std::size_t>> kept_;  // offset and length of the newest finished kept lines
};

// `line` as the peek shows it: whole, or "…" and its last kLineBytes.
std::string shown(std::string_view line);

}  // namespace thinking_peek
