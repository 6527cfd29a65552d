/*
 * Drives the file picker through its key handler and through the /files command. Typed characters
 * build quick_open_query, which decides the hits; Ctrl+J and Ctrl+K move the index, and Enter
 * appends the chosen hit's token to the draft and closes the picker. The files are created before
 * the picker opens, since its hits are looked up below the model's cwd at that point.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/model.hpp"
#include "slash/quick_open_keys.hpp"
#include "slash/slash_dispatch.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::TempDir;
using test_support::write_file;

namespace {

// A loaded machine must not cut these small searches short.
AppModel picker_model(const TempDir& d) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.cwd = d.str();
  m.file_search_bounds.budget = std::chrono::minutes(1);
  return m;
}

void press(AppModel& m, KeyCode code, KeyModifiers mods = KeyModifiers::None) {
  quick_open_keys::handle_file_quick_open_key(m, KeyEvent{code, mods});
}

// Sends one key press per character, so the filter passes through each shorter text on the way, as
// it does for a user.
void type(AppModel& m, std::u32string_view text) {
  for (char32_t c : text) press(m, KeyCode::Char(c));
}

}  // namespace

TEST(QuickOpen, OpensOnTopLevelFilesAndFiltersAsTyped) {
  TempDir d;
  for (const char* f : {"package.json", "jest.config.js", "src/pack.ts", "src/other.ts"}) write_file(d.root / f, "x");
  AppModel m = picker_model(d);
  // Set beforehand to show that opening the picker takes the focus away from the journal.
  m.journal_focus = true;
  m.open_file_quick_open();
  EXPECT_TRUE(m.file_quick_open);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "File open · type to filter · ↑↓ pick · Enter insert @path · Esc close");
  // With an empty filter just the two top-level files are listed, in name order; those below src
  // wait until something is typed.
  ASSERT_EQ(m.quick_open_hits.size(), 2u);
  EXPECT_EQ(m.quick_open_hits[0].label, "jest.config.js");

  // Ctrl+J and Ctrl+K move; plain j and k are letters from the first one.
  press(m, KeyCode::Char('j'), KeyModifiers::Ctrl);
  EXPECT_EQ(m.quick_open_index, 1u);
  press(m, KeyCode::Char('j'), KeyModifiers::Ctrl);  // no wrap
  EXPECT_EQ(m.quick_open_index, 1u);
  press(m, KeyCode::Char('k'), KeyModifiers::Ctrl);
  EXPECT_EQ(m.quick_open_index, 0u);
  type(m, U"je");
  EXPECT_EQ(m.quick_open_query, "je");
  ASSERT_EQ(m.quick_open_hits.size(), 1u);
  EXPECT_EQ(m.quick_open_hits[0].insert, "@jest.config.js");
  // Two presses remove "je", so the next filter starts from nothing.
  press(m, Key::Backspace);
  press(m, Key::Backspace);
  type(m, U"pack");
  EXPECT_EQ(m.quick_open_query, "pack");
  // A typed filter reaches into folders too: "pack" finds package.json and src/pack.ts, with the
  // top-level file first.
  ASSERT_EQ(m.quick_open_hits.size(), 2u);
  EXPECT_EQ(m.quick_open_hits[0].insert, "@package.json");
  type(m, U"age.j");
  EXPECT_EQ(m.quick_open_query, "package.j");
  press(m, KeyCode::Char('x'), KeyModifiers::Ctrl);  // chords never type
  press(m, Key::Down, KeyModifiers::Ctrl);
  EXPECT_EQ(m.quick_open_query, "package.j");
  press(m, Key::Backspace);
  EXPECT_EQ(m.quick_open_query, "package.");

  press(m, Key::Esc);
  EXPECT_FALSE(m.file_quick_open);
  // Closing drops the hits, so no old rows remain for the next opening.
  EXPECT_TRUE(m.quick_open_hits.empty());
  EXPECT_EQ(m.status, "file open closed");
}

TEST(QuickOpen, AcceptingAppendsTheTokenAtTheEndOfTheDraft) {
  // A space goes before the token only when the draft has text that does not already end in white
  // space; a tab counts as such. One space always follows it.
  struct Case {
    const char* draft;
    const char* result;
  };
  const Case cases[] = {
      {"", "@a.txt "},
      {"look at", "look at @a.txt "},
      {"look at ", "look at @a.txt "},
      {"tab\t", "tab\t@a.txt "},
  };
  TempDir d;
  write_file(d.root / "a.txt", "x");
  for (const Case& c : cases) {
    AppModel m = picker_model(d);
    m.input = c.draft;
    // The cursor is put at the start to show that the token goes to the end of the draft
    // regardless, and the planted row shows that accepting closes the completion popup.
    m.cursor = 0;
    m.completions = {"@stale"};
    m.open_file_quick_open();
    press(m, Key::Enter);
    EXPECT_EQ(m.input, c.result);
    EXPECT_TRUE(m.completions.empty());
    EXPECT_EQ(m.cursor, m.input_len_chars());
    EXPECT_FALSE(m.file_quick_open);
    EXPECT_EQ(m.status, "inserted @a.txt · edit & Enter to send");
  }
}

TEST(QuickOpen, EnterWithoutAHitKeepsThePickerOpen) {
  TempDir d;
  // A folder alone gives no hit, as the picker lists files.
  std::filesystem::create_directories(d.root / "only-a-folder");
  AppModel m = picker_model(d);
  m.locale = "zh-CN";
  m.open_file_quick_open();
  EXPECT_TRUE(m.quick_open_hits.empty());
  // Tab accepts like Enter. With nothing to accept it reports that and leaves the picker and the
  // draft as they were.
  press(m, Key::Tab);
  EXPECT_TRUE(m.file_quick_open);
  EXPECT_EQ(m.status, "无匹配文件");
  EXPECT_EQ(m.input, "");

  // The filter holds at most 120 characters.
  type(m, std::u32string(130, U'z'));
  // size() counts bytes, which equals characters here because each z takes one.
  EXPECT_EQ(m.quick_open_query.size(), 120u);
}

TEST(QuickOpen, FilesCommandWordsBecomeTheFilter) {
  TempDir d;
  write_file(d.root / "src/pack.ts", "x");
  AppModel m = picker_model(d);
  m.screen = Screen::Session;
  // The words after the command are joined with single spaces, so "pa   ck" becomes the filter "pa
  // ck".
  slash_dispatch::handle_slash(m, "/files  pa   ck");
  EXPECT_TRUE(m.file_quick_open);
  EXPECT_EQ(m.quick_open_query, "pa ck");
  // The picker is still open from the call above. The new words replace its filter instead of
  // adding to it, and the limit of 120 holds on this path as well as for typed keys.
  slash_dispatch::handle_slash(m, "/files " + std::string(130, 'z'));
  EXPECT_EQ(m.quick_open_query, std::string(120, 'z'));
}
