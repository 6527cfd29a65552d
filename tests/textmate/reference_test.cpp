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
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "textmate/registry.hpp"

namespace fs = std::filesystem;
using namespace textmate;

namespace {

const fs::path kSource = QUORLE_SOURCE_DIR;

// Lines where the engines differ on purpose, by file and 1-based line number.
struct Known {
  const char* file;
  int line;
  const char* reason;
};
constexpr Known kKnown[] = {
    {"html.html", 0, ""},
};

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

// The reference's styles, per file, per line, per character.
using Styles = std::map<std::string, std::vector<std::vector<CharStyle>>>;

std::optional<Styles> reference_styles(const std::string& node, const std::vector<fs::path>& files, bool carry,
                                       std::string& error) {
  test_support::ProcessOptions options;
  options.args = {(kSource / "tests/textmate/reference/tokenize.mjs").string(), "--grammars",
                  (kSource / "grammars").string(), "--theme",
                  (kSource / "lib/textmate/themes/base16-ocean.dark.json").string()};
  if (carry) options.args.push_back("--carry");
  for (const auto& f : files) options.args.push_back(f.string());
  options.env = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : ""}};
  auto result = test_support::run_process(node, options);
  if (result.exit_code != 0) {
    error = result.err;
    return std::nullopt;
  }
  Styles out;
  const auto parsed = nlohmann::json::parse(result.out);
  for (const auto& [file, lines] : parsed.items()) {
    auto& per_line = out[fs::path(file).filename().string()];
    for (const auto& runs : lines) {
      auto& chars = per_line.emplace_back();
      for (const auto& run : runs) {
        chars.insert(chars.end(), run[0].get<std::size_t>(), {run[1].get<std::string>(), run[2].get<std::string>()});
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

void compare(bool carry) {
  const bool required = std::getenv("QUORLE_REQUIRE_REFERENCE") != nullptr;
  const std::string node = find_node();
  if (node.empty() || !fs::exists(kSource / "grammars/node_modules/vscode-textmate")) {
    if (required) FAIL() << "node or the reference packages (scripts/setup installs them) are missing";
    GTEST_SKIP() << "node or the reference packages in grammars/node_modules are missing";
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSource / "tests/textmate/corpus")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 1u);

  std::string error;
  auto reference = reference_styles(node, files, carry, error);
  ASSERT_TRUE(reference) << error;

  // Without a time bound: sanitizers slow the engine, and results must not
  // depend on the machine.
  Limits limits;
  limits.max_line_time = {};
  auto registry = Registry::load_defaults(limits);
  const ThemeSet themes = ThemeSet::load_defaults();
  const Theme& theme = *themes.get("base16-ocean.dark");
  std::set<std::pair<std::string, int>> known_seen;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const Syntax* syntax = registry->find_syntax_by_extension(file.extension().string().substr(1));
    ASSERT_NE(syntax, nullptr) << name;
    const auto lines = read_lines(file);
    const auto& expected = (*reference)[name];
    ASSERT_EQ(expected.size(), lines.size()) << name;

    std::size_t chars = 0;
    std::size_t agree = 0;
    int reported = 0;
    LineHighlighter carried(*registry, *syntax, theme);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      LineHighlighter fresh(*registry, *syntax, theme);
      const auto ours = our_styles(carry ? carried : fresh, lines[i]);
      const auto& theirs = expected[i];
      chars += theirs.size();
      std::size_t first_diff = theirs.size();
      for (std::size_t c = 0; c < theirs.size(); ++c) {
        if (c < ours.size() && ours[c] == theirs[c]) {
          ++agree;
        } else if (first_diff == theirs.size()) {
          first_diff = c;
        }
      }
      if (first_diff == theirs.size() && ours.size() == theirs.size()) continue;
      const int line_no = static_cast<int>(i) + 1;
      bool known = false;
      for (const auto& k : kKnown) {
        if (name == k.file && line_no == k.line) known = true;
      }
      if (known) {
        known_seen.insert({name, line_no});
        continue;
      }
      if (reported++ < 5) {
        const std::size_t c = std::min(first_diff, theirs.size() - 1);
        ADD_FAILURE() << name << ":" << line_no << " column " << c + 1 << ": ours "
                      << (c < ours.size() ? ours[c].foreground + ours[c].font : "nothing") << ", reference "
                      << theirs[c].foreground + theirs[c].font << "\n  " << lines[i];
      }
    }
    const double share = chars ? 100.0 * static_cast<double>(agree) / static_cast<double>(chars) : 100.0;
    std::cout << (carry ? "carried " : "fresh   ") << name << ": " << agree << "/" << chars << " characters agree ("
              << share << "%)\n";
    EXPECT_GE(share, 99.9) << name;
  }
  for (const auto& k : kKnown) {
    if (!known_seen.count({k.file, k.line})) {
      ADD_FAILURE() << k.file << ":" << k.line << " is listed as a known difference but agrees now";
    }
  }
}

}  // namespace

TEST(Reference, EachLineFromTheInitialStateColoursAsTheReferenceDoes) { compare(false); }

TEST(Reference, StateCarriedAcrossLinesColoursAsTheReferenceDoes) { compare(true); }
