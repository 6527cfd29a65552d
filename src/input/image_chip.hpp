#pragma once
// Image chips: the line a user turn carries in the journal for each image
// it sent ("◇ Image · shot.png · 2KB  [preview] [path]"), reading such a
// line back, and the command that opens an image in the desktop's viewer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace image_chip {

struct ImageChip {
  std::string path;
  std::string name;                   // the file name, or the whole path when it has none
  std::optional<std::uint64_t> size;  // bytes; none when the file cannot be read

  static ImageChip from_path(std::string_view path);
  // "◇ Image · " name " · " size "  [preview] [path]" (Chinese labels on request).
  std::string journal_line(bool chinese_labels) const;
};

// "512B", "2KB", "1.0MB"; "?" without a size.
std::string size_text(std::optional<std::uint64_t> size);

// The file name a chip line names; none for any other line.
std::optional<std::string> parse_chip_label(std::string_view line);

enum class Affordance : std::uint8_t { Preview, Path };
// The affordance label under the character index `column`, either language.
std::optional<Affordance> chip_affordance_at(std::string_view line, std::size_t column);

// The desktop opener's argument list: "xdg-open" ("open" on macOS) and the
// path, a relative one written "./name" so it never reads as an option.
std::vector<std::string> open_path_command(std::string_view path);

}  // namespace image_chip
