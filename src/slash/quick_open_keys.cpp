/*
 * Edits the query and moves the selection of the file picker, one key per call. Each change to the
 * query text is followed by a refresh of the picker, while movement keys only change the index
 * within the present hits.
 */
#include "slash/quick_open_keys.hpp"

#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "model/model.hpp"

namespace quick_open_keys {
namespace {

using termui::Key;
using termui::KeyEvent;

constexpr std::size_t kMaxQuery = 120;

void step(model::AppModel& m, bool down) {
  if (!down) {
    // Stops at either end instead of wrapping. The other branch adds to the index rather than
    // subtracting from the size, so an empty list cannot underflow.
    if (m.quick_open_index > 0) --m.quick_open_index;
  } else if (m.quick_open_index + 1 < m.quick_open_hits.size()) {
    ++m.quick_open_index;
  }
}

}  // namespace

void handle_file_quick_open_key(model::AppModel& m, const KeyEvent& k) {
  const bool ctrl = key_match::ctrl(k);
  switch (k.code.key) {
    case Key::Backspace:
      if (m.quick_open_query.empty()) return;
      // Cuts a whole character, not a byte: "aé" is 3 bytes and shrinks to 1. The empty check
      // keeps the count from going below zero.
      m.quick_open_query.resize(utf8::first_chars(m.quick_open_query, utf8::char_count(m.quick_open_query) - 1).size());
      m.refresh_file_quick_open();
      return;
    case Key::Enter:
    case Key::Tab:
      m.accept_file_quick_open();
      return;
    case Key::Up:
    case Key::Down:
      if (!ctrl) step(m, k.code.key == Key::Down);
      return;
    case Key::Home:
      m.quick_open_index = 0;
      return;
    case Key::End:
      if (!m.quick_open_hits.empty()) m.quick_open_index = m.quick_open_hits.size() - 1;
      return;
    case Key::Esc:
      m.close_file_quick_open();
      m.status = m.locale.starts_with("zh") ? "已关闭文件搜索" : "file open closed";
      return;
    case Key::Char:
      break;
    default:
      return;
  }
  const char32_t c = k.code.ch;
  // j and k are letters, from the first one typed ("jest.config.js"); with
  // Ctrl they move, like the arrows.
  if ((c == U'j' || c == U'k') && ctrl) {
    step(m, c == U'j');
    return;
  }
  if (ctrl || key_match::alt(k) || key_match::is_control(c)) return;
  // Counted in characters; at 120 a further one is dropped without a refresh.
  if (utf8::char_count(m.quick_open_query) >= kMaxQuery) return;
  utf8::append(m.quick_open_query, c);
  m.refresh_file_quick_open();
}

}  // namespace quick_open_keys
