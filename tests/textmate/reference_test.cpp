// Our highlighter against the reference TextMate engine (vscode-textmate over
// vscode-oniguruma, pinned as development packages in grammars/): the sample
// files under corpus/ are tokenized by both with the bundled grammars and
// theme, and every character's foreground, bold and italic must agree.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "textmate/registry.hpp"

namespace fs = std::filesystem;
using namespace textmate;

namespace {

const fs::path kSource = QUORLE_SOURCE_DIR;

// One character's style as both sides print it.
struct CharStyle {
  std::string foreground;  // "#rrggbb"
  std::string font;        // "b" bold, "i" italic
  friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

std::string hex(const Color& c) {
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::vector<std::string> read_lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// `node` on the PATH, or empty.
std::string find_node() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "node";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Styles per file name, per line, per character.
using Styles = std::map<std::string, std::vector<std::vector<CharStyle>>>;

struct Reference {
  Styles fresh;    // each line from the initial state
  Styles carried;  // each line continuing the one before
  std::string error;
};

Reference reference_styles(const std::string& node, const std::vector<fs::path>& files) {
  test_support::ProcessOptions options;
  options.args = {(kSource / "tests/textmate/reference/tokenize.mjs").string(), "--grammars",
                  (kSource / "grammars").string(), "--theme",
                  (kSource / "lib/textmate/themes/base16-ocean.dark.json").string()};
  for (const auto& f : files) options.args.push_back(f.string());
  options.env = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : ""}};
  // About 15 seconds alone; far longer on a machine busy with other tests.
  options.timeout = std::chrono::seconds(600);
  auto result = test_support::run_process(node, options);
  Reference out;
  if (result.timed_out) {
    out.error = "the reference script took too long";
  } else if (result.exit_code != 0) {
    out.error = "the reference script failed: " + result.err;
  }
  if (!out.error.empty()) return out;
  const auto parsed = nlohmann::json::parse(result.out);
  for (auto [mode, styles] : {std::pair{"fresh", &out.fresh}, std::pair{"carried", &out.carried}}) {
    for (const auto& [file, lines] : parsed.at(mode).items()) {
      auto& per_line = (*styles)[fs::path(file).filename().string()];
      for (const auto& runs : lines) {
        auto& chars = per_line.emplace_back();
        for (const auto& run : runs) {
          chars.insert(chars.end(), run[0].get<std::size_t>(), {run[1].get<std::string>(), run[2].get<std::string>()});
        }
      }
    }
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
    out.insert(out.end(), code_points(p.text), {hex(p.style.foreground), font});
  }
  out.resize(out.size() - 1);  // the line break
  return out;
}

// Ours for every file, with fresh highlighters or one carried through the
// file. An empty line of styles: highlighting failed.
Styles our_file_styles(const std::vector<fs::path>& files, bool carry) {
  // Without a time bound: sanitizers slow the engine, and results must not
  // depend on the machine.
  Limits limits;
  limits.max_line_time = {};
  auto registry = Registry::load_defaults(limits);
  const ThemeSet themes = ThemeSet::load_defaults();
  const Theme& theme = *themes.get("base16-ocean.dark");
  Styles out;
  for (const auto& file : files) {
    const Syntax* syntax = registry->find_syntax_by_extension(file.extension().string().substr(1));
    if (!syntax) continue;
    auto& per_line = out[file.filename().string()];
    LineHighlighter carried(*registry, *syntax, theme);
    for (const auto& line : read_lines(file)) {
      LineHighlighter fresh(*registry, *syntax, theme);
      per_line.push_back(our_styles(carry ? carried : fresh, line));
    }
  }
  return out;
}

void compare(const char* mode, const std::vector<fs::path>& files, const Styles& ours, const Styles& theirs) {
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const auto lines = read_lines(file);
    const auto& expected = theirs.at(name);
    const auto& got = ours.at(name);
    ASSERT_EQ(expected.size(), lines.size()) << name;
    std::size_t chars = 0;
    std::size_t agree = 0;
    int reported = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& a = got[i];
      const auto& b = expected[i];
      chars += b.size();
      std::size_t first_diff = b.size();
      for (std::size_t c = 0; c < b.size(); ++c) {
        if (c < a.size() && a[c] == b[c]) {
          ++agree;
        } else if (first_diff == b.size()) {
          first_diff = c;
        }
      }
      if (first_diff == b.size() && a.size() == b.size()) continue;
      if (reported++ < 5) {
        const std::size_t c = std::min(first_diff, b.size() - 1);
        ADD_FAILURE() << mode << " " << name << ":" << i + 1 << " column " << c + 1 << ": ours "
                      << (c < a.size() ? a[c].foreground + a[c].font : "nothing") << ", reference "
                      << b[c].foreground + b[c].font << "\n  " << lines[i];
      }
    }
    std::cout << mode << " " << name << ": " << agree << "/" << chars << " characters agree\n";
  }
}

}  // namespace

// Each line from the initial state (as tool bodies are painted) and with the
// state carried through the file. Every character agrees: grammar injections,
// which our engine leaves out, occur in none of the samples.
TEST(Reference, EveryCharacterColoursAsTheReferenceDoes) {
  const bool required = std::getenv("QUORLE_REQUIRE_REFERENCE") != nullptr;
  const std::string node = find_node();
  if (node.empty() || !fs::exists(kSource / "grammars/node_modules/vscode-textmate")) {
    if (required) FAIL() << "node or the reference packages (scripts/setup installs them) are missing";
    GTEST_SKIP() << "node or the reference packages in grammars/node_modules are missing";
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSource / "tests/textmate/corpus")) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  // The three runs take about as long each; they go side by side.
  auto reference = std::async(std::launch::async, [&] { return reference_styles(node, files); });
  auto carried = std::async(std::launch::async, [&] { return our_file_styles(files, true); });
  const Styles fresh = our_file_styles(files, false);
  const Reference theirs = reference.get();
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
  compare("fresh", files, fresh, theirs.fresh);
  compare("carried", files, carried.get(), theirs.carried);
}
