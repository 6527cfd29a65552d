#pragma once
// Lenient readers of engine payload members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace journal_format {

// A non-negative number as an unsigned integer: fractions are cut, values
// past the 64-bit range saturate; negatives, non-finite values and anything
// that is not a number (or an absent value, null pointer) give none.
std::optional<std::uint64_t> json_u64(const nlohmann::json* value);

// The member under `key` when `value` is an object holding a string there;
// the empty text otherwise.
std::string str_field(const nlohmann::json& value, std::string_view key);

}  // namespace journal_format
