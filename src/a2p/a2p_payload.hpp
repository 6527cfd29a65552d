#pragma once
// Lenient readers of a2p payload members. A payload that is not a JSON
// object reads as one with no members; a member of the wrong JSON type reads
// as absent (or as the empty text); nothing here fails.
//
// Twins: some keys also accept a snake-case spelling. For a text the
// camel-case value wins when it is not empty; for a flag, a number or a raw
// member the camel-case member wins whenever it is present, even with the
// wrong type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace a2p_payload {

// The member under `key`; null when the payload is not an object or lacks it.
const Json* member(const Json& payload, std::string_view key);
// The payload has the member, whatever its type (null included).
bool present(const Json& payload, std::string_view key);

// The member's string, or "" for any other type and when absent.
std::string text(const Json& payload, std::string_view key);
// The member's string when it is a JSON string, the empty one included.
std::optional<std::string> string_member(const Json& payload, std::string_view key);
// The value when it is a JSON bool.
std::optional<bool> flag(const Json* value);
std::optional<bool> flag(const Json& payload, std::string_view key);
// A non-negative integer written without a fraction; negative, fractional
// and non-number values read as absent.
std::optional<std::uint64_t> count(const Json* value);
std::optional<std::uint64_t> count(const Json& payload, std::string_view key);
// As count(), kept within 32 bits by saturating.
std::optional<std::uint32_t> count_u32(const Json* value);
// Any finite JSON number.
std::optional<double> number(const Json* value);

// Twin readers (camel-case key first, snake-case key second).
std::string text2(const Json& payload, std::string_view camel, std::string_view snake);
const Json* member2(const Json& payload, std::string_view camel, std::string_view snake);
std::optional<bool> flag2(const Json& payload, std::string_view camel, std::string_view snake);
bool present2(const Json& payload, std::string_view camel, std::string_view snake);

}  // namespace a2p_payload
