#include "slash/panel_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using model::PanelRow;
using termui::Key;
using termui::KeyCode;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

PanelRow row(std::string id, std::string kind, std::string label = "", std::string hint = "") {
  return PanelRow{
      std::move(id), label.empty() ? "label" : std::move(label), "", std::move(kind), "", std::move(hint), ""};
}

AppModel with_panel(std::string id, std::vector<PanelRow> rows) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = std::move(id);
  m.panel.rows = std::move(rows);
  return m;
}

std::vector<nlohmann::json> keys(AppModel& m, const std::vector<KeyCode>& codes) {
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    for (const KeyCode& c : codes) panel_keys::handle_panel_key(m, c);
  }
  return sent;
}

KeyCode ch(char32_t c) { return KeyCode::Char(c); }

}  // namespace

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
  m.panel.selected = 1;
  keys(m, {Key::Down, ch('j')});
  EXPECT_EQ(m.panel.selected, 3u);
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
  auto sent = keys(m, {Key::Esc});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.panel.filter, "");
  EXPECT_EQ(m.status, "filter cleared");

  // With an earlier panel, Esc goes back silently; on the last one it closes
  // and the notice names "settings".
  m.panel_stack = {m.panel};
  m.panel_stack.back().id = "provider";
  sent = keys(m, {Key::Esc});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.panel.id, "provider");
  sent = keys(m, {ch('h')});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"panelId", "settings"}, {"rowId", "act:close"}, {"action", "close"}}));
  EXPECT_FALSE(m.panel_open());
  EXPECT_EQ(m.screen, Screen::Session);
}

TEST(PanelKeys, ThemePreviewIsUndoneUnlessApplied) {
  const std::string before(theme::theme_name());
  AppModel m = with_panel("theme", {row("theme:set:light", "action"), row("theme:set:tokyonight", "action")});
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
  EXPECT_FALSE(applied.theme_before_preview);
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});  // the engine hears the choice too
  theme::set_theme_name(before);
}

TEST(PanelKeys, PagerPanelsActThemselves) {
  AppModel q = with_panel("prompt-queue", {row("queue:empty", "info"), row("queue:abc", "action")});
  auto sent = keys(q, {ch('x')});  // the placeholder row: nothing
  EXPECT_TRUE(sent.empty());
  q.panel.selected = 1;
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
  keys(hint, {ch('i')});
  EXPECT_EQ(hint.status, "what this row does");
  EXPECT_EQ(hint.panel.filter, "");
}
