#pragma once
// Pending tool permissions, questions and elicitation forms.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}
namespace termui {
struct KeyEvent;
}

namespace permission {

// One option of a question: its label is also its answer text.
struct QuestionOption {
  std::string label;
  std::string description;
};

// One question of an "AskUserQuestion" set, as the surface offers it: the
// options that carry a label, in order; the "Other" row comes after them.
struct Question {
  std::optional<std::string> text;  // none when "question" is not a string
  std::vector<QuestionOption> options;
  bool multi_select = false;
};

// What an answer was made of: coming back to its question shows these
// ticks and this text again, so the screen holds what will be sent.
struct QuestionPick {
  std::vector<std::size_t> rows;  // ascending; row n is "Other"
  std::string other;              // the "Other" text

  friend bool operator==(const QuestionPick&, const QuestionPick&) = default;
};

enum class FormFieldKind : std::uint8_t { Text = 0, Number = 1, Integer = 2, Boolean = 3, Choice = 4, MultiChoice = 5 };

struct FormOption {
  std::string value;
  std::string label;
};

// One field of an elicitation form, built from one schema property.
struct FormField {
  std::string name;
  std::string label;
  std::string description;
  FormFieldKind kind = FormFieldKind::Text;
  bool required = false;
  std::vector<FormOption> options;
  std::optional<json_value::JsonValue> default_value;
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<std::uint64_t> min_length;
  std::optional<std::uint64_t> max_length;
  std::optional<std::uint64_t> min_items;
  std::optional<std::uint64_t> max_items;
  std::optional<std::string> format;

  bool has_draft() const {
    return kind == FormFieldKind::Text || kind == FormFieldKind::Number || kind == FormFieldKind::Integer;
  }
};

// One request of "permission.request". The tool name tells the kind:
// "AskUserQuestion" is a question set, "McpElicitation" a form or a URL,
// anything else a tool permission. A question set without questions is
// shown, keyed and answered as a tool permission: there is nothing to answer.
struct PendingPermission {
  std::string request_id;
  std::string tool;
  std::string summary;
  json_value::JsonValue input;  // as sent; null when absent
  bool always_allow_hint = true;

  bool is_question() const { return tool == "AskUserQuestion" && question_count() > 0; }
  bool is_elicitation() const { return tool == "McpElicitation"; }
  // An elicitation that only shows a URL to visit.
  bool is_url_elicitation() const;
  bool is_form() const { return is_elicitation() && !is_url_elicitation(); }
  std::size_t question_count() const;
  // Question `index` of a question set; none past the last one.
  std::optional<Question> question_at(std::size_t index) const;
  // Selectable rows of the surface for the question at `question_index`.
  std::size_t choice_count(std::size_t question_index) const;
  // The form of an elicitation, fields in name order; empty without a schema.
  // Built on first use and kept: a form of thousands of fields is read on
  // every key and frame. `input` is not changed after that.
  const std::vector<FormField>& form_fields() const;

  friend bool operator==(const PendingPermission& a, const PendingPermission& b) {
    return a.request_id == b.request_id && a.tool == b.tool && a.summary == b.summary && a.input == b.input &&
           a.always_allow_hint == b.always_allow_hint;
  }

  // What form_fields() built, shared by copies: the fields follow from
  // `input` alone. Public so that a request stays brace-initialisable.
  mutable std::shared_ptr<const std::vector<FormField>> form_fields_cache{};
};

// "permission.request": journal block, then active or queued.
void apply_request(model::AppModel& m, const Json& payload);
// "permission.resolved": the block rewritten, the next request promoted.
void apply_resolved(model::AppModel& m, const Json& payload);
// The request's journal block says how it ended and stops offering keys;
// false when the journal holds no block of the request.
bool settle_request_block(model::AppModel& m, std::string_view request_id, std::string_view outcome,
                          std::string_view reason = {});

// Every reply operation below takes the active request out and returns its
// encoded "permission.respond" line (nothing without an active request);
// the caller writes the line.
std::optional<PendingPermission> take_active(model::AppModel& m);

// Tool permissions (permission_reply.cpp).
std::optional<std::string> deny_active(model::AppModel& m);
std::optional<std::string> allow_tool_permission(model::AppModel& m, bool always);
// "always", "once" or "deny"; the choice is remembered for the next tool
// permission when the request offers always-allow.
std::optional<std::string> commit_tool_decision(model::AppModel& m, std::string_view decision);
// Allows the active request and every queued tool permission; the replies
// after the first wait in `permission_outbox`, in order.
std::string allow_all_pending(model::AppModel& m, bool always);

// What a tool call is about, for the surface (tool_text.cpp).
bool is_permission_boilerplate(std::string_view line);
// The command, path, URL or query of the call; empty when none is found.
std::string tool_command_text(const PendingPermission& p);
// The summary line that says what the call is for, at most 96 columns.
std::optional<std::string> tool_intent_line(const PendingPermission& p);

// Question sets (question.cpp). Answers the current question and moves on;
// the reply comes back only when this completes a set of one question.
std::optional<std::string> answer_question(model::AppModel& m);
std::optional<std::string> submit_question_answers(model::AppModel& m);
void begin_custom_answer(model::AppModel& m, std::size_t row, bool multi);
// Moves to question `index` (the review step past the last): a multi-select
// question left behind keeps what is ticked as its answer, and the question
// arrived at shows its answer's ticks, cursor and "Other" text.
void go_to_question(model::AppModel& m, std::size_t index);
// Shows the current question as its recorded answer left it (nothing ticked
// when it has none).
void show_picks(model::AppModel& m);
// Typed or pasted text for the "Other" answer, within its cap.
void append_custom_answer(model::AppModel& m, std::string_view text);

// Elicitation forms (form.cpp). Seeds values and drafts from the schema
// defaults while the form has no values yet.
void initialize_form_defaults(model::AppModel& m, const PendingPermission& p);
std::string form_field_value_text(const model::AppModel& m, const FormField& field);
// True when the draft became the value (or removed it); false when it was
// refused (the reason is on the status line) or the field has no draft.
bool commit_form_draft(model::AppModel& m, const FormField& field);
// The option a Choice field's value names; none while nothing is chosen.
std::optional<std::size_t> chosen_form_option(const model::AppModel& m, const FormField& field);
void select_form_enum(model::AppModel& m, const FormField& field);
void toggle_form_multi(model::AppModel& m, const FormField& field);
// Validates the values and, when all pass, replies "accept" with them.
std::optional<std::string> submit_elicitation_form(model::AppModel& m);
// The reply for a request already taken out of `pending_permission`:
// "accept", "decline" or "cancel", with the form values as content.
std::string elicitation_response(model::AppModel& m, const PendingPermission& p, std::string_view action,
                                 std::optional<json_value::JsonValue> content = std::nullopt);
std::optional<std::string> cancel_elicitation(model::AppModel& m);

// The key that turns from a waiting request's box back to the prompt.
inline constexpr std::string_view kBackKey = "Ctrl+p";

// The surface's keys once the user has turned to it (permission_keys.cpp,
// permission_paste.cpp): a key returns the reply it produced. A paste is
// the surface's (true) while it has the keys: a field that takes text gets
// it, anything else goes into the prompt draft with the keys; false (the
// surface does not have the keys) leaves it to the prompt.
std::optional<std::string> handle_key(model::AppModel& m, const termui::KeyEvent& key);
bool handle_paste(model::AppModel& m, std::string_view text);
// A key that answers the active request by itself (a tool permission's y,
// a, n, an allow-all, a digit that commits a row, a question's or the
// review's digit): the keys that wait a moment on the box.
bool answers_alone(const model::AppModel& m, const termui::KeyEvent& key);
// A printable key some row of the active request takes: it answers,
// moves, ticks, opens a field or copies. Any other printable key only
// shows the box's keys.
bool row_takes(const model::AppModel& m, const termui::KeyEvent& key);
// One of the request's own text fields (an "Other" answer, a form value) is
// being edited: its letters are text, never answers.
bool text_field_open(const model::AppModel& m);
// The status line for the active request: its keys while it has them, else
// where keys go and how to turn to it.
std::string surface_status(const model::AppModel& m);
// The user turns to the box (true) or back to the prompt: the flag, the
// status and the chrome that names the keys follow.
void turn_keys(model::AppModel& m, bool to_box);

}  // namespace permission
