#include "screen/journal_viewport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/scroll_input.hpp"
#include "screen/journal_rows.hpp"
#include "screen/layout_metrics.hpp"
#include "support/model_fixture.hpp"
#include "termui/test_backend.hpp"

using journal_viewport::Window;
using journal_viewport::window_for;

TEST(JournalWindow, FollowOffsetAndClamp) {
  struct Case {
    std::size_t total, rows;
    std::uint16_t offset;
    bool follow;
    std::size_t first, end;
    std::uint16_t want_offset;
    bool want_follow;
  } cases[] = {
      {100, 20, 0, true, 80, 100, 0, true},     // following: the newest rows
      {100, 20, 30, false, 50, 70, 30, false},  // 30 rows up from the tail
      {100, 20, 500, false, 0, 20, 80, false},  // an offset past the top is reduced
      {100, 20, 0, false, 80, 100, 0, true},    // offset 0 follows again
      {3, 20, 7, false, 0, 3, 0, true},         // everything fits
      {0, 1, 0, true, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    const Window w = window_for(c.total, c.rows, c.offset, c.follow);
    EXPECT_EQ(w.first, c.first) << c.total << "/" << c.offset;
    EXPECT_EQ(w.end, c.end) << c.total << "/" << c.offset;
    EXPECT_EQ(w.offset, c.want_offset) << c.total << "/" << c.offset;
    EXPECT_EQ(w.follow, c.want_follow) << c.total << "/" << c.offset;
  }
}

TEST(JournalScrollbar, ThumbSizeAndPlace) {
  const auto paint = [](Window w, std::uint16_t h) {
    return termui::test_backend::render(3, h, [&](termui::Frame& f) {
      journal_viewport::paint_journal_scrollbar(f.buffer(), {0, 0, 3, h}, w, theme::theme());
    });
  };
  Window w = window_for(100, 20, 30, false);
  auto r = paint(w, 20);
  std::string column;
  for (const auto& row : termui::test_backend::rows(r.buffer)) column += row.substr(2) == " " ? "." : "#";
  EXPECT_EQ(column, "..........####......");  // (80 - 30) x 16 / 80 = 10, thumb 400 / 100

  w = window_for(100, 20, 500, false);
  r = paint(w, 20);
  EXPECT_EQ(termui::test_backend::rows(r.buffer)[0], "  ▐");  // at the top
  // A journal far longer than the square of the height keeps a thumb of one.
  w = window_for(1'000'000, 20, 1, false);
  r = paint(w, 20);
  int thumbs = 0;
  for (const auto& row : termui::test_backend::rows(r.buffer)) thumbs += row != "   ";
  EXPECT_EQ(thumbs, 1);
  // Nothing to scroll: nothing painted, and no division by zero.
  r = paint(window_for(5, 20, 0, false), 20);
  EXPECT_EQ(termui::test_backend::rows(r.buffer)[0], "   ");
  // A pinned view at the top of the journal keeps its stored offset of 0:
  // the thumb follows the rows shown, so it sits at the top.
  Window pinned;
  pinned.total = 100;
  pinned.rows = 20;
  pinned.first = 0;
  pinned.end = 20;
  pinned.max_offset = 80;
  pinned.offset = 0;
  pinned.follow = false;
  r = paint(pinned, 20);
  EXPECT_EQ(termui::test_backend::rows(r.buffer)[0], "  ▐");
  EXPECT_EQ(termui::test_backend::rows(r.buffer)[19], "   ");
}

TEST(JournalScrollbar, MoreBelowMarkerSitsLeftOfTheScrollbar) {
  const auto paint = [](std::uint16_t w, std::size_t below) {
    return termui::test_backend::rows(
        termui::test_backend::render(w, 3, [&](termui::Frame& f) {
          journal_viewport::paint_more_below(f.buffer(), {0, 0, w, 3}, below, "en-US", theme::theme());
        }).buffer);
  };
  EXPECT_EQ(paint(30, 42)[2], std::string(13, ' ') + "↓ 42 more below  ");
  EXPECT_EQ(paint(30, 42)[0], std::string(30, ' '));
  EXPECT_EQ(paint(10, 42)[2], std::string(10, ' '));  // too narrow: left out
  EXPECT_EQ(paint(30, 0)[2], std::string(30, ' '));
}

namespace {

model::AppModel journal_model(std::size_t blocks) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.tier_filter = false;
  for (std::size_t i = 0; i < blocks; ++i) {
    model::Block b;
    b.id = "b" + std::to_string(i);
    b.kind = model::BlockKind::Assistant;
    b.title = "answer " + std::to_string(i);
    b.state = 1;
    m.blocks.push_back(b);
  }
  return m;
}

std::vector<std::string> paint(model::AppModel& m, std::uint16_t w, std::uint16_t h) {
  const auto metrics = layout_metrics::LayoutMetrics::resolve(w, m.compact, m.minimal);
  const auto r = termui::test_backend::render(w, h, [&](termui::Frame& f) {
    journal_viewport::paint_journal_viewport(f, m, {0, 0, w, h}, metrics);
  });
  return termui::test_backend::rows(r.buffer);
}

std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

}  // namespace

// The text of journal row `i` as the renderer gives it, without its padding.
static std::string row_text(const model::AppModel& m, std::uint16_t w, std::size_t i) {
  const auto rows = journal_rows::journal_rows(m, w);
  const std::string& t = rows.at(i).text;
  const auto a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : trimmed(t.substr(a));
}

static bool shows(const std::string& painted, const std::string& text) {
  return !text.empty() && painted.find(text) != std::string::npos;
}

TEST(JournalViewport, ShortJournalSitsAtTheBottomUnlessPageFlipIsOn) {
  model::AppModel m = journal_model(2);
  m.page_flip_on_send = false;
  const std::size_t n = journal_rows::journal_rows(m, 40).size();
  ASSERT_GE(n, 2u);
  ASSERT_LT(n, 10u);
  auto rows = paint(m, 40, 10);
  EXPECT_TRUE(shows(rows[10 - n], row_text(m, 40, 0))) << rows[10 - n];
  EXPECT_TRUE(shows(rows[9], row_text(m, 40, n - 1))) << rows[9];
  EXPECT_EQ(m.journal_viewport.line_count, n);
  EXPECT_EQ(m.journal_viewport.first_line, 0u);

  m.page_flip_on_send = true;
  rows = paint(m, 40, 10);
  EXPECT_TRUE(shows(rows[0], row_text(m, 40, 0))) << rows[0];
  EXPECT_EQ(trimmed(rows[9]), "");
}

TEST(JournalViewport, ScrolledViewWritesBackItsGeometryAndShowsTheScrollbar) {
  model::AppModel m = journal_model(50);
  const std::size_t n = journal_rows::journal_rows(m, 40).size();
  ASSERT_GT(n, 20u);
  m.follow_tail = false;
  m.journal_scroll = 500;
  auto rows = paint(m, 40, 10);
  EXPECT_EQ(m.journal_scroll, n - 10);
  EXPECT_FALSE(m.follow_tail);
  EXPECT_EQ(m.journal_viewport.first_line, 0u);
  EXPECT_EQ(m.journal_viewport.line_count, n);
  EXPECT_EQ(
      (termui::Rect{m.journal_viewport.x, m.journal_viewport.y, m.journal_viewport.width, m.journal_viewport.height}),
      (termui::Rect{0, 0, 40, 10}));
  EXPECT_TRUE(shows(rows[0], row_text(m, 40, 0))) << rows[0];
  EXPECT_EQ(rows[0].substr(rows[0].size() - 3), "▐");

  m.journal_scroll = 0;
  rows = paint(m, 40, 10);
  EXPECT_TRUE(m.follow_tail);
  EXPECT_TRUE(shows(rows[9], row_text(m, 40, n - 1))) << rows[9];
  EXPECT_EQ(rows[0].back(), ' ');  // no scrollbar while following
}

// A text asked for to read opens the view at its first row, even when the
// rows of its block run past the view and the view was following the tail
// or pinned to a turn; the request is used once.
TEST(JournalViewport, ARevealedBlockOpensTheViewAtItsFirstRow) {
  model::AppModel m = journal_model(30);
  m.push_system("Slash commands\n" + std::string(40, '-') + "\nthe first command\n" + std::string(600, 'x'));
  m.expanded_blocks.insert(m.blocks.back().id);
  m.page_flip_pin = "b3";
  m.reveal_block_top = m.blocks.back().id;
  auto rows = paint(m, 40, 10);
  EXPECT_TRUE(shows(rows[0], "Slash commands")) << rows[0];
  EXPECT_FALSE(m.reveal_block_top.has_value());
  EXPECT_FALSE(m.follow_tail);
  EXPECT_FALSE(m.page_flip_pin.has_value());
  rows = paint(m, 40, 10);  // and stays there
  EXPECT_TRUE(shows(rows[0], "Slash commands")) << rows[0];
}

TEST(JournalViewport, SelectionIsClampedOrClearedWithTheRows) {
  model::AppModel m = journal_model(2);
  const std::size_t n = journal_rows::journal_rows(m, 40).size();
  m.journal_selection = {1, 2, 40, 5, false, true};
  paint(m, 40, 10);
  EXPECT_EQ(m.journal_selection.head_line, n - 1);
  m.blocks.clear();
  paint(m, 40, 10);
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});
}

TEST(JournalViewport, SplashOnlyForAnIdleEmptyJournal) {
  model::AppModel m = journal_model(0);
  m.locale = "en";
  auto rows = paint(m, 60, 6);
  EXPECT_EQ(trimmed(rows[2]), "   read → edit → verify → evidence");
  m.running = true;
  rows = paint(m, 60, 6);
  EXPECT_EQ(trimmed(rows[2]), "");
  m.resumed_session = "a-very-long-session-name";
  m.width = 20;
  rows = paint(m, 60, 6);
  EXPECT_EQ(trimmed(rows[0]), "   Session a-… - use /");
  EXPECT_EQ(trimmed(rows[1]), "   dashboard to switch between sessions");
}

TEST(JournalViewport, StickyPromptWhileATurnRunsAndItsRowsAreNotShownTwice) {
  model::AppModel m = journal_model(0);
  model::Block user;
  user.id = "user:1";
  user.kind = model::BlockKind::User;
  user.title = "fix the build";
  m.blocks.push_back(user);
  for (int i = 0; i < 20; ++i) {
    model::Block b;
    b.id = "a" + std::to_string(i);
    b.kind = model::BlockKind::Assistant;
    b.title = "step " + std::to_string(i);
    m.blocks.push_back(b);
  }
  m.running = true;
  m.follow_tail = false;
  m.journal_scroll = 60;  // the top of the journal: the prompt's own rows
  auto rows = paint(m, 40, 12);
  ASSERT_TRUE(m.sticky_header_rect.has_value());
  EXPECT_EQ(m.sticky_header_block, std::optional<std::size_t>(0));
  EXPECT_NE(rows[0].find("fix the build"), std::string::npos);
  EXPECT_EQ(rows[1].find("fix the build"), std::string::npos);  // skipped in the body
  EXPECT_EQ(m.journal_viewport.y, m.sticky_header_rect->bottom());

  m.running = false;  // idle and unfocused: no sticky block
  paint(m, 40, 12);
  EXPECT_FALSE(m.sticky_header_rect.has_value());
}

TEST(JournalScrollbar, MoreAboveMarkerSitsOnTheTopRow) {
  const auto rows = termui::test_backend::rows(
      termui::test_backend::render(30, 3, [&](termui::Frame& f) {
        journal_viewport::paint_more_above(f.buffer(), {0, 0, 30, 3}, 7, "en-US", theme::theme());
      }).buffer);
  EXPECT_EQ(rows[0], std::string(14, ' ') + "↑ 7 more above  ");
  EXPECT_EQ(rows[2], std::string(30, ' '));
}

namespace {

model::Block user_block(std::string id, std::string text) {
  model::Block b;
  b.id = std::move(id);
  b.kind = model::BlockKind::User;
  b.title = "❯ " + text;
  b.body = std::move(text);
  return b;
}

model::Block answer_block(std::string id) {
  model::Block b;
  b.id = id;
  b.kind = model::BlockKind::Assistant;
  b.title = "answer " + id;
  b.state = 1;
  return b;
}

// The buffer of one viewport frame.
termui::Buffer paint_buffer(model::AppModel& m, std::uint16_t w, std::uint16_t h) {
  const auto metrics = layout_metrics::LayoutMetrics::resolve(w, m.compact, m.minimal);
  return termui::test_backend::render(w, h,
                                      [&](termui::Frame& f) {
                                        journal_viewport::paint_journal_viewport(f, m, {0, 0, w, h}, metrics);
                                      })
      .buffer;
}

// Two settled reads: one group row, ending in its expand chip.
model::AppModel read_group() {
  model::AppModel m = journal_model(0);
  for (const char* id : {"r1", "r2"}) {
    model::Block b;
    b.id = id;
    b.kind = model::BlockKind::Tool;
    b.title = std::string("◆ Read ") + id + ".txt";
    b.state = 1;
    b.tier = 1;
    b.collapsed = true;
    m.blocks.push_back(b);
  }
  return m;
}

}  // namespace

// A pinned turn that leaves the body half empty says that earlier rows lie
// above; the prompt's own rows, shown in the sticky header, are not counted.
TEST(JournalViewport, APinnedTurnSaysWhatLiesAbove) {
  model::AppModel m = journal_model(0);
  m.locale = "en-US";
  m.blocks.push_back(user_block("user:1", "first question"));
  m.blocks.push_back(answer_block("a1"));
  m.blocks.push_back(user_block("user:2", "second question"));
  paint(m, 60, 12);  // the pin needs the viewport's size
  m.selected = 2;
  m.pin_selected_user_turn_to_top();
  const std::size_t above = [&] {
    const auto all = journal_rows::journal_rows(m, 60);
    std::size_t i = 0;
    while (i < all.size() && all[i].text.find("second question") == std::string::npos) ++i;
    return i;
  }();
  ASSERT_GT(above, 0u);
  const auto rows = paint(m, 60, 12);
  EXPECT_NE(rows[0].find("second question"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("↑ " + std::to_string(above) + " more above"), std::string::npos) << rows[0];
  for (const auto& r : rows) EXPECT_EQ(r.find("first question"), std::string::npos) << r;

  m.clear_page_flip_pin();  // nothing pinned: the short journal sits at the bottom, whole
  for (const auto& r : paint(m, 60, 12)) EXPECT_EQ(r.find("more above"), std::string::npos) << r;
}

// While a turn runs and the view is scrolled into an earlier turn, the
// sticky header names that turn's prompt.
TEST(JournalViewport, RunningStickyHeaderNamesTheTurnAtTheTop) {
  model::AppModel m = journal_model(0);
  for (int t = 1; t <= 2; ++t) {
    m.blocks.push_back(user_block("user:" + std::to_string(t), "question " + std::to_string(t)));
    for (int i = 0; i < 15; ++i) m.blocks.push_back(answer_block("a" + std::to_string(t) + "-" + std::to_string(i)));
  }
  m.running = true;
  m.follow_tail = true;
  auto rows = paint(m, 40, 12);
  EXPECT_NE(rows[0].find("question 2"), std::string::npos) << rows[0];
  m.follow_tail = false;
  m.journal_scroll = 25;  // into the first turn's answers
  rows = paint(m, 40, 12);
  EXPECT_NE(rows[0].find("question 1"), std::string::npos) << rows[0];
  EXPECT_EQ(m.sticky_header_block, std::optional<std::size_t>(0));
}

// A drag across a row paints the characters a copy of it takes: never its
// gutter, its expand chip or the blanks after it.
TEST(JournalViewport, SelectionIsPaintedOverWhatACopyTakes) {
  model::AppModel m = read_group();
  const auto rows = journal_rows::journal_rows(m, 60);
  std::size_t r = 0;
  while (r < rows.size() && !utf8::trim_end(rows[r].text).ends_with("›")) ++r;
  ASSERT_LT(r, rows.size());
  const journal_rows::JournalRow& row = rows[r];
  const std::vector<std::string> shown = paint(m, 60, 4);
  std::uint16_t y = 0;
  while (y < shown.size() && shown[y].find(utf8::trim(row.text)) == std::string::npos) ++y;
  ASSERT_LT(y, shown.size());
  const std::size_t from = row.prefix_width;
  const std::size_t to = scroll_input::content_col_end(row.text);
  ASSERT_LT(to, utf8::char_count(utf8::trim_end(row.text)));

  const theme::Theme t = theme::theme();
  const auto marks = [&](const termui::Buffer& buf, termui::Color bg) {
    std::string out;
    for (std::uint16_t x = 0; x < buf.area().width; ++x) out += buf.at(x, y).bg == bg ? 'x' : '.';
    return out;
  };
  m.journal_selection = {r, 0, r, 200, false, true};
  const std::string want = std::string(from, '.') + std::string(to - from, 'x') + std::string(60 - to, '.');
  EXPECT_EQ(marks(paint_buffer(m, 60, 4), t.selection_bg), want) << row.text;

  // The selected block keeps the colours its renderer gives it.
  m.journal_selection = {};
  m.journal_focus = true;
  m.selected = 0;
  EXPECT_NE(paint_buffer(m, 60, 4).at(static_cast<std::uint16_t>(from), y).bg, t.slot(0));
}

// The words of finished runs: a read names its verb once, and a receipt's
// " · " separators go down with their part instead of ending a row.
TEST(JournalRows, FinishedRunsReadAsSentences) {
  model::AppModel m = journal_model(0);
  m.locale = "en-US";
  m.apply_a2p("tool.start", {{"blockId", "t1"}, {"tool", "Read"}, {"summary", "Read a.txt"}});
  m.apply_a2p("tool.end", {{"blockId", "t1"}, {"ok", true}, {"summary", "Read a.txt · 12 lines"}});
  m.apply_a2p("outcome.turn", {{"blockId", "o1"},
                               {"ok", true},
                               {"durationMs", 41200},
                               {"toolCount", 6},
                               {"inputTokens", 18234},
                               {"outputTokens", 2710},
                               {"changes", "2 files · +19 −4"},
                               {"verifyStatus", "passed"},
                               {"next", "Open a pull request"}});
  for (const std::uint16_t w : {40, 60, 80, 100}) {
    std::string all;
    for (std::size_t i = 0; i < journal_rows::journal_rows(m, w).size(); ++i) {
      const std::string text = row_text(m, w, i);
      all += text + "\n";
      EXPECT_FALSE(text.ends_with("·")) << w << ": " << text;
    }
    EXPECT_NE(all.find("◇ Read(a.txt)"), std::string::npos) << all;
    EXPECT_NE(all.find("Read 12 lines"), std::string::npos) << all;
    EXPECT_EQ(all.find("Read Read"), std::string::npos) << all;
    EXPECT_NE(all.find("✓ Worked for 41s. ·"), std::string::npos) << all;
  }
}
