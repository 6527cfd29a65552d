// Prompt prefix, wrapper-markup stripping, notice titles and hand-off digests.

#include <gtest/gtest.h>

#include "journal/journal_format.hpp"

using namespace journal_format;

namespace {

// White space and closing brackets at the start are removed first, so ")))" ends up as the bare
// glyph, just like an empty prompt. A single ">" is replaced by the glyph, but ">>", "!", "$" and
// an existing glyph are kept as the user's own marker. Leading white space includes the
// ideographic space, while later lines and trailing blanks are left alone.
TEST(UserPromptPrefix, GivesEveryPromptOneGlyph) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "❯"},
      {"  \t ", "❯"},
      {")))", "❯"},
      {") fix it", "❯ fix it"},
      {">>  keep", ">>  keep"},
      {"! ls", "! ls"},
      {"$ make", "$ make"},
      {"❯already", "❯already"},
      {">  word", "❯ word"},
      {">>>x", ">>>x"},
      {"  hello\n  world ", "❯ hello\n  world "},
      {"\u3000全角", "❯ 全角"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_user_prompt_prefix(c.in), c.out) << c.in;
}

// A wrapper is removed together with its content, and one that is not closed takes the rest of the
// text with it. Tag names are matched with case. Afterwards line ends become "\n", trailing blanks
// go, runs of blank lines fold to one, and indentation inside the text stays. In the caveat case
// the open reminder swallows the closing caveat tag, which leaves the caveat open as well, so
// nothing remains.
TEST(StripSystemReminders, RemovesWrappersAndFoldsBlankLines) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"before<system-reminder>x</system-reminder>after", "beforeafter"},
      {"keep <system-reminder>never closed\nmore", "keep"},
      {"<system-reminder>a</system-reminder>mid<system-reminder>b</system-reminder>end", "midend"},
      {"a\n\n\n\nb", "a\n\nb"},
      {"a   \n    indented  \n", "a\n    indented"},
      {"\n\n  x\r\n\r\n\r\ny", "x\n\ny"},
      {"<command-name>/x</command-name> <command-message>m</command-message>", ""},
      {"<local-command-caveat>c <system-reminder>unclosed</local-command-caveat>text", ""},  // reminders go first
      {"<permissions instructions>p</permissions instructions>ok", "ok"},
      {"<command-name>open only", ""},
      {"<COMMAND-NAME>x</COMMAND-NAME>", "<COMMAND-NAME>x</COMMAND-NAME>"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_system_reminders(c.in), c.out) << c.in;
}

TEST(StripSystemReminders, StopsAfterSixteenReminders) {
  std::string text;
  // Seventeen is one more than the limit, so exactly one reminder must be left standing before the
  // tail.
  for (int i = 0; i < 17; ++i) text += "<system-reminder>r</system-reminder>";
  text += "tail";
  EXPECT_EQ(strip_system_reminders(text), "<system-reminder>r</system-reminder>tail");
}

// Text counts as reminder-only when nothing but white space is left after the wrappers go. That
// makes the empty string true, and a single word outside the tags makes it false.
TEST(StripSystemReminders, ReminderOnly) {
  EXPECT_TRUE(is_system_reminder_only(""));
  EXPECT_TRUE(is_system_reminder_only(" <command-name>a</command-name>\n<command-message>b</command-message> "));
  EXPECT_FALSE(is_system_reminder_only("<system-reminder>x</system-reminder> hi"));
}

// The first line that is not blank becomes the title, and the trimmed lines after it the body. An
// error title without a leading glyph gets "● ", so "plain" becomes "● plain" while "⚠ disk full"
// stays as it is. A title that says just "unknown" carries no information: it turns into "●
// request failed" for an error and is emptied otherwise, though its body is kept. The
// missing-outcome message is dropped altogether.
TEST(NoticePaint, SplitsTitleAndBody) {
  struct Case {
    const char* in;
    bool error;
    const char* title;
    const char* body;
  } cases[] = {
      {"   ", false, "", ""},
      {"Turn failed: no OUTCOME", true, "", ""},
      {"unknown", true, "● request failed", ""},
      {"unknown", false, "", ""},
      {" ⚠ UNKNOWN \n detail ", false, "", "detail"},
      {"⚠ disk full\n\n  free space  \n", true, "⚠ disk full", "free space"},
      {"◇ note", true, "◇ note", ""},
      {"plain", true, "● plain", ""},
      {"plain", false, "plain", ""},
      {"\n\n first \n second\n third", false, "first", "second\nthird"},
  };
  for (const auto& c : cases) {
    const NoticePaint p = normalize_system_notice_paint(c.in, c.error);
    EXPECT_EQ(p.title, c.title) << c.in;
    EXPECT_EQ(p.body, c.body) << c.in;
    EXPECT_TRUE(p.collapsed);
  }
}

TEST(NoticePaint, CutsLongTitlesByColumns) {
  const std::string wide(120, 'x');
  const NoticePaint p = normalize_system_notice_paint(wide + "\nbody", false);
  // The limit is 88 columns with the ellipsis included: 87 letters and one column for the mark.
  EXPECT_EQ(p.title, std::string(87, 'x') + "…");
  EXPECT_EQ(p.body, "body");
  std::string cjk, expected;
  for (int i = 0; i < 60; ++i) cjk += "中";
  // These characters are two columns wide. A 44th would bring the text to 88 and leave no column
  // for the ellipsis, so the cut falls at 43.
  for (int i = 0; i < 43; ++i) expected += "中";
  EXPECT_EQ(normalize_system_notice_paint(cjk, false).title, expected + "…");  // 86 columns and the ellipsis
}

// System is the default kind because other kinds are refused whatever their id is.
model::Block handoff(std::string id, std::string body, model::BlockKind kind = model::BlockKind::System) {
  model::Block b;
  b.id = std::move(id);
  b.body = std::move(body);
  b.kind = kind;
  return b;
}

// Lines before the first known heading are dropped, as are blank lines and rules. Key sections
// keep their trimmed lines, indented two columns deeper than the heading. Other known sections
// shrink to one line between "◇" and "›" and lose their content, so "a long tail" is gone.
// Headings are matched with case, which is why the lower-case "safest next step" is treated as
// content of the goal section.
TEST(ForeignHandoff, KeepsHeadingsAndKeySections) {
  const auto lines = compact_foreign_handoff_lines(handoff("absorb-1",
                                                           "intro line\n"
                                                           "Safest next step\n"
                                                           "  run the tests  \n"
                                                           "───\n"
                                                           "\n"
                                                           "What the session delivered (from transcript tail)\n"
                                                           "a long tail\n"
                                                           "Goal & last user request\n"
                                                           "ship it\n"
                                                           "safest next step\n"
                                                           "Open / suggested next\n"
                                                           "nothing"));
  // Stops the test here when there is no value, since the comparison below dereferences the
  // optional.
  ASSERT_TRUE(lines);
  const std::vector<std::string> expected = {
      "    Safest next step",
      "      run the tests",
      "    ◇ What the session delivered (from transcript tail) ›",
      "    Goal & last user request",
      "      ship it",
      "      safest next step",
      "    ◇ Open / suggested next ›",
  };
  EXPECT_EQ(*lines, expected);
}

// The id must begin with "absorb-", hyphen included, and the block must be a System block. An
// empty body still yields a value, an empty list, which differs from no value at all for a block
// that is not a hand-off.
TEST(ForeignHandoff, OnlyAbsorbedSystemBlocks) {
  EXPECT_TRUE(compact_foreign_handoff_lines(handoff("absorb-", "")));
  EXPECT_EQ(compact_foreign_handoff_lines(handoff("absorb-", ""))->size(), 0u);
  EXPECT_FALSE(compact_foreign_handoff_lines(handoff("absorb", "Safest next step")));
  EXPECT_FALSE(compact_foreign_handoff_lines(handoff("x-absorb-1", "Safest next step")));
  EXPECT_FALSE(compact_foreign_handoff_lines(handoff("absorb-1", "Safest next step", model::BlockKind::Tool)));
}

}  // namespace
