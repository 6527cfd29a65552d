/*
 * Paints the prompt dock into small frames and checks its text, colours, caret and mouse mapping
 * cell by cell. Painting is not read-only: paint_prompt_dock leaves in the model the dock's
 * rectangle, the route title's and the chips', so tests that check those read the model after a
 * paint. What the dock looks like depends on who has the keys (the draft, the journal, a request
 * box) and on flags such as multiline, shell_mode and dashboard_open. The draft's cursor counts
 * characters, and coordinates are those of the whole frame, not of the dock.
 */
#include "screen/prompt_dock.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/request_box.hpp"

namespace {

using std::chrono::milliseconds;
using termui::Rect;

// A session model whose wall clock sits in an even (caret shown) or odd blink phase.
model::AppModel dock_model(bool even_phase = true) {
  model::AppModel m = frozen_model();
  // 1060 is twice 530 and 530 is once, which puts the clock at the start of an even or an odd
  // phase. The first argument stays at its default, as the blink follows the wall clock.
  m.clock.freeze(model::Instant{}, model::WallTime{} + milliseconds(even_phase ? 1060 : 530));
  m.screen = Screen::Session;
  m.locale = "en";
  return m;
}

PaintSnapshot paint_dock(model::AppModel& m, Rect area, std::uint16_t fw, std::uint16_t fh, bool narrow = false) {
  return paint_frame(fw, fh, [&](termui::Frame& f) { prompt_dock::paint_prompt_dock(f, m, area, narrow); });
}

std::string rows_text(const PaintSnapshot& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += trimmed_row(s, i) + "\n";
  return out;
}

TEST(PromptDockGeometry, WrapWidthAndTextColumn) {
  // The wrap width is the dock's width less 8, and not below 8: 20 gives 12, 36 gives 28 in the
  // narrow test, and 0 gives 8 instead of running below zero.
  EXPECT_EQ(prompt_dock::prompt_content_wrap_width(0), 8u);
  EXPECT_EQ(prompt_dock::prompt_content_wrap_width(20), 12u);
  // The text starts 5 columns after the border: bar, two blanks, glyph, blank. Without the focus
  // the bar becomes a blank of the same width, so the draft does not shift.
  EXPECT_EQ(prompt_dock::prompt_text_col0(true, false), 5u);
  EXPECT_EQ(prompt_dock::prompt_left_chrome(false, true).content, "   ");
  EXPECT_EQ(prompt_dock::prompt_left_chrome(true, true).content, "┃  ");
}

TEST(PromptDock, EmptyDraftShowsThePlaceholderAndTheCaret) {
  model::AppModel m = dock_model();
  const PaintSnapshot s = paint_dock(m, {2, 1, 70, 5}, 74, 7);
  EXPECT_EQ(rows_text(s, 1, 6),
            "  ╭────────────────────────────────────────────────────────────────────╮\n"
            "  │                                                                    │\n"
            "  │┃  ❯ Build anything · / commands · ! shell · paste path or image    │\n"
            "  │                                                                    │\n"
            "  ╰──────────────────────────────────────────────────────────── normal ╯\n");
  EXPECT_EQ(s.cursor, (termui::Position{8, 3}));
  EXPECT_EQ(m.prompt_rect, Rect(2, 1, 70, 5));
  // Focused: accent bar and border in the frame colour, glyph in body text.
  EXPECT_EQ(s.style_at(2, 1), "fg=#5c5c66 bg=#121214");
  EXPECT_EQ(s.style_at(3, 3), "fg=#5c5c66 bg=#121214");
  EXPECT_EQ(s.style_at(6, 3), "fg=#e4e4e4 bg=#121214");
  EXPECT_EQ(s.style_at(8, 3), "fg=#525252 bg=#121214");
}

TEST(PromptDock, ANarrowDockEndsThePlaceholderWithAnEllipsis) {
  model::AppModel m = dock_model();
  const PaintSnapshot s = paint_dock(m, {0, 0, 36, 5}, 36, 5);
  // 28 columns from the text's start: the draft's wrap width, one blank before the border.
  EXPECT_EQ(trimmed_row(s, 2), "│┃  ❯ Build anything · / commands… │");
}

TEST(PromptDock, RowsModePaddingAndMarkers) {
  struct Case {
    const char* name;
    std::string draft;
    std::size_t cursor;
    std::uint16_t height;
    std::string inner;
  } cases[] = {
      {"one row, padded", "hello", 5, 5, "\n┃  ❯ hello\n\n"},
      {"four rows, no pad", "a\nb\nc\nd", 0, 8, "┃  ❯ a\n┃    b\n┃    c\n┃    d\n\n\n"},
      {"three-row dock, above marker only", "a\nb\nc", 5, 3, "    … +2 above · ↑/PgUp\n"},
      {"three-row dock, below marker", "a\nb\nc", 0, 3, "    … +2 below · ↓/PgDn\n"},
  };
  // In a dock of three rows there is one row inside, and the marker takes it over the text. Cursor
  // 5 is on the third row, so two rows are above; cursor 0 is on the first, so two are below.
  for (const Case& c : cases) {
    model::AppModel m = dock_model();
    m.input = c.draft;
    m.cursor = c.cursor;
    const PaintSnapshot s = paint_dock(m, {0, 0, 30, c.height}, 30, c.height);
    std::string inner;
    for (std::size_t i = 1; i + 1 < c.height; ++i) {
      std::string r = trimmed_row(s, i).substr(std::string("│").size());
      if (r.ends_with("│")) r.resize(r.size() - std::string("│").size());
      while (!r.empty() && r.back() == ' ') r.pop_back();
      inner += r + "\n";
    }
    EXPECT_EQ(inner, c.inner) << c.name;
  }
}

TEST(PromptDock, CaretInTheMiddleOfALongDraft) {
  model::AppModel m = dock_model();
  for (int i = 1; i <= 20; ++i) m.input += "row" + std::to_string(i) + (i < 20 ? "\n" : "");
  // The caret at the end of the tenth row.
  m.cursor = std::string("row1\nrow2\nrow3\nrow4\nrow5\nrow6\nrow7\nrow8\nrow9\nrow10").size();
  const PaintSnapshot s = paint_dock(m, {0, 0, 30, 6}, 30, 6);
  // Of the four rows inside, the markers take the first and last and leave rows 9 and 10: 8 above
  // + 2 shown + 10 below = 20. The window is placed so that the caret's row is in it.
  EXPECT_EQ(rows_text(s, 1, 5),
            "│    … +8 above · ↑/PgUp     │\n"
            "│┃    row9                   │\n"
            "│┃    row10                  │\n"
            "│    … +10 below · ↓/PgDn    │\n");
  EXPECT_EQ(s.cursor, (termui::Position{11, 3}));

  // Mouse hits map back onto the same rows.
  const Rect area{0, 0, 30, 6};
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 20, 0), 0u);
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 20, 5), m.input.size());
  // A row such as row1 is 5 characters with its line break, so row9 starts at 40. A hit on a
  // marker goes to the nearest shown position: 40 for the one above, and 50, the end of row10, for
  // the one below.
  const std::size_t row9 = std::string("row1\nrow2\nrow3\nrow4\nrow5\nrow6\nrow7\nrow8\n").size();
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 5, 1), row9);        // the above marker
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 2, 2), row9);        // left of the text
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 8, 2), row9 + 2);    // on "w"
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 25, 3), row9 + 10);  // past row10's end
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, area, 5, 4), row9 + 10);   // the below marker
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, {0, 0, 0, 6}, 5, 4), std::nullopt);
}

TEST(PromptDock, ImageChipsAndSelectionAreMarked) {
  model::AppModel m = dock_model();
  m.input = "look at [Image #1] and [Image #2";
  m.cursor = 0;
  PaintSnapshot s = paint_dock(m, {0, 0, 50, 5}, 50, 5);
  EXPECT_TRUE(s.rows[2].starts_with("│┃  ❯ look at [Image #1] and [Image #2 ")) << s.rows[2];
  EXPECT_EQ(s.style_at(13, 2), "fg=#e4e4e4 bg=#121214");
  // The first chip is the ten characters from column 14 to 23. The second bracket is not closed,
  // so from column 29 on it is plain text.
  EXPECT_EQ(s.style_at(14, 2), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(23, 2), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(24, 2), "fg=#e4e4e4 bg=#121214");
  EXPECT_EQ(s.style_at(29, 2), "fg=#e4e4e4 bg=#121214");

  // A selection of characters 6..10 over two soft-wrapped rows (wrap 8).
  m.input = "abcdefghijklmnop";
  // The bounds come as 10 then 6, so their order must not matter, and the end is not included:
  // characters 6 and 7 are columns 12 and 13 of the first row, 8 and 9 are columns 6 and 7 of the
  // second, and 10 stays plain.
  m.prompt_selection = {0, 10, 0, 6, false, true};
  s = paint_dock(m, {0, 0, 16, 5}, 16, 5);
  EXPECT_EQ(trimmed_row(s, 0), "╭ selected · Ct╮");
  EXPECT_EQ(rows_text(s, 1, 3), "│┃  ❯ abcdefgh │\n│┃    ijklmnop │\n");
  EXPECT_EQ(s.style_at(11, 1), "fg=#e4e4e4 bg=#121214");
  EXPECT_EQ(s.style_at(12, 1), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(13, 1), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(6, 2), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(7, 2), "fg=#f0f0f0 bg=#2a2a2e bold");
  EXPECT_EQ(s.style_at(8, 2), "fg=#e4e4e4 bg=#121214");
}

TEST(PromptDock, CollapsedWhileTheJournalHasTheFocus) {
  for (bool even : {true, false}) {
    model::AppModel m = dock_model(even);
    m.journal_focus = true;
    m.input = "first\nsecond";
    const PaintSnapshot s = paint_dock(m, {0, 0, 40, 5}, 40, 5);
    // The draft folds to its first line and the number of rows hidden. The terminal's own cursor
    // is off, so the caret is a drawn block that comes and goes with the blink phase.
    EXPECT_TRUE(s.rows[1].starts_with(std::string("│   ❯ first …+1") + (even ? "▌ " : "  "))) << s.rows[1];
    EXPECT_EQ(trimmed_row(s, 2), "│                                      │");
    EXPECT_FALSE(s.cursor);
    // Dim border and faint glyph while the journal has the keys.
    EXPECT_EQ(s.style_at(0, 0), "fg=#2e2e32 bg=#121214");
    EXPECT_EQ(s.style_at(4, 1), "fg=#525252 bg=#121214");
  }
  // A first line wider than the budget (wrap 12 less 6, cut to 2 columns less).
  model::AppModel m = dock_model(false);
  m.journal_focus = true;
  m.input = "a long first line\nnext";
  const PaintSnapshot s = paint_dock(m, {0, 0, 20, 3}, 20, 3);
  // The count is of wrapped rows, not of line breaks: at 12 columns the first line takes two rows
  // and the second line a third, so two are hidden behind the one shown. The ellipsis counts
  // towards the 4 columns the text may use.
  EXPECT_EQ(trimmed_row(s, 1), "│   ❯ a l… …+2     │");
}

// Turned to a request box, the dock gives up the look of having the keys:
// no caret, a dim border and glyph, the draft kept but dimmed, and its top
// border says where the keys went. Ctrl+P brings it all back.
TEST(PromptDock, ADraftKeptWhileTheRequestBoxHasTheKeysIsDimmed) {
  model::AppModel m = dock_model();
  m.apply_a2p("permission.request", nlohmann::json{{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "ls"}});
  m.input = "fix the flaky test";
  m.cursor = 4;
  const PaintSnapshot before = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  // The request alone does not take the keys: the caret is still here until permission_has_keys is
  // set.
  EXPECT_TRUE(before.cursor);

  m.permission_has_keys = true;
  const PaintSnapshot s = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  EXPECT_FALSE(s.cursor);
  EXPECT_TRUE(trimmed_row(s, 0).starts_with("╭ keys go to the request above · Ctrl+p back here ─")) << s.rows[0];
  EXPECT_TRUE(s.rows[1].starts_with("│   ❯ fix the flaky test ")) << s.rows[1];
  EXPECT_EQ(s.style_at(0, 1), "fg=#2e2e32 bg=#121214");  // the unfocused border
  EXPECT_EQ(s.style_at(4, 1), "fg=#525252 bg=#121214");  // the glyph
  EXPECT_EQ(s.style_at(6, 1), "fg=#525252 bg=#121214");  // the draft, dimmed
  EXPECT_EQ(m.input, "fix the flaky test");

  m.permission_has_keys = false;
  const PaintSnapshot back = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  EXPECT_EQ(back.rows, before.rows);
  EXPECT_EQ(back.cursor, before.cursor);
}

TEST(PromptDock, ShellModeAndLocales) {
  for (const char* locale : {"zh-CN", "en", "ja-JP"}) {
    model::AppModel m = dock_model();
    m.locale = locale;
    m.shell_mode = true;
    const PaintSnapshot s = paint_dock(m, {0, 0, 60, 5}, 60, 5);
    const std::string row = trimmed_row(s, 2);
    EXPECT_TRUE(row.starts_with("│┃  ! shell ")) << row;
    EXPECT_EQ(s.style_at(1, 2), "fg=#e0af68 bg=#121214");
    EXPECT_EQ(s.style_at(4, 2), "fg=#e0af68 bg=#121214");
  }
  struct Case {
    const char* locale;
    const char* placeholder;
    const char* running_hint;
  } cases[] = {
      {"zh-CN", "写点什么，或输入 / 命令", "╭ Esc/Ctrl+C 中断 · 输入后 Enter 排队 "},
      {"ja-JP", "入力するか / でコマンド", "╭ Esc/Ctrl+C interrupt · type then Enter to queue "},
      {"fr", "Build anything", "╭ Esc/Ctrl+C interrupt · type then Enter to queue "},
      {"z", "Build anything", "╭ Esc/Ctrl+C interrupt · type then Enter to queue "},
  };
  // Placeholder and hint fall back separately: ja-JP has its own placeholder but the English hint.
  // A lone z is not taken for zh and gets English, like fr.
  for (const Case& c : cases) {
    model::AppModel m = dock_model();
    m.locale = c.locale;
    m.running = true;
    const PaintSnapshot s = paint_dock(m, {0, 0, 70, 5}, 70, 5);
    EXPECT_NE(s.rows[2].find(c.placeholder), std::string::npos) << c.locale << s.rows[2];
    EXPECT_TRUE(s.rows[0].starts_with(c.running_hint)) << c.locale << s.rows[0];
  }
}

TEST(PromptDock, TopHintOrder) {
  model::AppModel m = dock_model();
  m.running = true;
  // The hints rank in rising order here: a queued prompt, then multiline, then a clipboard image,
  // and a later flag wins while the earlier ones stay set.
  m.prompt_queue.resize(1);
  EXPECT_TRUE(paint_dock(m, {0, 0, 60, 5}, 60, 5).rows[0].starts_with("╭ Enter queues · Alt+I send now ─"));
  m.multiline = true;
  EXPECT_TRUE(paint_dock(m, {0, 0, 60, 5}, 60, 5).rows[0].starts_with("╭ multiline · Enter ↵ · Alt+Enter send ─"));
  m.clipboard_image_cached = true;
  EXPECT_TRUE(paint_dock(m, {0, 0, 60, 5}, 60, 5).rows[0].starts_with("╭ Image in clipboard · Ctrl+V to paste ─"));
  m.input = "x";
  m.cursor = 1;
  EXPECT_TRUE(paint_dock(m, {0, 0, 60, 5}, 60, 5).rows[0].starts_with("╭ multiline ·"));
  m.input.clear();
  m.running = false;
  m.multiline = false;
  m.clipboard_image_cached = false;
  // The queued prompt is still there; without running it gives no hint.
  EXPECT_TRUE(paint_dock(m, {0, 0, 60, 5}, 60, 5).rows[0].starts_with("╭──────"));
  // A request waiting: no hint, and the placeholder says where keys go
  // and which key turns to or from it.
  m.running = true;
  m.clipboard_image_cached = true;
  m.pending_permission.emplace();
  m.screen = Screen::Session;
  // A request shown this instant is announced without a key; once it has been up a while the
  // placeholder offers Tab.
  m.permission_shown_at = m.clock.now();
  const PaintSnapshot fresh = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  EXPECT_NE(fresh.rows[2].find("typing goes here · a request waits above"), std::string::npos) << fresh.rows[2];
  test_support::box_shown_a_while(m);
  const PaintSnapshot s = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  EXPECT_TRUE(s.rows[0].starts_with("╭──────")) << s.rows[0];
  EXPECT_NE(s.rows[2].find("typing goes here · Tab answers the request above"), std::string::npos) << s.rows[2];
  m.permission_has_keys = true;
  const PaintSnapshot turned = paint_dock(m, {0, 0, 60, 5}, 60, 5);
  EXPECT_NE(turned.rows[2].find("keys go to the request above · Ctrl+p back here"), std::string::npos)
      << turned.rows[2];
}

// With the dashboard open Enter sends the draft to the selected row's
// target: the top border says where, at every width.
TEST(PromptDock, WithTheDashboardOpenTheBorderSaysWhereEnterSends) {
  model::AppModel m = dock_model();
  model_tasks::WorkerPaneRow w;
  w.name = "alpha";
  w.phase = "running";
  m.worker_rows.push_back(w);
  m.dashboard_open = true;
  m.dashboard_selected = 2;  // dispatch, primary, then the worker
  m.input = "check the tests";
  m.cursor = 15;
  const auto top = [&](std::uint16_t width) { return paint_dock(m, {0, 0, width, 5}, width, 5).rows[0]; };
  EXPECT_TRUE(top(80).starts_with("╭ Enter → worker · alpha ─")) << top(80);
  const PaintSnapshot s = paint_dock(m, {0, 0, 80, 5}, 80, 5);
  EXPECT_EQ(s.style_at(4, 0), "fg=#e0af68 bg=#121214 bold");  // not the primary session: in the warning colour
  // At 12 columns there are 10 inside, too few for "Enter → wor", so the key's name has to give
  // way before the target does.
  for (std::uint16_t width = 12; width <= 120; ++width) {
    const std::string row = top(width);
    EXPECT_NE(row.find("→ wor"), std::string::npos) << width << ": " << row;
    EXPECT_TRUE(row.ends_with("╮")) << width << ": " << row;
  }
  m.multiline = true;
  EXPECT_TRUE(top(80).starts_with("╭ Alt+Enter → worker · alpha ─")) << top(80);
  m.multiline = false;
  m.input.clear();
  m.cursor = 0;
  EXPECT_TRUE(top(80).starts_with("╭ type, then Enter → worker · alpha ─")) << top(80);
  m.dashboard_selected = 1;
  EXPECT_TRUE(top(80).starts_with("╭ type, then Enter → reply · primary ─")) << top(80);
  EXPECT_EQ(paint_dock(m, {0, 0, 80, 5}, 80, 5).style_at(4, 0), "fg=#525252 bg=#121214 bold");
  m.dashboard_open = false;
  EXPECT_TRUE(top(80).starts_with("╭──────")) << top(80);
}

TEST(PromptDock, RouteTitleAndChipRectangles) {
  model::AppModel m = dock_model();
  m.width = 100;
  m.route.profile_name = "work-xy";
  m.route.effort = "high";
  const PaintSnapshot s = paint_dock(m, {3, 0, 60, 4}, 70, 4);
  // " work-xy @high normal " right-aligned: text at x + 38 .. x + 57.
  EXPECT_EQ(
      s.rows[3].substr(0, 3 + 37 * 3), std::string(3, ' ') + "╰" + [] {
        std::string dashes;
        // Of 60 columns 2 are corners and 22 the title with its blanks, which leaves 36 dashes;
        // the substr above counts bytes, 3 for a border character, hence 37 * 3 with the corner.
        for (int i = 0; i < 36; ++i) dashes += "─";
        return dashes;
      }());
  EXPECT_TRUE(trimmed_row(s, 3).ends_with(" work-xy @high normal ╯"));
  EXPECT_EQ(m.route_title_rect, Rect(41, 3, 20, 1));
  // The chips lie side by side with one blank between them that belongs to none: 41 + 7 + 1 = 49
  // and 49 + 5 + 1 = 55.
  ASSERT_EQ(m.composer_chip_hits.size(), 3u);
  EXPECT_EQ(m.composer_chip_hits[0], std::pair(Rect(41, 3, 7, 1), std::string("combo")));
  EXPECT_EQ(m.composer_chip_hits[1], std::pair(Rect(49, 3, 5, 1), std::string("effort")));
  EXPECT_EQ(m.composer_chip_hits[2], std::pair(Rect(55, 3, 6, 1), std::string("mode")));

  // A dock too narrow for a title records none.
  paint_dock(m, {0, 0, 3, 4}, 10, 4);
  // The same model was painted with a title just before, so this also checks that a paint clears
  // what the last one recorded.
  EXPECT_FALSE(m.route_title_rect);
  EXPECT_TRUE(m.composer_chip_hits.empty());
  // A narrow dock shows the title's head and clips the chips to it.
  paint_dock(m, {0, 0, 12, 4}, 12, 4);
  EXPECT_EQ(m.route_title_rect, Rect(2, 3, 9, 1));
  ASSERT_EQ(m.composer_chip_hits.size(), 2u);
  // The title keeps columns 2 to 10. The first chip ends at 8, the second starts at 10 and is cut
  // from 5 columns to 1, and the third would start at 16, outside.
  EXPECT_EQ(m.composer_chip_hits[1], std::pair(Rect(10, 3, 1, 1), std::string("effort")));
}

TEST(PromptDock, TinyDocksStayInsideTheirArea) {
  for (std::uint16_t h : {0, 1, 2, 3}) {
    model::AppModel m = dock_model();
    m.input = "a\nb\nc";
    m.cursor = 5;
    // The dock starts at row 1, so row 0 must stay blank even when the dock has no rows. A caret
    // may be absent, but if set it lies inside.
    const PaintSnapshot s = paint_dock(m, {1, 1, 20, h}, 22, 6);
    EXPECT_EQ(trimmed_row(s, 0), "") << h;
    if (s.cursor) {
      EXPECT_TRUE(Rect(1, 1, 20, h).contains(*s.cursor)) << h;
    }
  }
  model::AppModel m = dock_model();
  m.input = "a\nb\nc";
  m.cursor = 5;
  const PaintSnapshot s = paint_dock(m, {0, 0, 20, 3}, 20, 3);
  EXPECT_EQ(trimmed_row(s, 1), "│    … +2 above · ↑│");
}

}  // namespace

namespace {

TEST(PromptDock, WideCharactersMoveTheCaretTwoCells) {
  model::AppModel m = dock_model();
  m.input = "漢字";
  // Two characters, not the six bytes they take. Each is two cells wide, so the caret is at 6 + 4
  // = 10, and columns 8 and 9 both belong to character 1.
  m.cursor = 2;
  const PaintSnapshot s = paint_dock(m, {0, 0, 30, 5}, 30, 5);
  EXPECT_EQ(s.cursor, (termui::Position{10, 2}));
  // Clicking the second character's right half maps onto it.
  EXPECT_EQ(prompt_dock::prompt_hit_char_index(m, {0, 0, 30, 5}, 9, 2), 1u);
}

}  // namespace
