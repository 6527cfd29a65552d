#include "tasks/model_tasks.hpp"

#include <cstdio>

namespace model_tasks {
namespace {

// n / unit, whole when it divides evenly, else rounded to one decimal.
std::string scaled(std::uint64_t n, std::uint64_t unit, char suffix) {
  if (n % unit == 0) return std::to_string(n / unit) + suffix;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f%c", static_cast<double>(n) / static_cast<double>(unit), suffix);
  return buf;
}

}  // namespace

std::string compact_tokens_u64(std::uint64_t n) {
  if (n < 1000) return std::to_string(n);
  if (n < 1000000) return scaled(n, 1000, 'k');
  return scaled(n, 1000000, 'M');
}

}  // namespace model_tasks
