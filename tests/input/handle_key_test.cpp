#include "input/handle_key.hpp"

#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using namespace std::chrono_literals;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;

namespace {

KeyEvent ctrl(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Ctrl}; }

}  // namespace

TEST(QuitChord, SecondPressWithinOneSecond) {
  model::AppModel m = frozen_model();
  input::handle_key(m, ctrl('Q'));
  EXPECT_EQ(m.status, "Ctrl+Q again to quit");
  m.clock.advance(1200ms);
  input::handle_key(m, ctrl('q'));
  EXPECT_FALSE(m.quit);  // late: a new first press
  m.clock.advance(900ms);
  input::handle_key(m, ctrl('q'));
  EXPECT_TRUE(m.quit);

  model::AppModel plain = frozen_model();
  plain.screen = Screen::Session;  // on the home screen q is the quit row's hotkey
  input::handle_key(plain, KeyEvent{KeyCode::Char('q')});
  input::handle_key(plain, KeyEvent{KeyCode::Char('q')});
  EXPECT_FALSE(plain.quit);
}

TEST(CtrlCLadder, ClearsThenCancelsThenQuits) {
  model::AppModel m = frozen_model();
  m.running = true;
  m.input = "half a thought";
  m.cursor = 4;
  input::handle_key(m, ctrl('c'));
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "draft cleared · Ctrl+C cancel turn · again quit");
  m.clock.advance(1s);
  input::handle_key(m, ctrl('c'));
  EXPECT_FALSE(m.running);
  EXPECT_EQ(m.status, "cancelled · back to dialogue · Ctrl+C again to quit");
  EXPECT_FALSE(m.quit);
  m.clock.advance(1900ms);
  input::handle_key(m, ctrl('c'));
  EXPECT_TRUE(m.quit);

  model::AppModel late = frozen_model();
  input::handle_key(late, ctrl('c'));
  EXPECT_EQ(late.status, "Ctrl+C again to quit");
  late.clock.advance(2s);
  input::handle_key(late, ctrl('c'));
  EXPECT_FALSE(late.quit);
  input::handle_key(late, KeyEvent{KeyCode::Char('C'), KeyModifiers::Ctrl | KeyModifiers::Shift});
  EXPECT_FALSE(late.quit);  // Shift+Ctrl+C is not the chord

  model::AppModel focused = frozen_model();
  focused.journal_focus = true;
  input::handle_key(focused, ctrl('c'));
  EXPECT_FALSE(focused.journal_focus);
  EXPECT_EQ(focused.status, "prompt · Ctrl+C again to quit");
}
