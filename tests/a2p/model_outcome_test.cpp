// Outcome wording: interrupted turns, track choices, receipts and spines.

#include <gtest/gtest.h>

#include "a2p/model_outcome.hpp"

using namespace model_outcome;

namespace {

// The four texts are matched by different rules. The state is trimmed and compared without regard
// to case. Blockers must begin with the word, so an error that merely mentions an interruption
// does not count. Density may hold it in a later part. A plain substring search on verify would
// break the row with the leading space.
TEST(InterruptedOutcome, ReadsEveryText) {
  struct Case {
    const char* state;
    const char* blockers;
    const char* density;
    const char* verify;
    bool interrupted;
  } cases[] = {
      {" Cancelled ", "", "", "", true},
      {"CANCELED", "", "", "", true},
      {"failed", "", "", "", false},
      {"", "tool error: interrupted by user", "", "", false},
      {"", " 已中断 ", "", "", true},
      {"", "Interrupted while waiting", "", "", true},
      {"", "", "2 files · INTERRUPTED", "", true},
      {"", "", "", "interrupted", true},
      {"", "", "", "interrupte", false},
      {"", "", "", " interrupted", false},  // not trimmed
      {"", "", "", "checks interrupted · 2", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_interrupted_outcome(c.state, c.blockers, c.density, c.verify), c.interrupted)
        << c.state << "|" << c.blockers << "|" << c.density << "|" << c.verify;
}

// A cue phrase is enough by itself, even for a turn that is not clean. Numbered options are weaker
// evidence: they need a clean turn and at least two numbers, which may come from different fields,
// as with "track 1" and "track 2".
TEST(TrackChoice, CuesOrNumberedOptionsOfACleanTurn) {
  struct Case {
    const char* next;
    const char* blockers;
    const char* density;
    const char* proved;
    bool clean;
    bool choice;
  } cases[] = {
      {"Pick A Track to continue", "", "", "", false, true},
      {"", "", "", "safest next: 2", false, true},
      {"继续哪个方向", "", "", "", false, true},
      {"", "哪一条", "", "", false, true},
      {"", "", "", "哪一条", false, false},  // the Chinese cue is not read from proved
      {"1) fast 2) safe", "", "", "", true, true},
      {"1) fast 2) safe", "", "", "", false, false},
      {"track 1", "", "", "track 2", true, true},  // the texts are joined
      {"1. only one", "", "", "", true, false},
  };
  for (const auto& c : cases) {
    // A fresh object per row keeps values set for one case from leaking into the next.
    LastOutcomeChrome o;
    o.next = c.next;
    o.blockers = c.blockers;
    o.density = c.density;
    o.proved = c.proved;
    o.clean = c.clean;
    EXPECT_EQ(outcome_looks_like_track_choice(o), c.choice) << c.next << "|" << c.proved;
  }
}

}  // namespace

// A verify part goes when it is bare or followed by a dash, and an honesty part goes whatever its
// value; a real result such as "verify ✓" stays. The dash forms are not symmetrical: "verify–"
// with an unspaced en dash survives, while the spaced en dash and the unspaced em dash are
// removed.
TEST(DensityReceipt, DropsVerifyPlaceholdersAndHonesty) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"2 files · verify — · honesty: partial · 3 updates", "2 files · 3 updates"},
      {"verify · honesty: ok", ""},
      {"Verify —  · 1 file", "1 file"},
      {"verify – · verify - · VERIFY- · verify— · verify–", "verify–"},
      {"verify ✓ · Honesty: x", "verify ✓"},
      {" a ·  · b ", "a · b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_density_line_for_receipt(c.in), c.out) << c.in;
}

TEST(DensityTests, QuietZeroAndExploreOnly) {
  EXPECT_TRUE(density_is_quiet_zero("  "));
  EXPECT_TRUE(density_is_quiet_zero(" 0 files "));
  EXPECT_TRUE(density_is_quiet_zero("no file edits"));
  // This spelling is not quiet here, although the delivery fragment below does drop a "No files"
  // part.
  EXPECT_FALSE(density_is_quiet_zero("No files"));
  EXPECT_FALSE(density_is_quiet_zero("1 file"));

  // Any sign of edits, passed checks or a nonzero file count rules out explore-only, so "read 4
  // files" is false despite its verb. Verify parts saying that nothing was asserted or run are
  // neutral: "verify 未断言" is true alone and false once "2 files" joins it.
  const struct {
    const char* line;
    bool explore_only;
  } cases[] = {
      {"", true},
      {"read 4 files", false},
      {"0 files · 12 reads", true},
      {"verify — · 0 files", true},
      {"verify ✓", false},
      {"2 edits", false},
      {"checks passed", false},
      {"验证 通过", false},
      {"修改 3 处", false},
      {"verify 未断言", true},
      {"verify 未断言 · 2 files", false},
      {"verify not-run · 5 reads", true},
      {"verify 未运行", true},
  };
  for (const auto& c : cases) EXPECT_EQ(density_is_explore_only(c.line), c.explore_only) << c.line;
}

// Density wins if anything is left after placeholders and no-file parts are removed; otherwise the
// changes text is used, cut to 48 characters without an ellipsis. With the changes flag set, the
// text is ignored and the fragment is built from the edit figure, the file count and the checks,
// leaving out empty or zero parts. Only "passed" adds a checks part in these rows.
TEST(DeliveryFragment, DensityFirstThenEditsFilesAndChecks) {
  const std::string sixty(60, 'c');
  const struct {
    const char* density;
    // Owned strings are needed here because some rows are built at run time, unlike the literals
    // behind the other pointers and views.
    std::string changes;
    bool has_changes;
    std::uint32_t count;
    const char* verify;
    std::optional<std::string_view> edit;
    std::string out;
  } cases[] = {
      {"3 files · verify — · No files", "", false, 0, "", std::nullopt, "3 files"},
      {"No files · 无文件改动", "x", false, 0, "", std::nullopt, "x"},
      {"", "", true, 0, "passed", std::nullopt, "checks passed"},
      {"", "", true, 1, "", "+3 −1", "+3 −1 · 1 file changed"},
      {"", "", true, 4, "passed", std::nullopt, "4 files changed · checks passed"},
      {"", sixty, false, 0, "failed", std::nullopt, std::string(48, 'c')},
      {"", "see journal", false, 0, "", std::nullopt, ""},
      {"", "2 files", true, 0, "", "", ""},
      {"", "无文件", false, 0, "skipped", std::nullopt, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_delivery_density_fragment(c.density, c.changes, c.has_changes, c.count, c.verify, c.edit), c.out)
        << c.density << " / " << c.changes;
}

// Arguments are trimmed before joining, so a blank one leaves no dangling separator. The flag
// selects the Chinese wording.
TEST(Spines, IncompleteAndInterrupted) {
  EXPECT_EQ(format_incomplete_spine(" 2m 5s ", " tests fail ", false), "● Incomplete · 2m 5s · tests fail");
  EXPECT_EQ(format_incomplete_spine("", "tests fail", true), "● 未完成 · tests fail");
  EXPECT_EQ(format_incomplete_spine("45s", "  ", false), "● Incomplete · 45s");
  EXPECT_EQ(format_incomplete_spine("", "", true), "● 未完成");
  EXPECT_EQ(format_interrupted_spine("45s", false), "◇ INTERRUPTED · 45s");
  EXPECT_EQ(format_interrupted_spine(" ", false), "◇ INTERRUPTED");
  EXPECT_EQ(format_interrupted_spine("3s", true), "◇ 已中断 · 3s");
  EXPECT_EQ(format_interrupted_spine("", true), "◇ 已中断");
}

// The first non-blank line of the blockers is used, up to its first " · ". Placeholders such as
// "none" and "n/a" count as empty and let the failed text step in. The ellipsis is part of the
// width: "a very long" is 11 characters, making 12 with it.
TEST(RootCause, BlockersFirstThenTheFailedText) {
  const struct {
    const char* blockers;
    std::optional<std::string_view> failed;
    std::size_t width;
    const char* out;
  } cases[] = {
      {"tests fail in parser · next: fix", std::nullopt, 48, "tests fail in parser"},
      {"\n  \n  lint errors  \nsecond", std::nullopt, 48, "lint errors"},
      {"none", "Run make failed", 48, "Run make failed"},
      {"n/a", std::nullopt, 48, ""},
      {"", "  ", 48, ""},
      {"a very long blocker that does not fit the width", std::nullopt, 12, "a very long…"},
      {"", "a very long failure that does not fit", 12, "a very long…"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(incomplete_root_cause_fragment(c.blockers, c.failed, c.width), c.out) << c.blockers;
}
