// Ctrl+Q twice, a tenth of a second apart, quits while the engine keeps the
// pager busy: the keys are timed as they come, not as the frames that take
// them are done. Skipped where tmux is missing.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class QuitChord : public TuiTest {};

namespace {

// A turn that keeps streaming: more lines than the test will ever wait for.
std::string flood_of_deltas() {
  return greeted() + ev("agent.running", nlohmann::json::object()) +
         "@repeat 400000 " +
         ev("assistant.delta", {{"blockId", "as-1"}, {"text", "streamed line {n} of a long answer\n"}});
}

// One answer of several MiB on a single line, then the turn keeps streaming.
std::string huge_block() {
  std::string text;
  while (text.size() < (4u << 20)) text += "a long unbroken answer that wraps over many rows ";
  return greeted() + ev("agent.running", nlohmann::json::object()) +
         ev("assistant.final", {{"blockId", "as-0"}, {"text", text}}) + "@repeat 400000 " +
         ev("assistant.delta", {{"blockId", "as-1"}, {"text", "streamed line {n} of a long answer\n"}});
}

}  // namespace

TEST_F(QuitChord, TwoPressesATenthOfASecondApartQuitABusyPager) {
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"a flood of deltas", flood_of_deltas()},
      {"a huge block, then a flood", huge_block()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.script, "--session");
    ASSERT_TRUE(s.wait_screen("of a long answer")) << s.screen();
    // tmux keeps the beat between the keys, however slow the machine.
    s.press({"C-q", "C-q"}, 100ms);
    s.expect_terminal_restored();
    EXPECT_EQ(s.file("status"), "0\n");
    const auto types = s.p2a_types();
    EXPECT_NE(std::find(types.begin(), types.end(), "ui.quit"), types.end());
  }
}
