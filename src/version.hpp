#pragma once
// Program identity: the version text, protocol name and build digest.

#include <string_view>

namespace version {

inline constexpr std::string_view PROGRAM = "quorle-pager";
inline constexpr std::string_view VERSION = "11.2.1";
inline constexpr std::string_view PROTOCOL = "ui/v1";

// SHA-256 of the sources this binary was built from, 64 lowercase hex digits.
std::string_view source_digest();

}  // namespace version
