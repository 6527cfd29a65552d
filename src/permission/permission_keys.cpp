// Keys on the permission surface, one table per kind of request: tool
// decisions, the "Other" answer editor, question answering and review, URL
// requests, and form navigation and field editing. Every key is taken.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "model/model.hpp"
#include "permission/entry_text.hpp"
#include "permission/permission.hpp"
#include "permission/url_request.hpp"
#include "termui/events.hpp"

namespace permission {
namespace {

using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

// Exact comparison: a key with any modifier fails this test, and shift_only and ctrl_only likewise
// reject combinations such as Ctrl+Shift. ctrl_held is the loose form, which lets further
// modifiers through.
bool none(const KeyEvent& k) { return k.modifiers == KeyModifiers::None; }
bool shift_only(const KeyEvent& k) { return k.modifiers == KeyModifiers::Shift; }
bool ctrl_only(const KeyEvent& k) { return k.modifiers == KeyModifiers::Ctrl; }
bool ctrl_held(const KeyEvent& k) { return termui::has(k.modifiers, KeyModifiers::Ctrl); }
// Shift is let through so that capitals and shifted symbols can be typed; Ctrl, Alt and Super
// combinations never become text.
bool text_entry(const KeyEvent& k) {
  return k.code.key == Key::Char && !termui::has(k.modifiers, KeyModifiers::Ctrl) &&
         !termui::has(k.modifiers, KeyModifiers::Alt) && !termui::has(k.modifiers, KeyModifiers::Super);
}
// The key with no modifier: `key`, or its vim letter.
bool plain(const KeyEvent& k, Key key, char32_t letter = 0) {
  // The default letter 0 means the key has no letter twin, so the character test is skipped.
  return none(k) && (k.code.key == key || (letter != 0 && k.code.is_char(letter)));
}
// A digit 1 to 9 with no modifier, as a row index (0 to 8).
std::optional<std::size_t> digit_row(const KeyEvent& k) {
  // The key 0 is outside the range and names no row; 1 gives 0 and 9 gives 8. Callers still have
  // to check the index against their own row count.
  if (!none(k) || k.code.key != Key::Char || k.code.ch < U'1' || k.code.ch > U'9') return std::nullopt;
  return static_cast<std::size_t>(k.code.ch - U'1');
}
// Shift+Tab can be reported as a key of its own or as Tab with Shift, so both forms are accepted.
bool back_tab(const KeyEvent& k) {
  return k.code.key == Key::BackTab || (k.code.key == Key::Tab && termui::has(k.modifiers, KeyModifiers::Shift));
}
std::string as_text(char32_t c) {
  std::string s;
  utf8::append(s, c);
  return s;
}
// Decisions of the rows, top to bottom.
std::vector<std::string_view> tool_rows(const PendingPermission& p) {
  if (p.always_allow_hint) return {"always", "once", "deny"};
  return {"once", "deny"};
}

void key_hint(model::AppModel& m, std::size_t rows) {
  const PendingPermission& p = *m.pending_permission;
  std::string_view ending = ":select · Enter · Ctrl+c:cancel";
  // Waiting requests take precedence over the always-allow hint, because the keys that act on the
  // whole queue only work while it is not empty.
  if (!m.permission_queue.empty()) {
    ending = ":select · Ctrl+o:always · ! all · A always-all · Ctrl+c:cancel";
  } else if (p.always_allow_hint) {
    ending = ":select · Ctrl+o:always this session · Ctrl+c:cancel";
  }
  m.status = "resolve permission · 1/" + std::to_string(rows) + std::string(ending);
}

// Returns a reply when the key settles the request and nullopt when it only moves the cursor,
// shows the hint or is ignored. Requires an active request, which handle_key checks.
std::optional<std::string> tool_key(model::AppModel& m, const KeyEvent& k) {
  const PendingPermission& p = *m.pending_permission;
  const std::vector<std::string_view> rows = tool_rows(p);
  const std::size_t last = rows.size() - 1;
  const bool queued = !m.permission_queue.empty();
  // Always-allow works only where the request offers it; otherwise the key shows the hint and the
  // request stays open.
  const auto always = [&]() -> std::optional<std::string> {
    if (p.always_allow_hint) return allow_tool_permission(m, true);
    key_hint(m, rows.size());
    return std::nullopt;
  };
  const auto hint = [&]() -> std::optional<std::string> {
    key_hint(m, rows.size());
    return std::nullopt;
  };
  // Zero for keys that are not characters, so none of the letter and digit comparisons below can
  // match them.
  const char32_t c = k.code.key == Key::Char ? k.code.ch : 0;

  if (none(k)) {
    switch (k.code.key) {
      case Key::Enter:
        // The clamp keeps the index inside the rows: with two rows, a leftover cursor of 2
        // resolves to row 1, which is "deny".
        return commit_tool_decision(m, rows[std::min(m.permission_cursor, last)]);
      case Key::Up:
        // Clamped before stepping, so one press always shows: with three rows, a stale cursor of 5
        // becomes 2 and then 1.
        m.permission_cursor = std::min(m.permission_cursor, last);
        if (m.permission_cursor > 0) --m.permission_cursor;
        return std::nullopt;
      case Key::Down:
        m.permission_cursor = std::min(m.permission_cursor + 1, last);
        return std::nullopt;
      case Key::Esc:
        return deny_active(m);
      default:
        break;
    }
    if (c == U'k' || c == U'j') {
      // The vim letters re-enter as arrow keys, so the clamping is written only once.
      return tool_key(m, KeyEvent{c == U'k' ? Key::Up : Key::Down});
    }
    // A digit answers at once, without Enter. What it means depends on the rows: 2 is "once" when
    // "always" is offered and "deny" when it is not. A digit past the last row is swallowed
    // without a hint.
    if (c >= U'1' && c <= U'9') {
      const std::size_t row = c - U'1';
      if (row > last) return std::nullopt;
      m.permission_cursor = row;
      return commit_tool_decision(m, rows[row]);
    }
    if (c == U'y') return allow_tool_permission(m, false);
    if (c == U'a' || c == U'A') return always();
    if (c == U'!') return queued ? allow_all_pending(m, false) : hint();
  }
  if (shift_only(k)) {
    if (c == U'a') return queued ? hint() : always();
    if (c == U'A') {
      // With nothing waiting, A means the same as a. With a queue it covers every request, but
      // only if the active one offers always-allow; otherwise the hint is shown.
      if (!queued) return always();
      return p.always_allow_hint ? std::optional<std::string>(allow_all_pending(m, true)) : hint();
    }
    if (c == U'Y') return queued ? allow_all_pending(m, false) : hint();
  }
  // Reached for n and N because neither block above returns for them.
  if ((none(k) || shift_only(k)) && (c == U'n' || c == U'N')) return deny_active(m);
  // ctrl_held rather than ctrl_only, so Ctrl+Shift+O and Ctrl+Shift+C work too, in either letter
  // case.
  if (ctrl_held(k) && (c == U'o' || c == U'O')) return always();
  if (ctrl_held(k) && (c == U'c' || c == U'C')) return deny_active(m);
  return hint();
}

// Typing the "Other" answer of a question.
std::optional<std::string> custom_answer_key(model::AppModel& m, const KeyEvent& k) {
  std::string& answer = m.permission_custom_answer;
  if (plain(k, Key::Backspace)) {
    utf8::pop_back(answer);
  } else if (plain(k, Key::Enter)) {
    // An answer of spaces alone counts as empty: the editor stays open and the status says why.
    if (!utf8::trim(answer).empty()) return answer_question(m);
    m.status = "Other answer cannot be empty · Esc back";
  } else if (ctrl_only(k) && k.code.is_char(U'u')) {
    answer.clear();
  } else if (text_entry(k)) {
    append_custom_answer(m, as_text(k.code.ch));
  } else if (plain(k, Key::Esc)) {
    // Only the editor closes; the typed text is kept. The next key goes to question_key, where
    // Enter on the "Other" row submits that text and a second Esc denies the request.
    m.permission_custom_active = false;
    m.status = "Other selected · Enter submit · type to edit · Esc decline";
  } else {
    m.status = "Other · type answer · Enter submit · Esc back";
  }
  return std::nullopt;
}

void toggle_tick(model::AppModel& m, std::size_t row) {
  // erase returns the number of entries removed, so 0 means the row was not ticked and it is
  // inserted instead.
  if (!m.permission_multi_selected.erase(row)) m.permission_multi_selected.insert(row);
}

// Handles the step after the last question, where the question index has reached count. Row 0
// submits the answers and row 1 cancels; 1 and 2 do the same at once, wherever the cursor is.
std::optional<std::string> review_key(model::AppModel& m, const KeyEvent& k, std::size_t count) {
  if (back_tab(k) || plain(k, Key::Left) || plain(k, Key::Tab)) {
    // The caller enters review only with count above 0, so the subtraction cannot wrap.
    go_to_question(m, count - 1);
  } else if (plain(k, Key::Enter)) {
    return m.permission_cursor == 0 ? submit_question_answers(m) : deny_active(m);
  } else if (none(k) && k.code.is_char(U'1')) {
    return submit_question_answers(m);
  } else if ((none(k) && k.code.is_char(U'2')) || plain(k, Key::Esc)) {
    return deny_active(m);
  } else if (plain(k, Key::Up, U'k')) {
    m.permission_cursor = 0;
  } else if (plain(k, Key::Down, U'j')) {
    m.permission_cursor = 1;
  } else {
    m.status = "Review · Enter submit · 2/Esc cancel";
  }
  return std::nullopt;
}

std::optional<std::string> question_key(model::AppModel& m, const KeyEvent& k) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t count = p.question_count();
  if (count > 0 && m.permission_question_index >= count) return review_key(m, k, count);
  const std::optional<Question> q = p.question_at(m.permission_question_index);
  // Options take rows 0 to n - 1 and "Other" takes row n. If no question is found, n is 0 and
  // "Other" is the only row.
  const std::size_t n = q ? q->options.size() : 0;  // the "Other" row
  const bool multi = q && q->multi_select;
  const std::size_t cursor = std::min(m.permission_cursor, n);
  const bool custom_blank = utf8::trim(m.permission_custom_answer).empty();

  if (back_tab(k) || plain(k, Key::Left)) {
    go_to_question(m, m.permission_question_index > 0 ? m.permission_question_index - 1 : 0);
  } else if (plain(k, Key::Right) || plain(k, Key::Tab)) {
    // A single question has no review step to step into.
    if (count > 0) go_to_question(m, std::min(m.permission_question_index + 1, count >= 2 ? count : count - 1));
  } else if (plain(k, Key::Enter)) {
    // On "Other", Enter submits text that was already typed; with a blank answer it opens the
    // editor first.
    if (cursor < n || !custom_blank) return answer_question(m);
    begin_custom_answer(m, n, multi);
  } else if (plain(k, Key::Up, U'k')) {
    m.permission_cursor = cursor > 0 ? cursor - 1 : 0;
  } else if (plain(k, Key::Down, U'j')) {
    m.permission_cursor = std::min(cursor + 1, n);
  } else if (multi && none(k) && k.code.is_char(U' ')) {
    // Space ticks the "Other" row like any option once it holds text, and opens the editor while
    // it is blank.
    if (cursor < n || !custom_blank) {
      toggle_tick(m, cursor);
    } else {
      begin_custom_answer(m, n, true);
    }
  } else if (const auto row = digit_row(k)) {
    // With three options, 1 to 3 pick options, 4 opens "Other", and 5 to 9 are swallowed without
    // changing anything.
    if (*row > n) return std::nullopt;
    // Set before anything is answered, because answer_question is handed no row of its own.
    m.permission_cursor = *row;
    if (*row == n) {
      begin_custom_answer(m, n, multi);
    } else if (multi) {
      toggle_tick(m, *row);
    } else {
      return answer_question(m);
    }
  } else if (plain(k, Key::Esc)) {
    return deny_active(m);
  } else {
    m.status = "Enter to select · Tab/Arrow to navigate · Esc to cancel";
  }
  return std::nullopt;
}

std::optional<std::string> url_key(model::AppModel& m, const KeyEvent& k) {
  if (plain(k, Key::Enter)) {
    // The choice is read before take_active removes the request from the model.
    const std::string_view action = m.permission_cursor == 0 ? "accept" : "decline";
    return elicitation_response(m, *take_active(m), action);
  }
  // There are just two rows, accept and decline, so every arrow simply flips between them.
  if (none(k) &&
      (k.code.key == Key::Up || k.code.key == Key::Down || k.code.key == Key::Left || k.code.key == Key::Right)) {
    m.permission_cursor = m.permission_cursor == 0 ? 1 : 0;
  } else if (plain(k, Key::Esc)) {
    return cancel_elicitation(m);
  } else if (none(k) && k.code.is_char(U'y')) {
    copy_request_url(m);  // copies; never answers
  } else {
    m.status = "MCP URL · Enter accept/decline · y copy URL · Esc cancel";
  }
  return std::nullopt;
}

void start_editing(model::AppModel& m, const FormField& f) {
  // A draft left over from an earlier edit is reused, so text abandoned with Esc comes back when
  // the field is opened again. Only a field without a draft starts from its current value.
  if (!m.permission_form_drafts.contains(f.name)) m.permission_form_drafts[f.name] = form_field_value_text(m, f);
  m.permission_form_editing = true;
  m.status = "MCP form · editing " + f.label + " · Enter save";
}

void field_action(model::AppModel& m, const FormField& f) {
  switch (f.kind) {
    case FormFieldKind::Text:
    case FormFieldKind::Number:
    case FormFieldKind::Integer:
      start_editing(m, f);
      return;
    case FormFieldKind::Boolean: {
      const auto it = m.permission_form_values.find(f.name);
      // A missing or non-boolean value counts as off, so the first press stores true. The checks
      // run in this order because each one guards the next.
      const bool on = it != m.permission_form_values.end() && it->second->is_boolean() && it->second->get<bool>();
      m.permission_form_values[f.name] = Json(!on);
      return;
    }
    case FormFieldKind::Choice:
      // The option shown is the value: nothing chosen yet takes the first.
      m.permission_question_index = chosen_form_option(m, f).value_or(0);
      select_form_enum(m, f);
      return;
    case FormFieldKind::MultiChoice:
      toggle_form_multi(m, f);
      return;
  }
}

// Left and Right on a Choice field choose the next option at once, so the
// option shown is always the value sent; with nothing chosen either key
// takes the first.
void step_choice(model::AppModel& m, const FormField& f, bool right) {
  // Needs at least one option, or the subtraction wraps; form_key checks this before calling.
  const std::size_t last = f.options.size() - 1;
  const std::optional<std::size_t> at = chosen_form_option(m, f);
  // Steps stop at the ends: with three options and the second chosen, Right gives index 2 and
  // stays there, while Left gives 0 and stays there.
  m.permission_question_index = !at ? 0 : right ? std::min(*at + 1, last) : (*at > 0 ? *at - 1 : 0);
  select_form_enum(m, f);
}

void form_edit_key(model::AppModel& m, const KeyEvent& k, const FormField& f, std::size_t row, std::size_t fields) {
  std::string& draft = m.permission_form_drafts[f.name];
  if (plain(k, Key::Backspace)) {
    utf8::pop_back(draft);
  } else if (plain(k, Key::Enter)) {
    // When the commit fails, the cursor stays on the field and the status is not overwritten here.
    if (commit_form_draft(m, f)) {
      // On to the next field, never onto "Accept form": accepting is a
      // press of its own, not the Enter after saving a value.
      if (row + 1 < fields) m.permission_cursor = row + 1;
      m.status = "MCP form · value saved";
    }
  } else if (ctrl_only(k) && k.code.is_char(U'u')) {
    draft.clear();
  } else if (text_entry(k)) {
    // The last argument is true only for Text fields, so numeric fields are appended to under a
    // different setting.
    append_entry(draft, as_text(k.code.ch), f.kind == FormFieldKind::Text);
  } else if (plain(k, Key::Esc)) {
    // Leaves the stored value and the draft alone; only the editing flag is cleared.
    m.permission_form_editing = false;
    m.status = "MCP form · edit cancelled";
  }
}

std::optional<std::string> form_key(model::AppModel& m, const KeyEvent& k) {
  // Not read again once a reply has taken the request out of the model.
  const std::vector<FormField>& fields = m.pending_permission->form_fields();
  // Runs on every key, before any value is read or submitted, so the code below works on a form
  // with its defaults in place.
  initialize_form_defaults(m, *m.pending_permission);
  const std::size_t n = fields.size();  // Submit is row n, Cancel row n + 1
  // With three fields, rows 0 to 2 are fields, 3 submits and 4 declines; a larger cursor is
  // treated as 4.
  const std::size_t c = std::min(m.permission_cursor, n + 1);
  const bool on_field = c < n;
  if (m.permission_form_editing) {
    if (on_field) {
      form_edit_key(m, k, fields[c], c, n);
    } else {
      // Editing makes no sense away from a field, so the flag is dropped and this key does nothing
      // else.
      m.permission_form_editing = false;
    }
    return std::nullopt;
  }
  if (plain(k, Key::Enter)) {
    if (on_field) {
      field_action(m, fields[c]);
    } else if (c == n) {
      return submit_elicitation_form(m);
    } else {
      // The last row replies "decline", whereas Esc further down goes through cancel_elicitation.
      return elicitation_response(m, *take_active(m), "decline");
    }
  } else if (plain(k, Key::Up, U'k')) {
    m.permission_cursor = c > 0 ? c - 1 : 0;
    // Within a form this index is the position among the current field's options, so it starts
    // again at 0 on each row change.
    m.permission_question_index = 0;
  } else if (plain(k, Key::Down, U'j')) {
    m.permission_cursor = std::min(c + 1, n + 1);
    // Must come before the general Left and Right branches below, which only move the position
    // among the options and choose nothing.
    m.permission_question_index = 0;
  } else if (on_field && fields[c].kind == FormFieldKind::Choice && (plain(k, Key::Left) || plain(k, Key::Right))) {
    if (!fields[c].options.empty()) step_choice(m, fields[c], k.code.key == Key::Right);
  } else if (on_field && plain(k, Key::Left)) {
    if (m.permission_question_index > 0) --m.permission_question_index;
  } else if (on_field && plain(k, Key::Right)) {
    const std::size_t options = fields[c].options.size();
    if (options > 0) m.permission_question_index = std::min(m.permission_question_index + 1, options - 1);
  } else if (on_field && none(k) && k.code.is_char(U' ')) {
    field_action(m, fields[c]);
  } else if (plain(k, Key::Esc)) {
    return cancel_elicitation(m);
  } else {
    m.status = "MCP form · ↑↓ navigate · Enter edit/accept · Esc cancel";
  }
  return std::nullopt;
}

// PgDn and PgUp page through a request's text that the box shows only in
// part (a long command, question or message), by the rows the last frame
// showed; they answer nothing.
bool page_text(model::AppModel& m, const KeyEvent& k) {
  // Returns true when the key was a paging key, even if nothing moved, so that handle_key stops
  // there.
  if (!plain(k, Key::PageDown) && !plain(k, Key::PageUp)) return false;
  std::optional<TextView>& v = m.permission_text_view;
  // The recorded view counts only if it belongs to this request and this question and shows part
  // of the text. Passing this test also guarantees that total - shown below is positive.
  if (!v || v->request_id != m.pending_permission->request_id || v->question != m.permission_question_index ||
      v->shown == 0 || v->shown >= v->total) {
    m.status = v && !v->refused.empty() ? v->refused : "the whole request is in view";
    return true;
  }
  const std::size_t page = v->shown;
  if (k.code.key == Key::PageDown) {
    // The last page is kept full: with 20 rows and 8 shown, first goes 0, 8, 12 and stays at 12.
    // PgUp then goes 4, 0.
    v->first = std::min(v->first + page, v->total - v->shown);
  } else {
    v->first = v->first > page ? v->first - page : 0;
  }
  // Rows are counted from 1 for the reader: first 12 with 8 shown reads "rows 13–20 of 20".
  m.status = "rows " + std::to_string(v->first + 1) + "–" + std::to_string(v->first + v->shown) + " of " +
             std::to_string(v->total) + " · PgDn/PgUp";
  return true;
}

// Why the active request can only be denied, as the last frame found it:
// the box cannot bring its whole text on screen.
const std::string* refusal(const model::AppModel& m) {
  // Null means nothing stands against approval. A view recorded for a different request is
  // ignored. The pointer refers into the model, so use it before the view changes.
  const std::optional<TextView>& v = m.permission_text_view;
  if (!v || !m.pending_permission || v->request_id != m.pending_permission->request_id || v->refused.empty())
    return nullptr;
  return &v->refused;
}

// Whether the key allows, answers, accepts or submits the active request.
bool approves(const model::AppModel& m, const KeyEvent& k) {
  const PendingPermission& p = *m.pending_permission;
  const bool enter = plain(k, Key::Enter);
  const std::optional<std::size_t> row = digit_row(k);
  const bool custom_blank = utf8::trim(m.permission_custom_answer).empty();
  if (m.permission_custom_active) return enter && !custom_blank;
  if (p.is_question()) {
    const std::size_t count = p.question_count();
    if (count > 0 && m.permission_question_index >= count)
      return (enter && m.permission_cursor == 0) || (row && *row == 0);
    const std::optional<Question> q = p.question_at(m.permission_question_index);
    const std::size_t n = q ? q->options.size() : 0;
    // Same clamp and blank test as question_key, so Enter that would merely open the "Other"
    // editor is not an approval.
    if (enter) return std::min(m.permission_cursor, n) < n || !custom_blank;
    return row && *row < n && !(q && q->multi_select);
  }
  if (p.is_url_elicitation()) return enter && m.permission_cursor == 0;
  // The cursor equals the field count exactly on the submit row; Enter on a field only edits it or
  // changes its value.
  if (p.is_elicitation()) return enter && !m.permission_form_editing && m.permission_cursor == p.form_fields().size();
  const std::size_t deny = tool_rows(p).size() - 1;
  if (enter) return std::min(m.permission_cursor, deny) != deny;
  if (row) return *row < deny;
  const char32_t c = k.code.key == Key::Char ? k.code.ch : 0;
  // Letters count here even where tool_key would only show the hint, for instance ! with an empty
  // queue; on a refused request they show the reason instead.
  if (ctrl_held(k)) return c == U'o' || c == U'O';
  return (none(k) || shift_only(k)) && (c == U'y' || c == U'a' || c == U'A' || c == U'!' || c == U'Y');
}

}  // namespace

// Tells whether one character key settles the request by itself, by allowing or by denying. Enter,
// Esc and Ctrl combinations yield false, as does any key while a text field is open.
bool answers_alone(const model::AppModel& m, const KeyEvent& k) {
  if (!m.pending_permission || text_field_open(m) || k.code.key != Key::Char) return false;
  // A key that cannot answer says so at once.
  if (refusal(m) && approves(m, k)) return false;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_elicitation()) return false;  // a URL's y copies; a form answers with Enter
  const std::optional<std::size_t> row = digit_row(k);
  if (p.is_question()) {
    if (!row) return false;
    if (m.permission_question_index >= p.question_count()) return *row <= 1;  // submit or cancel
    const std::optional<Question> q = p.question_at(m.permission_question_index);
    // A multi-select digit only ticks, and the Other row opens its editor.
    return q && !q->multi_select && *row < q->options.size();
  }
  const char32_t c = k.code.ch;
  const bool queued = !m.permission_queue.empty();
  const bool hint = p.always_allow_hint;
  if (row) return *row < tool_rows(p).size();
  if ((none(k) || shift_only(k)) && (c == U'n' || c == U'N')) return true;
  // Follows tool_key: a needs the always-allow offer and ! needs waiting requests, since without
  // them those keys only show the hint.
  if (none(k)) return c == U'y' || ((c == U'a' || c == U'A') && hint) || (c == U'!' && queued);
  if (shift_only(k)) return (c == U'a' && !queued && hint) || (c == U'A' && hint) || (c == U'Y' && queued);
  return false;
}

// Wider than answers_alone: it also covers characters that move the cursor, tick, copy or open an
// editor. While a text field is open, every key counts.
bool row_takes(const model::AppModel& m, const KeyEvent& k) {
  if (!m.pending_permission) return false;
  if (text_field_open(m) || answers_alone(m, k)) return true;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_url_elicitation()) return none(k) && k.code.is_char(U'y');  // copies the URL
  // Placed after the URL case, because url_key gives j and k no action.
  if (none(k) && (k.code.is_char(U'j') || k.code.is_char(U'k'))) return true;
  const bool space = none(k) && k.code.is_char(U' ');
  if (p.is_elicitation()) return space && m.permission_cursor < p.form_fields().size();  // a field's action
  if (!p.is_question() || m.permission_question_index >= p.question_count()) return false;
  const std::optional<Question> q = p.question_at(m.permission_question_index);
  const std::size_t other = q ? q->options.size() : 0;
  const bool multi = q && q->multi_select;
  if (space) return multi;  // ticks, or opens the "Other" answer
  // A digit that ticks a row or opens the "Other" answer.
  const std::optional<std::size_t> row = digit_row(k);
  // With three options, 4 always counts because it opens "Other"; 1 to 3 count here only for
  // multi-select, since otherwise answers_alone has already claimed them.
  return row && (*row == other || (multi && *row < other));
}

bool text_field_open(const model::AppModel& m) {
  // The editing flag alone is not enough for a form: the active request must also be one, so a
  // leftover flag has no effect on other kinds.
  return m.permission_custom_active ||
         (m.pending_permission && m.pending_permission->is_form() && m.permission_form_editing);
}

// Returns the reply when the key settles a request, otherwise nullopt. The order matters: paging
// comes first so a long text can be read even when approval is refused, then the refusal check
// stops approving keys before any handler sees them.
std::optional<std::string> handle_key(model::AppModel& m, const KeyEvent& key) {
  if (m.pending_permission && page_text(m, key)) return std::nullopt;
  if (const std::string* why = m.pending_permission ? refusal(m) : nullptr; why && approves(m, key)) {
    m.status = *why;
    return std::nullopt;
  }
  // The open "Other" editor goes ahead of the dispatch by kind, so letters and digits are typed
  // rather than taken as choices.
  if (m.permission_custom_active) return custom_answer_key(m, key);
  if (!m.pending_permission) return std::nullopt;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_question()) return question_key(m, key);
  // Tested before is_elicitation, which covers URL requests as well and would send them to the
  // form keys.
  if (p.is_url_elicitation()) return url_key(m, key);
  if (p.is_elicitation()) return form_key(m, key);
  return tool_key(m, key);
}

}  // namespace permission
