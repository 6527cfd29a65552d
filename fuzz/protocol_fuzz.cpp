// Line framing and envelope parsing on arbitrary bytes. Besides not
// crashing: framing must not depend on where the chunks are cut, the flat
// envelope reader must agree with the general parser on every line it reads,
// and every accepted envelope must encode to a line that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "link/flat_envelope.hpp"
#include "link/protocol.hpp"

namespace {

std::vector<protocol::Envelope> frame(std::string_view input, std::size_t chunk) {
  protocol::LineBuffer buf;
  std::vector<protocol::Envelope> out;
  for (std::size_t p = 0; p < input.size(); p += chunk) {
    for (auto& e : buf.push_bytes(input.substr(p, chunk))) out.push_back(std::move(e));
  }
  if (auto e = buf.finish()) out.push_back(std::move(*e));
  return out;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto general = protocol::Envelope::parse_line_general(input);
  check(protocol::Envelope::parse_line(input) == general);
  if (const auto flat = flat_envelope::parse(input)) check(flat == general);

  const auto whole = frame(input, input.size() + 1);
  check(frame(input, chunk) == whole);

  for (const auto& e : whole) {
    check(e.v == "ui/v1" && (e.dir == "a2p" || e.dir == "p2a"));
    const auto again = protocol::Envelope::parse_line(protocol::Envelope::encode_p2a(e.type, *e.payload));
    check(again && again->type == e.type && again->payload == e.payload && again->dir == "p2a");
  }
  return 0;
}
