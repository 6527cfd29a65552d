/*
 * Builds the session key help from the rows of key_table, in their order, starting a titled block
 * wherever the section changes.
 */
#include "slash/keys.hpp"

#include "input/key_table.hpp"

namespace keys {

std::string session_keys_text() {
  std::string out = "── Quorle pager keys (session) ──";
  bool first = true;
  key_table::Section section{};
  for (const key_table::Row& row : key_table::rows()) {
    if (!key_table::in_session_keys(row.section)) continue;
    // `first` forces a title for the first row shown, even if its section equals the initial value
    // of `section`.
    if (first || row.section != section) {
      section = row.section;
      first = false;
      out += "\n\n";
      out += key_table::section_title(section);
    }
    out += '\n';
    out += row.label.empty() ? std::string(row.text) : key_table::key_line(row.label, row.text);
  }
  return out;
}

}  // namespace keys
