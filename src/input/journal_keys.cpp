/*
 * Carries out the keys of the journal, its search, the rewind picker, and the chords for modes,
 * panels, focus and copying. Handlers that return bool say whether the key was taken; false leaves
 * it for the caller to offer elsewhere, so a false result must not follow a half-done action. They
 * share the model: journal_focus and the open completion list decide what many keys mean, and
 * several handlers change that focus. Mode changes are sent to the engine and shown locally at
 * once, without waiting for its answer.
 */
#include "input/journal_keys.hpp"

#include <algorithm>
#include <chrono>

#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/clipboard.hpp"
#include "input/interaction.hpp"
#include "input/key_match.hpp"
#include "input/key_table.hpp"
#include "input/mouse_capture.hpp"
#include "input/mouse_selection.hpp"
#include "input/request_focus.hpp"
#include "input/terminal_family.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/needs_input.hpp"
#include "prompt/prompt_send.hpp"
#include "slash/slash_dispatch.hpp"

#include <nlohmann/json.hpp>

namespace journal_keys {
namespace {

using model_esc_rewind::EscRewindConfirmOption;
using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

using namespace key_match;
bool is(const KeyEvent& k, char32_t c) { return k.code.key == Key::Char && k.code.ch == c; }
bool printable(const KeyEvent& k) { return k.code.key == Key::Char && !is_control(k.code.ch); }
// True while a turn runs and the prompt has the focus in the given terminal family. There Ctrl+O
// or Ctrl+L sends the draft as an interjection in place of its usual action.
bool running_in(terminal_family::TerminalFamily family, const model::AppModel& m) {
  return terminal_family::current() == family && m.running && !m.journal_focus;
}

std::uint64_t wall_millis(const model::AppModel& m) {
  const auto since = m.clock.wall_now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which would turn into a huge number in the
  // unsigned result, so it becomes 0.
  return since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

void slash_command(std::string_view command, std::string_view source) {
  slash_dispatch::send_slash_command(command, "/" + std::string(command), source);
}

// Choices 0 to 2 ask the engine; the request is complete before the local
// preview cuts the journal and closes the picker it is read from.
void carry_out_rewind(model::AppModel& m, std::uint8_t choice) {
  // Choices 4 and 3 return before a request is built: 4 just drops the question, 3 is left to the
  // model's prompt-only path.
  if (choice == 4) {
    m.close_esc_rewind_confirm();
    return;
  }
  if (choice == 3) {
    m.apply_esc_rewind_prompt_only();
    return;
  }
  // Also covers an empty list, where the cursor is 0 and the size is 0; the indexing below relies
  // on this check.
  if (m.esc_rewind_cursor >= m.esc_rewind_items.size()) {
    m.close_esc_rewind();
    m.status = "no message selected";
    return;
  }
  // Taken as a copy, since the prompt text is still needed while the preview closes the picker and
  // its list.
  const model_esc_rewind::EscRewindItem item = m.esc_rewind_items[m.esc_rewind_cursor];
  const std::size_t index_from_end = m.esc_rewind_cursor;
  // The time and the cursor make the id: row 2 at 1000 ms gives "rw-1000-2".
  const std::string request_id = "rw-" + std::to_string(wall_millis(m)) + "-" + std::to_string(index_from_end);
  // Looked up while the journal is still whole, because the preview below removes blocks and would
  // shift the index. A prompt no longer found is sent with an empty block id, leaving its text,
  // position and occurrence to identify it.
  const std::optional<std::size_t> at = m.resolve_esc_rewind_item(item);
  const std::string_view mode = EscRewindConfirmOption::mode_for(choice);
  Json payload{
      {"requestId", request_id},        {"mode", mode},
      {"promptText", item.prompt_text}, {"userBlockId", at ? m.blocks[*at].id : std::string()},
      {"indexFromEnd", index_from_end}, {"promptOccurrenceFromEnd", item.occurrence},
  };
  // Choice 2 leaves the local journal uncut, so the picker is closed by hand and the status tells
  // that the engine is at work. Choices 0 and 1 cut the journal at once.
  if (choice == 2) {
    m.close_esc_rewind();
    m.status = "rewinding (" + std::string(mode) + ")…";
  } else {
    // A block gone from the journal was pruned from its front: every block
    // left came after the picked prompt.
    m.apply_local_conversation_rewind_preview(at.value_or(0), item.prompt_text);
  }
  m.rewind_request_id = request_id;
  send_p2a("session.rewind", std::move(payload));
}

void picker_key(model::AppModel& m, const KeyEvent& k) {
  const std::size_t n = m.esc_rewind_items.size();
  std::size_t& cur = m.esc_rewind_cursor;
  if (k.code.key == Key::Up || is(k, U'k')) {
    if (cur > 0) --cur;
  } else if (k.code.key == Key::Down || is(k, U'j')) {
    // Written as cur + 1 < n and not cur < n - 1, which would wrap for an empty list and let the
    // cursor run on.
    if (cur + 1 < n) ++cur;
  } else if (k.code.key == Key::Home) {
    cur = 0;
  } else if (k.code.key == Key::End) {
    // The check keeps n - 1 from wrapping to the largest index when the list is empty.
    if (n > 0) cur = n - 1;
  } else if (k.code.key == Key::Enter) {
    m.open_esc_rewind_confirm();
  } else if (k.code.key == Key::Backspace || k.code.key == Key::Esc || is(k, U'q')) {
    m.close_esc_rewind();
    m.status = "rewind closed";
  }
}

void confirm_key(model::AppModel& m, const KeyEvent& k) {
  // Requires esc_rewind_confirm to hold a value, which handle_esc_rewind_key checks first. The
  // reference points into that optional, so it must not be used once the question is closed.
  std::uint8_t& choice = *m.esc_rewind_confirm;
  if (k.code.key == Key::Up || is(k, U'k')) {
    if (choice > 0) --choice;
  } else if (k.code.key == Key::Down || is(k, U'j')) {
    if (choice < EscRewindConfirmOption::kLast) ++choice;
  } else if (k.code.key == Key::Home) {
    choice = 0;
  } else if (k.code.key == Key::End) {
    choice = EscRewindConfirmOption::kLast;
  } else if (k.code.key == Key::Enter || char_in(k, U"Yy")) {
    // The choice is passed by value, so closing the question inside does not disturb it.
    carry_out_rewind(m, choice);
  } else if (k.code.key == Key::Backspace || k.code.key == Key::Esc || char_in(k, U"Nnq")) {
    // Goes back one step: the question closes here, whereas the same keys in the picker close the
    // picker itself.
    m.close_esc_rewind_confirm();
  }
}

// A copy that reached only the backup file is reported as such, never as
// copied; nothing written at all is a failure.
bool copy_and_report(model::AppModel& m, std::string_view text, std::string_view label) {
  const clipboard::CopyResult r = clipboard::copy_text(text);
  if (r.ok || r.backup) {
    clipboard::toast_copied(m, text, r, label);
  } else {
    m.status = "copy failed · " + r.note.value_or("unknown");
  }
  // A copy that reached just the backup file is reported above but still returns false, so
  // handle_copy_keys keeps the prompt selection for another try.
  return r.ok;
}

// y, Y and Ctrl+y in journal focus; false when there is nothing to copy
// and the letter is an ordinary character.
bool journal_copy(model::AppModel& m, const KeyEvent& k) {
  std::optional<std::string> text;
  std::string_view label;
  if (ctrl(k)) {
    // With Ctrl the whole journal is copied, whichever case the letter has; without it the
    // selected block is, with Y asking for its title form.
    text = m.journal_copy_text();
    label = "journal copied";
    if (!text) {
      m.status = "nothing to copy";
      return true;
    }
  } else {
    const bool title = k.code.ch == U'Y';
    text = m.selected_block_copy_text(title);
    label = title ? "summary copied" : "block copied";
    if (!text || utf8::trim(*text).empty()) {
      // Without vim mode an empty copy hands the letter back, so journal_char can type it into the
      // prompt. In vim mode y is a command and must not end up as text.
      if (!m.vim_mode) return false;
      m.status = "nothing to copy";
      return true;
    }
  }
  copy_and_report(m, *text, label);
  return true;
}

void focus_prompt(model::AppModel& m) {
  m.context_panel_open = false;
  m.journal_focus = false;
  input::set_mouse_capture_active();
  m.status = "prompt";
}

// An ordinary character in journal focus goes to the prompt and takes the
// focus there.
void type_into_prompt(model::AppModel& m, char32_t ch) {
  m.journal_focus = false;
  m.leave_history_browsing();
  m.insert_char_at_cursor(ch);
  // Comes last, because the completions depend on the draft with the new character in it.
  m.refresh_slash_or_at_completions();
}

void toggle_all_folds(model::AppModel& m) {
  // One collapsed block is enough to open them all; folding happens when none is collapsed. With
  // three blocks and one folded, the first press opens that one and the second folds all three.
  const bool any_collapsed = std::any_of(m.blocks.begin(), m.blocks.end(), [](const auto& b) { return b.collapsed; });
  for (auto& b : m.blocks) {
    b.collapsed = !any_collapsed;
    if (any_collapsed) {
      // The set of expanded ids is kept in step with the flag on each block; changing one without
      // the other would leave them in disagreement.
      m.expanded_blocks.insert(b.id);
    } else {
      m.expanded_blocks.erase(b.id);
    }
  }
}

void journal_char(model::AppModel& m, const KeyEvent& k) {
  const char32_t c = k.code.ch;
  if (is_control(c)) return;
  const bool vim = m.vim_mode;
  // Tested without vim mode too, so an e pressed in the journal folds and is not typed. The other
  // vim letters fall through to the prompt when vim mode is off.
  if (c == U'e') {
    m.toggle_selected_collapse();
  } else if (vim && c == U'j') {
    m.select_next();
  } else if (vim && c == U'k') {
    m.select_prev();
  } else if (vim && c == U'h') {
    m.collapse_selected();
  } else if (vim && c == U'l') {
    m.expand_selected();
  } else if (vim && c == U'E') {
    toggle_all_folds(m);
  } else if (vim && c == U'r') {
    m.raw_markdown = !m.raw_markdown;
    m.status = m.raw_markdown ? "raw Markdown" : "styled Markdown";
  } else if (vim && c == U' ') {
    m.journal_focus = false;
  } else if ((c == U'y' || c == U'Y') && journal_copy(m, k)) {
    // copied, or told that there is nothing to copy
  } else if (key_match::letter_chord(k)) {
    m.status = key_match::no_action_status(k);
  } else {
    type_into_prompt(m, c);
  }
}

}  // namespace

void handle_esc_rewind_key(model::AppModel& m, const KeyEvent& k) {
  if (m.esc_rewind_confirm) {
    confirm_key(m, k);
  } else {
    // The question lies over the picker, so the picker gets keys again once the question is
    // closed.
    picker_key(m, k);
  }
}

bool handle_ctrl_o(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !is(k, U'o')) return false;
  if (running_in(terminal_family::TerminalFamily::AppleTerminal, m)) {
    prompt_send::send_interject(m);
    return true;
  }
  send_p2a("permission.toggle_always", Json::object());
  // Several names stand for the same "on" state; each of them turns to "default", and every other
  // mode turns to "bypassPermissions".
  const bool was_on = strings::equals_any(m.route.mode, {"yolo", "dontAsk", "always-approve", "bypassPermissions"});
  m.route.mode = was_on ? "default" : "bypassPermissions";
  const std::string label(theme::Theme::short_mode_label(m.route.mode));
  const std::string text = was_on ? model::t3(m.locale, "Always-approve 关 · " + label, "Always-approve off · " + label,
                                              "Always-approve オフ · " + label)
                                  : model::t3(m.locale, "Always-approve 开 · " + label, "Always-approve on · " + label,
                                              "Always-approve オン · " + label);
  m.flash_route("mode", text);
  m.status = text;
  return true;
}

bool handle_mode_chords(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k)) return false;
  if (is(k, U'm')) {
    if (m.journal_focus) {
      interaction::open_slash(m, "model", "ctrl+m", "model…");
    } else {
      // The message is chosen from the old value, before the flip below: multiline still true here
      // means it is being turned off.
      m.status = key_table::fill(m.multiline ? "multiline off · Enter send · newline: {newline} / {alt-enter}"
                                             : "multiline on · Enter ↵ · {alt-enter} send");
      m.multiline = !m.multiline;
    }
    return true;
  }
  // Ctrl+. and Ctrl+X close the context panel, else open the shortcuts.
  if (is(k, U'.') || char_in(k, U"Xx")) {
    // The same chord thus opens the shortcuts when the panel is closed, and otherwise closes the
    // panel and gives the focus back to the prompt.
    if (!m.context_panel_open) {
      m.open_shortcuts_panel();
      return true;
    }
    m.context_panel_open = false;
    m.journal_focus = false;
    m.status = "context closed";
    return true;
  }
  if (is(k, U'p') && !shift(k)) {
    m.open_command_palette();
    return true;
  }
  return false;
}

bool handle_focus_and_settings_keys(model::AppModel& m, const KeyEvent& k) {
  // A space typed into the journal search's query stays there.
  if (is(k, U' ') && k.modifiers == KeyModifiers::None && m.completions.empty() && !m.history_index &&
      !(m.search_active && m.search_typing) && (m.journal_focus || m.context_panel_open)) {
    focus_prompt(m);
    return true;
  }
  if (ctrl(k) && is(k, U',')) {
    slash_command("settings", "pager");
    m.status = "settings…";
    return true;
  }
  if (ctrl(k) && is(k, U'l')) {
    if (running_in(terminal_family::TerminalFamily::EditorTerminal, m)) {
      prompt_send::send_interject(m);
    } else {
      m.toggle_last_collapse();
    }
    return true;
  }
  // With a completion list open Shift+Tab is not taken here, so it stays free for the list.
  if (k.code.key == Key::BackTab && m.completions.empty()) {
    send_p2a("permission.cycle", Json::object());
    m.route.mode = std::string(theme::Theme::cycle_permission_mode(m.route.mode));
    const std::string label(theme::Theme::short_mode_label(m.route.mode));
    m.flash_route("mode", model::t3(m.locale, "模式 → " + label, "Mode → " + label, "モード → " + label));
    return true;
  }
  if (k.code == termui::KeyCode::F(2)) {
    slash_command("settings", "f2");
    m.status = "settings…";
    return true;
  }
  return false;
}

bool handle_search_keys(model::AppModel& m, const KeyEvent& k) {
  if (ctrl(k) && char_in(k, U"Ff") && !m.btw_open) {
    m.open_journal_search();
    return true;
  }
  if (m.search_active) {
    if (m.search_typing) {
      // Chords pass through while a query is typed, so they neither enter the query nor stop
      // working. Ctrl+F was already taken above.
      if (ctrl(k) || alt(k)) return false;
      switch (k.code.key) {
        case Key::Backspace:
          m.journal_search_backspace();
          return true;
        case Key::Enter:
          m.journal_search_accept_compose();
          return true;
        case Key::Esc:
          m.close_journal_search();
          return true;
        case Key::Char:
          if (!printable(k)) return false;
          m.journal_search_type(k.code.ch);
          return true;
        default:
          return false;
      }
    }
    if (k.code.key == Key::Esc) {
      m.close_journal_search();
    } else if (is(k, U'/')) {
      // Returns to typing with the query kept, so it can be extended; n and N then count as text
      // again until Enter accepts it.
      m.search_typing = true;
      m.status = "search re-edit · " + m.search_query;
    } else if (is(k, U'n')) {
      m.journal_search_next(1);
    } else if (is(k, U'N')) {
      m.journal_search_next(-1);
    } else {
      return false;
    }
    return true;
  }
  // Reached with no search active, so when both are open the first Esc closes the search and the
  // next one deals with the side question.
  if (k.code.key == Key::Esc && m.btw_open) {
    // An answer or an error is moved into the journal so that Esc does not lose it; with neither
    // there is nothing to keep.
    if (!m.btw_answer.empty() || !m.btw_error.empty()) {
      m.commit_btw_to_journal();
    } else {
      m.close_btw();
    }
    return true;
  }
  if (m.vim_mode && m.journal_focus && is(k, U'/') && !ctrl(k) && !alt(k)) {
    m.open_journal_search();
    return true;
  }
  return false;
}

bool handle_ctrl_s(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !char_in(k, U"Ss")) return false;
  interaction::open_slash(m, "resume", "ctrl+s", "resume…");
  return true;
}

bool handle_tab(model::AppModel& m, const KeyEvent& k) {
  if (k.code.key != Key::Tab || !m.completions.empty()) return false;
  if (!m.journal_focus) {
    // Tab completes before it moves the focus: the texts that say so ask
    // the same question.
    if (m.tab_completes()) {
      m.refresh_slash_or_at_completions();
      // The refresh may still find nothing, in which case Tab goes on to the waiting request and
      // then to the focus change.
      if (!m.completions.empty()) return true;
    }
    // Where Tab completes nothing it turns to a waiting request; from the
    // journal it goes to the prompt, as the journal's status says.
    if (request_focus::turn_by_tab(m)) return true;
  }
  // From the prompt this enters the journal; from the journal the block above is skipped and it
  // always returns to the prompt.
  m.journal_focus = !m.journal_focus;
  input::set_mouse_capture_active();
  m.status = m.journal_focus ? "scrollback · Tab/Esc → prompt · y copy" : "prompt";
  return true;
}

bool handle_copy_keys(model::AppModel& m, const KeyEvent& k) {
  const bool plain_y = !ctrl(k) && is(k, U'y');
  if (!plain_y && !(ctrl(k) && char_in(k, U"Yy"))) return false;
  // A finished mouse selection comes first, whatever has the focus, and even a plain y copies it
  // and is not typed.
  if (m.journal_selection.finished) {
    // The text has to be read before the next line clears the selection it is cut from.
    const std::string text = input::selected_visual_text(input::journal_entries_for_mouse(m), m.journal_selection);
    m.journal_selection = {};
    if (utf8::trim(text).empty()) {
      m.status = "selection empty";
    } else {
      copy_and_report(m, text, "selection copied");
    }
    return true;
  }
  // The journal focus copies blocks or the whole journal from its own table.
  if (plain_y || m.journal_focus) return false;
  const std::optional<std::string> selected = m.prompt_selected_text();
  // The prompt's selected text is preferred; an absent or empty selection means the whole draft is
  // copied.
  const std::string text = selected && !selected->empty() ? *selected : m.input;
  if (text.empty()) {
    m.status = "draft empty · nothing to copy";
    return true;
  }
  // A failed copy keeps the selection for another try.
  if (copy_and_report(m, text, m.prompt_selection.finished ? "prompt selection" : "draft copied"))
    m.prompt_selection = {};
  return true;
}

void handle_journal_focus_key(model::AppModel& m, const KeyEvent& k) {
  switch (k.code.key) {
    case Key::Backspace:
      m.journal_focus = false;
      m.leave_history_browsing();
      // The key is not spent on the focus change: it also deletes before the prompt's cursor, just
      // as a typed letter is also inserted.
      m.backspace_at_cursor();
      m.refresh_slash_or_at_completions();
      return;
    case Key::Enter:
      // A selected needs-input notice opens its panel before anything folds.
      if (needs_input::open_needs_input_panel_from_selection(m)) return;
      // A count of zero means that Enter changed nothing, which is said so that the key does not
      // seem dead.
      if (m.activate_journal_selection() == 0) m.status = "scrollback · nothing folded here";
      return;
    case Key::Left:
      // With Shift, Left and Up both jump to the previous user turn, Right and Down to the next.
      // Without it, Left and Right fold and unfold, while Up and Down move the selection.
      if (shift(k)) {
        m.jump_user_turn(-1);
      } else {
        m.collapse_selected();
      }
      return;
    case Key::Right:
      if (shift(k)) {
        m.jump_user_turn(1);
      } else {
        m.expand_selected();
      }
      return;
    case Key::Up:
      if (shift(k)) {
        m.jump_user_turn(-1);
      } else {
        m.select_prev();
      }
      return;
    case Key::Down:
      if (shift(k)) {
        m.jump_user_turn(1);
      } else {
        m.select_next();
      }
      return;
    case Key::PageUp:
      // A page is ten selection steps, whatever the height of the view, and each step follows the
      // same rules as a single Up.
      for (int i = 0; i < 10; ++i) m.select_prev();
      return;
    case Key::PageDown:
      for (int i = 0; i < 10; ++i) m.select_next();
      return;
    case Key::Char:
      journal_char(m, k);
      return;
    default:
      return;
  }
}

}  // namespace journal_keys
