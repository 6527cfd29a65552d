// The in-place edit of one panel row: starting it and pasting into it.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "prompt/model_prompt.hpp"

namespace model {

void AppModel::begin_panel_edit(std::string_view row_id, std::string_view label, std::string_view seed, bool secret) {
  // A secret is never shown back, so its edit starts empty.
  std::string buffer = secret ? std::string() : std::string(seed);
  const bool empty = buffer.empty();
  panel_edit = PanelEditState{std::string(row_id), std::string(label), std::move(buffer), secret, empty};
  panel_edit_next = false;
  status = "in-row · " + std::string(label) + " · type/paste · Enter next · Esc";
  const auto row =
      std::find_if(panel.rows.begin(), panel.rows.end(), [&](const PanelRow& r) { return r.id == row_id; });
  if (row != panel.rows.end()) panel.selected = static_cast<std::size_t>(row - panel.rows.begin());
}

void AppModel::begin_panel_row_edit(const PanelRow& row) {
  const PanelRow r = row;  // `row` may live in the panel this changes
  begin_panel_edit(r.id, r.label, model_prompt::panel_edit_seed(r.value, r.edit_value),
                   model_prompt::panel_row_is_secret(r.id, r.hint));
  // A value is replaced by what is typed ("30", then 4 5: "45"), as in a
  // form field that takes the focus.
  panel_edit->typing_replaces = true;
}

bool AppModel::apply_panel_edit_paste(std::string_view text) {
  if (!panel_edit) return false;
  const std::string clean = strings::replace_all(text, "\r", "");
  std::string value;
  if (strings::contains_any(panel_edit->row_id, {"paste", "block", "blob"})) {
    value = clean;
  } else {
    for (std::string_view line : strings::split_lines(clean)) {
      if (!utf8::trim(line).empty()) {
        value = std::string(utf8::trim(line));
        break;
      }
    }
  }
  if (value.empty()) {
    status = "paste empty";
    return true;
  }
  panel_edit->buffer = std::move(value);
  panel_edit->typing_replaces = false;
  // Not even a secret's length is shown.
  status = "pasted · Enter save · Esc cancel";
  return true;
}

}  // namespace model
