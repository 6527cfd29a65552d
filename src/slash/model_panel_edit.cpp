// The in-place edit of one panel row: starting it and pasting into it.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {

void AppModel::begin_panel_edit(std::string_view row_id, std::string_view label, std::string_view seed, bool secret) {
  // A secret is never shown back, so its edit starts empty.
  std::string buffer = secret ? std::string() : std::string(seed);
  const bool empty = buffer.empty();
  panel_edit = PanelEditState{std::string(row_id), std::string(label), std::move(buffer), secret, empty};
  panel_edit_next = false;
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
  const std::size_t chars = utf8::char_count(value);
  panel_edit->buffer = std::move(value);
  panel_edit->started_empty = false;
  status = panel_edit->secret ? "pasted " + std::to_string(chars) + " chars · Enter save · Esc cancel"
                              : "pasted · Enter save · Esc cancel";
  return true;
}

}  // namespace model
