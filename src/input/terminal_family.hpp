#pragma once
// Which kind of terminal runs the pager, from TERM_PROGRAM: two families
// change the quit and send-now keys.

#include <cstdint>
#include <optional>
#include <string_view>

namespace terminal_family {

enum class TerminalFamily : std::uint8_t {
  AppleTerminal = 0,
  EditorTerminal = 1,  // terminals built into editors
  Other = 2,
};

TerminalFamily terminal_family_from(std::optional<std::string_view> term_program);

// The family of the running terminal, read afresh on every call.
TerminalFamily current();

}  // namespace terminal_family
