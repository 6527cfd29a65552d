/*
 * Builds the journal line of an attached image from its path, and reads such a line back to a file
 * name or to the label under a click. The prefix, the " · " separators and the bracketed labels
 * that journal_line writes are what the two readers search for, so a change of wording has to be
 * made on both sides. Nothing is kept between calls.
 */
#include "input/image_chip.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/utf8.hpp"

namespace image_chip {

ImageChip ImageChip::from_path(std::string_view path) {
  ImageChip chip;
  chip.path = std::string(path);
  const std::string file_name = utf8::lossy(std::filesystem::path(chip.path).filename().string());
  chip.name = file_name.empty() ? utf8::lossy(chip.path) : file_name;
  struct stat st {};
  // A failed stat leaves the size empty, which size_text later shows as "?".
  if (::stat(chip.path.c_str(), &st) == 0) chip.size = static_cast<std::uint64_t>(st.st_size);
  return chip;
}

std::string ImageChip::journal_line(bool chinese_labels) const {
  return "◇ Image · " + name + " · " + size_text(size) + (chinese_labels ? "  [预览] [路径]" : "  [preview] [path]");
}

std::string size_text(std::optional<std::uint64_t> size) {
  if (!size) return "?";
  const std::uint64_t n = *size;
  if (n <= 1023) return std::to_string(n) + "B";
  // Rounds to the nearest KB: 1536 bytes give (1536 + 512) / 1024 = 2KB, and 1048575 bytes still
  // read 1024KB.
  if (n < 1048576) return std::to_string((n + 512) / 1024) + "KB";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fMB", static_cast<double>(n) / 1048576.0);
  return buf;
}

std::optional<std::string> parse_chip_label(std::string_view line) {
  line = utf8::trim(line);
  for (std::string_view prefix : {std::string_view("◇ Image · "), std::string_view("◇ image · ")}) {
    if (!line.starts_with(prefix)) continue;
    std::string_view rest = line.substr(prefix.size());
    // Cuts at the first separator, so a name that itself holds " · " comes back shortened. With no
    // separator, find gives npos and the whole rest is the name.
    rest = utf8::trim(rest.substr(0, rest.find(" · ")));
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }
  return std::nullopt;
}

std::optional<Affordance> chip_affordance_at(std::string_view line, std::size_t column) {
  static constexpr std::array<std::pair<std::string_view, Affordance>, 4> kLabels{{
      {"[preview]", Affordance::Preview},
      {"[预览]", Affordance::Preview},
      {"[path]", Affordance::Path},
      {"[路径]", Affordance::Path},
  }};
  for (const auto& [label, affordance] : kLabels) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos) continue;
    // find counts bytes but `column` counts characters, and "◇" or a Chinese label takes several
    // bytes each.
    const std::size_t start = utf8::char_count(line.substr(0, at));
    if (column >= start && column < start + utf8::char_count(label)) return affordance;
  }
  return std::nullopt;
}

std::vector<std::string> open_path_command(std::string_view path) {
#ifdef __APPLE__
  std::vector<std::string> argv{"open"};
#else
  std::vector<std::string> argv{"xdg-open"};
#endif
  argv.push_back(path.starts_with('/') ? std::string(path) : "./" + std::string(path));
  return argv;
}

}  // namespace image_chip
