/*
 * Turns key presses on the project picker into moves, mode changes and an opened directory. The
 * typing flag decides who gets a key: the list handler, which moves the selection or activates a
 * row, or the path editor. A chosen row and a typed path that proves to be a directory both end in
 * commit_project_path, which records the directory, updates the model and sends the open action.
 * The rows must have been built before keys arrive; an empty list is tolerated.
 */
#include "home/project_pick_keys.hpp"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

namespace project_pick_keys {
namespace {

namespace fs = std::filesystem;
using termui::Key;

void start_typing(model::AppModel& m) {
  m.project_pick.typing = true;
  m.status = project_pick::kTypingKeys;
}

void list_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods) {
  auto& pp = m.project_pick;
  const std::size_t rows = pp.rows.size();
  // Home and End are handled before the modifier test, so they work with modifiers held too.
  if (key.key == Key::Home) {
    pp.selected = 0;
    return;
  }
  if (key.key == Key::End) {
    pp.selected = rows == 0 ? 0 : rows - 1;
    return;
  }
  if (mods != termui::KeyModifiers::None) return;
  if (key.key == Key::Up || key.is_char('k')) {
    if (pp.selected > 0) --pp.selected;
  } else if (key.key == Key::Down || key.is_char('j')) {
    // Adding to the selection rather than subtracting from `rows` keeps an empty list from
    // wrapping below zero.
    if (pp.selected + 1 < rows) ++pp.selected;
  } else if (key.key == Key::Enter || key.is_char('y')) {
    activate_project_pick(m);
  } else if (key.key == Key::Char && key.ch >= '1' && key.ch <= '9') {
    // Digits count from one: '3' activates row index 2. A digit beyond the last row does nothing.
    const std::size_t n = key.ch - '0';
    if (n <= rows) {
      pp.selected = n - 1;
      activate_project_pick(m);
    }
  } else if (key.is_char('z') || key.is_char('Z')) {
    // The row is found by its kind because its position depends on how many directories were
    // listed.
    for (std::size_t i = 0; i < rows; ++i) {
      if (pp.rows[i].kind != project_pick::kTypePathRow) continue;
      pp.selected = i;
      start_typing(m);
      break;
    }
  } else if (key.key == Key::Esc || key.is_char('q')) {
    m.screen = Screen::Home;
    m.status = "↑↓ select · enter · n/p/r/w/c/q";
  }
}

void typing_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods) {
  auto& pp = m.project_pick;
  switch (key.key) {
    case Key::Char:
      // Shift is let through for capitals; other chords must not end up in the path.
      if (mods != termui::KeyModifiers::None && mods != termui::KeyModifiers::Shift) return;
      if (key_match::is_control(key.ch)) return;
      // The limit counts characters, not bytes, so non-ASCII paths get the same room.
      if (utf8::char_count(pp.typed_path) < project_pick::kMaxTypedPathChars) utf8::append(pp.typed_path, key.ch);
      return;
    case Key::Backspace:
      utf8::pop_back(pp.typed_path);
      return;
    case Key::Esc:
      pp.typing = false;
      pp.typed_path.clear();
      return;
    case Key::Enter: {
      if (utf8::trim(pp.typed_path).empty()) {
        pp.typing = false;
        return;
      }
      const std::string path = resolve_typed_path(pp.typed_path);
      std::error_code ec;
      if (fs::is_directory(path, ec)) {
        commit_project_path(m, path);
      } else {
        // Typing mode and the text are kept, so the path can be corrected.
        m.status = "not a directory · " + path;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

void handle_project_pick_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods) {
  if (m.project_pick.typing) {
    typing_key(m, key, mods);
  } else {
    list_key(m, key, mods);
  }
}

// With HOME "/home/u", " ~/a/../b/ " is trimmed, expanded to "/home/u/a/../b/" and reduced to
// "/home/u/b". The ".." is resolved on the text alone, without following links. A relative path
// starts from this process's working directory, not from the model's cwd.
std::string resolve_typed_path(std::string_view typed) {
  const std::string t(utf8::trim(typed));
  std::string p = t;
  if (const auto home = env::var("HOME")) {
    if (t == "~") p = *home;
    if (t.starts_with("~/")) p = *home + "/" + t.substr(2);
  }
  std::error_code ec;
  fs::path abs = fs::path(p).is_absolute() ? fs::path(p) : fs::absolute(fs::path(p), ec);
  // If no absolute form can be had, the path is used as typed.
  if (ec) abs = fs::path(p);
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.ends_with('/')) out.pop_back();
  return out;
}

void activate_project_pick(model::AppModel& m) {
  auto& pp = m.project_pick;
  if (pp.selected >= pp.rows.size()) return;
  const project_pick::ProjectPickItem& row = pp.rows[pp.selected];
  switch (row.kind) {
    case project_pick::kCurrentRow:
    case project_pick::kDirectoryRow:
      // The current row has an empty path when no working directory was known; activating it then
      // does nothing.
      if (!row.path.empty()) commit_project_path(m, std::string(row.path));
      return;
    case project_pick::kSkipRow:
      // The picker closes whether or not the choice can be saved; only the status differs.
      m.screen = Screen::Home;
      if (auto err = project_pick::save_skip_project_pick(true)) {
        m.status = "could not save pager-ui.json · " + *err;
      } else {
        m.status = "won't ask project dir · start New session in current cwd";
      }
      return;
    case project_pick::kTypePathRow:
      start_typing(m);
      return;
    default:
      return;
  }
}

void commit_project_path(model::AppModel& m, std::string_view path) {
  const std::string p(path);
  // A failure here does not stop the project from opening. The reason is held until the final
  // status text is set, which would otherwise overwrite it.
  const auto note = project_pick::note_recent_project(p);
  m.cwd = p;
  m.home_subtitle = p;
  m.begin_session_starting();
  send_p2a("ui.action", Json{{"action", "open_project"}, {"path", p}});
  m.status = "opening " + p;
  // The list of recent projects was kept as it was: say so rather than lose it.
  if (note) m.status += " · recent projects not saved: " + *note;
}

}  // namespace project_pick_keys
