// The request box in a real 80 x 24 terminal: a command whose lines read
// like the box's own rows, and that runs past the room the box has, shows
// in the quote gutter with a count of what is not shown; the box's rows and
// key line stay on screen, and PgDn brings the last line into view.

#include "support/p2a_capture.hpp"
#include "support/tui_session.hpp"

using namespace tui_e2e;

namespace {

class RequestBox : public TuiTest {};

// Lines a command could use to pass for the box: a chosen deny row, a
// choice and a key line, then more lines than an 80 x 24 box has room for.
std::string mimic_command() {
  std::string c = R"(git status\n 1 (○) Yes, proceed\n 3 (●) No, reject\n 2/3:select | Enter · y:yes · n:no)";
  for (int i = 1; i <= 10; ++i) c += "\\necho step " + std::to_string(i);
  return c + "\\nrm -rf ~/project";
}

}  // namespace

TEST_F(RequestBox, AMimicCommandStaysInItsGutterAndTheRowsStayOnScreen) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      R"({"v":"ui/v1","dir":"a2p","type":"permission.request","payload":{"requestId":"m-1","tool":"Bash",)"
      R"("summary":"Tidy the repository","input":{"command":")" +
      mimic_command() + "\"}}}\n@wait permission.respond\n";
  Session s(script, "--session", 80, 24);
  ASSERT_TRUE(s.wait_screen("┌ permission")) << s.screen();
  ASSERT_TRUE(s.wait_screen(" more rows · ")) << s.screen();
  const std::string box = s.screen();
  // The command's look-alike rows are inside the gutter; the box's own rows
  // and its key line are on screen.
  for (const char* row : {"│ ┃  1 (○) Yes, proceed", "│ ┃  3 (●) No, reject", "│ ┃  2/3:select | Enter",
                          "│ 1 (○) Yes, and don't ask", "│ 2 (●) Yes, proceed", "│ 3 (○) No, reject"})
    EXPECT_NE(box.find(row), std::string::npos) << row << "\n" << box;
  // The key line: the box's keys, or the key that turns to it.
  EXPECT_TRUE(box.find("│ 2/3:select | ") != std::string::npos || box.find("Tab") != std::string::npos) << box;
  EXPECT_EQ(box.find("rm -rf ~/project"), std::string::npos) << box;

  // Turned to once it has been read, the key line names the paging keys and
  // PgDn shows the last line; nothing was answered.
  ASSERT_TRUE(s.wait_screen("Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("PgDn/PgUp:scroll")) << s.screen();
  s.keys("PageDown PageDown PageDown");
  ASSERT_TRUE(s.wait_screen("rm -rf ~/project")) << s.screen();
  EXPECT_NE(s.screen().find(" rows above · PgUp shows them"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("│ 3 (○) No, reject"), std::string::npos) << s.screen();
  for (const auto& j : s.p2a()) EXPECT_NE(j.value("type", ""), "permission.respond") << j.dump();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
}
