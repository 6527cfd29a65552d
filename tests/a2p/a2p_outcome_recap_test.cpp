// Recap texts: markdown stripping, the overlap form, section leads, the
// display lines, and when a finished turn gets a "◆ Recap" block.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "a2p/a2p_outcome.hpp"
#include "base/display_width.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using a2p_outcome::format_recap_display_lines;
using nlohmann::json;
using Lines = std::vector<std::string>;

namespace {

// Inside backticks the text is kept literally, so the star and underscore in `a*b_c` survive. A
// link shrinks to its label only if its target is closed, and a backtick without a partner is
// dropped while a lone star stays. Each run of spaces, tabs and line breaks becomes one space.
TEST(RecapStrip, DropsMarkupButKeepsCharacters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Use **bold** in [docs](x)", "Use bold in docs"},
      {"run `a*b_c` now", "run a*b_c now"},
      {"see [label] only", "see [label] only"},
      {"[a](b has no end", "[a](b has no end"},
      {"open `code without end", "open code without end"},
      {"trailing tick`", "trailing tick"},
      {"_em_, __strong__ and ***both***", "em, strong and both"},
      {"**[Guide](http://x)** here", "Guide here"},
      // Markers count only in pairs by the flanking rules.
      {"snake_case and my_file.py", "snake_case and my_file.py"},
      {"2 * 3 = 6", "2 * 3 = 6"},
      {"glob *.py files", "glob *.py files"},
      {"*not closed", "*not closed"},
      {"  a \t b\n c  ", "a b c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(a2p_outcome::strip_markdown_for_recap(c.in), c.out) << c.in;
}

// Produces a form in which two texts can be compared by their words: letters are lowercased and
// punctuation and symbols, Chinese ones included, fall away. The signs / . _ - stay, so paths and
// versions remain one word: "src/a.rs (+3)!" gives "src/a.rs 3".
TEST(RecapOverlap, KeepsWordsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Fixed: src/a.rs (+3)!", "fixed src/a.rs 3"},
      {"修复了 Bug：完成。", "修复了 bug 完成"},
      {"Café — ✓ done · ok…", "café done ok"},
      {"v1.2_rc-3", "v1.2_rc-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(a2p_outcome::normalize_for_overlap(c.in), c.out) << c.in;
}

TEST(RecapSectionLead, MatchesHeadingsAndListLeads) {
  std::string sixty_one(60, '\n');
  sixty_one += "Next: late";
  // The needle has to lead its line after heading, quote, list or bold marks; further inside a
  // sentence it doesn't count. The long needle has 25 characters and so can't fit in the first 24
  // of a lead: it is found only where a space ends the word right after it. Case is also ignored
  // outside ASCII, as with "Ä".
  const struct {
    std::string text;
    std::vector<std::string_view> needles;
    bool hit;
  } cases[] = {
      {"intro\n## Next: run tests", {"next"}, true},
      {"- nextgen rollout", {"next"}, true},  // the lead's first 24 characters begin with it
      {"Overview of next steps", {"next"}, false},
      {"> **Changes** · 3 files", {"改动", "changes"}, true},
      {"• 下一步：跑测试", {"下一步"}, true},
      {"ÄNDERUNGEN: zwei", {"Änderungen"}, true},
      {"a-very-long-leading-word-next", {"a-very-long-leading-word-"}, false},
      {"a-very-long-leading-word- next", {"a-very-long-leading-word-"}, true},
      {sixty_one, {"next"}, false},
      {"#\n\n  ", {"next"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(a2p_outcome::section_lead_contains(c.text, std::span(c.needles)), c.hit) << c.text;
}

TEST(RecapDisplayLines, CapsWrapsAndCountsWhatIsLeft) {
  std::string forty;
  // Each line ends in a line break, and the last one must not count as a further line: 40 lines
  // with 2 shown leave 38.
  for (int i = 0; i < 40; ++i) forty += "line " + std::to_string(i) + "\n";
  // Long texts: the recap shows their first lines and counts the rest.
  std::string many;
  // 200,000 lines with 3 shown leave 199,997, so the rest is counted exactly even when it is
  // large.
  for (int i = 0; i < 200'000; ++i) many += "**item** " + std::to_string(i) + "\n";
  // Eight MiB without a line break, so the wrapped rest counts as one paragraph left and not as
  // many lines.
  std::string one_paragraph;
  while (one_paragraph.size() < (8u << 20)) one_paragraph += "word ";
  const std::string long_para =
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma";
  // The cap applies to the text lines; the "more" line comes on top, so a cap of 1 is raised to 2
  // and gives three lines. Blank lines inside the text count as left, those at the end don't.
  // Width is in columns: three wide characters take 6, so 26 of the 40 letters fit in 32 and 14
  // wrap.
  const struct {
    std::string text;
    std::size_t width;
    std::size_t max;
    Lines lines;
  } cases[] = {
      // Width and cap have floors of 32 and 2.
      {forty, 10, 1, {"line 0", "line 1", "  … +38 more"}},
      // The cap reached with nothing left says nothing more.
      {"one\ntwo\nthree", 40, 3, {"one", "two", "three"}},
      {"one\ntwo\nthree\n\n\n", 40, 3, {"one", "two", "three"}},
      {"one\ntwo\n\nfour", 40, 2, {"one", "two", "  … +2 more"}},
      // A paragraph cut by the cap counts itself as left.
      {"head\n" + long_para,
       32,
       3,
       {"head", "alpha beta gamma delta epsilon", "zeta eta theta iota kappa", "  … +1 more"}},
      {"\n**a**\n\n\nb\n\n", 40, 16, {"a", "", "", "b"}},
      {"", 40, 16, {}},
      {many, 40, 3, {"item 0", "item 1", "item 2", "  … +199997 more"}},
      {one_paragraph,
       40,
       2,
       {"word word word word word word word word", "word word word word word word word word", "  … +1 more"}},
      {"宽字符" + std::string(40, 'x'), 32, 4, {"宽字符" + std::string(26, 'x'), std::string(14, 'x')}},
  };
  for (const auto& c : cases) EXPECT_EQ(format_recap_display_lines(c.text, c.width, c.max), c.lines) << c.text;

  // The measure is display columns, not bytes, since that is what the wrapping has to respect.
  for (const std::string& line : format_recap_display_lines(long_para + " " + long_para, 40, 16))
    EXPECT_LE(selection::str_display_width(line), 40u) << line;
}

// ---- The recap block of a finished turn ---------------------------------------

model::Block answer(std::string body) {
  model::Block b;
  b.id = "a1";
  b.kind = model::BlockKind::Assistant;
  b.state = 1;
  b.body = std::move(body);
  return b;
}

// Finds the first recap by its id prefix, or returns null. The pointer refers into `m.blocks`, so
// it must not be used after blocks have been added or removed.
const model::Block* recap_of(const model::AppModel& m) {
  for (const model::Block& b : m.blocks)
    if (b.id.starts_with("recap-")) return &b;
  return nullptr;
}

// The link and the code block are what make this answer differ from its plain text. The recap
// keeps the link's label and drops the fenced code, so it has something shorter to say.
constexpr const char* kLinkAndCode =
    "Updated the parser to accept trailing commas; see [the guide](https://example.com/guide) for details.\n"
    "```\nparse(a, b,)\n```\n"
    "All 14 parser tests pass now.";

TEST(RecapBlock, RestatesAnAnswerThatShowsMoreThanItsText) {
  for (const char* locale : {"en-US", "zh-CN"}) {
    model::AppModel m = frozen_model();
    m.locale = locale;
    // The answer has to be in the journal before the outcome arrives, because the recap is made
    // from it.
    m.push_block(answer(kLinkAndCode));
    a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 25000}});
    const model::Block* r = recap_of(m);
    ASSERT_NE(r, nullptr) << locale;
    EXPECT_EQ(r->title, std::string(locale) == "zh-CN" ? "◆ 回顾" : "◆ Recap");
    EXPECT_EQ(r->body,
              "Updated the parser to accept trailing commas; see the guide for details.\n"
              "All 14 parser tests pass now.");
    EXPECT_EQ(r->id, "recap-2");  // the answer and the receipt came first
    EXPECT_EQ(r->kind, model::BlockKind::System);
    EXPECT_EQ(r->state, 1);
    EXPECT_EQ(r->tier, 1);
    EXPECT_FALSE(r->collapsed);
    // Compares addresses: the recap found must be the last block itself, placed after the receipt.
    EXPECT_EQ(&m.blocks.back(), r);
  }
}

TEST(RecapBlock, LeftOutWhenItWouldRepeatOrTheTurnDoesNotQualify) {
  // The same answer with 25 seconds does get a recap in the test above. Rows that reuse it
  // therefore show that the changed payload, or the added "Recap:" lead, is the reason for leaving
  // it out; the other rows keep the 25 seconds and change the answer.
  const struct {
    const char* why;
    std::string body;
    json payload;
  } cases[] = {
      {"own recap", std::string("Recap: ") + kLinkAndCode, json{{"durationMs", 25000}}},
      {"equal after normalising", "Fixed the flaky test. The suite is green again.", json{{"durationMs", 25000}}},
      {"bulleted answer",
       "- Fixed the parser bug in `src/parse.rs`\n- Added 3 regression tests\n1. Updated the changelog",
       json{{"durationMs", 25000}}},
      {"sections of changes and verification",
       "## Changes\nUpdated [parser](x).\n```\ncode\n```\n## Verify\nAll tests pass.", json{{"durationMs", 25000}}},
      {"short turn without changes", kLinkAndCode, json{{"durationMs", 5000}}},
      {"incomplete turn", kLinkAndCode,
       json{{"durationMs", 25000}, {"verifyStatus", "failed"}, {"verify", "tests failed"}}},
      {"too short", "See [x](y).\n```\nz\n```\nok", json{{"durationMs", 25000}}},
  };
  for (const auto& c : cases) {
    model::AppModel m = frozen_model();
    m.locale = "en-US";
    m.push_block(answer(c.body));
    a2p_outcome::apply_outcome_turn(m, c.payload);
    EXPECT_EQ(recap_of(m), nullptr) << c.why;
  }
}

TEST(RecapBlock, ChangedFilesQualifyAShortTurnAndOneRecapIsEnough) {
  model::AppModel m = frozen_model();
  m.locale = "en-US";
  m.push_block(answer(kLinkAndCode));
  // Three seconds is even less than the five that were too short without changes, so it must be
  // the changed file that qualifies this turn.
  const json changed = {{"durationMs", 3000}, {"changeItems", json::array({{{"path", "a.rs"}, {"additions", 2}}})}};
  a2p_outcome::apply_outcome_turn(m, changed);
  ASSERT_NE(recap_of(m), nullptr);

  // An outcome with no block of its own leaves the recap last: no second one.
  const std::size_t before = m.blocks.size();
  a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 100}, {"changeCount", 1}, {"blockId", "x"}});
  // The second outcome adds its own block "x" and nothing else; another recap would make it two
  // more.
  EXPECT_EQ(m.blocks.size(), before + 1);
  EXPECT_EQ(m.blocks.back().id, "x");
}

}  // namespace
