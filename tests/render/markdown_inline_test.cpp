/*
 * Checks how markdown::style_inline cuts a line of text into styled spans, and the two helpers
 * that decide whether a link is attached and whether code looks like a path. span_words turns each
 * span into a string such as "b|5 bold": its text, a number for the foreground colour, then its
 * modifiers, background and link. The tables compare whole lists of these, so a wrong split fails
 * as surely as a wrong style. Links depend on an environment variable, which the tests set through
 * env::ScopedFake before styling.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render/markdown.hpp"
#include "render/span_words.hpp"

using render_test::span_words;
using termui::Style;
using Words = std::vector<std::string>;

namespace {

class InlineStyling : public render_test::LightPalette {
 protected:
  // Sets a foreground and nothing else, so any other word in an expected span was added by
  // style_inline.
  Style text() const { return Style{}.with_fg(palette().fg); }
  Words words(std::string_view s) const { return span_words(markdown::style_inline(s, text(), palette())); }
};

struct Case {
  const char* text;
  Words spans;
};

}  // namespace

TEST_F(InlineStyling, MarkersWithAndWithoutPartners) {
  // Empty text still gives one empty span. Inside bold, code is styled but single stars stay as
  // text. A marker without a partner is kept as typed, and an escaped star does not close italic,
  // though its backslash remains. An empty address adds no " ()".
  const Case cases[] = {
      {"", {"|5"}},
      {"a **b** c", {"a |5", "b|5 bold", " c|5"}},
      {"**a *b* c**", {"a *b* c|5 bold"}},
      {"**see `run()` now**", {"see |5 bold", "run()|17 bold", " now|5 bold"}},
      {"**open", {"**open|5"}},
      {"****", {"|5 bold"}},
      {"**a*", {"*|5", "a|5 italic"}},
      {"x *y* z", {"x |5", "y|5 italic", " z|5"}},
      {"*a\\*b*", {"a\\*b|5 italic"}},
      {"*open", {"*open|5"}},
      {"~~gone~~ x ~ y", {"gone|7 crossedout", " x ~ y|5"}},
      {"~~open ~", {"~~open ~|5"}},
      {"use `cargo build` now", {"use |5", "cargo build|17", " now|5"}},
      {"`src/main.rs`", {"src/main.rs|11 underlined"}},
      {"``", {"|17"}},
      {"`a\\`b` c", {"a\\`b|11 underlined", " c|5"}},  // a backslash makes a path
      {"`open", {"`open|5"}},
      {"`**not bold**`", {"**not bold**|17"}},
      {"[docs](guide.md)", {"docs|11 underlined", " (guide.md)|8"}},
      {"see [x]() now", {"see |5", "x|11 underlined", " now|5"}},
      {"[x] (y)", {"[x] (y)|5"}},
      {"[a [b](c)", {"a [b|11 underlined", " (c)|8"}},
      {"[x](open", {"[x](open|5"}},
      {"漢字 **太字** 終", {"漢字 |5", "太字|5 bold", " 終|5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.spans) << c.text;
}

// An opener must not be followed by white space nor a closer preceded by it,
// and "_" inside a word is a letter: arithmetic and identifiers keep their
// characters.
TEST_F(InlineStyling, EmphasisNeedsFlankingMarkers) {
  // In "*a * b*" the middle star has blanks on both sides, so it neither opens nor closes and the
  // italic runs to the end. Stars do work inside a word, as in "x**2**y"; the second "_" of "_a_b
  // c_" does not, having letters on both sides.
  const Case cases[] = {
      {"2 * 3 * 4", {"2 * 3 * 4|5"}},
      {"a * b*", {"a * b*|5"}},
      {"** not bold **", {"** not bold **|5"}},
      {"*a * b*", {"a * b|5 italic"}},
      {"x**2**y", {"x|5", "2|5 bold", "y|5"}},
      {"snake_case and my_file.py", {"snake_case and my_file.py|5"}},
      {"_italic_ and __bold__", {"italic|5 italic", " and |5", "bold|5 bold"}},
      {"(_a_)", {"(|5", "a|5 italic", ")|5"}},
      {"_a_b c_", {"a_b c|5 italic"}},
      {"~~ not ~~", {"~~ not ~~|5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.spans) << c.text;
}

TEST_F(InlineStyling, BoldIgnoresTheBaseStyleItalicAndStrikeKeepIt) {
  const theme::Theme t = palette();
  // Has a colour, bold and a background, so each kind of marker shows what it keeps. Bold drops
  // the colour and background, italic keeps everything, and strike changes only the colour.
  const Style heading = Style{}.with_fg(t.fg_secondary).bold().with_bg(t.surface);
  EXPECT_EQ(span_words(markdown::style_inline("h **b** *i* ~~s~~", heading, t)),
            (Words{"h |6 bold bg", "b|5 bold", " |6 bold bg", "i|6 bold italic bg", " |6 bold bg",
                   "s|7 bold crossedout bg"}));
  // Italic comes out of the removed set.
  const auto spans = markdown::style_inline("*i*", Style{}.remove(termui::Modifier::Italic), t);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_TRUE(termui::has(spans[0].style.add_modifier, termui::Modifier::Italic));
  // Italic must leave the removed set as well as join the added one, or the style would ask for
  // both at once.
  EXPECT_EQ(spans[0].style.sub_modifier, termui::Modifier::None);
}

// Hyperlinks are the span's link target, never bytes in its text; only web
// pages and files are linked.
TEST_F(InlineStyling, HyperlinksWhenSwitchedOn) {
  // Has to be in place before words() runs, and lasts to the end of the test. "Yes " also checks
  // that case and outer blanks do not matter.
  env::ScopedFake on(std::map<std::string, std::string>{{"QUORLE_PAGER_OSC8", "Yes "}});
  // The visible text stays as typed and only the target is tidied: a doubled "./" becomes one,
  // quotes go, and a drive path gets forward slashes and three slashes after "file:". When a link
  // is attached the address is no longer printed after the label; without one it stays.
  const Case cases[] = {
      {"`./src/lib.rs`", {"./src/lib.rs|11 underlined link=file://./src/lib.rs"}},
      {"`././a/b`", {"././a/b|11 underlined link=file://./a/b"}},
      {"`/etc/hosts`", {"/etc/hosts|11 underlined link=file:///etc/hosts"}},
      {"`\"src/x.py\"`", {"\"src/x.py\"|11 underlined link=file://./src/x.py"}},
      {"`https://x.test/a`", {"https://x.test/a|11 underlined link=https://x.test/a"}},
      {"`C:\\src\\main.rs`", {"C:\\src\\main.rs|11 underlined link=file:///C:/src/main.rs"}},
      {"`cargo build`", {"cargo build|17"}},
      {"[docs](guide.md)", {"docs|11 underlined link=file://./guide.md"}},
      {"[site](https://x.test)", {"site|11 underlined link=https://x.test"}},
      {"[x]()", {"x|11 underlined"}},
      // Other schemes are never linked: the address stays visible instead.
      {"[run](javascript:alert(1)", {"run|11 underlined", " (javascript:alert(1)|8"}},
      {"[mail](mailto:a@b.c)", {"mail|11 underlined", " (mailto:a@b.c)|8"}},
      {"`ssh://host/x`", {"ssh://host/x|11 underlined"}},
      {"[esc](a\x1b]8;;x)", {"esc|11 underlined", " (a\x1b]8;;x)|8"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.text), c.spans) << c.text;
}

TEST_F(InlineStyling, HyperlinksOffByDefault) {
  EXPECT_EQ(words("`./src/lib.rs` [d](https://x.test)"),
            (Words{"./src/lib.rs|11 underlined", " |5", "d|11 underlined", " (https://x.test)|8"}));
}

TEST(InlineLinks, Osc8SwitchWords) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {" on ", true}, {"YES", true}, {"True", true}, {"", false}, {"0", false}, {"enabled", false},
  };
  for (const auto& [value, want] : cases) {
    env::ScopedFake fake(std::map<std::string, std::string>{{"QUORLE_PAGER_OSC8", value}});
    EXPECT_EQ(markdown::osc8_enabled(), want) << value;
  }
  // With nothing set at all the answer is the same as for an empty value: off.
  env::ScopedFake unset;
  EXPECT_FALSE(markdown::osc8_enabled());
}

TEST(InlineLinks, LooksLikePath) {
  const std::pair<std::string, bool> cases[] = {
      {"src/main.rs", true},
      {"a/b", true},
      {"a\\b", true},
      {"main.rs", true},
      {" 'x.tsx' ", true},
      {"https://x.test", true},
      {"Makefile", false},
      {"cargo build", false},
      {"user@host.rs", false},
      {"user@host/x", true},
      {"v1.2", false},
      {"x.RS", false},
      {"", false},
      {"\"\"", false},
      {std::string(236, 'a') + "/b.c", true},
      {std::string(237, 'a') + "/b.c", false},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(markdown::looks_like_path(s), want) << s;
}

TEST_F(InlineStyling, LongPathsAreCode) {
  // One byte over the 240 that looks_like_path accepts, so it gets the plain code colour and no
  // underline, despite its slash and extension.
  const std::string path = std::string(236, 'a') + "/b.rs";  // 241 bytes
  EXPECT_EQ(words("`" + path + "`"), (Words{path + "|17"}));
}
