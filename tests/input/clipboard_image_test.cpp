/*
 * Tests how an image gets from the system clipboard into a private file, with stub scripts
 * standing in for the clipboard tools. The display variables decide which tools are considered, a
 * tool is asked for the types on offer, and its output is then saved under the working folder or,
 * failing that, under the configuration folder. The last test drives the background check, whose
 * answer reaches the model only through repeated refresh calls. Base64 decoding is tested on its
 * own.
 */
#include "input/clipboard_image.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/stub_tools.hpp"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::StubTools;
using test_support::TempDir;

namespace {

unsigned mode_of(const fs::path& p) {
  // The structure starts zeroed, so a path that cannot be read gives mode 0. lstat reports on a
  // link itself and not on its target.
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Folds result and error into one string, so a single table column can state either outcome.
std::string decoded(std::string_view text) {
  auto r = clipboard::base64_decode(text);
  return clipboard::base64_ok(r) ? std::get<0>(r) : "error: " + std::get<1>(r);
}

const std::map<std::string, std::string> kWayland{{"WAYLAND_DISPLAY", "w"}};
const std::map<std::string, std::string> kBoth{{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}};

// Imitates wl-paste for both uses: asked for types it offers text and PNG, and asked with -t it
// writes a few bytes starting with octal 211.
constexpr const char* kWaylandImage =
    "case \"$1\" in --list-types) printf 'text/plain\\nimage/png\\n' ;; -t) printf '\\211PNG data' ;; esac";

}  // namespace

TEST(Base64Decode, GroupsPaddingWhiteSpaceAndErrors) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QQ==QUJD", "AABC"},  // "=" may end any group
      {"QU\r\nJD \t", "ABC"},
      {"", "error: invalid base64 length"},
      {"QUJ", "error: invalid base64 length"},
      {"QU!D", "error: invalid base64 character"},
      {"=QUJ", "error: invalid base64 character"},
      {"QUJ-", "error: invalid base64 character"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.in), c.out) << c.in;
  // The two last symbols of the alphabet, 62 and 63 in turn, give the bits 11111011 11111111
  // 10111111, which are the bytes fb ff bf.
  EXPECT_EQ(decoded("+/+/"), std::string("\xfb\xff\xbf"));
}

TEST(ClipboardImageTools, TheDisplayServersChooseTheTools) {
  StubTools none;
  EXPECT_TRUE(clipboard::image_tools().empty());
  EXPECT_FALSE(clipboard::clipboard_has_image());
  StubTools both(kBoth);
  // No stub is installed at this point, yet two tools are listed: the list depends on the
  // environment alone, with Wayland before X11.
  const auto tools = clipboard::image_tools();
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].list_types, (std::vector<std::string>{"wl-paste", "--list-types"}));
  EXPECT_EQ(tools[1].save_png, (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}));
}

TEST(ClipboardImageTools, HasImageAsksTheToolByArgumentVector) {
  StubTools stubs(kBoth);
  // No wl-paste installed: the X11 tool answers.
  stubs.stub("xclip", "printf 'TARGETS\\nUTF8_STRING\\nimage/png\\n'");
  EXPECT_TRUE(clipboard::clipboard_has_image());
  EXPECT_EQ(stubs.calls("xclip"), "[-selection][clipboard][-t][TARGETS][-o]\n");
  // Wayland first; only text on offer.
  stubs.stub("wl-paste", "printf 'text/plain\\n'");
  // The xclip stub would still offer an image, so the false answer shows that the first tool able
  // to run decides.
  EXPECT_FALSE(clipboard::clipboard_has_image());
  EXPECT_EQ(stubs.calls("wl-paste"), "[--list-types]\n");
  // A failing tool has no image.
  stubs.stub("wl-paste", "printf 'image/png\\n'; exit 1");
  // The type was printed before the failure, so the exit code must count for more than the output.
  EXPECT_FALSE(clipboard::clipboard_has_image());
}

TEST(ClipboardImageSave, APrivateFileInTheAttachmentsFolder) {
  StubTools stubs(kWayland);
  stubs.stub("wl-paste", kWaylandImage);
  TempDir cwd;
  const auto saved = clipboard::try_save_clipboard_image(cwd.str(), clipboard::image_tools());
  ASSERT_TRUE(saved.ok()) << saved.error;
  // Saving asks straight for the PNG and does not list the types first.
  EXPECT_EQ(stubs.calls("wl-paste"), "[-t][image/png]\n");
  // The temporary folder may itself be reached through a link, so the expected path is resolved
  // before it is compared.
  const fs::path folder = fs::canonical(cwd.root) / ".quorle" / "attachments";
  EXPECT_EQ(fs::path(saved.path).parent_path(), folder);
  EXPECT_TRUE(fs::path(saved.path).filename().string().starts_with("clipboard-"));
  EXPECT_EQ(fs::path(saved.path).extension(), ".png");
  EXPECT_EQ(read_file(saved.path), "\211PNG data");
  EXPECT_EQ(mode_of(saved.path), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(ClipboardImageSave, FailuresReadAsNoImage) {
  TempDir cwd;
  const fs::path folder = cwd.root / ".quorle" / "attachments";
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"exit 1", "no image on system clipboard"},
      {"exit 0", "no image on system clipboard"},  // "succeeded" without an image
      {"/usr/bin/head -c 15000001 /dev/zero", "clipboard image empty or too large"},
  };
  for (const auto& c : cases) {
    StubTools stubs(kWayland);
    stubs.stub("wl-paste", c.body);
    const auto saved = clipboard::try_save_clipboard_image(cwd.str(), clipboard::image_tools());
    EXPECT_EQ(saved.error, c.error) << c.body;
  }
  // The display variable is set but no tool is installed, which must read the same as a clipboard
  // without an image.
  StubTools no_tool(kWayland);
  EXPECT_EQ(clipboard::try_save_clipboard_image(cwd.str(), clipboard::image_tools()).error,
            "no image on system clipboard");
  // All cases share one working folder. It may have been created along the way, but no failed save
  // may leave a file in it.
  EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
}

TEST(ClipboardImageSave, ALinkedFolderIsNotFollowedAndNamesNeverClash) {
  StubTools stubs(kWayland);
  stubs.stub("wl-paste", kWaylandImage);
  TempDir cwd, elsewhere, config;
  ::setenv("QUORLE_CONFIG_DIR", config.str().c_str(), 1);
  fs::create_directories(cwd.root / ".quorle");
  // The link sits exactly where the attachments folder belongs. The save must leave its target
  // empty, go to the configuration folder instead and give a reason.
  fs::create_directory_symlink(elsewhere.root, cwd.root / ".quorle" / "attachments");
  const auto saved = clipboard::try_save_clipboard_image(cwd.str(), clipboard::image_tools());
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_TRUE(fs::is_empty(elsewhere.root));
  EXPECT_EQ(fs::path(saved.path).parent_path(), fs::canonical(config.root) / "attachments");
  EXPECT_FALSE(saved.fallback_reason.empty());
  // Two saves in one millisecond keep both files.
  fs::remove(cwd.root / ".quorle" / "attachments");
  // Passing the same name twice forces the clash without depending on the clock. The second file
  // gets "-1" added and the first keeps its content.
  const auto a = paste_spill::save_private_file(cwd.str(), "attachments", "clipboard-1", "png", "one");
  const auto b = paste_spill::save_private_file(cwd.str(), "attachments", "clipboard-1", "png", "two");
  ::unsetenv("QUORLE_CONFIG_DIR");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(fs::path(a.path).filename(), "clipboard-1.png");
  EXPECT_EQ(fs::path(b.path).filename(), "clipboard-1-1.png");
  EXPECT_EQ(read_file(a.path), "one");
}

TEST(ClipboardImagePresence, CheckedInTheBackgroundAtMostEveryTwoSeconds) {
  StubTools stubs(kWayland);
  stubs.stub("wl-paste", kWaylandImage);
  auto m = frozen_model();
  m.screen = Screen::Session;
  const auto settle = [&] {
    // The answer arrives from a worker; later calls copy it in.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline runs on real time, because the worker does, while the model's own clock moves
    // only when the test advances it.
    while (std::chrono::steady_clock::now() < end) {
      clipboard::refresh_clipboard_image_presence(m);
      // Waits for both the recorded call and the copied answer, as the tool may have run before
      // the model learns of it.
      if (stubs.calls("wl-paste").size() > 0 && m.clipboard_image_cached) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  settle();
  EXPECT_TRUE(m.clipboard_image_cached);
  const std::string asked = stubs.calls("wl-paste");
  // Within two seconds nobody asks again, whatever the clipboard holds now.
  stubs.stub("wl-paste", "exit 1");
  m.clock.advance(std::chrono::milliseconds(1900));
  clipboard::refresh_clipboard_image_presence(m);
  // Gives a worker that was started too early enough real time to show up in the call record.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stubs.calls("wl-paste"), asked);
  EXPECT_TRUE(m.clipboard_image_cached);
  // Later the next check finds it gone.
  m.clock.advance(std::chrono::milliseconds(200));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // In all 2.1 seconds have now passed on the model's clock, so a new check is due. The old answer
  // stays until the worker's result is copied in, hence the loop.
  while (m.clipboard_image_cached && std::chrono::steady_clock::now() < end) {
    clipboard::refresh_clipboard_image_presence(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(m.clipboard_image_cached);
}
