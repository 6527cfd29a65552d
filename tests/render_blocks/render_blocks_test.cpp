// The row style dispatch and the block renderers, checked span by span on
// the light palette (where every entry differs).

#include "render_blocks/render_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "config/theme.hpp"
#include "config/theme_quantize.hpp"
#include "render/markdown.hpp"
#include "render/span_words.hpp"
#include "render_blocks/outcome.hpp"
#include "render_blocks/plan.hpp"
#include "render_blocks/shared.hpp"
#include "render_blocks/system.hpp"
#include "render_blocks/tool.hpp"
#include "support/snapshot.hpp"

using test_support::span_words;
using W = std::vector<std::string>;

namespace {

class RowStyle : public render_test::LightPalette {};

// The expected words are those of test_support::span_words: "e16" is a palette entry, "bg=e21" the
// entry of the background, and other colours appear as hex.
struct Case {
  std::string row;
  W words;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(span_words(render_blocks::render_journal_line(c.row)), c.words) << c.row;
}

}  // namespace

TEST_F(RowStyle, DispatchOrderDecidesThePainter) {
  // Close pairs show which rule wins. "⠋ Working · 12s" is split into mark and rest, "⠋ Working…"
  // is painted whole, and the same row indented falls to entry 8. A "■ Delivery" row depends on
  // its tail: FAILED gives a band on entry 21, ok gives entry 12, and "partial" colours only the
  // mark. In a verify row "failed" outranks "skipped".
  check({
      // A spinner with a tool verb is a running tool before it is a spinner row.
      {"⠋ Bash npm test", {"⠋|e10 bold", " Bash npm test|e16"}},
      {"⠋ Working · 12s", {"⠋|e10 bold", " Working · 12s|e16"}},
      {"⠋ Thinking…", {"⠋|e10 bold", " Thinking…|e16"}},
      {"⠋ Working…", {"⠋ Working…|e10 bold"}},
      {"  ⠋ Working…", {"  ⠋ Working…|e8"}},
      // The "●" receipt is caught before the verify rule on "●" and "fail".
      {"● FAILED · 2 checks fail", {"● FAILED · 2 checks fail|e23 bold bg=e21"}},
      {"● Working on it fail", {"● Working on it fail|e10 bold"}},
      {"◇ verify x ● fail", {"◇ verify x ● fail|e14"}},
      // ">" and "❯" rows are user rows before any markdown.
      {"> run it", {"> run it|e15 bold"}},
      {"  ❯ fix the bug", {"  ❯ fix the bug|e15 bold"}},
      // The recap mark wins over everything after it, and is not shown.
      {"◆ Edit src/a.rs\u2063", {"◆ Edit src/a.rs|e16 dim"}},
      {"▸ ◇ Recap · 3 changes", {"▸ ◇ Recap · 3 changes|e7"}},
      {"Ready when you are", {"Ready when you are|e9 bold"}},
      {"阔尔勒 · 写代码", {"阔尔勒 · 写代码|e9 bold"}},
      {"── Status", {"── Status|e7 bold"}},
      {"■ Delivery · FAILED", {"■ Delivery · FAILED|e23 bold bg=e21"}},
      {"■ Delivery · ok", {"■ Delivery · ok|e12 bold"}},
      {"■ Delivery · partial", {"■|e11 bold", " Delivery · partial|e16"}},
      {"□ later", {"□|e8 bold", " later|e16"}},
      {"⚠ Decision · allow Bash?", {"⚠ Decision · allow Bash?|e13 bold bg=e21"}},
      {"⚠ Needs Input", {"⚠ Needs Input|e11 bold"}},
      {"□ verify cargo test · failed (skipped 2)", {"□ verify cargo test · failed (skipped 2)|e14 bold"}},
      {"□ verify cargo test (skipped)", {"□ verify cargo test (skipped)|e7"}},
      {"verify ok · 9 passed", {"verify ok · 9 passed|e11"}},
      {"◇ Thought for 3s", {"◇|e7 bold", " Thought for 3s|e16"}},
      {"◆ Plan ready", {"◆|e12 bold", " Plan ready|e16"}},
      {"◻ write tests", {"◻|e8 bold", " write tests|e16"}},
      {"☑ tests written", {"☑|e12 bold", " tests written|e16"}},
      {"│ plain output", {"│ plain output|e16"}},
      {"Todos have been modified successfully", {"Todos have been modified successfully|#696a73"}},
      {"Resumed session", {"Resumed session|e8"}},
      {"… +8 more ›", {"… +8 more ›|#696a73"}},
      {"→ expand", {"→ expand|e8"}},
      {"3 more · click", {"3 more · click|e8"}},
      {"⚡ 2 agents in flight", {"⚡ 2 agents in flight|e13 bold"}},
  });
}

TEST_F(RowStyle, ToolScanLinesAndEditPaths) {
  // Mark and words together choose the mark's colour: Bash gives entry 14 after "●" but 12 after
  // "◆", Read gives 16, and "failed" turns "◆" to 14. Edit rows set the path apart in entry 13,
  // brackets included for "Update(src/lib.rs)", and their spans still join up to the full row.
  check({
      {"● Bash npm test", {"●|e14 bold", " Bash npm test|e16"}},
      {"◆ Bash npm test", {"◆|e12 bold", " Bash npm test|e16"}},
      {"◆ Read src/a.rs", {"◆|e16 bold", " Read src/a.rs|e16"}},
      {"◆ Write failed", {"◆|e14 bold", " Write failed|e16"}},
      {"◆ Edit src/a.rs · +3 −1", {"◆|e12 bold", " |e16", "Edit |e16", "src/a.rs|e13 bold", " · +3 −1|e8"}},
      {"◇ Update(src/lib.rs)", {"◇|e12 bold", " |e16", "Update|e16", "(src/lib.rs)|e13 bold"}},
      {"◆ Task started · explore", {"◆|e12 bold", " Task started · explore|e16"}},
      {"error: EACCES", {"error: EACCES|e14"}},
      {"npm notice created a lockfile", {"npm notice created a lockfile|#696a73"}},
      {"Exit code 1", {"Exit code 1|e14"}},
  });
}

TEST_F(RowStyle, DiffRowsAreBands) {
  // Sign, number and code are separate spans that all carry the background, 20 for added and 21
  // for deleted, so the band has no gaps. The "//" inside the quotes belongs to the string; the
  // comment starts at the second one. An unclosed quote runs to the end of the row. Hunk and file
  // headers get entry 11 and no band.
  check({
      {"  + 12| let s = 'a // b'; // note",
       {"  |e22 bg=e20", "+|e22 bg=e20", " |e22 bg=e20", "12||#6e7882 bg=e20", " |#6e7882 bg=e20",
        "let s = |e22 bg=e20", "'a // b'|e22 bold bg=e20", "; |e22 bg=e20", "// note|#78828c bg=e20"}},
      {"- 'unterminated;", {"-|e23 bg=e21", " |e23 bg=e21", "'unterminated;|e23 bold bg=e21"}},
      {"- 12| old()", {"-|e23 bg=e21", " |e23 bg=e21", "12||#6e7882 bg=e21", " |#6e7882 bg=e21", "old()|e23 bg=e21"}},
      {"-foo();", {"-|e23 bg=e21", "foo();|e23 bg=e21"}},
      {"+", {"+|e22 bg=e20"}},
      {"@@ -1,4 +1,4 @@", {"@@ -1,4 +1,4 @@|e11"}},
      {"+++ b/src/a.rs", {"+++ b/src/a.rs|e11"}},
      {"12| x = 1", {"12| x = 1|#696a73"}},
      {"src/render.rs", {"src/render.rs|e13 bold"}},
  });
  // Bullets and prose stay markdown.
  for (const char* row : {"- Fix the parser", "- [ ] todo", "see src/a.rs now", "plain prose"}) {
    // Compared with the markdown painter's own output instead of fixed words, so this checks only
    // that the dispatch hands the row on and holds if markdown colours change.
    EXPECT_EQ(span_words(render_blocks::render_journal_line(row)),
              span_words(markdown::style_markdown_line_state(row, false).first))
        << row;
  }
  // Marked-up user rows are markdown too.
  for (const char* row : {"> run `it`", "> see [docs]"}) {
    // The backticks and square brackets make the difference: "> run it" without them is entry 15
    // bold above.
    EXPECT_EQ(span_words(render_blocks::render_journal_line(row)),
              span_words(markdown::style_markdown_line_state(row, false).first))
        << row;
  }
}

TEST_F(RowStyle, OutcomeReceiptsDensityAndFields) {
  check({
      {"● FAILED · 2 checks", {"● FAILED · 2 checks|e23 bold bg=e21"}},
      {"● 失败", {"● 失败|e13 bold"}},
      {"Turn failed", {"Turn failed|e13 bold"}},
      {"Turn FAILED", {"Turn FAILED|e23 bold bg=e21"}},
      {"◇ INTERRUPTED · FAILED tests", {"◇ INTERRUPTED · FAILED tests|e13 bold"}},
      {"── Outcome · interrupted · FAILED", {"── Outcome · interrupted · FAILED|e23 bold bg=e21"}},
      {"● Incomplete · 2 FAILED", {"● Incomplete · 2 FAILED|e13 bold"}},
      {"● FAILED · Incomplete", {"● FAILED · Incomplete|e23 bold bg=e21"}},
      {"✓ Done · 2 files", {"✓ Done · 2 files|e12"}},
      {"3 files · verify ok · honesty:pass", {"3 files · verify ok · honesty:pass|e7"}},
      {"3 files · verify failed", {"3 files · verify failed|e13"}},
      {"review=main: clean", {"review=main: clean|e7"}},
      {"Blocked: push failed", {"Blocked: push failed|e23 bg=e21"}},
      {"verify   cargo test (skipped)", {"verify   cargo test (skipped)|e8"}},
      {"verify   cargo test failed", {"verify   cargo test failed|e14 bold"}},
      {"tokens   12k (failed)", {"tokens   12k (failed)|e8"}},
      {"todos    3/5", {"todos    3/5|e11"}},
      {"todos    1 failed", {"todos    1 failed|e13"}},
      {"cost     $0.12", {"cost     $0.12|e8"}},
  });
  // A single blank after the label is not enough, which keeps prose apart from padded fields such
  // as "cost     $0.12".
  EXPECT_FALSE(render_blocks::outcome::is_field_label_line("cost 12"));
}

TEST_F(RowStyle, GlyphAndRestPainter) {
  // The two colours handed to the painter, ok for the mark and detail for the rest, appear below
  // as entries 12 and 16.
  const theme::Theme th = theme::theme();
  auto paint = [&](std::string row) {
    return span_words(render_blocks::shared::paint_scan_glyph_rest_split(std::move(row), th.ok, th.detail));
  };
  EXPECT_EQ(paint("● Read src/main.rs"), (W{"●|e12 bold", " Read src/main.rs|e16"}));
  EXPECT_EQ(paint("  ◆ Plan"), (W{"  |e16", "◆|e12 bold", " Plan|e16"}));
  // The leading "▸" stays in the rest colour, and the spinner behind it is treated as the mark.
  EXPECT_EQ(paint("▸ ⠋ Bash"), (W{"▸ |e16", "⠋|e12 bold", " Bash|e16"}));
  // Four blanks are too deep for a mark, so the row stays whole; the two blanks above are not.
  EXPECT_EQ(paint("    ● done"), (W{"    ● done|e16"}));
  EXPECT_EQ(paint("✓ ok"), (W{"✓ ok|e16"}));
  EXPECT_EQ(paint("   "), (W{"   |e16"}));
  // An empty row still yields one span, empty and without colour.
  EXPECT_EQ(paint(""), (W{"|-"}));
  EXPECT_EQ(paint("◇"), (W{"◇|e12 bold"}));
}

TEST(RowRecognition, ScanLinesDiffClassesAndBoards) {
  using render_blocks::tool::DiffClass;
  namespace tool = render_blocks::tool;
  EXPECT_TRUE(tool::is_tool_scan_line("● Read src/main.rs"));
  // The words alone do not make a scan line; the same text after "◆" does. For a file count the
  // mark is not enough either, and the change counts must follow.
  EXPECT_FALSE(tool::is_tool_scan_line("Thinking — Running"));
  EXPECT_TRUE(tool::is_tool_scan_line("◆ Thinking — Running"));
  EXPECT_TRUE(tool::is_tool_scan_line("◇ 3 files · +12 −4"));
  EXPECT_FALSE(tool::is_tool_scan_line("◇ 3 files"));
  EXPECT_TRUE(tool::is_live_tool_row("⠋ Bash npm test"));
  EXPECT_FALSE(tool::is_live_tool_row("● Bash npm test"));

  // A minus can also be a bullet, so text after "- " must look like code: "- let x = 1;" is
  // Deleted, "- Fix the parser" is None. A closing semicolon does not settle it, as "- a → b;"
  // shows, but a line number as in "- 12|" does. A plus needs no such proof. A leading number
  // needs its bar or colon, so "123" is None, and a path may follow Edit but not stand inside a
  // sentence.
  const std::pair<const char*, DiffClass> diffs[] = {
      {"+ added line", DiffClass::Added},
      {"+x", DiffClass::Added},
      {"++", DiffClass::None},
      {"+++ b/src/a.rs", DiffClass::HunkHeader},
      {"- let x = 1;", DiffClass::Deleted},
      {"- Fix the parser", DiffClass::None},
      {"- [ ] todo", DiffClass::None},
      {"- 12| old()", DiffClass::Deleted},
      {"---", DiffClass::None},
      {"-foo();", DiffClass::Deleted},
      {"-- comment", DiffClass::None},
      {"12| x = 1", DiffClass::Context},
      {"7: fn main()", DiffClass::Context},
      {"123", DiffClass::None},
      {"src/render.rs", DiffClass::PathOnly},
      {"Edit src/a.rs", DiffClass::PathOnly},
      {"see src/a.rs now", DiffClass::None},
      {"src/a.rs → src/b.rs", DiffClass::None},
      {"… 14 more lines", DiffClass::Context},
      {"- 说明文字;", DiffClass::None},
      {"- a → b;", DiffClass::None},
  };
  for (const auto& [row, want] : diffs) EXPECT_EQ(tool::classify_diff_line(row), want) << row;

  for (const char* body : {"Exit code 1", "npm ERR! 404", "error: no such file", "$ ls"})
    EXPECT_TRUE(tool::is_tool_result_body(body)) << body;
  // The prompt needs a blank and a command after "$", and "errors found" lacks the colon of
  // "error:".
  for (const char* body : {"$", "$x", "errors found"}) EXPECT_FALSE(tool::is_tool_result_body(body)) << body;

  EXPECT_EQ(tool::classify_tool_scan_family("Todo"), tool::ScanFamily::Other);
  EXPECT_EQ(tool::classify_tool_scan_family("Todos · 3"), tool::ScanFamily::Skill);
  EXPECT_EQ(tool::classify_tool_scan_family("Bash"), tool::ScanFamily::Shell);
  EXPECT_EQ(tool::classify_tool_scan_family("Explore — Running"), tool::ScanFamily::AgentStatus);

  // The mark decides here, not the word: "pending" gives 2 after "◇" and 1 after "○". File counts
  // and a text of ninety letters make no difference.
  EXPECT_EQ(render_blocks::plan::classify_board_marker("◇ pending · 3 files +12 −4"), 2);
  EXPECT_EQ(render_blocks::plan::classify_board_marker("◆ " + std::string(90, 'x')), 2);
  EXPECT_EQ(render_blocks::plan::classify_board_marker("○ pending"), 1);
  EXPECT_EQ(render_blocks::plan::classify_board_marker("◆ Edit src/a.rs"), 2);

  namespace sys = render_blocks::system;
  // The row is passed twice, as it stands and without its indent. The indent is required, so the
  // same text at the margin is refused, and a tab serves as well as blanks.
  EXPECT_TRUE(sys::is_fail_detail("  apiurl: https://x", "apiurl: https://x"));
  EXPECT_FALSE(sys::is_fail_detail("apiurl: https://x", "apiurl: https://x"));
  EXPECT_TRUE(sys::is_fail_detail("\t· model: m", "· model: m"));
  // Matched by its beginning, so a longer word that starts with "Recap" passes too.
  EXPECT_TRUE(sys::is_recap_spine("◇ Recapitulation"));
  EXPECT_FALSE(sys::is_system_notice("Resumed"));
}

TEST(Legible, ToolOutputReadsAtFourAndAHalfToOneInEveryPalette) {
  // Contrast as the web's guidelines compute it, on the quantiser's RGB.
  const auto lum = [](termui::Color c) {
    const auto rgb = *theme_quantize::rgb_of(c);
    // Turns one sRGB channel into linear light: 255 gives 1, and values up to 10 fall on the
    // straight part near black.
    const auto lin = [](std::uint8_t v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb.r) + 0.7152 * lin(rgb.g) + 0.0722 * lin(rgb.b);
  };
  // The lighter colour goes on top, so the arguments can be swapped. Black against white gives
  // 1.05 / 0.05 = 21, and two equal colours give 1.
  const auto ratio = [&](termui::Color a, termui::Color b) {
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  // This test has no fixture to put the palette back, so it saves the active one itself.
  const std::uint8_t active = theme::ACTIVE_THEME;
  for (const char* name : {"dark", "light", "tokyonight", "rosepine-moon", "oscura-midnight"}) {
    // The name must be set before theme() is called, or each pass would measure the palette of the
    // pass before.
    theme::set_theme_name(name);
    const theme::Theme th = theme::theme();
    EXPECT_GE(ratio(render_blocks::shared::legible(th.dim, th), th.bg), 4.5) << name;
    EXPECT_EQ(render_blocks::shared::legible(th.fg, th), th.fg) << name;  // already legible: unchanged
  }
  theme::set_theme_name("dark");
  // The diff context and tool output rows use it.
  const theme::Theme th = theme::theme();
  const termui::Line context = render_blocks::tool::render("12| int x = 1;", 3);
  // Put back before the assertions, because a failing ASSERT leaves the test and would skip it.
  // The line already holds its colours and th is a copy, so neither is affected.
  theme::ACTIVE_THEME = active;
  ASSERT_FALSE(context.spans.empty());
  EXPECT_GE(ratio(*context.spans.front().style.fg, th.bg), 4.5);
}
