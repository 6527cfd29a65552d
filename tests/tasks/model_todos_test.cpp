// The Todos pane's lines: header, open and done groups, the ungrouped tail,
// caps, the zh texts and the fallbacks.

#include <gtest/gtest.h>

#include "a2p/model_outcome.hpp"
#include "support/model_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

model::AppModel todos(Lines lines, std::uint32_t done = 0, std::uint32_t total = 0, std::string locale = "en") {
  auto m = frozen_model();
  m.locale = std::move(locale);
  m.todo_lines = std::move(lines);
  m.todo_done = done;
  m.todo_total = total;
  return m;
}

}  // namespace

TEST(TodosPane, LinesGroupOpenThenDoneThenTheRest) {
  struct Case {
    const char* name;
    model::AppModel m;
    Lines want;
  };
  const Lines three = {"◼ write docs", "  ▶ implement  ", "◻ test"};
  // The marker decides the group, so with snapshot counts of 3/3 the ▶ and ◻ lines still sit under
  // open. A line without a marker goes to the tail and stays out of the count: the board case has
  // four lines but reads 1/3. A header line needs a slash to replace the computed one.
  const Case cases[] = {
      // The item in progress is open: never filed under done, and counted.
      {"counts from the lines",
       todos(three),
       {"■ Todos  1/3 done · in progress", "── open ──", "▶ implement", "◻ test", "── done ──", "◼ write docs"}},
      {"counts from the snapshot",
       todos(three, 3, 3),
       {"■ Todos  3/3 done · complete", "── open ──", "▶ implement", "◻ test", "── done ──", "◼ write docs"}},
      {"zh",
       todos(three, 0, 0, "zh-CN"),
       {"■ 待办  1/3 完成 · 进行中", "── 未完成 ──", "▶ implement", "◻ test", "── 已完成 ──", "◼ write docs"}},
      {"the board's markers",
       todos({"✓ shipped", "□ review", "● running now", "- note"}),
       {"■ Todos  1/3 done · in progress", "── open ──", "□ review", "● running now", "── done ──", "✓ shipped",
        "- note"}},
      {"the engine's header wins, a slashless one is an item",
       todos({"■ Todos 2/5", "■ Todos", "[x] a", "- [ ] b", "[ ] c", "☑ d", "x"}),
       {"■ Todos 2/5", "── open ──", "- [ ] b", "[ ] c", "── done ──", "[x] a", "☑ d", "■ Todos", "x"}},
      {"a later header replaces an earlier one",
       todos({"Todos 1/4", "◻ a", "Todos 2/4"}),
       {"Todos 2/4", "── open ──", "◻ a"}},
      {"nothing at all", todos({"", "   "}), {"(no todos · agent plan empty)"}},
      {"nothing at all, zh", todos({}, 0, 0, "zh"), {"(无待办 · 计划为空)"}},
      {"ja reads English", todos({"◻ a"}, 0, 0, "ja"), {"■ Todos  0/1 done · in progress", "── open ──", "◻ a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m.todos_pane_lines(), c.want) << c.name;
}

TEST(TodosPane, CapsAndTheOutcomeFallback) {
  Lines many;
  for (int i = 0; i < 20; ++i) many.push_back("◻ open " + std::to_string(i));
  const Lines open20 = todos(many).todos_pane_lines();
  ASSERT_EQ(open20.size(), 16u);  // header, heading, 14 items
  EXPECT_EQ(open20.back(), "◻ open 13");

  // Only the first 32 lines are read; the whole list stops at 28.
  Lines mixed;
  for (int i = 0; i < 12; ++i) mixed.push_back("◼ done " + std::to_string(i));
  for (int i = 0; i < 16; ++i) mixed.push_back("◻ open " + std::to_string(i));
  for (int i = 0; i < 8; ++i) mixed.push_back("note " + std::to_string(i));
  // 36 lines go in and the last four notes are not read. Index 0 is the header, 1 the open
  // heading, 2 to 15 hold 14 open items, 16 is the done heading, 17 to 26 leave ten rows for the
  // 12 done items, and note 0 takes index 27.
  const Lines capped = todos(mixed).todos_pane_lines();
  ASSERT_EQ(capped.size(), 28u);
  // Counted before the group caps: 12 done plus 16 open make 28, and the notes are left out.
  EXPECT_EQ(capped[0], "■ Todos  12/28 done · in progress");
  EXPECT_EQ(capped[16], "── done ──");
  EXPECT_EQ(capped.back(), "note 0");

  auto m = todos({});
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  EXPECT_EQ(m.todos_pane_lines(), Lines{"(no todos · agent plan empty)"});
  m.last_outcome->todos = "3/5";
  EXPECT_EQ(m.todos_pane_lines(), Lines{"3/5"});
}
