#pragma once
// The reference TextMate engine (vscode-textmate over vscode-oniguruma, pinned
// as development packages in grammars/) run over sample files with the
// bundled grammars and theme, and the long-line variants of those samples
// that both engines are compared on.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// One character's style as both engines print it.
struct CharStyle {
  std::string foreground;  // "#rrggbb"
  std::string font;        // "b" bold, "i" italic
  friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

// Styles per file name, per line, per character (line break left out).
using Styles = std::map<std::string, std::vector<std::vector<CharStyle>>>;

struct ReferenceStyles {
  Styles fresh;    // each line from the initial state
  Styles carried;  // each line continuing the one before
  std::string error;
};

// Why the reference cannot run here (no node, no packages), or empty.
std::string reference_missing();

// The reference engine's styles for `files`, each highlighted with the
// bundled grammar its extension names and the theme "base16-ocean.dark";
// `carried` left empty when `fresh_only`.
ReferenceStyles reference_styles(const std::vector<std::filesystem::path>& files, bool fresh_only = false);

// The sample files under tests/textmate/corpus, sorted.
std::vector<std::filesystem::path> corpus_files();

// Long-line variants of `files` written into `dir` (same extensions): every
// line re-indented past 256, 512 and 1,024 bytes (the indent varies from line
// to line so that text lands on every offset near those marks), and lines
// joined into ones of at least 300, 600 and 1,100 bytes.
std::vector<std::filesystem::path> write_long_line_variants(const std::vector<std::filesystem::path>& files,
                                                            const std::filesystem::path& dir);

std::vector<std::string> read_lines(const std::filesystem::path& file);
std::size_t code_points(std::string_view s);

// Agreement of our styles with the reference's over some files.
struct Agreement {
  std::size_t chars = 0;   // characters compared
  std::size_t agree = 0;   // ...of which agree
  std::size_t failed = 0;  // lines ours gave up on (no styles), not compared
};

// Compares per character and reports up to five lines per file that differ
// as test failures, tagged with `mode`. A line ours has no styles for
// (highlighting gave up) is a failure too, unless `failures_allowed`: then
// it is only counted.
Agreement compare_styles(std::string_view mode, const std::vector<std::filesystem::path>& files, const Styles& ours,
                         const Styles& theirs, bool failures_allowed = false);

}  // namespace test_support
