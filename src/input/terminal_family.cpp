/*
 * Sorts the TERM_PROGRAM value into a family by a lowercased substring search, so an unset
 * variable, an empty one and an unknown name all end as Other.
 */
#include "input/terminal_family.hpp"

#include <string>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace terminal_family {

TerminalFamily terminal_family_from(std::optional<std::string_view> term_program) {
  const std::string v = utf8::ascii_lower(term_program.value_or(""));
  if (strings::contains_any(v, {"apple_terminal", "apple terminal"})) return TerminalFamily::AppleTerminal;
  if (strings::contains_any(v, {"vscode", "cursor", "windsurf", "zed"})) return TerminalFamily::EditorTerminal;
  return TerminalFamily::Other;
}

TerminalFamily current() {
  // The string is kept in a local because the view passed on below points into it.
  const std::optional<std::string> v = env::var("TERM_PROGRAM");
  return v ? terminal_family_from(std::string_view(*v)) : terminal_family_from(std::nullopt);
}

}  // namespace terminal_family
