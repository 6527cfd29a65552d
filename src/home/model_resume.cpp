// The resume picker's source filter and opening the picker.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {

bool resume_source_matches_filter(std::string_view filter, std::string_view source) {
  const std::string_view f = utf8::trim(filter);
  if (f.empty()) return true;
  const std::string_view s = utf8::trim(source);
  const std::string own = s.empty() ? std::string("quorle") : utf8::ascii_lower(s);
  std::string_view rest = f;
  while (true) {
    const auto [piece, after, found] = strings::split_once(rest, ",");
    const std::string_view p = utf8::trim(piece);
    if (!p.empty() && utf8::ascii_lower(p) == own) return true;
    if (!found) return false;
    rest = after;
  }
}

void AppModel::show_resume_picker() {
  screen = Screen::ResumePicker;
  resume_selected = 0;
  resume_search_text.clear();
  resume_search_active = false;
  status = "↑↓ nav · type to filter · / or Ctrl+/ search · f filter · enter · esc";
}

}  // namespace model
