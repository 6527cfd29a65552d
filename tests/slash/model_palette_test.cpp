/*
 * Covers the command palette and the read-only shortcuts panel, from the rows they hold to what
 * Enter, Esc and the opening chords do. The palette puts its fixed shortcuts before commands taken
 * from slash_catalog, so the tests fill the catalog and then open the palette again. Enter passes
 * through panel_keys::handle_panel_key, which acts on the selected row by changing the model,
 * sending a message or both. The last test goes one level up, through input::handle_key, to check
 * which panel a chord opens.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "slash/panel_keys.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  return m;
}

KeyEvent ctrl(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Ctrl}; }

// Enter on the palette row with this id.
std::vector<nlohmann::json> activate(AppModel& m, const std::string& id) {
  // Opens the palette itself, so callers need no panel of their own. If no row has the id, the
  // selection stays where opening put it and Enter runs that row, so a misspelt id shows up as the
  // wrong action.
  m.open_command_palette();
  for (std::size_t i = 0; i < m.panel.rows.size(); ++i)
    if (m.panel.rows[i].id == id) m.panel.selected = i;
  // Recording starts after the palette is open, so the result holds just what Enter sent.
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    panel_keys::handle_panel_key(m, KeyCode(Key::Enter));
  }
  return sent;
}

}  // namespace

// Without a catalog the palette is the eleven shortcuts alone. With 100 catalog entries it stops
// at 80 of them, giving 11 + 80 = 91 rows.
TEST(CommandPalette, ElevenShortcutsThenAtMostEightyCatalogCommands) {
  AppModel m = session();
  m.open_command_palette();
  EXPECT_EQ(m.screen, Screen::Panel);
  EXPECT_EQ(m.panel.id, "command-palette");
  EXPECT_EQ(m.panel.title, "Command palette");
  EXPECT_EQ(m.panel.tip, "Type to filter · Enter run · Esc close");
  ASSERT_EQ(m.panel.rows.size(), 11u);
  EXPECT_EQ(m.panel.rows[0],
            (model::PanelRow{"shortcut:files", "Open file…", "/files", "action", "Actions", "insert @path", ""}));
  EXPECT_EQ(m.panel.rows[3].value, "Ctrl+B / Ctrl+\\");
  EXPECT_EQ(m.panel.rows[10].id, "shortcut:keys");

  for (int i = 0; i < 100; ++i)
    m.slash_catalog.push_back({"/cmd" + std::to_string(i), "does " + std::to_string(i), "local"});
  // Extra leading slashes are removed: the id gets the bare name and the label exactly one slash.
  m.slash_catalog[0].name = "//resume-claude";
  m.open_command_palette();
  ASSERT_EQ(m.panel.rows.size(), 91u);
  EXPECT_EQ(m.panel.rows[11],
            (model::PanelRow{"command:resume-claude", "/resume-claude", "", "action", "Commands", "does 0", ""}));
  // The last row, 90, is catalog entry 90 - 11 = 79.
  EXPECT_EQ(m.panel.rows[90].id, "command:cmd79");
}

// Two panels are opened from payloads so that the first waits on the stack. Were the stack not
// emptied, Esc in the palette could lead back to a panel instead of the session.
TEST(CommandPalette, ReplacesAnEnginePanelSoEscReturnsToTheSession) {
  AppModel m = session();
  const nlohmann::json rows = nlohmann::json::array({{{"id", "r"}, {"label", "row"}}});
  m.open_panel_from_payload(nlohmann::json{{"id", "one"}, {"rows", rows}});
  m.open_panel_from_payload(nlohmann::json{{"id", "two"}, {"rows", rows}});
  ASSERT_FALSE(m.panel_stack.empty());
  m.status = "kept";
  m.open_command_palette();
  EXPECT_TRUE(m.panel_stack.empty());
  // Opening the palette must not write over the status.
  EXPECT_EQ(m.status, "kept");
  {
    // Catches whatever closing the panel may send; the messages themselves are not checked here.
    std::vector<nlohmann::json> sent;
    P2aCapture cap(sent);
    panel_keys::handle_panel_key(m, KeyCode(Key::Esc));
  }
  EXPECT_FALSE(m.panel_open());
  EXPECT_EQ(m.screen, Screen::Session);
}

// Each row starts from a new session, because the one before may have left a panel, a search or a
// picker open.
TEST(CommandPalette, ShortcutRowsAct) {
  AppModel m = session();
  auto sent = activate(m, "shortcut:model");
  ASSERT_EQ(sent.size(), 1u);
  // The row is sent as the slash command it stands for, with "palette" as its source.
  EXPECT_EQ(sent[0]["payload"].dump(), R"({"command":"model","raw":"/model","source":"palette"})");
  EXPECT_FALSE(m.panel_open());

  // The resume list it asks for may open the picker from the session.
  m = session();
  sent = activate(m, "shortcut:sessions");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"].dump(), R"({"command":"resume","raw":"/resume","source":"palette"})");
  // Asking for the list sets this flag, and the reply applied next then opens the picker over the
  // session.
  EXPECT_TRUE(m.resume_list_requested);
  m.apply_a2p("resume.list", {{"sessions", {{{"id", "a"}}}}});
  EXPECT_EQ(m.screen, Screen::ResumePicker);

  m = session();
  sent = activate(m, "shortcut:queue");
  // This row does two things: it sends the request and opens the queue panel without waiting for a
  // reply.
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"prompt.queue.open"});
  EXPECT_EQ(m.panel.id, "prompt-queue");

  m = session();
  activate(m, "shortcut:keys");
  EXPECT_EQ(m.panel.id, "shortcuts");

  m = session();
  // Find and file open work entirely on the model, so nothing may be sent.
  EXPECT_TRUE(activate(m, "shortcut:find").empty());
  EXPECT_TRUE(m.search_active);
  EXPECT_FALSE(m.panel_open());

  m = session();
  EXPECT_TRUE(activate(m, "shortcut:files").empty());
  EXPECT_TRUE(m.file_quick_open);
}

TEST(ShortcutsPanel, TwentyReadOnlyRows) {
  AppModel m = session();
  m.open_shortcuts_panel();
  EXPECT_EQ(m.panel.id, "shortcuts");
  EXPECT_EQ(m.panel.subtitle, "session controls");
  EXPECT_EQ(m.panel.tip, "Esc close · /keys full reference");
  // The rows are addressed by index below, so inserting one moves the numbers and also the ids,
  // which contain the index, as in "help:8".
  ASSERT_EQ(m.panel.rows.size(), 20u);
  EXPECT_EQ(m.panel.rows[8], (model::PanelRow{"help:8", "Agent Dashboard", "Ctrl+B / Ctrl+\\ · /dashboard", "info",
                                              "Keyboard shortcuts", "", ""}));
  EXPECT_EQ(m.panel.rows[19].label, "Delete session");
  // What the mended rows say: the dashboard pins with p, deletion is armed by Delete.
  EXPECT_EQ(m.panel.rows[10].value, "p (journal focus) / Ctrl+R");
  EXPECT_EQ(m.panel.rows[19].value, "/delete · resume picker Delete then y");
  // The panel shows 40 columns of a value: every value fits whole.
  for (const auto& row : m.panel.rows) EXPECT_LE(selection::str_display_width(row.value), 40u) << row.value;
}

TEST(PaletteKeys, CtrlPOpensThePaletteAndCtrlXTheShortcutsWithoutTyping) {
  AppModel m = session();
  input::handle_key(m, ctrl(U'p'));
  EXPECT_EQ(m.panel.id, "command-palette");
  // The chord must not leave its letter in the draft.
  EXPECT_EQ(m.input, "");

  // Ctrl+X and Ctrl+. are two chords for the same action.
  for (char32_t c : {U'x', U'.'}) {
    AppModel s = session();
    input::handle_key(s, ctrl(c));
    EXPECT_EQ(s.panel.id, "shortcuts");
    EXPECT_EQ(s.input, "");
    // With the context panel open the same chord closes it instead.
    AppModel c2 = session();
    // The open context panel takes the chord first: it closes, and no shortcuts panel appears in
    // the same key press.
    c2.context_panel_open = true;
    input::handle_key(c2, ctrl(c));
    EXPECT_FALSE(c2.context_panel_open);
    EXPECT_FALSE(c2.panel_open());
  }
}
