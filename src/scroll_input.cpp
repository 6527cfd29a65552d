/*
 * Picks a terminal profile by searching a lowercased program name for known words, and reads TERM
 * only when that name is absent or empty.
 */
#include "scroll_input.hpp"

#include <string>

#include "env.hpp"
#include "utf8.hpp"

namespace scroll_input {

TerminalProfile detect_terminal_profile(std::optional<std::string_view> program) {
  const auto has = [](const std::string& s, std::string_view needle) { return s.find(needle) != std::string::npos; };
  if (program && !program->empty()) {
    const std::string p = utf8::ascii_lower(*program);
    if (has(p, "vscode") || has(p, "cursor") || has(p, "windsurf") || has(p, "zed"))
      return TerminalProfile::EditorEmbedded;
    if (has(p, "ghostty")) return TerminalProfile::Ghostty;
    if (has(p, "iterm") || has(p, "wezterm")) return TerminalProfile::ItermWezterm;
    if (has(p, "apple_terminal") || has(p, "apple terminal")) return TerminalProfile::AppleTerminal;
    // An unknown name settles the matter as Generic: TERM is not consulted, even if it mentions
    // ghostty.
    return TerminalProfile::Generic;
  }
  const std::string term = utf8::ascii_lower(env::var("TERM").value_or(""));
  return has(term, "ghostty") ? TerminalProfile::Ghostty : TerminalProfile::Generic;
}

}  // namespace scroll_input
