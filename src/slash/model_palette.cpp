// The pager's own full-screen panels: the command palette and the keyboard
// shortcuts reference. Both replace whatever panel was open, so Esc closes
// them straight back to the session.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "input/key_table.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Kind "action" is not among those panel_row_is_focusable rejects, so each row built here is a
// stop for the arrows. The last field, the edit value, stays empty.
PanelRow action_row(std::string id, std::string label, std::string value, std::string group, std::string hint) {
  return PanelRow{std::move(id), std::move(label), std::move(value), "action", std::move(group), std::move(hint), ""};
}

}  // namespace

void AppModel::show_pager_panel(PanelState shown) {
  panel = std::move(shown);
  // With the stack emptied, panel_go_back_or_close finds nothing to return to and closes all
  // panels.
  panel_stack.clear();
  panel_edit.reset();
  panel_edit_next = false;
  // Must agree with the screen set below: going back later picks the screen from this flag.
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
  // On from the start, so letters narrow the rows instead of acting as j, k or g. Esc in
  // handle_panel_key keeps it on for this panel id.
  p.typing_filter = true;
  const auto keys = [](std::string_view id) { return std::string(key_table::row(id).label); };
  // Each entry is id, then label, value and hint. The id must be one palette_shortcut compares
  // with, or Enter on the row does nothing.
  const std::pair<const char*, std::array<std::string, 3>> shortcuts[] = {
      {"files", {"Open file…", "/files", "insert @path"}},
      {"model", {"Model picker", "/model", "switch the model"}},
      {"sessions", {"Resume session", keys("resume"), "/resume"}},
      {"dashboard", {"Agent Dashboard", keys("dashboard"), "/dashboard · workers/bg"}},
      {"extensions", {"Extensions", "/extensions", "hooks · skills · plugins · mcp"}},
      {"settings", {"Settings", keys("settings"), "/settings"}},
      {"queue", {"Prompt queue", "", "queued follow-ups"}},
      {"find", {"Find in journal", keys("find"), "/find"}},
      {"doctor", {"Doctor", "/doctor", "/doctor fix · tmux colors"}},
      {"edit-prompt", {"Edit prompt in $EDITOR", keys("ctrl-g") + " idle", "/edit-prompt"}},
      {"keys", {"Keyboard shortcuts", keys("shortcuts"), "/keys"}},
  };
  // The "shortcut:" and "command:" prefixes tell local_row which way to run a row.
  for (const auto& [id, texts] : shortcuts)
    p.rows.push_back(action_row(std::string("shortcut:") + id, texts[0], texts[1], "Actions", texts[2]));
  // At most 80 catalog entries become rows; typing a later one's name does not find it here.
  for (std::size_t i = 0; i < std::min<std::size_t>(slash_catalog.size(), 80); ++i) {
    // Leading slashes go, so "/find" and "find" both give the id "command:find" and the label
    // "/find". local_row puts one slash back when it runs the row.
    std::string_view bare = slash_catalog[i].name;
    while (bare.starts_with('/')) bare.remove_prefix(1);
    p.rows.push_back(action_row("command:" + std::string(bare), "/" + std::string(bare), "", "Commands",
                                slash_catalog[i].description));
  }
  show_pager_panel(std::move(p));
}

// Every row is "info", so none is focusable; panel_select_delta then falls back to all visible
// rows and the arrows still move through the list.
void AppModel::open_shortcuts_panel() {
  PanelState p;
  p.id = "shortcuts";
  p.title = "Keyboard shortcuts";
  p.subtitle = "session controls";
  p.tip = "Esc close · /keys full reference";
  // Each value names its keys by the key table's ids in braces.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Send", "{send}"},
      {"Newline / multiline", "{newline} / {alt-enter} · /multiline"},
      {"Command palette", "{palette}"},
      {"Send now", "{send-now}"},
      {"Prompt history", "{history}"},
      {"History search", "{history-search} · type · again older"},
      {"Conversation search", "{find} · /find"},
      {"Session picker", "{resume} · /resume"},
      {"Agent Dashboard", "{dashboard} · /dashboard"},
      {"Dashboard search", "{dash-search} (while open)"},
      {"Dashboard pin / rename", "{dash-pin} (journal focus) / {dash-rename}"},
      {"Prompt queue", "{palette} · Prompt queue row"},
      {"Todos", "{todos} (session · not dashboard)"},
      {"Extensions", "/extensions · hooks/skills/plugins"},
      {"Settings", "{settings} · /settings"},
      {"Cancel turn / compact", "{esc-running} · {ctrl-c} · [stop]"},
      {"Post-cancel grace", "~1s no accidental rewind"},
      {"Clear draft / rewind", "{esc-clear} within 800ms"},
      {"Shell mode", "{shell} · Esc exit"},
      {"Delete session", "/delete · resume picker {resume-delete}"},
  };
  // Numbers the rows "help:0", "help:1" and so on, which keeps their ids distinct.
  std::size_t i = 0;
  for (const auto& [label, value] : rows) {
    // Enter on an "info" row only shows the read-only status; nothing is sent to the engine.
    p.rows.push_back(PanelRow{"help:" + std::to_string(i++), std::string(label), key_table::fill(value), "info",
                              "Keyboard shortcuts", "", ""});
  }
  show_pager_panel(std::move(p));
}

}  // namespace model
