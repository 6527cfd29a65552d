/*
 * Checks syntax lookup, theme lookup and line highlighting, partly against the bundled grammars
 * and themes and partly against small sets built inside a test. The bundled data is loaded once by
 * function-local statics and shared by the tests. The usual path finds a syntax in a registry,
 * joins it with a theme in a LineHighlighter and feeds that one line at a time. A highlighter
 * keeps state between calls, so the lines of one text must go in in order. Where a result is
 * expected, its pieces are mostly checked by joining them back to the line and by looking at their
 * foreground colours.
 */
#include "textmate/registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "textmate/bundle.hpp"

using namespace textmate;

namespace {

// Loaded on the first call and kept until the process ends, so the reference stays valid for
// highlighters that hold on to it.
const Registry& defaults() {
  static const auto registry = Registry::load_defaults();
  return *registry;
}

// For lines that must highlight: a time bound could fail them on a busy
// machine.
const Registry& untimed() {
  // The lambda is called on the spot: it lets the limits be set before the one-time load, which a
  // plain initialiser could not do.
  static const auto registry = [] {
    Limits limits;
    // The empty value switches the time bound off. The other limits keep their defaults.
    limits.max_line_time = {};
    return Registry::load_defaults(limits);
  }();
  return *registry;
}

// The Theme pointers the tests take from this set stay usable, since the static is not destroyed
// before the tests are done.
const ThemeSet& themes() {
  static const ThemeSet set = ThemeSet::load_defaults();
  return set;
}

// Concatenates the texts in piece order. Comparing the result with the input line shows that no
// text was lost, repeated or moved when the line was cut into pieces.
std::string joined(const std::vector<StyledPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p.text;
  return out;
}

// Splits 0xRRGGBB: the narrowing casts keep the low byte after each shift, so 0xc0c5ce gives red
// 0xc0, green 0xc5 and blue 0xce. Alpha is fixed at 255.
Color hex(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
          255};
}

}  // namespace

// The extension lookup goes by file types, while the token lookup also takes the display name and
// the extra names given with the source. Both ignore case, as FX and FIXY show.
TEST(Registry, FindsSyntaxesByExtensionThenByName) {
  const char* fixture =
      R"j({"scopeName": "source.fix", "displayName": "Fixture", "fileTypes": ["fx"], "patterns": []})j";
  const char* broken = "{not json";
  // The last list of a source holds extra names. FIXY is found through it, as the JSON says
  // nothing of that name.
  Registry r({{fixture, "", "", {}, {"fixy"}}, {broken, "", "", {}, {}}});
  ASSERT_EQ(r.syntaxes().size(), 2u) << "the broken grammar is left out; plain text comes last";
  EXPECT_EQ(r.find_syntax_by_extension("FX")->scope, "source.fix");
  // "fixture" is the display name and not a file type, so this lookup refuses it while the token
  // lookup accepts it.
  EXPECT_EQ(r.find_syntax_by_extension("fixture"), nullptr);
  EXPECT_EQ(r.find_syntax_by_token("fixture")->scope, "source.fix");
  EXPECT_EQ(r.find_syntax_by_token("FIXY")->scope, "source.fix");
  EXPECT_EQ(r.find_syntax_by_token("txt")->scope, "text.plain");
  EXPECT_EQ(r.find_syntax_by_token("nothing"), nullptr);
  EXPECT_EQ(r.plain_text().name, "Plain Text");
}

// Each key goes through the extension lookup, even one like "bash" that reads as a language name.
// Two keys may share a grammar: sh and bash both lead to source.shell.
TEST(Registry, EveryLanguageTokenFindsItsBundledGrammar) {
  const std::map<std::string, std::string> expected = {
      {"rs", "source.rust"},    {"ts", "source.ts"},         {"tsx", "source.tsx"},       {"js", "source.js"},
      {"jsx", "source.js.jsx"}, {"json", "source.json"},     {"py", "source.python"},     {"go", "source.go"},
      {"java", "source.java"},  {"kt", "source.kotlin"},     {"swift", "source.swift"},   {"rb", "source.ruby"},
      {"php", "source.php"},    {"cpp", "source.cpp"},       {"c", "source.c"},           {"cs", "source.cs"},
      {"css", "source.css"},    {"scss", "source.css.scss"}, {"html", "text.html.basic"}, {"md", "text.html.markdown"},
      {"toml", "source.toml"},  {"yaml", "source.yaml"},     {"sh", "source.shell"},      {"bash", "source.shell"},
      {"sql", "source.sql"},
  };
  for (const auto& [token, scope] : expected) {
    const Syntax* s = defaults().find_syntax_by_extension(token);
    // Ends the test at a missing token, because the next line dereferences the pointer.
    ASSERT_NE(s, nullptr) << token;
    EXPECT_EQ(s->scope, scope) << token;
  }
}

// The keys are the names the grammars have in the bundle, not scopes or extensions. Adding a
// grammar to the bundle calls for a sample here.
TEST(Registry, EveryBundledGrammarHighlightsASampleLine) {
  const std::map<std::string, std::string> samples = {
      {"rust", "fn main() { let x: u32 = 1; } // c"},
      {"typescript", "export const f = <T,>(x: T): T => x; // c"},
      {"tsx", "const a = <div className=\"x\">{n}</div>;"},
      {"javascript", "const re = /a+/g; console.log(`t ${re}`);"},
      {"jsx", "return <App prop={1} />;"},
      {"json", "{\"a\": [1, true, null, \"s\"]}"},
      {"python", "def f(x: int) -> str: return f\"{x!r}\"  # c"},
      {"go", "func main() { fmt.Println(\"hi\", 1) }"},
      {"java", "public class A { int x = 1; }"},
      {"kotlin", "fun main() { val x: Int = 1 }"},
      {"swift", "let x: Int = 1 // c"},
      {"ruby", "def f(x) = puts \"#{x}\" # c"},
      {"php", "<?php echo $x; ?>"},
      {"cpp", "template <typename T> std::vector<T> f(const T& x) { return {x}; }"},
      {"c", "#include <stdio.h> /* c */"},
      {"csharp", "public static void Main(string[] args) { }"},
      {"css", "a:hover { color: #fff; margin: 0 1px; }"},
      {"scss", "$x: 1px; .a { &:hover { margin: $x; } }"},
      {"html", "<a href=\"x\"><script>var x = 1;</script></a>"},
      {"markdown", "# Title with `code` and **bold**"},
      {"toml", "[a]\nb = \"c\" # d"},
      {"yaml", "key: [1, \"two\"] # c"},
      {"shellscript", "for f in *.txt; do echo \"$f\"; done"},
      {"sql", "SELECT a, COUNT(*) FROM t WHERE b = 'x';"},
      {"html-derivative", "<p>x</p>"},
      {"cpp-macro", "#define MAX(a, b) ((a) > (b) ? (a) : (b))"},
      {"regexp", "(?P<name>[a-z]+)\\d{2,3}"},
      {"xml", "<?xml version=\"1.0\"?><a b=\"c\"/>"},
      {"lua", "local x = { 1, 2 } -- c"},
      {"graphql", "query Q($id: ID!) { user(id: $id) { name } }"},
      {"haml", "%div.a{ b: 1 } text"},
      {"coffee", "square = (x) -> x * x # c"},
  };
  const Theme* theme = themes().get("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  // Together with the search for a sample per grammar below, equal sizes also expose a sample
  // whose grammar is gone, provided the names in the bundle are distinct.
  ASSERT_EQ(bundle::grammars().size(), samples.size()) << "a bundled grammar without a sample";
  for (const auto& g : bundle::grammars()) {
    auto sample = samples.find(std::string(g.name));
    ASSERT_NE(sample, samples.end()) << g.name;
    const Syntax* syntax = nullptr;
    // Searches by exact scope, so a grammar is reached whatever its extensions or display name. If
    // two syntaxes had the same scope, the later one would be taken.
    for (const auto& s : untimed().syntaxes()) {
      if (s.scope == g.scope) syntax = &s;
    }
    ASSERT_NE(syntax, nullptr) << g.name;
    // Made anew for each grammar, so a block left open by one sample cannot reach the next.
    LineHighlighter h(untimed(), *syntax, *theme);
    std::string text = sample->second;
    std::size_t start = 0;
    bool coloured = false;
    // Cuts the sample after each newline. The toml sample gives "[a]\n" first, with nl at 3 and a
    // count of 4, and then the rest from offset 4.
    while (start < text.size()) {
      std::size_t nl = text.find('\n', start);
      std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
      // Gives the last line the newline that the others have. back() is valid here: start is below
      // the text size, so the line holds at least one character.
      if (line.back() != '\n') line += '\n';
      auto pieces = h.highlight_line(line);
      ASSERT_TRUE(pieces) << g.name << ": " << line;
      EXPECT_EQ(joined(*pieces), line) << g.name;
      // One piece with another foreground anywhere in the sample is enough, since spaces and plain
      // names may well keep the default colour.
      for (const auto& p : *pieces) coloured = coloured || p.style.foreground != theme->default_style().foreground;
      start = nl == std::string::npos ? text.size() : nl + 1;
    }
    EXPECT_TRUE(coloured) << g.name << " gave its sample no colour";
  }
}

TEST(Registry, DefaultThemeGivesTheBase16Roles) {
  const Theme* theme = themes().get("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->default_style().foreground, hex(0xc0c5ce));
  EXPECT_EQ(theme->default_style().background, hex(0x2b303b));
  LineHighlighter h(defaults(), *defaults().find_syntax_by_extension("rs"), *theme);
  auto pieces = h.highlight_line("let n = foo(\"s\", 42); // done\n");
  ASSERT_TRUE(pieces);
  // Keyed by piece text, so a later piece of the same text would overwrite an earlier one; the
  // five texts looked up below occur once in the line. operator[] gives a value-initialised Color
  // for a text that is no piece of its own, so a token merged with its neighbour shows up as a
  // wrong colour.
  std::map<std::string, Color> colour;
  for (const auto& p : *pieces) colour[std::string(p.text)] = p.style.foreground;
  EXPECT_EQ(colour["let"], hex(0xb48ead)) << "keywords base0E";
  EXPECT_EQ(colour["foo"], hex(0x8fa1b3)) << "functions base0D";
  EXPECT_EQ(colour["\"s\""], hex(0xa3be8c)) << "strings base0B";
  EXPECT_EQ(colour["42"], hex(0xd08770)) << "numbers base09";
  EXPECT_EQ(colour["// done"], hex(0x65737e)) << "comments base03";
}

TEST(Registry, LineHighlighterCarriesStateAndMergesPieces) {
  const Theme* theme = themes().get("base16-ocean.dark");
  LineHighlighter h(defaults(), *defaults().find_syntax_by_extension("c"), *theme);
  auto first = h.highlight_line("/* open\n");
  // Nothing in this line opens a comment, so its start gets the comment colour through the state
  // the first call left behind.
  auto second = h.highlight_line("still comment */ int x;\n");
  ASSERT_TRUE(first && second);
  // The text and the closing mark come as one piece: merging goes by style, however many tokens
  // lie beneath.
  EXPECT_EQ(second->front().text, "still comment */");
  EXPECT_EQ(second->front().style.foreground, hex(0x65737e));
  for (std::size_t i = 1; i < second->size(); ++i) {
    EXPECT_NE((*second)[i].style, (*second)[i - 1].style) << "adjacent pieces of one style are merged";
  }

  // Plain text adds no styling of its own, so the whole line, newline included, is a single piece
  // in the default style.
  LineHighlighter plain(defaults(), defaults().plain_text(), *theme);
  auto p = plain.highlight_line("anything at all\n");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ(p->front().style, theme->default_style());
}

TEST(Registry, PathologicalLinesFailInsteadOfTakingLong) {
  // Each would cost the C grammars hundreds of milliseconds; failing, it is
  // painted by the caller's simple tokenizer instead.
  const Theme* theme = themes().get("base16-ocean.dark");
  for (const char* token : {"c", "cpp"}) {
    for (char open : {'(', '['}) {
      LineHighlighter h(defaults(), *defaults().find_syntax_by_extension(token), *theme);
      // A line that goes beyond a limit gives an empty result instead of pieces. This needs
      // defaults(), because untimed() has no time bound to stop such a line.
      EXPECT_FALSE(h.highlight_line(std::string(4000, open) + "\n")) << token << " " << open;
    }
  }
}

TEST(Registry, ThemeSetOrdersByNameAndFindsExactly) {
  // Given in reverse order, so keeping the insertion order would fail the test. A name is all that
  // parse needs to return a theme.
  ThemeSet set({*Theme::parse(R"j({"name": "zeta"})j"), *Theme::parse(R"j({"name": "alpha"})j")});
  ASSERT_EQ(set.themes().size(), 2u);
  EXPECT_EQ(set.themes().front().name(), "alpha");
  EXPECT_NE(set.get("zeta"), nullptr);
  // Case counts here, unlike in the syntax lookups.
  EXPECT_EQ(set.get("Zeta"), nullptr);
}

// The fuzz target picks a grammar by its input's first byte from these
// extensions; its seeds start every one of them with real code.
TEST(Registry, TheFuzzSeedsCoverEveryGrammarOfTheFuzzTarget) {
  // The order carries meaning: the first byte of a seed is an index into this list, so 0 selects
  // rs and 4 selects md. Inserting or moving an entry changes what the existing seeds stand for.
  const std::vector<std::string> tokens{"rs", "ts", "py", "cpp", "md", "sh", "html", "yaml"};
  const Theme* theme = themes().get("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  std::map<std::string, int> seeds;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(QUORLE_SOURCE_DIR) / "fuzz/corpus/textmate_fuzz")) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Asks for the index byte and at least one byte of code, which also makes reading data[0]
    // valid.
    ASSERT_GE(data.size(), 2u) << e.path();
    // Goes through unsigned char, so a byte of 0x80 or more becomes a large index that the next
    // check refuses, not a negative one.
    const auto index = static_cast<unsigned char>(data[0]);
    ASSERT_LT(index, tokens.size()) << e.path();
    const std::string& token = tokens[index];
    EXPECT_TRUE(e.path().filename().string().starts_with(token + "-")) << e.path() << " is not " << token;
    const Syntax* syntax = defaults().find_syntax_by_extension(token);
    ASSERT_NE(syntax, nullptr) << token;
    LineHighlighter h(defaults(), *syntax, *theme);
    bool coloured = false;
    // Starts at 1 to step over the index byte. Unlike the samples above, a last line without a
    // newline is passed on as it stands.
    for (std::size_t start = 1; start < data.size();) {
      const std::size_t nl = data.find('\n', start);
      const std::string line = data.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
      start = nl == std::string::npos ? data.size() : nl + 1;
      auto pieces = h.highlight_line(line);
      ASSERT_TRUE(pieces) << e.path() << ": " << line;
      EXPECT_EQ(joined(*pieces), line);
      for (const auto& p : *pieces) coloured = coloured || p.style.foreground != theme->default_style().foreground;
    }
    EXPECT_TRUE(coloured) << e.path();
    ++seeds[token];
  }
  // operator[] gives a missing token the count 0, so it fails here. Without this loop an empty
  // seed directory would pass.
  for (const auto& t : tokens) EXPECT_GE(seeds[t], 1) << "no seed for " << t;
}
