/*
 * Turns keys and mouse events over the open plan into moves, comments, revise notes and a decision
 * sent to the engine. The focus (Lines, Decision, ReviseNotes, Comment) decides what a key means,
 * and a bool result of false hands the key back to the caller. Until `engaged` is set by a
 * navigation key, a Ctrl chord or a left press, typed keys go to the prompt draft. Approve and
 * quit go through commit straight to send_decision; revise first moves to the notes and is sent by
 * Enter there. Notes and comments share one buffer, `feedback`.
 */
#include "input/plan_workbench_keys.hpp"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "input/typing_guard.hpp"
#include "link/protocol.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "screen/plan_workbench_overlay.hpp"

namespace plan_workbench_keys {
namespace {

using namespace key_match;
using plan_workbench::PlanDecision;
using plan_workbench::PlanFocus;
using termui::Key;
using termui::KeyEvent;
using termui::MouseButton;
using termui::MouseKind;

// Returns an owned string, so callers may pass views of temporaries, as commit_comment does with
// its joined text.
std::string zh_or_en(const model::AppModel& m, std::string_view zh, std::string_view en) {
  return std::string(model::locale_is_zh(m.locale) ? zh : en);
}

// Decision focus can add to `feedback` too but does not count here, because its letters may still
// be shortcuts.
bool typing(PlanFocus f) { return f == PlanFocus::ReviseNotes || f == PlanFocus::Comment; }

// The decision leaves, the journal notes it and the workbench closes. Only
// approve and quit end plan mode; sent notes keep the agent planning.
void send_decision(model::AppModel& m, PlanDecision d) {
  auto& w = m.plan_workbench;
  const Json payload = w.build_decision(d);
  // build_decision has to supply this as a string: it becomes both the journal row and the status.
  const std::string summary = payload["journalSummary"].get<std::string>();
  send_p2a("plan.decision", payload);
  m.push_system(summary);
  w.open = false;
  // A drag still in progress ends with the workbench; otherwise later Drag events would go on
  // scrolling from the old origins.
  w.dragging = false;
  if (d != PlanDecision::Revise && m.route.mode == "plan") {
    m.route.mode = "default";
    m.rebuild_battlefield_chrome();
  }
  m.status = summary;
}

// Revise sends nothing here, it only opens the notes. Text already in `feedback` is kept, so words
// begun in Decision focus become the start of the notes.
void commit(model::AppModel& m, PlanDecision d) {
  auto& w = m.plan_workbench;
  w.decision = d;
  if (d != PlanDecision::Revise) {
    send_decision(m, d);
    return;
  }
  w.focus = PlanFocus::ReviseNotes;
  m.status = zh_or_en(m, "输入修改意见 · Enter 发送", "type revise notes · Enter send");
}

// Only Decision focus steps through the choices; in the other three, the two typing ones included,
// the selected plan line moves.
void step(model::AppModel& m, std::int64_t delta, std::size_t page) {
  auto& w = m.plan_workbench;
  if (w.focus == PlanFocus::Decision) {
    w.move_decision(delta);
  } else {
    w.move_selection(delta, page);
  }
}

void start_comment(model::AppModel& m) {
  auto& w = m.plan_workbench;
  // The selection counts from 0 and the anchor from 1, so selected 0 gives the anchor {1, 1}. The
  // cap keeps the narrowing to 32 bits from wrapping.
  const auto line = static_cast<std::uint32_t>(std::min<std::size_t>(w.selected + 1, UINT32_MAX));
  w.comment_anchor = {line, line};
  w.focus = PlanFocus::Comment;
  // The buffer is shared with the revise notes, whose text would otherwise end up in the comment.
  w.feedback.clear();
  m.status = zh_or_en(m, "批注 · Enter 确认 · Esc 取消", "comment · Enter commit · Esc cancel");
}

void commit_comment(model::AppModel& m) {
  auto& w = m.plan_workbench;
  w.commit_comment_from_feedback();
  const std::string n = std::to_string(w.comments.size());
  m.status = zh_or_en(m, "已添加批注 · 共 " + n, "comment added · " + n);
}

// A plain character: typed while notes are written, a shortcut otherwise.
// While words are being typed no letter is a shortcut: in Decision focus it
// is part of the notes, in Lines focus it goes on into the draft.
bool character(model::AppModel& m, const KeyEvent& k, std::size_t page) {
  auto& w = m.plan_workbench;
  const char32_t c = k.code.ch;
  if (ctrl(k) || alt(k) || is_control(c)) return false;
  const bool shortcut =
      !answers_held(m) && (char_in(k, U"kj1aA2sS3qQ") || (w.focus == PlanFocus::Lines && char_in(k, U"cC")));
  // This test must come first: answers_held is false in the typing focuses, so `shortcut` can be
  // true for an "a" that belongs to the notes.
  if (typing(w.focus)) {
    utf8::append(w.feedback, c);
  } else if (w.focus == PlanFocus::Decision && !shortcut) {
    // Text beside the shortcut letters: the next letters are words too.
    utf8::append(w.feedback, c);
    typing_guard::note_typed(m);
  } else if (!shortcut) {
    typing_guard::type_into_draft(m, k);
  } else if (char_in(k, U"kj")) {
    step(m, c == U'k' ? -1 : 1, page);
  } else if (char_in(k, U"1aA")) {
    commit(m, PlanDecision::Approve);
  } else if (char_in(k, U"2sS")) {
    commit(m, PlanDecision::Revise);
  } else if (char_in(k, U"3qQ")) {
    // "c" counts as a shortcut only in Lines focus; in Decision focus it was already added to the
    // notes above.
    commit(m, PlanDecision::Quit);
  } else if (char_in(k, U"cC")) {
    start_comment(m);
  }
  return true;
}

// Before a navigation key or a click the workbench answers no key of typing
// and only says how to start: text meant for the prompt goes on into it.
bool typed_before_engaged(const KeyEvent& k) {
  switch (k.code.key) {
    case Key::Char:
      // Ctrl and Alt letters are not text for the draft; they go on to character, which declines
      // them.
      return !ctrl(k) && !alt(k);
    case Key::Enter:
    case Key::Backspace:
    case Key::Esc:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool handle_chord(model::AppModel& m, const KeyEvent& k) {
  auto& w = m.plan_workbench;
  if (!w.open || !ctrl(k) || !char_in(k, U"JjKkSs")) return false;
  w.engaged = true;
  if (char_in(k, U"Ss")) {
    // Ctrl+S during a comment gives up its anchor but not its text, which carries over into the
    // revise notes.
    w.comment_anchor.reset();
    commit(m, PlanDecision::Revise);
  } else {
    step(m, char_in(k, U"Kk") ? -1 : 1, plan_workbench_overlay::plan_page(m.height));
  }
  return true;
}

bool answers_held(const model::AppModel& m) {
  const auto& w = m.plan_workbench;
  return w.open && !typing(w.focus) && typing_guard::holds(m);
}

bool handle_key(model::AppModel& m, const KeyEvent& k) {
  auto& w = m.plan_workbench;
  if (!w.open) return false;
  // Even Enter and Esc stop here, so a plan that opens while someone types cannot be decided by
  // the keys already on their way.
  if (!w.engaged && typed_before_engaged(k)) {
    typing_guard::type_into_draft(m, k);  // text meant for the prompt reaches it
    m.status = zh_or_en(m, "计划审阅 · 先按 Tab 或 ↑↓，再按 a 批准 · s 修改 · q 退出",
                        "plan review · Tab or ↑↓ first, then a approve · s revise · q quit");
    return true;
  }
  const std::size_t page = plan_workbench_overlay::plan_page(m.height);
  const bool lines = w.focus == PlanFocus::Lines;
  switch (k.code.key) {
    case Key::Tab:
      w.engaged = true;
      // The ring is Lines, Decision, ReviseNotes and back to Lines. Comment is not part of it, and
      // Tab leaves it for Lines.
      w.focus = lines                            ? PlanFocus::Decision
                : w.focus == PlanFocus::Decision ? PlanFocus::ReviseNotes
                                                 : PlanFocus::Lines;
      return true;
    case Key::Esc:
      // Esc does not close the workbench: in Lines focus it only names the keys, elsewhere it
      // returns to Lines and leaves `feedback` as it is.
      if (lines) {
        m.status = zh_or_en(m, "按 q 退出 · Tab 决策 · a 批准 · s 修改",
                            "press q to quit · Tab decisions · a approve · s revise");
      } else {
        w.focus = PlanFocus::Lines;
        w.comment_anchor.reset();
      }
      return true;
    case Key::Left:
    case Key::Right:
      if (!lines) return false;
      w.engaged = true;
      w.focus = PlanFocus::Decision;
      return true;
    // While notes are typed the arrows and the page keys still move through
    // the plan: the draft they would reach lies hidden under the workbench.
    case Key::Up:
    case Key::Down:
      w.engaged = true;
      step(m, k.code.key == Key::Up ? -1 : 1, page);
      return true;
    case Key::PageUp:
    case Key::PageDown: {
      w.engaged = true;
      // `page` is unsigned and would wrap when negated for PageUp, hence the signed copy.
      const auto by = static_cast<std::int64_t>(page);
      w.scroll_by(k.code.key == Key::PageUp ? -by : by, page);
      return true;
    }
    case Key::Enter:
      switch (w.focus) {
        case PlanFocus::Lines:
          return false;
        case PlanFocus::Decision:
          if (answers_held(m)) {
            m.status = "Enter not taken while typing · the decision waits";
          } else {
            commit(m, w.decision);
          }
          return true;
        case PlanFocus::ReviseNotes:
          // Sent directly, since commit with Revise would only set the focus back to these notes.
          send_decision(m, PlanDecision::Revise);
          return true;
        case PlanFocus::Comment:
          commit_comment(m);
          return true;
      }
      return true;
    case Key::Backspace:
      // Decision focus passes this test, because the notes can be typed from there as well.
      if (lines) return false;
      utf8::pop_back(w.feedback);
      return true;
    case Key::Char:
      return character(m, k, page);
    default:
      return false;
  }
}

// A left press engages the workbench, so letters act as shortcuts afterwards; the wheel alone does
// not.
void handle_mouse(model::AppModel& m, const termui::MouseEvent& e) {
  auto& w = m.plan_workbench;
  const std::size_t page = plan_workbench_overlay::plan_page(m.height);
  const bool left = e.button == MouseButton::Left;
  if (e.kind == MouseKind::Down && left) {
    w.engaged = true;
    w.dragging = true;
    w.drag_row_origin = e.row;
    w.drag_scroll_origin = w.scroll;
  } else if (e.kind == MouseKind::Up && left) {
    w.dragging = false;
  } else if (e.kind == MouseKind::Drag && left && w.dragging) {
    // Subtracted as signed numbers: 5 lines on a page of 20 give -15, raised to 0, where unsigned
    // values would wrap to a huge limit.
    const std::int64_t most =
        std::max<std::int64_t>(static_cast<std::int64_t>(w.line_count()) - static_cast<std::int64_t>(page), 0);
    // Measured from the press rather than the previous event, so steps do not add up errors. With
    // scroll 10 pressed at row 5, row 12 gives 17; row 0 gives 5.
    const std::int64_t to = static_cast<std::int64_t>(w.drag_scroll_origin) + e.row - w.drag_row_origin;
    w.scroll = static_cast<std::size_t>(std::clamp<std::int64_t>(to, 0, most));
  } else if (e.kind == MouseKind::ScrollDown || e.kind == MouseKind::ScrollUp) {
    w.scroll_by(e.kind == MouseKind::ScrollDown ? 3 : -3, page);
  }
}

}  // namespace plan_workbench_keys
