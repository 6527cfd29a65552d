/*
 * Turns one key into a change of the viewer state held in the model. While viewer_search_active is
 * set, every key goes to the search line, so q or j is query text until Enter or Esc ends that
 * mode. Otherwise keys scroll, repeat the search, switch raw text, copy or close. Search, copy and
 * the raw switch report through m.status, each message replacing the one before.
 */
#include "input/viewer_keys.hpp"

#include <algorithm>
#include <string>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/clipboard.hpp"
#include "input/key_match.hpp"
#include "model/model.hpp"

namespace viewer_keys {
namespace {

using termui::Key;
using termui::KeyCode;

// Down to the last line at the top, however long the text is.
void scroll_by(model::AppModel& m, std::ptrdiff_t delta) {
  const model::Block* b = m.viewer_shown_block();
  const std::size_t lines = b ? strings::line_count(model::AppModel::viewer_text(*b)) : 0;
  const std::size_t last = lines > 0 ? lines - 1 : 0;
  // The stored offset may lie beyond the text, so it is clamped before the step: with 5 lines and
  // an offset of 9, one line up gives 3, not 8.
  const std::size_t from = std::min(m.viewer_scroll, last);
  const std::size_t step = static_cast<std::size_t>(delta < 0 ? -delta : delta);
  // Offsets are unsigned, so a step up is cut to the distance from the top: from 4, a page up of
  // 10 stops at 0 instead of wrapping.
  m.viewer_scroll = delta < 0 ? from - std::min(from, step) : std::min(last, from + step);
}

void find(model::AppModel& m, bool forward) {
  if (forward ? m.viewer_find_next() : m.viewer_find_previous()) {
    m.status = (forward ? "viewer next · " : "viewer previous · ") + m.viewer_search;
  } else {
    m.status = m.viewer_search.empty() ? "viewer search · press /" : "viewer no match · " + m.viewer_search;
  }
}

void search_key(model::AppModel& m, const KeyCode& code) {
  switch (code.key) {
    case Key::Backspace:
      // Removes a whole character, since cutting one byte could leave broken UTF-8. The empty test
      // keeps the count minus 1 from wrapping.
      if (!m.viewer_search.empty())
        m.viewer_search.resize(utf8::first_chars(m.viewer_search, utf8::char_count(m.viewer_search) - 1).size());
      m.status = "viewer search · " + m.viewer_search;
      return;
    case Key::Enter:
      m.viewer_search_active = false;
      m.status = (m.viewer_find_next() ? "viewer match · " : "viewer no match · ") + m.viewer_search;
      return;
    case Key::Esc:
      // Only the mode ends here: the text typed so far stays in viewer_search.
      m.viewer_search_active = false;
      m.status = "viewer search cancelled";
      return;
    case Key::Char:
      if (key_match::is_control(code.ch)) return;
      utf8::append(m.viewer_search, code.ch);
      m.status = "viewer search · " + m.viewer_search;
      return;
    default:
      return;
  }
}

// The block the viewer opened, not whatever the journal selects now.
void copy_block(model::AppModel& m) {
  const model::Block* b = m.viewer_shown_block();
  if (!b) return;
  const std::string text(model::AppModel::viewer_text(*b));
  // Blank text is not copied, so the clipboard and the status line keep what they had.
  if (utf8::trim(text).empty()) return;
  const clipboard::CopyResult r = clipboard::copy_text(text);
  if (r.ok) {
    m.status = "viewer block copied";
  } else if (r.backup) {
    m.status = "clipboard unreachable · saved to " + *r.backup;
  } else {
    m.status = "copy failed";
  }
}

}  // namespace

void handle_viewer_key(model::AppModel& m, const KeyCode& code) {
  if (m.viewer_search_active) {
    search_key(m, code);
    return;
  }
  switch (code.key) {
    case Key::Up:
      scroll_by(m, -1);
      return;
    case Key::Down:
      scroll_by(m, 1);
      return;
    case Key::PageUp:
      scroll_by(m, -10);
      return;
    case Key::PageDown:
      scroll_by(m, 10);
      return;
    case Key::Esc:
      m.close_viewer();
      return;
    case Key::Char:
      break;
    default:
      return;
  }
  switch (code.ch) {
    case U'k':
      scroll_by(m, -1);
      return;
    case U'j':
      scroll_by(m, 1);
      return;
    case U'/':
      m.viewer_search.clear();
      m.viewer_search_active = true;
      // The last hit belongs to the old query, so both are dropped before the new one is typed.
      m.viewer_found.reset();
      m.status = "viewer search · type query · Enter find";
      return;
    case U'n':
      find(m, true);
      return;
    case U'N':
      find(m, false);
      return;
    case U'r':
      m.raw_markdown = !m.raw_markdown;
      m.status = m.raw_markdown ? "raw Markdown" : "styled Markdown";
      return;
    case U'y':
      copy_block(m);
      return;
    case U'q':
      m.close_viewer();
      return;
    default:
      return;
  }
}

}  // namespace viewer_keys
