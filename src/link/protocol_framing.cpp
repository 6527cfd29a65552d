#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/utf8.hpp"
#include "link/protocol.hpp"

namespace protocol {
namespace {
// Capacity bounds of the unfinished line: one read's worth at least, the
// longest line and a "\r" that may start its line end at most.
constexpr std::size_t MIN_LINE_CAPACITY = READ_CHUNK_BYTES;
constexpr std::size_t MAX_LINE_CAPACITY = MAX_LINE_BYTES + 1;
}  // namespace

void LineBuffer::append(std::string_view piece) {
  const std::size_t needed = line_.size() + piece.size();
  if (needed > line_.capacity()) {
    line_.reserve(std::clamp(std::max(line_.capacity() * 2, needed), MIN_LINE_CAPACITY, MAX_LINE_CAPACITY));
  }
  line_.append(piece);
}

std::vector<Envelope> LineBuffer::push_bytes(std::string_view chunk) {
  std::vector<Envelope> out;
  std::size_t p = 0;
  while (p < chunk.size()) {
    const std::size_t nl = chunk.find('\n', p);
    const bool complete = nl != std::string_view::npos;
    if (discarding_) {
      if (!complete) break;
      discarding_ = false;
      p = nl + 1;
      continue;
    }
    const std::string_view piece = chunk.substr(p, (complete ? nl : chunk.size()) - p);
    const std::size_t length = line_.size() + piece.size();
    const bool ends_cr = piece.empty() ? (!line_.empty() && line_.back() == '\r') : piece.back() == '\r';
    if (!complete) {
      // A trailing "\r" may be the first half of the line end.
      if (length > MAX_LINE_BYTES + (ends_cr ? 1 : 0)) {
        line_.clear();
        discarding_ = true;
      } else {
        append(piece);
      }
      break;
    }
    p = nl + 1;
    if (length - (ends_cr ? 1 : 0) > MAX_LINE_BYTES) {
      line_.clear();
      continue;
    }
    // A line that lies whole in the chunk is parsed where it stands.
    std::string_view line = piece;
    if (!line_.empty()) {
      append(piece);
      line = line_;
    }
    if (ends_cr) line.remove_suffix(1);
    if (utf8::valid(line)) {
      if (auto e = Envelope::parse_line(line)) out.push_back(std::move(*e));
    }
    line_.clear();
  }
  return out;
}

std::optional<Envelope> LineBuffer::finish() {
  const bool skipped = discarding_;
  discarding_ = false;
  std::string line;
  line.swap(line_);
  if (skipped || line.size() > MAX_LINE_BYTES || !utf8::valid(line)) return std::nullopt;
  return Envelope::parse_line(line);
}

error::Status read_envelopes(int fd, const EnvelopeSink& sink) {
  LineBuffer lines;
  const auto buf = std::make_unique<char[]>(READ_CHUNK_BYTES);
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), READ_CHUNK_BYTES);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      // A broken pipe, and a standard input that is not open, end the input.
      if (errno != EPIPE && !(fd == STDIN_FILENO && errno == EBADF)) return error::Error::from_errno(errno);
      n = 0;
    }
    if (n == 0) {
      if (auto e = lines.finish()) sink(std::move(*e));
      return std::nullopt;
    }
    for (auto& e : lines.push_bytes(std::string_view(buf.get(), static_cast<std::size_t>(n)))) {
      if (!sink(std::move(e))) return std::nullopt;
    }
  }
}

}  // namespace protocol
