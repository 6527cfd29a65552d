/*
 * Checks the one-row strip that reports what the session is doing, the clickable chips at its
 * right end, and the card that can replace it while idle. Tests set fields on a fixture model, ask
 * for spans and compare their text; the chip rectangles come from a separate call on the same
 * model, so both results have to agree. Several tests walk one model through many states, which
 * makes each step depend on what earlier steps set or cleared. The painting test at the end goes
 * through a frame and reads the rectangles stored back in the model.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/request_box.hpp"

namespace {

using model::Block;
using model::BlockKind;
using std::chrono::milliseconds;
using termui::Rect;

// Drops the span boundaries, for checks where only the visible text matters and not how it is
// split into styles.
std::string joined(const std::vector<termui::Span>& spans) {
  std::string out;
  for (const termui::Span& s : spans) out += s.content;
  return out;
}

// The default state 2 makes a tool block count as still running, so the strip shows its title;
// pass 1 for a settled one.
Block block(BlockKind kind, std::string title, std::uint8_t state = 2, std::string id = "b") {
  Block b;
  b.id = std::move(id);
  b.kind = kind;
  b.title = std::move(title);
  b.state = state;
  return b;
}

// Fixes the locale because the expected texts are English; tests that check Chinese texts switch
// it afterwards.
model::AppModel strip_model() {
  model::AppModel m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  return m;
}

TEST(RespondingStrip, RunningToolWithTallyAndChips) {
  const theme::Theme t = theme::theme();
  model::AppModel m = strip_model();
  m.running = true;
  m.width = 120;
  m.turn_started_at = m.clock.now();
  // The turn's start was taken from the same clock just before, so the elapsed label is exactly
  // 42s.
  m.clock.advance(milliseconds(42'000));
  m.blocks.push_back(block(BlockKind::User, "fix it", 1, "user:1"));
  m.blocks.push_back(block(BlockKind::Tool, "Read a.rs"));
  m.shown_turn_tokens = 1'500;

  const auto spans = session_chrome::responding_strip_spans(m, 120);
  const PaintSnapshot s = paint_spans(spans, 120);
  const std::string tail = " 1 tool use · 1.5k tokens · 42s [bg] [stop]";
  // The padding is worked out in columns, but size() counts bytes. The two "·" in the tail take
  // two bytes each for one column, hence the + 2: 120 - 11 - 45 + 2 leaves 66 spaces.
  EXPECT_EQ(s.rows[0], " Read a.rs…" + std::string(120 - 11 - tail.size() + 2, ' ') + tail);
  EXPECT_EQ(spans[0].style.fg, t.slot(16));
  EXPECT_EQ(spans.size(), 5u);

  // The chips sit where the hits say, right-aligned in the row.
  const auto hits = session_chrome::responding_strip_action_hits(m, 0, 7, 120);
  // Chips are placed from the right edge: " [stop]" is 7 wide and starts at 120 - 7 = 113, and "
  // [bg]" is 5 wide and starts at 113 - 5 = 108. The leading space belongs to each rectangle.
  EXPECT_EQ(hits.stop, Rect(113, 7, 7, 1));
  EXPECT_EQ(hits.bg, Rect(108, 7, 5, 1));
  EXPECT_FALSE(hits.down || hits.card);
  EXPECT_EQ(s.rows[0].substr(s.rows[0].size() - 12), " [bg] [stop]");

  // Scrolled away from the tail adds " [↓]"; a 99-column terminal drops " [bg]".
  m.journal_scroll = 4;
  m.follow_tail = false;
  m.width = 99;
  const auto narrow = session_chrome::responding_strip_actions(m, 99);
  EXPECT_EQ(narrow.down, " [↓]");
  EXPECT_FALSE(narrow.bg);
  EXPECT_TRUE(joined(session_chrome::responding_strip_spans(m, 99)).ends_with("42s [↓] [stop]"));
}

// Covers where the main text comes from: a running tool's title, the prompt label, the last user
// block, or a spinner with a generic phrase. A title that already ends in a dot gets no ellipsis,
// and thinking wins over a prompt label.
TEST(RespondingStrip, WorkingLineMainTexts) {
  struct Case {
    const char* name;
    model::BlockList blocks;
    std::string prompt_label;
    bool thinking;
    std::uint16_t width;
    // Expected content of the first span alone. A long subject keeps 22 columns before its
    // ellipsis: sixty "p" become 22, and "Resume · verify → hand" is 22 columns as well.
    std::string main;
    bool worker = false;  // a parallel worker runs: phase Working without tools
  } cases[] = {
      {"label ending in a dot", {block(BlockKind::Tool, "Done.")}, "", false, 80, " Done."},
      {"sub-agent", {block(BlockKind::Tool, "Task started: Explore repo")}, "", false, 80, " Explore repo…"},
      {"slash prompt streams without subject",
       {block(BlockKind::Assistant, "answer")},
       "/review",
       false,
       80,
       " ⠋ Responding…"},
      {"streaming prompt subject",
       {block(BlockKind::Assistant, "answer")},
       "fix the flaky test",
       false,
       80,
       " fix the flaky test…"},
      {"long subject cut once", {}, std::string(60, 'p'), false, 80, " " + std::string(22, 'p') + "…", true},
      {"last user block title",
       {block(BlockKind::User, " ❯ > tidy the docs\nmore", 1)},
       "",
       false,
       80,
       " tidy the docs…",
       true},
      {"resume", {}, "/foreign-resume abc", false, 80, " Resume · verify → hand…", true},
      {"no turn running, no subject", {}, "", false, 80, " ⠋ Waiting for response…", true},
      {"thinking", {}, "anything", true, 80, " ⠋ Thinking…"},
      {"settled tool last", {block(BlockKind::Tool, "Read a.rs", 1)}, "fix", false, 80, " ⠋ Waiting for response…"},
  };
  for (const Case& c : cases) {
    model::AppModel m = strip_model();
    m.running = true;
    m.blocks = c.blocks;
    m.turn_prompt_label = c.prompt_label;
    m.route.thinking = c.thinking;
    // Moves the activity from the turn to a worker, so the strip must have a main text even though
    // running is false.
    if (c.worker) {
      m.running = false;
      m.route.workers_working = 1;
    }
    const auto spans = session_chrome::responding_strip_spans(m, c.width);
    ASSERT_FALSE(spans.empty()) << c.name;
    EXPECT_EQ(spans[0].content, c.main) << c.name;
  }
}

TEST(RespondingStrip, TallyPlaceholderNeedsWidth48) {
  model::AppModel m = strip_model();
  m.running = true;
  m.turn_prompt_label = "go";
  // No tokens are counted yet, so "…" holds their place. One column less and the placeholder goes,
  // leaving only filler before the chip's own leading space.
  EXPECT_TRUE(joined(session_chrome::responding_strip_spans(m, 48)).ends_with(" … tokens [stop]"));
  EXPECT_TRUE(joined(session_chrome::responding_strip_spans(m, 47)).ends_with("  [stop]"));
  m.locale = "zh-CN";
  m.blocks.push_back(block(BlockKind::Tool, "Read a.rs", 1));
  // A settled tool still counts in the tally, while the main text no longer names it.
  EXPECT_TRUE(joined(session_chrome::responding_strip_spans(m, 60)).ends_with(" 1 次工具 · … 词元 [stop]"));
}

TEST(RespondingStrip, FirstCases) {
  const theme::Theme t = theme::theme();
  model::AppModel m = strip_model();
  m.session_starting_since = m.clock.now();
  m.clock.advance(milliseconds(2'400));
  // The 2,400 ms since the start show as 2.4s. The timestamp is reset right after, so the next
  // state is tested without it.
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : ⠋ Starting session... 2.4s");
  m.session_starting_since.reset();

  m.context_panel_open = true;
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : Context  · Ctrl+X close · Space:prompt");
  m.context_panel_open = false;

  // A permission request: one warning span, no chips and no rectangles even while a turn runs.
  m.running = true;
  m.pending_permission.emplace();
  m.pending_permission->tool = "AskUserQuestion";
  m.pending_permission->input = nlohmann::json{{"questions", {{{"question", "Q?"}}}}};
  // Until the user turns to it, the strip names the key that does, once it does.
  m.screen = Screen::Session;
  // A request that has only just appeared does not take Tab yet, and the hint says so; the helper
  // below makes it old enough.
  m.permission_shown_at = m.clock.now();
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 80).at(1).content,
            "⚠ Needs Input · permission pending · Tab in a moment");
  test_support::box_shown_a_while(m);
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 80).at(1).content,
            "⚠ Needs Input · permission pending · Tab → answer");
  // An open completion list has the first claim on Tab, even once the request is old enough.
  m.completions = {"/help"};
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 80).at(1).content,
            "⚠ Needs Input · permission pending · Tab completes first");
  m.completions.clear();
  m.permission_has_keys = true;
  const auto perm = session_chrome::responding_strip_spans(m, 80);
  ASSERT_EQ(perm.size(), 2u);
  EXPECT_EQ(perm[1].content, "⚠ Needs Input · permission pending · Enter → answer");
  EXPECT_EQ(perm[1].style, termui::Style{}.with_fg(t.slot(13)).bold());
  // The turn is still marked as running here, so the empty result shows that the request alone
  // removes the [stop] rectangle.
  EXPECT_EQ(session_chrome::responding_strip_action_hits(m, 0, 0, 80), session_chrome::StripHits{});
  m.pending_permission->tool = "Bash";
  m.pending_permission->summary = "  rm -rf build ";
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 80)[1].content, "⚠ Needs Input · rm -rf build · y/a/n");
  m.pending_permission->always_allow_hint = false;  // a only sets the key hint then
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 80)[1].content, "⚠ Needs Input · rm -rf build · y/n");
  m.pending_permission.reset();

  // A route error yields to a running turn, then shows with its summary cut.
  m.route.route_health = "error";
  m.route.route_health_summary = std::string(40, 's');
  m.turn_prompt_label = "go";
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 50)[0].content, " go…");
  m.running = false;
  // The message is the second span here, whereas the running turn's line above has its text in the
  // first. At 50 columns the summary gets 20: nineteen "s" and the ellipsis.
  const auto err = session_chrome::responding_strip_spans(m, 50);
  EXPECT_EQ(err[1].content, "⚠ Route error · " + std::string(19, 's') + "… · /doctor");
  EXPECT_EQ(err[1].style.fg, t.slot(14));
  m.route.route_health_summary.clear();
  EXPECT_EQ(session_chrome::responding_strip_spans(m, 50)[1].content, "⚠ Route error · Route unavailable · /doctor");
  m.route.route_health.clear();

  m.hydrating = true;
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : ⠋ Restoring conversation… · Enter queues only");
  m.locale = "zh-CN";
  // The spinner frame follows this tick and not the clock: the 2.4 seconds that passed above left
  // it at ⠋, and tick 3 gives ⠸.
  m.anim_tick = 3;
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : ⠸ 正在恢复会话… · Enter 仅排队");
}

TEST(RespondingStrip, IdleLinesAndWhetherTheStripShows) {
  model::AppModel m = strip_model();
  EXPECT_FALSE(session_chrome::responding_strip_should_show(m));
  EXPECT_EQ(session_chrome::responding_strip_rows(m, false, 40), 0);
  // Expects no spans at all; looping over them instead of testing for empty prints the content of
  // any that turn up.
  for (const auto& sp : session_chrome::responding_strip_spans(m, 80)) ADD_FAILURE() << "[" << sp.content << "]";

  // A toast about the finished turn does not bring the strip up; other toasts do.
  m.flash_route("outcome", "Worked for 2m");
  EXPECT_FALSE(session_chrome::responding_strip_should_show(m));
  m.flash_route("model", "saved");
  EXPECT_TRUE(session_chrome::responding_strip_should_show(m));
  // The outcome toast cannot raise the strip by itself, but once another toast does, both are
  // shown, joined in one line.
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : Worked for 2m · saved");
  m.clock.advance(milliseconds(3'000));

  // Open todos while idle.
  m.todo_done = 3;
  m.todo_total = 5;
  EXPECT_TRUE(session_chrome::incomplete_todos_attention(m));
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : Todos 3/5 open");
  // The Esc-rewind picker empties the idle line.
  m.esc_rewind_open = true;
  EXPECT_TRUE(session_chrome::responding_strip_spans(m, 80).empty());
  m.esc_rewind_open = false;
  m.running = true;
  EXPECT_FALSE(session_chrome::incomplete_todos_attention(m));
  EXPECT_EQ(session_chrome::incomplete_todos_strip_label(m), "Todos 3/5 open");
  m.running = false;
  m.todo_done = 5;
  EXPECT_EQ(session_chrome::incomplete_todos_strip_label(m), "");
  EXPECT_FALSE(session_chrome::responding_strip_should_show(m));

  // Workers that need input: the idle line, the card rectangle, two rows when room allows.
  m.route.workers_needs_input = 2;
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : ⚠ Needs Input · 2 worker(s) · Enter → panel");
  // A workers line, when set, replaces the phrase built from the count.
  m.route.workers_line = "2ni/1w/0d";
  EXPECT_EQ(joined(session_chrome::responding_strip_spans(m, 80)), " : ⚠ Needs Input · 2ni/1w/0d · Enter → panel");
  // The second row is given only when nothing speaks against it: a true second argument, a height
  // of 13 or an open context panel each bring the strip back to one row.
  EXPECT_EQ(session_chrome::responding_strip_rows(m, false, 30), 2);
  EXPECT_EQ(session_chrome::responding_strip_rows(m, true, 30), 1);
  EXPECT_EQ(session_chrome::responding_strip_rows(m, false, 13), 1);
  const auto hits = session_chrome::responding_strip_action_hits(m, 2, 20, 76);
  // With no turn running the whole row is one target for the card, so there is no separate [stop].
  EXPECT_EQ(hits.card, Rect(2, 20, 76, 1));
  EXPECT_FALSE(hits.stop);
  m.context_panel_open = true;
  EXPECT_EQ(session_chrome::responding_strip_rows(m, false, 30), 1);
}

TEST(RespondingStrip, ChipsNearTheLeftEdge) {
  model::AppModel m = strip_model();
  m.running = true;
  // The terminal stays wide on purpose: [bg] must be missing for lack of room in the 11-column
  // row, not because of the rule for terminals under 100 columns.
  m.width = 120;
  m.journal_scroll = 3;
  m.follow_tail = false;
  // Right edge at column 11: " [stop]" (7) fits, " [bg]" (5) no longer does, " [↓]" (4) still does.
  const auto hits = session_chrome::responding_strip_action_hits(m, 0, 1, 11);
  EXPECT_EQ(hits.stop, Rect(4, 1, 7, 1));
  EXPECT_FALSE(hits.bg);
  // " [stop]" starts at 11 - 7 = 4, which leaves four columns. The 5-column [bg] is skipped
  // without ending the placement, so " [↓]" still gets 4 - 4 = 0.
  EXPECT_EQ(hits.down, Rect(0, 1, 4, 1));
}

TEST(LastBlockIsSettledTool, SkipsProgressCards) {
  using session_chrome::last_block_is_settled_tool;
  EXPECT_FALSE(last_block_is_settled_tool({}));
  // The two trailing cards are passed over and the tool before them decides. An ordinary block
  // after the tool, as in the last check, makes the answer false.
  EXPECT_TRUE(last_block_is_settled_tool({block(BlockKind::Tool, "Read a.rs", 1),
                                          block(BlockKind::System, "progress", 2, "__turn_progress__"),
                                          block(BlockKind::System, "x", 2, "progress-skeleton")}));
  EXPECT_FALSE(last_block_is_settled_tool({block(BlockKind::Tool, "Read a.rs", 2)}));
  // State 1 is not enough here: the same state with a plain title counts as settled, so it is the
  // group title that rules this block out.
  EXPECT_FALSE(last_block_is_settled_tool({block(BlockKind::Tool, "◇ group", 1)}));
  EXPECT_FALSE(last_block_is_settled_tool({block(BlockKind::Tool, "a │ b", 0)}));
  EXPECT_FALSE(last_block_is_settled_tool({block(BlockKind::Tool, "Read", 1), block(BlockKind::Assistant, "x", 1)}));
}

TEST(NeedsInputCard, RibbonLinesOnTheCardBackground) {
  const theme::Theme t = theme::theme();
  model::AppModel m = strip_model();
  EXPECT_TRUE(session_chrome::needs_input_or_delivery_card_lines(m, 2, 80).empty());
  EXPECT_FALSE(session_chrome::delivery_ribbon_is_loud(m));

  m.locale = "zh-CN";
  m.route.workers_needs_input = 2;
  const auto lines = session_chrome::needs_input_or_delivery_card_lines(m, 2, 30);
  ASSERT_EQ(lines.size(), 1u);
  // Budget 30 - 2 - 1 = 27 columns after the indent.
  EXPECT_EQ(lines[0].text(), "  ⚠ 作业 · 待输入 · 2 · 回车…");
  EXPECT_EQ(lines[0].spans[0].style, termui::Style{}.with_fg(t.slot(13)).with_bg(t.slot(1)).bold());
  EXPECT_TRUE(session_chrome::delivery_ribbon_is_loud(m));
  // A 10-column row still gets 12 columns; the row clips the rest.
  EXPECT_EQ(session_chrome::needs_input_or_delivery_card_lines(m, 0, 10)[0].text(), "⚠ 作业 · 待…");
  const PaintSnapshot s = paint_lines(session_chrome::needs_input_or_delivery_card_lines(m, 2, 30), 30);
  // Column 0 is part of the indent, so the card's style has to cover the indent as well as the
  // text.
  EXPECT_EQ(s.style_at(0, 0), "fg=#e0af68 bg=#1a1a1a bold");
}

// The markers are case-sensitive: "Failed" is loud and "failed" is not. A quiet ribbon still has
// lines, but it neither raises the strip nor gets any rows.
TEST(NeedsInputCard, LoudnessFollowsTheRibbonMarkers) {
  struct Case {
    const char* needs_you;
    bool loud;
  } cases[] = {
      {"Checks incomplete: lint", true},
      {"Failed build on CI", true},
      {"failed build on CI", false},
      {"review the plan", false},
  };
  for (const Case& c : cases) {
    model::AppModel m = strip_model();
    m.last_outcome.emplace();
    m.last_outcome->needs_you = c.needs_you;
    // Must stop the test when empty, because the failure message below reads the first line.
    ASSERT_FALSE(m.delivery_ribbon_lines(2).empty()) << c.needs_you;
    EXPECT_EQ(session_chrome::delivery_ribbon_is_loud(m), c.loud) << m.delivery_ribbon_lines(2)[0];
    EXPECT_EQ(session_chrome::responding_strip_should_show(m), c.loud) << c.needs_you;
    EXPECT_EQ(session_chrome::responding_strip_rows(m, false, 30), c.loud ? 2 : 0) << c.needs_you;
  }
}

}  // namespace

namespace {

// Engine texts reach the screen only through the cell writer, which drops
// control characters, so no escape sequence survives into a cell.
TEST(ChromeEngineTexts, ControlCharactersNeverReachCells) {
  model::AppModel m = strip_model();
  m.width = 80;
  m.pending_permission.emplace();
  // Mixes escape, bell and line-end characters into a summary, which reaches the strip through the
  // pending request; the toast below carries an escape too.
  m.pending_permission->summary = "run \x1b[2J\x1b]0;evil\x07 now\r\n";
  m.flash_route("model", "saved\x1b[31m!");
  for (const PaintSnapshot& s : {paint_spans(session_chrome::responding_strip_spans(m, 80), 80),
                                 paint_lines(session_chrome::session_header_lines(m), 80)}) {
    for (const std::string& row : s.rows) {
      // The cast matters where char is signed: the bytes of "⚠" or "·" would be negative there and
      // count as control characters.
      for (char c : row) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << row;
    }
  }
  // Only the control characters themselves go. The printable rest of each sequence stays as plain
  // text, which also proves that the summary was painted at all.
  EXPECT_NE(paint_spans(session_chrome::responding_strip_spans(m, 80), 80).rows[0].find("run [2J]0;evil now"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(PaintRespondingRow, CardOnTwoIdleRowsAndChipTargetsWhileBusy) {
  model::AppModel m = strip_model();
  m.width = 60;
  m.route.workers_needs_input = 2;
  m.route.workers_line = "2 waiting";
  PaintSnapshot s = paint_frame(60, 4, [&](termui::Frame& f) {
    // The area covers rows 1 and 2 of the frame, so row 1 is the border and row 2 the text.
    session_chrome::paint_responding_row(f, m, {0, 1, 60, 2}, 2);
  });
  // The top border takes the first row; the card's first line shows below it.
  EXPECT_TRUE(s.rows[1].starts_with("────")) << s.rows[1];
  EXPECT_TRUE(s.rows[2].starts_with("  ⚠ Jobs · needs input · 2")) << s.rows[2];
  EXPECT_EQ(s.style_at(0, 1), "fg=#e0af68 bg=#1a1a1a");
  // The click target takes in the border row as well as the text.
  EXPECT_EQ(m.responding_card_rect, termui::Rect(0, 1, 60, 2));
  EXPECT_FALSE(m.responding_stop_rect);

  // A running turn: the strip's line and its chip targets, no card.
  m.running = true;
  // Without this the waiting workers would still be set, and the missing card could not be put
  // down to the new state alone.
  m.route.workers_needs_input.reset();
  m.turn_prompt_label = "go";
  s = paint_frame(60, 4, [&](termui::Frame& f) { session_chrome::paint_responding_row(f, m, {0, 3, 60, 1}, 2); });
  EXPECT_TRUE(s.rows[3].ends_with(" [stop]")) << s.rows[3];
  // The chip is 7 wide in a 60-column row, so it starts at 60 - 7 = 53.
  EXPECT_EQ(m.responding_stop_rect, termui::Rect(53, 3, 7, 1));
  // The same model was painted with a card before, so each paint has to clear the rectangles it
  // does not use; a stale one would still take clicks.
  EXPECT_FALSE(m.responding_card_rect);
}

}  // namespace
