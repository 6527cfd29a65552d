#pragma once
// The draft edited in the user's own editor: written to a private file,
// the terminal handed over until the editor exits, the file read back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {
struct AppModel;
}

namespace prompt_editor {

// How the running interface gives the terminal away and takes it back.
struct TerminalHandover {
  std::function<void()> release;
  std::function<void()> take_back;
};

// Registers the interface's hand-over while alive. Without one (tests, no
// terminal) the editor runs without touching the terminal.
class ScopedTerminalHandover {
 public:
  explicit ScopedTerminalHandover(TerminalHandover handover);
  ~ScopedTerminalHandover();
  ScopedTerminalHandover(const ScopedTerminalHandover&) = delete;
  ScopedTerminalHandover& operator=(const ScopedTerminalHandover&) = delete;
};

// Removes the private folder of an edit in progress, the draft and whatever
// else the editor put in it: for a pager ended by a signal while the editor
// runs (call it once the editor has ended). Safe in a signal handler.
void remove_open_draft_folder();

// The editor command split into words as a POSIX shell splits them
// (quotes and backslashes, no expansions); none for an unterminated quote.
std::optional<std::vector<std::string>> split_shell_words(std::string_view command);

// Edits the draft in $VISUAL, else $EDITOR, else "vi". Nothing on success
// (the draft is the file's text); otherwise the error text, with the draft
// unchanged and any other text the editor saved added to the prompt
// history. However the editor ends, its private folder goes.
std::optional<std::string> open_external_prompt_editor(model::AppModel& m);

// Ctrl+G on the session screen: backgrounds a running turn, closes the
// task switcher, or opens the editor and reports how it went.
void ctrl_g(model::AppModel& m);

}  // namespace prompt_editor
