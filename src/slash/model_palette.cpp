// The pager's own full-screen panels: the command palette and the keyboard
// shortcuts reference. Both replace whatever panel was open, so Esc closes
// them straight back to the session.

#include <algorithm>
#include <array>
#include <utility>

#include "model/model.hpp"

namespace model {
namespace {

PanelRow action_row(std::string id, std::string label, std::string value, std::string group, std::string hint) {
  return PanelRow{std::move(id), std::move(label), std::move(value), "action", std::move(group), std::move(hint), ""};
}

}  // namespace

void AppModel::show_pager_panel(PanelState shown) {
  panel = std::move(shown);
  panel_stack.clear();
  panel_edit.reset();
  panel_edit_next = false;
  panel_overlay = false;
  panel_close_rect.reset();
  screen = Screen::Panel;
}

void AppModel::open_command_palette() {
  PanelState p;
  p.id = "command-palette";
  p.title = "Command palette";
  p.subtitle = "Shortcuts, commands, and skills";
  p.tip = "Type to filter · Enter run · Esc close";
  p.typing_filter = true;
  const std::pair<const char*, std::array<const char*, 3>> shortcuts[] = {
      {"files", {"Open file…", "/files", "insert @path"}},
      {"model", {"Model picker", "/model", "switch the model"}},
      {"sessions", {"Resume session", "Ctrl+S", "/resume"}},
      {"dashboard", {"Agent Dashboard", "Ctrl+\\", "/dashboard · workers/bg"}},
      {"extensions", {"Extensions", "/extensions", "hooks · skills · plugins · mcp"}},
      {"settings", {"Settings", "F2", "/settings"}},
      {"queue", {"Prompt queue", "", "queued follow-ups"}},
      {"find", {"Find in journal", "Ctrl+F", "/find"}},
      {"doctor", {"Doctor", "/doctor", "/doctor fix · tmux colors"}},
      {"edit-prompt", {"Edit prompt in $EDITOR", "Ctrl+G idle", "/edit-prompt"}},
      {"keys", {"Keyboard shortcuts", "Ctrl+X", "/keys"}},
  };
  for (const auto& [id, texts] : shortcuts)
    p.rows.push_back(action_row(std::string("shortcut:") + id, texts[0], texts[1], "Actions", texts[2]));
  for (std::size_t i = 0; i < std::min<std::size_t>(slash_catalog.size(), 80); ++i) {
    std::string_view bare = slash_catalog[i].name;
    while (bare.starts_with('/')) bare.remove_prefix(1);
    p.rows.push_back(action_row("command:" + std::string(bare), "/" + std::string(bare), "", "Commands",
                                slash_catalog[i].description));
  }
  show_pager_panel(std::move(p));
}

void AppModel::open_shortcuts_panel() {
  PanelState p;
  p.id = "shortcuts";
  p.title = "Keyboard shortcuts";
  p.subtitle = "session controls";
  p.tip = "Esc close · /keys full reference";
  const std::pair<const char*, const char*> rows[] = {
      {"Send", "Enter"},
      {"Newline / multiline", "Opt+Enter / Ctrl+J · /multiline"},
      {"Command palette", "Ctrl+P / ?"},
      {"Send now", "Alt+I · VS Code Ctrl+L"},
      {"Prompt history", "↑ / ↓ (empty draft)"},
      {"History search", "Ctrl+R · type · again older"},
      {"Conversation search", "Ctrl+F · /find"},
      {"Session picker", "Ctrl+S"},
      {"Agent Dashboard", "Ctrl+\\ / Ctrl+B · /dashboard"},
      {"Dashboard search", "Ctrl+/ (while open)"},
      {"Dashboard pin / rename", "Ctrl+T / Ctrl+R (while open)"},
      {"Prompt queue", "Ctrl+P · Prompt queue row"},
      {"Todos", "Ctrl+T (session · not dashboard)"},
      {"Extensions", "/extensions · hooks/skills/plugins"},
      {"Settings", "F2 / Ctrl+,"},
      {"Cancel turn / compact", "Esc keep draft · Ctrl+C · [stop]"},
      {"Post-cancel grace", "~1s no accidental rewind"},
      {"Clear draft / rewind", "Esc Esc within 800ms"},
      {"Shell mode", "! on empty · Esc exit"},
      {"Delete session", "d then y · /delete · Dashboard Ctrl+X×2"},
  };
  std::size_t i = 0;
  for (const auto& [label, value] : rows)
    p.rows.push_back(PanelRow{"help:" + std::to_string(i++), label, value, "info", "Keyboard shortcuts", "", ""});
  show_pager_panel(std::move(p));
}

}  // namespace model
