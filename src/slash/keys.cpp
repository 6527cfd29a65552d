#include "slash/keys.hpp"

#include <string_view>
#include <vector>

#include "base/display_width.hpp"

namespace keys {
namespace {

// A key row: the key column padded to 19 characters; a row without a key
// is a line of its own.
struct Row {
  std::string_view key;
  std::string_view text;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"", "── Quorle pager keys (session) ──"},
      {"", ""},
      {"", "Send & edit (prompt focus)"},
      {"Enter", "send prompt (idle) · queue follow-up (running)"},
      {") Build anything", "the prompt line · type a coding task"},
      {"! (empty)", "enter shell mode · local sh -c · Esc exit"},
      {"", "  Ctrl+J / Shift+Enter / Alt+Enter   newline (always)"},
      {"Ctrl+M", "toggle multiline · Enter=newline · Shift/Alt+Enter=send"},
      {"Ctrl+Enter", "send now mid-turn (cancel + send) · idle no-op"},
      {"Ctrl+I / Alt+I", "send now (terminals without Ctrl+Enter)"},
      {"Apple Ctrl+O", "send now in Apple Terminal"},
      {"VS Code Ctrl+L", "send now in VS Code's terminal"},
      {"PageUp / PageDown", "scroll the journal from the prompt"},
      {"Ctrl+Y", "copy the selected block · else the last reply"},
      {"Mouse drag prompt", "select draft text"},
      {"double-click", "select a word"},
      {"triple-click", "select the line"},
      {"← →", "move the caret · image chips as one unit"},
      {"Home/End Ctrl+A/E", "line start / end"},
      {"Ctrl+U", "delete to line start"},
      {"Ctrl+K", "delete to line end"},
      {"Ctrl+W", "delete the word before the caret"},
      {"Ctrl+D / Delete", "delete the character under the caret"},
      {"Tab", "complete /command or @path"},
      {"combine queue", "pager-ui.json combine_queued_prompts (default on)"},
      {"", ""},
      {"", "Interrupt & exit"},
      {"Esc (running)", "clear selection → Prompt focus → cancel turn (draft kept)"},
      {"Esc Esc (draft)", "clear prompt within 800ms (saves to ↑ history)"},
      {"Esc Esc (empty)", "rewind picker · pick a turn"},
      {"Ctrl+C", "clear draft → cancel turn (back to dialogue) → quit (2× empty)"},
      {"/home · /exit", "home menu · quit"},
      {"/inspect", "pager state for bug reports"},
      {"/shell-layout", "standard · minimal · console"},
      {"", ""},
      {"", "Screen & chrome"},
      {"Ctrl+. / Ctrl+X", "shortcuts · close the context panel"},
      {"Ctrl+P / ?", "command palette"},
      {"Ctrl+;", "context panel"},
      {"Ctrl+E", "show / hide thinking (journal focus)"},
      {"Alt+T", "show / hide thinking"},
      {"header", "click model / mode chips"},
      {"strip (busy)", "[stop] cancel · [bg] background the turn"},
      {"", ""},
      {"", "History & multi-line"},
      {"↑ ↓", "prompt history"},
      {"Ctrl+R", "reverse search · type to refine · again = older"},
      {"Ctrl+F", "search the journal"},
      {"/jump · /timeline", "jump to a user turn"},
      {"/page-flip", "send snaps the prompt to the top · toggle"},
      {"/btw <q>", "side question without interrupting"},
      {"/find [needle]", "search the journal"},
      {"/copy [N] [file]", "copy reply N (1 = latest) · or write it to a file"},
      {"quorle-remote", "OSC 52 → local clipboard (ssh / docker / kubectl)"},
      {"Ctrl+S", "save the selected block to a file"},
      {"/resume", "resume picker"},
      {"", ""},
      {"", "Journal · Simple scrollback (default · Tab to focus)"},
      {"Tab", "prompt ↔ journal focus"},
      {"↑ ↓ PageUp/Down", "select block · page by ten"},
      {"Shift+↑/↓ · ←/→", "previous / next user turn"},
      {"← →", "fold / unfold the selected block"},
      {"e", "expand the selected block"},
      {"Enter", "fold / unfold · open the viewer"},
      {"› / ▾", "folded / unfolded marks"},
      {"Space", "page down"},
      {"y", "copy selected block body (if any) · else type into prompt"},
      {"Y", "copy selected block summary · else type into prompt"},
      {"Ctrl+Y", "copy the selected block"},
      {"Type / Backspace", "back to the prompt with the key"},
      {"Mouse drag", "select journal text · copies on release"},
      {"click expand chip", "fold / unfold"},
      {"sticky header", "the current turn's prompt stays on top"},
      {"double-click user", "put the prompt back into the dock"},
      {"double-click other", "select a word"},
      {"triple-click", "select the line"},
      {"", ""},
      {"", "Journal · Vim scrollback (/vim · settings · pager.toml)"},
      {"j k", "select next / previous block"},
      {"h l", "fold / unfold"},
      {"e / r", "expand · raw markdown"},
      {"Space", "page down"},
      {"y / Y", "copy body / summary"},
      {"", "  (arrows still work as in Simple)"},
      {"", ""},
      {"", "Modes & panels"},
      {"Ctrl+N (2×)", "new session"},
      {"Ctrl+Q (2×)", "quit"},
      {"Ctrl+G", "background the turn · external editor when idle"},
      {"Shift+Tab", "cycle permission mode (Ask → Auto → Always)"},
      {"Alt+V", "cycle dev tempo (vibe → ship → auto)"},
      {"click dock chips", "route, mode and image chips"},
      {"click header combo", "model and route panels"},
      {"/vibe · /ship", "dev tempo by command"},
      {"y / a / n", "permission once / always / deny"},
      {"Ctrl+O", "always-approve toggle"},
      {"Ctrl+T", "todo views"},
      {"Ctrl+B / Ctrl+\\", "agent dashboard"},
      {"/dashboard", "agent dashboard · workers / background tasks"},
      {"", "  Dashboard: Tab list/compose · Enter send · Ctrl+S send+attach"},
      {"", "  Dashboard: [ ] cycle attach peer · multi-line peek when host.roster"},
      {"", "  Dashboard: j/k · x · Ctrl+X×2 · Ctrl+R rename · Ctrl+T pin"},
      {"", "  Dashboard: Ctrl+/ search (a:/s:/#) · Ctrl+G group · Esc step-back"},
      {"Esc post-cancel", "~1s grace — no accidental rewind after stop"},
      {"/extensions", "hooks · skills · plugins · MCP"},
      {"/docs · /tutorial", "handbook · first-run guide"},
      {"F2 / Ctrl+,", "settings"},
      {"Alt+O", "fast mode toggle"},
      {"Ctrl+L", "redraw the screen"},
      {"", "  /model · /settings · /provider · /todos · /parallel · /vim"},
      {"", ""},
      {"", "Paste & attach"},
      {"path / drag file", "becomes an @path token · images become chips"},
      {"long text", "saved under the config folder's pastes/ · sent as an @path token"},
      {"short text", "inserted into the draft"},
      {"Ctrl+Shift+P", "file quick-open · insert @path"},
      {"@ partial + Tab", "complete a project path"},
      {"", ""},
      {"", "Contract: docs/quorle-pager-interaction-contract.md"},
      {"", "Doctrine: docs/quorle-pager-primary-doctrine.md"},
      {"", "Parity:   docs/quorle-pager-parity-checklist.md"},
  };
  return r;
}

}  // namespace

std::string session_keys_text() {
  std::string out;
  for (const Row& row : rows()) {
    if (!out.empty()) out += '\n';
    if (row.key.empty()) {
      out += row.text;
      continue;
    }
    out += "  " + selection::pad_to_display_width(row.key, 19);
    out += row.text;
  }
  return out;
}

}  // namespace keys
