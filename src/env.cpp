/*
 * Reads and writes environment variables through one switch, g_fake: while it is null the calls
 * reach the process environment, otherwise the map of the innermost ScopedFake. raw does the
 * lookup, and var and present build on it.
 */
#include "env.hpp"

#include <cstdlib>

namespace env {
namespace {
std::map<std::string, std::string>* g_fake = nullptr;
}

std::optional<std::string> raw(std::string_view name) {
  const std::string key(name);
  if (g_fake) {
    auto it = g_fake->find(key);
    if (it == g_fake->end()) return std::nullopt;
    return it->second;
  }
  const char* v = std::getenv(key.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> var(std::string_view name) {
  auto v = raw(name);
  if (v && !valid_utf8(*v)) return std::nullopt;
  return v;
}

// A value that is not valid UTF-8 counts as present here, while var reports it like an unset one.
bool present(std::string_view name) { return raw(name).has_value(); }

void set(std::string_view name, std::string_view value) {
  if (g_fake) {
    (*g_fake)[std::string(name)] = std::string(value);
    return;
  }
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset(std::string_view name) {
  if (g_fake) {
    g_fake->erase(std::string(name));
    return;
  }
  ::unsetenv(std::string(name).c_str());
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp;
    if ((b0 & 0xe0) == 0xc0) {
      len = 2, cp = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
      len = 3, cp = b0 & 0x0f;
    } else if ((b0 & 0xf8) == 0xf0) {
      len = 4, cp = b0 & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off at the end before the loop could read past it.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3f);
    }
    // Indexed by length: the smallest code point that needs it. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

// Fakes nest, and a name absent from the inner map reads as unset. They must end in reverse order,
// since each restores the pointer it found.
ScopedFake::ScopedFake(std::map<std::string, std::string> vars) : vars_(std::move(vars)), previous_(g_fake) {
  g_fake = &vars_;
}

ScopedFake::~ScopedFake() { g_fake = previous_; }

}  // namespace env
