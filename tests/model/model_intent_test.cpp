/*
 * Checks how the model picks the user prompt that explains the current work and turns it into
 * header rows. Static helpers clean the text and recognise prompts that are really error output;
 * sticky_user_block_index then chooses a block from the running flag, the journal focus, the
 * selection and the top of the view, and sticky_user_header_lines wraps its text. The tests change
 * one model step by step, so later checks rest on earlier settings.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;
using namespace journal_fixture;

TEST(Intent, ScanText) {
  struct Case {
    const char* body;
    const char* title;
    const char* intent;
  } cases[] = {
      {"fix it\n\n  and test  ", "t", "fix it\nand test"},
      {"<system-reminder>r</system-reminder>\n◇ Image a.png", "❯ the title", "the title"},
      {"[preview] [path] Image #1", "> ❯ x", "❯ x"},
      {"[preview] only", "t", "[preview] only"},
      {"", "))>>❯❯ hi ", "hi"},
  };
  // Body lines are trimmed, and blank, reminder and image lines are dropped; the title serves only
  // when no line is left. Its leading run of markers is cut up to the first space, so "> ❯ x"
  // keeps its second marker.
  for (const Case& c : cases) EXPECT_EQ(AppModel::intent_scan_text(c.body, c.title), c.intent) << c.body;
}

TEST(Intent, PollutedGoals) {
  EXPECT_TRUE(AppModel::user_block_is_polluted_goal(user("u", "Failed to load resource: 404")));
  EXPECT_TRUE(AppModel::user_block_is_polluted_goal(user("u", "x [y] hm.js?v=1")));
  EXPECT_FALSE(AppModel::user_block_is_polluted_goal(user("u", "fix the loader")));
  // The text would match, but only user blocks can be polluted.
  EXPECT_FALSE(AppModel::user_block_is_polluted_goal(assistant("a", "failed to load resource")));
}

TEST(Intent, StickyBlockAndActiveIntent) {
  AppModel m = frozen_model();
  m.blocks = {user("u0", "first"), assistant("a1", "x"), user("u2", "second"),
              block(BlockKind::User, "u3", "◇ queued · later", "later", 2)};
  EXPECT_FALSE(m.sticky_user_block_index());
  m.running = true;
  // The search runs back from the newest block and passes over the queued prompt at 3.
  EXPECT_EQ(m.sticky_user_block_index(), 2u);
  EXPECT_TRUE(m.user_block_is_active_intent(2));
  EXPECT_FALSE(m.user_block_is_active_intent(3));
  m.running = false;
  m.journal_focus = true;
  m.selected = 1;
  // From the selected answer at 1 the search goes up to the prompt it belongs to, at 0.
  EXPECT_EQ(m.sticky_user_block_index(), 0u);
  EXPECT_FALSE(m.user_block_is_active_intent(0));
  m.selected = 99;  // a stale selection reads from the newest block
  EXPECT_EQ(m.sticky_user_block_index(), 2u);

  m.sticky_user_headers = false;
  m.page_flip_pin = "u0";
  EXPECT_FALSE(m.sticky_user_block_index());
  // The pin names the intent even with headers switched off.
  EXPECT_TRUE(m.user_block_is_active_intent(0));
  EXPECT_FALSE(m.user_block_is_active_intent(42));
}

// Asked for a view, a running turn's header names the prompt that the view's
// top block answers to; without one, the newest.
TEST(Intent, StickyBlockFollowsTheTopOfTheView) {
  AppModel m = frozen_model();
  m.blocks = {assistant("a0", "x"), user("u1", "first"), assistant("a2", "x"), user("u3", "second"),
              assistant("a4", "x")};
  m.running = true;
  struct Case {
    std::optional<std::size_t> top;
    std::optional<std::size_t> sticky;
  } cases[] = {{std::nullopt, 3}, {4, 3}, {3, 3}, {2, 1}, {1, 1}, {0, std::nullopt}, {99, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.sticky_user_block_index(c.top), c.sticky) << (c.top ? *c.top : 1000);
    EXPECT_EQ(m.sticky_user_header_lines(4, 40, c.top).has_value(), c.sticky.has_value());
  }
  EXPECT_EQ(m.sticky_user_header_lines(4, 40, 2), (std::vector<std::string>{"❯ first"}));
  // The selection still decides for a focused journal.
  m.running = false;
  m.journal_focus = true;
  m.selected = 4;
  EXPECT_EQ(m.sticky_user_block_index(1), 3u);
}

TEST(Intent, HeaderRows) {
  AppModel m = frozen_model();
  m.running = true;
  m.blocks = {user("u0", std::string(25, 'w') + "\n\nsecond paragraph")};
  // A maximum of 0 still gives one row. The prefix takes two of the 12 columns, so 25 letters
  // split into 10, 10 and 5.
  EXPECT_EQ(m.sticky_user_header_lines(0, 12), (std::vector<std::string>{"❯ wwwwwwwwww"}));
  // The intent text drops blank lines, so paragraphs follow each other.
  EXPECT_EQ(m.sticky_user_header_lines(20, 12),
            (std::vector<std::string>{"❯ wwwwwwwwww", "  wwwwwwwwww", "  wwwww", "  second ", "  paragraph"}));
  // With neither body nor title there is no intent text, hence no header at all.
  m.blocks = {block(BlockKind::User, "u0", "", "", 2)};
  EXPECT_FALSE(m.sticky_user_header_lines(3, 80));
}
