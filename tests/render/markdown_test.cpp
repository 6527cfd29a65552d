/*
 * Pins how markdown is recognised and painted one line at a time, with an in-fence flag as the
 * state passed between lines. The painter tests give a line and a flag, then compare the spans as
 * short words and check the flag that comes back, which the caller must hand to the next line. The
 * remaining tests cover the marker parsers and the rewriting of short shell fences into prompt
 * lines; these work on plain text and need no palette.
 */
#include "render/markdown.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/span_words.hpp"

using markdown::style_markdown_line_state;
using render_test::span_words;
using Words = std::vector<std::string>;

namespace {

class MarkdownLines : public render_test::LightPalette {};

struct LineCase {
  const char* line;
  Words spans;
};

// Each case starts from the same in_fence value, not from the flag the case before returned, so
// order does not matter. The expected flag is shared too, so a list cannot mix fence openers with
// ordinary lines.
void expect_lines(const std::vector<LineCase>& cases, bool in_fence, bool flag_after) {
  for (const auto& c : cases) {
    const auto [line, flag] = style_markdown_line_state(c.line, in_fence);
    EXPECT_EQ(span_words(line), c.spans) << c.line;
    EXPECT_EQ(flag, flag_after) << c.line;
  }
}

}  // namespace

TEST_F(MarkdownLines, KindsOutsideAFence) {
  expect_lines(
      {
          {"plain text  ", {"plain text  |5"}},
          {"  - item", {"  |8", "• |11", "item|5"}},
          {"\t* item", {"\t|8", "• |11", "item|5"}},
          {"+ item", {"• |11", "item|5"}},
          {"-item", {"-item|5"}},
          {"- [ ] buy milk", {"• |11", "[ ] buy milk|5"}},
          {"[x] done", {"☑ |12", "done|16"}},
          {"[ ] todo", {"☐ |7", "todo|16"}},
          {"12. twelve", {"12. |11", "twelve|5"}},
          {"007. x", {"007. |11", "x|5"}},
          {"1) item", {"1) item|5"}},
          {"1.item", {"1.item|5"}},
          {"# Top", {"Top|5 bold"}},
          {"## **Two**", {"Two|5 bold"}},
          {"### Three", {"Three|6 bold"}},
          {"###### six  ", {"six|6 bold"}},
          {"###", {"|6 bold"}},
          {"####### x", {"####### x|5"}},
          {"#x", {"#x|5"}},
          {"> a", {"│ |11", "a|5"}},
          {"  >", {"  >|8"}},
          {">a", {">a|5"}},
          {"---", {"---|8"}},
          {"***", {"***|8"}},
          {" - - - ", {" - - - |8"}},
          {"___", {"___|8"}},
          {"--", {"--|5"}},
          {"-- x", {"-- x|5"}},
          {"  $ ls -la  ", {"  |8", "$ |8 bold", "ls -la  |6"}},
          {"$x", {"$x|5"}},
          {"├── src", {"├──|7", " |8", "src|17"}},
          {"  └─`a.rs`", {"  |8", "└─|7", "a.rs|11 underlined"}},
          {"|-- lib", {"|--|7", " |8", "lib|17"}},
          {"│   └── a", {"│|7", "└── a|17"}},
          {"├───┼───┤", {"├───┼───┤|8"}},
          {"│ a │ b │", {"│|8", " a |5", "│|8", " b |5", "│|8"}},
          {"| a | b |", {"||8", " a |5", "||8", " b |5", "||8"}},
      },
      false, false);
}

TEST_F(MarkdownLines, FenceFlagCarriedFromLineToLine) {
  struct Step {
    const char* line;
    Words spans;
    bool flag_after;
  };
  // These steps depend on their order, as each line is read in the state the one before it left. A
  // closing fence is painted as one empty span without colour, "|-", while an opener shows its
  // tag.
  const Step steps[] = {
      {"```py", {"· code · py|7 dim"}, true},
      {"x = 1  ", {"│ |8", "x = 1|6"}, true},
      {"  # not a heading", {"│ |8", "  |8", "# not a heading|6"}, true},
      {"~~~", {"|-"}, false},  // any fence closes, whatever opened it
      {"  ``` rust title=a", {"  |8", "· code · rust title=a|7 dim"}, true},
      {"  ```", {"|-"}, false},
      {"~~~~", {"· code|7 dim"}, true},
  };
  bool flag = false;
  for (const auto& s : steps) {
    const auto [line, next] = style_markdown_line_state(s.line, flag);
    EXPECT_EQ(span_words(line), s.spans) << s.line;
    EXPECT_EQ(next, s.flag_after) << s.line;
    flag = next;
  }
  // A caller that restarts the flag shows fenced lines as markdown.
  expect_lines({{"x = 1", {"x = 1|5"}}}, false, false);
  // The same marks that close a block above open one here, because the flag starts cleared.
  expect_lines({{"```", {"· code|7 dim"}}}, false, true);
}

TEST(MarkdownLineTests, FencesAndTags) {
  // At least three equal marks are needed. A backtick after the opening run spoils a backtick
  // fence, as in "```a`b", but not a tilde fence, so "~~~`" passes.
  const std::pair<const char*, bool> fences[] = {
      {"```", true},     {"```python", true}, {"  ~~~ js  ", true}, {"````", true},  {"``", false},
      {"```a`b", false}, {"~~x~", false},     {"~~~`", true},       {"x```", false}, {"", false},
  };
  for (const auto& [s, want] : fences) EXPECT_EQ(markdown::is_fence_delimiter(s), want) << s;

  EXPECT_EQ(markdown::fence_lang_tag("  ```rust title=a  "), "rust title=a");
  EXPECT_EQ(markdown::fence_lang_tag("~~~~ "), "");
  EXPECT_EQ(markdown::fence_lang_tag(""), "");
}

TEST(MarkdownLineTests, Markers) {
  const auto h = markdown::parse_heading("## Title");
  // Stops the test before the dereferences below, which are undefined on an empty optional.
  ASSERT_TRUE(h);
  EXPECT_EQ(h->level, 2);
  EXPECT_EQ(h->text, "Title");
  // Bare hashes are a heading with empty text, so a value is expected here, unlike for seven
  // hashes or a missing blank.
  EXPECT_EQ(markdown::parse_heading("###")->text, "");
  EXPECT_FALSE(markdown::parse_heading("####### x"));
  EXPECT_FALSE(markdown::parse_heading("#tag"));
  EXPECT_FALSE(markdown::parse_heading("plain"));

  EXPECT_EQ(markdown::strip_ul("* x"), "x");
  EXPECT_FALSE(markdown::strip_ul("*x"));
  const auto n = markdown::strip_ol("42. answer");
  ASSERT_TRUE(n);
  // The number stays text, so leading zeros survive, as in the "007. x" case above.
  EXPECT_EQ(n->number, "42");
  EXPECT_EQ(n->rest, "answer");
  EXPECT_FALSE(markdown::strip_ol(". x"));
  EXPECT_FALSE(markdown::strip_ol("4) x"));
  EXPECT_TRUE(markdown::strip_task("[X] y")->checked);
  EXPECT_FALSE(markdown::strip_task("[ ] y")->checked);
  EXPECT_EQ(markdown::strip_task("[ ] y")->rest, "y");
  EXPECT_FALSE(markdown::strip_task("[ ]"));

  // Only leading blanks move to the indent, tabs included and unchanged; the trailing one stays
  // with the rest.
  const auto [indent, rest] = markdown::split_indent(" \t x ");
  EXPECT_EQ(indent, " \t ");
  EXPECT_EQ(rest, "x ");
}

TEST(MarkdownLineTests, DirectoryTreeLines) {
  // A second bar or an inner junction makes a line a table, so "|-- a | b" and "├───┼───┤" are
  // refused. The one-column rule "├─────┤" has neither and passes, while a lone "├" lacks its
  // dash.
  const std::pair<const char*, bool> cases[] = {
      {"├── src", true},   {"  └─ a", true},     {"|-- a", true},      {"+-- a", true},      {"`-- a", true},
      {"│   └── a", true}, {"│ a │ b │", false}, {"├───┼───┤", false}, {"└───┴───┘", false}, {"├─────┤", true},
      {"├", false},        {"- a", false},       {"|---|---|", false}, {"|-- a | b", false},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(markdown::is_directory_tree_line(s), want) << s;
}

TEST(MarkdownDensify, ShortShellFencesBecomePromptLines) {
  // A block converts when its tag is a shell name in either case, or absent, and its lines look
  // like commands. Five lines, a blank line, an empty block or a line such as "let x = 1" keep it
  // fenced. Each prompt takes the indent of the fence and the trimmed command. A missing closer
  // does not prevent conversion, and a final newline is kept only if the input had one.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"run:\n```bash\nnpm install\n  npm test  \n```\ndone", "run:\n$ npm install\n$ npm test\ndone"},
      {"  ```\n  cd /tmp && ls\n  ```", "  $ cd /tmp && ls"},
      {"```sh\ncd /tmp", "$ cd /tmp"},
      {"```sh\ncd /tmp\n", "$ cd /tmp\n"},
      {"```console\npython3 x.py\n~~~~\nafter\n", "$ python3 x.py\nafter\n"},
      // Blocks that stay fenced get a closing fence of three backticks.
      {"```bash\nnpm a\nnpm b\nnpm c\nnpm d\nnpm e\n~~~", "```bash\nnpm a\nnpm b\nnpm c\nnpm d\nnpm e\n```"},
      {"  ```bash\nnpm i\nlet x = 1\n  ````", "  ```bash\nnpm i\nlet x = 1\n  ```"},
      {"```python\ncd x\n```", "```python\ncd x\n```"},
      {"```sh\ncd x\n\ncd y\n```", "```sh\ncd x\n\ncd y\n```"},
      {"```sh\nmake all", "```sh\nmake all\n```"},
      {"```sh\n```", "```sh\n```"},
      {"```sh\nexport const x = 1\n```", "```sh\nexport const x = 1\n```"},
      {"```SH\nexport PATH=x\n```", "$ export PATH=x"},
      {"no fences\n", "no fences\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(markdown::densify_shell_fences(c.in), c.out) << c.in;
}
