/*
 * Holds the key help as one table and serves it to the code that prints or quotes keys. Each row
 * ties a section to a label and a description, and the rows that list key chords also carry an id.
 * Callers either walk the whole table through rows, with section_title and in_session_keys to head
 * and filter it, or quote a single label by id through row and fill. Because quoted text takes its
 * label from the same row, changing a label here changes it in each text that quotes it. Nothing
 * here handles a key press; the table only describes the keys.
 */
#include "input/key_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/display_width.hpp"

namespace key_table {
namespace {

using S = Section;

// The fields go by position: section, id, label, description, then an optional list of chords and
// an optional short title. The label is free text for the reader, while the chord list names each
// key apart: "Ctrl+A / Ctrl+E" is one label with two chords. The same chord may stand in several
// sections with another meaning, as Ctrl+R does for the history search and for renaming a
// dashboard row, so a chord alone does not identify a row. Ids do, and must stay unique across the
// whole table, since the lookup takes no section.
const std::vector<Row>& table() {
  // Built on the first call and kept for the rest of the run, so the spans and references handed
  // out below stay valid. Being local to the function, it is also ready when another static
  // object's constructor asks for a row, whatever order the source files are initialized in. Rows
  // of one section stand next to each other; a new row belongs inside its group, or a reader that
  // prints a title whenever the section changes would print that title twice.
  static const std::vector<Row> r = {
      // Send & edit (prompt focus)
      {S::Send, "send", "Enter", "send prompt (idle) · queue follow-up (running)", {"Enter"}, "Send"},
      {S::Send, "", ") Build anything", "the prompt line · type a coding task"},
      {S::Send, "shell", "! (empty)", "enter shell mode · local sh -c · Esc exit", {"!"}, "Shell mode"},
      {S::Send, "newline", "Ctrl+J", "new line (always)", {"Ctrl+J"}, "New line"},
      {S::Send, "alt-enter", "Alt+Enter", "new line · sends in multiline mode", {"Alt+Enter"}},
      {S::Send, "", "/multiline", "multiline mode · Enter = new line · Alt+Enter = send"},
      {S::Send, "send-now", "Alt+I", "send now mid-turn (cancel + send) · idle: send", {"Alt+I"}, "Send now"},
      {S::Send, "queue-cancel", "Ctrl+H", "empty draft: cancel every queued prompt", {"Ctrl+H"}},
      {S::Send, "page", "PageUp / PageDown", "scroll the journal from the prompt", {"PageUp", "PageDown"}},
      {S::Send, "journal-step", "Alt+↑ / Alt+↓", "select blocks in the journal from the prompt", {"Alt+↑", "Alt+↓"}},
      {S::Send, "copy-draft", "Ctrl+Y", "copy the mouse selection · else the draft", {"Ctrl+Y"}},
      {S::Send, "", "Mouse drag prompt", "select draft text"},
      {S::Send, "", "double-click", "select a word"},
      {S::Send, "", "triple-click", "select the line"},
      {S::Send, "caret", "← →", "move the caret · image chips as one unit", {"←", "→"}},
      {S::Send, "line-ends", "Home / End", "line start / end", {"Home", "End"}},
      {S::Send, "line-ends-ctrl", "Ctrl+A / Ctrl+E", "line start / end", {"Ctrl+A", "Ctrl+E"}},
      {S::Send, "clear-draft", "Ctrl+U", "clear the draft", {"Ctrl+U"}},
      {S::Send, "kill-end", "Ctrl+K", "delete to the end of the draft", {"Ctrl+K"}},
      {S::Send, "kill-word", "Ctrl+W", "delete the word before the caret", {"Ctrl+W"}},
      {S::Send, "delete", "Delete / Ctrl+D", "delete the character under the caret", {"Delete", "Ctrl+D"}},
      {S::Send,
       "tab",
       "Tab",
       "complete /command or @path · else turn to a waiting request · else focus the journal",
       {"Tab"}},
      {S::Send, "paste-image", "Ctrl+V", "attach the clipboard's image (types v when there is none)", {"Ctrl+V"}},
      {S::Send, "", "combine queue", "pager-ui.json combine_queued_prompts (default on)"},

      // Interrupt & exit
      {S::Interrupt,
       "esc-running",
       "Esc (running)",
       "clear selection → Prompt focus → cancel turn (draft kept)",
       {"Esc"},
       "Cancel turn"},
      {S::Interrupt, "esc-post-cancel", "Esc post-cancel", "~1s grace — no accidental rewind after stop", {"Esc"}},
      {S::Interrupt,
       "esc-clear",
       "Esc Esc (draft)",
       "clear prompt within 800ms (saves to ↑ history)",
       {"Esc"},
       "Clear the prompt"},
      {S::Interrupt, "esc-rewind", "Esc Esc (empty)", "rewind picker · pick a turn", {"Esc"}, "Rewind"},
      {S::Interrupt,
       "ctrl-c",
       "Ctrl+C",
       "clear draft → cancel turn (back to dialogue) → quit (2× empty)",
       {"Ctrl+C"},
       "Clear → cancel → quit"},
      {S::Interrupt, "quit", "Ctrl+Q (2×)", "quit · Ctrl+D (2×) too in VS Code-type terminals", {"Ctrl+Q"}, "Quit"},
      {S::Interrupt, "panel-close", "F2 (panel open)", "close it · Ctrl+C and Ctrl+Q act once it is closed", {"F2"}},
      {S::Interrupt, "", "/home · /exit", "home menu · quit"},
      {S::Interrupt, "", "/inspect", "pager state for bug reports"},
      {S::Interrupt, "", "/shell-layout", "standard · minimal · console"},

      // Screen & chrome
      {S::Screen, "shortcuts", "Ctrl+X", "shortcuts · close the context panel", {"Ctrl+X"}, "Keyboard shortcuts"},
      {S::Screen,
       "palette",
       "Ctrl+P / ?",
       "command palette (? on an empty draft; Ctrl+P while no request waits)",
       {"Ctrl+P", "?"},
       "Command palette"},
      {S::Screen, "", "click the header", "context panel · Space or Ctrl+X closes it"},
      {S::Screen, "", "queued prompts", "Ctrl+P → Prompt queue · or click the queue strip"},
      {S::Screen, "thinking-journal", "Ctrl+E", "show / hide thinking (journal focus)", {"Ctrl+E"}},
      {S::Screen, "thinking", "Alt+T", "show / hide thinking", {"Alt+T"}},
      {S::Screen,
       "fold-last",
       "Ctrl+L",
       "fold / unfold the last block with a body · VS Code-type terminals: send now mid-turn",
       {"Ctrl+L"}},
      {S::Screen, "", "header", "click model / mode chips"},
      {S::Screen, "", "strip (busy)", "[stop] cancel · [bg] background the turn"},

      // History & multi-line
      {S::History,
       "history",
       "↑ ↓",
       "prompt history (a multi-row draft moves rows first)",
       {"↑", "↓"},
       "Prompt history"},
      {S::History,
       "history-search",
       "Ctrl+R",
       "reverse search · type to refine · again = older",
       {"Ctrl+R"},
       "History search"},
      {S::History, "find", "Ctrl+F", "search the journal", {"Ctrl+F"}, "Conversation search"},
      {S::History, "", "/jump · /timeline", "jump to a user turn"},
      {S::History, "", "/page-flip", "send snaps the prompt to the top · toggle"},
      {S::History, "", "/btw <q>", "side question without interrupting"},
      {S::History, "", "/find [needle]", "search the journal"},
      {S::History, "", "/copy [N] [file]", "copy reply N (1 = latest) · or write it to a file"},
      {S::History, "", "quorle-remote", "OSC 52 → local clipboard (ssh / docker / kubectl)"},
      {S::History, "resume", "Ctrl+S", "resume picker", {"Ctrl+S"}, "Session picker"},
      {S::History, "", "/resume", "resume picker"},

      // Journal focus, simple scrollback
      {S::Journal, "focus", "Tab", "prompt ↔ journal focus", {"Tab"}},
      {S::Journal, "select", "↑ ↓", "select block", {"↑", "↓"}},
      {S::Journal, "select-page", "PageUp / PageDown", "select ten blocks up / down", {"PageUp", "PageDown"}},
      {S::Journal, "turns", "Shift+↑ / Shift+↓", "previous / next user turn", {"Shift+↑", "Shift+↓"}, "User turns"},
      {S::Journal, "fold", "← →", "fold / unfold the selected block", {"←", "→"}},
      {S::Journal, "fold-e", "e", "fold / unfold the selected block", {"e"}},
      {S::Journal, "open", "Enter", "unfold · else open the viewer", {"Enter"}},
      {S::Journal, "", "› / ▾", "folded / unfolded marks"},
      {S::Journal, "to-prompt", "Space", "back to the prompt", {"Space"}},
      {S::Journal,
       "copy-body",
       "y",
       "copy selected block body (if any) · else type into prompt",
       {"y"},
       "Copy the block"},
      {S::Journal, "copy-summary", "Y", "copy selected block summary · else type into prompt", {"Y"}},
      {S::Journal, "copy-journal", "Ctrl+Y", "copy the whole journal", {"Ctrl+Y"}},
      {S::Journal, "type-back", "Type / Backspace", "back to the prompt with the key", {"Backspace"}},
      {S::Journal, "", "Mouse drag", "select journal text · copies on release"},
      {S::Journal, "", "click expand chip", "fold / unfold"},
      {S::Journal, "", "sticky header", "the current turn's prompt stays on top"},
      {S::Journal, "", "double-click user", "put the prompt back into the dock"},
      {S::Journal, "", "double-click other", "select a word"},
      {S::Journal, "", "triple-click", "select the line"},

      // Journal focus, vim scrollback
      {S::Vim, "vim-jk", "j k", "select next / previous block", {"j", "k"}},
      {S::Vim, "vim-hl", "h l", "fold / unfold", {"h", "l"}},
      {S::Vim, "vim-all", "E", "fold / unfold every block", {"E"}},
      {S::Vim, "vim-raw", "r", "raw markdown on / off", {"r"}},
      {S::Vim, "vim-copy", "y / Y", "copy body / summary (never typed)", {"y", "Y"}},
      {S::Vim, "vim-search", "/", "search the journal", {"/"}},
      {S::Vim, "", "", "  (arrows still work as in Simple)"},

      // Modes & panels
      {S::Modes, "new-session", "Ctrl+N (2×)", "new session", {"Ctrl+N"}, "New session"},
      {S::Modes, "ctrl-g", "Ctrl+G", "background the turn · closes the dashboard · idle: draft in $EDITOR", {"Ctrl+G"}},
      {S::Modes,
       "mode",
       "Shift+Tab",
       "cycle permission mode (normal → auto → always-approve)",
       {"Shift+Tab"},
       "Permission mode"},
      {S::Modes, "tempo", "Alt+V", "cycle dev tempo (vibe → ship → auto)", {"Alt+V"}},
      {S::Modes, "", "click dock chips", "route, mode and image chips"},
      {S::Modes, "", "click header combo", "model and route panels"},
      {S::Modes, "", "/vibe · /ship", "dev tempo by command"},
      {S::Modes,
       "request-turn",
       "Tab (request)",
       "from the prompt, where Tab completes nothing: turn to the request, a moment after it shows",
       {"Tab"}},
      {S::Modes, "", "click the request", "turn to it, a moment after it shows · a choice row takes the cursor only"},
      {S::Modes, "request-back", "Ctrl+P (request)", "back from the request to the prompt", {"Ctrl+P"}},
      {S::Modes, "permission", "y / a / n", "on the request box: once / always this session / deny", {"y", "a", "n"}},
      {S::Modes, "permission-always", "Ctrl+O (request)", "on the request box: always this session", {"Ctrl+O"}},
      {S::Modes,
       "always-approve",
       "Ctrl+O",
       "always-approve on / off · Apple Terminal: send now mid-turn",
       {"Ctrl+O"},
       "Always-approve"},
      {S::Modes, "todos", "Ctrl+T", "todo views", {"Ctrl+T"}, "Todos"},
      {S::Modes, "dashboard", "Ctrl+B / Ctrl+\\", "agent dashboard", {"Ctrl+B", "Ctrl+\\"}, "Agent Dashboard"},
      {S::Modes, "", "/dashboard", "agent dashboard · workers / background tasks"},
      {S::Modes, "", "/extensions", "hooks · skills · plugins · MCP"},
      {S::Modes, "", "/docs · /tutorial", "handbook · first-run guide"},
      {S::Modes, "settings", "F2", "settings", {"F2"}, "Settings"},
      {S::Modes, "fast", "Alt+O", "fast mode toggle", {"Alt+O"}},
      {S::Modes, "", "", "  /model · /settings · /provider · /todos · /parallel · /vim"},

      // Agent dashboard
      {S::Dashboard, "dash-compose", "Tab", "list ↔ compose", {"Tab"}},
      {S::Dashboard, "dash-enter", "Enter", "send the draft to the selected row · empty: open it", {"Enter"}},
      {S::Dashboard, "dash-attach", "Ctrl+S", "send and switch to the row", {"Ctrl+S"}},
      {S::Dashboard, "dash-select", "j k / ↑ ↓", "select a row (empty draft)", {"j", "k", "↑", "↓"}},
      {S::Dashboard, "dash-peer", "[ ]", "cycle the attached peer", {"[", "]"}},
      {S::Dashboard, "dash-kill", "x / Delete", "kill / dismiss the row (x: journal focused)", {"x", "Delete"}},
      {S::Dashboard, "dash-cancel", "Ctrl+X (2×)", "cancel the turn · delete / dismiss the row", {"Ctrl+X"}},
      {S::Dashboard, "dash-rename", "Ctrl+R", "rename the row", {"Ctrl+R"}},
      {S::Dashboard, "dash-pin", "p", "pin / unpin (journal focused)", {"p"}},
      {S::Dashboard, "dash-group", "g", "group by state ↔ name (journal focused)", {"g"}},
      {S::Dashboard, "dash-new", "n", "new session (journal focused)", {"n"}},
      {S::Dashboard, "dash-resume", "r", "resume list (journal focused)", {"r"}},
      {S::Dashboard, "dash-search", "Ctrl+/", "search · a: name · s: state · # text", {"Ctrl+/"}},
      {S::Dashboard, "dash-esc", "Esc", "step back: filter → arm → selection → close", {"Esc"}},

      // Plan review
      {S::Plan, "plan-tab", "Tab", "plan lines → decision → revise notes", {"Tab"}},
      {S::Plan, "plan-move", "↑ ↓ / j k", "move in the plan or the decision", {"↑", "↓", "j", "k"}},
      {S::Plan,
       "plan-move-ctrl",
       "Ctrl+J / Ctrl+K",
       "move down / up in the plan or the decision",
       {"Ctrl+J", "Ctrl+K"}},
      {S::Plan, "plan-page", "PageUp / PageDown", "scroll the plan", {"PageUp", "PageDown"}},
      {S::Plan, "plan-approve", "a / 1", "approve the plan", {"a", "1"}},
      {S::Plan, "plan-revise", "s / 2 / Ctrl+S", "revise notes · Enter sends them", {"s", "2", "Ctrl+S"}},
      {S::Plan, "plan-quit", "q / 3", "quit the plan", {"q", "3"}},
      {S::Plan, "plan-comment", "c", "comment on the selected line", {"c"}},
      {S::Plan, "plan-enter", "Enter", "commit the decision · send notes · add comment", {"Enter"}},
      {S::Plan, "plan-esc", "Esc", "back to the plan lines", {"Esc"}},

      // Resume picker
      {S::Resume, "resume-delete", "Delete then y", "delete the selected session from disk", {"Delete", "y"}},
      {S::Resume, "resume-project", "Ctrl+P", "switch project", {"Ctrl+P"}},

      // Paste & attach
      {S::Paste, "", "path / drag file", "becomes an @path token · images become chips"},
      {S::Paste, "", "long text", "saved under the config folder's pastes/ · sent as an @path token"},
      {S::Paste, "", "short text", "inserted into the draft"},
      {S::Paste, "", "/files", "file quick-open · insert @path"},
      {S::Paste, "path-complete", "@ partial + Tab", "complete a project path", {"Tab"}},

      // Home screen
      {S::Home, "home-move", "↑ ↓", "move through the menu", {"↑", "↓"}},
      {S::Home, "home-enter", "Enter", "open the row · send a typed task", {"Enter"}},
      {S::Home,
       "home-letters",
       "n p r w c d q",
       "new · project · resume · worktree · changelog · dashboard · quit (empty task line)",
       {"n", "p", "r", "w", "c", "d", "q"}},
      {S::Home, "home-esc", "Esc", "quit · clears a typed task first", {"Esc"}},
  };
  return r;
}

}  // namespace

// The span views the static table without copying it and keeps the order in which the rows are
// written, Home screen rows included. A list meant for the session alone has to filter with
// in_session_keys.
std::span<const Row> rows() { return table(); }

// Finds a row by its exact id, with upper and lower case distinct, by a linear search from the
// top. If two rows shared an id, the first would win and the second could not be reached. An
// unknown id ends the program: the function returns a reference and has no row to return, and a
// misspelled quote shows at once instead of printing a wrong key. Renaming or removing an id
// therefore means changing each text and call that uses it in the same step.
const Row& row(std::string_view id) {
  const auto& t = table();
  const auto it = std::find_if(t.begin(), t.end(), [&](const Row& r) { return r.id == id; });
  if (it == t.end()) std::abort();  // a text quotes a row the table lacks
  return *it;
}

// Gives the heading for a section. The headings also tell the reader when the keys apply, such as
// "while open" for the dashboard, so they need to change along with the behaviour they describe.
// Each section used in the table has its own case; a new one needs a case here too, or it gets an
// empty heading.
std::string_view section_title(Section s) {
  switch (s) {
    case S::Send:
      return "Send & edit (prompt focus)";
    case S::Interrupt:
      return "Interrupt & exit";
    case S::Screen:
      return "Screen & chrome";
    case S::History:
      return "History & multi-line";
    case S::Journal:
      return "Journal · Simple scrollback (default · Tab to focus)";
    case S::Vim:
      return "Journal · Vim scrollback (/vim · settings · pager.toml)";
    case S::Modes:
      return "Modes & panels";
    case S::Dashboard:
      return "Agent dashboard (while open)";
    case S::Plan:
      return "Plan review (while the plan is open · Tab or ↑↓ first)";
    case S::Resume:
      return "Resume picker (Ctrl+S)";
    case S::Paste:
      return "Paste & attach";
    case S::Home:
      return "Home screen";
  }
  // Reached only for a value without a case above. The switch has no default, so a compiler that
  // warns about unhandled enumerators can point out a section that was added without a title.
  return {};
}

// Every section but Home counts as session keys, the dashboard, plan and resume picker included. A
// newly added section is therefore counted in unless it is excluded here.
bool in_session_keys(Section s) { return s != S::Home; }

// Replaces each {id} in the text with that row's label. For "Press {newline} now" the braces stand
// at 6 and 14, the id between them is "newline", and the result is "Press Ctrl+J now". Text
// without braces comes back unchanged, and empty text gives an empty string. There is no escape
// for a literal pair of braces: whatever stands between them is looked up as an id, and an unknown
// one ends the program in row.
std::string fill(std::string_view text) {
  std::string out;
  // The position always moves past a closing brace or the loop breaks, so it ends on any input; a
  // token at the very end leaves it equal to the size and nothing more is appended.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    // The closing brace is searched from the opening one, so a stray } earlier in the text is
    // copied as plain text. With no opening brace, close takes the same npos, and the single test
    // below covers both cases.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      // Copies the rest as it stands, either because no token is left or because a { is never
      // closed: "a {b" stays "a {b".
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    // The length leaves out both braces: with them at 6 and 14 it is 14 - 6 - 1 = 8 - 1 = 7, the
    // letters of "newline".
    out += row(text.substr(open + 1, close - open - 1)).label;
    // Continues in the source text, not in the output, so a label that itself held braces would
    // not be expanded again.
    at = close + 1;
  }
  return out;
}

// Lays out one line of the key list: two spaces, the label padded to 19 columns, then the
// description. A label of up to 19 columns puts the description at column 21, counted from 0, so
// the descriptions line up. The label is taken as given, so a caller with an id has to fetch the
// row first.
std::string key_line(std::string_view label, std::string_view text) {
  // Padding goes by display columns because labels hold arrows: "← →" is 7 bytes in UTF-8 but is
  // normally 3 columns wide, and padding by bytes would pull its description 4 columns to the
  // left.
  return "  " + selection::pad_to_display_width(label, 19) + std::string(text);
}

}  // namespace key_table
