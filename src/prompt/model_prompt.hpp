#pragma once
// Records of the prompt dock that the model holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace model_prompt {

enum class PromptQueueKind : std::uint8_t {
  User = 0,
  Goal = 1,
  Auto = 2,  // "auto", "synthetic" and "system"
};

// One queued prompt as the engine reports it in "prompt.queue.snapshot".
struct PromptQueueItem {
  std::string id;
  std::string text;
  PromptQueueKind kind = PromptQueueKind::User;
  bool hold = false;  // the engine holds it back

  // "you", "goal" or "auto" (Chinese with `zh`), "·hold" appended when held.
  std::string kind_tag(bool zh) const;

  friend bool operator==(const PromptQueueItem&, const PromptQueueItem&) = default;
};

// "goal" → Goal; "auto", "synthetic", "system" → Auto; anything else → User
// (trimmed, ASCII case folded).
PromptQueueKind parse_prompt_queue_kind(std::string_view text);

// "3 pending · you×2 · auto×1 · your messages first" (Chinese with `zh`).
std::string format_prompt_queue_subtitle(std::span<const PromptQueueItem> items, bool zh);

// A panel row that takes an in-place edit: kind "edit" or "input", or an id
// beginning "edit:" or "set:".
bool panel_row_is_editable(std::string_view kind, std::string_view id);

// A row holding a secret: its id or hint names a key, token, secret,
// credential or password in any letter case. Its value is never shown or seeded.
bool panel_row_is_secret(std::string_view id, std::string_view hint);

// The text an in-row edit starts with: the edit value, else the value, with
// prompts, placeholders and masks giving an empty buffer.
std::string panel_edit_seed(std::string_view value, std::string_view edit_value);

// One display row of the wrapped draft: its text and the character range
// [start, end) it covers (a line break belongs to no row).
struct PromptDisplayRow {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
  bool ends_line = false;  // a line break follows the row

  friend bool operator==(const PromptDisplayRow&, const PromptDisplayRow&) = default;
};

// The window of display rows that the dock shows, with the caret in it.
struct PromptViewport {
  std::vector<std::string> rows;
  std::vector<std::pair<std::size_t, std::size_t>> row_ranges;
  std::size_t cursor_row = 0;  // counted from the first row of the window
  std::size_t cursor_col = 0;  // display columns before the caret
  std::size_t rows_above = 0;
  std::size_t rows_below = 0;
  std::size_t total_rows = 0;
  std::size_t wrap_width = 0;
  std::size_t cursor_line = 0;  // counted from the draft's first display row

  friend bool operator==(const PromptViewport&, const PromptViewport&) = default;
};

// The row holding character position `c`, and its display column.
std::pair<std::size_t, std::size_t> locate_cursor(std::span<const PromptDisplayRow> rows, std::size_t c);

std::size_t input_len_chars(std::string_view text);

// Appends `text` trimmed unless blank or equal to the newest entry; keeps at
// most 50 entries. Any non-blank push ends browsing (index and live draft).
void push_prompt_history(std::vector<std::string>& history, std::optional<std::size_t>& index, std::string& live_draft,
                         std::string_view text);

}  // namespace model_prompt
