// Pastes on a request box the user has turned to: they fill the "Other"
// answer or a text or number field. Where nothing on the box takes one, the
// paste goes into the prompt draft, as a letter no row takes does, and the
// prompt has the keys again: nothing pasted is lost.

#include <string>

#include "model/model.hpp"
#include "permission/entry_text.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

// False: the paste is the prompt's.
bool to_the_prompt(model::AppModel& m, std::string_view why) {
  turn_keys(m, false);
  m.status = std::string(why) + " · pasted into the prompt";
  return false;
}

bool paste_into_form(model::AppModel& m, std::string_view text) {
  const PendingPermission& p = *m.pending_permission;
  const std::vector<FormField>& fields = p.form_fields();
  // Seeded first, or the first key would replace the pasted draft.
  initialize_form_defaults(m, p);
  const std::size_t c = std::min(m.permission_cursor, fields.size() + 1);
  if (c >= fields.size()) return to_the_prompt(m, "no MCP text field chosen");
  const FormField& f = fields[c];
  if (!f.has_draft()) return to_the_prompt(m, "only MCP text/number fields take a paste");
  if (!m.permission_form_drafts.contains(f.name)) m.permission_form_drafts[f.name] = form_field_value_text(m, f);
  append_entry(m.permission_form_drafts[f.name], text, f.kind == FormFieldKind::Text);  // the rest is dropped
  m.permission_form_editing = true;
  m.status = "MCP form · editing " + f.label + " · Enter save";
  return true;
}

bool paste_into_question(model::AppModel& m, std::string_view text) {
  const PendingPermission& p = *m.pending_permission;
  const std::optional<Question> q = p.question_at(m.permission_question_index);
  const std::size_t other = q ? q->options.size() : 0;
  const bool reviewing = p.question_count() > 0 && m.permission_question_index >= p.question_count();
  if (reviewing || (!m.permission_custom_active && m.permission_cursor != other))
    return to_the_prompt(m, "only Other takes a pasted answer");
  m.permission_cursor = other;
  if (q && q->multi_select) m.permission_multi_selected.insert(other);
  m.permission_custom_active = true;
  append_custom_answer(m, text);
  return true;
}

}  // namespace

bool handle_paste(model::AppModel& m, std::string_view text) {
  if (!m.pending_permission || !m.permission_has_keys) return false;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_url_elicitation()) return to_the_prompt(m, "an MCP URL request takes no paste");
  if (p.is_elicitation()) return paste_into_form(m, text);
  if (p.is_question()) return paste_into_question(m, text);
  return to_the_prompt(m, "a permission takes no paste");
}

}  // namespace permission
