// Where the selectable text of a journal row starts and ends.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/scroll_input.hpp"
#include "model/block.hpp"

namespace scroll_input {
namespace {

// Expects exactly one whole character; a longer piece of text matches nothing.
bool is_status_glyph(std::string_view ch) {
  for (std::string_view f : model::SPINNER_FRAMES) {
    if (ch == f) return true;
  }
  return strings::equals_any(ch, {"│", "■", "□", "◆", "◇", "○", "●", "◻", "◼", "☐", "☑", "✓", "✗", "⚠", "❯"});
}

}  // namespace

std::size_t content_col0(std::string_view content, std::size_t indent_chars) {
  if (indent_chars != 0) return indent_chars;
  std::size_t chars = 0;
  if (content.starts_with("  ") || content.starts_with("▸ ")) {
    // Bytes and columns differ here: the arrow mark takes more than two bytes but counts as two
    // characters.
    content.remove_prefix(content.starts_with("  ") ? 2 : std::string_view("▸ ").size());
    chars = 2;
  }
  std::size_t i = 0;
  if (content.empty()) return chars;
  utf8::decode(content, i);
  if (!is_status_glyph(content.substr(0, i))) return chars;
  // The space counts only when it is there: "▸ ✓ done" starts at 4, "✓done" at 1.
  ++chars;
  if (i < content.size() && content[i] == ' ') ++chars;
  return chars;
}

std::size_t content_col_end(std::string_view text) {
  const std::string_view t = utf8::trim_end(text);
  // The first match wins, so " · ›" must precede " ›", which would leave the dot in the text.
  // Trailing blanks are ignored only for finding a chip; without one they count.
  for (std::string_view chip : {" [expand]", " [展开]", " [展開]", " · ›", " ›", " · click"}) {
    if (t.ends_with(chip)) return utf8::char_count(t.substr(0, t.size() - chip.size()));
  }
  return utf8::char_count(text);
}

}  // namespace scroll_input
