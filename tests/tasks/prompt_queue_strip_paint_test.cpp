// The prompt-queue strip: first lines with their kind tags, the one-row
// summary, the several-row form and the chips on the last row.

#include "tasks/prompt_queue_strip_paint.hpp"

#include <gtest/gtest.h>

#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

using model_prompt::PromptQueueItem;
using model_prompt::PromptQueueKind;

namespace {

model::AppModel queue_model(std::vector<PromptQueueItem> items) {
  auto m = frozen_model();
  m.locale = "en";
  m.prompt_queue = std::move(items);
  return m;
}

// Text is read back after painting, so these checks cover how tabs and padding end up on screen
// rather than the raw spans.
std::string row(const prompt_queue_strip_paint::StripLines& s, std::size_t i, std::uint16_t width) {
  return trimmed_row(paint_lines(s.lines, width), i);
}

}  // namespace

TEST(PromptQueueStrip, OneRowForms) {
  // Only the text before the first line break is shown, without its leading tab or the carriage
  // return. A prompt that opens with a line feed thus has an empty first line, and the row ends at
  // the tag. With two prompts the row leads with counts by kind, then gives the head prompt's tag
  // and text.
  struct Case {
    const char* name;
    std::vector<PromptQueueItem> items;
    const char* locale;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"first line only", {{"1", "\tfix\r\nmore", PromptQueueKind::User, false}}, "en", "#1 you · fix"},
      {"leading line feed", {{"1", "\nlater lines", PromptQueueKind::User, false}}, "en", "#1 you ·"},
      {"held goal, Chinese", {{"1", "go", PromptQueueKind::Goal, true}}, "zh-CN", "#1 目标·搁置 · go"},
      {"several: summary first",
       {{"1", "a", PromptQueueKind::Auto, false}, {"2", "b", PromptQueueKind::User, false}},
       "en",
       "#2 · 2 pending · you×1 · auto×1 · your messages first · auto · a"},
      {"inner tab shows as a space", {{"1", "a\tb", PromptQueueKind::User, false}}, "en", "#1 you · a b"},
  };
  for (const auto& c : cases) {
    auto m = queue_model(c.items);
    m.locale = c.locale;
    const auto s = prompt_queue_strip_paint::strip_lines(m, 100, 1);
    ASSERT_TRUE(s) << c.name;
    const std::string r = row(*s, 0, 100);
    EXPECT_TRUE(r.starts_with(c.text)) << c.name << ": " << r;
    EXPECT_TRUE(r.ends_with("[Send now] [cancel]")) << c.name << ": " << r;
    // [cancel] is 8 cells wide, so it starts at column 92 and ends on the last one.
    EXPECT_EQ(s->chips.cancel_col + 8, 100u) << c.name;
  }
}

TEST(PromptQueueStrip, SeveralRowsEndWithTheChipsAndTheRestCounted) {
  const auto t = theme::theme();
  std::vector<PromptQueueItem> items;
  for (int i = 1; i <= 5; ++i) items.push_back({std::to_string(i), "prompt " + std::to_string(i), PromptQueueKind::User, false});
  auto m = queue_model(items);
  // Five prompts for three rows: the last row shares its space between prompt 3, the count of the
  // 2 left over and the chips.
  const auto s = prompt_queue_strip_paint::strip_lines(m, 80, 3);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->lines.size(), 3u);
  EXPECT_EQ(row(*s, 0, 80), "#1 you · prompt 1");
  EXPECT_EQ(row(*s, 1, 80), "#2 you · prompt 2");
  EXPECT_TRUE(row(*s, 2, 80).starts_with("#3 you · prompt 3  (+2 more)")) << row(*s, 2, 80);
  EXPECT_TRUE(row(*s, 2, 80).ends_with("[Send now] [cancel]"));
  EXPECT_EQ(s->chip_row, 2);
  EXPECT_EQ(s->lines[0].spans[0].style.fg, t.slot(5));
  EXPECT_EQ(s->lines[1].spans[0].style.fg, t.slot(7));
  EXPECT_EQ(s->lines[2].spans[0].style.fg, t.slot(7));

  // One prompt in a two-row band is a single head row.
  auto one = queue_model({items[0]});
  const auto s1 = prompt_queue_strip_paint::strip_lines(one, 80, 2);
  ASSERT_EQ(s1->lines.size(), 1u);
  EXPECT_EQ(s1->lines[0].spans[0].style.fg, t.slot(5));
}

TEST(PromptQueueStrip, PaintRecordsBothChipsOrNone) {
  auto m = queue_model({{"1", "x", PromptQueueKind::User, false}, {"2", "y", PromptQueueKind::User, false}});
  // The band covers frame rows 3 and 4, and the chips go on the second. Counting back from the
  // right edge at 40, [cancel] takes 8 cells from 32, column 31 is blank, and [Send now] takes 10
  // from 21.
  const auto p = paint_frame(40, 6, [&](termui::Frame& f) { prompt_queue_strip_paint::paint(f, m, {0, 3, 40, 2}); });
  ASSERT_TRUE(m.queue_send_now_rect && m.queue_cancel_rect);
  EXPECT_EQ(*m.queue_send_now_rect, termui::Rect(21, 4, 10, 1));
  EXPECT_EQ(*m.queue_cancel_rect, termui::Rect(32, 4, 8, 1));
  EXPECT_TRUE(p.rows[4].ends_with(" [Send now] [cancel]")) << p.rows[4];
  EXPECT_EQ(p.buffer.at(21, 4).symbol(), "[");
  EXPECT_EQ(p.buffer.at(32, 4).symbol(), "[");

  // Narrow text keeps at least 8 columns; a 7-column strip paints nothing.
  const auto narrow = prompt_queue_strip_paint::strip_lines(m, 20, 1);
  EXPECT_EQ(narrow->chips.send_col, 9u);
  // The same model still holds rectangles from the wider paint; they have to be cleared, or clicks
  // would reach chips that are no longer drawn.
  paint_frame(7, 6, [&](termui::Frame& f) { prompt_queue_strip_paint::paint(f, m, {0, 3, 7, 2}); });
  EXPECT_FALSE(m.queue_send_now_rect || m.queue_cancel_rect);
}
