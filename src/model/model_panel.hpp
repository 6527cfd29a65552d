#pragma once
// Generic panels: the engine's settings and forms and the pager's own lists.

#include <cstddef>
#include <string>
#include <vector>

namespace model {

struct PanelRow {
  std::string id;
  std::string label;
  std::string value;
  std::string kind;  // "info", "edit", "step", "cycle", "nav", ...
  std::string group;
  std::string hint;
  std::string edit_value;  // seeds an in-row edit

  friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

// One panel; an empty id means that no panel is open.
struct PanelState {
  std::string id;
  std::string title;
  std::string subtitle;
  std::string tip;
  std::vector<PanelRow> rows;
  std::string filter;  // typed by the user
  // Printable keys are filter text, not row keys: after "/", and always in
  // the command palette, whose rows are found by typing.
  bool typing_filter = false;
  std::size_t selected = 0;

  friend bool operator==(const PanelState&, const PanelState&) = default;
};

// The in-place edit of a panel row.
struct PanelEditState {
  std::string row_id;  // "queue:" + id for a queued follow-up
  std::string label;
  std::string buffer;
  bool secret = false;  // drawn masked, never seeded
  // The buffer is shown selected: the first typed character replaces it (an
  // empty start, or a row's value), while Backspace edits it from its end.
  bool typing_replaces = false;

  friend bool operator==(const PanelEditState&, const PanelEditState&) = default;
};

}  // namespace model
