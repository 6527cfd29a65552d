/*
 * Runs preference commands through the slash dispatcher and checks their four effects: the model
 * field, the status line, the "session.prefs" announcement and the preferences file. An
 * environment override sends that file to a temporary directory and must be in place before a
 * command runs, or the command would use another file. A missing file, a damaged one and a path
 * that can't be written are all covered. Changes to the model and their announcement do not depend
 * on the file being saved.
 */
#include "slash/preference_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using layout_metrics::ShellLayout;
using model::AppModel;
using test_support::P2aCapture;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// Flattens each message to its type, a space and the payload as text, so a whole exchange can be
// compared with a list of strings. Payload keys come out in alphabetical order, and expected texts
// must follow it.
std::vector<std::string> run(AppModel& m, std::string_view line) {
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    slash_dispatch::handle_slash(m, line);
  }
  std::vector<std::string> out;
  for (const auto& j : sent) out.push_back(j["type"].get<std::string>() + " " + j["payload"].dump());
  return out;
}

// Fixes the locale because the status texts depend on it.
AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.locale = "en";
  return m;
}

// The preferences file as JSON; null when it was not written.
nlohmann::json saved(const fs::path& p) {
  return fs::exists(p) ? nlohmann::json::parse(read_file(p)) : nlohmann::json();
}

}  // namespace

// Each row starts from the same fresh session, so a toggle's result shows the default it left:
// "/timestamps" ends off because timestamps start on. Aliases are announced under the main name,
// as with "/tl" and "/timeline". A word that isn't understood changes nothing and sends nothing:
// "/timeline maybe" does not toggle, although "/tl" without a word does. For layouts, case and
// extra words are ignored.
TEST(PreferenceCommands, ChangeTheModelPersistAndAnnounce) {
  struct Case {
    const char* line;
    // A function per case, because each command touches different fields and some must leave a
    // neighbouring field alone.
    std::function<bool(const AppModel&)> changed;
    const char* status;
    const char* payload;  // of "session.prefs"; empty: nothing sent
    // Compared as a whole, so a command may add no other keys to a new file. Most settings are
    // stored under two spellings. Null with a payload present marks a command that is announced
    // but not saved, such as "/verbose" or "/ml".
    nlohmann::json file;  // the preferences file afterwards (null: not written)
  } cases[] = {
      {"/fullscreen",
       [](const AppModel& m) { return m.shell_layout == ShellLayout::Standard; },
       "shell layout → standard",
       R"({"shellLayout":"standard","source":"/fullscreen"})",
       {{"shellLayout", "standard"}, {"shell_layout", "standard"}}},
      {"/minimal",
       [](const AppModel& m) { return m.shell_layout == ShellLayout::Minimal; },
       "shell layout → minimal",
       R"({"shellLayout":"minimal","source":"/minimal"})",
       {{"shellLayout", "minimal"}, {"shell_layout", "minimal"}}},
      {"/shell-layout STANDARD extra",
       [](const AppModel& m) { return m.shell_layout == ShellLayout::Standard; },
       "layout · Standard (standard) · change in settings",
       R"({"shellLayout":"standard","source":"/shell-layout"})",
       {{"shellLayout", "standard"}, {"shell_layout", "standard"}}},
      {"/shell-layout bogus", [](const AppModel& m) { return m.shell_layout == ShellLayout::Minimal; },
       "shell layout · standard | minimal | console", "", nullptr},
      {"/tl",
       [](const AppModel& m) { return m.show_timeline; },
       "timeline on · no turns yet",
       R"({"showTimeline":true,"source":"/timeline"})",
       {{"showTimeline", true}, {"show_timeline", true}}},
      {"/timeline off",
       [](const AppModel& m) { return !m.show_timeline; },
       "timeline off · no turns yet",
       R"({"showTimeline":false,"source":"/timeline"})",
       {{"showTimeline", false}, {"show_timeline", false}}},
      {"/timeline maybe", [](const AppModel& m) { return !m.show_timeline; }, "timeline off · no turns yet", "",
       nullptr},
      {"/snap_prompt",
       [](const AppModel& m) { return !m.page_flip_on_send; },
       "page flip off · send keeps scroll position",
       R"({"pageFlipOnSend":false,"source":"/page-flip"})",
       {{"pageFlipOnSend", false}, {"page_flip_on_send", false}}},
      {"/timestamps",
       [](const AppModel& m) { return !m.show_timestamps; },
       "timestamps off",
       R"({"showTimestamps":false,"source":"/timestamps"})",
       {{"showTimestamps", false}, {"show_timestamps", false}}},
      {"/verbose", [](const AppModel& m) { return m.density_verbose && m.density_preset == "verbose"; },
       "verbose on · Verbose", R"({"compact":false,"densityPreset":"verbose","source":"/verbose","verbose":true})",
       nullptr},
      {"/density", [](const AppModel& m) { return m.density_preset == "verbose"; },
       "density · Verbose · /density cycles Focused→Reading→Verbose",
       R"({"compact":false,"densityPreset":"verbose","source":"/density","verbose":true})", nullptr},
      // The density preset itself stays; only the announcement names one.
      {"/compact-mode",
       [](const AppModel& m) { return !m.compact && m.compact_user_set && m.density_preset == "balanced"; },
       "compact mode off",
       R"({"compact":false,"densityPreset":"verbose","source":"/compact-mode"})",
       {{"compactUserSet", true}, {"compact_mode", false}}},
      {"/vim",
       [](const AppModel& m) { return m.vim_mode; },
       "Vim scrollback on · j/k h/l e r",
       R"({"vimMode":true})",
       {{"vimMode", true}}},
      {"/ml", [](const AppModel& m) { return m.multiline; }, "multiline on · Enter newline · Alt+Enter send",
       R"({"multiline":true})", nullptr},
  };
  for (const auto& c : cases) {
    // A new directory per case; otherwise keys saved by an earlier command would show up in the
    // exact file comparison.
    TempDir dir;
    const fs::path prefs = dir.root / "pager-ui.json";
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", prefs.string()}});
    AppModel m = session();
    const std::vector<std::string> expected = std::string_view(c.payload).empty()
                                                  ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"session.prefs " + std::string(c.payload)};
    EXPECT_EQ(run(m, c.line), expected) << c.line;
    EXPECT_TRUE(c.changed(m)) << c.line;
    EXPECT_EQ(m.status, c.status) << c.line;
    EXPECT_EQ(saved(prefs), c.file) << c.line;
    EXPECT_FALSE(m.awaiting_slash);
  }
}

// A file that can't be parsed must not be replaced by a new one holding just the changed key,
// because the user's other settings in it would be lost.
TEST(PreferenceCommands, ADamagedPreferencesFileIsLeftAsItIs) {
  TempDir dir;
  const fs::path prefs = dir.root / "pager-ui.json";
  // The text breaks off after the comma, so it is not valid JSON, though a reader can still
  // recover the theme from it.
  write_file(prefs, R"({"theme": "mine",)");
  env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", prefs.string()}});
  for (const char* line : {"/minimal", "/vim", "/timestamps", "/compact-mode"}) {
    AppModel m = session();
    run(m, line);
    EXPECT_EQ(read_file(prefs), R"({"theme": "mine",)") << line;
  }
}

TEST(PreferenceCommands, ShellLayoutCyclesAndNamesTheLayoutInTheLocale) {
  TempDir dir;
  env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", (dir.root / "pager-ui.json").string()}});
  AppModel m = session();
  // The session starts at minimal, so three steps go once round and end where they began.
  for (const char* word : {"standard", "console", "minimal"}) {
    // Built and dumped the same way as the captured payload, so the key order agrees.
    const std::string payload = nlohmann::json{{"shellLayout", word}, {"source", "/shell-layout"}}.dump();
    EXPECT_EQ(run(m, "/shell-layout"), std::vector<std::string>{"session.prefs " + payload});
    EXPECT_EQ(layout_metrics::layout_word(m.shell_layout), word);
  }
  run(m, "/layout-mode console");
  EXPECT_EQ(m.status, "layout · Console (console) · change in settings");
  // The locale changes the sentence and the layout's display name, but the word in brackets stays
  // "minimal", the one the command accepts.
  m.locale = "zh-CN";
  run(m, "/界面密度 minimal");
  EXPECT_EQ(m.status, "界面密度 · 极简 (minimal) · 设置可改");
}

TEST(PreferenceCommands, TimelineOpensTheJumpPickerAndFailedWritesShowWhereThePartSaysSo) {
  TempDir dir;
  write_file(dir.root / "file", "x");
  // The preferences file would live under a plain file: every write fails.
  env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", (dir.root / "file" / "pager-ui.json").string()}});
  AppModel m = session();
  // One user block is enough to count as a turn; without it the command only reports that there
  // are no turns yet.
  model::Block turn;
  turn.kind = model::BlockKind::User;
  turn.body = "first question";
  m.blocks.push_back(turn);
  // The announcement still goes out although the write fails, and the status speaks of the picker,
  // not of the failure.
  EXPECT_EQ(run(m, "/timeline on").size(), 1u);
  EXPECT_EQ(m.screen, Screen::Panel);
  EXPECT_EQ(m.panel.title, "Timeline · jump");
  EXPECT_EQ(m.status, "timeline · jump picker · rail hint on");

  m = session();
  run(m, "/timestamps");
  // Only the beginning is compared, because the reason for the failure follows it.
  EXPECT_TRUE(m.status.starts_with("timestamps toggled · persist failed: ")) << m.status;
  // The setting stays changed in this session even though it could not be saved.
  EXPECT_FALSE(m.show_timestamps);
  run(m, "/shell-layout console");
  EXPECT_TRUE(m.status.starts_with("shell layout set · persist failed: ")) << m.status;
  EXPECT_EQ(m.shell_layout, ShellLayout::Console);
  run(m, "/compact-mode");
  EXPECT_TRUE(m.status.starts_with("compact toggled · persist failed: ")) << m.status;
  // The others go on silently.
  run(m, "/vim");
  EXPECT_EQ(m.status, "Vim scrollback on · j/k h/l e r");
}
