// Pastes while a request is up: they fill the "Other" answer or a text or
// number field, and never reach the prompt behind the surface.

#include <string>

#include "model/model.hpp"
#include "permission/entry_text.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

void paste_into_form(model::AppModel& m, std::string_view text) {
  const PendingPermission& p = *m.pending_permission;
  const std::vector<FormField>& fields = p.form_fields();
  // Seeded first, or the first key would replace the pasted draft.
  initialize_form_defaults(m, p);
  const std::size_t c = std::min(m.permission_cursor, fields.size() + 1);
  if (c >= fields.size()) {
    m.status = "choose an MCP text field before pasting";
    return;
  }
  const FormField& f = fields[c];
  if (!f.has_draft()) {
    m.status = "paste is only available for MCP text/number fields";
    return;
  }
  if (!m.permission_form_drafts.contains(f.name)) m.permission_form_drafts[f.name] = form_field_value_text(m, f);
  append_entry(m.permission_form_drafts[f.name], text, f.kind == FormFieldKind::Text);  // the rest is dropped
  m.permission_form_editing = true;
  m.status = "MCP form · editing " + f.label + " · Enter save";
}

void paste_into_question(model::AppModel& m, std::string_view text) {
  const PendingPermission& p = *m.pending_permission;
  const std::optional<Question> q = p.question_at(m.permission_question_index);
  const std::size_t other = q ? q->options.size() : 0;
  const bool reviewing = p.question_count() > 0 && m.permission_question_index >= p.question_count();
  if (reviewing || (!m.permission_custom_active && m.permission_cursor != other)) {
    m.status = "choose Other before pasting a custom answer";
    return;
  }
  m.permission_cursor = other;
  if (q && q->multi_select) m.permission_multi_selected.insert(other);
  m.permission_custom_active = true;
  append_custom_answer(m, text);
}

}  // namespace

bool handle_paste(model::AppModel& m, std::string_view text) {
  if (!m.pending_permission || !m.permission_has_keys) return false;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_url_elicitation()) {
    m.status = "resolve MCP elicitation first · Enter or Esc";
  } else if (p.is_elicitation()) {
    paste_into_form(m, text);
  } else if (p.is_question()) {
    paste_into_question(m, text);
  } else {
    m.status = "resolve permission first · y/a/n";
  }
  return true;
}

}  // namespace permission
