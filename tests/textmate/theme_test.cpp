/*
 * Checks how a theme turns a stack of scope names, outermost first, into a style: which selector
 * wins, that colour and font style are decided separately, and that resolving scope by scope
 * agrees with resolving the whole stack. These tests share one fixture theme, parsed on first use,
 * and write their stacks as space-separated strings that are split into views. A last test covers
 * parsing of colours and themes by themselves.
 */
#include "textmate/theme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace textmate;

namespace {

// Each rule's foreground names the rule, so a test reads which rule won.
const char* kTheme = R"j({"name": "fixture", "settings": [
  {"settings": {"foreground": "#000001", "background": "#101010"}},
  {"scope": "source", "settings": {"foreground": "#000002"}},
  {"scope": "string", "settings": {"foreground": "#000003"}},
  {"scope": "string.quoted", "settings": {"foreground": "#000004"}},
  {"scope": "source string", "settings": {"foreground": "#000005"}},
  {"scope": "text source string", "settings": {"foreground": "#000006"}},
  {"scope": "comment - comment.block", "settings": {"foreground": "#000007"}},
  {"scope": "keyword, storage", "settings": {"foreground": "#000008", "fontStyle": "bold"}},
  {"scope": "storage", "settings": {"foreground": "#000009"}},
  {"scope": "markup", "settings": {"fontStyle": "italic underline"}},
  {"scope": "markup.heading", "settings": {"foreground": "#00000a"}},
  {"scope": ["entity.name", "variable - variable.other"], "settings": {"foreground": "#00000b"}},
  {"scope": "meta.embedded", "settings": {"fontStyle": ""}},
  {"scope": "meta entity.other", "settings": {"foreground": "#00000e"}},
  {"scope": "support.block entity.other", "settings": {"foreground": "#00000f"}}
]})j";

// The views point into the argument's text, which must outlive them; the callers pass string
// literals. For "a b" the cuts are at 0 to 1 and 2 to 3. An empty path gives no entries.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find(' ', i);
    if (j == std::string_view::npos) j = path.size();
    out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Parsed once and shared. The dereference relies on the JSON above being a valid theme, since
// parse gives an empty result otherwise.
const Theme& fixture() {
  static const Theme theme = *Theme::parse(kTheme);
  return theme;
}

// The numbers are labels, not positions in the list: markup.heading has 10 but is the eleventh
// entry, as the plain markup rule sets no colour. A result of 1 means that no selector gave a
// colour.
int rule_of(const Style& s) { return s.foreground.b; }

}  // namespace

TEST(Theme, RanksSelectorsAsTextMateDoes) {
  struct Case {
    const char* scopes;
    int winner;  // the rule number in the foreground's blue channel
    const char* why;
  } cases[] = {
      {"source.php", 2, "a prefix by dot segments"},
      {"sourcery", 1, "not a dot-segment prefix: the default"},
      {"source.php string.unquoted", 5, "the descendant path beats the bare atom at the same depth"},
      {"source.php string.quoted.double", 4, "the longer atom on the deepest scope wins"},
      {"text.html source.js string.quoted", 4, "a longer atom on the deepest scope beats a longer path"},
      {"text.html source.js string.unquoted", 6, "at equal depth and length, the longer path wins"},
      {"string.unquoted source.x", 2, "the deeper scope wins over the shallower"},
      {"comment.line", 7, "the exclusion does not match"},
      {"comment.block", 1, "excluded"},
      {"comment.line comment.block.inner", 1, "the deeper scope trips the exclusion"},
      {"keyword.control", 8, "one of the comma alternatives"},
      {"storage.type", 9, "a tie goes to the later rule"},
      {"entity.name.function", 11, "a selector from a list of scopes"},
      {"variable.other.readwrite", 1, "the excluded alternative"},
      {"variable.parameter", 11, "the alternative without its exclusion"},
      {"support.block meta.x entity.other.attr", 15, "the longer parent atom wins, though it matched higher up"},
      {"meta.x support.block entity.other.attr", 15, "...and where it matched deeper"},
      {"meta.x entity.other.attr", 14, "the only parent that matches"},
  };
  for (const auto& c : cases) {
    auto scopes = split(c.scopes);
    EXPECT_EQ(rule_of(fixture().style_for(scopes)), c.winner) << c.scopes << ": " << c.why;
  }
}

// markup.heading takes its colour from rule 10, which sets no font style, and so gets italic and
// underline from the shorter markup rule. In the same way storage.modifier has the colour of rule
// 9 but the bold of rule 8.
TEST(Theme, ForegroundAndFontStyleComeFromTheirOwnBestRules) {
  struct Case {
    const char* scopes;
    int winner;
    // Flags joined with |; 0 means no font style at all.
    std::uint8_t font;
  } cases[] = {
      {"markup.heading", 10, font_style::italic | font_style::underline},
      {"markup.heading meta.embedded", 10, 0},  // an empty font style clears it
      {"keyword.operator", 8, font_style::bold},
      {"storage.modifier", 9, font_style::bold},
      {"string", 3, 0},
  };
  for (const auto& c : cases) {
    Style s = fixture().style_for(split(c.scopes));
    EXPECT_EQ(rule_of(s), c.winner) << c.scopes;
    EXPECT_EQ(s.font_style, c.font) << c.scopes;
    // The entry without a scope is the one that sets a background, so every stack shows it. The
    // outer parentheses keep the macro from splitting its arguments at the commas in the braces.
    EXPECT_EQ(s.background, (Color{0x10, 0x10, 0x10, 255}));
  }
}

TEST(Theme, ResolvingFromTheParentGivesTheFullAnswer) {
  // Stacks built one scope at a time, each from its parent's result, must
  // agree with resolving the whole stack at once.
  const char* stacks[] = {
      "source.php string.quoted.double constant.character", "text.html source.js string.unquoted meta.embedded",
      "comment.line comment.block.inner punctuation",       "comment.line punctuation.definition",
      "variable.parameter variable.other.readwrite",        "markup.heading meta.embedded entity.name.tag",
      "storage.type keyword.operator string.quoted",
  };
  for (const char* stack : stacks) {
    auto scopes = split(stack);
    // Holds the result for the stack that is one scope shorter. At depth 1 there is none yet, so
    // resolve gets a null pointer instead.
    Theme::Resolved parent;
    for (std::size_t n = 1; n <= scopes.size(); ++n) {
      std::span<const std::string_view> path(scopes.data(), n);
      // The parent's answer cannot simply be kept: "comment.line" resolves to rule 7, but adding
      // "comment.block.inner" trips that rule's exclusion and the answer falls back to the
      // default.
      Theme::Resolved step = fixture().resolve(path, n == 1 ? nullptr : &parent);
      EXPECT_EQ(step.style, fixture().style_for(path)) << stack << " at depth " << n;
      parent = step;
    }
  }
}

TEST(Theme, ParsesColoursAndRejectsWhatIsNotATheme) {
  // In the short form each digit is doubled, so "a" becomes 0xaa. Eight digits carry the alpha
  // last, and without it alpha is 255.
  EXPECT_EQ(parse_color("#abc"), (Color{0xaa, 0xbb, 0xcc, 255}));
  EXPECT_EQ(parse_color("#A0b1C2"), (Color{0xa0, 0xb1, 0xc2, 255}));
  EXPECT_EQ(parse_color("#a0b1c280"), (Color{0xa0, 0xb1, 0xc2, 0x80}));
  // The hash is required, and the number of digits must be 3, 6 or 8.
  for (const char* bad : {"", "abc", "#ab", "#abcd", "#gggggg", "#1234567"}) EXPECT_FALSE(parse_color(bad)) << bad;

  EXPECT_FALSE(Theme::parse("[]"));
  EXPECT_FALSE(Theme::parse("{\"settings\": []}"));  // no name
  // Broken JSON gives an empty result, just as valid JSON of the wrong shape does.
  EXPECT_FALSE(Theme::parse("{\"name\": \"x\""));
  // Rules may come under tokenColors as well as settings. "red" is not in hash form, so the second
  // rule is left with nothing to set.
  auto minimal = Theme::parse(R"j({"name": "m", "tokenColors": [{"scope": "a", "settings": {"foreground": "#ff0000"}},
                                   {"scope": "b", "settings": {"foreground": "red"}}]})j");
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->rules().size(), 1u) << "a rule without a usable setting is dropped";
}
