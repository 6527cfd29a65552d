/*
 * Drives the block viewer through the key handler and checks the model it leaves behind. A fixture
 * opens the second of two journal blocks, then the tests send key events and read scroll, status,
 * search text and screen from the same AppModel, so later checks depend on the keys sent before
 * them. Scroll is a zero-based line index, which puts the end of a four-line block at 3. The copy
 * test also puts a small tmux script on the path to capture the copied text.
 */
#include "input/viewer_keys.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/env.hpp"
#include "input/clipboard.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using termui::Key;
using termui::KeyCode;
using namespace std::chrono_literals;

namespace {

AppModel viewing() {
  AppModel m = frozen_model();
  m.blocks = {journal_fixture::assistant("a1", "other block"),
              journal_fixture::assistant("a2", "line zero\nthe Needle\nmiddle\nneedle again\n")};
  m.selected = 1;
  m.open_selected_viewer();
  return m;
}

void keys(AppModel& m, std::initializer_list<KeyCode> codes) {
  for (const KeyCode& c : codes) input::handle_key(m, termui::KeyEvent{c});
}

KeyCode ch(char32_t c) { return KeyCode::Char(c); }

}  // namespace

TEST(ViewerKeys, SearchTypingFindingAndNext) {
  AppModel m = viewing();
  keys(m, {ch('n')});
  EXPECT_EQ(m.status, "viewer search · press /");
  keys(m, {ch('/')});
  EXPECT_TRUE(m.viewer_search_active);
  EXPECT_EQ(m.status, "viewer search · type query · Enter find");
  // The x is erased before the second e, so the text runs Ne, Nex, Ne, Nee, Neeq.
  keys(m, {ch('N'), ch('e'), ch('x'), Key::Backspace, ch('e'), ch('q')});  // q and n are letters while typing
  EXPECT_EQ(m.viewer_search, "Neeq");
  keys(m, {Key::Backspace, Key::Enter});
  EXPECT_FALSE(m.viewer_search_active);
  EXPECT_EQ(m.viewer_scroll, 1);
  EXPECT_EQ(m.status, "viewer match · Nee");
  keys(m, {ch('n')});
  EXPECT_EQ(m.viewer_scroll, 3);
  EXPECT_EQ(m.status, "viewer next · Nee");
  keys(m, {ch('n')});  // round to the top
  EXPECT_EQ(m.viewer_scroll, 1);
  keys(m, {ch('N')});  // and back round the top to the end
  EXPECT_EQ(m.viewer_scroll, 3);
  EXPECT_EQ(m.status, "viewer previous · Nee");
  keys(m, {ch('N')});
  EXPECT_EQ(m.viewer_scroll, 1);

  // Starting a new search drops the old query, so one typed letter gives "q" and not "Neeq". Esc
  // ends the typing but keeps that text, which the next n then searches for.
  keys(m, {ch('/'), ch('q'), Key::Esc});
  EXPECT_EQ(m.status, "viewer search cancelled");
  EXPECT_EQ(m.viewer_search, "q");
  EXPECT_EQ(m.screen, Screen::Viewer);
  keys(m, {ch('n')});
  EXPECT_EQ(m.status, "viewer no match · q");
}

TEST(ViewerKeys, ScrollRawAndClose) {
  AppModel m = viewing();
  keys(m, {Key::Up, ch('k')});
  EXPECT_EQ(m.viewer_scroll, 0);
  keys(m, {Key::PageDown, ch('j')});
  EXPECT_EQ(m.viewer_scroll, 3);  // the last line stays in view
  keys(m, {Key::Up});
  EXPECT_EQ(m.viewer_scroll, 2);
  keys(m, {ch('r')});
  EXPECT_TRUE(m.raw_markdown);
  EXPECT_EQ(m.status, "raw Markdown");
  keys(m, {ch('R'), ch('Q'), ch('Y')});  // capitals do nothing
  EXPECT_TRUE(m.raw_markdown);
  EXPECT_EQ(m.screen, Screen::Viewer);
  keys(m, {ch('q')});
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_TRUE(m.journal_focus);
  EXPECT_FALSE(m.viewer_block);
  EXPECT_EQ(m.selected, 1u);
  EXPECT_TRUE(m.raw_markdown);  // outlives the viewer
}

TEST(ViewerKeys, ScrollReachesLinesPast65535) {
  AppModel m = frozen_model();
  std::string body;
  for (int i = 0; i < 70'000; ++i) body += "-\n";  // short lines: a block holds at most 256 KiB
  m.blocks = {journal_fixture::assistant("a1", std::move(body))};
  m.selected = 0;
  m.open_selected_viewer();
  // Ten lines for the page and one for j give 65,541. A 16-bit scroll would wrap to 5 here.
  m.viewer_scroll = 65'530;
  keys(m, {Key::PageDown, ch('j')});
  EXPECT_EQ(m.viewer_scroll, 65'541u);
  m.viewer_scroll = 69'995;
  keys(m, {Key::PageDown});
  EXPECT_EQ(m.viewer_scroll, 69'999u);  // the last line
  m.viewer_scroll = 80'000;             // the block shrank under the viewer
  // The stale offset is first pulled back to the last line, 69,999, and then moved up by one.
  keys(m, {Key::Up});
  EXPECT_EQ(m.viewer_scroll, 69'998u);
}

TEST(ViewerKeys, YCopiesTheBlockItOpened) {
  test_support::TempDir tmp;
  const auto bin = tmp.root / "bin";
  const auto got = tmp.root / "got";
  // The script writes its standard input to a file, so the test can compare the exact bytes that
  // were copied.
  test_support::write_file(bin / "tmux", "#!/bin/sh\ncat > '" + got.string() + "'\n");
  std::filesystem::permissions(bin / "tmux", std::filesystem::perms::owner_all);
  test_support::write_file(tmp.root / "tty", "");
  clipboard::ScopedTestSeam seam((tmp.root / "tty").string(), 300ms);
  env::ScopedFake fake({{"HOME", tmp.str()}, {"PATH", bin.string()}, {"TMUX", "x"}});

  AppModel m = viewing();
  // One block is left while the selection is still 1, so the copy has to find its block through
  // what the viewer remembers, not through the selection.
  m.blocks.erase(m.blocks.begin());  // the selection index now points past the journal
  keys(m, {ch('y')});
  EXPECT_EQ(test_support::read_file(got), "line zero\nthe Needle\nmiddle\nneedle again\n");
  EXPECT_EQ(m.status, "viewer block copied");
  EXPECT_TRUE(m.toast.empty());
}
