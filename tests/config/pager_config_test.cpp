/*
 * Checks how pager preferences are gathered: where the two files are looked for, how their text
 * and the environment variables are parsed, and how the layers combine. Parser tests compare a
 * whole UiPrefs with one built by expected, so a key that sets the wrong field, or an extra one,
 * fails. Later tests write files in a temporary directory and point a fake environment at them
 * before calling PagerConfig::load. There the settings file comes first, the JSON preferences
 * override it and the environment overrides both.
 */
#include "config/pager_config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

#include "base/env.hpp"
#include "config/pager_config_files.hpp"
#include "support/files.hpp"
#include "support/pager_config_fixture.hpp"

using namespace pager_config;
using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;
using pager_config_test::Expect;
using pager_config_test::expected;

namespace {

// Starts from a fresh UiPrefs, so the result holds nothing but what the text itself set.
UiPrefs from_toml(std::string_view text) {
  UiPrefs p;
  apply_pager_toml(p, text);
  return p;
}

}  // namespace

// Each recognised word is paired with the opposite fallback, so returning the fallback by mistake
// cannot pass. Everything else, including a known word with a blank or line feed attached, must
// yield the fallback.
TEST(PagerConfigBool, WordsFoldCaseButAreNotTrimmed) {
  struct Case {
    const char* text;
    bool fallback;
    bool result;
  } cases[] = {
      {"1", false, true},  {"ON", false, true}, {"Yes", false, true},     {"true", false, true},
      {"0", true, false},  {"no", true, false}, {"Off", true, false},     {"FALSE", true, false},
      {"", true, true},    {"", false, false},  {" true", false, false},  {"maybe", true, true},
      {"2", false, false}, {"y", true, true},   {"truE\n", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_bool(c.text, c.fallback), c.result) << '"' << c.text << '"';
}

// HOME wins over USERPROFILE. Values are trimmed, and one that is blank or not valid UTF-8 counts
// as unset, so the default under the home directory applies. A configuration directory replaces
// only the folder and still needs a home, whereas a variable naming a file directly does not.
TEST(PagerConfigPaths, NeedAHomeAndHonourOverrides) {
  TempDir t;
  const std::string h = t.str();
  struct Case {
    std::map<std::string, std::string> vars;
    std::optional<fs::path> toml, json;
  } cases[] = {
      {{{"HOME", h}}, fs::path(h) / ".quorle/pager.toml", fs::path(h) / ".quorle/pager-ui.json"},
      {{{"USERPROFILE", h}}, fs::path(h) / ".quorle/pager.toml", fs::path(h) / ".quorle/pager-ui.json"},
      {{{"HOME", h}, {"USERPROFILE", "/elsewhere"}},
       fs::path(h) / ".quorle/pager.toml",
       fs::path(h) / ".quorle/pager-ui.json"},
      {{{"HOME", h}, {"QUORLE_CONFIG_DIR", " /cfg\t"}}, fs::path("/cfg/pager.toml"), fs::path("/cfg/pager-ui.json")},
      {{{"HOME", h}, {"QUORLE_CONFIG_DIR", "  "}},
       fs::path(h) / ".quorle/pager.toml",
       fs::path(h) / ".quorle/pager-ui.json"},
      {{{"HOME", h}, {"QUORLE_CONFIG_DIR", "/cfg\xff"}},
       fs::path(h) / ".quorle/pager.toml",
       fs::path(h) / ".quorle/pager-ui.json"},
      // No home: nothing is found, even with a configuration directory.
      {{{"QUORLE_CONFIG_DIR", "/cfg"}}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
      // Direct names need no home.
      {{{"QUORLE_PAGER_TOML", " /x/a.toml "}, {"QUORLE_PAGER_UI_JSON", "prefs.json"}},
       fs::path("/x/a.toml"),
       fs::path("prefs.json")},
      {{{"HOME", h}, {"QUORLE_PAGER_TOML", " "}, {"QUORLE_PAGER_UI_JSON", "\xff"}},
       fs::path(h) / ".quorle/pager.toml",
       fs::path(h) / ".quorle/pager-ui.json"},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.vars);
    // The label is the first variable in key order, so several rows share one. An empty map has no
    // first entry to read, hence the check.
    EXPECT_EQ(pager_toml_path(), c.toml) << (c.vars.empty() ? "" : c.vars.begin()->first);
    EXPECT_EQ(pager_ui_json_path(), c.json) << (c.vars.empty() ? "" : c.vars.begin()->first);
  }
}

// The reader works line by line. A comment is cut before quotes are looked at, so "#ff0000"
// shrinks to a single quote, then to empty text, which changes nothing. Section names must match
// exactly, including case and inner blanks, though doubled brackets are accepted. Any other
// header, even [], ends the section. Only the first equals sign splits a line, and a later valid
// value replaces an earlier one.
TEST(PagerConfigToml, LinesSectionsCommentsAndQuotes) {
  struct Case {
    const char* text;
    // Null stands for preferences left at their defaults.
    Expect expect;
  } cases[] = {
      // The comment cut leaves one quote, which quote stripping empties.
      {"[ui]\ntheme = \"#ff0000\"", nullptr},
      {"[ ui ]\ntheme = tokyo", nullptr},
      {"[[ui]]\ntheme = tokyo", [](UiPrefs& p) { p.theme = "tokyo"; }},
      {"[UI]\ntheme = tokyo", nullptr},
      {"theme = tokyo\n[ui]", nullptr},  // before any header
      {"[animation]\ntheme = tokyo\n[scrollback.display]\ngap = 1", nullptr},
      {"[ui]\r\ntheme = tokyo\r\n", [](UiPrefs& p) { p.theme = "tokyo"; }},
      {"[ui]\n  theme\t=  day  # light one\n", [](UiPrefs& p) { p.theme = "day"; }},
      {"[ui]\njunk line\ntheme = a=b", [](UiPrefs& p) { p.theme = "a=b"; }},
      {"[ui]\ntheme = a\ntheme = b", [](UiPrefs& p) { p.theme = "b"; }},
      {"[ui]\ntheme = a\ntheme = \"\"", [](UiPrefs& p) { p.theme = "a"; }},  // empty text changes nothing
      {"[ui]\ntheme = \"'x'\"", [](UiPrefs& p) { p.theme = "x"; }},
      {"[ui]\ntheme = '\"x\"'", [](UiPrefs& p) { p.theme = "\"x\""; }},  // double quotes go first
      {"[ui]\ntheme = \"\"dark\"", [](UiPrefs& p) { p.theme = "dark"; }},
      {"[ui]\nTheme = dark", nullptr},
      {"[ui]\n= dark", nullptr},
      {"[ui]\n[scrollback.layout]\ntheme = dark", nullptr},
      {"[ui]\n[]\ntheme = dark", nullptr},
      {"[ui]\nsticky_headers = maybe", [](UiPrefs& p) { p.sticky_user_headers = true; }},
      {"[ui]\ncompact = maybe",
       [](UiPrefs& p) {
         // An unknown word still counts as naming the key: the value becomes the fallback, false,
         // and the choice is marked as the user's.
         p.compact = false;
         p.compact_user_set = true;
       }},
      {"[ui]\ncompact_mode = \" true\"",  // blanks inside quotes survive
       [](UiPrefs& p) {
         // Quotes come off after the outer trimming, so the word reaches parse_bool with its
         // leading blank, is not recognised and falls back to false.
         p.compact = false;
         p.compact_user_set = true;
       }},
      {"[ui]\nscroll_mode = \" wheel\"", nullptr},
      {"[ui]\nscroll_mode = WHEEL", [](UiPrefs& p) { p.scroll_mode = "wheel"; }},
      {"[ui]\nscrollMode = 'trackpad'", [](UiPrefs& p) { p.scroll_mode = "trackpad"; }},
      {"[ui]\nscroll_mode = auto\nscroll_mode = fling", [](UiPrefs& p) { p.scroll_mode = "auto"; }},
  };
  // The text is printed on failure because the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(from_toml(c.text), expected(c.expect)) << c.text;
}

// A number must first fit its type, and only then is it clamped. For scroll_speed, 255 fits 8 bits
// and becomes 100, but 300 does not fit and is dropped. The paddings are read as 16 bits: 65535
// becomes 8, 65536 is ignored. One leading plus sign and leading zeros are allowed; a rejected
// value leaves an earlier one in place.
TEST(PagerConfigToml, NumbersParseFitAndClamp) {
  struct Case {
    const char* text;
    Expect expect;
  } cases[] = {
      {"[ui]\nscroll_speed = 0", [](UiPrefs& p) { p.scroll_speed = 1; }},
      {"[ui]\nscroll_speed = 150", [](UiPrefs& p) { p.scroll_speed = 100; }},
      {"[ui]\nscrollSpeed = 255", [](UiPrefs& p) { p.scroll_speed = 100; }},
      {"[ui]\nscroll_speed = 300", nullptr},  // does not fit 8 bits
      {"[ui]\nscroll_speed = -5", nullptr},
      {"[ui]\nscroll_speed = +7", [](UiPrefs& p) { p.scroll_speed = 7; }},
      {"[ui]\nscroll_speed = \"007\"", [](UiPrefs& p) { p.scroll_speed = 7; }},
      {"[ui]\nscroll_speed = ++7", nullptr},
      {"[ui]\nscroll_speed = +", nullptr},
      {"[ui]\nscroll_speed = 7a", nullptr},
      {"[ui]\nscroll_speed = 7.0", nullptr},
      {"[ui]\nscroll_speed = 9\nscroll_speed = x", [](UiPrefs& p) { p.scroll_speed = 9; }},
      {"[ui]\nscroll_lines = 0", [](UiPrefs& p) { p.scroll_lines = 1; }},
      {"[ui]\nscrollLines = 20", [](UiPrefs& p) { p.scroll_lines = 10; }},
      {"[ui]\nmax_thoughts_width = 10", [](UiPrefs& p) { p.max_thoughts_width = 40; }},
      {"[ui]\nmaxThoughtsWidth = 999", [](UiPrefs& p) { p.max_thoughts_width = 240; }},
      {"[ui]\nmax_thoughts_width = 65536", nullptr},
      {"[scrollback.layout]\nouter_hpad = 12", [](UiPrefs& p) { p.outer_hpad_left = 8; }},
      {"[scrollback.layout]\nouter_hpad_left = 3\nouter_hpad_right = 9",
       [](UiPrefs& p) {
         // Each side has its own key and its own clamp: 3 stays, 9 becomes 8. The plain outer_hpad
         // key in the case before sets the left side only.
         p.outer_hpad_left = 3;
         p.outer_hpad_right = 8;
       }},
      {"[scrollback.layout]\nblock_pad_left = 2", [](UiPrefs& p) { p.sticky_hpad = 2; }},
      {"[scrollback.layout]\nsticky_hpad = 65535", [](UiPrefs& p) { p.sticky_hpad = 8; }},
      {"[scrollback.layout]\nsticky_hpad = 65536", nullptr},
      {"[scrollback.layout]\nouter_vpad = 5",
       [](UiPrefs& p) {
         // With no gap named, the vertical padding also supplies the prompt gap, using the clamped
         // value: 5 becomes 3 for both.
         p.outer_vpad = 3;
         p.journal_prompt_gap = 3;
       }},
      {"[scrollback.layout]\ngap = 1\nouter_vpad = 2",
       [](UiPrefs& p) {
         // A gap given first must not be overwritten by the padding that follows.
         p.outer_vpad = 2;
         p.journal_prompt_gap = 1;
       }},
      {"[scrollback.layout]\nouter_vpad = 2\ngap = 1",
       [](UiPrefs& p) {
         // The reverse order ends the same way, as the explicit gap replaces the 2 that the
         // padding supplied.
         p.outer_vpad = 2;
         p.journal_prompt_gap = 1;
       }},
      {"[scrollback.layout]\nouter_vpad = -1", nullptr},
      {"[scrollback.layout]\njournal_prompt_gap = 7", [](UiPrefs& p) { p.journal_prompt_gap = 3; }},
      {"[scrollback.layout]\ngap = -", nullptr},
      {"[ui]\nouter_hpad = 2\n[scrollback.layout]\nscroll_speed = 5", nullptr},  // each key in its section
  };
  for (const auto& c : cases) EXPECT_EQ(from_toml(c.text), expected(c.expect)) << c.text;
}

TEST(PagerConfigToml, EveryBooleanKeyAndItsFallback) {
  using Field = std::optional<bool> UiPrefs::*;
  // Pointers to members let one loop check every spelling of a key against the field it should
  // fill.
  struct Case {
    const char* key;
    Field field;
    // The value taken when the key is present but its word is not recognised. It differs by key,
    // so a new switch needs its own entry here.
    bool fallback;
  } cases[] = {
      {"compact_mode", &UiPrefs::compact, false},
      {"compact", &UiPrefs::compact, false},
      {"vim_mode", &UiPrefs::vim_mode, false},
      {"vimMode", &UiPrefs::vim_mode, false},
      {"multiline", &UiPrefs::multiline, false},
      {"sticky_headers", &UiPrefs::sticky_user_headers, true},
      {"stickyUserHeaders", &UiPrefs::sticky_user_headers, true},
      {"show_thinking", &UiPrefs::show_thinking, false},
      {"showThinking", &UiPrefs::show_thinking, false},
      {"show_timestamps", &UiPrefs::show_timestamps, false},
      {"showTimestamps", &UiPrefs::show_timestamps, false},
      {"timestamps", &UiPrefs::show_timestamps, false},
      {"page_flip_on_send", &UiPrefs::page_flip_on_send, true},
      {"pageFlipOnSend", &UiPrefs::page_flip_on_send, true},
      {"snap_prompt_on_send", &UiPrefs::page_flip_on_send, true},
      {"show_timeline", &UiPrefs::show_timeline, false},
      {"showTimeline", &UiPrefs::show_timeline, false},
      {"timeline", &UiPrefs::show_timeline, false},
      {"combine_queued_prompts", &UiPrefs::combine_queued_prompts, true},
      {"combineQueuedPrompts", &UiPrefs::combine_queued_prompts, true},
      {"invert_scroll", &UiPrefs::invert_scroll, false},
      {"invertScroll", &UiPrefs::invert_scroll, false},
      {"telemetry", &UiPrefs::telemetry, false},
      {"feedback", &UiPrefs::feedback, true},
  };
  for (const auto& c : cases) {
    for (const char* word : {"On", "off", "?"}) {
      const UiPrefs p = from_toml(std::string("[ui]\n") + c.key + " = " + word);
      // The second letter tells the two known words apart: "On" has an n, "off" an f. The question
      // mark is no known word, so the key's fallback is expected.
      const bool want = word[0] == '?' ? c.fallback : word[1] == 'n';
      EXPECT_EQ(p.*c.field, want) << c.key << " = " << word;
      // Both compact spellings set this mark, whatever the word, and no other key may touch it.
      EXPECT_EQ(p.compact_user_set, c.field == &UiPrefs::compact) << c.key;
    }
  }
}

// Text is stored as written, with its capitals and inner blank, and without checking that it names
// a known theme, density or layout.
TEST(PagerConfigToml, EveryTextKey) {
  using Field = std::optional<std::string> UiPrefs::*;
  struct Case {
    const char* key;
    Field field;
  } cases[] = {
      {"theme", &UiPrefs::theme},
      {"density", &UiPrefs::density},
      {"journal_density", &UiPrefs::density},
      {"density_preset", &UiPrefs::density},
      {"densityPreset", &UiPrefs::density},
      {"shell_layout", &UiPrefs::shell_layout},
      {"shellLayout", &UiPrefs::shell_layout},
      {"layout_mode", &UiPrefs::shell_layout},
  };
  for (const auto& c : cases) {
    // Comparing the whole record also catches a key that fills a second field.
    UiPrefs want;
    want.*c.field = "Some Word";
    EXPECT_EQ(from_toml(std::string("[ui]\n") + c.key + " = \"Some Word\""), want) << c.key;
  }
}

TEST(PagerConfigEnv, OverridesWhatItNames) {
  // Stands for values already read from files. With these fields filled, a case that expects no
  // change shows that the variable left the earlier value alone, not merely that nothing was set.
  const auto files = [](UiPrefs& p) {
    p.density = "files";
    p.theme = "files";
    p.shell_layout = "files";
    p.outer_hpad_left = 1;
  };
  struct Case {
    // Where two variables serve one field, the first one present decides. A blank
    // QUORLE_JOURNAL_DENSITY therefore hides QUORLE_PAGER_DENSITY and yet sets nothing, leaving
    // "files". Bytes that are not valid UTF-8 make a variable count as absent, so the second is
    // used.
    std::map<std::string, std::string> vars;
    Expect expect;  // applied after `files`
  } cases[] = {
      {{}, nullptr},
      {{{"QUORLE_PAGER_COMPACT", ""}},
       [](UiPrefs& p) {
         // An empty value is still a present one: it falls back to false and marks the choice as
         // the user's.
         p.compact = false;
         p.compact_user_set = true;
       }},
      {{{"QUORLE_PAGER_COMPACT", " ON\t"}},
       [](UiPrefs& p) {
         // The variable is trimmed before parse_bool sees it, unlike a quoted value in the
         // settings file.
         p.compact = true;
         p.compact_user_set = true;
       }},
      {{{"QUORLE_PAGER_COMPACT", "on\xff"}}, nullptr},  // not Unicode: absent
      {{{"QUORLE_PAGER_SHELL_LAYOUT", " console "}}, [](UiPrefs& p) { p.shell_layout = "console"; }},
      {{{"QUORLE_PAGER_SHELL_LAYOUT", " "}}, nullptr},
      {{{"QUORLE_JOURNAL_DENSITY", " verbose "}, {"QUORLE_PAGER_DENSITY", "quiet"}},
       [](UiPrefs& p) { p.density = "verbose"; }},
      {{{"QUORLE_JOURNAL_DENSITY", "   "}, {"QUORLE_PAGER_DENSITY", "quiet"}}, nullptr},
      {{{"QUORLE_JOURNAL_DENSITY", "\xff"}, {"QUORLE_PAGER_DENSITY", "quiet"}},
       [](UiPrefs& p) { p.density = "quiet"; }},
      {{{"QUORLE_PAGER_DENSITY", "quiet"}}, [](UiPrefs& p) { p.density = "quiet"; }},
      {{{"QUORLE_PAGER_THEME", "light"}, {"QUORLE_THEME", "tokyo"}}, [](UiPrefs& p) { p.theme = "light"; }},
      {{{"QUORLE_PAGER_THEME", ""}, {"QUORLE_THEME", "tokyo"}}, nullptr},
      {{{"QUORLE_THEME", " tokyo "}}, [](UiPrefs& p) { p.theme = "tokyo"; }},
      {{{"QUORLE_PAGER_HPAD", " 12 "}},
       [](UiPrefs& p) {
         // The variable sets both sides, replacing the left value from the files, and is clamped
         // like the file keys: 12 becomes 8. Values that are negative or too large, such as 70000,
         // change neither side.
         p.outer_hpad_left = 8;
         p.outer_hpad_right = 8;
       }},
      {{{"QUORLE_PAGER_HPAD", "+2"}},
       [](UiPrefs& p) {
         p.outer_hpad_left = 2;
         p.outer_hpad_right = 2;
       }},
      {{{"QUORLE_PAGER_HPAD", "-1"}}, nullptr},
      {{{"QUORLE_PAGER_HPAD", "70000"}}, nullptr},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.vars);
    UiPrefs p = expected(files);
    apply_env(p);
    // Built from the same starting values as the input, so each case states only the difference
    // the environment makes.
    UiPrefs want = expected(files);
    if (c.expect) c.expect(want);
    EXPECT_EQ(p, want) << (c.vars.empty() ? "" : c.vars.begin()->first + "=" + c.vars.begin()->second);
  }
}

TEST(PagerConfigLoad, LayersSettingsThenPreferencesThenEnvironment) {
  TempDir t;
  // Each key tests a different depth of layering: theme is set in all three layers, shell_layout
  // and vim_mode in both files, density and the padding only here.
  write_file(t.root / ".quorle/pager.toml",
             "[ui]\ntheme = tokyo\ndensity = quiet\nshell_layout = console\nvim_mode = on\n"
             "[scrollback.layout]\nouter_hpad = 4\n");
  write_file(t.root / ".quorle/pager-ui.json", R"({"theme": "light", "shellLayout": "standard", "vimMode": false})");
  env::ScopedFake fake({{"HOME", t.str()}, {"QUORLE_PAGER_THEME", "rosepine"}});
  UiPrefs want;
  want.theme = "rosepine";
  want.density = "quiet";
  want.shell_layout = "standard";
  // An explicit false in the JSON file must override the earlier "on"; treating false as unset
  // would leave it true.
  want.vim_mode = false;
  // Only the left side is expected, because outer_hpad in the file does not touch the right one.
  want.outer_hpad_left = 4;
  EXPECT_EQ(PagerConfig::load().ui, want);
}

TEST(PagerConfigLoad, FilesAreFoundOnlyWhereTheRulesSay) {
  TempDir t;
  const fs::path cfg = t.root / "cfg";
  write_file(cfg / "pager.toml", "[ui]\ntheme = tokyo\n");
  write_file(cfg / "pager-ui.json", R"({"density": "verbose"})");
  // These bytes are not valid UTF-8. The file is then dropped as a whole, and loading goes on with
  // defaults.
  write_file(t.root / "bad.toml", "[ui]\ntheme = \xff\xfe\n");
  // Writing a file inside it makes dir.toml a directory.
  write_file(t.root / "dir.toml/placeholder", "");
  struct Case {
    std::map<std::string, std::string> vars;
    Expect expect;
  } cases[] = {
      {{{"QUORLE_CONFIG_DIR", cfg.string()}}, nullptr},  // no home: nothing read
      {{{"QUORLE_CONFIG_DIR", cfg.string()}, {"QUORLE_PAGER_TOML", (cfg / "pager.toml").string()}},
       [](UiPrefs& p) { p.theme = "tokyo"; }},
      {{{"HOME", t.str()}, {"QUORLE_CONFIG_DIR", " " + cfg.string() + " "}},
       [](UiPrefs& p) {
         // Both files are found once a home is set, with the blanks around the directory name
         // trimmed off.
         p.theme = "tokyo";
         p.density = "verbose";
       }},
      {{{"HOME", t.str()}}, nullptr},  // nothing in ~/.quorle
      {{{"HOME", t.str()}, {"QUORLE_PAGER_TOML", (t.root / "bad.toml").string()}}, nullptr},
      {{{"HOME", t.str()}, {"QUORLE_PAGER_TOML", (t.root / "dir.toml").string()}}, nullptr},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.vars);
    EXPECT_EQ(PagerConfig::load().ui, expected(c.expect)) << c.vars.size();
  }
}

TEST(PagerConfigLoad, OnlyRegularFilesUpToTheCapAreRead) {
  TempDir t;
  const std::string line = "[ui]\ntheme = tokyo\n";
  // Pads the settings with a comment to an exact byte count: the 19-byte text, a hash sign, the
  // filler and a final line feed. The size must be at least 21, since the unsigned subtraction
  // would wrap below that. The theme stays at the front, so an accepted file always yields it.
  auto padded = [&](std::size_t size) { return line + "#" + std::string(size - line.size() - 2, 'x') + "\n"; };
  // The limit is inclusive: a file of exactly this size is read, and one byte more is refused.
  write_file(t.root / "at-cap.toml", padded(MAX_CONFIG_FILE_BYTES));
  write_file(t.root / "over-cap.toml", padded(MAX_CONFIG_FILE_BYTES + 1));
  fs::create_directories(t.root / "dir.toml");
  ASSERT_EQ(::mkfifo((t.root / "fifo.toml").c_str(), 0600), 0);  // no writer: opening it must not wait
  struct Case {
    fs::path file;
    // A missing file has no problem text either, because absence is normal and must produce no
    // note. The device and the pipe are refused for their kind, as neither has a length that could
    // be checked against the limit.
    const char* problem;  // nullptr: read
  } cases[] = {
      {t.root / "at-cap.toml", nullptr},           {t.root / "over-cap.toml", "larger than 1 MiB"},
      {"/dev/zero", "not a regular file"},         {t.root / "fifo.toml", "not a regular file"},
      {t.root / "dir.toml", "not a regular file"}, {t.root / "missing.toml", nullptr},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake({{"HOME", t.str()}, {"QUORLE_PAGER_TOML", c.file.string()}});
    const PagerConfig config = PagerConfig::load();
    // Existence separates the two cases without a problem text: the file at the limit is read, the
    // missing one is not.
    const bool read = !c.problem && fs::exists(c.file);
    EXPECT_EQ(config.ui.theme, read ? std::optional<std::string>("tokyo") : std::nullopt) << c.file;
    EXPECT_EQ(read_pager_toml().has_value(), read) << c.file;  // the animation settings' reader
    const auto notes =
        c.problem ? std::vector<std::string>{c.file.string() + " ignored: " + c.problem} : std::vector<std::string>{};
    // Comparing the full list also proves that files which were read, or are absent, leave no note
    // behind.
    EXPECT_EQ(config.notes, notes) << c.file;
  }
}
