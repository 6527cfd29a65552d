/*
 * Exercises how pager preferences are read from JSON text and saved back to pager-ui.json. Reading
 * goes through apply_ui_json onto a UiPrefs; saving goes through PagerConfig::save_ui_prefs or one
 * of the persist_* calls, which take the existing file as a base, lay the new values over it and
 * return a SaveResult with ok, path and error. The target file is found through environment
 * variables, so a ScopedFake has to be in force before a save runs. Tables of cases carry most of
 * the checks, with a fresh home per row so that no row sees another's file. Refused saves are
 * checked twice: by their result and by the bytes still on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "config/pager_config.hpp"
#include "config/pager_config_files.hpp"
#include "support/files.hpp"
#include "support/pager_config_fixture.hpp"

using namespace pager_config;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using json = nlohmann::json;
using layout_metrics::ShellLayout;
namespace fs = std::filesystem;
using pager_config_test::Expect;
using pager_config_test::expected;

namespace {

// Starts from a default UiPrefs, so the result shows just what the text set; a rejected document
// compares equal to the defaults.
UiPrefs from_json(std::string_view text) {
  UiPrefs p;
  apply_ui_json(p, text);
  return p;
}

// A home in a temporary directory; the preferences file in its ".quorle".
struct Home {
  // Has to stay the first member: the initialisers of the fake environment and of the path both
  // use it, and members are initialised in declaration order. Destruction runs the other way
  // round, so the fake HOME ends before the directory object does.
  TempDir dir;
  env::ScopedFake fake{{{"HOME", dir.str()}}};
  fs::path file = dir.root / ".quorle" / "pager-ui.json";

  std::vector<std::string> names_in_config_dir() const {
    std::vector<std::string> names;
    // Home itself only builds the path, so the directory must have been created by a write or a
    // save before this runs; directory_iterator throws on a missing one. Its order is unspecified,
    // hence the sort below.
    for (const auto& e : fs::directory_iterator(file.parent_path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// Where a preference has several spellings, a value of the wrong type or an unknown word is passed
// over and the next spelling gets its turn. Most pairs let the snake_case key win, but for
// show_thinking and show_timestamps the later spelling overrides: true then false gives false.
// Numbers must be JSON integers: 1e2 and 3.0 parse as floating point and are ignored. Zero is
// pulled up to the minimum, while a negative number is skipped, so -3 beside 8 gives 8.
TEST(PagerUiJsonRead, KeysTypesAndWhichKeyWins) {
  struct Case {
    // A null expect means that the document must leave the defaults as they are. The ranges to
    // keep in mind when adding rows are 1 to 100 for scroll_speed, 1 to 10 for scroll_lines and 40
    // to 240 for max_thoughts_width. Scroll modes are trimmed and lowercased, but a theme is kept
    // exactly as written, spaces included.
    const char* doc;
    Expect expect;
  } cases[] = {
      {"[1, 2]", nullptr},
      {"not json", nullptr},
      {"", nullptr},
      {"{\"theme\": \"tokyo\",}", nullptr},
      {"{}", nullptr},
      {R"({"scroll_speed": 0})", [](UiPrefs& p) { p.scroll_speed = 1; }},
      {R"({"scroll_speed": 250})", [](UiPrefs& p) { p.scroll_speed = 100; }},
      {R"({"scroll_speed": 2.5, "scrollSpeed": 7})", [](UiPrefs& p) { p.scroll_speed = 7; }},
      {R"({"scroll_speed": -3, "scrollSpeed": 8})", [](UiPrefs& p) { p.scroll_speed = 8; }},
      {R"({"scroll_speed": "5", "scrollSpeed": 3.0})", nullptr},
      {R"({"scroll_speed": 1e2})", nullptr},
      {R"({"scroll_speed": 4, "scrollSpeed": 9})", [](UiPrefs& p) { p.scroll_speed = 4; }},
      {R"({"scroll_lines": 0, "scrollLines": 4})", [](UiPrefs& p) { p.scroll_lines = 1; }},
      {R"({"scrollLines": 99999999999})", [](UiPrefs& p) { p.scroll_lines = 10; }},
      {R"({"max_thoughts_width": null, "maxThoughtsWidth": 300})", [](UiPrefs& p) { p.max_thoughts_width = 240; }},
      {R"({"max_thoughts_width": 10})", [](UiPrefs& p) { p.max_thoughts_width = 40; }},
      {R"({"scroll_mode": " Wheel "})", [](UiPrefs& p) { p.scroll_mode = "wheel"; }},
      {R"({"scroll_mode": "fling", "scrollMode": "trackpad"})", [](UiPrefs& p) { p.scroll_mode = "trackpad"; }},
      {R"({"scroll_mode": 1, "scrollMode": "AUTO"})", [](UiPrefs& p) { p.scroll_mode = "auto"; }},
      {R"({"show_thinking": true, "showThinking": false})", [](UiPrefs& p) { p.show_thinking = false; }},
      {R"({"show_thinking": false, "showThinking": "yes"})", [](UiPrefs& p) { p.show_thinking = false; }},
      {R"({"show_timestamps": true, "timestamps": false})", [](UiPrefs& p) { p.show_timestamps = false; }},
      {R"({"page_flip_on_send": false, "pageFlipOnSend": true})", [](UiPrefs& p) { p.page_flip_on_send = false; }},
      {R"({"page_flip_on_send": "no", "snap_prompt_on_send": true})", [](UiPrefs& p) { p.page_flip_on_send = true; }},
      {R"({"show_timeline": true, "showTimeline": false})", [](UiPrefs& p) { p.show_timeline = true; }},
      {R"({"combineQueuedPrompts": false})", [](UiPrefs& p) { p.combine_queued_prompts = false; }},
      {R"({"invert_scroll": null, "invertScroll": true})", [](UiPrefs& p) { p.invert_scroll = true; }},
      {R"({"density_preset": "", "density": "verbose"})", [](UiPrefs& p) { p.density = "verbose"; }},
      {R"({"densityPreset": "a", "density": "b", "journal_density": "c"})", [](UiPrefs& p) { p.density = "a"; }},
      {R"({"shell_layout": 2, "shellLayout": "console"})", [](UiPrefs& p) { p.shell_layout = "console"; }},
      {R"({"theme": ""})", nullptr},
      {R"({"theme": ["dark"]})", nullptr},
      {R"({"theme": " Tokyo "})", [](UiPrefs& p) { p.theme = " Tokyo "; }},
      // Compact: every present key applies in turn; being set marks it as chosen.
      {R"({"compactUserSet": false, "compact": true})",
       [](UiPrefs& p) {
         // The explicit false in compactUserSet loses here, because a compact value being present
         // sets the mark afterwards.
         p.compact = true;
         p.compact_user_set = true;
       }},
      {R"({"compact": true, "compact_mode": false})",
       [](UiPrefs& p) {
         // When both spellings are present, "compact" is the one that prevails over
         // "compact_mode".
         p.compact = true;
         p.compact_user_set = true;
       }},
      {R"({"compactUserSet": true})", [](UiPrefs& p) { p.compact_user_set = true; }},
      {R"({"compact": "yes"})", nullptr},
      // Spellings only the settings file knows are not read here.
      {R"({"vim_mode": true, "sticky_headers": false, "layout_mode": "console", "timeline": true})", nullptr},
      {R"({"vimMode": true, "multiline": false, "stickyUserHeaders": false, "telemetry": true, "feedback": false})",
       [](UiPrefs& p) {
         // These five have a camelCase spelling in this file; the row above shows that vim_mode in
         // snake_case is not taken.
         p.vim_mode = true;
         p.multiline = false;
         p.sticky_user_headers = false;
         p.telemetry = true;
         p.feedback = false;
       }},
      {R"({"skipProjectPick": true, "outer_hpad": 3, "nested": {"theme": "x"}})", nullptr},
  };
  // Compares whole UiPrefs values, so a key that lands in a second field fails its row too.
  for (const auto& c : cases) EXPECT_EQ(from_json(c.doc), expected(c.expect)) << c.doc;
}

TEST(PagerUiJsonRead, CompactFromAnEarlierLayerCountsAsChosen) {
  UiPrefs p;
  p.compact = false;
  // The document is empty, yet the mark appears: it follows from compact holding a value, even
  // false, and not from a key in this text.
  apply_ui_json(p, "{}");
  EXPECT_TRUE(p.compact_user_set);
  UiPrefs q;
  q.compact = false;
  apply_ui_json(q, "[]");  // not an object: nothing at all changes
  EXPECT_FALSE(q.compact_user_set);
}

// Pins the exact output, since the file is compared as text: two-space indentation, one trailing
// newline and keys in byte order. In that order capitals come before the underscore and the
// underscore before small letters, so "scrollLines" and "scrollMode" both precede "scroll_lines".
TEST(PagerUiJsonWrite, CanonicalDocumentsByteForByte) {
  struct Case {
    const char* existing;  // nullptr: no file
    Expect prefs;
    const char* written;
  } cases[] = {
      {nullptr, nullptr, "{}\n"},
      {nullptr,
       [](UiPrefs& p) {
         // A false counts as set, so it is written and brings compactUserSet with it, although
         // compact_user_set is not touched here.
         p.compact = false;
         p.theme = "tokyo";
         p.density = "";  // empty texts are not written
         // Numbers with two spellings go out under both of them, while theme has a single key.
         p.scroll_speed = 5;
         p.max_thoughts_width = 120;
         p.outer_hpad_left = 2;  // paddings are never written
         p.journal_prompt_gap = 1;
       },
       "{\n"
       "  \"compactUserSet\": true,\n"
       "  \"compact_mode\": false,\n"
       "  \"maxThoughtsWidth\": 120,\n"
       "  \"max_thoughts_width\": 120,\n"
       "  \"scrollSpeed\": 5,\n"
       "  \"scroll_speed\": 5,\n"
       "  \"theme\": \"tokyo\"\n"
       "}\n"},
      // Unknown members survive, nested ones included, all re-sorted by byte.
      {R"({"zeta": [1, {"b": null, "a": "x\ty"}], "skipProjectPick": true, "Alpha": {}, "theme": "old",
          "empty": [], "ratio": 0.5, "名": "値"})",
       [](UiPrefs& p) {
         // Replaces the old theme in place; the members this code does not know are carried over
         // with their values. "Alpha" sorts first as a capital, and the non-ASCII key last because
         // its UTF-8 bytes are above all ASCII ones.
         p.theme = "light";
         p.show_timeline = true;
       },
       "{\n"
       "  \"Alpha\": {},\n"
       "  \"empty\": [],\n"
       "  \"ratio\": 0.5,\n"
       "  \"showTimeline\": true,\n"
       "  \"show_timeline\": true,\n"
       "  \"skipProjectPick\": true,\n"
       "  \"theme\": \"light\",\n"
       "  \"zeta\": [\n"
       "    1,\n"
       "    {\n"
       "      \"a\": \"x\\ty\",\n"
       "      \"b\": null\n"
       "    }\n"
       "  ],\n"
       "  \"名\": \"値\"\n"
       "}\n"},
      {R"({"density_preset": "old", "scroll_mode": 3})",
       [](UiPrefs& p) {
         // Sets the remaining preferences in one go. The stored scroll_mode of 3 has the wrong
         // type for a preference and is simply overwritten, and density_preset gains its second
         // spelling.
         p.density = "verbose";
         p.shell_layout = "standard";
         p.scroll_mode = "wheel";
         p.scroll_lines = 3;
         p.invert_scroll = false;
         p.combine_queued_prompts = true;
         p.page_flip_on_send = true;
         p.show_thinking = false;
         p.show_timestamps = true;
         p.vim_mode = true;
         p.multiline = true;
         p.sticky_user_headers = false;
         p.telemetry = false;
         p.feedback = true;
       },
       "{\n"
       "  \"combineQueuedPrompts\": true,\n"
       "  \"combine_queued_prompts\": true,\n"
       "  \"densityPreset\": \"verbose\",\n"
       "  \"density_preset\": \"verbose\",\n"
       "  \"feedback\": true,\n"
       "  \"invertScroll\": false,\n"
       "  \"invert_scroll\": false,\n"
       "  \"multiline\": true,\n"
       "  \"pageFlipOnSend\": true,\n"
       "  \"page_flip_on_send\": true,\n"
       "  \"scrollLines\": 3,\n"
       "  \"scrollMode\": \"wheel\",\n"
       "  \"scroll_lines\": 3,\n"
       "  \"scroll_mode\": \"wheel\",\n"
       "  \"shellLayout\": \"standard\",\n"
       "  \"shell_layout\": \"standard\",\n"
       "  \"showThinking\": false,\n"
       "  \"showTimestamps\": true,\n"
       "  \"show_thinking\": false,\n"
       "  \"show_timestamps\": true,\n"
       "  \"stickyUserHeaders\": false,\n"
       "  \"telemetry\": false,\n"
       "  \"vimMode\": true\n"
       "}\n"},
  };
  for (const auto& c : cases) {
    Home home;
    // Without an existing text not even the ".quorle" directory is made here, so those rows also
    // show that a save creates it.
    if (c.existing) write_file(home.file, c.existing);
    const SaveResult r = PagerConfig::save_ui_prefs(expected(c.prefs));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.path, home.file);
    EXPECT_EQ(read_file(home.file), c.written);
    // Written atomically: nothing but the file is left beside it.
    EXPECT_EQ(home.names_in_config_dir(), std::vector<std::string>{"pager-ui.json"});
  }
}

TEST(PagerUiJsonWrite, WhatIsWrittenReadsBackTheSame) {
  // Builds a UiPrefs, saves it and parses the file again, so a key written under a spelling the
  // reader does not take would show up as a difference.
  Home home;
  UiPrefs p;
  p.compact = true;
  p.theme = "rosepine";
  p.density = "verbose";
  p.shell_layout = "console";
  p.scroll_mode = "trackpad";
  // The three numbers have to lie inside the reader's ranges; a speed of 500, for instance, would
  // come back as 100 and break the equality.
  p.max_thoughts_width = 77;
  p.scroll_speed = 42;
  p.scroll_lines = 2;
  p.vim_mode = p.multiline = p.sticky_user_headers = p.show_thinking = p.show_timestamps = true;
  p.page_flip_on_send = p.show_timeline = p.combine_queued_prompts = p.invert_scroll = false;
  p.telemetry = p.feedback = true;
  ASSERT_TRUE(PagerConfig::save_ui_prefs(p).ok);
  // Set after the save on purpose: the writer derives the mark from compact being set, so the text
  // read back holds true although the saved value did not.
  p.compact_user_set = true;
  EXPECT_EQ(from_json(read_file(home.file)), p);
}

// A damaged file may hold the user's other settings: a save never replaces
// it with one holding only the new key, and says why it did not save.
TEST(PagerUiJsonWrite, DamagedFilesAreLeftUntouched) {
  // Valid JSON that is not an object counts as damaged as well. So does an empty file, unlike a
  // missing one, which is saved as a new document.
  const char* damaged[] = {"[\"an\", \"array\"]", "not json at all", "{\"a\": \xff}", "\"text\"", ""};
  for (const char* old : damaged) {
    Home home;
    write_file(home.file, old);
    UiPrefs p;
    p.vim_mode = true;
    const SaveResult r = PagerConfig::save_ui_prefs(p);
    EXPECT_FALSE(r.ok) << old;
    EXPECT_EQ(r.error, "pager-ui.json is damaged, left as it is") << old;
    EXPECT_EQ(read_file(home.file), old);
    // The refusal comes before anything is moved aside, so no backup may appear next to the file.
    EXPECT_FALSE(fs::exists(home.file.string() + ".bak")) << old;
  }
}

// Each block has its own scope, so one fake environment ends before the next begins; the temporary
// directory is shared between them.
TEST(PagerUiJsonWrite, LocatesCreatesAndReportsFailures) {
  TempDir t;
  {
    // A named file in a directory that does not exist yet.
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", (t.root / "a/b/prefs.json").string()}});
    const SaveResult r = persist_vim_toggle(true);
    ASSERT_TRUE(r.ok) << r.error;
    // Both missing levels, "a" and "a/b", have been created on the way.
    EXPECT_EQ(read_file(t.root / "a/b/prefs.json"), "{\n  \"vimMode\": true\n}\n");
  }
  {
    // A bare name is relative to the working directory.
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process, so it is changed just around the save.
    fs::current_path(t.root);
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", std::string("bare.json")}});
    write_file(t.root / "bare.json", R"({"theme": "light"})");
    const SaveResult r = persist_show_timeline(false);
    // Restored before the assertions: a failing ASSERT_TRUE returns from the test at once and
    // would leave later tests running in the temporary directory.
    fs::current_path(cwd);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read_file(t.root / "bare.json"),
              "{\n  \"showTimeline\": false,\n  \"show_timeline\": false,\n  \"theme\": \"light\"\n}\n");
  }
  {
    // QUORLE_CONFIG_DIR does not locate this file; with neither HOME nor QUORLE_PAGER_UI_JSON in
    // the fake environment there is nowhere to save.
    env::ScopedFake fake({{"QUORLE_CONFIG_DIR", t.str()}});
    const SaveResult r = persist_compact_toggle(true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "no home for pager-ui.json");
  }
  {
    // The parent "directory" is a file.
    write_file(t.root / "plain", "x");
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", (t.root / "plain/prefs.json").string()}});
    const SaveResult r = persist_compact_toggle(true);
    EXPECT_FALSE(r.ok);
    // The wording is left open here and in the next block; the checks ask for some explanation,
    // not for a particular text.
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(read_file(t.root / "plain"), "x");
  }
  {
    // The file's place is taken by a directory: the write fails, nothing is moved.
    fs::create_directories(t.root / "taken.json");
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", (t.root / "taken.json").string()}});
    const SaveResult r = persist_show_thinking(true);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(fs::is_directory(t.root / "taken.json"));
    EXPECT_FALSE(fs::exists(t.root / "taken.json.bak"));
  }
}

TEST(PagerUiJsonWrite, KeepsPermissionsAndWritesThroughLinks) {
  Home home;
  write_file(home.file.parent_path() / "real.json", R"({"keep": 1})");
  // The link target is relative and therefore resolved against the link's own directory, not the
  // working directory.
  fs::create_symlink("real.json", home.file);
  ::chmod((home.file.parent_path() / "real.json").c_str(), 0600);
  ASSERT_TRUE(persist_vim_toggle(false).ok);
  // Replacing the path itself by a rename would have turned the link into a plain file and left
  // real.json without the new key.
  EXPECT_TRUE(fs::is_symlink(home.file));
  EXPECT_EQ(read_file(home.file.parent_path() / "real.json"), "{\n  \"keep\": 1,\n  \"vimMode\": false\n}\n");
  // status follows the link, so this is the mode of real.json: the 0600 set above has to survive
  // the rewrite.
  EXPECT_EQ(fs::status(home.file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Runs each operation against an empty home, so the file holds nothing but the keys of that one
// operation.
TEST(PagerUiJsonPersist, EachOperationWritesItsCanonicalKeys) {
  struct Case {
    const char* name;
    std::function<SaveResult()> run;
    // A braced list of pairs that each start with a string becomes a JSON object. The comparison
    // is on parsed values, so key order is free but a missing or extra key fails.
    json written;
  } cases[] = {
      {"minimal",
       [] { return persist_shell_layout(ShellLayout::Minimal); },
       {{"shell_layout", "minimal"}, {"shellLayout", "minimal"}}},
      {"standard",
       [] { return persist_shell_layout(ShellLayout::Standard); },
       {{"shell_layout", "standard"}, {"shellLayout", "standard"}}},
      {"console",
       [] { return persist_shell_layout(ShellLayout::Console); },
       {{"shell_layout", "console"}, {"shellLayout", "console"}}},
      {"thinking", [] { return persist_show_thinking(false); }, {{"show_thinking", false}, {"showThinking", false}}},
      {"timestamps",
       [] { return persist_show_timestamps(true); },
       {{"show_timestamps", true}, {"showTimestamps", true}}},
      {"page flip",
       [] { return persist_page_flip_on_send(false); },
       {{"page_flip_on_send", false}, {"pageFlipOnSend", false}}},
      {"timeline", [] { return persist_show_timeline(true); }, {{"show_timeline", true}, {"showTimeline", true}}},
      {"compact", [] { return persist_compact_toggle(false); }, {{"compact_mode", false}, {"compactUserSet", true}}},
      {"vim", [] { return persist_vim_toggle(true); }, {{"vimMode", true}}},
      {"patch",
       [] {
         // Leaves compact_user_set alone; the expected compactUserSet comes from compact being
         // set.
         UiPrefs patch;
         patch.compact = true;
         patch.theme = "tokyo";
         patch.scroll_lines = 4;
         patch.telemetry = false;
         // Not part of a patch: these stay out of the file.
         patch.page_flip_on_send = true;
         patch.show_timeline = true;
         patch.combine_queued_prompts = false;
         patch.outer_hpad_left = 3;
         return persist_ui_patch(patch);
       },
       {{"compact_mode", true},
        {"compactUserSet", true},
        {"theme", "tokyo"},
        {"scroll_lines", 4},
        {"scrollLines", 4},
        {"telemetry", false}}},
  };
  for (const auto& c : cases) {
    // Must exist before the operation runs, as the operation finds its file through the fake HOME.
    Home home;
    const SaveResult r = c.run();
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(json::parse(read_file(home.file)), c.written) << c.name;
  }
}

// Saving one toggle also normalises what was already there. The "timestamps" value is repeated
// under both canonical names, "compact" gains compact_mode and the mark, and a speed of 500 is
// stored as 100 under both spellings. The alias keys themselves stay, as does the unknown member.
TEST(PagerUiJsonPersist, RecognisedPreferencesAreRewrittenCanonically) {
  Home home;
  write_file(home.file, R"({"compact": true, "timestamps": false, "scrollSpeed": 500, "other": "kept"})");
  ASSERT_TRUE(persist_vim_toggle(true).ok);
  EXPECT_EQ(read_file(home.file),
            "{\n"
            "  \"compact\": true,\n"
            "  \"compactUserSet\": true,\n"
            "  \"compact_mode\": true,\n"
            "  \"other\": \"kept\",\n"
            "  \"scrollSpeed\": 100,\n"
            "  \"scroll_speed\": 100,\n"
            "  \"showTimestamps\": false,\n"
            "  \"show_timestamps\": false,\n"
            "  \"timestamps\": false,\n"
            "  \"vimMode\": true\n"
            "}\n");
}

TEST(PagerUiJsonPersist, PatchOverridesOnlyItsSetFields) {
  Home home;
  write_file(home.file, R"({"theme": "light", "density_preset": "quiet", "vimMode": true})");
  UiPrefs patch;
  patch.density = "verbose";
  // A field set to false is still a set field, so it replaces the stored true; theme, which the
  // patch leaves unset, keeps its value from the file.
  patch.vim_mode = false;
  ASSERT_TRUE(persist_ui_patch(patch).ok);
  EXPECT_EQ(
      json::parse(read_file(home.file)),
      json({{"theme", "light"}, {"density_preset", "verbose"}, {"densityPreset", "verbose"}, {"vimMode", false}}));
}

namespace {

// A preference beside an unknown member; `depth` arrays and objects deep in all.
std::string nested(std::size_t depth) {
  // The enclosing object is one of the levels, so nested(126) has 125 arrays. A depth of 0 is not
  // allowed: the subtraction would wrap around to a huge count.
  return R"({"theme": "deep", "unknown": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// Follows links, so for a link this is the mode of the file it leads to. The mask keeps the set-id
// and sticky bits in the comparison.
fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

constexpr fs::perms kOwnerRw = fs::perms::owner_read | fs::perms::owner_write;

// Runs `fn` as a user who cannot read a file of mode 000: the tests may run
// as root, who can.
template <typename Fn>
auto as_plain_user(Fn fn) {
  // Changes just the effective ids, so the process can become root again afterwards.
  const bool root = ::geteuid() == 0;
  if (root) {
    // The group goes first: once the effective user is no longer root, changing the group would be
    // refused. The way back takes the opposite order for the same reason.
    EXPECT_TRUE(::setegid(65534) == 0 && ::seteuid(65534) == 0);
  }
  // The function has to return a value and must not throw, since an exception would skip the step
  // back to root.
  auto result = fn();
  if (root) {
    EXPECT_TRUE(::seteuid(0) == 0 && ::setegid(0) == 0);
  }
  return result;
}

}  // namespace

TEST(PagerUiJsonWrite, TooDeepOrTooLargeFilesAreDamagedAndLeftAlone) {
  // The padding alone fills the limit, and the 11 characters around it push the text over.
  const std::string big = R"({"pad": ")" + std::string(MAX_CONFIG_FILE_BYTES, 'a') + R"("})";
  struct Case {
    const char* name;
    std::string old;
    // Also says whether reading finds the theme, so the reader and the save have to agree on what
    // is acceptable. The row with 200 closers guards the depth count: they are text and must not
    // be subtracted, so the object and the 126 real arrays after them make 127 levels, one too
    // many.
    bool kept;  // read as the base of the new file
  } cases[] = {
      {"at the depth limit", nested(126), true},
      {"one level deeper", nested(127), false},
      {"10,000 deep", nested(10'000), false},
      {"100,000 deep", nested(100'000), false},
      {"over 1 MiB", big, false},
      // Brackets inside strings are text, an escaped quote included.
      {"brackets in a string", R"({"theme": "deep", "s": ")" + std::string(300, '[') + R"("})", true},
      {"after an escaped quote", R"({"theme": "deep", "s": "\"[)" + std::string(300, '[') + R"("})", true},
      {"closers in a string",
       R"({"theme": "deep", "s": ")" + std::string(200, ']') + R"(", "u": )" + std::string(126, '[') +
           std::string(126, ']') + "}",
       false},
  };
  for (const auto& c : cases) {
    Home home;
    write_file(home.file, c.old);
    // The oversized text has no theme at all, so for that row it is the save below that shows the
    // refusal.
    EXPECT_EQ(from_json(c.old).theme, c.kept ? std::optional<std::string>("deep") : std::nullopt) << c.name;
    EXPECT_EQ(persist_vim_toggle(true).ok, c.kept) << c.name;
    const std::string now = read_file(home.file);
    if (c.kept) {
      // Parsed with the JSON library directly, so the check does not lean on the reader under
      // test.
      EXPECT_EQ(json::parse(now)["vimMode"], true) << c.name;
      EXPECT_EQ(json::parse(now)["theme"], "deep") << c.name;
    } else {
      EXPECT_EQ(now, c.old) << c.name;  // neither written back nor replaced
    }
  }
}

TEST(PagerUiJsonWrite, WhatASaveWritesStaysWithinWhatAReadTakes) {
  // Within the limits, but indented it would be many times larger (1 MiB of
  // this came to 133 MB): written on one line instead, and read back whole.
  std::string deep_arrays;
  // Each element is 249 characters long, and 263 of them pass the 64 KiB mark. The 124 arrays plus
  // the outer object and the "unknown" array make 126 levels, exactly the deepest that is
  // accepted. Indented by two spaces per level, one element would need over 30,000 bytes of
  // leading spaces, about 8 MB in total.
  for (std::size_t i = 0; deep_arrays.size() < (64u << 10); ++i)
    deep_arrays += (i ? "," : "") + std::string(124, '[') + "1" + std::string(124, ']');
  const std::string old = R"({"theme": "deep", "unknown": [)" + deep_arrays + "]}";
  // Makes sure the input itself is acceptable, so that a failure further down is about what the
  // save wrote.
  ASSERT_LT(old.size(), MAX_CONFIG_FILE_BYTES);
  Home home;
  write_file(home.file, old);
  ASSERT_EQ(from_json(old).theme, std::optional<std::string>("deep"));
  ASSERT_TRUE(persist_vim_toggle(true).ok);
  const std::string now = read_file(home.file);
  EXPECT_LE(now.size(), MAX_CONFIG_FILE_BYTES);
  EXPECT_EQ(from_json(now).theme, std::optional<std::string>("deep"));
  EXPECT_EQ(json::parse(now)["vimMode"], true);
  EXPECT_EQ(json::parse(now)["unknown"], json::parse(old)["unknown"]);

  // A small document keeps its indented form.
  Home small;
  // The second home's fake environment is now the one in force, although the first home still
  // exists, so this save goes to the small file.
  write_file(small.file, R"({"theme": "x"})");
  ASSERT_TRUE(persist_vim_toggle(true).ok);
  EXPECT_EQ(read_file(small.file), "{\n  \"theme\": \"x\",\n  \"vimMode\": true\n}\n");
}

// Covers links whose target is damaged, absent or reached over a second link. The save has to end
// at the final file and leave the links themselves in place.
TEST(PagerUiJsonWrite, LinksStayLinksAndTheirTargetIsWritten) {
  struct Case {
    const char* name;
    const char* link;     // the preferences file's link, relative to its directory
    const char* target;   // where the file really lies, relative to the same directory
    const char* content;  // nullptr: the target does not exist
    bool saved;
  } cases[] = {
      {"damaged target", "real/prefs.json", "real/prefs.json", "not json", false},
      {"dangling link", "real/prefs.json", "real/prefs.json", nullptr, true},
      {"chain of links", "hop.json", "real/prefs.json", R"({"theme": "x"})", true},
      {"chain to a damaged file", "hop.json", "real/prefs.json", "[1]", false},
  };
  for (const auto& c : cases) {
    Home home;
    const fs::path dir = home.file.parent_path();
    fs::create_directories(dir / "real");
    if (c.content) write_file(dir / c.target, c.content);
    // Builds the two-step rows: the preferences file points to hop.json, and that points to the
    // real file.
    if (std::string_view(c.link) == "hop.json") fs::create_symlink(c.target, dir / "hop.json");
    fs::create_symlink(c.link, home.file);
    EXPECT_EQ(persist_vim_toggle(true).ok, c.saved) << c.name;
    EXPECT_TRUE(fs::is_symlink(home.file)) << c.name;
    if (!c.saved) {
      // Compares with the content pointer directly, so a row that expects a refusal must give a
      // content; a null one cannot be compared with a string.
      EXPECT_EQ(read_file(dir / c.target), c.content) << c.name;
    } else if (c.content) {
      EXPECT_EQ(read_file(dir / c.target), "{\n  \"theme\": \"x\",\n  \"vimMode\": true\n}\n") << c.name;
    } else {
      EXPECT_EQ(read_file(dir / c.target), "{\n  \"vimMode\": true\n}\n") << c.name;
      // A file created through a dangling link gets the same private mode, 0600, as one created
      // directly.
      EXPECT_EQ(mode_of(dir / c.target), kOwnerRw) << c.name;
    }
  }
}

TEST(PagerUiJsonWrite, AFileAnotherUserOwnsIsNeverReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  // Root saving through a link into another user's folder, and a file that
  // is itself someone else's: both are refused and left as they were.
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "through a link" : "in place");
    Home home;
    const fs::path theirs = linked ? home.dir.root / "other" / "notes.json" : home.file;
    // Valid JSON on purpose: the refusal must come from the owner, not from damage.
    write_file(theirs, R"({"theirs": 1})");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    if (linked) {
      fs::create_directories(home.file.parent_path());
      fs::create_symlink(theirs, home.file);
    }
    const SaveResult r = persist_vim_toggle(true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "owned by another user");
    EXPECT_EQ(read_file(theirs), R"({"theirs": 1})");
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    // The owner is checked besides the content, because a file written anew by root and renamed
    // into place could hold the same text but would belong to root.
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

TEST(PagerUiJsonWrite, NewFilesArePrivateAndOldModesAreKept) {
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    // Applied to an existing file only, so the value in the "new file" row has no effect.
    fs::perms mode;
    fs::perms expect;
  } cases[] = {
      {"new file", nullptr, fs::perms::none, kOwnerRw},
      {"valid, private", "{}", kOwnerRw, kOwnerRw},
      {"valid, group-readable", "{}", kOwnerRw | fs::perms::group_read, kOwnerRw | fs::perms::group_read},
  };
  for (const auto& c : cases) {
    Home home;
    if (c.old) {
      write_file(home.file, c.old);
      // Set explicitly, so the starting mode does not depend on the umask of whoever runs the
      // tests.
      fs::permissions(home.file, c.mode);
    }
    ASSERT_TRUE(persist_vim_toggle(false).ok) << c.name;
    EXPECT_EQ(mode_of(home.file), c.expect) << c.name;
  }
}

TEST(PagerUiJsonWrite, FileThatCannotBeReadIsLeftAloneAndReported) {
  TempDir t;
  fs::permissions(t.root, fs::perms::all);  // reachable for the plain user
  const fs::path locked = t.root / "locked.json";
  const fs::path fifo = t.root / "fifo.json";
  write_file(locked, R"({"theme": "mine"})");
  fs::permissions(locked, fs::perms::none);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened up for everyone so that the plain user is not stopped by permissions and the refusal is
  // about the kind of file. The separate call is needed because the mode given to mkfifo is
  // narrowed by the umask.
  fs::permissions(fifo, fs::perms::all);
  struct Case {
    fs::path file;
    const char* error;
  } cases[] = {
      {locked, "Permission denied"}, {fifo, "not a regular file"},  // and no wait for a writer
  };
  for (const auto& c : cases) {
    env::ScopedFake fake({{"QUORLE_PAGER_UI_JSON", c.file.string()}});
    const SaveResult r = as_plain_user([] { return persist_compact_toggle(true); });
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_EQ(r.error, c.error) << c.file;
    // Loading does not fail on such a file: it goes on without it and leaves one note with the
    // path and the same reason that the save reported.
    EXPECT_EQ(as_plain_user([] { return PagerConfig::load().notes; }),
              std::vector<std::string>{c.file.string() + " ignored: " + c.error});
  }
  EXPECT_EQ(read_file(locked), R"({"theme": "mine"})");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Just the two files made above may be there, so neither a temporary file nor a backup was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.root), fs::directory_iterator()), 2);
}
