/*
 * Turns key presses in an open panel into selection moves, filter text, row edits and actions sent
 * to the engine. handle_panel_key gives a running edit the key first, then the prompt-queue keys,
 * then movement, and lastly filter text. Activating a row tries the pager's own panels in
 * local_row before a panel.action goes out. All state lives in the AppModel, and many calls
 * replace its panel, so ids and rows needed afterwards are copied first. A previewed theme has to
 * be restored while the theme panel is still the current one.
 */
#include "slash/panel_keys.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "slash/slash_dispatch.hpp"
#include "prompt/model_prompt.hpp"
#include "prompt/prompt_send.hpp"

namespace panel_keys {
namespace {

using termui::Key;
using termui::KeyCode;

using key_match::is_control;

void send_action(std::string_view panel, std::string_view row, std::string_view action) {
  send_p2a("panel.action", Json{{"panelId", panel}, {"rowId", row}, {"action", action}});
}

// Going back never tells the engine; closing the last panel does, naming it.
void back_or_close(model::AppModel& m) {
  // Copied first, because going back replaces m.panel.
  const std::string id = m.panel.id;
  if (!m.panel_go_back_or_close()) send_action(id, "act:close", "close");
}

void restore_previewed_theme(model::AppModel& m) {
  // Only the theme panel puts the old theme back; stepping out of another panel leaves the theme
  // as it is.
  if (m.panel.id != "theme" || !m.theme_before_preview) return;
  theme::set_theme_name(*m.theme_before_preview);
  // Cleared so the next preview records the theme in force at that time.
  m.theme_before_preview.reset();
}

void save_theme_before_preview(model::AppModel& m) {
  // The first preview wins: going from dark to light to oscura still leaves dark to restore.
  if (!m.theme_before_preview) m.theme_before_preview = std::string(theme::theme_name());
}

// The selected row when the filter shows it, else the first one shown.
std::optional<std::size_t> target_row(const model::AppModel& m) {
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  if (visible.empty()) return std::nullopt;
  if (std::find(visible.begin(), visible.end(), m.panel.selected) != visible.end()) return m.panel.selected;
  // Enter thus acts on something the user can see, even when the filter has hidden the selected
  // row.
  return visible.front();
}

bool row_is_editable(const model::PanelRow& r) { return model_prompt::panel_row_is_editable(r.kind, r.id); }

void select_end(model::AppModel& m, bool last) {
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  if (visible.empty()) return;
  // Goes to the outermost visible rows even when they are read-only, unlike the arrows.
  m.panel.selected = last ? visible.back() : visible.front();
  preview_selected_theme(m);
}

// Tab: the next row worth stopping at, going round once.
void next_tab_stop(model::AppModel& m) {
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  if (visible.empty()) return;
  const auto at = std::find(visible.begin(), visible.end(), m.panel.selected);
  const std::size_t pos = at == visible.end() ? 0 : static_cast<std::size_t>(at - visible.begin());
  // The last step comes back to the starting row, so a lone stop is found again. With three
  // visible rows and position 1, the order is 2, 0, 1.
  for (std::size_t step = 1; step <= visible.size(); ++step) {
    const std::size_t i = visible[(pos + step) % visible.size()];
    const model::PanelRow& r = m.panel.rows[i];
    if (!model::AppModel::panel_row_is_focusable(r.kind)) continue;
    // A focusable row of another kind is passed over unless it can be edited.
    if (row_is_editable(r) || strings::equals_any(r.kind, {"nav", "step", "cycle", "select", "action"})) {
      m.panel.selected = i;
      if (row_is_editable(r)) m.begin_panel_row_edit(r);
      return;
    }
  }
}

// The row ids of the pager's own panels: "queue:" + the queued item's id.
std::optional<std::string> queue_item_id(std::string_view row_id) {
  if (!row_id.starts_with("queue:") || row_id == "queue:empty") return std::nullopt;
  // Drops the six characters of "queue:", so "queue:17" gives "17".
  return std::string(row_id.substr(6));
}

// Keys of the prompt-queue panel; each is taken even when it does nothing.
bool prompt_queue_key(model::AppModel& m, const KeyCode& code) {
  const bool remove = code.key == Key::Delete || code.is_char('x');
  const bool move = code.is_char('u') || code.is_char('d');
  // False hands the key on to the keys common to all panels.
  if (!remove && !move && !code.is_char('e')) return false;
  const auto row = target_row(m);
  const auto id = row ? queue_item_id(m.panel.rows[*row].id) : std::nullopt;
  // Taken all the same, or the letter would go on and start a filter.
  if (!id) return true;
  if (remove) {
    send_p2a("prompt.queue.remove", Json{{"id", *id}});
    m.status = "removing queued follow-up…";
  } else if (move) {
    // -1 is up and 1 is down. The local queue is left as it is; only the engine is asked to move
    // the item.
    send_p2a("prompt.queue.move", Json{{"id", *id}, {"direction", code.is_char('u') ? -1 : 1}});
    m.status = "reordering queue…";
  } else {
    // The full text is in the queue; the row has just a one-line preview.
    const auto item = std::find_if(m.prompt_queue.begin(), m.prompt_queue.end(),
                                   [&](const model_prompt::PromptQueueItem& q) { return q.id == *id; });
    if (item == m.prompt_queue.end()) return true;
    // Not begin_panel_row_edit, which forces typing_replaces: the first letter typed would then
    // wipe the queued text.
    m.begin_panel_edit("queue:" + *id, "Edit queued follow-up", item->text, false);
    m.status = "edit queue · Enter save · Esc cancel";
  }
  return true;
}

// The "cycle:theme" row steps through the themes in the pager itself.
void cycle_theme(model::AppModel& m, bool forward) {
  // Before the change below, or the new theme would be recorded as the one to restore.
  save_theme_before_preview(m);
  static constexpr std::array<std::string_view, 6> kCycle = {"dark",       "light",     "auto",
                                                             "tokyonight", "rose-pine", "oscura"};
  // The names theme_name() is compared with, which differ from some of those set: "rosepine-moon"
  // stands at the place of "rose-pine".
  static constexpr std::array<std::string_view, 5> kActive = {"dark", "light", "tokyonight", "rosepine-moon",
                                                              "oscura-midnight"};
  // Entry i is the place in kCycle of kActive[i]; "tokyonight" is 2 there and 3 in the cycle,
  // because "auto" is not in kActive. The two lists must change together.
  static constexpr std::array<std::size_t, 5> kPosition = {0, 1, 3, 4, 5};
  const auto at = std::find(kActive.begin(), kActive.end(), theme::theme_name());
  const std::size_t pos = at == kActive.end() ? 0 : kPosition[static_cast<std::size_t>(at - kActive.begin())];
  // Stepping back adds 5 of 6 to avoid a negative index: from 0 it gives 5, "oscura"; forward from
  // 5 gives 0, "dark". An unknown name counts as 0.
  theme::set_theme_name(kCycle[(pos + (forward ? 1 : kCycle.size() - 1)) % kCycle.size()]);
}

// Left lowers a "step" row and turns a "cycle" row back; the other keys raise or advance it.
// Elsewhere Space toggles, except on "nav" rows, which it activates as Enter does.
std::string_view action_word(const model::PanelRow& r, const KeyCode& code) {
  const bool left = code.key == Key::Left;
  const bool space = code.is_char(' ');
  if (r.kind == "step") return left ? "step_down" : "step_up";
  if (r.kind == "cycle") return left ? "cycle_prev" : "toggle";
  if (space) return r.kind == "nav" ? "activate" : "toggle";
  return "activate";
}

// A fixed row of the command palette: most go back first, then act.
void palette_shortcut(model::AppModel& m, std::string_view what) {
  // No going back first: the queue opens over the palette, which is stacked, so Esc returns to it.
  if (what == "queue") {
    m.open_prompt_queue_panel();
    send_p2a("prompt.queue.open", Json::object());
    return;
  }
  // These run through handle_slash as if typed; the engine list below is sent off with "palette"
  // as its source.
  const std::pair<std::string_view, std::string_view> lines[] = {{"find", "/find"},
                                                                 {"doctor", "/doctor"},
                                                                 {"extensions", "/extensions"},
                                                                 {"edit-prompt", "/edit-prompt"},
                                                                 {"files", "/files"}};
  const std::pair<std::string_view, std::string_view> engine[] = {{"model", "model"}, {"settings", "settings"}};
  for (const auto& [id, line] : lines) {
    if (id != what) continue;
    // The palette goes first. Closing it after the command could take down a panel or screen the
    // command had just opened.
    m.panel_go_back_or_close();
    slash_dispatch::handle_slash(m, line);
    return;
  }
  for (const auto& [id, command] : engine) {
    if (id != what) continue;
    m.panel_go_back_or_close();
    slash_dispatch::send_slash_command(command, "/" + std::string(command), "palette");
    return;
  }
  if (what == "sessions") {
    m.panel_go_back_or_close();
    slash_dispatch::request_resume_list(m, "/resume", "palette");
    return;
  }
  if (what == "keys") {
    m.panel_go_back_or_close();
    m.open_shortcuts_panel();
  }
  if (what == "dashboard") {
    m.panel_go_back_or_close();
    m.open_task_switcher();
    m.status = "Agent Dashboard";
  }
}

// Rows of the pager's own panels; true when the row was one of them.
bool local_row(model::AppModel& m, const std::string& panel, const std::string& row_id) {
  // A row of this panel counts as handled even without an item, so it is not sent on as a
  // panel.action.
  if (panel == "prompt-queue") {
    if (const auto id = queue_item_id(row_id)) {
      send_p2a("session.interject", Json{{"id", *id}});
      m.panel_go_back_or_close();
      m.status = "send now…";
    }
    return true;
  }
  if (panel == "command-palette") {
    if (row_id.starts_with("command:")) {
      m.panel_go_back_or_close();
      // The eight characters of "command:" are dropped: "command:find" runs "/find".
      slash_dispatch::handle_slash(m, "/" + row_id.substr(8));
    } else if (row_id.starts_with("shortcut:")) {
      palette_shortcut(m, std::string_view(row_id).substr(9));
    }
    return true;
  }
  if (panel == "jump") {
    std::uint64_t index = 0;
    // A row id without the prefix leaves an empty string, and so no jump.
    std::string_view n = std::string_view(row_id).substr(row_id.starts_with("jump:") ? 5 : row_id.size());
    if (n.starts_with('+')) n.remove_prefix(1);  // "jump:+12" is block 12
    const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), index);
    // The whole rest must be a number that fits: "12a", an empty string or an overflowing value
    // does nothing, though the row still counts as handled.
    if (!n.empty() && error == std::errc() && end == n.data() + n.size()) {
      // Closing resets screen, focus and status, so it comes before the jump and cannot undo it.
      m.close_all_panels();
      m.jump_to_block(index);
    }
    return true;
  }
  if (panel == "theme" && row_id.starts_with("theme:set:")) {
    std::string_view name = row_id;
    while (name.starts_with("theme:set:")) name.remove_prefix(10);
    theme::set_theme_name(name);
    m.theme_before_preview.reset();  // chosen: nothing to restore
  }
  // A chosen theme also ends here: it is applied at once, and the engine still gets the row's
  // action.
  return false;
}

}  // namespace

// Closes the whole stack at once, unlike step_out_of_panel, which goes back one panel when there
// is one.
void close_panel(model::AppModel& m) {
  const std::string id = m.panel.id.empty() ? std::string("settings") : m.panel.id;
  // Needs the panel id, which close_all_panels clears.
  restore_previewed_theme(m);
  m.close_all_panels();
  m.panel_row_targets.clear();
  send_action(id, "act:close", "close");
}

// The theme is restored first, while m.panel is still the panel being left.
void step_out_of_panel(model::AppModel& m) {
  restore_previewed_theme(m);
  back_or_close(m);
}

void preview_selected_theme(model::AppModel& m) {
  if (m.panel.selected >= m.panel.rows.size()) return;
  const model::PanelRow& r = m.panel.rows[m.panel.selected];
  std::string name;
  std::string tail;
  if (m.panel.id == "settings" && r.id == "cycle:theme") {
    std::string_view v = utf8::trim(r.value);
    // Peels markers and spaces until a pass removes nothing: "● ○ dark" loses "●", then " " and
    // "○", then " ", leaving "dark".
    for (bool cut = true; cut;) {
      cut = false;
      for (std::string_view lead : {" ", "○", "●"}) {
        if (v.starts_with(lead)) {
          v.remove_prefix(lead.size());
          cut = true;
        }
      }
    }
    name = std::string(utf8::trim(v));
    // A value made of markers alone names no theme, so nothing changes.
    if (name.empty()) return;
    tail = " · ←→ cycle · Enter commit";
  } else if (m.panel.id == "theme" && r.id.starts_with("theme:set:")) {
    name = r.id.substr(10);
    tail = " · Enter apply · Esc restore";
  } else {
    return;
  }
  save_theme_before_preview(m);
  theme::set_theme_name(name);
  m.status = "preview · " + name + tail;
}

void activate_panel_row(model::AppModel& m, const KeyCode& code) {
  const auto index = target_row(m);
  if (!index) return;
  // A copy, since the calls below may replace the panel and its rows while the row's id is still
  // in use.
  const model::PanelRow row = m.panel.rows[*index];
  const std::string panel = m.panel.id;
  if (local_row(m, panel, row.id)) return;

  // Tested before the kind, so a back row works even when it is marked "info".
  if (row.id == "act:back" || row.id == "nav:back" || row.id.starts_with("act:back_profile:")) {
    if (m.panel_go_back_or_close()) {
      m.status = "back";
    } else {
      send_action(panel, "act:close", "close");
    }
  } else if (row.kind == "info") {
    m.status = "read-only · Enter on edit/model rows · Esc/← back · auto-save";
  } else if (row.id == "act:close") {
    close_panel(m);
  } else if (row_is_editable(row)) {
    if (code.key == Key::Left) {
      back_or_close(m);
    } else {
      m.begin_panel_row_edit(row);
    }
  } else {
    const std::string_view word = action_word(row, code);
    // The theme changes here at once, without waiting for the engine, which is still told below.
    if (row.id == "cycle:theme" && (word == "toggle" || word == "cycle_prev")) cycle_theme(m, word == "toggle");
    send_action(panel, row.id, word);
    m.status = std::string(word) + "…";
  }
}

void commit_panel_edit(model::AppModel& m, bool advance) {
  if (!m.panel_edit) return;
  // Taken out and cleared first, so references to the old edit are no longer valid; the Tab case
  // copies the row id for that reason.
  const model::PanelEditState edit = std::move(*m.panel_edit);
  m.panel_edit.reset();
  if (m.panel.id == "prompt-queue" && edit.row_id.starts_with("queue:")) {
    const std::string text(utf8::trim(edit.buffer));
    // Blank text leaves the queued item as it was and sends nothing.
    if (text.empty() || edit.row_id == "queue:empty") {
      m.status = "edit cancelled · empty text";
      return;
    }
    const std::string id = edit.row_id.substr(6);
    const auto item = std::find_if(m.prompt_queue.begin(), m.prompt_queue.end(),
                                   [&](const model_prompt::PromptQueueItem& q) { return q.id == id; });
    // The local copy is changed so the list reopened below shows the new text without waiting. An
    // item already gone is still reported to the engine.
    if (item != m.prompt_queue.end()) item->text = text;
    send_p2a("prompt.queue.edit", Json{{"id", id}, {"text", text}});
    m.open_prompt_queue_panel();
    m.status = "queued follow-up updated";
    return;
  }
  // Enter passes true and Tab false. In a form panel Enter leaves this flag for
  // open_panel_from_payload, which starts the next edit when the engine's refreshed form arrives;
  // in "settings" it stays false.
  m.panel_edit_next =
      advance && (strings::starts_with_any(m.panel.id, {"provider-form", "mcp-add", "mcp-form", "config-edit"}) ||
                  m.panel.id == "provider-create");
  // The buffer goes out untrimmed, and the row's shown value is not changed here.
  send_p2a("panel.action",
           Json{{"panelId", m.panel.id}, {"rowId", edit.row_id}, {"action", "set"}, {"value", edit.buffer}});
  m.status = m.panel_edit_next ? "saving · next field…" : "saved · stay on row";
}

namespace {

void type_into_edit(model::PanelEditState& edit, char32_t c) {
  // The flag falls with the first character, so later ones append.
  if (std::exchange(edit.typing_replaces, false)) edit.buffer.clear();
  utf8::append(edit.buffer, c);
}

// A typed character narrows the rows; the first one left is selected.
void type_into_filter(model::AppModel& m, char32_t c) {
  utf8::append(m.panel.filter, c);
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  // With no match the selection stays, and target_row finds no row, so Enter does nothing.
  if (!visible.empty()) m.panel.selected = visible.front();
}

// Keys while a row is being edited: they go to its buffer.
void panel_edit_key(model::AppModel& m, const KeyCode& code) {
  model::PanelEditState& edit = *m.panel_edit;
  switch (code.key) {
    case Key::Backspace:
      // Editing from the end keeps the rest: typing appends from now on.
      edit.typing_replaces = false;
      utf8::pop_back(edit.buffer);
      return;
    case Key::Enter:
      commit_panel_edit(m, true);
      return;
    case Key::Tab: {
      const std::string id = edit.row_id;
      commit_panel_edit(m, false);
      // The next editable row after the saved one, in row order, no wrap.
      const auto& rows = m.panel.rows;
      // Looked up after the save, as a queue edit rebuilds the rows. If the saved row is gone the
      // search starts at the first row; rows hidden by the filter are considered too.
      const auto at = std::find_if(rows.begin(), rows.end(), [&](const model::PanelRow& r) { return r.id == id; });
      const auto next = std::find_if(at == rows.end() ? rows.begin() : at + 1, rows.end(), row_is_editable);
      if (next != rows.end()) {
        m.begin_panel_row_edit(*next);
        m.status = "next field · type/paste · Enter/Tab · Esc";
      }
      return;
    }
    case Key::Esc:
      m.panel_edit.reset();
      m.panel_edit_next = false;
      m.status = "edit cancelled";
      return;
    case Key::Char:
      // Control characters are swallowed, so they never end up in a value.
      if (!is_control(code.ch)) type_into_edit(edit, code.ch);
      return;
    default:
      return;
  }
}

}  // namespace

void handle_panel_key(model::AppModel& m, const KeyCode& code) {
  if (m.panel_edit) {
    panel_edit_key(m, code);
    return;
  }
  // Filter text left in place counts as filtering even when typing_filter is off.
  const bool filtering = m.panel.typing_filter || !m.panel.filter.empty();
  // Skipped while filtering, so x, u, d and e can be typed into the filter.
  if (m.panel.id == "prompt-queue" && !filtering && prompt_queue_key(m, code)) return;
  const auto target = target_row(m);
  const auto* row = target ? &m.panel.rows[*target] : nullptr;
  switch (code.key) {
    case Key::Up:
    case Key::Down:
      m.panel_select_delta(code.key == Key::Up ? -1 : 1);
      preview_selected_theme(m);
      return;
    case Key::Tab:
      next_tab_stop(m);
      return;
    case Key::Enter:
    case Key::Right:
      activate_panel_row(m, code);
      return;
    case Key::Left:
      // On "step" and "cycle" rows Left changes the value; on others it leaves the panel.
      if (row && (row->kind == "step" || row->kind == "cycle")) {
        activate_panel_row(m, code);
      } else {
        back_or_close(m);
      }
      return;
    case Key::Esc: {
      const bool palette = m.panel.id == "command-palette";
      // Esc works in two steps: the first clears the filter or ends filter mode, the next leaves.
      // A palette without text has nothing to clear and closes at once.
      if (!m.panel.filter.empty() || (m.panel.typing_filter && !palette)) {
        m.panel.filter.clear();
        // The palette is always typed into; elsewhere the letters are keys again.
        m.panel.typing_filter = palette;
        m.status = "filter cleared";
        return;
      }
      restore_previewed_theme(m);
      back_or_close(m);
      return;
    }
    case Key::Backspace:
      // Cut by characters, so "aé" loses both bytes of the "é". The check also keeps the count
      // from going below zero.
      if (!m.panel.filter.empty())
        m.panel.filter.resize(utf8::first_chars(m.panel.filter, utf8::char_count(m.panel.filter) - 1).size());
      return;
    case Key::Char:
      break;
    default:
      return;
  }
  const char32_t c = code.ch;
  if (is_control(c)) return;
  // Inside a filter every printable key is text: "keyboard" finds the row
  // named so, its j, k, e and g included. Arrows and chords still move.
  if (filtering) {
    type_into_filter(m, c);
    return;
  }
  switch (c) {
    case U'k':
    case U'j':
      // Passed on as the arrow key, so both share one path, theme preview included.
      handle_panel_key(m, KeyCode(c == U'k' ? Key::Up : Key::Down));
      return;
    case U'g':
    case U'G':
      select_end(m, c == U'G');
      return;
    case U'l':
    case U' ':
      activate_panel_row(m, code);
      return;
    case U'h':
      handle_panel_key(m, KeyCode(Key::Left));
      return;
    case U'/':
      m.panel.typing_filter = true;
      m.status = "filter · type chars · Esc clear";
      return;
    default:
      break;
  }
  // On a row that cannot be edited these show its hint; without a hint they go on and start a
  // filter.
  if ((c == U'i' || c == U'e') && row) {
    if (row_is_editable(*row)) {
      m.begin_panel_row_edit(*row);
      return;
    }
    if (!row->hint.empty()) {
      m.status = row->hint;
      return;
    }
  }
  // Typing on an editable row starts its edit with that character.
  if (row && row_is_editable(*row)) {
    // Copied for the status line, which is written after the edit has begun.
    const std::string label = row->label;
    // The seed is empty, so the buffer holds just the character typed and not the old value.
    m.begin_panel_edit(row->id, label, "", model_prompt::panel_row_is_secret(row->id, row->hint));
    type_into_edit(*m.panel_edit, c);
    m.status = "in-row · " + label + " · type/paste · Enter/Tab · Esc";
    return;
  }
  // Typing can start a filter without "/": once "m" is in it, the next "k" makes "mk" and does not
  // move up.
  type_into_filter(m, c);
}

}  // namespace panel_keys
