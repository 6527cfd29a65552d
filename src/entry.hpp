#pragma once
// The decisions of process start-up: informational options, the agent
// link's descriptors and the choice of mode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace entry {

// The on/off test of environment switches: set, valid UTF-8, and after
// trimming and lower-casing one of "1", "on", "yes", "true".
bool env_flag_on(std::string_view name);

enum class Informational { None, Version, BuildInfo, Help };

// The first informational option by precedence (version, build information,
// help), wherever it stands among the arguments.
Informational informational_option(const std::vector<std::string>& args);

std::string version_line();
std::string build_info_line();
std::string usage_text();

// A signed 32-bit decimal: an optional sign, digits, nothing else.
std::optional<std::int32_t> parse_fd(std::string_view text);

struct Mode {
  enum class Kind { InheritedPipes, StandardStreams, Headless };
  Kind kind = Kind::Headless;
  int a2p_fd = -1;  // inherited pipes only
  int p2a_fd = -1;
};

// Reads the agent link's environment variables and applies the mode rules.
Mode choose_mode(const std::vector<std::string>& args, bool stdin_is_console);

}  // namespace entry
