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
