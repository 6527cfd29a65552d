// Entry painting and row composition: every kind drawn into the test backend
// and kept as snapshots, plus the rules that are easiest to read one by one.

#include "scrollback/block_content.hpp"

#include <gtest/gtest.h>

#include "render/span_words.hpp"
#include "support/entry_rows.hpp"
#include "support/snapshot.hpp"

using scrollback::content::JournalContent;
using scrollback::content::ToolFamily;
using test_support::span_words;
using Kind = JournalContent::Kind;
using W = std::vector<std::string>;

namespace {

class EntryPaint : public render_test::LightPalette {};

JournalContent entry(Kind kind, std::size_t block, std::vector<std::string> lines, std::string head = "") {
  JournalContent e;
  e.kind = kind;
  e.block = block;
  e.lines = std::move(lines);
  e.head = std::move(head);
  return e;
}

JournalContent tool(ToolFamily family, std::string head, std::vector<std::string> lines) {
  JournalContent e = entry(Kind::Tool, 7, std::move(lines), std::move(head));
  e.family = family;
  return e;
}

std::vector<journal_wrap::JournalVisualLine> rows(std::vector<JournalContent> entries, std::uint16_t wrap,
                                                  bool narrow) {
  scrollback::types::RenderCtx ctx;
  ctx.wrap_width = wrap;
  ctx.narrow = narrow;
  return test_support::entry_rows(entries, ctx);
}

// One entry of every kind, as a settled session shows them.
std::vector<JournalContent> session() {
  std::vector<JournalContent> out;
  out.push_back(entry(Kind::User, 0, {"fix the 500 on POST /items", "and add a test"}));
  JournalContent think = entry(Kind::Thinking, 1, {"read the handler first"}, "◇ Thought for 2s");
  out.push_back(think);
  JournalContent group = entry(Kind::GroupHead, 2, {}, "◇ Read 2 files, Searched 1 pattern");
  group.member_count = 3;
  out.push_back(group);
  out.push_back(
      tool(ToolFamily::Edit, "◆ Edit app/items.py · +1 −1", {"@@ -1,2 +1,2 @@", "-old()", "+new()", " same"}));
  out.push_back(JournalContent::spacer());
  out.push_back(tool(ToolFamily::Run, "◆ Run pytest -q · 2.4s", {"$ pytest -q", "9 passed"}));
  JournalContent failed = tool(ToolFamily::Run, "● Run make", {"make: *** no rule"});
  failed.failed = true;
  out.push_back(failed);
  JournalContent agent = tool(ToolFamily::Task, "◆ Explore(find the parser)", {"  └ Done (3 tool uses)"});
  out.push_back(agent);
  JournalContent verify = entry(Kind::Verify, 8, {"pytest -q"}, "◆ verify ok · 9 passed");
  verify.state = 1;
  out.push_back(verify);
  JournalContent answer = entry(Kind::Assistant, 9, {"Fixed **it**:", "```py", "x = 1", "```", "| a | b |", "done"});
  answer.latest = true;
  out.push_back(answer);
  out.push_back(entry(Kind::Permission, 10, {"⚠ Decision · allow Bash?", "rm -rf build"}));
  JournalContent outcome = entry(Kind::Outcome, 11, {"changes  2 files", "verify   passed"}, "✓ Done · 2 files");
  outcome.state = 1;
  out.push_back(outcome);
  JournalContent recap = entry(Kind::System, 12, {"◇ Recap", "fixed the handler"});
  recap.recap = true;
  out.push_back(recap);
  out.push_back(entry(Kind::System, 13, {"Session saved"}));
  return out;
}

}  // namespace

TEST_F(EntryPaint, EveryKindInBothLayouts) {
  test_support::expect_snapshot("scrollback", "session_normal",
                                test_support::rows_snapshot(rows(session(), 48, false), 48));
  test_support::expect_snapshot("scrollback", "session_narrow",
                                test_support::rows_snapshot(rows(session(), 47, true), 47));
}

TEST_F(EntryPaint, SelectionMarkersAndBars) {
  // A spacer: bar space, gutter and margin, and no block.
  const auto spacer = rows({JournalContent::spacer()}, 20, false);
  ASSERT_EQ(spacer.size(), 1u);
  EXPECT_EQ(spacer[0].text, "    ");
  EXPECT_EQ(spacer[0].block_index, scrollback::content::NO_BLOCK);

  // Selected without an accent (a user row): "▌" in the selection marker
  // colour on the user background, the prompt line bold behind the marker.
  JournalContent user = entry(Kind::User, 0, {"▸  fix it"});
  user.selected = true;
  const auto u = rows({user}, 30, true);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(span_words(u[0].line), (W{"▌|e4 bg=e2", " |- bg=e2", "▸ ❯ fix it|e15 bold bg=e2"}));
  user.selected = false;
  EXPECT_EQ(span_words(rows({user}, 30, true)[0].line), (W{" |- bg=e2", " |- bg=e2", "❯ fix it|e15 bg=e2"}));

  // Selected with an accent: a bold "┃" in the marker colour; spans without
  // a background get the selection background.
  JournalContent answer = entry(Kind::Assistant, 4, {"plain words"});
  answer.selected = true;
  const auto a = rows({answer}, 30, true);
  EXPECT_EQ(span_words(a[0].line), (W{"┃|e4 bold bg=e19", " |- bg=e19", "▸ plain words|e5 bg=e19"}));
  EXPECT_TRUE(a[0].selected);

  // A tool label that already carries the marker gets no second one.
  JournalContent marked = tool(ToolFamily::Read, "▸ ◆ Read a.rs", {});
  marked.selected = true;
  EXPECT_EQ(rows({marked}, 30, true)[0].text, "┃ ▸ ◆ Read a.rs");
}

TEST_F(EntryPaint, WrappingIndentsAndBackgrounds) {
  // The default continuation indent: 2 + left 1 + gutter 2.
  const auto r = rows({entry(Kind::System, 0, {"aaa bb"})}, 9, false);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].text, "     bb ");
  EXPECT_EQ(r[1].continuation_col, 5u);
  EXPECT_EQ(r[0].continuation_col, 0u);
  // Seven leading spaces continue with four.
  EXPECT_EQ(rows({entry(Kind::System, 0, {"       abc def"})}, 15, false)[1].text, "       def ");
  // A double-width character fills a one-column content area on its own row.
  const auto wide = rows({entry(Kind::System, 0, {"宽字"})}, 4, false);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].text, "   宽 ");
  // A row background is padded to the full content width: an added line.
  const auto added = rows({tool(ToolFamily::Edit, "◆ Edit a", {"+x", "+++ b/a"})}, 12, true);
  ASSERT_EQ(added.size(), 3u);
  const W band = span_words(added[1].line);
  // The mark stays in the band's colour, the code after it is highlighted.
  EXPECT_EQ(W(band.begin() + 1, band.end()),
            (W{" |- bg=e20", "+|e22 bg=e20", "x|#bf616a bg=e20", "        |- bg=e20"}));
  EXPECT_EQ(span_words(added[2].line).back(), "+++ b/a|e11 bg=e0");
  // Control characters from the engine never reach a row; a tab becomes spaces.
  EXPECT_EQ(rows({entry(Kind::System, 0, {"a\x1b[31mb\x7f\u0085c\td"})}, 30, true)[0].text, "  a[31mbc d");
}

TEST_F(EntryPaint, ToolBodiesByFamily) {
  JournalContent failed_run = tool(ToolFamily::Run, "● Run make", {"$ make", "ok"});
  failed_run.failed = true;
  const auto fr = rows({failed_run}, 30, true);
  EXPECT_EQ(span_words(fr[1].line).back(), "$ make|e14");
  const auto search = rows({tool(ToolFamily::Search, "◆ Search x", {"access denied", "ERROR alone"})}, 30, true);
  EXPECT_EQ(span_words(search[1].line).back(), "access denied|e14");
  EXPECT_EQ(span_words(search[2].line).back(), "ERROR alone|#696a73");  // legible on the background
  // Agent heads: one colour per name, the argument muted.
  const auto a = rows(
      {tool(ToolFamily::Task, "◆ Explore(find it)", {}), tool(ToolFamily::Task, "⠋ Explore(other)", {})}, 40, true);
  const W first = span_words(a[0].line);
  const W second = span_words(a[1].line);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[3].substr(0, first[3].find('|')), "Explore");
  EXPECT_NE(first[3].find(" bold"), std::string::npos);
  EXPECT_EQ(first[4], "(find it)|e7");
  EXPECT_EQ(first[3].substr(first[3].find('|')), second[3].substr(second[3].find('|')));
}

TEST_F(EntryPaint, GroupSuffixes) {
  JournalContent g = entry(Kind::GroupHead, 0, {}, "◇ Read 3 files");
  g.member_count = 3;
  EXPECT_EQ(rows({g}, 40, true)[0].text, "❙ ◇ Read 3 files ·3 ›");
  g.expanded = true;
  EXPECT_EQ(rows({g}, 40, true)[0].text, "┃ ◇ Read 3 files ▾");
  g.expanded = false;
  g.head = "◇ Read a.rs +2 more";
  EXPECT_EQ(rows({g}, 40, true)[0].text, "❙ ◇ Read a.rs +2 more ›");
  g.member_count = 1;
  EXPECT_EQ(rows({g}, 40, true)[0].text, "❙ ◇ Read a.rs +2 more");
}
