/*
 * Turns loosely typed JSON values into plain numbers and texts. The type is tested before each
 * get, so a wrong or missing value comes back as none or empty text instead of a nlohmann type
 * error.
 */
#include "journal/journal_format_json.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace journal_format {

std::optional<std::uint64_t> json_u64(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  // Tested before the signed case because is_number_integer also holds for unsigned values, and
  // those above INT64_MAX would not survive int64_t.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const std::int64_t n = value->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
  }
  if (!value->is_number_float()) return std::nullopt;
  const double d = value->get<double>();
  // Clamp before the cast: NaN, negatives and overflow are undefined there.
  if (!std::isfinite(d) || d < 0) return std::nullopt;
  // The bound is 2^64, the first double that the cast below cannot hold.
  if (d >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(d);
}

std::string str_field(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return {};
  const auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace journal_format
