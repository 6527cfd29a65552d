#pragma once
// Every key the pager answers to and what it does there: the one table that
// /keys, --help, the shortcuts panel, the palette and the notes naming keys
// take their key texts from. A key named here is one a plain terminal sends
// (no keyboard enhancement is asked for), and does what its row says.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace key_table {

enum class Section : unsigned char {
  Send,
  Interrupt,
  Screen,
  History,
  Journal,
  Vim,
  Modes,
  Dashboard,
  Plan,
  Resume,
  Paste,
  Home,
};

struct Row {
  Section section = Section::Send;
  // Names a key row for the texts that quote it; empty on the rows that
  // name no key (commands, mouse gestures, settings).
  std::string_view id;
  std::string_view label;  // the key column; empty for a line of its own
  std::string_view text;
  // Each key the label names, one chord each, in the words the label uses:
  // "Ctrl+B", "Alt+Enter", "Shift+↑", "PageUp", "F2", "y".
  std::array<std::string_view, 7> keys{};
  std::string_view name = {};  // the row's short name in the shortcuts panel and --help
};

std::span<const Row> rows();
// The key row with this id; the id is one of the table's.
const Row& row(std::string_view id);
// The heading /keys gives the section.
std::string_view section_title(Section s);
// Whether /keys lists the section (the home screen's keys are --help's).
bool in_session_keys(Section s);

// `text` with each "{id}" in it replaced by that key row's label, so that a
// note names the keys the table names.
std::string fill(std::string_view text);

// "  " + the label padded to 19 columns + `text`: the layout of a key line.
std::string key_line(std::string_view label, std::string_view text);

}  // namespace key_table
