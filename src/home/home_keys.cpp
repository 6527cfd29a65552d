#include "home/home_keys.hpp"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

namespace home_keys {
namespace {

using termui::Key;

void send_action(std::string_view action) { send_p2a("ui.action", Json{{"action", action}}); }

using key_match::is_control;

void start_new_session(model::AppModel& m) {
  m.begin_session_starting();
  send_action("new_session");
}

// Enter with a typed task: it waits for the session the new start brings.
void launch(model::AppModel& m) {
  const std::string_view task = utf8::trim(m.input);
  if (task.empty()) {
    activate_home_item(m, m.home_selected);
    return;
  }
  if (m.home_setup_first) {
    m.status = model::t3(m.locale, "先配置线路，再开始写代码", "Set up a route, then start coding",
                         "ルートを設定してから作業を開始");
    return;
  }
  m.home_launch_prompt = std::string(task);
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

void show_home_keeping_status(model::AppModel& m) { m.screen = Screen::Home; }

}  // namespace

void activate_home_item(model::AppModel& m, std::size_t index) {
  const auto items = m.dynamic_home_items();
  if (index >= items.size()) return;
  const std::string& id = items[index].id;
  const auto say = [&](const char* zh, const char* en, const char* ja) { m.status = model::t3(m.locale, zh, en, ja); };
  if (id == "new_session") {
    start_new_session(m);
  } else if (id == "resume") {
    m.resume_items.clear();
    m.show_resume_picker();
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
  } else if (id == "quit") {
    m.quit = true;
  }
  // "open_project" waits for the project picker; until it exists the row does nothing.
}

void handle_home_key(model::AppModel& m, termui::KeyCode key) {
  const bool empty = m.input.empty();
  const std::size_t rows = m.dynamic_home_items().size();
  const std::size_t last = rows == 0 ? 0 : rows - 1;
  switch (key.key) {
    case Key::Up:
      if (empty) {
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
      if (empty) {
        m.quit = true;
      } else {
        m.clear_input_draft();
      }
      break;
    case Key::Char: {
      const char32_t c = key.ch;
      if (is_control(c)) break;
      if (empty) {
        const char32_t folded = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        const auto items = m.dynamic_home_items();
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (static_cast<char32_t>(items[i].hotkey) == folded) {
            m.home_selected = i;
            activate_home_item(m, i);
            return;
          }
        }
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
  m.locale = locale;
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
    m.language_selected = key.ch - '1';
    activate_language(m, m.language_selected);
  } else if (key.key == Key::Esc && !m.need_language) {
    show_home_keeping_status(m);
  }
}

void handle_changelog_key(model::AppModel& m, termui::KeyCode key) {
  if (key.key == Key::Enter) {
    show_home_keeping_status(m);
  } else if (key.key == Key::Backspace || key.key == Key::Esc || key.is_char('b') || key.is_char('q')) {
    show_home_keeping_status(m);
    m.status = "↑↓ select · enter · n/r/w/c/q";
  }
}

bool click(model::AppModel& m, std::uint16_t column, std::uint16_t row) {
  if (m.screen == Screen::Changelog) {
    show_home_keeping_status(m);
    return true;
  }
  if (m.screen != Screen::Home && m.screen != Screen::Language) return false;
  for (const auto& [rect, index] : m.home_item_rects) {
    if (!rect.contains({column, row})) continue;
    if (m.screen == Screen::Home) {
      m.home_selected = index;
      activate_home_item(m, index);
    } else {
      m.language_selected = index;
      activate_language(m, index);
    }
    break;
  }
  return true;
}

}  // namespace home_keys
