/*
 * Checks how sent prompts are stored, stepped through with the arrows and searched with Ctrl+R.
 * Entries run from oldest to newest, history_index has a value only while browsing, and
 * history_live_draft keeps the unsent text until browsing ends. Each call starts from the state
 * the one before it left, so the steps within a test cannot be reordered. Input and status are
 * compared together because a step that finds nothing changes only the status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;

namespace {

// Entries are given oldest first, so the last one is the first that history_prev shows.
AppModel session_with_history(std::vector<std::string> entries) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.prompt_history = std::move(entries);
  return m;
}

}  // namespace

TEST(PromptHistory, PushTrimsSkipsRepeatsAndKeepsFifty) {
  std::vector<std::string> h;
  // The history is empty, so 2 points at nothing; it is there to reveal whether a push touched it.
  std::optional<std::size_t> index = 2;
  std::string live = "aside";
  model_prompt::push_prompt_history(h, index, live, "  \n ");
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(index, 2u);  // a blank push changes nothing at all
  EXPECT_EQ(live, "aside");
  model_prompt::push_prompt_history(h, index, live, "  fix the bug \n");
  model_prompt::push_prompt_history(h, index, live, "fix the bug");
  EXPECT_EQ(h, std::vector<std::string>{"fix the bug"});
  EXPECT_FALSE(index);  // the repeat still ends browsing
  EXPECT_EQ(live, "");
  model_prompt::push_prompt_history(h, index, live, "other");
  model_prompt::push_prompt_history(h, index, live, "fix the bug");  // only the newest is compared
  EXPECT_EQ(h.size(), 3u);
  // Sixty pushes on top of three entries make 63, so thirteen are dropped: the three older ones
  // and p0 to p9.
  for (int i = 0; i < 60; ++i) model_prompt::push_prompt_history(h, index, live, "p" + std::to_string(i));
  EXPECT_EQ(h.size(), 50u);
  EXPECT_EQ(h.front(), "p10");
  EXPECT_EQ(h.back(), "p59");
}

TEST(PromptHistory, BrowsingSetsTheDraftAsideAndBringsItBack) {
  AppModel m = session_with_history({"A", "B", "C"});
  m.set_input_full("half written");
  // The first step back saves the draft before showing the newest entry; later steps must not save
  // over it.
  m.history_prev();
  EXPECT_EQ(m.input, "C");
  EXPECT_EQ(m.status, "history 3/3 · ↑ older · ↓ newer · Enter send");
  m.history_prev();
  m.history_prev();
  EXPECT_EQ(m.input, "A");
  // Already at the oldest entry, so the text stays and only the status changes.
  m.history_prev();
  EXPECT_EQ(m.input, "A");
  EXPECT_EQ(m.status, "history 1/3 · oldest · ↓ newer");
  m.history_next();
  EXPECT_EQ(m.input, "B");
  EXPECT_EQ(m.status, "history 2/3 · ↑ older · ↓ newer · Enter send");
  // The first call goes from B to C, and the second passes the newest entry and restores the saved
  // draft.
  m.history_next();
  m.history_next();
  EXPECT_EQ(m.input, "half written");
  EXPECT_EQ(m.cursor, 12u);
  EXPECT_EQ(m.status, "history · live buffer");
  EXPECT_FALSE(m.history_index);
  // Not browsing any more, so this only shows a hint and leaves the draft alone.
  m.history_next();
  EXPECT_EQ(m.status, "↑ for prompt history");

  AppModel empty = session_with_history({});
  empty.set_input_full("mine");
  empty.history_prev();
  EXPECT_EQ(empty.status, "no history · send a prompt first · ↑ later");
  empty.history_search_backward();
  EXPECT_EQ(empty.status, "no history · Ctrl+R");
  EXPECT_EQ(empty.input, "mine");
}

TEST(PromptHistory, ReverseSearchSequence) {
  AppModel m = session_with_history({"build the parser", "run tests", "build docs", "deploy"});
  m.set_input_full("build");
  // The draft becomes the query. The newest match is the third of four entries, hence 3/4; the
  // search goes on towards older ones.
  m.history_search_backward();
  EXPECT_EQ(m.input, "build docs");
  EXPECT_EQ(m.status, "Ctrl+R «build» 3/4 · type refine · again older · Esc · Enter");
  m.history_search_backward();
  EXPECT_EQ(m.input, "build the parser");
  m.history_search_backward();
  EXPECT_EQ(m.input, "build the parser");  // the last match stays
  EXPECT_EQ(m.status, "Ctrl+R · no earlier match · «build»");
  // Typing refines from the newest entry again.
  m.history_search_type(U' ');
  m.history_search_type(U't');
  EXPECT_EQ(m.input, "build the parser");
  EXPECT_EQ(m.status, "Ctrl+R «build t» 1/4 · type refine · again older · Esc");
  m.history_search_type(U'x');
  // A query without a match keeps the last text found in the input.
  EXPECT_EQ(m.status, "Ctrl+R · no match · «build tx» · ⌫ or Esc");
  EXPECT_EQ(m.input, "build the parser");
  // "build tx" has eight characters, so this empties the query.
  for (int i = 0; i < 8; ++i) m.history_search_backspace();
  EXPECT_EQ(m.input, "deploy");  // an empty query shows the newest entry
  // Restores the draft from before the search, not the last entry shown.
  m.history_close();
  EXPECT_EQ(m.input, "build");
  EXPECT_EQ(m.cursor, 5u);
  EXPECT_EQ(m.status, "history closed");
  EXPECT_FALSE(m.history_search_query || m.history_index);

  // The thirty typed characters are cut to 28 in the no-match status and to 24 in the match status
  // below. The search itself uses the whole query, as the second model shows by matching.
  AppModel long_query = session_with_history({"x"});
  long_query.history_search_backward();
  for (char32_t c : std::u32string(U"abcdefghijklmnopqrstuvwxyz0123")) long_query.history_search_type(c);
  EXPECT_EQ(long_query.status, "Ctrl+R · no match · «abcdefghijklmnopqrstuvwxyz01» · ⌫ or Esc");
  AppModel matched = session_with_history({"abcdefghijklmnopqrstuvwxyz0123 end"});
  matched.set_input_full("abcdefghijklmnopqrstuvwxyz0123");
  matched.history_search_backward();
  EXPECT_EQ(matched.status, "Ctrl+R «abcdefghijklmnopqrstuvwx» 1/1 · type refine · again older · Esc · Enter");
}

TEST(PromptHistory, ArrowsGiveWayToSlashAndOpenPathCompletion) {
  AppModel m = session_with_history({"A"});
  EXPECT_TRUE(m.wants_prompt_history_keys());
  m.input = "  /help";
  EXPECT_FALSE(m.wants_prompt_history_keys());
  // An @ path alone does not take the arrows; there must also be completions to move through.
  m.input = "look at @src/ma";
  EXPECT_TRUE(m.wants_prompt_history_keys());
  m.completions = {"@src/main.cpp"};
  EXPECT_FALSE(m.wants_prompt_history_keys());
  // The completions are still set, but the text after the path means the cursor is no longer
  // completing it.
  m.input = "look at @src/main.cpp now";
  EXPECT_TRUE(m.wants_prompt_history_keys());
  m.journal_focus = true;
  EXPECT_FALSE(m.wants_prompt_history_keys());
}

TEST(PromptHistory, EnginePromptsKeepABrowseInProgress) {
  std::vector<std::string> full;
  for (int i = 0; i < 50; ++i) full.push_back("p" + std::to_string(i));
  AppModel m = session_with_history(full);
  m.set_input_full("my unsent draft");
  m.history_prev();
  m.history_prev();
  ASSERT_EQ(m.input, "p48");
  // The list is full, so this drops the oldest entry and every index shifts by one: p48 moves from
  // 48 to 47. Unlike push_prompt_history, this call keeps the browse position and the saved draft.
  m.push_prompt_history_from_engine("from another window");
  EXPECT_EQ(m.prompt_history.back(), "from another window");
  ASSERT_TRUE(m.history_index);
  EXPECT_EQ(m.prompt_history[*m.history_index], "p48");  // shifted with the dropped oldest
  m.history_close();
  EXPECT_EQ(m.input, "my unsent draft");
}
