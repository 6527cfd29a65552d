#include "slash/completion_keys.hpp"

#include <algorithm>

#include "input/key_match.hpp"
#include "model/model.hpp"
#include "prompt/prompt_send.hpp"
#include "slash/complete.hpp"

namespace completion_keys {
namespace {

using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

// Enter: a command that needs no arguments, or whose arguments are already
// typed, is sent at once; a path is only written in.
void accept(model::AppModel& m) {
  const std::string row = m.completions[std::min(m.completion_index, m.completions.size() - 1)];
  const bool command = row.starts_with('/');
  const bool at_once = command && complete::slash_auto_execute_on_enter(row);
  m.apply_completion();
  if (!command) return;
  if (at_once || complete::slash_line_ready_to_submit(m.input)) {
    prompt_send::submit_prompt(m);
  } else {
    m.status = m.locale.starts_with("zh") ? "已补全命令 · 继续输入参数后 Enter 发送"
                                          : "command completed · type args, then Enter";
  }
}

}  // namespace

bool handle_completion_popup_key(model::AppModel& m, const KeyEvent& k) {
  if (m.completions.empty()) return false;
  switch (k.code.key) {
    case Key::Up:
    case Key::BackTab:
      m.cycle_completion(-1);
      return true;
    case Key::Down:
      m.cycle_completion(1);
      return true;
    case Key::Tab: {
      // Tab on a folder opens it: its path goes in and the list shows what it holds.
      const std::string& row = m.completions[std::min(m.completion_index, m.completions.size() - 1)];
      const bool folder = row.starts_with('@') && row.ends_with('/');
      m.apply_completion();
      if (folder) m.refresh_slash_or_at_completions();
      return true;
    }
    case Key::Enter:
      accept(m);
      return true;
    case Key::Esc:
      m.dismiss_completions();
      return true;
    case Key::Backspace:
      m.backspace_at_cursor();
      m.refresh_slash_or_at_completions();
      return true;
    case Key::Char:
      // A chord is never typed here: Ctrl+V, Ctrl+Y and the rest keep
      // their own meaning while the popup is open.
      if (key_match::is_control(k.code.ch) || key_match::ctrl(k) || key_match::alt(k) ||
          key_match::has(k, KeyModifiers::Super))
        return false;
      m.insert_char_at_cursor(k.code.ch);
      m.refresh_slash_or_at_completions();
      return true;
    default:
      return false;
  }
}

}  // namespace completion_keys
