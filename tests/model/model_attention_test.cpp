// Attention, blocker, next-step and verification text rules.

#include <gtest/gtest.h>

#include "model/model_attention.hpp"

using namespace model;

namespace {

TEST(BlockerDisplay, KeepsWhatIsWorthShowing) {
  // The first line that is no bullet wins, and text made of bullets alone stays whole. A bullet
  // mark needs a space after it, hence "*not a bullet" is kept. Trimming comes before the kind
  // suffix is cut: " · kind: policy" loses its leading space first, no longer matches the suffix
  // and stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  ", ""},
      {"· first bullet\n* second bullet\nReal sentence here.\nmore", "Real sentence here."},
      {"· only\n* bullets", "· only\n* bullets"},
      {"*not a bullet", "*not a bullet"},
      {"N/A", ""},
      {" None ", ""},
      {"-", ""},
      {"UNDEFINED", ""},
      {"unknown: unknown", ""},
      {"unknown:   ", "unknown:"},  // the prefix needs its space
      {"UNKNOWN · Disk Full", "Disk Full"},
      {"Unknown - Upstream 502", "Upstream 502"},
      {"unknownish", "unknownish"},
      {"HARD_REJECT: already read a.rs", ""},
      {"hard_reject: write blocked · kind: policy", "hard_reject: write blocked"},
      {" · kind: policy", "· kind: policy"},
      {"Tests fail · kind: verify", "Tests fail"},
      {"File has not been read yet", ""},
      {"edits without passed verify", ""},
      {"\n\n  Needs approval \r\n", "Needs approval"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_blocker_display(c.in), c.out) << c.in;
}

TEST(UnverifiedEditsNag, Recognised) {
  // The single word counts after trimming and in any case, but "unverified edits" does not. The
  // longer forms are found inside a text, as with "3 Edits without passed verify".
  struct Case {
    const char* in;
    bool nag;
  } cases[] = {
      {"", false},
      {" Unverified ", true},
      {"unverified edits", false},
      {"HONESTY: unverified (2 edits)", true},
      {"3 Edits without passed verify", true},
      {"x unverified · edits", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_unverified_edits_nag(c.in), c.nag) << c.in;
}

TEST(TransportAuth, Recognised) {
  // Matching ignores case and looks anywhere in the text, for English and Chinese phrases as well
  // as status numbers such as 429 and 504.
  struct Case {
    const char* in;
    bool hit;
  } cases[] = {
      {"", false},        {"NONE", false},         {"Please Sign In again", true}, {"HTTP 429", true},
      {"认证失败", true}, {"Check API key", true}, {"tests failed", false},        {"gateway 504", true},
  };
  for (const auto& c : cases) EXPECT_EQ(attention_looks_like_transport_auth(c.in), c.hit) << c.in;
}

TEST(RestatesBlocker, ComparesFirst32Characters) {
  // Fills the compared length exactly, so the X and Y that follow are the 33rd characters and may
  // differ.
  const std::string common(32, 'a');
  EXPECT_TRUE(attention_restates_receipt_blocker(common + "X", common + "Y"));
  // When one text is shorter, it is enough that the longer one starts with it.
  EXPECT_TRUE(attention_restates_receipt_blocker("Needs approval", "Needs approval for deploy"));
  EXPECT_FALSE(attention_restates_receipt_blocker("abcdefg", "abcdefg"));  // 7 characters
  EXPECT_TRUE(attention_restates_receipt_blocker("abcdefgh", "abcdefgh"));
  // Unlike the other checks here, this one is case-sensitive.
  EXPECT_FALSE(attention_restates_receipt_blocker("Needs Approval", "needs approval"));
  EXPECT_FALSE(attention_restates_receipt_blocker("none", "none"));
  // characters, not bytes: 8 CJK characters are enough
  EXPECT_TRUE(attention_restates_receipt_blocker("需要批准部署到生产", "需要批准部署到生产环境"));
  std::string cjk;
  // Forty characters are 120 bytes in UTF-8. The texts part only at the 41st character, beyond the
  // compared 32.
  for (int i = 0; i < 40; ++i) cjk += "中";
  EXPECT_TRUE(attention_restates_receipt_blocker(cjk + "甲", cjk + "乙"));
}

TEST(LowValueNextStep, HidesBoilerPlate) {
  // Runs of white space count as one space, so "fix   and\tretry" still matches. A stock phrase is
  // kept once it names something concrete, such as a command after the colon or in backquotes.
  // Advice to "claim done" hides a line that would otherwise stay.
  struct Case {
    const char* in;
    bool low;
  } cases[] = {
      {"  ", true},
      {"CONTINUE", true},
      {"继续。", true},
      {"fix   and\tretry", true},
      {"inspect the failing command", true},
      {"Inspect the failing command: npm test", false},
      {"inspect journal for details", true},
      {"合入前第二视角", true},
      {"合入前第二视角 `make`", false},
      {"2 failed · grep, glob", true},
      {"2 failed · grep then bash", false},
      {"2 failed · grep then bash and claim done", true},
      {"run typecheck before you claim", true},
      {"Send a new prompt", true},
      {"deploy the fix to staging", false},
      {"press [expand] to see", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_low_value_next_step(c.in), c.low) << c.in;
}

TEST(AgentsFinished, CountsAndLocale) {
  // Only a count of 1 takes the singular; zero is plural.
  EXPECT_EQ(agents_finished_line(false, 0), "0 agents finished · Ctrl+B");
  EXPECT_EQ(agents_finished_line(false, 1), "1 agent finished · Ctrl+B");
  EXPECT_EQ(agents_finished_line(false, 3), "3 agents finished · Ctrl+B");
  EXPECT_EQ(agents_finished_line(true, 1), "1 个 agent 已完成 · Ctrl+B");
}

TEST(VerifyStatus, NormalisesWordOrDetail) {
  // A recognised status word wins over the detail, so "passed" stands despite "errors everywhere".
  // "pass" is not such a word, and there the lenient flag decides between skipped and failed. With
  // an empty status the detail is searched for parts of words, which is why "bypass" gives passed.
  // When both are empty, lenient means not-run and strict means failed.
  struct Case {
    const char* status;
    const char* detail;
    bool lenient;
    const char* out;
  } cases[] = {
      {" PASSED ", "errors everywhere", false, "passed"},
      {"pass", "all good", false, "failed"},
      {"pass", "all good", true, "skipped"},
      {"", "Build ERROR", true, "failed"},
      {"", "no tools ran", true, "not-run"},
      {"", "tools OK", false, "skipped"},
      {"", "bypass", false, "passed"},
      {"", "unit tests", true, "passed"},
      {"", "", true, "not-run"},
      {"", "", false, "failed"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_verify_status(c.status, c.detail, c.lenient), c.out) << c.status << "/" << c.detail;
}

TEST(VerifyDisplay, BuildsTheLine) {
  // An empty status reads as skipped. Repeated leading "verify" is removed, but only in lower
  // case, so "Verify tests broke" stays whole. The status is put in front unless the text already
  // starts with it in any case: "Failed: 2 tests" needs no second "failed".
  struct Case {
    const char* status;
    const char* text;
    const char* out;
  } cases[] = {
      {"passed", "", "verify passed"},
      {"", "  ", "verify skipped"},
      {"passed", "verifyverify passed 3/3", "verify passed 3/3"},
      {"passed", "verify verify ok", "verify passed · verify ok"},
      {"failed", "Failed: 2 tests", "verify Failed: 2 tests"},
      {"failed", "Verify tests broke", "verify failed · Verify tests broke"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_verify_display(c.status, c.text), c.out) << c.text;
}

}  // namespace
