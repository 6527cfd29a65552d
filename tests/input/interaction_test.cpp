// The composer chips as controls, the tempo key and the header's combo box:
// what each press sends (exact p2a lines and sources), the local cycles, and
// the presses that are not theirs.

#include "input/interaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "input/handle_key.hpp"
#include "input/mouse_routing.hpp"
#include "permission/permission.hpp"
#include "screen/draw.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "termui/test_backend.hpp"

using nlohmann::json;
using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;
using termui::Rect;

namespace {

MouseEvent press(std::uint16_t x, std::uint16_t y, MouseButton b = MouseButton::Left, MouseKind k = MouseKind::Down) {
  return {k, b, x, y};
}

model::AppModel chip_model(std::string locale = "en") {
  auto m = frozen_model();
  m.screen = Screen::Session;
  m.locale = std::move(locale);
  m.route.mode = "default";
  // "fast" is not in the vibe, ship, auto cycle; the first step from it goes to ship.
  m.route.dev_tempo = "fast";
  // Set by hand, so no draw is needed. On row 20 the chips cover columns 2-7, 9-13, 15-20, 22-26,
  // 28-32 and 34-36, with one-cell gaps. The route title spans 2-41 and so lies under them: a chip
  // must win over the title. "odd" is a name without a message of its own.
  m.composer_chip_hits = {{Rect{2, 20, 6, 1}, "combo"},  {Rect{9, 20, 5, 1}, "tempo"}, {Rect{15, 20, 6, 1}, "effort"},
                          {Rect{22, 20, 5, 1}, "track"}, {Rect{28, 20, 5, 1}, "mode"}, {Rect{34, 20, 3, 1}, "odd"}};
  m.route_title_rect = Rect{2, 20, 40, 1};
  return m;
}

// raw is the command with its slash: "model" gives "/model". Payloads are compared whole, so a new
// field must be added here too.
json slash(const char* command, const char* source) {
  return {{"command", command}, {"raw", std::string("/") + command}, {"source", source}};
}

// Sends one event and returns (acted, the p2a lines as type and payload).
std::pair<bool, std::vector<json>> run(model::AppModel& m, const MouseEvent& e) {
  std::vector<json> sent;
  bool acted = false;
  {
    test_support::P2aCapture capture(sent);
    acted = interaction::handle_composer_chip_mouse(m, e);
  }
  std::vector<json> out;
  // A brace list of a string and an object becomes a two-element JSON array, the same shape as the
  // expected values in the table. Other fields of the line are left out of the comparison.
  for (const json& line : sent) out.push_back({line["type"], line["payload"]});
  return {acted, out};
}

}  // namespace

TEST(ComposerChips, EachChipSendsItsMessage) {
  struct Case {
    std::uint16_t x;
    json sent;
    const char* status;
    bool awaiting;
  };
  // Presses at 15 and 28 are on a chip's first cell, 26 and 36 on its last, which pins the edges.
  // Column 36 belongs to the unknown name "odd" and gets the same message as the bare title at 40.
  const Case cases[] = {
      {3, {"slash.command", slash("model", "composer-chip-combo")}, "model combo · /model", true},
      {10, {"tempo.cycle", json::object()}, "tempo · ship · click again or Alt+V to cycle", false},
      {15, {"slash.command", slash("effort", "composer-chip-effort")}, "effort · /effort", true},
      {26, {"slash.command", slash("provider", "composer-chip-track")}, "official/own key · /provider", true},
      {28, {"permission.cycle", json::object()}, "mode · auto · click again or Shift+Tab to cycle", false},
      {36, {"slash.command", slash("model", "composer-route")}, "model · click", true},
      // On the route title between chips.
      {40, {"slash.command", slash("model", "composer-route")}, "model · click", true},
  };
  for (const Case& c : cases) {
    // A fresh model for each case: a press changes mode, tempo, status or the awaiting flag, which
    // would carry into the next.
    auto m = chip_model();
    const auto [acted, sent] = run(m, press(c.x, 20));
    EXPECT_TRUE(acted) << c.x;
    EXPECT_EQ(sent, std::vector<json>{c.sent}) << c.x;
    EXPECT_EQ(m.status, c.status) << c.x;
    EXPECT_EQ(m.awaiting_slash, c.awaiting) << c.x;
  }
}

TEST(ComposerChips, ModeAndTempoCycleLocallyWithAFlash) {
  // One model takes the presses in a row, so each step starts from the last: default, auto,
  // bypassPermissions and back to default. The stored value differs from the shown word:
  // bypassPermissions reads always-approve and default reads normal.
  auto m = chip_model();
  const std::tuple<const char*, const char*, const char*> modes[] = {
      {"auto", "Mode → auto", "mode · auto · click again or Shift+Tab to cycle"},
      {"bypassPermissions", "Mode → always-approve", "mode · always-approve · click again or Shift+Tab to cycle"},
      {"default", "Mode → normal", "mode · normal · click again or Shift+Tab to cycle"},
  };
  for (const auto& [mode, toast, status] : modes) {
    run(m, press(30, 20));
    EXPECT_EQ(m.route.mode, mode);
    EXPECT_EQ(m.toast, toast);
    EXPECT_EQ(m.status, status);
    EXPECT_EQ(m.flash_kind, "mode");
  }
  const std::pair<const char*, const char*> tempos[] = {
      {"ship", "Tempo → ship"}, {"auto", "Tempo → auto"}, {"vibe", "Tempo → vibe"}};
  for (const auto& [tempo, toast] : tempos) {
    // Column 9 is the tempo chip. From "fast" the steps are ship, auto, vibe, and the label field
    // must move with the value.
    run(m, press(9, 20));
    EXPECT_EQ(m.route.dev_tempo, tempo);
    EXPECT_EQ(m.route.dev_tempo_label, tempo);
    EXPECT_EQ(m.toast, toast);
  }
  // The flash and the status follow the locale.
  auto zh = chip_model("zh-CN");
  run(zh, press(30, 20));
  EXPECT_EQ(zh.toast, "权限 → auto");
  EXPECT_EQ(zh.status, "权限 · auto · 再点或 Shift+Tab 切换");
  auto ja = chip_model("ja");
  run(ja, press(9, 20));
  EXPECT_EQ(ja.toast, "テンポ → ship");
  EXPECT_EQ(ja.status, "テンポ · ship · もう一度クリックか Alt+V で切替");
  run(ja, press(3, 20));
  EXPECT_EQ(ja.status, "モデル構成 · /model");
}

// A chip reads like a label: resting the pointer on one says what a click on
// it does, before anything is clicked.
TEST(ComposerChips, HoverSaysWhatAClickDoes) {
  auto m = chip_model();
  const std::pair<std::uint16_t, const char*> cases[] = {
      {30, "mode chip · click cycles normal → auto → always-approve · Shift+Tab"},
      {10, "tempo chip · click cycles vibe → ship → auto · Alt+V"},
      {16, "effort chip · click opens /effort"},
      {3, "model chip · click opens /model"},
  };
  for (const auto& [x, status] : cases) {
    // Hover goes through route_mouse, not the chip handler used by run(). Each position is on a
    // different chip from the one before, so each counts as entering one.
    input::route_mouse(m, press(x, 20, MouseButton::Left, MouseKind::Moved));
    EXPECT_EQ(m.status, status) << x;
  }
  // Moving on within the same chip says nothing new.
  m.status = "kept";
  input::route_mouse(m, press(4, 20, MouseButton::Left, MouseKind::Moved));
  EXPECT_EQ(m.status, "kept");
}

TEST(ComposerChips, OtherEventsAndCellsAreNotTheirs) {
  auto m = chip_model();
  // In turn: wrong button, release, drag, a column past the title's last cell 41, and the row
  // above. A false result leaves the event to other handlers, so nothing may be sent or written.
  for (const MouseEvent& e : {press(3, 20, MouseButton::Right), press(3, 20, MouseButton::Left, MouseKind::Up),
                              press(3, 20, MouseButton::Left, MouseKind::Drag), press(50, 20), press(3, 19)}) {
    const auto [acted, sent] = run(m, e);
    EXPECT_FALSE(acted);
    EXPECT_TRUE(sent.empty());
  }
  EXPECT_EQ(m.status, "");
  // A chip opens its command while a turn runs: these commands are awaited,
  // never refused as a busy turn.
  m.running = true;
  const auto [acted, sent] = run(m, press(3, 20));
  EXPECT_TRUE(acted);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(m.awaiting_slash);
}

TEST(ComposerChips, APressOnAChipOfTheDrawnDockIsRouted) {
  auto m = frozen_model();
  m.screen = Screen::Session;
  m.locale = "en";
  m.route.model = "sonnet";
  m.route.mode = "default";
  // draw() works on this model and fills composer_chip_hits, so the press below uses a drawn
  // position instead of the hand-made ones. Drawing, hit list and routing are tested as one path.
  termui::test_backend::render(100, 30, [&](termui::Frame& f) { screen::draw(f, m); });
  const auto mode = std::find_if(m.composer_chip_hits.begin(), m.composer_chip_hits.end(),
                                 [](const auto& hit) { return hit.second == "mode"; });
  ASSERT_NE(mode, m.composer_chip_hits.end());
  std::vector<json> sent;
  {
    test_support::P2aCapture capture(sent);
    input::route_mouse(m, press(mode->first.x, mode->first.y));
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "permission.cycle");
  EXPECT_EQ(m.route.mode, "auto");
}

TEST(TempoKey, AltVCyclesOnlyOnAFreeSessionScreen) {
  using termui::KeyCode;
  using termui::KeyModifiers;
  struct Case {
    const char* name;
    std::function<void(model::AppModel&)> setup;
    char32_t ch;
    KeyModifiers mods;
    bool handled;
  };
  const Case cases[] = {
      {"Alt+v", [](model::AppModel&) {}, U'v', KeyModifiers::Alt, true},
      {"Alt+Shift+V", [](model::AppModel&) {}, U'V', KeyModifiers::Alt | KeyModifiers::Shift, true},
      {"plain v", [](model::AppModel&) {}, U'v', KeyModifiers::None, false},
      {"Ctrl+v", [](model::AppModel&) {}, U'v', KeyModifiers::Ctrl, false},
      {"completions", [](model::AppModel& m) { m.completions = {"/help"}; }, U'v', KeyModifiers::Alt, false},
      // A request waiting for the user to turn to it leaves the prompt's keys as they are.
      {"request waiting",
       [](model::AppModel& m) {
         m.pending_permission = permission::PendingPermission{"r1", "Bash", "ls", {}, true};
       },
       U'v', KeyModifiers::Alt, true},
      {"home screen", [](model::AppModel& m) { m.screen = Screen::Home; }, U'v', KeyModifiers::Alt, false},
  };
  for (const Case& c : cases) {
    auto m = chip_model();
    m.status = "before";
    c.setup(m);
    std::vector<json> sent;
    bool handled = false;
    {
      test_support::P2aCapture capture(sent);
      // Called directly, so the checks for completions and screen are made by handle_tempo_key()
      // itself, whatever handle_key() does before it.
      handled = interaction::handle_tempo_key(m, KeyCode::Char(c.ch), c.mods);
    }
    EXPECT_EQ(handled, c.handled) << c.name;
    EXPECT_EQ(sent.size(), c.handled ? 1u : 0u) << c.name;
    // A key that is not handled must leave no trace: no line, no tempo step, no toast, the old
    // status.
    EXPECT_EQ(m.route.dev_tempo, c.handled ? "ship" : "fast") << c.name;
    // The key sets no status of its own: only the flash's.
    EXPECT_EQ(m.toast, c.handled ? "Tempo → ship" : "") << c.name;
    EXPECT_EQ(m.status, c.handled ? "Tempo → ship" : "before") << c.name;
  }
}

TEST(HeaderCombo, TheBoxLiesOnTheSecondRow) {
  auto m = frozen_model();
  m.route.model = "opus";
  EXPECT_FALSE(interaction::header_combo_hitbox(m, Rect{0, 0, 80, 1}));
  // The box takes the area's x, the row below its top, and a width capped at the area's width less
  // two but at least one: 7 gives 5, 4 gives 2, 1 gives 1.
  EXPECT_EQ(interaction::header_combo_hitbox(m, Rect{3, 4, 7, 3}), Rect(3, 5, 5, 1));
  EXPECT_EQ(interaction::header_combo_hitbox(m, Rect{3, 4, 4, 3}), Rect(3, 5, 2, 1));
  EXPECT_EQ(interaction::header_combo_hitbox(m, Rect{3, 4, 1, 3}), Rect(3, 5, 1, 1));
  m.route.models_line = "opus · haiku";  // a combo: " opus · +1 ›"
  // Here the text is the limit: 12 cells against a cap of 78. The second model in models_line is
  // what the +1 counts.
  EXPECT_EQ(interaction::header_combo_hitbox(m, Rect{0, 0, 80, 2}), Rect(0, 1, 12, 1));
  m.route.model.clear();
  m.route.models_line.clear();
  EXPECT_FALSE(interaction::header_combo_hitbox(m, Rect{0, 0, 80, 2}));
}

TEST(TempoKey, ThePromptKeysOfferAltVBeforeTyping) {
  auto m = chip_model();
  std::vector<json> sent;
  {
    test_support::P2aCapture capture(sent);
    // These keys go through the whole dispatch, first from the prompt and then with the journal
    // focused. "fast" to ship to auto takes two steps, so the final value shows that both were
    // handled, and the empty input that neither letter was typed.
    input::handle_key(m, termui::KeyEvent{termui::KeyCode::Char(U'v'), termui::KeyModifiers::Alt});
    m.journal_focus = true;
    input::handle_key(m, termui::KeyEvent{termui::KeyCode::Char(U'V'), termui::KeyModifiers::Alt});
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["type"], "tempo.cycle");
  EXPECT_EQ(m.route.dev_tempo, "auto");
  EXPECT_EQ(m.input, "");
}
