// Edit deltas and totals, compact numbers, widths, JSON readers, receipts,
// head/tail folding and the shared text helpers.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "journal/journal_format.hpp"
#include "journal/journal_format_json.hpp"

using namespace journal_format;
using model::BlockKind;

namespace {

// A count needs its sign at the start or after a separator, and its digits must end at one:
// "a.rs+5", "+3a" and "+5/−2" add nothing. Counts of one sign add up, so "+1 +2 -3 · +4" gives 7
// added and 3 removed. Sums stop at 4294967295 and do not wrap. The ASCII hyphen and the "−" sign
// both mean removed.
TEST(EditDelta, ReadsSignedCounts) {
  struct Case {
    const char* label;
    EditDelta delta;  // removed, added
  } cases[] = {
      {"Edit a.rs +12 −3", {3, 12}},
      {"Edit a.rs (+4 -1)", {1, 4}},
      {"Edit a.rs+5", {0, 0}},
      {"Edit a.rs +5/−2", {0, 0}},
      {"+7", {0, 7}},
      {"Edit a +1 +2 -3 · +4", {3, 7}},
      {"x|+3|·-2·", {2, 3}},
      {"x [+3] y", {0, 0}},
      {"x +3] y,+4", {0, 3}},
      {"x +3\ty -2,", {2, 3}},
      {"x +-3 −−2", {0, 0}},
      {"x +99999999999999999999", {0, 4294967295u}},
      {"x +4294967295 +1", {0, 4294967295u}},
      {"x +3a", {0, 0}},
      {"x\u00a0+3", {0, 0}},  // only tab and space count as white space before the sign
  };
  for (const auto& c : cases) EXPECT_EQ(parse_edit_delta(c.label), c.delta) << c.label;
}

// Leaves id, tier and body at their defaults, so the totals below can come from kind, state and
// title alone.
model::Block make(BlockKind kind, std::uint8_t state, std::string title) {
  model::Block b;
  b.kind = kind;
  b.state = state;
  b.title = std::move(title);
  return b;
}

TEST(EditTotals, CountTheCurrentTurnOnly) {
  const model::BlockList blocks = {
      make(BlockKind::Tool, 1, "Edit old.rs +50"), make(BlockKind::User, 1, "❯ next"),
      make(BlockKind::Tool, 1, "Edit a.rs +2 −1"), make(BlockKind::Tool, 0, "Write b.rs +1"),
      make(BlockKind::Tool, 2, "◆ Edit c.rs"),     make(BlockKind::Tool, 1, "Read d.rs +9"),
      make(BlockKind::System, 1, "Edit e.rs +3"),  make(BlockKind::Tool, 1, "Update(f.rs)"),
  };
  // The User block starts the turn, which leaves out the +50 of old.rs. a.rs and b.rs give 2 + 1 =
  // 3 added and 1 removed; b.rs counts although its state is 0. The Read tool and the System block
  // add nothing.
  EXPECT_EQ(aggregate_edit_stats_from_blocks(blocks), (EditTotals{1, 3, 3}));
  // With no User block in the list, the whole list is the current turn.
  EXPECT_EQ(aggregate_edit_stats_from_blocks({blocks.front()}), (EditTotals{0, 50, 1}));
  EXPECT_EQ(aggregate_edit_stats_from_blocks({}), EditTotals{});
}

TEST(TokenCount, CompactsThousands) {
  struct Case {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.0k"},
      {1234, "1.2k"},
      {1250, "1.2k"},
      {1350, "1.4k"},
      {1050, "1.1k"},
      {9999, "10.0k"},
      {10000, "10k"},
      {10499, "10k"},
      {10500, "11k"},
      {1234567, "1235k"},
      {UINT64_MAX, "18446744073709552k"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_token_count(c.n), c.text) << c.n;
}

// The budget is the width less four with a floor of 12: 17 gives 13, and 16 and below give 12.
// Width 0 is a case of its own and gives 64.
TEST(Widths, StickyBudgetAndTruncation) {
  struct Case {
    std::uint16_t width;
    std::size_t budget;
  } cases[] = {{0, 64}, {1, 12}, {3, 12}, {10, 12}, {16, 12}, {17, 13}, {100, 96}, {65535, 65531}};
  for (const auto& c : cases) EXPECT_EQ(sticky_truncate_budget(c.width), c.budget) << c.width;
  // The limit is in columns, not characters: two wide characters and the ellipsis take 2 + 2 + 1 =
  // 5, though the text has just four characters.
  EXPECT_EQ(truncate_chars("中文字符", 5), "中文…");
  EXPECT_EQ(truncate_chars("abc", 3), "abc");
}

// TMUX counts once it is set, even to an empty value. TERM is searched without regard to case and
// at any position, as "xterm-TMUX" shows.
TEST(NestedTerminal, ReadsTmuxScreenAndTerm) {
  struct Case {
    std::map<std::string, std::string> vars;
    bool nested;
  } cases[] = {
      {{}, false},
      {{{"TMUX", ""}}, true},
      {{{"STY", "1.pts"}}, true},
      {{{"TERM", "Screen-256color"}}, true},
      {{{"TERM", "xterm-TMUX"}}, true},
      {{{"TERM", "xterm-256color"}}, false},
      {{{"TERM", "tmux\xff"}}, false},  // not valid UTF-8
  };
  for (const auto& c : cases) {
    // Made anew on each pass, so that one row's variables do not reach the next. The empty first
    // row also needs the real environment hidden when the tests themselves run under tmux.
    env::ScopedFake fake(c.vars);
    EXPECT_EQ(is_nested_terminal(), c.nested);
  }
}

// Fractions are cut off, so 3.9 gives 3, and values past the range stop at UINT64_MAX. The sign is
// judged before the cut: -0.5 is refused although it would cut to 0, while -0.0 is plain zero.
// Infinity is refused and does not count as a large number.
TEST(JsonReaders, U64) {
  using nlohmann::json;
  struct Case {
    json value;
    std::optional<std::uint64_t> out;
  } cases[] = {
      {json(5), 5},
      {json(5u), 5},
      {json(-1), std::nullopt},
      {json(3.9), 3},
      {json(-0.0), 0},
      {json(-0.5), std::nullopt},
      {json(1e30), UINT64_MAX},
      {json(18446744073709551615u), UINT64_MAX},
      {json(18446744073709551616.0), UINT64_MAX},
      {json("5"), std::nullopt},
      {json(nullptr), std::nullopt},
      {json(true), std::nullopt},
      {json(std::numeric_limits<double>::infinity()), std::nullopt},
      {json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(json_u64(&c.value), c.out) << c.value.dump();
  EXPECT_EQ(json_u64(nullptr), std::nullopt);
}

// A missing key, a value that is no string and a document that is no object all give the empty
// string, so a caller cannot tell them from a field that is really empty.
TEST(JsonReaders, StrField) {
  const auto obj = nlohmann::json::parse(R"({"a":"x","n":1,"z":null,"o":{"a":"y"}})");
  EXPECT_EQ(str_field(obj, "a"), "x");
  EXPECT_EQ(str_field(obj, "n"), "");
  EXPECT_EQ(str_field(obj, "z"), "");
  EXPECT_EQ(str_field(obj, "missing"), "");
  EXPECT_EQ(str_field(nlohmann::json::parse(R"(["a"])"), "a"), "");
  EXPECT_EQ(str_field(nlohmann::json("a"), "a"), "");
}

// A carriage return is dropped just where a line feed follows it; at the end of the text it stays.
TEST(FirstLine, StopsAtTheFirstFeed) {
  EXPECT_EQ(first_line(""), "");
  EXPECT_EQ(first_line("\nsecond"), "");
  EXPECT_EQ(first_line("one\r\ntwo"), "one");
  EXPECT_EQ(first_line("one\r"), "one\r");
  EXPECT_EQ(first_line("only"), "only");
}

// The tool name is trimmed before it is compared. When it is empty the label decides, and there a
// bare "Edit" is not enough, while "Update(a.rs)" is.
TEST(ToolDefaultExpanded, EditsOpen) {
  struct Case {
    const char* tool;
    const char* label;
    bool expanded;
  } cases[] = {
      {" MultiEdit ", "x", true}, {"FileWrite", "", true},
      {"edit", "Run x", false},   {"", "write_file · a.rs", true},
      {"", "Update(a.rs)", true}, {"", "pending overwrite a", true},
      {"", "Edit", false},        {"Bash", "Bash(ls)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_default_expanded(c.tool, c.label), c.expanded) << c.tool << c.label;
}

// Either flag alone gives "◆"; with both off the mark is "●". A spinner glyph in front is removed
// before the call is reworded.
TEST(ToolReceipt, MarksSoftAndHardEnds) {
  EXPECT_EQ(tool_receipt_summary("⠋ Bash(make)", true, false), "◆ Run make");
  EXPECT_EQ(tool_receipt_summary("Bash(make)", false, true), "◆ Run make");
  EXPECT_EQ(tool_receipt_summary("Bash(make)", false, false), "● Run make");
}

// The limit is 48 characters inclusive, yet "Task failed: " with 60 more passes. A path refuses a
// status unless it opens with a word such as "Edit" or "changed".
TEST(CompactEndStatus, ShortStatusesOnly) {
  struct Case {
    std::string status;
    bool compact;
  } cases[] = {
      {"Exit 0", true},
      {"wrote src/a.rs", false},
      {"Done", true},
      {" done ", false},
      {"COMPLETED", false},
      {"", false},
      {"[1, 2]", false},
      {"{\"ok\":1}", false},
      {"Edit a/b.rs", true},
      {"changed a/b.rs +3", true},
      {"Task failed: " + std::string(60, 'x'), true},
      {"exactly forty-eight characters long, really yes!", true},
      {"exactly forty-nine characters long, really yes!!!", false},
      {"path\\to", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_compact_tool_end_status(c.status), c.compact) << c.status;
}

TEST(HeadTailBody, FoldsTheMiddle) {
  std::string body;
  for (int i = 1; i <= 12; ++i) body += "l" + std::to_string(i) + "\n";
  using V = std::vector<std::string>;
  // 12 - 3 - 2 = 7 lines are hidden. The feed that ends the body starts no thirteenth line.
  EXPECT_EQ(head_tail_body_lines(body, 3, 2), (V{"l1", "l2", "l3", "… +7 more ›", "l11", "l12"}));
  EXPECT_EQ(head_tail_body_lines(body, 10, 2).size(), 12u);
  // Zero for both ends means no folding, not an empty result.
  EXPECT_EQ(head_tail_body_lines(body, 0, 0).size(), 12u);
  EXPECT_EQ(head_tail_body_lines(body, 0, 1), (V{"… +11 more ›", "l12"}));
  // Head plus tail must not be added in a way that wraps: SIZE_MAX + 5 would come out as 4 and
  // fold the body.
  EXPECT_EQ(head_tail_body_lines(body, SIZE_MAX, 5).size(), 12u);
  EXPECT_EQ(head_tail_body_lines("a\r\nb\r\nc", 1, 0), (V{"a", "… +2 more ›"}));
  EXPECT_EQ(head_tail_body_lines("", 1, 1), V{});
}

// A label that already counts its output's lines gets no second count
// from the chip ("3 lines · 3 lines ›").
TEST(LabelCountsLines, ANumberThenTheWordForLines) {
  const struct {
    const char* label;
    bool counts;
  } cases[] = {
      {"Run cat a.txt · 3 lines", true}, {"Run cat a.txt · Read 3 lines", true},
      {"Run wc · 1 line", true},         {"Run make (1,204 lines)", true},
      {"Run cat a.txt · 3 行", true},    {"Run seq 1 30", false},
      {"Run make · lines 3", false},     {"Run grep 3lines", false},
      {"Run make · 2 files", false},     {"Read lines.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(label_counts_lines(c.label), c.counts) << c.label;
}

TEST(TextHelpers, SegmentsGlyphRunsCutsAndCounts) {
  using namespace strings;
  // Two separators in a row keep an empty segment between them, whereas append_segment below skips
  // empty parts, so splitting and joining again may lose segments.
  EXPECT_EQ(split_segments("a ·  · b"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(split_segments(""), (std::vector<std::string_view>{""}));
  std::string joined;
  for (std::string_view part : {"", "a", "", "b"}) append_segment(joined, part);
  EXPECT_EQ(joined, "a · b");

  EXPECT_EQ(strip_leading_any(" ▸› ▸x ▸", {" ", "▸", "›"}), "x ▸");
  EXPECT_EQ(collapse_white_space("\t a \u3000 b\n"), "a b");
  // The first number is the most that fits, the second what is kept once it does not: three
  // characters stay whole, four become two and the ellipsis.
  EXPECT_EQ(cut_chars("ééé", 3, 2), "ééé");
  EXPECT_EQ(cut_chars("éééé", 3, 2), "éé…");

  // One plus sign is allowed and the rest has to be digits to the very end; a trailing blank or a
  // value past 32 bits gives nothing.
  EXPECT_EQ(parse_unsigned<std::uint32_t>("+42"), 42u);
  for (const char* bad : {"", "+", "++1", "-1", "+-1", "4294967296", "1 ", "0x1"})
    EXPECT_EQ(parse_unsigned<std::uint32_t>(bad), std::nullopt) << bad;
}

}  // namespace
