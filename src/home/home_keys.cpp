/*
 * Turns keys and clicks on the screens before a session into changes of the shared AppModel and
 * messages sent with send_p2a. The key handlers move selections or edit text and pass a chosen row
 * to an activate function, which click calls too, so mouse and keyboard do the same work. Deleting
 * a session takes two presses: arm_delete records the entry and confirm_delete sends the request.
 * withdraw_unconfirmed_delete must see a key before handle_resume_key does, since moving through
 * the list does not disarm by itself.
 */
#include "home/home_keys.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "home/project_pick.hpp"
#include "home/project_pick_keys.hpp"
#include "home/resume_rows.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

namespace home_keys {
namespace {

using termui::Key;

void send_action(std::string_view action) { send_p2a("ui.action", Json{{"action", action}}); }

using key_match::is_control;

// The project picker comes first when the working directory does not look
// like a project (and the user did not say never).
void start_new_session(model::AppModel& m) {
  if (project_pick::should_prompt_project_pick(project_pick::effective_cwd(m.cwd),
                                               project_pick::load_skip_project_pick())) {
    m.show_project_pick();
    return;
  }
  m.begin_session_starting();
  send_action("new_session");
}

// Enter with a typed task: it waits for the session the new start brings.
void launch(model::AppModel& m) {
  const std::string_view task = utf8::trim(m.input);
  // Spaces alone count as no task, so Enter runs the selected row as on an empty line.
  if (task.empty()) {
    activate_home_item(m, m.home_selected);
    return;
  }
  // Returning before the draft is cleared keeps the typed task on the line.
  if (m.home_setup_first) {
    m.status = model::t3(m.locale, "先配置线路，再开始写代码", "Set up a route, then start coding",
                         "ルートを設定してから作業を開始");
    return;
  }
  // task is a view into m.input, so it has to be copied before clear_input_draft empties the line.
  m.home_launch_prompt = std::string(task);
  // AppModel::take_home_launch_prompt hands the text over only with this flag set, once the
  // session screen is up and neither starting, hydrating nor running.
  m.home_launch_pending = true;
  m.clear_input_draft();
  start_new_session(m);
}

// The dashboard row opens the switcher on the session screen.
void open_dashboard(model::AppModel& m) {
  m.enter_session();
  m.dashboard_open = true;
  m.tasks_expanded = true;
  m.dashboard_search_active = false;
  m.todos_pane_open = false;
  m.dashboard_rename_active = false;
  m.dashboard_compose_active = false;
  m.dashboard_selected = 0;
  m.status = model::t3(m.locale, "Agent Dashboard · 工人/后台/goal · j/k · Enter · x · Ctrl+\\",
                       "Agent Dashboard · workers/bg/goal · j/k · Enter · x · Ctrl+\\",
                       "Agent Dashboard · ワーカー/BG/goal · j/k · Enter · x · Ctrl+\\");
}

// Unlike AppModel::show_home this leaves the status line alone, so a caller's message survives the
// change of screen.
void show_home_keeping_status(model::AppModel& m) { m.screen = Screen::Home; }

using selection::kResumePickerStatus;

std::string search_status(const model::AppModel& m) {
  return "search · " + std::string(utf8::first_chars(m.resume_search_text, 48));
}

// The index and the id describe one armed entry and are cleared together; a leftover of either
// would no longer match the other.
void disarm_delete(model::AppModel& m) {
  m.resume_pending_delete.reset();
  m.resume_pending_delete_id.clear();
}

// Only sessions of this tool (and its former name) can be deleted from here.
bool deletable(const model::ResumeItem& it) {
  const std::string s = utf8::ascii_lower(it.source);
  return s.empty() || s == "quorle" || s == "dizuzoz";
}

// How the question names an entry: its title's first 40 characters, else
// its id's first 8.
std::string delete_name(const model::ResumeItem& it) {
  return std::string(it.title.empty() ? utf8::first_chars(it.id, 8) : utf8::first_chars(it.title, 40));
}

void arm_delete(model::AppModel& m, const std::vector<std::size_t>& shown) {
  // resume_selected is a row of the filtered list, and shown maps it to resume_items: with shown
  // {2, 5} and row 1, entry 5 is armed. On an empty list nothing happens.
  if (m.resume_selected >= shown.size()) return;
  const std::size_t i = shown[m.resume_selected];
  const model::ResumeItem& it = m.resume_items[i];
  if (!deletable(it)) {
    m.status = "delete: only Quorle sessions · foreign: use host app";
    disarm_delete(m);
    return;
  }
  // The id is kept beside the index because a new list can put another session at the same place;
  // confirm_delete checks both.
  m.resume_pending_delete = i;
  m.resume_pending_delete_id = it.id;
  m.status = delete_prompt(delete_name(it));
}

// Sends the deletion of the armed session; the row goes when the engine's
// next list leaves it out. A list replaced since arming has disarmed it.
void confirm_delete(model::AppModel& m) {
  // Both fields are taken out first, since disarm_delete clears them. Disarming ahead of the check
  // means that a failed match also ends the question.
  const std::optional<std::size_t> armed = m.resume_pending_delete;
  const std::string id = std::move(m.resume_pending_delete_id);
  disarm_delete(m);
  if (!armed || *armed >= m.resume_items.size() || m.resume_items[*armed].id != id) return;
  const model::ResumeItem& it = m.resume_items[*armed];
  send_p2a("session.permanent_delete", Json{{"sessionId", it.id}, {"source", it.source}, {"path", it.path}});
  m.status = "delete requested · " + std::string(utf8::first_chars(it.id, 8)) + "…";
}

// q or Esc (an armed deletion has taken the press before): search and
// filter, then the picker itself.
void leave_resume_step(model::AppModel& m) {
  // One press undoes one step. With a search text or a source filter set, both are cleared and the
  // picker stays open at row 0; the next press goes Home.
  if (!m.resume_search_text.empty() || !m.resume_source_filter.empty()) {
    m.resume_search_text.clear();
    m.resume_source_filter.clear();
    m.resume_search_active = false;
    m.resume_selected = 0;
    m.status = "filters cleared";
  } else {
    m.screen = Screen::Home;
    m.resume_search_text.clear();
    m.resume_search_active = false;
    m.status = "↑↓ select · enter · n/r/w/c/q";
  }
}

void resume_search_key(model::AppModel& m, termui::KeyCode key, bool chord) {
  const std::size_t shown = m.filtered_resume_item_indices().size();
  switch (key.key) {
    case Key::Esc:
      m.end_resume_search(true);
      break;
    case Key::Enter:
      m.end_resume_search(false);
      break;
    case Key::Up:
      if (m.resume_selected > 0) --m.resume_selected;
      break;
    case Key::Down:
      if (m.resume_selected + 1 < shown) ++m.resume_selected;
      break;
    case Key::Backspace:
      utf8::pop_back(m.resume_search_text);
      // An edit can change which entries match, so the old row number might point at another
      // session.
      m.resume_selected = 0;
      // Deleting the last character also ends the search, so the next letter works as a list
      // command again.
      if (m.resume_search_text.empty()) {
        m.resume_search_active = false;
        m.status = kResumePickerStatus;
      } else {
        m.status = search_status(m);
      }
      break;
    case Key::Char:
      if (chord || is_control(key.ch)) break;
      utf8::append(m.resume_search_text, key.ch);
      m.resume_selected = 0;
      m.status = search_status(m);
      break;
    default:
      break;
  }
}

}  // namespace

// Rows are told apart by id because their order depends on home_setup_first: index 0 is
// route_official during setup and new_session otherwise. An id with no branch does nothing.
void activate_home_item(model::AppModel& m, std::size_t index) {
  const auto items = m.dynamic_home_items();
  if (index >= items.size()) return;
  // id refers into the local copy of the rows, so it stays valid while the branches below change
  // the model.
  const std::string& id = items[index].id;
  const auto say = [&](const char* zh, const char* en, const char* ja) { m.status = model::t3(m.locale, zh, en, ja); };
  if (id == "new_session") {
    start_new_session(m);
  } else if (id == "resume") {
    // The list Home already has stays on show until the fresh one comes.
    m.show_resume_picker();
    m.resume_list_requested = true;
    say("加载会话列表…", "loading sessions…", "セッション読込中…");
    send_action("resume");
  } else if (id == "worktree") {
    m.begin_session_starting();
    send_action("worktree");
    say("启动 worktree 会话…", "starting worktree session…", "worktree セッション開始…");
  } else if (id == "changelog") {
    m.screen = Screen::Changelog;
    say("更新日志", "changelog", "更新履歴");
    send_action("changelog");
  } else if (id == "dashboard") {
    open_dashboard(m);
  } else if (id == "route_official") {
    say("切换到官方线路…", "switching to Official…", "公式ルートへ…");
    send_action("route_official");
  } else if (id == "route_third") {
    say("切换到第三方线路…", "switching to third-party…", "三方ルートへ…");
    send_action("route_third");
  } else if (id == "account") {
    say("正在打开浏览器登录…", "opening browser sign-in…", "ブラウザでログイン中…");
    send_action("account");
  } else if (id == "language") {
    m.show_language();
    send_action("language");
  } else if (id == "open_project") {
    m.show_project_pick();
  } else if (id == "quit") {
    m.quit = true;
  }
}

std::optional<std::size_t> home_hotkey_row(const model::AppModel& m, char32_t c) {
  if (!m.input.empty()) return std::nullopt;
  // Only ASCII capitals are folded, 'N' (78) to 'n' (110), so the rows' hotkeys must be lower case
  // to match.
  const char32_t folded = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  const auto items = m.dynamic_home_items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (static_cast<char32_t>(items[i].hotkey) == folded) return i;
  return std::nullopt;
}

void handle_home_key(model::AppModel& m, termui::KeyCode key) {
  const bool empty = m.input.empty();
  const std::size_t rows = m.dynamic_home_items().size();
  // Without rows last is 0, as rows - 1 would wrap to a huge number.
  const std::size_t last = rows == 0 ? 0 : rows - 1;
  switch (key.key) {
    case Key::Up:
      if (empty) {
        // The clamp comes first in case the menu shrank: index 10 with 8 rows left becomes 7, then
        // moves up to 6.
        m.home_selected = std::min(m.home_selected, last);
        if (m.home_selected > 0) --m.home_selected;
      }
      break;
    case Key::Down:
      if (empty) m.home_selected = std::min(m.home_selected + 1, last);
      break;
    case Key::Home:
      if (empty) {
        m.home_selected = 0;
      } else {
        m.cursor = 0;
        m.prompt_selection = {};
      }
      break;
    case Key::End:
      if (empty) {
        m.home_selected = last;
      } else {
        m.cursor = m.input_len_chars();
        m.prompt_selection = {};
      }
      break;
    case Key::Left:
      if (!empty) m.cursor_left();
      break;
    case Key::Right:
      if (!empty) m.cursor_right();
      break;
    case Key::Backspace:
      if (!empty) m.backspace_at_cursor();
      break;
    case Key::Delete:
      if (!empty) m.delete_forward_at_cursor();
      break;
    case Key::Enter:
      if (empty) {
        activate_home_item(m, m.home_selected);
      } else {
        launch(m);
      }
      break;
    case Key::Esc:
      // Esc works in two steps: it clears a draft first and quits only from an empty line.
      if (empty) {
        m.quit = true;
      } else {
        m.clear_input_draft();
      }
      break;
    case Key::Char: {
      const char32_t c = key.ch;
      if (is_control(c)) break;
      if (const auto i = home_hotkey_row(m, c)) {
        m.home_selected = *i;
        activate_home_item(m, *i);
        return;
      }
      m.insert_char_at_cursor(c);
      break;
    }
    default:
      break;
  }
}

void activate_language(model::AppModel& m, std::size_t index) {
  if (index >= model_home::kLanguageRows.size()) return;
  const std::string locale(model_home::kLanguageRows[index].locale);
  m.set_locale(locale);
  // While need_language is set, handle_language_key ignores Esc; clearing it lets a later visit be
  // left without a choice.
  m.need_language = false;
  show_home_keeping_status(m);
  send_p2a("ui.action", Json{{"action", "set_locale"}, {"locale", locale}});
  m.status = "locale · " + locale;
}

void handle_language_key(model::AppModel& m, termui::KeyCode key) {
  const std::size_t last = model_home::kLanguageRows.size() - 1;
  if (key.key == Key::Enter) {
    activate_language(m, m.language_selected);
  } else if (key.key == Key::Up || key.is_char('k')) {
    m.language_selected = std::min(m.language_selected, last);
    if (m.language_selected > 0) --m.language_selected;
  } else if (key.key == Key::Down || key.is_char('j')) {
    m.language_selected = std::min(m.language_selected + 1, last);
  } else if (key.key == Key::Char && key.ch >= '1' && key.ch <= '3') {
    // '2' minus '1' gives row 1. The range '1' to '3' has to follow the number of language rows.
    m.language_selected = key.ch - '1';
    activate_language(m, m.language_selected);
  } else if (key.key == Key::Esc && !m.need_language) {
    show_home_keeping_status(m);
  }
}

// All these keys leave the screen; Enter keeps the status as it is, the others put the menu's key
// hints back.
void handle_changelog_key(model::AppModel& m, termui::KeyCode key) {
  if (key.key == Key::Enter) {
    show_home_keeping_status(m);
  } else if (key.key == Key::Backspace || key.key == Key::Esc || key.is_char('b') || key.is_char('q')) {
    show_home_keeping_status(m);
    m.status = "↑↓ select · enter · n/r/w/c/q";
  }
}

std::string delete_prompt(std::string_view name) {
  return "delete «" + std::string(name) + "» permanently? press y to confirm · esc cancel";
}

// Makes the same checks as confirm_delete, so the question never names an entry for which y would
// send no request.
std::optional<std::string> armed_delete_name(const model::AppModel& m) {
  const auto armed = m.resume_pending_delete;
  if (!armed || *armed >= m.resume_items.size() || m.resume_items[*armed].id != m.resume_pending_delete_id)
    return std::nullopt;
  return delete_name(m.resume_items[*armed]);
}

// False lets the key go on to its usual handler. Off the list, on another screen or in the search
// line, the deletion is withdrawn without a message and the key is passed on.
bool withdraw_unconfirmed_delete(model::AppModel& m, const termui::KeyEvent& k) {
  if (!m.resume_pending_delete) return false;
  const bool plain = !key_match::ctrl(k) && !key_match::alt(k);
  const bool listing = m.screen == Screen::ResumePicker && !m.resume_search_active;
  if (listing && plain && key_match::char_in(k, U"yY")) return false;
  disarm_delete(m);
  if (!listing) return false;
  m.status = "delete cancelled · ↑↓ · Del delete · enter · esc";
  // Esc and q answer the question; any other key goes on to do its own work.
  return k.code.key == Key::Esc || (plain && k.code.is_char('q'));
}

void activate_resume_item(model::AppModel& m, std::size_t index) {
  if (index >= m.resume_items.size()) {
    m.status = "no session selected";
    return;
  }
  // A copy, not a reference: enter_session and begin_session_starting work on the model, and the
  // entry is still read after both.
  const model::ResumeItem it = m.resume_items[index];
  disarm_delete(m);
  m.enter_session();
  // Anything else is imported, even an own session that is not resumable.
  if (it.resumable && (it.source.empty() || it.source == "quorle")) {
    m.begin_session_starting();
    m.resumed_session = it.id;
    m.status = "resuming · " + std::string(utf8::first_chars(it.title, 40));
    send_p2a("ui.action", Json{{"action", "resume"}, {"sessionId", it.id}});
    return;
  }
  const std::string source = it.source.empty() ? std::string("session") : it.source;
  m.status = "absorbing " + source + "… → new Quorle session (same as /resume-" + source + ")";
  send_p2a("ui.action", Json{{"action", "import_foreign_session"},
                             {"sessionId", it.id},
                             {"source", it.source},
                             {"path", it.path},
                             {"title", it.title},
                             {"when", it.when}});
}

// Keys are tried in layers: the Ctrl chords first, so they work during a search too, then the
// search line, then the list commands.
void handle_resume_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods) {
  const bool ctrl = termui::has(mods, termui::KeyModifiers::Ctrl);
  // Neither a Ctrl nor an Alt chord types its letter into the search.
  const bool chord = ctrl || termui::has(mods, termui::KeyModifiers::Alt);
  if (ctrl && (key.is_char('/') || key.is_char('?'))) {
    m.begin_resume_search();
    return;
  }
  // Another project: a chord, since a plain p is typed into the search.
  if (ctrl && (key.is_char('p') || key.is_char('P'))) {
    disarm_delete(m);
    m.show_project_pick();
    return;
  }
  if (m.resume_search_active) {
    resume_search_key(m, key, chord);
    return;
  }
  const auto shown = m.filtered_resume_item_indices();
  switch (key.key) {
    case Key::Backspace:
      // A search text can outlast search mode as a filter; this shortens it without reopening the
      // search.
      if (!m.resume_search_text.empty()) {
        utf8::pop_back(m.resume_search_text);
        m.resume_selected = 0;
      }
      return;
    case Key::Enter:
      if (m.resume_selected < shown.size()) activate_resume_item(m, shown[m.resume_selected]);
      return;
    case Key::Up:
      if (m.resume_selected > 0) --m.resume_selected;
      return;
    case Key::Down:
      if (m.resume_selected + 1 < shown.size()) ++m.resume_selected;
      return;
    case Key::Home:
      m.resume_selected = 0;
      return;
    case Key::End:
      if (!shown.empty()) {
        m.resume_selected = shown.size() - 1;
      }
      return;
    case Key::Esc:
      leave_resume_step(m);
      return;
    // Deletion is armed by a key no search uses, so typing never deletes.
    case Key::Delete:
      arm_delete(m, shown);
      return;
    case Key::Char:
      break;
    default:
      return;
  }
  const char32_t c = key.ch;
  switch (c) {
    case 'k':
      if (m.resume_selected > 0) --m.resume_selected;
      return;
    case 'j':
      if (m.resume_selected + 1 < shown.size()) ++m.resume_selected;
      return;
    case '/':
      m.begin_resume_search();
      return;
    case 'f':
    case 'F':
      m.cycle_resume_source_filter();
      return;
    case 'y':
    case 'Y':
      // Leaving the switch here takes y to the typeahead line at the end of the function.
      if (!m.resume_pending_delete) break;  // typed, like any other letter
      confirm_delete(m);
      return;
    case 'q':
      leave_resume_step(m);
      return;
    // Rows are numbered from 1, so 0 is swallowed: it neither picks a row nor is typed.
    case '0':
      return;
    default:
      break;
  }
  if (c >= '1' && c <= '9') {
    // '3' gives n = 3 and opens row 2, entry shown[2]. With fewer than three rows the digit does
    // nothing and is not typed either.
    const std::size_t n = c - '0';
    if (shown.size() >= n) {
      m.resume_selected = n - 1;
      activate_resume_item(m, shown[n - 1]);
    }
    return;
  }
  if (!chord && !is_control(c)) m.typeahead_resume_char(c);
}

bool click(model::AppModel& m, std::uint16_t column, std::uint16_t row) {
  // The changelog has no rows to hit: a press anywhere closes it.
  if (m.screen == Screen::Changelog) {
    show_home_keeping_status(m);
    return true;
  }
  if (m.screen == Screen::Session || m.screen == Screen::Panel || m.screen == Screen::Viewer) return false;
  // What index counts depends on the screen: a menu row, a language row or a project row, but on
  // the resume picker a place in resume_items, not a row of the filtered list.
  for (const auto& [rect, index] : m.home_item_rects) {
    if (!rect.contains({column, row})) continue;
    switch (m.screen) {
      case Screen::Home:
        m.home_selected = index;
        activate_home_item(m, index);
        break;
      case Screen::Language:
        m.language_selected = index;
        activate_language(m, index);
        break;
      case Screen::ResumePicker:
        activate_resume_item(m, index);
        break;
      case Screen::ProjectPick:
        m.project_pick.selected = index;
        project_pick_keys::activate_project_pick(m);
        break;
      default:
        break;
    }
    // Ends the loop, which the breaks inside the switch do not. The activated row may have changed
    // the screen, so the remaining rects must not be tried against it.
    break;
  }
  // A press that hits no row still counts as handled on these screens.
  return true;
}

}  // namespace home_keys
