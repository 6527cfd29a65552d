/*
 * Sends reads and writes to the map behind g_fake when one is set, else to the process
 * environment; raw makes that choice for var and present.
 */
#include "base/env.hpp"

#include <cstdlib>

#include "base/utf8.hpp"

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
  // Copied because a later setenv or unsetenv may change the bytes getenv points to.
  return std::string(v);
}

std::optional<std::string> var(std::string_view name) {
  auto v = raw(name);
  if (v && !utf8::valid(*v)) return std::nullopt;
  return v;
}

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

// Fakes nest through previous_, so they must end in reverse order of creation, or g_fake would
// point at a destroyed map.
ScopedFake::ScopedFake(std::map<std::string, std::string> vars) : vars_(std::move(vars)), previous_(g_fake) {
  g_fake = &vars_;
}

ScopedFake::~ScopedFake() { g_fake = previous_; }

}  // namespace env
