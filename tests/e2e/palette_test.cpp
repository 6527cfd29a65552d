// The command palette and the pickers' filters in a real terminal: "?" opens
// the palette only where nothing is being typed, and inside a filter every
// letter is text. Skipped where tmux is missing.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Palette : public TuiTest {};

namespace {

const std::string kEnglish = std::string(HELLO_LINE) +
                             "\n"
                             R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})"
                             "\n@wait ui.ready\n";

bool palette_shown(const Session& s) { return s.screen().find("Command palette") != std::string::npos; }

void quit(Session& s) {
  s.quit();
  s.expect_terminal_restored();
}

}  // namespace

TEST_F(Palette, QuestionMarkOpensItOnAnEmptyDraftAndIsTypedIntoText) {
  Session s(kEnglish, "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();

  // Prompt focus, empty draft.
  s.keys("?");
  ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] { return !palette_shown(s); })) << s.screen();

  // With words in the draft it is one more character.
  s.keys("-l " + shell_quote("why"));
  ASSERT_TRUE(s.wait_screen("❯ why")) << s.screen();
  s.keys("?");
  ASSERT_TRUE(s.wait_screen("❯ why?")) << s.screen();
  EXPECT_FALSE(palette_shown(s)) << s.screen();
  s.keys("C-u");
  ASSERT_TRUE(s.wait_screen("draft cleared · Ctrl+U")) << s.screen();

  // Journal focus.
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback · Tab/Esc → prompt")) << s.screen();
  s.keys("?");
  ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] { return !palette_shown(s); })) << s.screen();

  // Over the open dashboard, which would otherwise print its own help.
  s.keys("C-b");
  ASSERT_TRUE(s.wait_screen("Dashboard · j/k · Enter")) << s.screen();
  s.keys("?");
  ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
  EXPECT_EQ(s.screen().find("dashboard help"), std::string::npos) << s.screen();
  quit(s);
}

TEST_F(Palette, ItsFilterTakesEveryLetterAndCtrlPClosesIt) {
  Session s(kEnglish, "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("C-p");
  ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
  // j, k, e and g are letters here, not keys.
  s.keys("-l keyboard");
  ASSERT_TRUE(s.wait_screen("filter: keyboard▌")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("Esc close · /keys full reference")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("Keyboard shortcuts") == std::string::npos; })) << s.screen();

  s.keys("C-p");
  ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
  s.keys("-l ge");
  ASSERT_TRUE(s.wait_screen("filter: ge▌")) << s.screen();
  // The chord that opened the palette closes it; it never types its letter.
  s.keys("C-p");
  ASSERT_TRUE(s.wait([&] { return !palette_shown(s); })) << s.screen();
  EXPECT_EQ(s.screen().find("gep"), std::string::npos) << s.screen();
  quit(s);
}

TEST_F(Palette, TheResumePickerNamesAProjectKeyThatWorks) {
  Session s(kEnglish, "");
  ASSERT_TRUE(s.wait([&] { return !s.p2a().empty() && s.p2a().back()["type"] == "ui.action"; })) << s.screen();
  s.keys("r");
  ASSERT_TRUE(s.wait_screen("Ctrl+P switch project")) << s.screen();
  // A plain p is the start of a search, as every other letter is.
  s.keys("p");
  ASSERT_TRUE(s.wait_screen(" / p▌")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("Ctrl+P switch project")) << s.screen();
  s.keys("C-p");
  ASSERT_TRUE(s.wait_screen("Run Quorle in a project directory?")) << s.screen();
  quit(s);
}
