// Resume lists, rewind results and side-question answers, through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "home/resume_rows.hpp"
#include "support/model_fixture.hpp"

using model::BlockKind;
using nlohmann::json;

namespace {

// Feeds resume-list, rewind and side-question events into a model and compares the fields they
// leave behind. This helper serves the parsing tests: it wraps one session in a list, applies it
// on the Session screen and hands back the parsed item. A rejected entry comes back with the id
// "(none)", so a test can assert on it without indexing an empty list. The later tests keep one
// model across several events, because what an event does depends on the pending request id, the
// requested flag or the open picker left by earlier steps.
model::ResumeItem first_item(const json& session, std::string cwd = "") {
  auto m = frozen_model();
  m.screen = Screen::Session;
  m.cwd = std::move(cwd);
  m.apply_a2p("resume.list", {{"sessions", json::array({session})}});
  if (!m.resume_items.empty()) return m.resume_items[0];
  model::ResumeItem none;
  none.id = "(none)";
  return none;
}

}  // namespace

TEST(ResumeEvents, ItemsAreReadLeniently) {
  // A present id of the wrong type drops the entry; the valid sessionId beside it is not tried.
  EXPECT_EQ(first_item({{"id", 5}, {"sessionId", "s"}}).id, "(none)");
  // With no id key, sessionId supplies the id, and a missing title then falls back to that id. A
  // title that is present but empty stays empty.
  EXPECT_EQ(first_item({{"sessionId", "s1"}}).title, "s1");
  EXPECT_EQ(first_item({{"id", "a"}, {"title", ""}}).title, "");

  // A missing source counts as resumable, while "claude" and the capitalised "Quorle" do not.
  const auto claude = first_item({{"id", "a"}, {"source", "claude"}});
  EXPECT_FALSE(claude.resumable);
  EXPECT_TRUE(first_item({{"id", "a"}}).resumable);
  EXPECT_FALSE(first_item({{"id", "a"}, {"source", "Quorle"}}).resumable);
  // Importable depends on the path ending, compared with its case: "x.jsonl" passes and "x.JSONL"
  // does not.
  EXPECT_TRUE(first_item({{"id", "a"}, {"path", "x.jsonl"}}).importable);
  EXPECT_FALSE(first_item({{"id", "a"}, {"path", "x.JSONL"}}).importable);

  // An empty content still hides searchText, so "s" is absent. Summary and tag are then joined by
  // one space, with no leading gap for the empty part.
  EXPECT_EQ(first_item({{"id", "a"}, {"content", ""}, {"searchText", "s"}, {"summary", "x"}, {"tag", "t"}}).search_text,
            "x t");
  EXPECT_EQ(first_item({{"id", "a"}, {"searchText", "s"}}).search_text, "s");
}

TEST(ResumeEvents, TitlesLoseTagsAndOneSourcePrefix) {
  // A source prefix matches in either case but needs its exact separator, so two spaces before the
  // dot leave the title alone. One prefix is removed per title: "codex: claude: x" keeps "claude:
  // x". Leading bracket tags go too, even an unclosed "[[".
  const std::pair<const char*, const char*> cases[] = {
      {"CLAUDE · fix login", "fix login"},
      {"codex: tmux | x", "tmux | x"},
      {"codex: claude: x", "claude: x"},
      {"claude  · x", "claude  · x"},
      {"[wip] refactor parser", "refactor parser"},
      {"  [[ odd", "odd"},
  };
  for (const auto& [title, cleaned] : cases) EXPECT_EQ(first_item({{"id", "a"}, {"title", title}}).title, cleaned);
}

TEST(ResumeEvents, ProjectFallsBackThroughTheWorkingDirectories) {
  EXPECT_EQ(first_item({{"id", "a"}, {"project", " api "}}).project, "api");
  // "UnKnown" counts as no project in whatever case, so the last part of the session's cwd is
  // used. Backslashes separate parts as well, and a trailing separator is skipped, which gives
  // "shop".
  EXPECT_EQ(first_item({{"id", "a"}, {"project", "UnKnown"}, {"cwd", "C:\\work\\shop\\"}}).project, "shop");
  EXPECT_EQ(first_item({{"id", "a"}, {"projectPath", "/srv/app/"}}).project, "app");
  // The model's own directory is tried after the session's fields; with that empty too, the
  // project is "Other".
  EXPECT_EQ(first_item({{"id", "a"}}, "/home/u/proj").project, "proj");
  EXPECT_EQ(first_item({{"id", "a"}}).project, "Other");
}

TEST(ResumeEvents, ScreensAndFilters) {
  auto m = frozen_model();
  m.screen = Screen::Home;
  // The extra pair of braces makes an array holding one object. On Home an unrequested list leaves
  // the screen alone but fills the status and the hint from its first item.
  m.apply_a2p("resume.list", {{"sessions", {{{"id", "a"}, {"title", "Fix the login flow"}, {"source", "codex"}}}}});
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "Recent codex: Fix the login flow · Enter Resume or r");
  EXPECT_EQ(m.home_texts.resume_hint, "Incl. Claude/Codex · Fix the login flow");

  m.status = "same";
  // A payload without a sessions key must not touch the status, which the marker text "same" would
  // reveal.
  m.apply_a2p("resume.list", json::object());
  EXPECT_EQ(m.status, "same");

  // On a session, only a list the user asked for opens the picker.
  m.screen = Screen::Session;
  // The stale filter shows that a list without sourceFilter clears it instead of keeping the
  // earlier value.
  m.resume_source_filter = "claude";
  m.apply_a2p("resume.list", {{"sessions", {{{"id", "a"}, {"source", "codex"}}}}});
  EXPECT_EQ(m.resume_source_filter, "");
  EXPECT_EQ(m.screen, Screen::Session);
  m.resume_list_requested = true;
  m.apply_a2p("resume.list", {{"sessions", {{{"id", "a"}, {"source", "codex"}}}}});
  EXPECT_EQ(m.screen, Screen::ResumePicker);

  m.screen = Screen::Session;
  m.resume_list_requested = true;
  // A requested but empty list does not open the picker, yet its sourceFilter is still stored.
  m.apply_a2p("resume.list", {{"sessions", json::array()}, {"sourceFilter", "zcode"}});
  EXPECT_EQ(m.status, "no sessions · start a new task");
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.resume_source_filter, "zcode");
}

// The list asked for from an open picker (r on Home, showing the list Home
// had) takes its place without moving the user: the selection is clamped,
// the search kept, and the status no longer says it loads.
TEST(ResumeEvents, AFreshListUnderTheOpenPickerKeepsThePlace) {
  auto m = frozen_model();
  // Three blank items give the picker a list to open on and make index 2 a valid selection.
  m.resume_items.resize(3);
  m.show_resume_picker();
  m.resume_list_requested = true;
  m.status = "loading sessions…";
  m.resume_selected = 2;
  json sessions = json::array();
  for (const char* id : {"a", "b", "c", "d"}) sessions.push_back({{"id", id}, {"title", id}});
  // Four items arrive, so index 2 is still in range and is left as it was, while the loading text
  // gives way to the picker's normal status.
  m.apply_a2p("resume.list", {{"sessions", sessions}});
  EXPECT_EQ(m.screen, Screen::ResumePicker);
  EXPECT_EQ(m.resume_items.size(), 4u);
  EXPECT_EQ(m.resume_selected, 2u);
  EXPECT_EQ(m.status, selection::kResumePickerStatus);

  m.resume_list_requested = true;
  m.resume_search_text = "b";
  m.status = "search · b";
  // One item arrives while index 2 is selected, so the selection is clamped to 0. The search
  // status is not the loading text and therefore stays.
  m.apply_a2p("resume.list", {{"sessions", {{{"id", "b"}}}}});
  EXPECT_EQ(m.resume_selected, 0u);
  EXPECT_EQ(m.resume_search_text, "b");
  EXPECT_EQ(m.status, "search · b");
}

TEST(ResumeEvents, SourceFilterTest) {
  // A blank filter lets everything through, but "," is not blank and names no source, so it
  // rejects codex. Names are trimmed and compared without case on both sides. The source itself is
  // not split at commas, and an empty source matches the filter "QUORLE".
  const struct {
    const char* filter;
    const char* source;
    bool passes;
  } cases[] = {
      {"  ", "codex", true},
      {",", "codex", false},
      {"Claude, CODEX", " codex ", true},
      {"Claude, CODEX", "Codex", true},
      {"claude,codex", "claude,codex", false},
      {"QUORLE", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(model::resume_source_matches_filter(c.filter, c.source), c.passes) << c.filter << " / " << c.source;
}

TEST(RewindEvents, OnlyThePendingRequestSettles) {
  auto m = frozen_model();
  m.input = "draft";
  m.apply_a2p("session.rewind.result", {{"requestId", "rw-1"}, {"ok", true}, {"restoredPrompt", "old"}});
  EXPECT_EQ(m.input, "draft");  // nothing pending: a late result changes nothing
  m.apply_a2p("session.rewind.result", {{"ok", true}, {"restoredPrompt", "old"}});
  EXPECT_EQ(m.input, "draft");  // nor does one without an id

  // Another request is now pending, so the result for rw-1 must neither replace the draft nor
  // clear rw-2.
  m.rewind_request_id = "rw-2";
  m.apply_a2p("session.rewind.result", {{"requestId", "rw-1"}, {"ok", true}, {"restoredPrompt", "old"}});
  EXPECT_EQ(m.input, "draft");
  EXPECT_EQ(m.rewind_request_id, "rw-2");

  // A result without an id settles whatever is pending. The cursor lands after the restored text,
  // and "old prompt" is 10 characters long.
  m.apply_a2p("session.rewind.result", {{"ok", true}, {"truncated", true}, {"restoredPrompt", "old prompt"}});
  EXPECT_EQ(m.input, "old prompt");
  EXPECT_EQ(m.cursor, 10u);
  EXPECT_FALSE(m.rewind_request_id);
  EXPECT_EQ(m.status, "已回滚会话 · 编辑草稿后 Enter 从这里继续");
}

TEST(RewindEvents, StatusSuffixes) {
  // filesChanged may be a number or a list, whose length is then counted. With mode "both" and no
  // files, the suffix says the code is unchanged, unless an error is given, which takes its place
  // as a note. A missing ok is treated as a failure.
  const struct {
    const char* locale;
    json payload;
    const char* status;
  } cases[] = {
      {"ja", {{"ok", true}, {"filesChanged", 3}}, "代码已恢复 · 会话日记未改动 · 3 file(s) restored"},
      {"zh-CN", {{"ok", true}, {"filesChanged", {"a", "b"}}}, "代码已恢复 · 会话日记未改动 · 已恢复 2 个文件"},
      {"en", {{"ok", true}, {"mode", "both"}}, "代码已恢复 · 会话日记未改动 · code unchanged (no checkpoint delta)"},
      {"en", {{"ok", true}, {"mode", "both"}, {"error", "x"}}, "代码已恢复 · 会话日记未改动 · note: x"},
      {"en", {{"ok", false}}, "rewind failed · unknown error"},
      {"en", {{"error", "disk full"}}, "rewind failed · disk full"},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.locale = c.locale;
    m.rewind_request_id = "rw-1";  // a result settles only a pending request
    m.apply_a2p("session.rewind.result", c.payload);
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
  }
}

TEST(RewindEvents, AFailedRewindKeepsBlocksThatArrivedAfterTheCut) {
  auto m = frozen_model();
  for (const char* t : {"a", "b", "c"}) m.push_system(t);
  // The snapshot has to be taken before the cut, since it is the source for restoring b and c.
  m.rewind_snapshot = m.blocks;
  m.blocks.resize(1);
  m.push_system("late");
  m.rewind_request_id = "rw-1";
  // The journal holds a and late at this point. Failure brings back a, b and c and puts late after
  // them, giving four blocks with the last one, index 3, selected; the snapshot is then released.
  m.apply_a2p("session.rewind.result", {{"ok", false}});
  ASSERT_EQ(m.blocks.size(), 4u);
  EXPECT_EQ(m.blocks.back().title, "late");
  EXPECT_EQ(m.selected, 3u);
  EXPECT_FALSE(m.rewind_snapshot);
}

TEST(SideQuestionEvents, AnswersCommitToTheJournal) {
  auto m = frozen_model();
  m.open_btw("  why is the sky blue?  ");
  // The generated id is copied first, because an answer must carry it to be accepted while the
  // question is open.
  const std::string id = m.btw_request_id;
  m.apply_a2p("side_question.result", {{"id", "btw-other"}, {"response", "wrong answer"}});
  EXPECT_TRUE(m.btw_open);
  EXPECT_TRUE(m.blocks.empty());

  // The commit adds two blocks, the trimmed question and then the answer, whose title is the first
  // line of the response.
  m.apply_a2p("side_question.result", {{"id", id}, {"response", "Rayleigh scattering.\nMore detail."}});
  EXPECT_FALSE(m.btw_open);
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].id, "btw-q-0");
  EXPECT_EQ(m.blocks[0].title, "◇ btw · why is the sky blue?");
  EXPECT_EQ(m.blocks[1].id, "btw-a-1");
  EXPECT_EQ(m.blocks[1].title, "Rayleigh scattering.");
  EXPECT_EQ(m.blocks[1].kind, BlockKind::Assistant);
  EXPECT_EQ(m.status, "btw closed");

  // A result after Esc reopens with its own question; an error wins over a response.
  m.apply_a2p("session.side_question.result", {{"question", "q2"}, {"message", "timeout"}, {"response", "r"}});
  ASSERT_EQ(m.blocks.size(), 4u);
  EXPECT_EQ(m.blocks[3].title, "⚠ btw · timeout");
  EXPECT_EQ(m.blocks[3].state, 0);

  // With neither a response nor a message there is nothing to commit: the question opens again and
  // the journal stays at four blocks.
  m.apply_a2p("side_question.result", {{"question", "q3"}});
  EXPECT_TRUE(m.btw_open);
  EXPECT_EQ(m.btw_question, "q3");
  EXPECT_EQ(m.blocks.size(), 4u);
}
