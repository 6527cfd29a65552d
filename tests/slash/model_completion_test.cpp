/*
 * Checks the completion popup that AppModel keeps for slash commands and "@" paths. Most tests go
 * through set_draft, which replaces the input and refreshes the rows, and then read the rows,
 * their labels, the selected index and the status. Others fill the rows by hand, so that moving,
 * windowing, applying and dismissing are tested apart from the search. Path tests create their
 * files first and use the TempDir as the model's cwd, because the rows are looked up while the
 * draft is being set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using test_support::TempDir;
using test_support::write_file;
using V = std::vector<std::string>;

namespace {

// A loaded machine must not cut these small searches short.
AppModel draft_model(const std::string& cwd = {}) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  m.cwd = cwd;
  m.file_search_bounds.budget = std::chrono::minutes(1);
  return m;
}

// Acts as if the text had just been typed: the cursor goes to the end, counted in characters and
// not bytes, before the rows are refreshed.
void set_draft(AppModel& m, std::string text) {
  m.input = std::move(text);
  m.cursor = m.input_len_chars();
  m.refresh_slash_or_at_completions();
}

}  // namespace

TEST(Completion, SlashRowsFromTheTableOrMergedWithTheCatalog) {
  AppModel m = draft_model();
  set_draft(m, "  /");
  // Leading spaces do not stop the slash from being recognised. The 73 is the size of the built-in
  // table, so adding a command there changes both counts and the status below.
  EXPECT_EQ(m.completions.size(), 73u);
  EXPECT_EQ(m.completion_labels.size(), 73u);
  EXPECT_EQ(m.status, "/73 cmds · ↑↓ · Tab · Enter");

  // Once a catalog is present its rows come first. /resume-claude is in it but is left out of the
  // rows expected below.
  m.slash_catalog = {{"/review", "Review", "agent"}, {"/resume-claude", "", "local"}, {"/kanban", "Board", "cli"}};
  set_draft(m, "/");
  // The engine's rows, then the pager's own commands it lacks.
  EXPECT_EQ(m.completions, (V{"/review ", "/kanban ", "/home ", "/mode ", "/density ", "/shell-layout ", "/keys ",
                              "/language ", "/verbose "}));
  set_draft(m, "/k");
  EXPECT_EQ(m.completions, (V{"/kanban ", "/keys "}));
  // A prefix the engine does not know completes from the table.
  set_draft(m, "/he");
  EXPECT_EQ(m.completions, (V{"/help "}));
  m.slash_catalog.push_back({"/keys", "engine keys", "agent"});
  set_draft(m, "/ke");
  // The name is now in the catalog and among the pager's own commands, yet it gives one row, with
  // the catalog's description.
  EXPECT_EQ(m.completions, (V{"/keys "}));
  EXPECT_EQ(m.completion_labels, (V{"/keys              → engine keys"}));
}

TEST(Completion, SelectionIsClampedAndALoneSlashRestarts) {
  AppModel m = draft_model();
  set_draft(m, "/");
  m.completion_index = 10;
  set_draft(m, "/h");  // help, home, history, hooks
  // Index 10 was valid for the full list; with four rows left it is pulled back to the last one,
  // 3.
  EXPECT_EQ(m.completions.size(), 4u);
  EXPECT_EQ(m.completion_index, 3u);
  set_draft(m, "/");
  // Index 3 would still be valid in the long list, but a lone slash begins a new choice at the
  // top.
  EXPECT_EQ(m.completion_index, 0u);
  set_draft(m, "/zz");
  EXPECT_TRUE(m.completions.empty());
  EXPECT_EQ(m.completion_index, 0u);
}

// Each draft is refreshed twice, first with the focus on the prompt and then on the journal, where
// the status must keep its text whatever rows are found.
TEST(Completion, StatusFollowsTheLocaleAndNeverTheJournalFocus) {
  TempDir d;
  write_file(d.root / "a.txt", "x");
  struct Case {
    const char* locale;
    const char* draft;
    const char* status;
  } cases[] = {
      {"zh-CN", "/he", "命令 1 · ↑↓ 选择 · Tab 补全 · Enter 确认"},
      {"ja-JP", "/he", "/1 cmds · ↑↓ · Tab · Enter"},
      {"en", "@a", "@1 files · ↑↓ · Tab · paste paths ok"},
      {"zh-CN", "@a", "文件 1 · ↑↓ 选择 · Tab 补全 · 粘贴路径也可"},
      {"en", "@zz", "before"},  // no rows, a longer token: left as it was
  };
  for (const auto& c : cases) {
    AppModel m = draft_model(d.str());
    m.locale = c.locale;
    // A marker, so an untouched status can be told from a rewritten one.
    m.status = "before";
    set_draft(m, c.draft);
    EXPECT_EQ(m.status, c.status) << c.locale << " " << c.draft;
    m.journal_focus = true;
    m.status = "before";
    set_draft(m, c.draft);
    EXPECT_EQ(m.status, "before");
  }
  // A lone "@" with no files to offer does set a hint, unlike the longer "@zz" above, which leaves
  // the status alone.
  TempDir empty;
  for (const char* locale : {"en", "zh-CN"}) {
    AppModel m = draft_model(empty.str());
    m.locale = locale;
    set_draft(m, "@");
    EXPECT_TRUE(m.completions.empty());
    // The std::string makes this compare the text; two const char* values would compare addresses.
    EXPECT_EQ(m.status, std::string(locale) == "en" ? "no files · type prefix or paste path/image"
                                                    : "无匹配文件 · 继续输入前缀或粘贴路径/图片");
  }
}

TEST(Completion, PathRowsFollowTheLastAtToken) {
  TempDir d;
  write_file(d.root / "src/main.cpp", "x");
  write_file(d.root / "notes.md", "x");
  // A token starting with "./", "/" or "~/" that matches nothing is offered back as typed, so the
  // user can still accept it. A bare name such as "@missing" gives no row.
  struct Case {
    const char* draft;
    V rows;
  } cases[] = {
      {"look at @src/ma", {"@src/main.cpp"}},
      {"mail me@no", {"@notes.md"}},  // an "@" inside a word counts too
      {"@src/ma and", {}},            // white space after the last "@"
      {"@./missing/x", {"@./missing/x"}},
      {"@/no/such/dir/x", {"@/no/such/dir/x"}},
      {"@~/x", {"@~/x"}},
      {"@missing", {}},
      {"plain words", {}},
  };
  for (const auto& c : cases) {
    AppModel m = draft_model(d.str());
    set_draft(m, c.draft);
    EXPECT_EQ(m.completions, c.rows) << c.draft;
  }
}

TEST(Completion, CycleWrapsAndTheWindowKeepsTheSelectionLast) {
  AppModel m = draft_model();
  m.cycle_completion(1);  // nothing to move
  EXPECT_EQ(m.completion_index, 0u);
  for (int i = 0; i < 12; ++i) m.completions.push_back("/c" + std::to_string(i));
  // Stepping back from 0 wraps to the last of the twelve rows, 11, and the next step forward
  // returns to 0.
  m.cycle_completion(-1);
  EXPECT_EQ(m.completion_index, 11u);
  m.cycle_completion(1);
  EXPECT_EQ(m.completion_index, 0u);

  // A window is a first index and an end index that is not included. Selecting 8 with 6 rows gives
  // 3 to 9, so the selection is the last row shown; selecting 5 still fits the first six. A height
  // of 0 counts as 1, giving 4 to 5, and index 40 is treated as 11, giving 6 to 12.
  struct Case {
    std::size_t selected;
    std::size_t max_rows;
    std::pair<std::size_t, std::size_t> window;
  } cases[] = {{8, 6, {3, 9}}, {5, 6, {0, 6}}, {11, 6, {6, 12}}, {3, 20, {0, 12}}, {4, 0, {4, 5}}, {40, 6, {6, 12}}};
  for (const auto& c : cases) {
    m.completion_index = c.selected;
    EXPECT_EQ(m.completion_window(c.max_rows), c.window) << c.selected << " in " << c.max_rows;
  }
  m.clear_completions();
  EXPECT_EQ(m.completion_window(6), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(Completion, ApplyWritesTheRowAndClosesThePopup) {
  TempDir d;
  write_file(d.root / "src/main.cpp", "x");
  // Completing the command keeps the argument already typed after it. A file row ends with a
  // space, while the directory row "@src/" does not, so the path can be continued at once.
  struct Case {
    const char* draft;
    std::size_t pick;
    const char* result;
  } cases[] = {
      {"/mo gpt-5", 0, "/model gpt-5"},
      {"/mo", 1, "/mode "},
      {"see @sr", 0, "see @src/"},
      {"see @src/ma", 0, "see @src/main.cpp "},
  };
  for (const auto& c : cases) {
    AppModel m = draft_model(d.str());
    set_draft(m, c.draft);
    // These values are set after the draft, because refreshing adjusts the selection. The cursor
    // is put at the start to show that applying moves it to the end.
    m.history_index = 0;
    m.cursor = 0;
    m.completion_index = c.pick;
    m.apply_completion();
    EXPECT_EQ(m.input, c.result);
    EXPECT_EQ(m.cursor, m.input_len_chars());
    EXPECT_FALSE(m.history_index);
    EXPECT_TRUE(m.completions.empty());
    EXPECT_TRUE(m.completion_labels.empty());
    EXPECT_EQ(m.completion_index, 0u);
  }
  // A row that is neither a command nor a path replaces the last word.
  AppModel m = draft_model();
  // The last word starts after any white space, and the tab before it is kept. With a single word
  // the whole input is replaced.
  m.input = "one two\tthr";
  m.completions = {"three"};
  m.apply_completion();
  EXPECT_EQ(m.input, "one two\tthree");
  m.input = "word";
  m.completions = {"other"};
  m.apply_completion();
  EXPECT_EQ(m.input, "other");
}

TEST(Completion, DismissClearsALoneSlashOrAtOnly) {
  struct Case {
    const char* draft;
    const char* after;
  } cases[] = {{"/", ""}, {" @ ", ""}, {"@ab", "@ab"}, {"/he", "/he"}};
  for (const auto& c : cases) {
    AppModel m = draft_model();
    // Set directly, without a refresh, so that the row planted below is the one being dismissed.
    m.input = c.draft;
    m.cursor = 1;
    m.completions = {"x"};
    m.completion_index = 0;
    m.dismiss_completions();
    EXPECT_EQ(m.input, c.after);
    EXPECT_TRUE(m.completions.empty());
    // The cursor was at 1, which would lie past the end of an emptied draft, so it has to return
    // to 0.
    if (std::string(c.after).empty()) {
      EXPECT_EQ(m.cursor, 0u);
    }
  }
}

TEST(Completion, ACommandTypedInFullIsSelected) {
  AppModel m = draft_model();
  set_draft(m, "/mod");
  ASSERT_EQ(m.completions, (V{"/model ", "/mode "}));
  EXPECT_EQ(m.completion_index, 0u);
  set_draft(m, "/MODE");
  // "/model" also starts with "/mode", so both rows are still listed. The full match wins over the
  // first row, and letter case is ignored.
  EXPECT_EQ(m.completion_index, 1u);
  m.completion_index = 0;  // moved by the user: typing arguments keeps it
  set_draft(m, "/mod x");
  EXPECT_EQ(m.completion_index, 0u);
}
