/*
 * Pins down the values an AppModel has right after construction and the way environment variables
 * change them. Models are built under a fake environment, so the settings of the machine that runs
 * the tests play no part. The remaining tests cover settings applied by section and key,
 * bounds-checked access to blocks, and the copying of JSON inside permission records.
 */
#include "model/model.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"

using model::AppModel;

namespace {

// A model built with no environment at all.
AppModel fresh_model(std::map<std::string, std::string> vars = {}) {
  // The fake has to exist before the model is constructed, because the constructor reads the
  // environment. It ends when this function returns, and the model keeps what it has read.
  env::ScopedFake fake(std::move(vars));
  return AppModel();
}

}  // namespace

TEST(ModelDefaults, FlagsThatShapeTheFirstFrame) {
  const AppModel m = fresh_model();
  struct Case {
    const char* name;
    bool value;
    bool expected;
  } cases[] = {
      {"follow_tail", m.follow_tail, true},
      {"journal_focus", m.journal_focus, false},
      {"tier_filter", m.tier_filter, true},
      {"compact", m.compact, true},
      {"density_verbose", m.density_verbose, false},
      {"show_thinking", m.show_thinking, true},
      {"show_timestamps", m.show_timestamps, true},
      {"page_flip_on_send", m.page_flip_on_send, true},
      {"sticky_user_headers", m.sticky_user_headers, true},
      {"combine_queued", m.combine_queued, true},
      {"feedback", m.feedback, true},
      {"minimal", m.minimal, false},
      {"running", m.running, false},
      {"panel_open", m.panel_open(), false},
      {"headless", m.headless, false},
  };
  // The name goes into the failure message, since the comparison alone would only show two
  // booleans.
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(ModelDefaults, ValuesOtherPartsRelyOn) {
  const AppModel m = fresh_model();
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.width, 80);
  EXPECT_EQ(m.height, 24);
  EXPECT_EQ(m.locale, "zh-CN");
  EXPECT_EQ(m.density_preset, "balanced");
  EXPECT_EQ(m.scroll_speed, 50);
  EXPECT_EQ(m.scroll_mode, "auto");
  EXPECT_EQ(m.max_thoughts_width, 120);
  EXPECT_EQ(m.shell_layout, layout_metrics::ShellLayout::Minimal);
  EXPECT_EQ(m.parked_send, model::ParkedSend::None);
  // The version and the changelog are compared literally, so a change to either in the model needs
  // the same change here.
  EXPECT_EQ(m.home_version, "11.2.1");
  // This stops the test when the count is wrong, so index 3 is never read past the end.
  ASSERT_EQ(m.changelog_lines.size(), 4u);
  EXPECT_EQ(m.changelog_lines[3], "9.x · Provider routes · verified delivery · plan/verify");
  EXPECT_TRUE(m.route == model_route::RouteStatus{});
  // These texts belong to the default locale zh-CN and have to change with it.
  EXPECT_EQ(m.home_texts.home_question, "从哪里开始？");
  EXPECT_EQ(m.home_texts.dashboard_hint, "工人/后台/goal · Ctrl+\\");
  EXPECT_EQ(m.plan_workbench.tool_call_id, "plan-present");
  EXPECT_EQ(m.plan_workbench.source, "inline");
  EXPECT_EQ(m.plan_workbench.next_comment_id, 1u);
  EXPECT_EQ(m.scroll_accel.carry_dir, 2);
  EXPECT_EQ(m.scroll_accel.flush_every, std::chrono::milliseconds(16));
  EXPECT_FALSE(m.scroll_accel.stream.has_value());
  EXPECT_TRUE(m.panel.id.empty());
  EXPECT_TRUE(m.anim == animation::AnimConfig{});
}

TEST(ModelDefaults, ProcessWideStatics) {
  // Other tests may have taken prompt ids; the counter never starts below 1.
  EXPECT_GE(model::PROMPT_ID_SEQ.load(), 1u);
  // The flag is shared by the whole process, so a test that turns it off has to turn it on again.
  EXPECT_TRUE(model::MOUSE_CAPTURE_ACTIVE.load());
}

TEST(ModelDefaults, TerminalProfileComesFromTheEnvironment) {
  using scroll_input::TerminalProfile;
  struct Case {
    std::map<std::string, std::string> vars;
    TerminalProfile expected;
  } cases[] = {
      {{}, TerminalProfile::Generic},
      {{{"TERM_PROGRAM", "vscode"}}, TerminalProfile::EditorEmbedded},
      {{{"TERM_PROGRAM", "Cursor"}}, TerminalProfile::EditorEmbedded},
      {{{"TERM_PROGRAM", "ghostty"}}, TerminalProfile::Ghostty},
      {{{"TERM_PROGRAM", "iTerm.app"}}, TerminalProfile::ItermWezterm},
      {{{"TERM_PROGRAM", "WezTerm"}}, TerminalProfile::ItermWezterm},
      {{{"TERM_PROGRAM", "Apple_Terminal"}}, TerminalProfile::AppleTerminal},
      {{{"TERM_PROGRAM", "tmux"}, {"TERM", "xterm-ghostty"}}, TerminalProfile::Xterm},
      {{{"TERM", "xterm-ghostty"}}, TerminalProfile::Ghostty},
      {{{"TERM_PROGRAM", ""}, {"TERM", "xterm-ghostty"}}, TerminalProfile::Ghostty},
      {{{"TERM_PROGRAM", "\xff\xfe"}, {"TERM", "xterm"}}, TerminalProfile::Xterm},  // not UTF-8: absent
      {{{"TERM", "vt100"}}, TerminalProfile::Generic},
  };
  for (const auto& c : cases) {
    // TERM_PROGRAM decides first when it has a usable value. With "tmux" there, TERM
    // "xterm-ghostty" gives only Xterm; with TERM_PROGRAM empty or unset, the same TERM gives
    // Ghostty.
    const AppModel m = fresh_model(c.vars);
    // A dash labels the cases that leave TERM_PROGRAM unset.
    EXPECT_EQ(m.terminal_profile, c.expected) << (c.vars.count("TERM_PROGRAM") ? c.vars.at("TERM_PROGRAM") : "-");
  }
}

TEST(ModelDefaults, AnimationSettingsFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* value;
    std::uint32_t fps;
    std::uint32_t wave_rows;
    float dim_accent;
    bool title_spinner;
  } cases[] = {
      {"QUORLE_PAGER_ANIM_FPS", "0", 1, 32, 0.5f, true},
      {"QUORLE_PAGER_ANIM_FPS", "500", 60, 32, 0.5f, true},
      {"QUORLE_PAGER_ANIM_FPS", " +30 ", 30, 32, 0.5f, true},
      {"QUORLE_PAGER_ANIM_FPS", "-5", 24, 32, 0.5f, true},
      {"QUORLE_PAGER_ANIM_FPS", "2.5", 24, 32, 0.5f, true},
      {"QUORLE_PAGER_ANIM_FPS", "99999999999", 24, 32, 0.5f, true},  // beyond 32 bits
      {"QUORLE_PAGER_WAVE_ROWS", "2", 24, 4, 0.5f, true},
      {"QUORLE_PAGER_WAVE_ROWS", "1000", 24, 128, 0.5f, true},
      {"QUORLE_PAGER_DIM_ACCENT", "1.7", 24, 32, 1.0f, true},
      {"QUORLE_PAGER_DIM_ACCENT", "-0.2", 24, 32, 0.0f, true},
      {"QUORLE_PAGER_DIM_ACCENT", "nan", 24, 32, 0.5f, true},
      {"QUORLE_PAGER_TITLE_SPINNER", "OFF", 24, 32, 0.5f, false},
      {"QUORLE_PAGER_TITLE_SPINNER", "maybe", 24, 32, 0.5f, true},
  };
  for (const auto& c : cases) {
    // One variable is set at a time, so the other three checks show that it touches no setting but
    // its own.
    const AppModel m = fresh_model({{c.name, c.value}});
    // Numbers that parse are clamped to 1 through 60: 0 becomes 1 and 500 becomes 60. Text that
    // does not parse as an unsigned 32-bit number keeps the default, so "-5" gives 24 and not 1.
    EXPECT_EQ(m.anim.fps, c.fps) << c.name << "=" << c.value;
    // Wave rows are clamped to 4 through 128, with 32 as the default.
    EXPECT_EQ(m.anim.wave_rows, c.wave_rows) << c.name << "=" << c.value;
    // The value is clamped to 0 through 1. NaN cannot be ordered against those bounds, so it
    // counts as invalid and keeps 0.5.
    EXPECT_FLOAT_EQ(m.anim.dim_accent, c.dim_accent) << c.name << "=" << c.value;
    // Words are read in any letter case, and an unknown one such as "maybe" leaves the spinner on.
    EXPECT_EQ(m.anim.title_spinner, c.title_spinner) << c.name << "=" << c.value;
  }
  const AppModel off = fresh_model({{"QUORLE_PAGER_PROGRESS_BAR", "no"}});
  EXPECT_FALSE(off.anim.progress_bar);
}

TEST(ModelDefaults, AnimationSettingSections) {
  animation::AnimConfig cfg;
  // The same key means something only within its section, so the calls differ in section as well
  // as in key.
  animation::apply_setting(cfg, "scrollback.display", "dim_accent", "0.25");
  animation::apply_setting(cfg, "scrollback.display", "fps", "10");  // only dim_accent is read there
  animation::apply_setting(cfg, "other", "fps", "10");
  // Setting names differ from field names: title_bar controls title_spinner, and tab_progress
  // controls progress_bar.
  animation::apply_setting(cfg, "animation", "title_bar", "false");
  animation::apply_setting(cfg, "animation", "tab_progress", "0");
  EXPECT_FLOAT_EQ(cfg.dim_accent, 0.25f);
  // Neither attempt to set 10 counted, so the default of 24 is still there.
  EXPECT_EQ(cfg.fps, 24u);
  EXPECT_FALSE(cfg.title_spinner);
  EXPECT_FALSE(cfg.progress_bar);
}

TEST(ModelBlocks, StoredIndexesAreBoundsChecked) {
  AppModel m = fresh_model();
  m.push_system("one");
  EXPECT_NE(m.block_at(0), nullptr);
  // With one block, index 1 equals the size and is the first one out of range.
  EXPECT_EQ(m.block_at(1), nullptr);
  EXPECT_EQ(m.block_at(std::optional<std::size_t>{}), nullptr);
  // A stored index may outlive the block it named. Looking it up through block_at gives null, so
  // callers must test the pointer before using it.
  m.viewer_block = 5;
  EXPECT_EQ(m.block_at(m.viewer_block), nullptr);
}

TEST(ModelRecords, JsonValuesAreDeepCopies) {
  permission::PendingPermission a;
  EXPECT_TRUE(a.always_allow_hint);
  // A new record already holds a JSON null, so input can be dereferenced before a request fills
  // it.
  EXPECT_TRUE(a.input->is_null());
  a.input = nlohmann::json{{"command", "ls"}};
  // The copy needs its own JSON value. If both records shared one, writing "rm" through b would
  // change the command in a as well.
  permission::PendingPermission b = a;
  (*b.input)["command"] = "rm";
  EXPECT_EQ(a.input->at("command"), "ls");
  EXPECT_FALSE(a == b);
  // The move carries over the changed value; b is not read after this.
  permission::PendingPermission moved = std::move(b);
  EXPECT_EQ(moved.input->at("command"), "rm");
}
