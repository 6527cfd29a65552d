// The headless journal from outside: a2p lines on standard input, the
// journal's rows on standard output and the route summary on standard error.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "support/process.hpp"

using test_support::ProcessOptions;

namespace {

// Wraps a payload in one protocol line. The arguments are pasted in without escaping, so payload
// must already be JSON: env("turn.end", "{}") gives
// {"v":"ui/v1","dir":"a2p","type":"turn.end","payload":{}} and a line feed.
std::string env(const std::string& type, const std::string& payload, const std::string& dir = "a2p") {
  return R"({"v":"ui/v1","dir":")" + dir + R"(","type":")" + type + R"(","payload":)" + payload + "}\n";
}

// Clock stamps would change the rows from run to run, so tests with fixed rows turn them off
// first.
const std::string NO_STAMPS = env("session.prefs", R"({"showTimestamps":false})");
const std::string WIDE = env("session.prefs", R"({"compact":false,"showTimestamps":false})");
// The route line when neither locale nor route was sent: provider and model print as ?, and the
// locale is zh-CN.
const std::string ROUTE_ZH = "-- ○ ready · provider:? · model:? · zh-CN\n";
// Uses NO_STAMPS and so has to stay below it: these objects are initialised from top to bottom.
const std::string EN = env("ui.locale", R"({"locale":"en-US"})") + NO_STAMPS;
// After one outcome.turn the line ends in T1.
const std::string ROUTE_EN_T1 = "-- ○ ready · provider:? · model:? · en-US · T1\n";

// The result is 5n + 3 characters long: words(30) has 153 and words(40) has 203, so both wrap at
// the widths used here.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "word ";
  return s + "end";
}

struct Result {
  std::string out;
  std::string err;
  int exit_code;
};

// merge() moves entries out of extra, hence the parameter by value. It keeps a key that is already
// there, so a caller can add COLUMNS but not replace TZ.
Result run(const std::string& input, std::map<std::string, std::string> extra = {}) {
  ProcessOptions o;
  o.stdin_data = input;
  o.env = {{"TZ", "UTC"}};
  o.env.merge(extra);
  const auto r = test_support::run_process(QUORLE_PAGER_BIN, o);
  return {r.out, r.err, r.exit_code};
}

// No rows give an empty string, while an empty row gives a blank line.
std::string lines(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

}  // namespace

TEST(HeadlessJournal, PrintsEachBlockKindAsPlainRows) {
  struct Case {
    std::string name;
    std::string input;
    // The complete output, so stray padding fails. A compact prompt row has a margin of 4 and 15
    // words: 4 + 74 = 78, and a 16th word would reach 83, past 79. The full layout has a margin of
    // 5 and 14 words, 74 in all; a 15th would reach 79, past 78.
    std::vector<std::string> rows;
    // Compared whole as well, so a malformed line must not add a message here.
    std::string err;
  } cases[] = {
      {"empty input", "", {}, ROUTE_ZH},
      {"only blank and malformed lines", "\n\nnot json\n{\"v\":\"ui/v1\"}\n", {}, ROUTE_ZH},
      {"p2a envelopes leave no trace",
       NO_STAMPS + env("user.message", R"({"promptId":"p1","text":"hi"})", "p2a"),
       {},
       ROUTE_ZH},
      {"prompt, thinking, tool, verify and answer, with a refused line between good ones",
       NO_STAMPS + env("user.message", R"({"promptId":"p1","text":"fix the bug"})") +
           env("thinking.delta", R"({"blockId":"t1","text":"look first"})") +
           env("thinking.end", R"({"blockId":"t1","ms":2000})") +
           env("tool.start", R"j({"blockId":"b1","tool":"Bash","displayName":"Bash","lead":"(make)"})j") +
           "{not json}\n" + env("tool.end", R"({"blockId":"b1","ok":true,"summary":"make · 1.0s","detail":"built"})") +
           env("verify.result", R"({"blockId":"v1","ok":true,"summary":"verify ok · 3 passed"})") +
           env("assistant.final", R"({"blockId":"a1","text":"Done.\nAll **good**."})"),
       {"  ❯ fix the bug", "┃ ◇ Thought for 2.0s", "┃ ◆ Run make · 1.0s", "┃ verify ok · 3 passed", "", "┃ Done.",
        "┃ All good."},
       "-- ● running · provider:? · model:? · zh-CN\n"},  // the tool started a turn that never ended
      {"control characters from the engine never reach the output",
       NO_STAMPS + env("assistant.final", R"({"blockId":"a1","text":"a\u001b[31mb\u0007c\u009b2Jd\u007fe"})"),
       {"┃ a[31mbc2Jde"},
       ROUTE_ZH},
      {"bidirectional controls from the engine never reach the output",
       NO_STAMPS + env("assistant.final", R"({"blockId":"a1","text":"a\u202eb\u2066c\u2069d"})"),
       {"┃ abcd"},
       ROUTE_ZH},
      {"bidirectional marks and tag characters never reach the output either",
       NO_STAMPS +
           env("assistant.final", R"({"blockId":"a1","text":"a\u200fb\u061cc\u200ed\udb40\udc01\udb40\udc41e"})"),
       {"┃ abcde"},
       ROUTE_ZH},
      {"the route line on standard error is filtered too: no title, clipboard or cursor report",
       env("ui.locale", R"({"locale":"en-US"})") +
           env("route.status",
               R"({"provider":"x\u001b]0;owned\u0007","model":"m\u001b]52;c;aGk=\u0007\u001b[6n\u202e","mode":"default"})"),
       {},
       "-- ○ ready · x]0;owned · model:m]52;c;aGk=[6n · default · en-US\n"},
      {"compact default wraps at 79 columns, with no padding after the text",
       NO_STAMPS + env("user.message", R"({"promptId":"p1","text":")" + words(30) + R"("})"),
       {"  ❯ word word word word word word word word word word word word word word word",
        "    word word word word word word word word word word word word word word word", "    end"},
       ROUTE_ZH},
      {"the full layout wraps at 78 with blank rows around a prompt",
       WIDE + env("user.message", R"({"promptId":"p1","text":")" + words(30) + R"("})"),
       {"", "   ❯ word word word word word word word word word word word word word word",
        "     word word word word word word word word word word word word word word", "     word word end", ""},
       ROUTE_ZH},
      {"a finished turn's receipt: its duration ends in a full stop",
       EN + env("outcome.turn", R"({"blockId":"o1","ok":true,"durationMs":41200,"toolCount":5})"),
       {"┃ ✓ Worked for 41s. · 5 tool uses"},
       ROUTE_EN_T1},
      {"and so does the short form in milliseconds",
       EN + env("outcome.turn", R"({"blockId":"o1","ok":true,"durationMs":300,"toolCount":1})"),
       {"┃ ✓ Worked for 300ms. · 1 tool use"},
       ROUTE_EN_T1},
      {"the route line follows the route status",
       env("ui.locale", R"({"locale":"en-US"})") +
           env("route.status", R"({"provider":"anthropic","model":"claude-sonnet","mode":"default"})"),
       {},
       "-- ○ ready · anthropic · model:claude-sonnet · default · en-US\n"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.input);
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_EQ(r.out, lines(c.rows)) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// No session.prefs is sent, which shows that stamps are on by default.
TEST(HeadlessJournal, ClockStampsEndPromptAndAnswerRows) {
  const Result r =
      run(env("ui.locale", R"({"locale":"en-US"})") + env("user.message", R"({"promptId":"p1","text":"fix the bug"})") +
          env("assistant.final", R"({"blockId":"a1","text":"Done."})"));
  // The time of the run is not known, so only the form of the stamp is matched.
  const std::regex stamp(R"(^(  ❯ fix the bug|┃ Done\.) +\d{1,2}:\d\d [AP]M$)");
  std::vector<std::string> rows;
  // Cuts the output at line feeds, so the pattern and the width check see the bare row.
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t nl = r.out.find('\n', at);
    rows.push_back(r.out.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(rows.size(), 2u) << r.out;
  for (const auto& row : rows) {
    EXPECT_TRUE(std::regex_match(row, stamp)) << row;
    // Characters are counted, not bytes, because ❯ and ┃ take three bytes each in UTF-8.
    EXPECT_EQ(utf8::char_count(row), 79u) << row;  // the stamp ends on the last column
  }
}

// The journal is printed as wide as COLUMNS says; a value that is no width
// leaves the default of 80 columns.
TEST(HeadlessJournal, PrintsAtTheWidthColumnsGives) {
  const std::string input = NO_STAMPS + env("assistant.final", R"({"blockId":"a1","text":")" + words(40) + R"("})");
  // Gives the longest row in characters, or 0 for empty output, which the lower bound below then
  // refuses.
  const auto widest = [](const std::string& out) {
    std::size_t w = 0;
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t nl = out.find('\n', at);
      w = std::max(w, utf8::char_count(out.substr(at, nl - at)));
      at = nl + 1;
    }
    return w;
  };
  // Rows end one column short of the width: 40 gives 39, and " 120 " is trimmed and gives 119.
  const struct {
    const char* columns;
    std::size_t widest;
  } cases[] = {{"40", 39}, {" 120 ", 119}, {"0", 79}, {"wide", 79}, {"-5", 79}};
  for (const auto& c : cases) {
    const Result r = run(input, {{"COLUMNS", c.columns}});
    EXPECT_LE(widest(r.out), c.widest) << c.columns << "\n" << r.out;
    // For 40 columns, the bar and its blank take 2 and seven words 34, so 36; an eighth word would
    // reach 41, past 39. The bound of 39 - 6 = 33 allows for that gap.
    EXPECT_GE(widest(r.out), c.widest - 6) << c.columns << "\n" << r.out;  // words fill the rows
  }
}

TEST(HeadlessJournal, SameJournalWithoutTheFinalLineBreak) {
  std::string input = NO_STAMPS + env("user.message", R"({"promptId":"p1","text":"hi"})") +
                      env("assistant.final", R"({"blockId":"a1","text":"there"})");
  const Result whole = run(input);
  // Removes the line feed that env() put at the end, so the input stops right after the closing
  // brace.
  input.pop_back();
  const Result cut = run(input);
  EXPECT_EQ(whole.out, cut.out);
  // Fixed rows are needed too, because two empty outputs would also be equal.
  EXPECT_EQ(whole.out, lines({"  ❯ hi", "┃ there"}));
}

TEST(HeadlessJournal, TheDemoSessionShowsEveryKindOfRow) {
  const std::string path = std::string(QUORLE_SOURCE_DIR) + "/examples/demo-session.jsonl";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // Returns here if the file cannot be opened, before fread is given a null pointer.
  ASSERT_NE(f, nullptr);
  std::string input;
  char buf[4096];
  // Appends just the n bytes read, since the last chunk can be shorter than the buffer; a count of
  // 0 ends the loop.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) input.append(buf, n);
  std::fclose(f);
  const Result r = run(input);
  EXPECT_EQ(r.exit_code, 0);
  // Looks for fragments, so stamps or wrapping elsewhere in a row do not matter.
  for (const char* want : {"❯ ", "Thought for", "◆ Edit app/routes/items.py", "+from fastapi import APIRouter",
                           "-async def create_item", "│ @router.post", "┌", "✓ "}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  }
  EXPECT_EQ(r.err.rfind("-- ", 0), 0u);
}
