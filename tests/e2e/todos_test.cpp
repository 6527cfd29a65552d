// The todo views in a real terminal: Ctrl+T shows the board under the
// header, then the Todos pane beside the journal, then folds both away.

#include <sstream>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class Todos : public TuiTest {};

const std::string kScript =
    std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
    R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})" + "\n" +
    R"({"v":"ui/v1","dir":"a2p","type":"todos.snapshot","payload":{"lines":["◼ write docs","▶ implement","◻ test"],"completed":1,"todoCount":3}})" +
    "\n";

}  // namespace

TEST_F(Todos, CtrlTShowsTheBoardThenThePaneThenNeither) {
  Session s(kScript, "--session", 100, 30, "QUORLE_PAGER_SHELL_LAYOUT=standard");
  ASSERT_TRUE(s.wait_screen("1/3 ›")) << s.screen();
  // The board's own marker for a done item: nothing else shows it.
  EXPECT_EQ(s.screen().find("✓ write docs"), std::string::npos) << s.screen();

  s.keys("C-t");
  ASSERT_TRUE(s.wait_screen("✓ write docs")) << s.screen();
  EXPECT_TRUE(s.wait_screen("todos board · Ctrl+T again for side pane")) << s.screen();
  EXPECT_TRUE(s.wait_screen("1/3 ▾")) << s.screen();

  s.keys("C-t");
  ASSERT_TRUE(s.wait_screen("todos 1/3 · Ctrl+T")) << s.screen();
  EXPECT_TRUE(s.wait_screen("── open ──")) << s.screen();
  EXPECT_NE(s.screen().find("✓ write docs"), std::string::npos) << "the board stays: " << s.screen();

  s.keys("C-t");
  ASSERT_TRUE(s.wait_screen("todos collapsed")) << s.screen();
  EXPECT_TRUE(s.wait([&] {
    const std::string screen = s.screen();
    return screen.find("✓ write docs") == std::string::npos && screen.find("── open ──") == std::string::npos;
  })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}
