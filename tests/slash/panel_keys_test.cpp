/*
 * Feeds key codes to the panel key handler and checks its effects on the model, the status text
 * and the messages it sends. The tests set up a model by hand or through its own opening methods,
 * press keys through one helper, and compare what the helper captured with the wanted payloads.
 * State lives in the model between presses, so several helper calls on one model act as one
 * session, while each call returns just its own messages. The theme is the exception: it is
 * process-wide, so the test that changes it also puts it back.
 */
#include "slash/panel_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using model::PanelRow;
using termui::Key;
using termui::KeyCode;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

// Fills a row by position: id, label, value, kind, group, hint and one last field left empty. An
// empty label becomes "label", so tests that filter give their own labels to tell the rows apart.
PanelRow row(std::string id, std::string kind, std::string label = "", std::string hint = "") {
  return PanelRow{
      std::move(id), label.empty() ? "label" : std::move(label), "", std::move(kind), "", std::move(hint), ""};
}

// Places the panel straight into the model instead of opening it through a payload. Whatever
// opening would record besides the id and rows, such as the theme to restore, must be set by the
// test itself.
AppModel with_panel(std::string id, std::vector<PanelRow> rows) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = std::move(id);
  m.panel.rows = std::move(rows);
  return m;
}

// Presses the keys in order on the same model and returns what was sent meanwhile. The list is new
// on each call, so an earlier call's messages never appear in a later check.
std::vector<nlohmann::json> keys(AppModel& m, const std::vector<KeyCode>& codes) {
  std::vector<nlohmann::json> sent;
  {
    // The inner block ends the capture before the list is returned, so the capture no longer
    // refers to it when it leaves the function.
    P2aCapture cap(sent);
    for (const KeyCode& c : codes) panel_keys::handle_panel_key(m, c);
  }
  return sent;
}

KeyCode ch(char32_t c) { return KeyCode::Char(c); }

}  // namespace

// Pins how the key and the row's kind together choose the action word. Space shows it best: toggle
// on an action row, activate on a nav row, step_up on a step row. An empty kind acts like
// "action", while an info row sends nothing and explains itself in the status.
TEST(PanelKeys, ActivationSendsTheRowsActionWord) {
  struct Case {
    const char* kind;
    KeyCode code;
    const char* word;  // empty: nothing sent
  };
  const Case cases[] = {
      {"action", Key::Enter, "activate"}, {"action", ch('l'), "activate"}, {"action", ch(' '), "toggle"},
      {"nav", ch(' '), "activate"},       {"cycle", Key::Right, "toggle"}, {"cycle", Key::Left, "cycle_prev"},
      {"cycle", ch('h'), "cycle_prev"},   {"step", ch(' '), "step_up"},    {"step", ch('h'), "step_down"},
      {"", Key::Enter, "activate"},       {"info", Key::Enter, ""},
  };
  for (const Case& c : cases) {
    AppModel m = with_panel("model", {row("r1", c.kind)});
    const auto sent = keys(m, {c.code});
    // Looks at the first character: "" starts with the terminating zero, so that case takes the
    // branch that expects silence.
    if (*c.word) {
      ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"}) << c.kind;
      EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"panelId", "model"}, {"rowId", "r1"}, {"action", c.word}}));
      EXPECT_EQ(m.status, std::string(c.word) + "…");
    } else {
      EXPECT_TRUE(sent.empty()) << c.kind;
      EXPECT_EQ(m.status, "read-only · Enter on edit/model rows · Esc/← back · auto-save");
    }
  }
}

TEST(PanelKeys, MovingFilteringGoingBackAndClosing) {
  AppModel m = with_panel("model", {row("h", "header"), row("a", "action", "Alpha"), row("b", "action", "Beta"),
                                    row("c", "action", "Gamma")});
  // Row 0 is a header, so the walk starts on the first focusable row. Down and j then give 1, 2,
  // 3.
  m.panel.selected = 1;
  keys(m, {Key::Down, ch('j')});
  EXPECT_EQ(m.panel.selected, 3u);
  // From 3 the next focusable row is 1, because the wrap skips the header at 0. Only g, below,
  // lands on the header.
  keys(m, {ch('j')});  // wraps over the focusable rows
  EXPECT_EQ(m.panel.selected, 1u);
  keys(m, {ch('g')});  // the first row, focusable or not
  EXPECT_EQ(m.panel.selected, 0u);
  keys(m, {ch('G')});
  EXPECT_EQ(m.panel.selected, 3u);

  // j, k, g, l, h and Space keep their meaning: "jam" filters by "am".
  keys(m, {ch('j'), ch('A'), ch('M')});
  EXPECT_EQ(m.panel.filter, "AM");
  EXPECT_EQ(m.panel.selected, 3u);  // "Gamma", the first row shown
  keys(m, {Key::Backspace});
  EXPECT_EQ(m.panel.filter, "A");
  // Esc works in layers: with filter text present it only clears that, and the panel stays open
  // for the steps below.
  auto sent = keys(m, {Key::Esc});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.panel.filter, "");
  EXPECT_EQ(m.status, "filter cleared");

  // With an earlier panel, Esc goes back silently; on the last one it closes
  // and the notice names the panel closed.
  m.panel_stack = {m.panel};
  m.panel_stack.back().id = "provider";
  sent = keys(m, {Key::Esc});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.panel.id, "provider");
  // On an action row h means back, and with nothing left on the stack back means close. The notice
  // carries "provider", the id of the panel being closed, not the "model" panel left earlier.
  sent = keys(m, {ch('h')});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"panelId", "provider"}, {"rowId", "act:close"}, {"action", "close"}}));
  EXPECT_FALSE(m.panel_open());
  EXPECT_EQ(m.screen, Screen::Session);
}

// Inside a filter every printable key is text; arrows still move.
TEST(PanelKeys, InsideAFilterEveryLetterIsText) {
  AppModel palette = frozen_model();
  palette.open_command_palette();
  // k, j and the other motion letters are text here from the first press, because the palette
  // needs no "/" to start filtering.
  keys(palette, {ch('k'), ch('e'), ch('y'), ch('b'), ch('o'), ch('a'), ch('r'), ch('d')});
  EXPECT_EQ(palette.panel.filter, "keyboard");
  // The selection indexes the full row list, not the filtered one, so it can be used on the rows
  // directly while a filter hides some of them.
  EXPECT_EQ(palette.panel.rows[palette.panel.selected].id, "shortcut:keys");
  keys(palette, {ch(' '), ch('g'), ch('/'), ch('l'), ch('h')});
  EXPECT_EQ(palette.panel.filter, "keyboard g/lh");
  keys(palette, {Key::Esc});  // clears the filter; the palette still takes letters
  EXPECT_TRUE(palette.panel_open());
  keys(palette, {ch('j')});
  EXPECT_EQ(palette.panel.filter, "j");

  // Elsewhere "/" starts a filter, and Esc ends it: the letters are keys again.
  AppModel m = with_panel("model", {row("a", "action", "Alpha"), row("b", "action", "Jam"), row("c", "action", "Kim")});
  // The same letters that move or activate in this panel become text after "/", until Esc.
  keys(m, {ch('/')});
  EXPECT_EQ(m.status, "filter · type chars · Esc clear");
  const auto sent = keys(m, {ch('j'), ch('a'), ch('m'), ch(' ')});
  EXPECT_TRUE(sent.empty());  // Space typed, not activating
  EXPECT_EQ(m.panel.filter, "jam ");
  EXPECT_EQ(m.panel.selected, 1u);
  // Backspace takes off the trailing space. Up and Down then have just one shown row to move
  // through, so the selection stays at index 1.
  keys(m, {Key::Backspace, Key::Up, Key::Down});
  EXPECT_EQ(m.panel.filter, "jam");
  EXPECT_EQ(m.panel.selected, 1u);
  keys(m, {Key::Esc});
  EXPECT_EQ(m.panel.filter, "");
  // Clearing the filter kept the selection on row 1, so j now moves to 2 and adds no text.
  keys(m, {ch('j')});
  EXPECT_EQ(m.panel.selected, 2u);
  EXPECT_EQ(m.panel.filter, "");
  // No text has been typed here, so typing mode has to be tracked apart from the filter string.
  // Otherwise this Esc would find nothing to clear and would close the panel.
  keys(m, {ch('/'), Key::Esc});  // an empty filter ends as well, the panel stays
  EXPECT_TRUE(m.panel_open());
  EXPECT_FALSE(m.panel.typing_filter);

  // In the queue panel x filters instead of removing.
  AppModel q = with_panel("prompt-queue", {row("queue:abc", "action")});
  // Outside a filter x on such a row sends a remove message, so an empty list shows that the
  // filter took the key first.
  EXPECT_TRUE(keys(q, {ch('/'), ch('x')}).empty());
  EXPECT_EQ(q.panel.filter, "x");
}

// A jump row carries its target block in its id. A valid number selects that block and closes the
// panel without a message; an invalid one leaves both panel and selection alone. One leading plus
// is accepted, two are not, and neither are a minus, trailing letters, no digits or a number too
// large for the index: the twenty nines exceed the 64-bit maximum of 18446744073709551615.
TEST(PanelKeys, JumpRowsAndThePalettesDashboardRow) {
  struct Case {
    const char* id;
    // No value means the jump must be refused.
    std::optional<std::size_t> selected;
  } cases[] = {
      {"jump:12", 12},
      {"jump:+12", 12},
      {"jump:0", 0},
      {"jump:-3", std::nullopt},
      {"jump:", std::nullopt},
      {"jump:++1", std::nullopt},
      {"jump:99999999999999999999", std::nullopt},
      {"jump:12x", std::nullopt},
  };
  for (const auto& c : cases) {
    AppModel m = with_panel("jump", {row(c.id, "action")});
    // At least 20 blocks exist, so index 12 is a real target.
    for (int i = 0; i < 20; ++i) m.push_system("block " + std::to_string(i));
    // A start value that no valid case jumps to, so a refused jump can be told from a jump to 0 or
    // 12.
    m.selected = 5;
    EXPECT_TRUE(keys(m, {Key::Enter}).empty()) << c.id;
    EXPECT_EQ(m.panel_open(), !c.selected) << c.id;
    EXPECT_EQ(m.selected, c.selected.value_or(5)) << c.id;
  }

  AppModel m = frozen_model();
  m.open_command_palette();
  // The h is typed as text here, although in other panels it goes back.
  keys(m, {ch('d'), ch('a'), ch('s'), ch('h')});
  ASSERT_EQ(m.panel.rows[m.panel.selected].id, "shortcut:dashboard");
  EXPECT_TRUE(keys(m, {Key::Enter}).empty());
  EXPECT_FALSE(m.panel_open());
  EXPECT_TRUE(m.dashboard_open);
  EXPECT_EQ(m.status, "Agent Dashboard");
}

// Moving over theme rows applies each theme at once as a preview. Esc returns to the remembered
// name, while Enter keeps the new theme and forgets that name.
TEST(PanelKeys, ThemePreviewIsUndoneUnlessApplied) {
  // Copied into a string of its own, because the current theme changes below while this name is
  // still needed.
  const std::string before(theme::theme_name());
  AppModel m = with_panel("theme", {row("theme:set:light", "action"), row("theme:set:tokyonight", "action")});
  // This is the name Esc goes back to. It is set by hand because the panel was not opened in the
  // usual way.
  m.theme_before_preview = before;
  keys(m, {Key::Down});
  EXPECT_EQ(theme::theme_name(), "tokyonight");
  EXPECT_EQ(m.status, "preview · tokyonight · Enter apply · Esc restore");
  keys(m, {Key::Esc});
  EXPECT_EQ(theme::theme_name(), before);
  EXPECT_FALSE(m.panel_open());

  AppModel applied = with_panel("theme", {row("theme:set:light", "action")});
  applied.theme_before_preview = before;
  const auto sent = keys(applied, {Key::Enter});
  EXPECT_EQ(theme::theme_name(), "light");
  // With the remembered name gone, closing the panel later has nothing to restore over the applied
  // theme.
  EXPECT_FALSE(applied.theme_before_preview);
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});  // the engine hears the choice too
  // Puts the process-wide theme back for tests that run later in the same process.
  theme::set_theme_name(before);
}

// Rows in the queue and palette panels lead to messages of their own instead of the general panel
// action. The id's prefix is cut off first: "queue:abc" sends id "abc", and "command:model"
// becomes the line "/model".
TEST(PanelKeys, PagerPanelsActThemselves) {
  AppModel q = with_panel("prompt-queue", {row("queue:empty", "info"), row("queue:abc", "action")});
  auto sent = keys(q, {ch('x')});  // the placeholder row: nothing
  EXPECT_TRUE(sent.empty());
  q.panel.selected = 1;
  // The keys run on one model, so x and u must leave the panel open and the row in place for Enter
  // to act on it. Enter then closes the panel.
  sent = keys(q, {ch('x'), ch('u'), Key::Enter});
  ASSERT_EQ(types_of(sent),
            (std::vector<std::string>{"prompt.queue.remove", "prompt.queue.move", "session.interject"}));
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"id", "abc"}}));
  EXPECT_EQ(sent[1]["payload"], (nlohmann::json{{"direction", -1}, {"id", "abc"}}));
  EXPECT_EQ(sent[2]["payload"], (nlohmann::json{{"id", "abc"}}));
  EXPECT_EQ(q.status, "send now…");
  EXPECT_FALSE(q.panel_open());

  AppModel palette = with_panel("command-palette", {row("command:model", "action"), row("other", "action")});
  sent = keys(palette, {Key::Enter});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"slash.command"});
  EXPECT_EQ(sent[0]["payload"]["raw"], "/model");
  EXPECT_FALSE(palette.panel_open());
  // The pager's own words run in the pager.
  palette = with_panel("command-palette", {row("command:help", "action")});
  EXPECT_TRUE(keys(palette, {Key::Enter}).empty());
  EXPECT_EQ(palette.status, "help");
  EXPECT_FALSE(palette.panel_open());

  AppModel hint = with_panel("model", {row("r", "action", "Row", "what this row does")});
  // On a row that is not editable, i shows the hint and must not start a filter with that letter.
  keys(hint, {ch('i')});
  EXPECT_EQ(hint.status, "what this row does");
  EXPECT_EQ(hint.panel.filter, "");
}

namespace {

// Like row, but with a value to edit. The label comes from the id, so status texts can be
// predicted, and the id is copied rather than moved because it is used twice.
PanelRow field(std::string id, std::string kind, std::string value, std::string hint = "") {
  return PanelRow{id, "L:" + id, std::move(value), std::move(kind), "", std::move(hint), ""};
}

}  // namespace

TEST(PanelKeys, EditingARowAndSavingIt) {
  struct Case {
    const char* panel;
    std::vector<KeyCode> codes;
    // Compared as text. The JSON library sorts object keys, so the literal must list them
    // alphabetically.
    const char* payload;  // the "panel.action" payload as sent
    const char* status;
    // Whether the model should be left waiting to edit the next field when the panel is refreshed.
    bool next;
  };
  const Case cases[] = {
      // Enter begins the edit on the shown value; typing replaces it...
      {"settings",
       {Key::Enter, ch('h'), ch('!'), Key::Enter},
       R"({"action":"set","panelId":"settings","rowId":"edit:url","value":"h!"})",
       "saved · stay on row",
       false},
      // ...and Backspace edits it from its end, so typing then appends.
      {"settings",
       {Key::Enter, Key::Backspace, ch('b'), ch('c'), Key::Enter},
       R"({"action":"set","panelId":"settings","rowId":"edit:url","value":"http://bc"})",
       "saved · stay on row",
       false},
      // Typing on the row starts an empty edit with that character; spaces stay.
      {"settings",
       {ch('x'), ch(' '), Key::Enter},
       R"({"action":"set","panelId":"settings","rowId":"edit:url","value":"x "})",
       "saved · stay on row",
       false},
      // i seeds the buffer; Backspace removes its last character.
      {"settings",
       {ch('i'), Key::Backspace, Key::Enter},
       R"({"action":"set","panelId":"settings","rowId":"edit:url","value":"http://"})",
       "saved · stay on row",
       false},
      // A form panel moves on to the next field once the engine answers.
      {"config-edit-x",
       {Key::Enter, Key::Enter},
       R"({"action":"set","panelId":"config-edit-x","rowId":"edit:url","value":"http://a"})",
       "saving · next field…",
       true},
      {"provider-create",
       {Key::Enter, Key::Enter},
       R"({"action":"set","panelId":"provider-create","rowId":"edit:url","value":"http://a"})",
       "saving · next field…",
       true},
  };
  for (const Case& c : cases) {
    // The kind is plain "action", so here the "edit:" in the id makes Enter begin an edit instead
    // of sending activate.
    AppModel m = with_panel(c.panel, {field("edit:url", "action", "http://a")});
    const auto sent = keys(m, c.codes);
    ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"}) << c.payload;
    EXPECT_EQ(sent[0]["payload"].dump(), c.payload);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.panel_edit_next, c.next);
    // Holds for form panels too: the old edit ends on saving, and the next one begins only with
    // the refreshed panel.
    EXPECT_FALSE(m.panel_edit);
  }
}

// The stored secret is not copied into the edit buffer, so unlike other rows there is no old value
// to extend.
TEST(PanelKeys, SecretRowsStartEmptyAndEscCancels) {
  AppModel m = with_panel("settings", {field("apiKey", "edit", "sk-live-1234567890abcdef")});
  keys(m, {Key::Enter});
  ASSERT_TRUE(m.panel_edit);
  EXPECT_TRUE(m.panel_edit->secret);
  EXPECT_EQ(m.panel_edit->buffer, "");
  EXPECT_EQ(m.status, "in-row · L:apiKey · type/paste · Enter next · Esc");
  // Esc drops the typed letter and ends the edit only; the panel stays open.
  const auto sent = keys(m, {ch('s'), Key::Esc});
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(m.panel_edit);
  EXPECT_EQ(m.status, "edit cancelled");
  EXPECT_TRUE(m.panel_open());
}

// Typing 1 replaces "one", and Tab saves "1" and skips the info row to reach "b". The second Tab
// sends "two" although it was not changed, then opens the edit on "edit:c" at index 3.
TEST(PanelKeys, TabSavesAndEditsTheNextEditableRow) {
  AppModel m = with_panel("provider-form-a", {field("edit:a", "action", "one"), field("note", "info", ""),
                                              field("b", "input", "two"), field("edit:c", "action", "three")});
  const auto sent = keys(m, {Key::Enter, ch('1'), Key::Tab, Key::Tab});
  ASSERT_EQ(types_of(sent), (std::vector<std::string>{"panel.action", "panel.action"}));
  EXPECT_EQ(sent[0]["payload"]["value"], "1");
  EXPECT_EQ(sent[1]["payload"]["rowId"], "b");
  EXPECT_FALSE(m.panel_edit_next);  // Tab never waits for the engine
  ASSERT_TRUE(m.panel_edit);
  EXPECT_EQ(m.panel_edit->row_id, "edit:c");
  EXPECT_EQ(m.panel.selected, 3u);
  EXPECT_EQ(m.status, "next field · type/paste · Enter/Tab · Esc");
}

// A shown value is replaced by what is typed, or edited from its end.
TEST(PanelKeys, AShownValueIsReplacedByTypingOrEditedByBackspace) {
  struct Case {
    std::vector<KeyCode> codes;
    const char* buffer;
  } cases[] = {
      {{Key::Enter, ch('4'), ch('5')}, "45"},
      {{ch('i'), ch('4'), ch('5')}, "45"},
      {{Key::Enter, Key::Backspace, ch('5')}, "35"},
      {{Key::Enter, Key::Backspace, Key::Backspace, Key::Backspace}, ""},
      {{ch('7')}, "7"},  // typed on the row: a fresh edit
  };
  for (const auto& c : cases) {
    AppModel m = with_panel("settings", {field("edit:timeout", "edit", "30")});
    keys(m, c.codes);
    ASSERT_TRUE(m.panel_edit) << c.buffer;
    EXPECT_EQ(m.panel_edit->buffer, c.buffer);
  }
  // A paste replaces the value too; what is typed after it appends.
  AppModel m = with_panel("settings", {field("edit:timeout", "edit", "30")});
  keys(m, {Key::Enter});
  // The line break at the end of the paste is dropped. The paste also ends the replacing state, so
  // the 0 typed next makes "600" and not "0".
  EXPECT_TRUE(m.apply_panel_edit_paste("60\n"));
  keys(m, {ch('0')});
  EXPECT_EQ(m.panel_edit->buffer, "600");
}

TEST(PanelKeys, QueuedFollowUpEdits) {
  AppModel m = with_panel("prompt-queue", {row("queue:q1", "action")});
  // The edit text comes from this queue entry, found by the row id without its "queue:" prefix;
  // the row itself only holds a placeholder label.
  m.prompt_queue = {model_prompt::PromptQueueItem{"q1", "old text"}};
  keys(m, {ch('e')});
  ASSERT_TRUE(m.panel_edit);
  // A queued prompt is text to go on with: typing appends to it.
  EXPECT_EQ(*m.panel_edit, (model::PanelEditState{"queue:q1", "Edit queued follow-up", "old text", false, false}));
  EXPECT_EQ(m.status, "edit queue · Enter save · Esc cancel");
  // Saving trims both ends, and the local queue takes the new text at once instead of waiting for
  // the engine's answer.
  m.panel_edit->buffer = "  new text  ";
  auto sent = keys(m, {Key::Enter});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"prompt.queue.edit"});
  EXPECT_EQ(sent[0]["payload"].dump(), R"({"id":"q1","text":"new text"})");
  EXPECT_EQ(m.prompt_queue[0].text, "new text");
  EXPECT_EQ(m.status, "queued follow-up updated");

  keys(m, {ch('e')});
  // Blanks trim to nothing. That counts as a cancel, so an edit can't empty a queued prompt.
  m.panel_edit->buffer = "   ";
  sent = keys(m, {Key::Enter});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.status, "edit cancelled · empty text");
  EXPECT_EQ(m.prompt_queue[0].text, "new text");
}

// Second half of saving in a form: with the waiting flag set, a refresh of the same panel begins
// editing the row at selectedIndex and clears the flag. A later refresh then does not start an
// edit because of this save.
TEST(PanelKeys, AFormRefreshEditsTheSelectedField) {
  AppModel m = frozen_model();
  m.open_panel_from_payload(nlohmann::json{{"id", "mcp-form"}, {"rows", {{{"id", "edit:name"}, {"kind", "edit"}}}}});
  m.panel_edit_next = true;
  m.open_panel_from_payload(nlohmann::json{
      {"id", "mcp-form"},
      {"selectedIndex", 1},
      {"rows", {{{"id", "edit:name"}, {"kind", "edit"}}, {{"id", "edit:cmd"}, {"kind", "edit"}, {"value", "npx s"}}}}});
  ASSERT_TRUE(m.panel_edit);
  EXPECT_EQ(m.panel_edit->row_id, "edit:cmd");
  EXPECT_EQ(m.panel_edit->buffer, "npx s");
  EXPECT_FALSE(m.panel_edit_next);
  EXPECT_EQ(m.status, "editing · type/paste · Enter next · Esc");
}

// While a permission request is pending, a panel from the engine is put aside rather than opened
// over it. Promotion opens the panel once no request is left, so the request must be cleared
// before that call.
TEST(PanelKeys, APanelSentDuringARequestOpensWhenItEnds) {
  AppModel m = frozen_model();
  m.pending_permission = permission::PendingPermission{};
  m.pending_permission->request_id = "r1";
  m.pending_permission->tool = "Bash";
  m.open_panel_from_payload(nlohmann::json{{"id", "settings"}, {"rows", {{{"id", "a"}, {"kind", "action"}}}}});
  EXPECT_FALSE(m.panel_open());
  m.pending_permission.reset();
  m.promote_next_permission();
  EXPECT_EQ(m.panel.id, "settings");
  EXPECT_TRUE(m.panel_overlay);
  EXPECT_TRUE(m.deferred_panel_opens.empty());
}

TEST(PanelKeys, LeftOnAnEditableRowClosesWithOneNotice) {
  AppModel m = with_panel("model", {field("edit:a", "action", "x")});
  const auto sent = keys(m, {Key::Left});
  // Comparing the full list of types also rules out a second close notice.
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"panelId", "model"}, {"rowId", "act:close"}, {"action", "close"}}));
}
