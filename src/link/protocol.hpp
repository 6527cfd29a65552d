#pragma once
// The "ui/v1" agent link: one JSON envelope per line. Acceptance of incoming
// lines, encoding and writing of p2a lines, and the framing of the a2p stream.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json_value.hpp"

namespace protocol {

// Longest accepted line in bytes, its line end not counted.
inline constexpr std::size_t MAX_LINE_BYTES = 8'388'608;
// Deepest nesting of arrays and objects inside a payload.
inline constexpr std::size_t MAX_PAYLOAD_DEPTH = 126;
inline constexpr std::size_t READ_CHUNK_BYTES = 16'384;

struct Envelope {
  std::string v;
  std::optional<std::string> id;
  std::optional<std::string> ts;
  std::string dir;
  std::string type;
  json_value::JsonValue payload;  // null when absent

  // The envelope of one line, or none when the line is refused. Never throws
  // on bad input.
  static std::optional<Envelope> parse_line(std::string_view line);
  // The same through the general JSON parser alone, which the flat
  // envelope reader must agree with.
  static std::optional<Envelope> parse_line_general(std::string_view line);
  // One complete p2a line ending in "\n", stamped with the current time.
  static std::string encode_p2a(std::string_view type, Json payload);

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

// UTC "YYYY-MM-DDThh:mm:ss.mmmZ" with the milliseconds truncated.
std::string format_ts(std::chrono::system_clock::time_point t);

// Reassembly of lines from the chunks of one a2p stream.
class LineBuffer {
 public:
  // The envelopes of every line the chunk completes, in line order.
  std::vector<Envelope> push_bytes(std::string_view chunk);
  // At end of input: the envelope of a last line that lacks its "\n".
  std::optional<Envelope> finish();

 private:
  void append(std::string_view piece);

  std::string line_;         // the unfinished line
  bool discarding_ = false;  // skipping the rest of an overlong line
};

// Takes one envelope; returns false to stop reading.
using EnvelopeSink = std::function<bool(Envelope&&)>;

// Reads `fd` to its end, handing every accepted envelope to `sink` in order.
// Returns the read error, if any; end of input and a sink that stops are
// success.
error::Status read_envelopes(int fd, const EnvelopeSink& sink);

}  // namespace protocol

// The p2a channel: the inherited pipe once set, standard output until then.
class P2aOut {
 public:
  P2aOut() = default;
  P2aOut(const P2aOut&) = delete;
  P2aOut& operator=(const P2aOut&) = delete;
  ~P2aOut();

  // Takes `fd` over as the channel. Set at most once: a later descriptor is
  // closed and false returned.
  bool set(int fd);
  // Writes the whole line and flushes it; a failure loses the line silently.
  // Unset, the line goes to standard output unless that is a terminal, where
  // it would only garble the screen.
  void write_line(std::string_view line);

 private:
  std::mutex lock_;
  int fd_ = -1;
};

extern P2aOut P2A_OUT;

void write_p2a_bytes(std::string_view line);
void send_p2a(std::string_view type, Json payload);
