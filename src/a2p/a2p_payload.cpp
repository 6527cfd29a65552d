/*
 * Turns untyped JSON members into typed optionals or text, so that event handlers can read a
 * payload without checking types themselves. The lookups by key, apart from the text ones, go
 * through one member search whose pointer is passed to a type check. The twin readers choose
 * between two spellings before any type check runs. Returned pointers refer into the payload and
 * last only as long as it stays alive and unmodified.
 */
#include "a2p/a2p_payload.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "journal/journal_format_json.hpp"

namespace a2p_payload {

const Json* member(const Json& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

bool present(const Json& payload, std::string_view key) { return member(payload, key) != nullptr; }

std::string text(const Json& payload, std::string_view key) { return journal_format::str_field(payload, key); }

std::optional<std::string> string_member(const Json& payload, std::string_view key) {
  const Json* v = member(payload, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> flag(const Json* value) {
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<bool> flag(const Json& payload, std::string_view key) { return flag(member(payload, key)); }

std::optional<std::uint64_t> count(const Json* value) {
  if (!value) return std::nullopt;
  // Tested before the signed case because the library's integer test also accepts unsigned values,
  // and reading one above the int64 range as signed would turn it negative.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> count(const Json& payload, std::string_view key) { return count(member(payload, key)); }

std::optional<std::uint32_t> count_u32(const Json* value) {
  const auto v = count(value);
  if (!v) return std::nullopt;
  // Clamped while still 64 bits wide: 5000000000 becomes 4294967295, where a bare cast would give
  // 705032704.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<double> number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const double v = value->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string text2(const Json& payload, std::string_view camel, std::string_view snake) {
  std::string v = text(payload, camel);
  // An empty camel-case text cannot hide a filled snake-case one.
  return v.empty() ? text(payload, snake) : v;
}

const Json* member2(const Json& payload, std::string_view camel, std::string_view snake) {
  const Json* v = member(payload, camel);
  return v ? v : member(payload, snake);
}

std::optional<bool> flag2(const Json& payload, std::string_view camel, std::string_view snake) {
  // The spelling is settled first, so a camel-case 1 beside a snake-case true reads as absent.
  return flag(member2(payload, camel, snake));
}

bool present2(const Json& payload, std::string_view camel, std::string_view snake) {
  return member2(payload, camel, snake) != nullptr;
}

}  // namespace a2p_payload
