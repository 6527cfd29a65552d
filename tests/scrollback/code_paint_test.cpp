/*
 * Checks how lines of code and shell text become coloured spans. Two painters are compared: a
 * built-in tokenizer that colours from palette slots, and a grammar-driven highlighter that gives
 * way to it on input it cannot handle. The read-line and shell painters split off indent, gutter
 * or prompt before the rest is painted. Theme index and colour level are process-wide, so the
 * tests share a fixture that sets and restores them. The last tests run a background worker that
 * must be waited for, and compare the painted colours with a reference engine.
 */
#include "scrollback/code_paint.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "config/theme_quantize.hpp"
#include "support/files.hpp"
#include "support/textmate_reference.hpp"
#include "textmate/registry.hpp"

using namespace scrollback::code_paint;
using termui::Color;
using termui::Modifier;
using termui::Span;

namespace {

// Dark palette at true colour; the process-wide state is put back afterwards.
class CodePaint : public ::testing::Test {
 protected:
  void SetUp() override {
    theme::ACTIVE_THEME = 0;
    theme_quantize::DETECTED = 3;
  }
  void TearDown() override {
    theme::ACTIVE_THEME = theme_;
    theme_quantize::DETECTED = level_;
  }
  // Asks for the theme anew at each call instead of keeping one from construction, which would
  // predate the values SetUp puts in place.
  theme::Theme t() const { return theme::theme(); }
  Color slot(std::size_t i) const { return t().slot(i); }

  // (text, palette entry) per span, with every span's background checked.
  std::vector<std::pair<std::string, int>> entries(const std::vector<Span>& spans, Color bg) const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& s : spans) {
      EXPECT_EQ(s.style.bg, bg) << s.content;
      int entry = -1;
      // The loop runs on after a match, so if two of these slots had the same colour the later one
      // would be reported. A colour outside the list, or none, leaves -1, which no expected entry
      // uses.
      for (int i : {7, 8, 10, 12, 13, 14, 17}) {
        if (s.style.fg == slot(static_cast<std::size_t>(i))) entry = i;
      }
      out.emplace_back(s.content, entry);
    }
    return out;
  }

 private:
  // These initialisers run when the fixture object is built, before SetUp, so they hold the values
  // from before the test. Reading them in SetUp after the assignments would make TearDown restore
  // the test's own values.
  std::uint8_t theme_ = theme::ACTIVE_THEME;
  std::uint8_t level_ = theme_quantize::DETECTED;
};

using Entries = std::vector<std::pair<std::string, int>>;

// Joins the text from span `from` onward, so a test can check the code behind a known number of
// indent or gutter spans without fixing how that code is cut up.
std::string text_of(const std::vector<Span>& spans, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < spans.size(); ++i) out += spans[i].content;
  return out;
}

const Color kTestBg = Color::rgb(1, 2, 3);

}  // namespace

TEST_F(CodePaint, BuiltinTokenizerReadsTokensLeftToRight) {
  struct Case {
    const char* text;
    // Span boundaries count as well as colours. "# heading" and "  -- note" are comment lines and
    // stay one span, while "--x" has no space after the dashes and becomes two symbols and a word.
    // In "x = 'a' // c" the text after "//" is still read token by token.
    Entries expected;
  } cases[] = {
      {"", {{"", 7}}},
      {"x = 'a' // c", {{"x", 7}, {" ", 7}, {"=", 8}, {" ", 7}, {"'a'", 13}, {" ", 7}, {"//", 17}, {" ", 7}, {"c", 7}}},
      {"let Vec_2 X Ok", {{"let", 10}, {" ", 7}, {"Vec_2", 17}, {" ", 7}, {"X", 7}, {" ", 7}, {"Ok", 10}}},
      {"UTF8-X", {{"UTF8", 17}, {"-", 8}, {"X", 7}}},
      {"# heading", {{"# heading", 8}}},
      {"  -- note", {{"  -- note", 8}}},
      {"\t;;; x", {{"\t;;; x", 8}}},
      {" * item", {{" * item", 8}}},
      {"--x", {{"-", 8}, {"-", 8}, {"x", 7}}},
      {"0x1F.5_a+1", {{"0x1F.5_a", 12}, {"+", 8}, {"1", 12}}},
      {"\"a\\\"b\" c", {{"\"a\\\"b\"", 13}, {" ", 7}, {"c", 7}}},
      {"'open \\' to end", {{"'open \\' to end", 13}}},
      {"`t` $v _w", {{"`t`", 13}, {" ", 7}, {"$v", 7}, {" ", 7}, {"_w", 7}}},
      {"../a/b(c)", {{"../a/b", 17}, {"(", 8}, {"c", 7}, {")", 8}}},
      {"./x,y .5", {{"./x", 17}, {",", 8}, {"y", 7}, {" ", 7}, {".", 8}, {"5", 12}}},
      {"é\u3000\u00a0z", {{"é", 8}, {"\u3000\u00a0", 7}, {"z", 7}}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(builtin_tokenize(c.text, t(), kTestBg), kTestBg), c.expected) << c.text;
}

TEST_F(CodePaint, KeywordsAndTypeWords) {
  for (const char* k : {"fn", "Ok", "Err", "Self", "None", "Some", "interface", "continue", "yield", "select"}) {
    EXPECT_TRUE(is_keyword(k)) << k;
  }
  // The match is exact, in case and in length: "Fn" and "SELF" fail, and so does "def " with its
  // trailing space.
  for (const char* w : {"", "Fn", "SELF", "elif", "def ", "nil", "public"}) EXPECT_FALSE(is_keyword(w)) << w;
  // A type word has at least two characters, starts with an ASCII capital and goes on with ASCII
  // letters, digits or underscores. "Ok" is a keyword too, and the tokenizer must ask about
  // keywords first: the table above expects entry 10 for it, not 17.
  for (const char* w : {"Vec_2", "UTF8", "AB", "Ok"}) EXPECT_TRUE(is_type_word(w)) << w;
  for (const char* w : {"X", "vec", "_A", "A-B", "Aé", "1A"}) EXPECT_FALSE(is_type_word(w)) << w;
}

// U+00A0 and U+3000 take two and three bytes in UTF-8, so the split has to step by code points,
// not bytes. A blank line is all indent with an empty rest.
TEST_F(CodePaint, SplitIndentTakesUnicodeWhiteSpace) {
  EXPECT_EQ(split_indent("\t \u00a0\u3000x y"), (std::pair<std::string, std::string_view>{"\t \u00a0\u3000", "x y"}));
  EXPECT_EQ(split_indent("x"), (std::pair<std::string, std::string_view>{"", "x"}));
  EXPECT_EQ(split_indent("  "), (std::pair<std::string, std::string_view>{"  ", ""}));
}

TEST_F(CodePaint, HighlightPicksTheSyntaxFromTheToken) {
  const Color keyword = Color::rgb(0xb4, 0x8e, 0xad);  // the theme's keyword colour
  // Only a span whose whole text is the piece counts. If "def" were merged with its neighbour, the
  // result would be the reset colour, not the keyword's.
  auto fg_of = [](const std::vector<Span>& spans, std::string_view piece) {
    for (const auto& s : spans) {
      if (s.content == piece) return *s.style.fg;
    }
    return Color::reset();
  };
  const auto py = highlight_code_spans("def f():", t(), kTestBg, "py");
  const auto by_name = highlight_code_spans("def f():", t(), kTestBg, "Python");
  const auto none = highlight_code_spans("def f():", t(), kTestBg, std::nullopt);
  const auto unknown = highlight_code_spans("def f():", t(), kTestBg, "nope");
  EXPECT_EQ(fg_of(py, "def"), keyword);
  EXPECT_EQ(fg_of(by_name, "def"), keyword) << "a name when no extension matches";
  EXPECT_NE(fg_of(none, "def"), keyword) << "no token: the grammar of \"rs\", where def is no keyword";
  EXPECT_EQ(none, unknown);
  // The positive half of the default: without a token "fn" does get the keyword colour, so "def"
  // above missed it because of the grammar, not because highlighting was off.
  EXPECT_EQ(fg_of(highlight_code_spans("fn f() {}", t(), kTestBg, std::nullopt), "fn"), keyword);
}

TEST_F(CodePaint, HighlightSpansCarryTheBackgroundAndNoLineBreaks) {
  const auto spans = highlight_code_spans("let x = 1; // c\r", t(), kTestBg, "rs");
  // The carriage return at the end is dropped; passed on, it would reach the terminal inside a
  // span.
  EXPECT_EQ(text_of(spans), "let x = 1; // c");
  for (const auto& s : spans) {
    EXPECT_EQ(s.style.bg, kTestBg);
    EXPECT_FALSE(s.content.empty());
  }
  // Constructs spanning lines carry across the lines of one call only.
  const auto two = highlight_code_spans("/* a\nb */ x", t(), kTestBg, "c");
  EXPECT_EQ(text_of(two), "/* ab */ x");
  auto comment = Color::rgb(0x65, 0x73, 0x7e);
  ASSERT_GT(two.size(), 1u);
  EXPECT_EQ(*two[1].style.fg, comment);
  EXPECT_EQ(two[1].content, "b */");
  // The same second line in a call of its own starts from a fresh state, so nothing marks it as
  // the end of a comment.
  const auto alone = highlight_code_spans("b */ x", t(), kTestBg, "c");
  EXPECT_NE(*alone.front().style.fg, comment);
}

TEST_F(CodePaint, HighlightQuantisesAndKeepsFontStyles) {
  const auto heading = highlight_code_spans("# Title *em*", t(), kTestBg, "md");
  bool bold = false;
  for (const auto& s : heading) bold = bold || termui::has(s.style.add_modifier, Modifier::Bold);
  EXPECT_TRUE(bold);

  theme_quantize::DETECTED = 1;  // sixteen colours: a different cache entry, quantised colours
  const auto sixteen = highlight_code_spans("# Title *em*", t(), kTestBg, "md");
  for (const auto& s : sixteen) EXPECT_NE(s.style.fg->kind, Color::Kind::Rgb) << s.content;
  // Quantising may change colours only; the text has to come out the same at both levels.
  EXPECT_EQ(text_of(sixteen), text_of(heading));

  // The level is still sixteen colours here, yet the RGB background comes back as given: only
  // foregrounds are quantised. The same text was just painted on another background, which must
  // not be reused for this call.
  const auto other_bg = highlight_code_spans("# Title *em*", t(), Color::rgb(9, 9, 9), "md");
  EXPECT_EQ(other_bg.front().style.bg, Color::rgb(9, 9, 9));
}

TEST_F(CodePaint, FailedHighlightingFallsBackToTheTokenizer) {
  const std::string long_line = "let " + std::string(5000, 'a') + " = 1;";
  // The byte 0xff occurs nowhere in valid UTF-8, so this line cannot be decoded; the other one is
  // 5,009 bytes of valid text and fails by its length.
  const std::string bad_utf8 = "let x = \"\xff\";";
  EXPECT_EQ(highlight_code_spans(bad_utf8, t(), kTestBg, "rs"), builtin_tokenize(bad_utf8, t(), kTestBg));
  const auto spans = highlight_code_spans(long_line, t(), kTestBg, "rs");
  EXPECT_EQ(spans, builtin_tokenize(long_line, t(), kTestBg));
  // Entry 10 is a palette slot, which shows that the tokenizer chose the colour of "let" and not
  // the highlighter's theme.
  EXPECT_EQ(entries(spans, kTestBg).front(), (std::pair<std::string, int>{"let", 10}));
  EXPECT_EQ(text_of(spans), long_line);
  EXPECT_EQ(entries(highlight_code_spans("  \t", t(), kTestBg, "rs"), kTestBg), (Entries{{"  \t", 7}}))
      << "blank text is never highlighted";
}

TEST_F(CodePaint, PathologicalLinesFinishThroughTheFallback) {
  // About a million letters, 100,000 open brackets, and parentheses nested 4,096 deep and closed
  // again. Each has to return in reasonable time with its text whole; the colours are left
  // unchecked.
  for (const std::string& line :
       {std::string(1 << 20, 'x'), std::string(100'000, '['), std::string(4096, '(') + std::string(4096, ')')}) {
    auto spans = highlight_code_spans(line, t(), kTestBg, "ts");
    EXPECT_EQ(text_of(spans), line);
  }
}

TEST_F(CodePaint, ReadLinesKeepIndentAndGutter) {
  // The read-line painter takes no background argument. It paints on palette slot 1, so that is
  // what the spans are checked against.
  const Color bg = slot(1);
  struct Case {
    const char* line;
    Entries head;  // indent and gutter spans
    const char* code;
  } cases[] = {
      {"   42| let x = 1;", {{"   ", 8}, {"42| ", 8}}, "let x = 1;"},
      {"12|x", {{"12|", 8}}, "x"},
      {"│ foo", {{"│ ", 8}}, "foo"},
      {"│x", {{"│", 8}}, "x"},
      {"│", {{"│", 8}}, ""},
      {"12 |x", {}, "12 |x"},
      {"|x", {}, "|x"},
      {"\t  ", {{"\t  ", 8}}, ""},
  };
  for (const auto& c : cases) {
    auto line = paint_read_line_lang(c.line, t(), "rs");
    auto got = entries(line.spans, bg);
    // At least one span follows the head even when no code is left, as for a lone "│". Stopping
    // here also keeps the iterator range below within bounds.
    ASSERT_GE(got.size(), c.head.size() + 1) << c.line;
    // A gutter needs digits directly followed by the bar: "12|x" has one, "12 |x" and "|x" do not.
    // For "   42| let x = 1;" the head is two spans, indent and "42| ", and the code is joined
    // from index 2.
    EXPECT_EQ(Entries(got.begin(), got.begin() + static_cast<long>(c.head.size())), c.head) << c.line;
    EXPECT_EQ(text_of(line.spans, c.head.size()), c.code) << c.line;
  }
  // An empty rest is one empty span in the plain-word colour.
  EXPECT_EQ(entries(paint_read_line_lang("", t(), "rs").spans, bg), (Entries{{"", 7}}));
}

TEST_F(CodePaint, ShellPromptLines) {
  const Color bg = slot(1);
  auto line = paint_shell_line("$ cargo build --release", t());
  ASSERT_GE(line.spans.size(), 3u);
  EXPECT_EQ(line.spans[0].content, "$ ");
  EXPECT_EQ(line.spans[1].content, "cargo");
  for (int i : {0, 1}) {
    EXPECT_EQ(line.spans[static_cast<std::size_t>(i)].style.fg, slot(13));
    EXPECT_TRUE(termui::has(line.spans[static_cast<std::size_t>(i)].style.add_modifier, Modifier::Bold));
  }
  EXPECT_EQ(text_of(line.spans, 2), " build --release");
  // Called for the background check inside it; the returned list is not needed.
  entries(line.spans, bg);

  auto spaced = paint_shell_line("  !   ls", t());
  auto spaced_entries = entries(spaced.spans, bg);
  ASSERT_GE(spaced_entries.size(), 4u);
  // The prompt span takes one space with it. Of the three after "!", the other two form their own
  // span, and the command word behind them still gets the command colour.
  EXPECT_EQ(Entries(spaced_entries.begin(), spaced_entries.begin() + 4),
            (Entries{{"  ", 8}, {"! ", 13}, {"  ", 8}, {"ls", 13}}));
  EXPECT_EQ(text_of(spaced.spans), "  !   ls");

  // "$" alone is output, not a prompt.
  EXPECT_EQ(text_of(paint_shell_line("$", t()).spans), "$");
  EXPECT_FALSE(termui::has(paint_shell_line("$", t()).spans.front().style.add_modifier, Modifier::Bold));
}

TEST_F(CodePaint, ShellOutputLinesInErrorColourWhenTheySayFailure) {
  const Color bg = slot(1);
  for (const char* line :
       {"Error: file not found", "build FAILED", "thread panicked", "Permission Denied", "FATAL ERROR", "error in x"}) {
    // The whole line is one span in the error colour, whatever the case of the word and wherever
    // it stands.
    EXPECT_EQ(entries(paint_shell_line(line, t()).spans, bg), (Entries{{line, 14}})) << line;
  }
  auto indented = entries(paint_shell_line("  error: x", t()).spans, bg);
  EXPECT_EQ(indented, (Entries{{"  ", 8}, {"error: x", 14}}));
  // "errors" does not count as "error", so a summary such as "0 errors" is not painted as a
  // failure.
  for (const char* line : {"0 errors", "errors=0", "all good"}) {
    auto spans = paint_shell_line(line, t()).spans;
    EXPECT_EQ(text_of(spans), line);
    for (const auto& s : spans) EXPECT_NE(s.style.fg, slot(14)) << line;
  }
}

TEST_F(CodePaint, LanguageFromPathOrSummary) {
  struct Case {
    const char* text;
    const char* token;  // null: none
  } cases[] = {
      {"Read src/Main.RS", "rs"},
      {"app.tsx", "tsx"},
      {"x.ts", "ts"},
      {"a.jsx", "jsx"},
      {"package.json", "json"},
      {"a.js", "js"},
      {"a.hpp", "cpp"},
      {"a.cc", "cpp"},
      {"index.html", "html"},
      {"x.zsh", "bash"},
      {"x.bash", "bash"},
      {"a.scss", "scss"},
      {"a.css", "css"},
      {"a.h", "c"},
      {"vite.config", "c"},
      {"a.yml", "yaml"},
      {"Makefile", nullptr},
      {"", nullptr},
      {"notes.md", "md"},
      {"q.sql", "sql"},
      {"a.cs", "cs"},
  };
  // Longer extensions have to win over shorter ones they begin with: ".tsx" over ".ts", ".json"
  // over ".js", ".css" and ".cc" over ".c". "vite.config" gives "c", so what follows the matched
  // letters does not rule a match out.
  for (const auto& c : cases) {
    auto got = lang_from_path_or_spine(c.text);
    if (c.token) {
      // Comparing as string views compares the characters; two const char pointers would compare
      // addresses.
      EXPECT_EQ(got, std::optional<std::string_view>(c.token)) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST_F(CodePaint, EngineThemeAndSyntaxFallbacks) {
  EXPECT_EQ(syn::pick_theme(*syn::ENGINE.get().themes)->name(), "base16-ocean.dark");
  auto theme = [](const char* name) { return *textmate::Theme::parse(std::string("{\"name\": \"") + name + "\"}"); };
  // The preferred name wins although it is listed second. With no known name "mm" is taken over
  // "zz", and an empty set gives null, which a caller has to expect.
  EXPECT_EQ(syn::pick_theme(textmate::ThemeSet({theme("zz"), theme("InspiredGitHub")}))->name(), "InspiredGitHub");
  EXPECT_EQ(syn::pick_theme(textmate::ThemeSet({theme("zz"), theme("mm")}))->name(), "mm");
  EXPECT_EQ(syn::pick_theme(textmate::ThemeSet({})), nullptr);

  const char* c_like = R"j({"scopeName": "source.x", "patterns": []})j";
  textmate::Registry without_rs({{c_like, "", "X", {"x"}, {}}});
  // A token is tried as an extension and as a syntax name. With no token, or an unknown one, the
  // grammar listing "rs" is used, and plain text if there is none.
  EXPECT_EQ(syn::pick_syntax(without_rs, "x").scope, "source.x");
  EXPECT_EQ(syn::pick_syntax(without_rs, "X").scope, "source.x");
  EXPECT_EQ(syn::pick_syntax(without_rs, std::nullopt).scope, "text.plain");
  textmate::Registry with_rs({{c_like, "", "X", {"x", "rs"}, {}}});
  EXPECT_EQ(syn::pick_syntax(with_rs, "nope").scope, "source.x");
}

TEST_F(CodePaint, BodiesHighlightedAheadPaintTheSame) {
  // Painting races the background thread over the same lines: a line the
  // worker has not reached yet may be painted the quick way first, with the
  // same text; once the worker is done every line is highlighted.
  std::vector<std::string> read;
  std::vector<std::string> shell;
  for (int i = 0; i < 60; ++i) {
    // The number in each line makes it distinct, so no line can be painted from the result of
    // another. Odd shell lines are prompts and even ones output, which covers both shell paths.
    read.push_back(std::to_string(i) + "| int ahead_" + std::to_string(i) + "(int x) { return x * " +
                   std::to_string(i) + "; }  // note");
    shell.push_back(i % 2 ? "$ ls -la /tmp/ahead_" + std::to_string(i) : "ahead output " + std::to_string(i));
  }
  // Each body is handed over with the kind and language that the painting below uses for it. The
  // empty body must not leave the wait further down hanging.
  highlight_ahead(read, BodyKind::Read, "cpp", t());
  highlight_ahead(shell, BodyKind::Shell, std::nullopt, t());
  highlight_ahead({}, BodyKind::Read, "cpp", t());
  std::vector<termui::Line> racing;
  for (const auto& l : read) racing.push_back(paint_read_line_lang(l, t(), "cpp"));
  for (const auto& l : shell) racing.push_back(paint_shell_line(l, t()));
  wait_for_highlight_ahead();
  std::vector<termui::Line> after;
  for (const auto& l : read) after.push_back(paint_read_line_lang(l, t(), "cpp"));
  for (const auto& l : shell) after.push_back(paint_shell_line(l, t()));
  const auto text = [](const termui::Line& l) {
    std::string out;
    for (const Span& s : l.spans) out += s.content;
    return out;
  };
  for (std::size_t i = 0; i < racing.size(); ++i) EXPECT_EQ(text(racing[i]), text(after[i])) << i;
  // The first line starts "0| int", so span 0 is the gutter "0| " and span 1 the first piece of
  // code.
  const Span& keyword = after.front().spans.at(1);
  EXPECT_EQ(keyword.content, "int");
  EXPECT_NE(keyword.style.fg, slot(7)) << "highlighted, not the built-in tokenizer's plain word";
}

namespace {

std::string hex_of(const std::optional<Color>& c) {
  // Each channel gives two digits, high half first: 0xb4 becomes "b4". Without a colour the result
  // is a bare "#", which cannot be mistaken for black.
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  if (!c) return out;
  for (std::uint8_t v : {c->v0, c->g, c->b}) {
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

// The text a file-read line hands to the highlighter: without its indent,
// or empty when the line has a gutter or is blank (painted otherwise).
std::string highlighted_part(const std::string& line) {
  const std::string_view rest = split_indent(line).second;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // The same gutter rule as the read-line painter's. For "42|x" the scan stops at 2 and finds the
  // bar, so nothing is returned; for "12 |x" it finds a space and the rest is kept. The size check
  // guards the index when the line is all digits.
  if (rest.starts_with("│") || (digits > 0 && digits < rest.size() && rest[digits] == '|')) return {};
  // Trimming only decides whether the line is blank. The text itself is returned with its trailing
  // spaces, as those are painted too.
  return utf8::trim(rest).empty() ? std::string() : std::string(rest);
}

}  // namespace

// What the journal paints for a file-read body, against the reference
// engine's colours for the same code: the samples and their lines joined
// past 256 and 1,024 bytes, each line painted as the pager paints it (its
// own highlighter, the pager's time limit and search strategy, the cache).
// A line that gave up on a bound is painted by the built-in tokenizer and
// only counted; every line highlighted has the reference's colours.
TEST_F(CodePaint, PaintedCodeColoursAsTheReferenceDoes) {
  if (const std::string missing = test_support::reference_missing(); !missing.empty()) {
    // With the variable set, a missing reference fails the test instead of skipping it, so a run
    // that depends on the comparison cannot pass without it.
    if (std::getenv("QUORLE_REQUIRE_REFERENCE")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  test_support::TempDir dir;
  std::vector<std::filesystem::path> sources = test_support::corpus_files();
  // The range is evaluated once, before the loop, so adding to sources inside it does not disturb
  // the iteration.
  for (const auto& v : test_support::write_long_line_variants(sources, dir.root / "variants")) {
    const std::string name = v.filename().string();
    if (name.find(".joined300.") != std::string::npos || name.find(".joined1100.") != std::string::npos) {
      sources.push_back(v);
    }
  }
  // The reference highlights exactly what the painter highlights.
  std::vector<std::filesystem::path> parts;
  for (const auto& source : sources) {
    std::string text;
    // A line with nothing to highlight still writes its line break, which keeps line numbers equal
    // on both sides.
    for (const auto& line : test_support::read_lines(source)) text += highlighted_part(line) + "\n";
    parts.push_back(dir.root / "parts" / source.filename());
    test_support::write_file(parts.back(), text);
  }
  const test_support::ReferenceStyles theirs = test_support::reference_styles(parts, true);
  ASSERT_EQ(theirs.error, "");

  test_support::Styles ours;
  const Color bg = slot(1);
  for (const auto& source : sources) {
    // Drops the leading dot. Every source needs an extension, since substr(1) on an empty string
    // throws.
    const std::string ext = source.extension().string().substr(1);
    auto& per_line = ours[source.filename().string()];
    for (const auto& line : test_support::read_lines(source)) {
      // Added before the line can be skipped, so a line that is passed over leaves an empty entry
      // and later lines keep their index.
      auto& chars = per_line.emplace_back();
      const std::string part = highlighted_part(line);
      // Nothing highlighted, or the highlighter gave up and the tokenizer painted it.
      if (part.empty() || highlight_code_spans(part, t(), bg, ext) == builtin_tokenize(part, t(), bg)) continue;
      const termui::Line painted = paint_read_line_lang(line, t(), ext);
      for (const Span& s : painted.spans) {
        EXPECT_EQ(s.style.bg, bg);
        std::string font;
        if ((s.style.add_modifier & Modifier::Bold) != Modifier::None) font += 'b';
        if ((s.style.add_modifier & Modifier::Italic) != Modifier::None) font += 'i';
        // One entry per code point, not per byte, each with colour and font. For "  é = 1" that
        // makes seven, of which the two for the indent are then cut, leaving the five of the
        // highlighted part.
        chars.insert(chars.end(), test_support::code_points(s.content), {hex_of(s.style.fg), font});
      }
      // The indent's span comes first; the rest is the highlighted part.
      chars.erase(chars.begin(), chars.end() - static_cast<std::ptrdiff_t>(test_support::code_points(part)));
    }
  }
  // The parts are passed, not the sources: the reference read those files, and their names are the
  // keys used in ours. Each line was painted in its own call, hence the reference's fresh styles.
  const auto agreement = test_support::compare_styles("painted", parts, ours, theirs.fresh, true);
  std::cout << "painted: " << agreement.agree << "/" << agreement.chars << " characters agree, " << agreement.failed
            << " lines given up\n";
}
