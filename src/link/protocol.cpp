#include "link/protocol.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "link/flat_envelope.hpp"

namespace protocol {
namespace {

enum class Slot { V, Id, Ts, Dir, Type, Payload, Skip, None };

constexpr Slot ARRAY_ORDER[] = {Slot::V, Slot::Id, Slot::Ts, Slot::Dir, Slot::Type, Slot::Payload};

Slot slot_for_name(std::string_view name) {
  if (name == "v") return Slot::V;
  if (name == "id") return Slot::Id;
  if (name == "ts") return Slot::Ts;
  if (name == "dir") return Slot::Dir;
  if (name == "type") return Slot::Type;
  if (name == "payload") return Slot::Payload;
  return Slot::Skip;
}

// Builds an envelope straight from the parser's events, so that duplicate
// member names and the payload depth are checked while reading and nothing
// is ever thrown. Returning false stops the parse and refuses the line.
class EnvelopeReader {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Envelope env;

  // After a successful parse: whether the value had the envelope's shape.
  bool complete() const {
    if (top_ == Top::Object) return seen(Slot::V) && seen(Slot::Dir) && seen(Slot::Type);
    return top_ == Top::Array && elements_ >= 5;
  }

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool b) { return scalar(Json(b)); }
  bool number_integer(Json::number_integer_t n) { return scalar(Json(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return scalar(Json(n)); }
  bool number_float(Json::number_float_t n, const string_t&) { return scalar(Json(n)); }
  bool string(string_t& s) {
    if (depth_ == 1) return member_text(s);
    return scalar(Json(std::move(s)));
  }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (depth_ == 1) {
      const Slot s = slot_for_name(name);
      if (s != Slot::Skip) {
        if (seen(s)) return false;  // one of the envelope's names twice
        seen_ |= bit(s);
      }
      slot_ = s;
    } else if (!skipping_) {
      key_ = std::move(name);
    }
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  enum class Top { None, Object, Array };

  static unsigned bit(Slot s) { return 1u << static_cast<unsigned>(s); }
  bool seen(Slot s) const { return (seen_ & bit(s)) != 0; }

  // Where the envelope's next member value or element goes.
  Slot next_slot() {
    if (top_ == Top::Object) return slot_;
    if (elements_ >= 6) return Slot::None;
    return ARRAY_ORDER[elements_++];
  }

  // A string directly inside the envelope.
  bool member_text(string_t& s) {
    switch (next_slot()) {
      case Slot::V:
        env.v = std::move(s);
        return true;
      case Slot::Id:
        env.id = std::move(s);
        return true;
      case Slot::Ts:
        env.ts = std::move(s);
        return true;
      case Slot::Dir:
        env.dir = std::move(s);
        return true;
      case Slot::Type:
        env.type = std::move(s);
        return true;
      case Slot::Payload:
        *env.payload = std::move(s);
        return true;
      case Slot::Skip:
        return true;
      case Slot::None:
        return false;
    }
    return false;
  }

  bool scalar(Json value) {
    if (depth_ == 0) return false;  // not an object or array
    if (depth_ == 1) {
      switch (next_slot()) {
        case Slot::Id:
        case Slot::Ts:
          return value.is_null();  // absent by null
        case Slot::Payload:
          *env.payload = std::move(value);
          return true;
        case Slot::Skip:
          return true;
        default:
          return false;  // v, dir and type must be strings
      }
    }
    if (!skipping_) insert(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (depth_ == 0) {
      top_ = container.is_object() ? Top::Object : Top::Array;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      const Slot s = next_slot();
      if (s == Slot::Payload) {
        *env.payload = std::move(container);
        open_.push_back(&*env.payload);
      } else if (s == Slot::Skip) {
        skipping_ = true;
      } else {
        return false;
      }
      depth_ = 2;
      return true;
    }
    ++depth_;
    if (skipping_) return true;
    if (open_.size() >= MAX_PAYLOAD_DEPTH) return false;
    open_.push_back(insert(std::move(container)));
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 1) {
      skipping_ = false;
      open_.clear();
    } else if (depth_ > 1 && !skipping_) {
      open_.pop_back();
    }
    return true;
  }

  // Adds a value to the innermost open payload container. Containers still
  // open are always their parent's last member, so the pointers stay valid.
  Json* insert(Json value) {
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& member = parent[std::move(key_)];  // a repeated name keeps the last value
    member = std::move(value);
    return &member;
  }

  Top top_ = Top::None;
  std::size_t depth_ = 0;  // containers open, the envelope's own included
  std::size_t elements_ = 0;
  unsigned seen_ = 0;
  Slot slot_ = Slot::None;
  bool skipping_ = false;  // inside a member with another name
  string_t key_;
  std::vector<Json*> open_;  // open payload containers, outermost first
};

std::string dump(const Json& value) {
  // Invalid UTF-8 in a text cannot be sent as JSON; it is replaced rather
  // than lose the whole message.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The line as the parsers read it: line end and surrounding space removed;
// none when the line is refused before any parsing.
std::optional<std::string_view> prepared(std::string_view line) {
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (line.size() > MAX_LINE_BYTES) return std::nullopt;
  line = utf8::trim(line);
  if (line.empty()) return std::nullopt;
  // JSON never holds a raw NUL, and the parser would take one for the end of
  // its input and never look at what follows.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  return line;
}

std::optional<Envelope> parse_json(std::string_view line) {
  EnvelopeReader reader;
  if (!Json::sax_parse(line.begin(), line.end(), &reader) || !reader.complete()) return std::nullopt;
  Envelope& env = reader.env;
  if (env.v != "ui/v1" || (env.dir != "a2p" && env.dir != "p2a")) return std::nullopt;
  return std::move(env);
}

}  // namespace

std::optional<Envelope> Envelope::parse_line(std::string_view line) {
  const auto text = prepared(line);
  if (!text) return std::nullopt;
  // Most lines are flat deltas, read without the general parser's machinery.
  if (auto env = flat_envelope::parse(*text)) return env;
  return parse_json(*text);
}

std::optional<Envelope> Envelope::parse_line_general(std::string_view line) {
  const auto text = prepared(line);
  if (!text) return std::nullopt;
  return parse_json(*text);
}

std::string Envelope::encode_p2a(std::string_view type, Json payload) {
  const auto now = std::chrono::system_clock::now();
  std::string out = R"({"dir":"p2a","payload":)";
  out += dump(payload);
  out += R"(,"ts":")";
  out += format_ts(now);
  out += R"(","type":)";
  out += dump(Json(std::string(type)));
  out += R"(,"v":"ui/v1"})";
  out += '\n';
  return out;
}

std::string format_ts(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto whole = floor<seconds>(t);
  const auto millis = duration_cast<milliseconds>(t - whole).count();  // truncated, never rounded up
  const std::time_t secs = system_clock::to_time_t(whole);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
  return buf;
}

}  // namespace protocol

namespace {

// Writes all bytes, waiting out interruptions and a full non-blocking pipe.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

P2aOut P2A_OUT;

P2aOut::~P2aOut() {
  if (fd_ >= 0) ::close(fd_);
}

bool P2aOut::set(int fd) {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void P2aOut::write_line(std::string_view line) {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) {
    write_all(fd_, line);  // a pipe has no buffer of its own to flush
    return;
  }
  if (::isatty(STDOUT_FILENO)) return;
  flockfile(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  clearerr(stdout);  // a failed line must not stop the next one
  funlockfile(stdout);
}

void write_p2a_bytes(std::string_view line) { P2A_OUT.write_line(line); }

void send_p2a(std::string_view type, Json payload) {
  write_p2a_bytes(protocol::Envelope::encode_p2a(type, std::move(payload)));
}
