/*
 * Runs a Node script for per-character reference styles of sample files and measures how far ours
 * agree with them. Callers check reference_missing first, because reference_styles passes whatever
 * find_node returns straight to run_process. The script's JSON runs are expanded to one style per
 * character, which compare_styles then walks beside ours. Styles are keyed by bare file name, so
 * the files of one call need distinct names.
 */
#include "support/textmate_reference.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/files.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace test_support {

namespace {

const fs::path kSource = QUORLE_SOURCE_DIR;

// `node` on the PATH, or empty.
std::string find_node() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory: "/a::/b" tries "/a", "." and "/b" in turn.
    // With PATH unset the loop body never runs.
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "node";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace

std::string reference_missing() {
  if (find_node().empty()) return "node is not on the PATH";
  if (!fs::exists(kSource / "grammars/node_modules/vscode-textmate")) {
    return "the reference packages in grammars/node_modules are missing (scripts/setup installs them)";
  }
  return {};
}

ReferenceStyles reference_styles(const std::vector<fs::path>& files, bool fresh_only) {
  ProcessOptions options;
  options.args = {(kSource / "tests/textmate/reference/tokenize.mjs").string(), "--grammars",
                  (kSource / "grammars").string(), "--theme",
                  (kSource / "lib/textmate/themes/base16-ocean.dark.json").string()};
  if (fresh_only) options.args.push_back("--fresh-only");
  for (const auto& f : files) options.args.push_back(f.string());
  options.env = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : ""}};
  // Tens of seconds alone; far longer on a machine busy with other tests.
  options.timeout = std::chrono::seconds(900);
  auto result = run_process(find_node(), options);
  ReferenceStyles out;
  if (result.timed_out) {
    out.error = "the reference script took too long";
  } else if (result.exit_code != 0) {
    out.error = "the reference script failed: " + result.err;
  }
  if (!out.error.empty()) return out;
  const auto parsed = nlohmann::json::parse(result.out);
  // Both keys must be in the script's output, even with --fresh-only, since at() throws on a
  // missing one.
  for (auto [mode, styles] : {std::pair{"fresh", &out.fresh}, std::pair{"carried", &out.carried}}) {
    for (const auto& [file, lines] : parsed.at(mode).items()) {
      auto& per_line = (*styles)[fs::path(file).filename().string()];
      for (const auto& runs : lines) {
        auto& chars = per_line.emplace_back();
        for (const auto& run : runs) {
          // A run is [length, foreground, font]: [3, "#c0c5ce", "b"] becomes three equal entries,
          // so an index into `chars` is a character position.
          chars.insert(chars.end(), run[0].get<std::size_t>(), {run[1].get<std::string>(), run[2].get<std::string>()});
        }
      }
    }
  }
  return out;
}

std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSource / "tests/textmate/corpus")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> write_long_line_variants(const std::vector<fs::path>& files, const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& file : files) {
    const auto lines = read_lines(file);
    const std::string stem = file.stem().string();
    const std::string ext = file.extension().string();
    // Indents of 240 to 256, 500 to 516 and 1,010 to 1,026 bytes.
    for (std::size_t base : {240u, 500u, 1010u}) {
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // 7 and 17 share no factor, so 17 successive line numbers give each extra indent from 0 to
        // 16 once: 0, 7, 14, 4 and so on. With base 240, line index 3 gets 244 spaces. Empty lines
        // stay empty but still advance the index.
        if (!lines[i].empty()) text.append(base + (i * 7) % 17, ' ');
        text += lines[i];
        text += '\n';
      }
      out.push_back(dir / (stem + ".indent" + std::to_string(base) + ext));
      write_file(out.back(), text);
    }
    for (std::size_t least : {300u, 600u, 1100u}) {
      std::string text;
      std::string joined;
      for (const auto& line : lines) {
        if (!joined.empty()) joined += ' ';
        joined += line;
        // The length is tested after a whole line is added, so no source line is split: three
        // lines of 120 bytes with least 300 grow 120, 241, 362 and go out as one of 362. Only the
        // file's last joined line can be shorter.
        if (joined.size() >= least) {
          text += joined + '\n';
          joined.clear();
        }
      }
      if (!joined.empty()) text += joined + '\n';
      out.push_back(dir / (stem + ".joined" + std::to_string(least) + ext));
      write_file(out.back(), text);
    }
  }
  return out;
}

std::vector<std::string> read_lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is C3 A9, where only
  // C3 counts, giving 1.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

Agreement compare_styles(std::string_view mode, const std::vector<fs::path>& files, const Styles& ours,
                         const Styles& theirs, bool failures_allowed) {
  Agreement all;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const auto lines = read_lines(file);
    const auto& expected = theirs.at(name);
    const auto& got = ours.at(name);
    EXPECT_EQ(expected.size(), lines.size()) << name;
    EXPECT_EQ(got.size(), lines.size()) << name;
    // Lines are paired by index, so a file with differing line counts has already failed above and
    // adds nothing to the totals.
    if (expected.size() != lines.size() || got.size() != lines.size()) continue;
    Agreement here;
    int reported = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& a = got[i];
      const auto& b = expected[i];
      if (b.empty()) continue;
      if (a.empty() && failures_allowed) {
        ++here.failed;
        continue;
      }
      // The reference's length is the measure, so characters missing from ours count as
      // disagreeing.
      here.chars += b.size();
      std::size_t first_diff = b.size();
      for (std::size_t c = 0; c < b.size(); ++c) {
        if (c < a.size() && a[c] == b[c]) {
          ++here.agree;
        } else if (first_diff == b.size()) {
          first_diff = c;
        }
      }
      // Equal prefixes are not enough: with 12 styles of ours against 10, all 10 agree, yet the
      // line is still reported. The clamp below then points at column 10, the reference's last
      // character.
      if (first_diff == b.size() && a.size() == b.size()) continue;
      if (reported++ < 5) {
        const std::size_t c = std::min(first_diff, b.size() - 1);
        ADD_FAILURE() << mode << " " << name << ":" << i + 1 << " column " << c + 1 << ": ours "
                      << (c < a.size() ? a[c].foreground + a[c].font : "nothing") << ", reference "
                      << b[c].foreground + b[c].font << "\n  " << lines[i].substr(0, 300);
      }
    }
    if (here.agree != here.chars || here.failed > 0) {
      std::cout << mode << " " << name << ": " << here.agree << "/" << here.chars << " characters agree, "
                << here.failed << " lines given up\n";
    }
    all.chars += here.chars;
    all.agree += here.agree;
    all.failed += here.failed;
  }
  return all;
}

}  // namespace test_support
