/*
 * Checks the choice and the layout of the prompt header on small blocks built here, whose other
 * fields keep their defaults. Some tests call the static text helpers alone; the others set the
 * running flag, focus, selection and pin on a model and read back the chosen index or the wrapped
 * rows. A running turn goes by the newest prompt and a focused journal by the selection, unless a
 * pin names another block.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;

namespace {

Block user(std::string id, std::string title, std::string body = {}) {
  Block b;
  b.id = std::move(id);
  b.kind = BlockKind::User;
  b.title = std::move(title);
  b.body = std::move(body);
  return b;
}

Block answer(std::string id) {
  Block b;
  b.id = std::move(id);
  b.kind = BlockKind::Assistant;
  b.title = "answer";
  return b;
}

}  // namespace

TEST(Intent, BodyLinesElseTheCleanedTitle) {
  EXPECT_EQ(AppModel::intent_scan_text("<system-reminder>x</system-reminder>\n◇ Image #1", "❯ fix the build"),
            "fix the build");
  EXPECT_EQ(AppModel::intent_scan_text("", "> ❯ keep"), "❯ keep");
  EXPECT_EQ(AppModel::intent_scan_text("  first\n\n second ", "title"), "first\nsecond");
  // A line with both image tags is dropped wherever they stand in it, so the title takes over.
  EXPECT_EQ(AppModel::intent_scan_text("Image [preview] [path]", "t"), "t");
}

TEST(StickyBlock, RunningTakesTheNewestEligibleFocusFollowsTheSelection) {
  AppModel m = frozen_model();
  m.blocks = {user("user:1", "first"), answer("a1"), user("user:2", "second"), answer("a2"),
              user("user:3", "◇ queued · third")};
  EXPECT_FALSE(m.sticky_user_block_index().has_value());  // idle, prompt focused
  m.running = true;
  // Index 4 is newer but its title marks it as queued, so the search goes on to 2.
  EXPECT_EQ(m.sticky_user_block_index(), std::optional<std::size_t>(2));  // the queued prompt never counts
  EXPECT_TRUE(m.user_block_is_active_intent(2));
  EXPECT_FALSE(m.user_block_is_active_intent(4));
  m.running = false;
  m.journal_focus = true;
  m.selected = 1;
  EXPECT_EQ(m.sticky_user_block_index(), std::optional<std::size_t>(0));
  // The selection alone gives 0; the pinned prompt wins and gives 2.
  m.page_flip_pin = "user:2";
  EXPECT_EQ(m.sticky_user_block_index(), std::optional<std::size_t>(2));
  m.sticky_user_headers = false;
  // Switching headers off hides the row even though a pin is set.
  EXPECT_FALSE(m.sticky_user_block_index().has_value());
  EXPECT_TRUE(m.user_block_is_active_intent(2));  // the pin still names the intent
}

TEST(StickyBlock, PollutedGoalsNeverCount) {
  EXPECT_TRUE(AppModel::user_block_is_polluted_goal(user("u", "Failed to load resource: 404")));
  // The script name matches in either case.
  EXPECT_TRUE(AppModel::user_block_is_polluted_goal(user("u", "[x] hm.JS?v=1")));
  EXPECT_TRUE(AppModel::user_block_is_polluted_goal(user("u", "see app.js?v=2 [line 3]")));
  // A plain file name without a version query is an ordinary request and must stay eligible.
  EXPECT_FALSE(AppModel::user_block_is_polluted_goal(user("u", "fix app.js")));
  EXPECT_FALSE(AppModel::user_block_is_polluted_goal(answer("a")));
}

TEST(StickyLines, BudgetWrapAndPrefix) {
  AppModel m = frozen_model();
  // Without a running turn or journal focus there would be no header to measure.
  m.running = true;
  m.blocks = {user("user:1", "t", "para one\n\npara two")};
  auto lines = m.sticky_user_header_lines(0, 40);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->size(), 1u);  // a maximum of 0 shows one row
  lines = m.sticky_user_header_lines(20, 40);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 2u);  // blank body lines are not part of the intent
  // Later rows are indented by two spaces to line up with the text after the marker in the first
  // row.
  EXPECT_EQ((*lines)[1], "  para two");

  m.blocks = {user("user:1", "t", std::string(25, 'x'))};
  lines = m.sticky_user_header_lines(5, 12);  // wraps at 10 columns
  ASSERT_TRUE(lines.has_value());
  // The 25 letters fill rows of 10, 10 and 5. The title "t" is not shown, because the body has
  // text of its own.
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[1], "  xxxxxxxxxx");
  EXPECT_EQ((*lines)[2], "  xxxxx");
}
