// Question sets: one answer per question (chosen labels, then the typed
// "Other" text), a review step for two or more questions, and one reply
// that carries every answer in the request's own input.

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/entry_text.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

constexpr std::string_view kTypingStatus = "Other · type answer · Enter submit · Esc back";

// The chosen labels in row order, then the trimmed "Other" text when its row
// is chosen, joined with ", ".
std::string answer_text(const Question& q, const QuestionPick& pick) {
  // The "Other" row has the index just past the last option. With options A, B, C and rows 0, 2,
  // 3, typed text "x" gives "A, C, x"; without row 3 the text is left out.
  const std::size_t other = q.options.size();
  std::string answer;
  const auto add = [&](std::string_view part) { answer += (answer.empty() ? "" : ", ") + std::string(part); };
  for (const std::size_t row : pick.rows)
    if (row < other) add(q.options[row].label);
  const std::string_view custom = utf8::trim(pick.other);
  if (!custom.empty() && std::find(pick.rows.begin(), pick.rows.end(), other) != pick.rows.end()) add(custom);
  return answer;
}

std::vector<std::size_t> ticked_rows(const model::AppModel& m) {
  std::vector<std::size_t> rows(m.permission_multi_selected.begin(), m.permission_multi_selected.end());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A multi-select question is answered by its ticks: leaving it keeps them,
// and leaving it with none ticked takes its answer back.
void keep_ticks(model::AppModel& m) {
  // Needs a pending request, and must run while the index still names the question being left.
  // Single-choice questions return early: only answer_question records those.
  const std::size_t i = m.permission_question_index;
  const std::optional<Question> q = m.pending_permission->question_at(i);
  if (!q || !q->multi_select || !q->text) return;
  QuestionPick pick{ticked_rows(m), m.permission_custom_answer};
  std::string answer = answer_text(*q, pick);
  // Also reached when only "Other" is ticked and its text is blank.
  if (answer.empty()) {
    m.permission_answers.erase(*q->text);
    m.permission_picks.erase(i);
    return;
  }
  // Answers are keyed by question text, as the reply sends them; picks are keyed by index, so
  // show_picks can restore the rows and the typed text.
  m.permission_answers[*q->text] = Json(std::move(answer));
  m.permission_picks[i] = std::move(pick);
}

}  // namespace

// Loads the box for the current index, so call it after the index changes. Everything is cleared
// first, or an unanswered question would show the ticks and text of the previous one.
void show_picks(model::AppModel& m) {
  if (!m.pending_permission || !m.pending_permission->is_question()) return;
  m.permission_cursor = 0;
  m.permission_multi_selected.clear();
  m.permission_custom_answer.clear();
  m.permission_custom_active = false;
  const auto it = m.permission_picks.find(m.permission_question_index);
  const std::optional<Question> q = m.pending_permission->question_at(m.permission_question_index);
  if (it == m.permission_picks.end() || !q) return;
  const QuestionPick& pick = it->second;
  // Picks 1 and 3 put the cursor on 1 and, for a multi-select, tick both. Typed text comes back
  // too, but typing stays off.
  if (!pick.rows.empty()) m.permission_cursor = pick.rows.front();
  if (q->multi_select) m.permission_multi_selected.insert(pick.rows.begin(), pick.rows.end());
  m.permission_custom_answer = pick.other;
}

void go_to_question(model::AppModel& m, std::size_t index) {
  if (!m.pending_permission) return;
  // Going to the question already shown only moves the cursor to the top; its ticks and typed text
  // stay.
  if (index == m.permission_question_index) {
    m.permission_cursor = 0;
    return;
  }
  keep_ticks(m);
  m.permission_question_index = index;
  show_picks(m);
}

// Records the current answer and moves on. A reply line comes back only when a lone question is
// answered; a longer set ends at the review step.
std::optional<std::string> answer_question(model::AppModel& m) {
  if (!m.pending_permission) return std::nullopt;
  const PendingPermission& p = *m.pending_permission;
  const std::size_t i = m.permission_question_index;
  const std::optional<Question> q = p.question_at(i);
  if (!q || !q->text) {
    m.status = "question payload missing · Esc decline";
    return std::nullopt;
  }
  const std::size_t other = q->options.size();
  QuestionPick pick{{}, m.permission_custom_answer};
  if (!q->multi_select) {
    pick.rows.push_back(m.permission_cursor);
  } else {
    pick.rows = ticked_rows(m);
    // Nothing ticked: the option under the cursor; "Other" counts only ticked.
    if (pick.rows.empty() && m.permission_cursor < other) pick.rows.push_back(m.permission_cursor);
  }
  std::string answer = answer_text(*q, pick);
  // Empty when "Other" is chosen with nothing typed, or when a multi-select has no ticks and the
  // cursor is on "Other". Typing starts instead, and nothing is recorded.
  if (answer.empty()) {
    begin_custom_answer(m, other, q->multi_select);
    return std::nullopt;
  }
  m.permission_answers[*q->text] = Json(std::move(answer));
  m.permission_picks[i] = std::move(pick);

  const std::size_t count = p.question_count();
  // With 3 questions, answering the first (i = 0) makes the index 1 and the status "question 2/3";
  // i + 2 is the next question's number counted from 1.
  if (i + 1 < count) {
    ++m.permission_question_index;
    show_picks(m);
    m.status =
        "question " + std::to_string(i + 2) + "/" + std::to_string(count) + " · Enter to select · Tab/Arrow · Esc";
    return std::nullopt;
  }
  if (count <= 1) return submit_question_answers(m);
  // An index equal to the count stands for the review step. No question has that index, so
  // show_picks leaves the box cleared.
  m.permission_question_index = count;
  show_picks(m);
  m.status = "Review your answers · Enter submit · Esc cancel";
  return std::nullopt;
}

std::optional<std::string> submit_question_answers(model::AppModel& m) {
  if (!m.pending_permission) return std::nullopt;
  // Checked before the request is taken, so a bad payload leaves it pending and it can still be
  // declined.
  if (!m.pending_permission->input->is_object()) {
    m.status = "question payload invalid · Esc decline";
    return std::nullopt;
  }
  const PendingPermission p = *take_active(m);
  Json updated = *p.input;
  Json answers = Json::object();
  // The answers are moved out, so the reset below has to follow. Unanswered questions have no
  // entry here.
  for (auto& [question, answer] : m.permission_answers) answers[question] = std::move(*answer);
  // Replaces any "answers" already in the copied input; its other members go back unchanged.
  updated["answers"] = std::move(answers);
  std::string line = protocol::Envelope::encode_p2a(
      "permission.respond",
      Json{{"requestId", p.request_id}, {"allow", true}, {"always", false}, {"updatedInput", std::move(updated)}});
  m.reset_permission_question_state();
  settle_request_block(m, p.request_id, "answered");
  m.status = "answer submitted";
  // Comes after the reset, which would otherwise run with the next request already promoted.
  m.promote_next_permission();
  return line;
}

void begin_custom_answer(model::AppModel& m, std::size_t row, bool multi) {
  m.permission_cursor = row;
  // The tick is needed because answer_text counts typed text only when the "Other" row is chosen;
  // for a single choice the cursor is enough.
  if (multi) m.permission_multi_selected.insert(row);
  m.permission_custom_active = true;
  m.status = std::string(kTypingStatus);
}

void append_custom_answer(model::AppModel& m, std::string_view text) {
  // Counts characters, not bytes. A full answer is reported as at its limit before anything is
  // appended, which keeps that case apart from a paste cut short below.
  if (utf8::char_count(m.permission_custom_answer) >= kEntryCap) {
    m.status = "Other answer limit · " + std::to_string(kEntryCap) + " chars";
    return;
  }
  m.status = append_entry(m.permission_custom_answer, text, true)
                 ? std::string(kTypingStatus)
                 : "Other answer truncated · " + std::to_string(kEntryCap) + " chars max";
}

}  // namespace permission
