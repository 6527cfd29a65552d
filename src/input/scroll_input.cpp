#include "input/scroll_input.hpp"

#include <string>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace scroll_input {

using strings::contains;
using strings::contains_any;

TerminalProfile detect_terminal_profile(std::optional<std::string_view> program) {
  if (program && !program->empty()) {
    const std::string p = utf8::ascii_lower(*program);
    if (contains_any(p, {"vscode", "cursor", "windsurf", "zed"})) return TerminalProfile::EditorEmbedded;
    if (contains(p, "ghostty")) return TerminalProfile::Ghostty;
    if (contains_any(p, {"iterm", "wezterm"})) return TerminalProfile::ItermWezterm;
    if (contains_any(p, {"apple_terminal", "apple terminal"})) return TerminalProfile::AppleTerminal;
    return TerminalProfile::Generic;
  }
  const std::string term = utf8::ascii_lower(env::var("TERM").value_or(""));
  return contains(term, "ghostty") ? TerminalProfile::Ghostty : TerminalProfile::Generic;
}

}  // namespace scroll_input
