/*
 * Checks how the pager introduces itself and with which screen, chrome and status it starts.
 * Preparing a model combines environment variables, the argument list and a JSON configuration
 * under HOME. The tests that do so point HOME at a temporary directory first, so the configuration
 * of whoever runs them cannot change the result.
 */
#include "app/terminal_session.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/files.hpp"

using layout_metrics::ShellLayout;

TEST(TerminalSession, HelloNamesThePagerAndItsTenCapabilities) {
  // An exact text comparison works because the JSON library writes object keys in sorted order;
  // the capabilities are an array and keep the order they were given.
  EXPECT_EQ(app::hello_payload().dump(),
            R"({"caps":["journal","prompt","overview","live","select","fold","home","menu","sidechannel",)"
            R"("mouse_select_copy"],"name":"quorle-pager","role":"pager","version":"11.2.1"})");
}

TEST(TerminalSession, StartScreenAndMinimalSwitches) {
  struct Case {
    std::map<std::string, std::string> env;
    // A switch counts in the first position too, as the lone "--session" shows.
    std::vector<std::string> args;
    Screen screen;
    bool minimal;
    // With minimal on, its text replaces the one for the screen, even on Session.
    const char* status;
  } cases[] = {
      {{}, {"quorle-pager"}, Screen::Home, false, "↑↓ select · enter · n/r/w/c/q"},
      {{{"QUORLE_PAGER_SKIP_HOME", ""}}, {"quorle-pager"}, Screen::Session, false, "ready · type a task"},
      {{}, {"quorle-pager", "--skip-home"}, Screen::Session, false, "ready · type a task"},
      {{}, {"--session"}, Screen::Session, false, "ready · type a task"},
      {{{"QUORLE_PAGER_MINIMAL", " yes "}},
       {"quorle-pager"},
       Screen::Home,
       true,
       "minimal · Alt+T thinking · Ctrl+X shortcuts"},
      {{{"QUORLE_PAGER_MINIMAL", "2"}}, {"quorle-pager"}, Screen::Home, false, "↑↓ select · enter · n/r/w/c/q"},
      {{},
       {"quorle-pager", "-minimal", "--session"},
       Screen::Session,
       true,
       "minimal · Alt+T thinking · Ctrl+X shortcuts"},
  };
  for (const auto& c : cases) {
    test_support::TempDir home;
    auto env = c.env;
    env["HOME"] = home.str();
    env::ScopedFake fake(env);
    model::AppModel m;
    app::prepare_model(m, c.args);
    EXPECT_EQ(m.screen, c.screen) << c.args.back();
    EXPECT_EQ(m.minimal, c.minimal) << c.args.back();
    EXPECT_EQ(m.status, c.status) << c.args.back();
    EXPECT_FALSE(m.journal_focus);
    EXPECT_TRUE(m.follow_tail);
  }
}

TEST(TerminalSession, MinimalSwitchWinsOverTheConfiguration) {
  test_support::TempDir home;
  // The file asks for the opposite of the switch on both settings, so each expectation below shows
  // an override.
  test_support::write_file(home.root / ".quorle" / "pager-ui.json", R"({"compact":false,"shellLayout":"console"})");
  env::ScopedFake fake({{"HOME", home.str()}});
  model::AppModel m;
  app::prepare_model(m, {"quorle-pager", "--minimal"});
  EXPECT_TRUE(m.compact);
  EXPECT_TRUE(m.minimal);
  EXPECT_EQ(m.shell_layout, ShellLayout::Minimal);

  model::AppModel plain;
  app::prepare_model(plain, {"quorle-pager"});
  EXPECT_EQ(plain.shell_layout, ShellLayout::Console);  // the configuration applies without the switch
}
