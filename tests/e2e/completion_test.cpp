// Completion in a real terminal: slash commands and @paths offered while
// typing, accepted with Tab or Enter.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Completion : public TuiTest {};

namespace {

std::vector<nlohmann::json> payloads(const Session& s, const std::string& type) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j["type"] == type) out.push_back(j["payload"]);
  return out;
}

}  // namespace

TEST_F(Completion, SlashAndPathRowsAreOfferedAndAccepted) {
  Session s(std::string(HELLO_LINE) + "\n", "--session", 100, 30);
  // The pager runs in the session's folder: that is the project it completes in.
  write_file(s.dir() / "src" / "main.cpp", "int main() {}\n");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();

  s.keys("-l /he");
  ASSERT_TRUE(s.wait_screen(" /  1  ·  ↑↓ enter  esc ")) << s.screen();
  EXPECT_NE(s.screen().find("▎ /help"), std::string::npos) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("↑↓ enter  esc") == std::string::npos; })) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("Slash commands (native pager)")) << s.screen();

  s.keys("-l " + shell_quote("look at @src/ma"));
  ASSERT_TRUE(s.wait_screen("▎ @src/main.cpp")) << s.screen();
  s.keys("Enter");  // writes the path in; sends nothing
  ASSERT_TRUE(s.wait([&] { return s.screen().find("▎ @src/main.cpp") == std::string::npos; })) << s.screen();
  s.keys("-l please");
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return !payloads(s, "session.prompt").empty(); })) << s.screen();
  EXPECT_EQ(payloads(s, "session.prompt")[0]["text"], "look at @src/main.cpp please");
  EXPECT_TRUE(payloads(s, "slash.command").empty());
  s.keys("C-q");
  s.keys("C-q");
  s.expect_terminal_restored();
}

TEST_F(Completion, PathRowsOpenFoldersAndSendTheNamesShown) {
  Session s(std::string(HELLO_LINE) + "\n", "--session", 100, 30);
  write_file(s.dir() / "docs" / "guide.md", "# guide\n");
  write_file(s.dir() / "my notes.txt", "notes\n");
  // Names no draft can carry: a line feed, and an escape sequence that
  // would set the window title.
  write_file(s.dir() / "my\nfeed.txt", "x");
  write_file(s.dir() / "my\x1b]0;owned\x07.txt", "x");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();

  // Tab on a folder goes into it: the list stays open on what it holds.
  s.keys("-l " + shell_quote("read @doc"));
  ASSERT_TRUE(s.wait_screen("▎ @docs/  dir")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("▎ @docs/guide.md")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("▎ @docs/guide.md") == std::string::npos; })) << s.screen();

  // A name with a blank goes in as the engine reads it; the others are not offered.
  s.keys("-l " + shell_quote("and @my"));
  ASSERT_TRUE(s.wait_screen("▎ @my\\ notes.txt")) << s.screen();
  EXPECT_EQ(s.screen().find("feed.txt"), std::string::npos) << s.screen();
  EXPECT_EQ(s.screen().find("owned"), std::string::npos) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("▎ @my\\ notes.txt") == std::string::npos; })) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return !payloads(s, "session.prompt").empty(); })) << s.screen();
  EXPECT_EQ(payloads(s, "session.prompt")[0]["text"], "read @docs/guide.md and @my\\ notes.txt");
  s.quit();
  s.expect_terminal_restored();
}
