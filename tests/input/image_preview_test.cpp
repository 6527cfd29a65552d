/*
 * Drives clicks on image chips in the journal and Enter on an image chip in the composer, and
 * checks which paths reach the opener, which are refused and what the status or toast says. The
 * fixture lays out a session folder, an outside folder and a stub xdg-open that logs its
 * arguments, so no viewer has to start. Because the opener runs on its own, its log and its
 * failure can arrive later than the click, so the tests wait for them.
 */
#include "input/image_preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "input/clipboard.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/stub_tools.hpp"

namespace fs = std::filesystem;
using test_support::StubTools;
using test_support::TempDir;
using test_support::write_file;

namespace {

// A session folder with an image, an image outside it, and a stub opener.
struct Preview : ::testing::Test {
  StubTools stubs;
  TempDir session, outside, config;
  model::AppModel m = frozen_model();
  // Built after config, whose folder its path lies in, and destroyed before it. It points the
  // clipboard at a plain file instead of a terminal.
  clipboard::ScopedTestSeam tty{(config.root / "tty").string(), std::chrono::milliseconds(2000)};

  Preview() {
    stubs.stub("xdg-open", "exit 0");
    write_file(session.root / "shot.png", "png");
    write_file(outside.root / "far.png", "png");
    write_file(config.root / "tty", "");
    // Resolved, so that paths made by in_session() match what the opener is expected to receive
    // even when the temporary folder is reached through a link.
    m.cwd = fs::canonical(session.root).string();
    m.screen = Screen::Session;
    m.locale = "en";
  }
  fs::path in_session(const char* name) const { return fs::path(m.cwd) / name; }
};

std::string chip(const std::string& name) { return "◇ Image · " + name + " · 3B  [preview] [path]"; }

// The character index of `label` in `line`, plus one.
std::size_t col_of(const std::string& line, const char* label) {
  // find() gives a byte offset, while columns count characters, so the loop skips UTF-8
  // continuation bytes (10xxxxxx). For the shot.png chip [preview] starts at character 25 and the
  // result is 26, inside the brackets. The label must occur in the line.
  const std::size_t at = line.find(label);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xc0) != 0x80) ++chars;
  return chars + 1;
}

}  // namespace

TEST_F(Preview, OnlyAttachedImagesOrImagesInTheSessionFolderOpen) {
  write_file(in_session("notes.txt"), "text");
  write_file(in_session("-lead.png"), "png");
  // The name looks local but the target is not, so the folder check has to work on the resolved
  // path.
  fs::create_symlink(outside.root / "far.png", in_session("link.png"));
  const struct {
    std::string line;
    const char* status;
  } cases[] = {
      {chip("shot.png"), "preview · "},
      {chip("-lead.png"), "preview · "},
      {chip("link.png"), "preview refused · not an attached image"},  // a link out of the folder
      {chip("../" + outside.root.filename().string() + "/far.png"), "preview refused · not an attached image"},
      {chip((outside.root / "far.png").string()), "preview refused · not an attached image"},  // an engine-named path
      {chip("notes.txt"), "preview refused · not an attached image"},
      {chip("gone.png"), "image chip · path not found"},
  };
  for (const auto& c : cases) {
    m.status.clear();
    // A refused click still returns true: the chip has taken it, and the reason goes to the
    // status, which is cleared first so that an earlier case cannot satisfy the check.
    EXPECT_TRUE(image_preview::handle_image_chip_click(m, c.line, col_of(c.line, "[preview]")));
    EXPECT_TRUE(m.status.starts_with(c.status)) << c.line << " → " << m.status;
  }
  // The opener got the real paths, each as one argument, never an option.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string all = stubs.wait_calls("xdg-open");
  while (std::count(all.begin(), all.end(), '\n') < 2 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    all = stubs.calls("xdg-open");
  }
  EXPECT_NE(all.find("[" + in_session("shot.png").string() + "]\n"), std::string::npos) << all;
  EXPECT_NE(all.find("[" + in_session("-lead.png").string() + "]\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("far.png"), std::string::npos) << all;
}

TEST_F(Preview, AnAttachedImageOutsideTheFolderOpens) {
  const std::string far = fs::canonical(outside.root / "far.png").string();
  // Attaching is what allows this path, as it lies outside the session folder. Cursor 6 is within
  // [Image #1], which starts at 4.
  m.note_pending_image(far);
  m.set_input_full("see [Image #1]");
  m.cursor = 6;
  EXPECT_TRUE(image_preview::try_composer_image_preview(m));
  EXPECT_EQ(m.status, "preview Image #1 · move cursor off chip to send");
  EXPECT_EQ(stubs.wait_calls("xdg-open"), "[" + far + "]\n");
  // Off the chip Enter is not taken.
  m.cursor = 2;
  EXPECT_FALSE(image_preview::try_composer_image_preview(m));
  // A chip whose file has gone still takes Enter and says so.
  fs::remove(far);
  m.cursor = 6;
  EXPECT_TRUE(image_preview::try_composer_image_preview(m));
  EXPECT_EQ(m.status, "preview failed · file missing");
  m.locale = "zh-CN";
  EXPECT_TRUE(image_preview::try_composer_image_preview(m));
  EXPECT_EQ(m.status, "预览失败 · 文件不存在");
}

// Without a viewer the click still says what happened: at once when the
// opener is missing, on the next loop pass when it gave up.
TEST_F(Preview, AnOpenerThatFailsIsReported) {
  const std::string line = chip("shot.png");
  stubs.stub("xdg-open", "exit 3");
  image_preview::take_opener_failure(m);  // nothing left from earlier tests
  EXPECT_TRUE(image_preview::handle_image_chip_click(m, line, col_of(line, "[preview]")));
  // The start succeeded, so the click reports a preview; exit status 3 is picked up later by
  // take_opener_failure(), which returns true once it has set the status.
  EXPECT_TRUE(m.status.starts_with("preview · ")) << m.status;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!image_preview::take_opener_failure(m) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m.status, "preview failed · xdg-open exited with status 3 · no image viewer?");
  EXPECT_FALSE(image_preview::take_opener_failure(m));  // said once

  fs::remove(stubs.root() / "bin" / "xdg-open");
  EXPECT_TRUE(image_preview::handle_image_chip_click(m, line, col_of(line, "[preview]")));
  EXPECT_EQ(m.status, "preview failed · xdg-open: No such file or directory · no image viewer?");
}

TEST_F(Preview, ClicksOutsideTheAffordancesAreLeftToSelection) {
  const std::string line = chip("shot.png");
  // Column 2 is on the chip but on neither label.
  EXPECT_FALSE(image_preview::handle_image_chip_click(m, line, 2));
  EXPECT_FALSE(image_preview::handle_image_chip_click(m, "plain text [preview]x", 0));
  // The journal's gutter before the chip does not hide it.
  const std::string gutter = "│ " + line;
  EXPECT_TRUE(image_preview::handle_image_chip_click(m, gutter, col_of(gutter, "[path]")));
  EXPECT_NE(m.toast.find("image path copied"), std::string::npos) << m.status;
}

TEST_F(Preview, PathCopiesEvenForADeletedFileFoundByAlias) {
  const std::string far = (outside.root / "far.png").string();
  // The chip carries a bare name that is not in the session folder; the alias supplies the full
  // path. Copying needs just that text, while the preview needs the file.
  m.path_aliases.push_back({"far.png", far});
  fs::remove(far);
  const std::string line = chip("far.png");
  EXPECT_TRUE(image_preview::handle_image_chip_click(m, line, col_of(line, "[path]")));
  EXPECT_NE(m.toast.find("image path copied"), std::string::npos) << m.status;
  EXPECT_TRUE(image_preview::handle_image_chip_click(m, line, col_of(line, "[preview]")));
  EXPECT_EQ(m.status, "preview failed · file missing");
}
