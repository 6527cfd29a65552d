// Navigation by user turn: the jump picker (one panel row per prompt) and
// the steps to the previous or next prompt.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

std::string_view drop_leading(std::string_view s, std::string_view glyph) {
  while (s.starts_with(glyph)) s.remove_prefix(glyph.size());
  return s;
}

// Uses the first line of the body, or the title without its prompt glyph when the body is blank:
// "❯ fix it" becomes "fix it".
std::string turn_preview(const Block& b) {
  std::string_view text;
  if (!utf8::trim(b.body).empty()) {
    const std::vector<std::string_view> lines = strings::split_lines(b.body);
    text = utf8::trim(lines.empty() ? std::string_view() : lines.front());
  } else {
    text = utf8::trim(drop_leading(drop_leading(utf8::trim(b.title), "❯"), ">"));
  }
  // Whole up to a wide screen's row: the picker cuts it to its width with "…".
  return std::string(utf8::first_chars(text, 240));
}

}  // namespace

// Rows carry positions in the whole journal, while the label counts user turns only. User blocks
// at indexes 0 and 4 give ids jump:0 and jump:4, values 1 and 5, and labels #1 and #2.
void AppModel::open_jump_picker() {
  PanelState picker;
  std::size_t turn = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind != BlockKind::User) continue;
    PanelRow row;
    row.id = "jump:" + std::to_string(i);
    row.label = "#" + std::to_string(++turn) + "  " + turn_preview(blocks[i]);
    row.value = std::to_string(i + 1);
    row.kind = "action";
    row.group = "Turns";
    row.hint = "Enter jump · pin to top";
    picker.rows.push_back(std::move(row));
  }
  if (picker.rows.empty()) {
    status = "no turns to jump · send a prompt first";
    return;
  }
  picker.id = "jump";
  picker.title = show_timeline ? "Timeline · jump" : "Jump to turn";
  picker.subtitle = std::to_string(turn) + " user turns";
  picker.tip = "↑↓ · type filter · Enter pin · Esc close · /timeline toggles rail hint";
  show_pager_panel(std::move(picker));
  status = "jump · pick a turn";
}

// An index past the end lands on the last block, so 12 in a journal of 5 selects index 4. The
// selection must be set before pinning, which reads it.
void AppModel::jump_to_block(std::size_t index) {
  if (blocks.empty()) return;
  selected = std::min(index, blocks.size() - 1);
  journal_focus = true;
  follow_tail = false;
  pin_selected_user_turn_to_top();
  status = "jumped · block " + std::to_string(selected + 1);
}

// A negative direction searches backwards and zero or more searches forwards. Only the selection
// moves; unlike jump_to_block, nothing is pinned or scrolled here. Focus and tail following change
// even when no turn is found.
void AppModel::jump_user_turn(std::int32_t direction) {
  if (blocks.empty()) {
    status = "no turns yet";
    return;
  }
  journal_focus = true;
  follow_tail = false;
  // A selection past the end is brought back to the last block, and both searches then skip that
  // block itself.
  const std::size_t from = std::min(selected, blocks.size() - 1);
  std::optional<std::size_t> found;
  if (direction < 0) {
    for (std::size_t j = from; j-- > 0;)
      if (blocks[j].kind == BlockKind::User) {
        found = j;
        break;
      }
  } else {
    for (std::size_t j = from + 1; j < blocks.size(); ++j)
      if (blocks[j].kind == BlockKind::User) {
        found = j;
        break;
      }
  }
  if (!found) {
    status = direction < 0 ? "no earlier user turn" : "no later user turn";
    return;
  }
  selected = *found;
  status = "user turn · block " + std::to_string(*found + 1);
}

}  // namespace model
