/*
 * Checks the one-line label that stands for an image, in both directions: a file's name and size
 * go out as journal text, and the name and the clickable columns are read back from such text. The
 * last test covers the command that opens a path, where a leading dash must not reach the opener
 * as an option.
 */
#include "input/image_chip.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/files.hpp"

using image_chip::Affordance;
using test_support::TempDir;
using test_support::write_file;

// The unit is chosen from the byte count before rounding: 1536 / 1024 = 1.5 becomes 2KB, and
// 1048575, one byte short of a megabyte, stays in KB and rounds to 1024KB.
TEST(ImageChip, SizeTexts) {
  const struct {
    std::optional<std::uint64_t> size;
    const char* text;
  } cases[] = {
      {0, "0B"},           {1023, "1023B"},    {1024, "1KB"},      {1536, "2KB"},
      {1048575, "1024KB"}, {1048576, "1.0MB"}, {5767168, "5.5MB"}, {std::nullopt, "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(image_chip::size_text(c.size), c.text);
}

TEST(ImageChip, JournalLinesFromFiles) {
  TempDir dir;
  write_file(dir.root / "shot.png", std::string(1536, 'x'));
  const auto chip = image_chip::ImageChip::from_path((dir.root / "shot.png").string());
  EXPECT_EQ(chip.name, "shot.png");
  EXPECT_EQ(chip.journal_line(false), "◇ Image · shot.png · 2KB  [preview] [path]");
  EXPECT_EQ(chip.journal_line(true), "◇ Image · shot.png · 2KB  [预览] [路径]");
  EXPECT_EQ(image_chip::ImageChip::from_path((dir.root / "gone.png").string()).journal_line(false),
            "◇ Image · gone.png · ?  [preview] [path]");
}

TEST(ImageChip, LabelsAndAffordancesReadBack) {
  EXPECT_EQ(image_chip::parse_chip_label("  ◇ Image · shot.png · 2KB  [preview] [path]"), "shot.png");
  EXPECT_EQ(image_chip::parse_chip_label("◇ image · a b.png"), "a b.png");
  EXPECT_EQ(image_chip::parse_chip_label("◇ Image ·  · 2KB"), std::nullopt);
  EXPECT_EQ(image_chip::parse_chip_label("◇ shell · exit 0"), std::nullopt);

  const std::string en = "◇ Image · a.png · 1KB  [preview] [path]";
  // Columns count characters from zero. [preview] covers 23 to 31, the space at 32 hits nothing,
  // and [path] covers 33 to 38.
  const std::size_t preview = 23;  // characters before "[preview]"
  const struct {
    std::size_t col;
    std::optional<Affordance> hit;
  } cases[] = {
      {preview - 1, std::nullopt},        {preview, Affordance::Preview},
      {preview + 8, Affordance::Preview}, {preview + 9, std::nullopt},
      {preview + 10, Affordance::Path},   {preview + 15, Affordance::Path},
      {preview + 16, std::nullopt},       {0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(image_chip::chip_affordance_at(en, c.col), c.hit) << c.col;
  // Chinese labels count by characters and are read in any session.
  const std::string zh = "◇ Image · a.png · 1KB  [预览] [路径]";
  // [预览] is four characters, 23 to 26, so 27 is the gap and [路径] begins at 28. Counting bytes or
  // screen cells would move these edges.
  EXPECT_EQ(image_chip::chip_affordance_at(zh, preview + 3), Affordance::Preview);
  EXPECT_EQ(image_chip::chip_affordance_at(zh, preview + 4), std::nullopt);
  EXPECT_EQ(image_chip::chip_affordance_at(zh, preview + 5), Affordance::Path);
}

TEST(ImageChip, TheOpenerNeverReadsAPathAsAnOption) {
  EXPECT_EQ(image_chip::open_path_command("/tmp/a b.png"), (std::vector<std::string>{"xdg-open", "/tmp/a b.png"}));
  EXPECT_EQ(image_chip::open_path_command("-rf.png"), (std::vector<std::string>{"xdg-open", "./-rf.png"}));
}
