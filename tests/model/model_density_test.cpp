/*
 * Checks how a density word sets the model's display flags, how thinking blocks are folded, and
 * how labels and tips follow the locale. A preset is stored under one of three names, and its
 * flags are set together with it, so the tests compare both. Folding thinking touches three things
 * at once: the blocks' collapsed flags, the set of expanded ids and the status line. Wording is
 * chosen from the locale at the time of the call.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;

// Words are trimmed and matched without regard to case, so "  max " and "DEBUG" both give verbose.
// Empty or unknown words such as "dense" end up as balanced instead of being rejected or keeping
// the old preset.
TEST(Density, WordsAndAliasesMapToThreePresets) {
  struct Case {
    const char* word;
    const char* stored;
    bool verbose;
    bool tier_filter;
    bool compact;
    bool focused;
  } cases[] = {
      {"DEBUG", "verbose", true, false, false, false},     {"  max ", "verbose", true, false, false, false},
      {"full", "verbose", true, false, false, false},      {"Open", "opencode", false, true, true, true},
      {"compact", "opencode", false, true, true, true},    {"focused", "opencode", false, true, true, true},
      {"balanced", "balanced", false, true, false, false}, {"", "balanced", false, true, false, false},
      {"dense", "balanced", false, true, false, false},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.apply_density_preset(c.word);
    EXPECT_EQ(m.density_preset, c.stored) << c.word;
    EXPECT_EQ(m.density_verbose, c.verbose) << c.word;
    EXPECT_EQ(m.tier_filter, c.tier_filter) << c.word;
    EXPECT_EQ(m.compact, c.compact) << c.word;
    EXPECT_EQ(m.is_density_focused(), c.focused) << c.word;
  }
}

// The first step gives verbose because a frozen model starts at balanced. The flags are checked
// too, since a step has to apply the preset and not just rename it.
TEST(Density, CycleReturnsToBalancedAfterThree) {
  AppModel m = frozen_model();
  EXPECT_EQ(m.cycle_density_preset(), "verbose");
  EXPECT_TRUE(m.density_verbose);
  EXPECT_EQ(m.cycle_density_preset(), "opencode");
  EXPECT_TRUE(m.compact);
  EXPECT_EQ(m.cycle_density_preset(), "balanced");
  EXPECT_FALSE(m.compact);
}

TEST(Density, LabelsByLocale) {
  struct Case {
    const char* preset;
    const char* locale;
    const char* label;
  } cases[] = {
      {"balanced", "zh-CN", "阅读"},    {"balanced", "en", "Reading"}, {"verbose", "ja-JP", "詳細"},
      {"opencode", "en-US", "Focused"}, {"opencode", "zh", "聚焦"},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.apply_density_preset(c.preset);
    // The locale is changed after the preset is applied, so the label must be worked out on
    // request, not stored with the preset.
    m.locale = c.locale;
    EXPECT_EQ(m.density_product_label(), c.label) << c.preset << " " << c.locale;
  }
}

TEST(ShowThinking, FoldsEveryThinkingBlockEitherWay) {
  for (bool on : {true, false}) {
    AppModel m = frozen_model();
    m.locale = "en";
    Block think;
    think.kind = BlockKind::Thinking;
    think.id = "th-1";
    Block answer;
    answer.kind = BlockKind::Assistant;
    answer.id = "as-1";
    m.blocks = {think, answer};
    m.blocks.push_back(think);  // a repeated id folds its first block
    // Renaming the copy gives each thinking block its own id, so both can be folded.
    m.blocks.back().id = "th-2";
    // The expanded set would override the fold, so the thinking ids have to leave it; the answer's
    // id must stay.
    m.expanded_blocks = {"th-1", "th-2", "as-1"};

    m.set_show_thinking(on);
    EXPECT_EQ(m.show_thinking, on);
    EXPECT_TRUE(m.blocks[0].collapsed);
    EXPECT_FALSE(m.blocks[1].collapsed);
    EXPECT_TRUE(m.blocks[2].collapsed);
    EXPECT_EQ(m.expanded_blocks, (std::unordered_set<std::string>{"as-1"}));
    EXPECT_EQ(m.status, on ? "thinking shown · Ctrl+E / Alt+T hide" : "thinking hidden · Ctrl+E / Alt+T show");
  }
}

// Folding finds its target by id, and the first block with that id is the one collapsed. Here that
// is the user's block, and the thinking block behind it stays open. Ids therefore need to be
// unique for the fold to reach the right block.
TEST(ShowThinking, SharedIdFoldsTheFirstBlockWithIt) {
  AppModel m = frozen_model();
  Block user;
  user.kind = BlockKind::User;
  user.id = "dup";
  Block think;
  think.kind = BlockKind::Thinking;
  think.id = "dup";
  m.blocks = {user, think};
  m.set_show_thinking(false);
  EXPECT_TRUE(m.blocks[0].collapsed);
  EXPECT_FALSE(m.blocks[1].collapsed);
  EXPECT_EQ(m.status, "思考已隐藏 · Ctrl+E / Alt+T 显示");
}

// An expandable block ends its tip with "›"; otherwise the tip offers y to copy the full text. The
// number is inserted as given.
TEST(MoreLinesTip, ByFlagAndLocale) {
  struct Case {
    const char* locale;
    std::size_t n;
    bool expandable;
    const char* tip;
  } cases[] = {
      {"en", 1, true, "  … 1 more lines ›"}, {"en", 12, false, "  … 12 more lines · y copies full"},
      {"zh-CN", 3, true, "  … 还有 3 行 ›"}, {"zh-CN", 3, false, "  … 还有 3 行 · y 复制全文"},
      {"ja", 40, true, "  … あと 40 行 ›"},  {"ja", 40, false, "  … あと 40 行 · y で全文コピー"},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.locale = c.locale;
    EXPECT_EQ(m.more_lines_tip(c.n, c.expandable), c.tip);
  }
}
