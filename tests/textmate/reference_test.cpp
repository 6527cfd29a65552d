// Our highlighter against the reference TextMate engine: the sample files
// under corpus/ and their long-line variants are tokenized by both with the
// bundled grammars and theme, and every character's foreground, bold and
// italic must agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/textmate_reference.hpp"
#include "textmate/registry.hpp"

namespace fs = std::filesystem;
using namespace textmate;
using test_support::CharStyle;
using test_support::Styles;

namespace {

std::string hex(const Color& c) {
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

// Ours, per character of the line (line break left out); empty when
// highlighting failed.
std::vector<CharStyle> our_styles(LineHighlighter& h, const std::string& line) {
  std::vector<CharStyle> out;
  const std::string text = line + "\n";
  auto pieces = h.highlight_line(text);
  if (!pieces) return out;
  for (const auto& p : *pieces) {
    std::string font;
    if (p.style.font_style & font_style::bold) font += 'b';
    if (p.style.font_style & font_style::italic) font += 'i';
    out.insert(out.end(), test_support::code_points(p.text), {hex(p.style.foreground), font});
  }
  out.resize(out.size() - 1);  // the line break
  return out;
}

// Ours for every file, with fresh highlighters or one carried through the
// file, under `limits`. An empty line of styles: highlighting failed.
Styles our_file_styles(const std::vector<fs::path>& files, bool carry, const Limits& limits) {
  auto registry = Registry::load_defaults(limits);
  const ThemeSet themes = ThemeSet::load_defaults();
  const Theme& theme = *themes.get("base16-ocean.dark");
  Styles out;
  for (const auto& file : files) {
    const Syntax* syntax = registry->find_syntax_by_extension(file.extension().string().substr(1));
    if (!syntax) continue;
    auto& per_line = out[file.filename().string()];
    LineHighlighter carried(*registry, *syntax, theme);
    for (const auto& line : test_support::read_lines(file)) {
      LineHighlighter fresh(*registry, *syntax, theme);
      per_line.push_back(our_styles(carry ? carried : fresh, line));
    }
  }
  return out;
}

}  // namespace

// Each line from the initial state (as tool bodies are painted) and with the
// state carried through the file. Every character agrees: grammar
// injections, which our engine leaves out, occur in none of the samples.
// The fresh run has the bounds the pager highlights with (the time limit and
// the per-grammar choice of search strategy, which may change speed, never
// colours); the carried one has no time bound, so it cannot depend on the
// machine, and every line of it must be highlighted.
TEST(Reference, EveryCharacterColoursAsTheReferenceDoes) {
  if (const std::string missing = test_support::reference_missing(); !missing.empty()) {
    if (std::getenv("QUORLE_REQUIRE_REFERENCE")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  const std::vector<fs::path> files = test_support::corpus_files();
  Limits unbounded;
  unbounded.max_line_time = {};
  // The runs take about as long each; they go side by side.
  auto reference = std::async(std::launch::async, [&] { return test_support::reference_styles(files); });
  auto carried = std::async(std::launch::async, [&] { return our_file_styles(files, true, unbounded); });
  const Styles fresh = our_file_styles(files, false, Limits{});
  const test_support::ReferenceStyles theirs = reference.get();
  ASSERT_EQ(theirs.error, "");

  auto registry = Registry::load_defaults();
  for (const auto& syntax : registry->syntaxes()) {
    if (syntax.file_extensions.empty() || &syntax == &registry->plain_text()) continue;
    bool sampled = false;
    for (const auto& file : files) {
      sampled = sampled || registry->find_syntax_by_extension(file.extension().string().substr(1)) == &syntax;
    }
    EXPECT_TRUE(sampled) << "no sample file for " << syntax.name;
  }
  // A line may give up on the time limit on a slow machine; it is then
  // painted another way, never in wrong colours.
  const auto agreement = test_support::compare_styles("fresh", files, fresh, theirs.fresh, true);
  std::cout << "fresh: " << agreement.failed << " lines gave up on the time limit\n";
  test_support::compare_styles("carried", files, carried.get(), theirs.carried);
}

// The reference's styles for `files`, each line from the initial state, from
// two processes side by side (it takes over a minute alone).
test_support::ReferenceStyles reference_fresh_styles(const std::vector<fs::path>& files) {
  std::vector<fs::path> halves[2];
  for (std::size_t i = 0; i < files.size(); ++i) halves[i % 2].push_back(files[i]);
  auto first = std::async(std::launch::async, [&] { return test_support::reference_styles(halves[0], true); });
  test_support::ReferenceStyles out = test_support::reference_styles(halves[1], true);
  test_support::ReferenceStyles other = first.get();
  out.fresh.merge(other.fresh);
  out.error += other.error;
  return out;
}

// The samples with every line re-indented past 256, 512 and 1,024 bytes, and
// with lines joined into ones that long: matches far from where a search
// starts are found as a whole-line search finds them. Highlighted each line
// from the initial state with the pager's search bounds but no time bound, so
// that what gives up does not depend on the machine: a line may give up on a
// pattern that backtracks without end and is then painted another way, but
// only a few do, and every other line has the reference's colours.
TEST(Reference, LongLinesColourAsTheReferenceDoes) {
  if (const std::string missing = test_support::reference_missing(); !missing.empty()) {
    if (std::getenv("QUORLE_REQUIRE_REFERENCE")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  test_support::TempDir dir;
  const auto files = test_support::write_long_line_variants(test_support::corpus_files(), dir.root);
  auto reference = std::async(std::launch::async, [&] { return reference_fresh_styles(files); });
  Limits untimed;
  untimed.max_line_time = {};
  const Styles fresh = our_file_styles(files, false, untimed);
  const test_support::ReferenceStyles theirs = reference.get();
  ASSERT_EQ(theirs.error, "");

  // Three Go lines give up today: a pattern with nested repeats exhausts
  // its retries on them. A file may lose a line, never half of its text.
  constexpr std::size_t kMaxGivenUp = 6;
  test_support::Agreement all;
  std::size_t reference_chars = 0;
  for (const auto& file : files) {
    const auto here = test_support::compare_styles("long", {file}, fresh, theirs.fresh, true);
    std::size_t chars = 0;
    for (const auto& line : theirs.fresh.at(file.filename().string())) chars += line.size();
    EXPECT_GE(here.chars * 2, chars) << file.filename() << ": too few characters compared";
    reference_chars += chars;
    all.chars += here.chars;
    all.agree += here.agree;
    all.failed += here.failed;
  }
  EXPECT_LE(all.failed, kMaxGivenUp) << "lines given up";
  EXPECT_GE(all.chars * 100, reference_chars * 99) << "too few characters compared";
  std::cout << "long lines: " << all.agree << "/" << all.chars << " characters agree, " << all.failed
            << " lines given up\n";
}
