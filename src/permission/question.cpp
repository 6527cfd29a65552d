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

void next_question_state(model::AppModel& m) {
  m.permission_cursor = 0;
  m.permission_multi_selected.clear();
  m.permission_custom_answer.clear();
  m.permission_custom_active = false;
}

}  // namespace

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
  const std::string_view custom = utf8::trim(m.permission_custom_answer);

  std::vector<std::size_t> rows;
  if (q->multi_select && !m.permission_multi_selected.empty()) {
    rows.assign(m.permission_multi_selected.begin(), m.permission_multi_selected.end());
    std::sort(rows.begin(), rows.end());
  } else {
    rows.push_back(m.permission_cursor);
  }
  std::vector<std::string_view> parts;
  for (const std::size_t row : rows)
    if (row < other) parts.push_back(q->options[row].label);
  const bool other_chosen =
      q->multi_select ? m.permission_multi_selected.contains(other) : m.permission_cursor == other;
  if (!custom.empty() && other_chosen) parts.push_back(custom);
  if (parts.empty()) {
    begin_custom_answer(m, other, q->multi_select);
    return std::nullopt;
  }
  std::string answer;
  for (const std::string_view part : parts) answer += (answer.empty() ? "" : ", ") + std::string(part);
  m.permission_answers[*q->text] = Json(std::move(answer));

  const std::size_t count = p.question_count();
  if (i + 1 < count) {
    ++m.permission_question_index;
    next_question_state(m);
    m.status =
        "question " + std::to_string(i + 2) + "/" + std::to_string(count) + " · Enter to select · Tab/Arrow · Esc";
    return std::nullopt;
  }
  if (count <= 1) return submit_question_answers(m);
  m.permission_question_index = count;
  next_question_state(m);
  m.status = "Review your answers · Enter submit · Esc cancel";
  return std::nullopt;
}

std::optional<std::string> submit_question_answers(model::AppModel& m) {
  if (!m.pending_permission) return std::nullopt;
  if (!m.pending_permission->input->is_object()) {
    m.status = "question payload invalid · Esc decline";
    return std::nullopt;
  }
  const PendingPermission p = *take_active(m);
  Json updated = *p.input;
  Json answers = Json::object();
  for (auto& [question, answer] : m.permission_answers) answers[question] = std::move(*answer);
  updated["answers"] = std::move(answers);
  std::string line = protocol::Envelope::encode_p2a(
      "permission.respond",
      Json{{"requestId", p.request_id}, {"allow", true}, {"always", false}, {"updatedInput", std::move(updated)}});
  m.reset_permission_question_state();
  settle_request_block(m, p.request_id, "answered");
  m.status = "answer submitted";
  m.promote_next_permission();
  return line;
}

void begin_custom_answer(model::AppModel& m, std::size_t row, bool multi) {
  m.permission_cursor = row;
  if (multi) m.permission_multi_selected.insert(row);
  m.permission_custom_active = true;
  m.status = std::string(kTypingStatus);
}

void append_custom_answer(model::AppModel& m, std::string_view text) {
  if (utf8::char_count(m.permission_custom_answer) >= kEntryCap) {
    m.status = "Other answer limit · " + std::to_string(kEntryCap) + " chars";
    return;
  }
  m.status = append_entry(m.permission_custom_answer, text, true)
                 ? std::string(kTypingStatus)
                 : "Other answer truncated · " + std::to_string(kEntryCap) + " chars max";
}

}  // namespace permission
