#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;

namespace {

AppModel viewing(std::string body, std::string title = "answer") {
  AppModel m = frozen_model();
  m.blocks = {journal_fixture::assistant("a1", "first"), journal_fixture::assistant("a2", std::move(body))};
  m.blocks[1].title = std::move(title);
  m.selected = 1;
  EXPECT_TRUE(m.open_selected_viewer());
  return m;
}

}  // namespace

TEST(Viewer, FindNextWrapsAndFoldsAsciiCase) {
  struct Case {
    const char* query;
    std::uint16_t from;
    bool found;
    std::uint16_t to;
  };
  // Lines: 0 "alpha", 1 "Beta one", 2 "gamma", 3 "beta two", 4 "Ärger".
  const Case cases[] = {
      {"beta", 0, true, 1},    {"beta", 1, true, 3},  {"beta", 3, true, 1},  // wraps to the top
      {"  BETA ", 0, true, 1},                                               // trimmed, either case
      {"gamma", 2, true, 2},                                                 // the only match: itself
      {"ärger", 0, false, 0},                                                // non-ASCII keeps its case
      {"Ärger", 0, true, 4},   {"zeta", 2, false, 2}, {"   ", 1, false, 1},
  };
  for (const Case& c : cases) {
    AppModel m = viewing("alpha\nBeta one\ngamma\nbeta two\nÄrger\n");
    m.viewer_search = c.query;
    m.viewer_scroll = c.from;
    EXPECT_EQ(m.viewer_find_next(), c.found) << c.query << " from " << c.from;
    EXPECT_EQ(m.viewer_scroll, c.to) << c.query << " from " << c.from;
  }
}

TEST(Viewer, ABlankBodyIsSearchedInTheTitle) {
  AppModel m = viewing("  \n ", "Read src/main.cpp");
  m.viewer_search = "main";
  EXPECT_TRUE(m.viewer_find_next());
  EXPECT_EQ(m.viewer_scroll, 0);
}

TEST(Viewer, KeepsTheBlockItOpenedWhenTheJournalMoves) {
  AppModel m = viewing("the opened block");
  m.blocks.erase(m.blocks.begin());  // pruning moves it to index 0
  ASSERT_NE(m.viewer_shown_block(), nullptr);
  EXPECT_EQ(m.viewer_shown_block()->body, "the opened block");
  m.blocks.clear();
  EXPECT_EQ(m.viewer_shown_block(), nullptr);

  AppModel none = frozen_model();
  none.screen = Screen::Session;
  EXPECT_FALSE(none.open_selected_viewer());
  EXPECT_EQ(none.screen, Screen::Session);
}

TEST(Viewer, FindsBothWaysAndCountsTheMatches) {
  // Lines: 0 "alpha", 1 "Beta one", 2 "gamma", 3 "beta two", 4 "Ärger".
  struct Case {
    std::size_t from;
    bool forward;
    std::size_t to;
    std::size_t rank;
  };
  const Case cases[] = {
      {0, true, 1, 1},  {1, true, 3, 2},  {3, true, 1, 1},   // on, then round to the top
      {4, false, 3, 2}, {3, false, 1, 1}, {1, false, 3, 2},  // back, then round to the end
      {0, false, 3, 2},
  };
  for (const Case& c : cases) {
    AppModel m = viewing("alpha\nBeta one\ngamma\nbeta two\nÄrger\n");
    m.viewer_search = "beta";
    m.viewer_scroll = c.from;
    EXPECT_TRUE(c.forward ? m.viewer_find_next() : m.viewer_find_previous()) << c.from;
    EXPECT_EQ(m.viewer_scroll, c.to) << c.from << (c.forward ? " on" : " back");
    ASSERT_TRUE(m.viewer_found);
    EXPECT_EQ(m.viewer_found->line, c.to);
    EXPECT_EQ(m.viewer_found->rank, c.rank) << c.from << (c.forward ? " on" : " back");
    EXPECT_EQ(m.viewer_found->total, 2u);
  }

  AppModel m = viewing("alpha\nbeta\n");
  m.viewer_search = "zeta";
  m.viewer_scroll = 1;
  EXPECT_FALSE(m.viewer_find_previous());
  EXPECT_EQ(m.viewer_scroll, 1u);  // a search with no hit leaves the scroll
  ASSERT_TRUE(m.viewer_found);
  EXPECT_EQ(m.viewer_found->total, 0u);  // and says so
}

TEST(Viewer, AHitPastLine65535BecomesTheTopLine) {
  std::string body;
  for (int i = 0; i < 70'000; ++i) body += "-\n";  // short lines: a block holds at most 256 KiB
  body += "the needle\nafter\n";
  AppModel m = viewing(std::move(body));
  m.viewer_search = "NEEDLE";
  EXPECT_TRUE(m.viewer_find_next());
  EXPECT_EQ(m.viewer_scroll, 70'000u);
  EXPECT_EQ(m.viewer_found->rank, 1u);
  m.viewer_scroll = 0;
  EXPECT_TRUE(m.viewer_find_previous());  // round the top to the end
  EXPECT_EQ(m.viewer_scroll, 70'000u);
}
