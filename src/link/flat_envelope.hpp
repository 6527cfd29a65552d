#pragma once
// The envelope shape most lines have, read without the general JSON parser:
// an object of the envelope's own members whose payload, when present, is an
// object of strings, integers, booleans and nulls (every streamed delta).

#include <optional>
#include <string_view>

#include "link/protocol.hpp"

namespace flat_envelope {

// The envelope of `line` (trimmed, as the general parser is given it), or
// none when the line has another shape or anything unusual in it: the
// general parser then decides. A line read here is one the general parser
// accepts, with the same result.
std::optional<protocol::Envelope> parse(std::string_view line);

}  // namespace flat_envelope
