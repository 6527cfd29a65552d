// Panels, the prompt queue and the command catalog, through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/model_fixture.hpp"

using nlohmann::json;

namespace {

// A null kind leaves the member out, while "" writes an empty one. The difference matters: a row
// without a kind becomes an "info" row that selection skips, and one with an empty kind can be
// selected.
json rows(std::initializer_list<std::pair<const char*, const char*>> id_kind) {
  json a = json::array();
  for (const auto& [id, kind] : id_kind) {
    json r{{"id", id}, {"label", std::string("L ") + id}};
    if (kind) r["kind"] = kind;
    a.push_back(r);
  }
  return a;
}

}  // namespace

// An array has no named members, so each field falls back to its default. The default panel lies
// over the session and leaves the screen alone, whereas "jump" switches to the panel screen. An
// index past the end is clamped to the last row (99 gives 2), and a negative or fractional one
// falls back to 0.
TEST(PanelEvents, OpeningReadsDefaultsAndClampsTheSelection) {
  auto m = frozen_model();
  m.apply_a2p("panel.open", json::array());
  EXPECT_EQ(m.panel.id, "provider");
  EXPECT_EQ(m.panel.title, "Settings");
  EXPECT_EQ(m.panel.tip, "↑↓ nav · Enter open/edit · Esc back · / filter");
  EXPECT_TRUE(m.panel_overlay);  // "provider" is an overlay
  EXPECT_EQ(m.screen, Screen::Session);

  const struct {
    json index;
    std::size_t selected;
  } cases[] = {{99, 2}, {-1, 0}, {1.5, 0}, {1, 1}};
  for (const auto& c : cases) {
    auto p = frozen_model();
    p.apply_a2p("panel.open",
                {{"id", "jump"}, {"rows", rows({{"a", ""}, {"b", ""}, {"c", ""}})}, {"selectedIndex", c.index}});
    EXPECT_EQ(p.panel.selected, c.selected) << c.index.dump();
    EXPECT_EQ(p.screen, Screen::Panel);
  }
}

// Opening the same id again is a refresh: the selection is found by row id and the filter is kept.
TEST(PanelEvents, SelectionSkipsInfoRowsAndFollowsTheRowOnRefresh) {
  auto m = frozen_model();
  m.apply_a2p("panel.open", {{"id", "jump"}, {"rows", rows({{"h", nullptr}, {"a", ""}, {"b", "edit"}, {"", ""}})}});
  ASSERT_EQ(m.panel.rows.size(), 3u);  // the row without an id is dropped
  EXPECT_EQ(m.panel.rows[0].kind, "info");
  EXPECT_EQ(m.panel.selected, 1u);
  // Moves to row "b" so that the refresh, which puts it first, has to change the index from 2 to
  // 0.
  m.panel.selected = 2;
  m.panel.filter = "L";
  m.apply_a2p("panel.open", {{"id", "jump"}, {"rows", rows({{"b", "edit"}, {"a", ""}})}});
  EXPECT_EQ(m.panel.selected, 0u);  // kept on row "b"
  EXPECT_EQ(m.panel.filter, "L");

  m.panel_select_delta(1);
  EXPECT_EQ(m.panel.selected, 1u);
  m.panel_select_delta(1);
  EXPECT_EQ(m.panel.selected, 0u);  // wraps
}

// Eight panels are opened and the last is showing, so seven could be on the stack. It holds six,
// and the oldest, p0, is dropped. Going back then shows p6.
TEST(PanelEvents, BackStackHoldsSixAndCloseEmptiesIt) {
  auto m = frozen_model();
  for (int i = 0; i < 8; ++i) m.apply_a2p("panel.open", {{"id", "p" + std::to_string(i)}, {"rows", rows({{"r", ""}})}});
  EXPECT_EQ(m.panel_stack.size(), 6u);
  EXPECT_EQ(m.panel_stack.front().id, "p1");
  EXPECT_EQ(m.status, "panel · Esc back (6)");
  EXPECT_TRUE(m.panel_go_back_or_close());
  EXPECT_EQ(m.panel.id, "p6");

  // Home is set first to show that closing leads to the session and not to the screen that was
  // there before.
  m.screen = Screen::Home;
  m.journal_focus = true;
  m.apply_a2p("panel.close", json::object());
  EXPECT_FALSE(m.panel_open());
  EXPECT_TRUE(m.panel_stack.empty());
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "ready");
}

// The case is folded for accented letters too, not just ASCII. The second row holds the text in
// its hint alone and must not match.
TEST(PanelEvents, FilterIgnoresCaseAndHints) {
  auto m = frozen_model();
  m.apply_a2p(
      "panel.open",
      {{"id", "jump"},
       {"rows",
        {{{"id", "a"}, {"label", "Ünïcode"}, {"kind", ""}}, {{"id", "b"}, {"hint", "ünïcode"}, {"kind", ""}}}}});
  m.panel.filter = "ÜNÏ";
  EXPECT_EQ(m.panel_visible_indices(), (std::vector<std::size_t>{0}));
}

// An item without text is dropped. The kind is trimmed and compared without case, so " SYNTHETIC "
// is auto, and a kind that is not a string counts as the user's own. Hold needs a real boolean;
// the string "true" does not set it.
TEST(PromptQueueEvents, SnapshotsReplaceTheQueue) {
  auto m = frozen_model();
  m.locale = "en";
  m.apply_a2p("prompt.queue.snapshot", {{"items",
                                         {{{"id", "1"}, {"text", ""}},
                                          {{"id", "2"}, {"text", "fix it"}, {"kind", " SYNTHETIC "}, {"hold", "true"}},
                                          {{"id", "3"}, {"text", "and this"}, {"kind", 4}}}}});
  ASSERT_EQ(m.prompt_queue.size(), 2u);
  EXPECT_EQ(m.prompt_queue[0].kind, model_prompt::PromptQueueKind::Auto);
  EXPECT_FALSE(m.prompt_queue[0].hold);
  EXPECT_EQ(m.status, "prompt queue · 2 pending · you×1 · auto×1 · your messages first");

  m.locale = "zh-CN";
  // A snapshot without items still replaces the queue, here with nothing. Keeping the old prompts
  // would show work that is no longer pending.
  m.apply_a2p("prompt.queue.snapshot", json::object());
  EXPECT_TRUE(m.prompt_queue.empty());
  EXPECT_EQ(m.status, "提示队列空");
  // A locale that is not recognised falls back to English.
  m.locale = "z";
  m.apply_a2p("prompt.queue.snapshot", json::object());
  EXPECT_EQ(m.status, "prompt queue empty");
}

// An empty queue still gives the panel one placeholder row. While the panel is open a snapshot
// rebuilds its rows, and the placeholder must give way to the real entry.
TEST(PromptQueueEvents, OpenQueuePanelFollowsTheSnapshot) {
  auto m = frozen_model();
  m.locale = "en";
  m.open_prompt_queue_panel();
  ASSERT_EQ(m.panel.rows.size(), 1u);
  EXPECT_EQ(m.panel.rows[0].id, "queue:empty");
  m.apply_a2p("prompt.queue.snapshot",
              {{"items", {{{"id", "q1"}, {"text", "line one\nline two"}, {"kind", "goal"}, {"hold", true}}}}});
  ASSERT_EQ(m.panel.rows.size(), 1u);
  EXPECT_EQ(m.panel.rows[0].id, "queue:q1");
  // The label uses just the first line of the prompt, so text with line breaks stays on one row.
  EXPECT_EQ(m.panel.rows[0].label, "goal·hold · line one");
  EXPECT_EQ(m.panel.subtitle, "1 pending · goal×1 · held×1");
  EXPECT_TRUE(m.panel_stack.empty());  // a refresh, not a push
}

// Names are trimmed and given a slash when they lack one, and a blank name drops the entry.
// Descriptions keep their spaces. A missing kind becomes "agent", but an empty one is kept as
// sent.
TEST(SlashCatalogEvents, NamesAreTrimmedAndSlashed) {
  auto m = frozen_model();
  m.apply_a2p(
      "slash.catalog",
      {{"commands",
        {{{"name", "review"}, {"kind", ""}}, {{"name", " /plan "}, {"description", " d "}}, {{"name", "  "}}}}});
  ASSERT_EQ(m.slash_catalog.size(), 2u);
  EXPECT_EQ(m.slash_catalog[0].name, "/review");
  EXPECT_EQ(m.slash_catalog[0].kind, "");
  EXPECT_EQ(m.slash_catalog[1].name, "/plan");
  EXPECT_EQ(m.slash_catalog[1].description, " d ");
  EXPECT_EQ(m.slash_catalog[1].kind, "agent");
  EXPECT_EQ(m.status, "commands · 2");

  m.status = "kept";
  // Unlike a queue snapshot, an empty catalog is ignored: the known commands and the status both
  // stay.
  m.apply_a2p("slash.catalog", {{"commands", json::array()}});
  EXPECT_EQ(m.slash_catalog.size(), 2u);
  EXPECT_EQ(m.status, "kept");
}
