#include "render/animation.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "support/files.hpp"

using animation::AnimConfig;
using test_support::TempDir;
using test_support::write_file;

TEST(AnimConfig, SettingsFileThenEnvironment) {
  TempDir dir;
  write_file(dir.root / "pager.toml",
             "[animation]\n"
             "fps = 0            # clamps to 1\n"
             "wave_rows = \"500\"\n"
             "title_bar = off\r\n"
             "tab_progress = maybe\n"
             "[scrollback.display]\n"
             "dim_accent = 2.5\n"
             "fps = 30           # not read in this section\n");
  {
    env::ScopedFake fake({{"HOME", dir.str()}, {"QUORLE_CONFIG_DIR", dir.str()}});
    const AnimConfig cfg = AnimConfig::from_env();
    EXPECT_EQ(cfg.fps, 1u);
    EXPECT_EQ(cfg.wave_rows, 128u);
    EXPECT_FLOAT_EQ(cfg.dim_accent, 1.0f);
    EXPECT_FALSE(cfg.title_spinner);
    EXPECT_TRUE(cfg.progress_bar);  // unparsable: unchanged
  }
  {
    env::ScopedFake fake({{"HOME", dir.str()},
                          {"QUORLE_CONFIG_DIR", dir.str()},
                          {"QUORLE_PAGER_ANIM_FPS", " 90 "},
                          {"QUORLE_PAGER_TITLE_SPINNER", "yes"}});
    const AnimConfig cfg = AnimConfig::from_env();
    EXPECT_EQ(cfg.fps, 60u);
    EXPECT_TRUE(cfg.title_spinner);
    EXPECT_EQ(cfg.wave_rows, 128u);  // the file still applies
  }
}

TEST(AnimConfig, NoHomeReadsNoFile) {
  TempDir dir;
  write_file(dir.root / "pager.toml", "[animation]\nfps = 5\n");
  env::ScopedFake fake({{"QUORLE_CONFIG_DIR", dir.str()}});
  EXPECT_EQ(AnimConfig::from_env(), AnimConfig{});
}

TEST(TerminalTitle, SpinnerActivityAndDetail) {
  using animation::terminal_title_line;
  EXPECT_EQ(terminal_title_line(false, false, "", "sonnet", 3, true), "quorle · sonnet");
  EXPECT_EQ(terminal_title_line(false, false, "", "", 3, true), "quorle");
  EXPECT_EQ(terminal_title_line(true, false, "Running tool…", "", 0, true), "⠋ Running tool… · quorle");
  EXPECT_EQ(terminal_title_line(false, true, "", "haiku", 11, true), "⠙ Thinking… · haiku");
  EXPECT_EQ(terminal_title_line(true, false, "", "", 0, false), "quorle");
}

TEST(TerminalTitle, SequencesCarryNoControlCharacters) {
  EXPECT_EQ(animation::terminal_title_sequence("a\x1b]0;evil\x07"
                                               "b\u0085c"),
            "\x1b]0;a]0;evilbc\x07");
  EXPECT_EQ(animation::tab_progress_sequence(1, 250), "\x1b]9;4;1;100\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(3), "\x1b]9;4;3\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(9), "\x1b]9;4;0\x1b\\");
}
