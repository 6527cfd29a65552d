/*
 * Checks how a terminal's size switches a model's compact and minimal flags, tier filter, shell
 * layout and status text, and how a later size undoes that. Each case fills in a model, sets width
 * and height by hand and applies the rule; a second call on the same model plays a resize. What
 * the rule switched on is remembered between calls in the model, so those cases must not start a
 * new one. A faked environment is set up before the rule runs, because running inside tmux also
 * asks for compact.
 */
#include "app/auto_compact.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "model/model.hpp"

using layout_metrics::ShellLayout;

TEST(AutoCompact, SizeClassesAndTheirStatusTexts) {
  // The limits are exclusive: 39 columns is minimal and 59 compact, while 80x24 is neither. The
  // stricter class wins, so 30x10 gets minimal with both reasons in its text. A zero is no reason
  // to shrink: 0x10 is minimal for its rows alone.
  struct Case {
    std::uint16_t w, h;
    bool nested;
    bool compact, minimal;
    const char* status;
  } cases[] = {
      {39, 40, false, true, true, "auto-minimal · narrow terminal (<40 cols)"},
      {30, 10, false, true, true, "auto-minimal · narrow+short terminal"},
      {100, 15, false, true, true, "auto-minimal · short terminal (<16 rows)"},
      {59, 40, false, true, false, "auto-compact · narrow terminal (<60 cols)"},
      {80, 20, false, true, false, "auto-compact · short terminal (<24 rows)"},
      {80, 24, true, true, false, "auto-compact · nested terminal (tmux/screen)"},
      {80, 24, false, false, false, "before"},
      {0, 10, false, true, true, "auto-minimal · short terminal (<16 rows)"},  // width unknown
      {0, 0, false, false, false, "before"},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.nested ? std::map<std::string, std::string>{{"TMUX", "/tmp/tmux-0/default,1,0"}}
                                  : std::map<std::string, std::string>{});
    model::AppModel m;
    m.compact = false;
    m.tier_filter = false;
    // A text the rule does not write, so finding it afterwards shows the status was left alone.
    m.status = "before";
    m.shell_layout = ShellLayout::Standard;
    m.width = c.w;
    m.height = c.h;
    app::apply_auto_compact_for_width(m);
    EXPECT_EQ(m.compact, c.compact) << c.w << "x" << c.h;
    EXPECT_EQ(m.tier_filter, c.compact) << c.w << "x" << c.h;
    EXPECT_EQ(m.minimal, c.minimal) << c.w << "x" << c.h;
    EXPECT_EQ(m.shell_layout, c.minimal ? ShellLayout::Minimal : ShellLayout::Standard) << c.w << "x" << c.h;
    EXPECT_EQ(m.status, c.status) << c.w << "x" << c.h;
  }
}

TEST(AutoCompact, FlagsAlreadyOnOrSetByTheUserKeepTheStatus) {
  env::ScopedFake fake;
  model::AppModel m;
  // Compact is on already, so 59 columns switches nothing worth announcing, yet the tier filter is
  // still brought into line.
  m.compact = true;
  m.tier_filter = false;
  m.status = "before";
  m.width = 59;
  m.height = 40;
  app::apply_auto_compact_for_width(m);
  EXPECT_EQ(m.status, "before");
  EXPECT_TRUE(m.tier_filter);

  m = model::AppModel{};
  m.compact_user_set = true;
  m.compact = false;
  m.status = "before";
  m.shell_layout = ShellLayout::Console;
  m.width = 30;
  m.height = 10;
  app::apply_auto_compact_for_width(m);
  EXPECT_TRUE(m.minimal);
  EXPECT_FALSE(m.compact);
  EXPECT_EQ(m.shell_layout, ShellLayout::Console);
  EXPECT_EQ(m.status, "before");

  // Growing again switches off only what the rule switched on.
  m.width = 200;
  m.height = 60;
  app::apply_auto_compact_for_width(m);
  EXPECT_FALSE(m.minimal);
  EXPECT_FALSE(m.compact);
  EXPECT_EQ(m.shell_layout, ShellLayout::Console);
}

// A terminal shrunk and grown again gets back the chrome it had, and the
// rule's own message goes with its state; what the user chose stays.
TEST(AutoCompact, GrowingBackUndoesOnlyWhatTheRuleDid) {
  struct Case {
    const char* name;
    bool minimal_before;         // the user's minimal chrome
    bool choose_layout_between;  // a layout chosen while small
    std::uint16_t w, h;          // the size grown to
    bool minimal, compact;
    ShellLayout layout;
    // A message already shown is not reworded: 39x60 is no longer short, but keeps the text
    // written at 30x10.
    const char* status;
  } cases[] = {
      {"grown to full size", false, false, 200, 60, false, false, ShellLayout::Standard, ""},
      {"grown to narrow", false, false, 50, 60, false, true, ShellLayout::Standard, ""},
      {"still tiny", false, false, 39, 60, true, true, ShellLayout::Minimal, "auto-minimal · narrow+short terminal"},
      {"minimal by choice", true, false, 200, 60, true, false, ShellLayout::Standard, "before"},
      {"layout chosen meanwhile", false, true, 200, 60, false, false, ShellLayout::Console, "layout"},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake;
    model::AppModel m;
    m.compact = false;
    m.tier_filter = false;
    m.minimal = c.minimal_before;
    m.shell_layout = ShellLayout::Standard;
    m.status = "before";
    m.width = 30;
    m.height = 10;
    app::apply_auto_compact_for_width(m);
    EXPECT_TRUE(m.minimal && m.compact) << c.name;
    // By the second call the layout is no longer the Minimal one the rule set, so it must not be
    // put back to Standard.
    if (c.choose_layout_between) {
      m.shell_layout = ShellLayout::Console;
      m.status = "layout";
    }
    m.width = c.w;
    m.height = c.h;
    app::apply_auto_compact_for_width(m);
    EXPECT_EQ(m.minimal, c.minimal) << c.name;
    EXPECT_EQ(m.compact, c.compact) << c.name;
    EXPECT_EQ(m.tier_filter, c.compact) << c.name;
    EXPECT_EQ(m.shell_layout, c.layout) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
  }
}
