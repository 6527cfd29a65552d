// The peek of a reasoning span: which lines it shows, the same whether the
// text arrives whole or a piece at a time, and bounded however long a line.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "journal/model_journal_content.hpp"
#include "journal/thinking_peek.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

// The peek of `text` scanned in pieces of `step` bytes, as a span streams.
Lines streamed(const std::string& text, std::size_t step, std::size_t n) {
  thinking_peek::Scan scan;
  Lines out;
  for (std::size_t at = 0;; at += step) {
    const std::string_view seen = std::string_view(text).substr(0, std::min(at, text.size()));
    scan.advance(seen);
    const std::vector<std::string_view> last = scan.last(seen, n);
    out.assign(last.begin(), last.end());
    if (at >= text.size()) return out;
  }
}

}  // namespace

TEST(ThinkingPeek, KeepsTheNewestLinesOfReasoningWhetherWholeOrStreamed) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t n;
    Lines peek;
  } cases[] = {
      {"the newest lines", "one\ntwo\nthree\n", 2, {"two", "three"}},
      {"an unfinished last line counts", "one\ntwo\nthr", 2, {"two", "thr"}},
      {"blank lines and indented ones kept as they are", "  one\n\n   \ntwo  \n", 5, {"  one", "two  "}},
      {"fenced code goes, fences too", "why\n```cpp\nint x;\n```\nso\n", 5, {"why", "so"}},
      {"a fence left open hides the rest", "why\n ``` \nint x;\nstill code", 5, {"why"}},
      {"code-like lines go", "export a\nimport b\nfunction c\nconst d\nlet e\n// ... f\n/* g\nreason\n", 5, {"reason"}},
      {"a carriage return before a line feed goes", "one\r\ntwo\r\n", 5, {"one", "two"}},
      {"one at the end stays while no line feed follows", "one\r", 5, {"one\r"}},
      {"no lines asked", "one\ntwo\n", 0, {}},
      {"fewer than asked", "one\n", 16, {"one"}},
      {"nothing", "", 3, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_journal_content::peek_thinking_lines(c.text, c.n), c.peek) << c.name;
    for (std::size_t step : {1u, 2u, 3u, 7u})
      EXPECT_EQ(streamed(c.text, step, c.n), c.peek) << c.name << " by " << step;
  }
}

TEST(ThinkingPeek, ALongLineShowsItsEndInWholeCharacters) {
  EXPECT_EQ(thinking_peek::shown("short"), "short");
  const std::string exact(thinking_peek::kLineBytes, 'a');
  EXPECT_EQ(thinking_peek::shown(exact), exact);
  // Three-byte characters: the cut moves forward to the next whole one.
  std::string wide;
  while (wide.size() < 3 * thinking_peek::kLineBytes) wide += "字";
  wide += "end";
  const std::string shown = thinking_peek::shown(wide);
  EXPECT_TRUE(shown.starts_with("…字"));
  EXPECT_TRUE(shown.ends_with("字end"));
  EXPECT_LE(shown.size(), std::string("…").size() + thinking_peek::kLineBytes);
  EXPECT_GT(shown.size(), thinking_peek::kLineBytes - 3);
}

// Through the journal: a span streamed past the bound of a block's text
// (so its start is cut away behind a marker), with fences opening and
// closing across deltas, and rewritten in place once, always peeks as a
// scan of its whole text would.
TEST(ThinkingPeek, AStreamingSpanPeeksAsItsWholeTextWould) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.density_verbose = true;  // the longest peek
  const std::string pieces[] = {"reason one\n", "```\nint x", ";\n``", "`\nafter the fence\nlong ",
                                std::string(70'000, 'w'), " tail\n\nimport y\nlast words"};
  auto expect_peek = [&m](const std::string& when) {
    // Read through a const list, so looking does not count as writing.
    const model::BlockList& blocks = m.blocks;
    const std::size_t at = *blocks.find("t");
    Lines want;
    for (const std::string& line : model_journal_content::peek_thinking_lines(blocks[at].body, 16))
      want.push_back(thinking_peek::shown(line));
    for (const auto& e : m.journal_content()) {
      if (e.block == at) {
        EXPECT_EQ(e.lines, want) << when;
        return;
      }
    }
    ADD_FAILURE() << "no entry " << when;
  };
  for (int round = 0; round < 8; ++round) {
    for (std::size_t k = 0; k < std::size(pieces); ++k) {
      m.apply_a2p("thinking.delta", {{"blockId", "t"}, {"text", pieces[k]}});
      expect_peek("round " + std::to_string(round) + " piece " + std::to_string(k));
    }
  }
  EXPECT_TRUE(std::as_const(m.blocks).back().body.starts_with(model::kTrimmedMarker));

  m.blocks[*std::as_const(m.blocks).find("t")].body = "```\nhidden\n";
  expect_peek("rewritten in place");
  m.apply_a2p("thinking.delta", {{"blockId", "t"}, {"text", "```\nshown again"}});
  expect_peek("streamed after the rewrite");
}
