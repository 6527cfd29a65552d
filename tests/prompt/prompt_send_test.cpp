/*
 * Drives the prompt_send calls from a typed draft to their two results: the JSON messages that go
 * to the engine and the changes left in the AppModel. The engine cases run a call while a
 * P2aCapture fills `sent`, then compare the messages and the model's blocks, status and draft.
 * Shell mode takes another path: submit_prompt starts a child process, and poll_shell_job has to
 * be called again and again until the output block lands. Prompt numbers come from one
 * process-wide counter, so the checks compare them with an earlier value and not with a fixed one.
 */
#include "prompt/prompt_send.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using namespace std::chrono_literals;
using model::AppModel;
using nlohmann::json;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

// The locale is fixed because the expected statuses and toasts are English literals. Page flip is
// off here and the one test that needs it turns it on. The queue test moves this model's clock by
// hand.
AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.locale = "en";
  m.page_flip_on_send = false;
  return m;
}

// The newest user block (the turn's progress card may follow it).
const model::Block& last_user_block(const AppModel& m) {
  for (auto it = m.blocks.rbegin(); it != m.blocks.rend(); ++it)
    if (it->kind == model::BlockKind::User) return *it;
  // ADD_FAILURE records the failure without stopping the test, so the caller still needs a valid
  // reference; the static block outlives the call.
  static const model::Block none;
  ADD_FAILURE() << "no user block";
  return none;
}

// Takes the digits after the last dash: "pager-812-7" gives 7. With no dash, rfind returns npos,
// adding 1 wraps to 0 and the whole string is parsed; std::stoull throws when it finds no digits.
std::uint64_t id_number(const std::string& id) { return std::stoull(id.substr(id.rfind('-') + 1)); }

// Polls the running shell command, as the loop does between its turns,
// until its block lands; false if it is still running at the deadline.
bool finish_shell(AppModel& m, std::chrono::seconds limit = 60s) {
  // The deadline is real time, not the model's clock, because the child process runs in real time.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (m.shell_job && std::chrono::steady_clock::now() < end) {
    // Sleeps only after a poll that returned false; after a true one the loop checks the job again
    // at once.
    if (!prompt_send::poll_shell_job(m)) std::this_thread::sleep_for(5ms);
  }
  return !m.shell_job;
}

}  // namespace

TEST(SubmitPrompt, SendsSessionPromptAndStartsTheTurn) {
  AppModel m = session();
  m.set_input_full("  fix the parser\nand its tests  ");
  // Two images are pending but the draft names only "[Image #2]", so image 3 must not be sent. The
  // upper-case extension checks that .JPG still gives image/jpeg.
  m.pending_images = {{"/tmp/shot.JPG", 2}, {"/tmp/gone.png", 3}};
  m.input += " [Image #2]";
  std::vector<json> sent;
  {
    // The capture lives in its own scope, so `sent` is read after the capture has ended.
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"session.prompt"});
  const json& p = sent[0]["payload"];
  // Only the outer blanks are trimmed. The three spaces before the marker are the draft's two
  // trailing ones plus the one added with the marker.
  EXPECT_EQ(p["text"], "fix the parser\nand its tests   [Image #2]");
  EXPECT_EQ(p["mode"], "prompt");
  EXPECT_EQ(p["images"], json::parse(R"([{"mediaType":"image/jpeg","n":2,"path":"/tmp/shot.JPG"}])"));
  const std::string id = p["promptId"];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // id is "pager-", the process id, a dash and the number.
  EXPECT_EQ(id.rfind("pager-" + std::to_string(::getpid()) + "-", 0), 0u) << id;
  EXPECT_EQ(sent[0]["dir"], "p2a");

  const model::Block& b = last_user_block(m);
  EXPECT_EQ(b.id, "user:" + id);
  EXPECT_EQ(b.title, "❯ fix the parser");
  EXPECT_EQ(b.kind, model::BlockKind::User);
  EXPECT_EQ(b.state, 2);
  // Compares addresses, so `selected` must point at this very block and not at an equal one. It
  // works because last_user_block returns a reference into m.blocks; adding a block in between
  // could make that reference dangle.
  EXPECT_EQ(&m.blocks[m.selected], &b);
  EXPECT_EQ(m.blocks.back().id, "__turn_progress__");
  EXPECT_EQ(m.input, "");
  EXPECT_TRUE(m.pending_images.empty());
  // The history gets the same trimmed text that was sent, with its image marker.
  EXPECT_EQ(m.prompt_history.back(), "fix the parser\nand its tests   [Image #2]");
  EXPECT_TRUE(m.running);
  EXPECT_TRUE(m.turn_started_at);
  EXPECT_EQ(m.status, "sent · starting…");
  EXPECT_EQ(m.toast, "sent · fix the parser");
  EXPECT_EQ(m.turn_prompt_label, "fix the parser");
  EXPECT_TRUE(m.follow_tail);

  // The next prompt, while the turn runs, is queued by the engine and takes
  // the next number.
  m.set_input_full("second");
  sent.clear();
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  ASSERT_EQ(sent.size(), 1u);
  // The counter is shared by the whole process, so the second number is checked against the first:
  // just one more.
  EXPECT_EQ(id_number(sent[0]["payload"]["promptId"]), id_number(id) + 1);
  // With no image pending the field is an empty array, not left out.
  EXPECT_EQ(sent[0]["payload"]["images"], json::array());
  // `running` is still true from the first submit, which is what turns the title's "❯" into "◇
  // queued ·".
  EXPECT_EQ(last_user_block(m).title, "◇ queued · second");
  EXPECT_EQ(m.toast, "queued · second");
  EXPECT_EQ(m.status, "queued · click [Send now]/[cancel] · Alt+I send now · Ctrl+H cancel all");
}

TEST(SubmitPrompt, TitleCutsLongFirstLinesByCharacters) {
  struct Case {
    std::string line;
    std::string title;
  };
  // A line of 96 characters is kept whole. At 97 the cut title counts its mark too: "❯ " is 2,
  // then 93 letters and "…" make 96 characters in all.
  const std::string a96(96, 'a');
  const std::string a97(97, 'a');
  // 96 of these are 288 bytes and 192 columns and must still pass uncut, so a limit counted in
  // bytes or columns would fail here.
  std::string wide96;
  for (int i = 0; i < 96; ++i) wide96 += "日";
  const std::vector<Case> cases = {
      {a96, "❯ " + a96},
      {a97, "❯ " + std::string(93, 'a') + "…"},
      {wide96, "❯ " + wide96},  // characters, not columns
      {"$ already marked", "$ already marked"},
  };
  // A fresh session for each case keeps `running` false; a reused one would give the "queued"
  // title from the second case on. The "\r\n" checks that no carriage return ends up in the title.
  for (const auto& c : cases) {
    AppModel m = session();
    m.set_input_full(c.line + "\r\nsecond line");
    std::vector<json> sent;
    {
      P2aCapture cap(sent);
      prompt_send::submit_prompt(m);
    }
    EXPECT_EQ(last_user_block(m).title, c.title);
  }
}

TEST(SubmitPrompt, BlankSlashRestoringAndClosedEngine) {
  // Blank: nothing at all.
  AppModel blank = session();
  blank.set_input_full(" \n \n");
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(blank);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(blank.blocks.empty());
  EXPECT_EQ(blank.status, "");

  // A slash line is forwarded and takes no prompt number.
  AppModel slash = session();
  slash.set_input_full("  /rename now ");
  // The counter is read before the call, since earlier tests in the same process may have moved
  // it.
  const auto before = model::PROMPT_ID_SEQ.load();
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(slash);
  }
  EXPECT_EQ(model::PROMPT_ID_SEQ.load(), before);
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"slash.command"});
  // `command` is the first word without its slash, while `raw` is the whole trimmed line.
  EXPECT_EQ(sent[0]["payload"], json::parse(R"({"command":"rename","raw":"/rename now","source":"pager"})"));
  EXPECT_TRUE(slash.awaiting_slash);
  EXPECT_EQ(slash.input, "");
  EXPECT_TRUE(slash.blocks.empty());

  // While a resumed session replays, the prompt is sent but no block added.
  AppModel restoring = session();
  // With `hydrating` set the message still goes out, but no turn starts locally: no block, and
  // `running` stays false.
  restoring.hydrating = true;
  restoring.set_input_full("go on");
  sent.clear();
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(restoring);
  }
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"session.prompt"});
  EXPECT_TRUE(restoring.blocks.empty());
  EXPECT_FALSE(restoring.running);
  EXPECT_EQ(restoring.status, "restoring · prompt queued · sends when ready");
  EXPECT_EQ(restoring.toast, "queued (restoring) · go on");

  // An engine that has gone keeps the draft.
  AppModel gone = session();
  // Both ways of sending are tried on the same draft. If the first cleared it, the check of
  // `input` below would fail.
  gone.agent_gone = true;
  gone.set_input_full("do not lose me");
  sent.clear();
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(gone);
    prompt_send::send_interject(gone);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(gone.input, "do not lose me");
  EXPECT_EQ(gone.status, "agent closed · prompt kept in the draft");
}

TEST(SubmitPrompt, AliasesExpandInTheSentTextOnly) {
  AppModel m = session();
  m.path_aliases = {{"report.md", "/home/u/My Docs/report.md"}, {"report-1.md", "/srv/x/report.md"}};
  m.set_input_full("compare @report.md with @report-1.md");
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["text"], "compare @/home/u/My\\ Docs/report.md with @/srv/x/report.md");
  EXPECT_EQ(last_user_block(m).body, "compare @report.md with @report-1.md");
  EXPECT_EQ(m.prompt_history.back(), "compare @report.md with @report-1.md");
}

TEST(SubmitPrompt, PageFlipPinsTheSentPromptToTheTop) {
  AppModel m = session();
  m.page_flip_on_send = true;
  // Three blocks already stand in the journal, so the new prompt lands at index 3.
  m.blocks.resize(3);
  m.set_input_full("flip me");
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  EXPECT_EQ(m.selected, 3u);
  // The pin holds the block's id, while `selected` holds its index.
  EXPECT_EQ(m.page_flip_pin, m.blocks[3].id);
  EXPECT_EQ(m.blocks.back().id, "__turn_progress__");
}

TEST(SendNow, CancelsTheTurnThenInterjects) {
  AppModel m = session();
  // A running turn is what makes send_interject send session.cancel first. The order matters: the
  // cancel has to come before the interject, or it would hit the new text's turn.
  m.running = true;
  m.journal_focus = true;
  m.set_input_full(std::string(100, 'w') + "\nmore");
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::send_interject(m);
  }
  ASSERT_EQ(types_of(sent), (std::vector<std::string>{"session.cancel", "session.interject"}));
  EXPECT_EQ(sent[0]["payload"], json::parse(R"({"reason":"send_now_ctrl_enter"})"));
  EXPECT_EQ(sent[1]["payload"]["force"], true);
  EXPECT_EQ(sent[1]["payload"]["images"], json::array());
  EXPECT_EQ(sent[1]["payload"]["text"], std::string(100, 'w') + "\nmore");
  // An interject carries no prompt id, so its block is not named "user:" plus an id as after
  // submit_prompt, but "user-0" in this empty journal.
  EXPECT_FALSE(sent[1]["payload"].contains("promptId"));
  EXPECT_EQ(m.blocks.back().id, "user-0");
  // The cut differs from submit_prompt's: 95 letters and "…" make 96 characters, and the "❯ " is
  // not counted.
  EXPECT_EQ(m.blocks.back().title, "❯ " + std::string(95, 'w') + "…");
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "send now · cancelled prior turn");

  // With no turn running there is nothing to cancel, so only the interject is sent, though the
  // status reads the same.
  AppModel idle = session();
  idle.set_input_full("late");
  sent.clear();
  {
    P2aCapture cap(sent);
    prompt_send::send_interject(idle);
  }
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"session.interject"});
  EXPECT_EQ(idle.status, "send now · cancelled prior turn");
}

TEST(QueueControl, FlushWindowsAndCancel) {
  // Each case presses twice, `gap` apart. After 100 ms the second press is ignored as still in
  // flight. After 500 ms it cancels and resends if a turn runs, and otherwise just sends again.
  // After 900 ms, even with a turn running, it counts as a new first press.
  struct Case {
    bool running;
    std::chrono::milliseconds gap;
    std::vector<std::string> second_types;
    std::string second_status;
  };
  // Longer than both previews, so the cuts show: the status keeps 36 characters after a cancel and
  // 28 after a plain send.
  const std::string head(40, 'h');
  const std::vector<Case> cases = {
      {true, 500ms, {"session.cancel", "session.interject"}, "cancelled · sending now · " + std::string(36, 'h')},
      {false, 100ms, {}, "queue flush in flight…"},
      {false,
       500ms,
       {"session.interject"},
       "sending queued · empty Enter again = cancel+send · " + std::string(28, 'h')},
      {true,
       900ms,
       {"session.interject"},
       "sending queued · empty Enter again = cancel+send · " + std::string(28, 'h')},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    m.running = c.running;
    m.prompt_queue = {{"q1", head, model_prompt::PromptQueueKind::User, false}};
    std::vector<json> first, second;
    {
      P2aCapture cap(first);
      prompt_send::flush_queue_head_now(m);
    }
    ASSERT_EQ(first.size(), 1u);
    // The first press names the queued entry by id alone; the forced second one below also carries
    // its text.
    EXPECT_EQ(first[0]["payload"], json::parse(R"({"id":"q1"})"));
    // Moves the model's own clock, so the gap is exact and the test does not wait.
    m.clock.advance(c.gap);
    {
      P2aCapture cap(second);
      prompt_send::flush_queue_head_now(m);
    }
    EXPECT_EQ(types_of(second), c.second_types) << c.gap.count();
    EXPECT_EQ(m.status, c.second_status) << c.gap.count();
    if (c.second_types.size() == 2) {
      EXPECT_EQ(second[0]["payload"], json::parse(R"({"reason":"send_now_double_enter"})"));
      EXPECT_EQ(second[1]["payload"], (json{{"force", true}, {"id", "q1"}, {"text", head}}));
    }
  }

  AppModel m = session();
  // The entries differ in their last flag, yet all three must be removed.
  m.prompt_queue = {{"a", "1", {}, false}, {"b", "2", {}, true}, {"c", "3", {}, false}};
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::cancel_prompt_queue(m);
    // The second call finds the queue empty: it sends nothing more, so three messages remain, and
    // it sets the same status.
    prompt_send::cancel_prompt_queue(m);
  }
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i]["type"], "prompt.queue.remove");
    EXPECT_EQ(sent[i]["payload"]["id"], std::string(1, static_cast<char>('a' + i)));
  }
  EXPECT_TRUE(m.prompt_queue.empty());
  EXPECT_EQ(m.status, "queue empty");
}

TEST(ShellMode, CommandsRunInTheSessionDirectoryAndLandInTheJournal) {
  // Stderr follows stdout on a new line, so "a" and "b" give "a\nb". A command with no output
  // shows its exit code as the body. 12000 characters are kept whole; 12001 are cut to 11500 plus
  // a note with the full count.
  struct Case {
    std::string command;
    std::string title;
    std::string body;
    std::uint8_t state;
    std::uint8_t tier;
    std::string status;
  } cases[] = {
      {"pwd", "◇ shell · exit 0", "/\n", 1, 2, "shell ok · Esc exits shell mode"},
      {"printf a; printf b >&2", "◇ shell · exit 0", "a\nb", 1, 2, "shell ok · Esc exits shell mode"},
      {"printf err >&2; exit 2", "⚠ shell · exit 2", "err", 0, 0, "shell failed · expand block for output"},
      {"exit 3", "⚠ shell · exit 3", "(exit 3)", 0, 0, "shell failed · expand block for output"},
      {"head -c 12000 /dev/zero | tr '\\0' x", "◇ shell · exit 0", std::string(12000, 'x'), 1, 2,
       "shell ok · Esc exits shell mode"},
      {"head -c 12001 /dev/zero | tr '\\0' y", "◇ shell · exit 0",
       std::string(11500, 'y') + "\n… [truncated · 12001 chars total]", 1, 2, "shell ok · Esc exits shell mode"},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    m.shell_mode = true;
    m.cwd = "/";
    // Two earlier blocks make the ids "shell-in-2" and "shell-out-3": each carries the block's
    // index in the journal.
    m.blocks.resize(2);
    m.set_input_full("  " + c.command + "  ");
    std::vector<json> sent;
    {
      // The capture also covers the polling, so a message sent when the output lands would be
      // caught as well.
      P2aCapture cap(sent);
      prompt_send::submit_prompt(m);
      // The draft is cleared as the command starts, before it has finished.
      EXPECT_EQ(m.input, "");
      ASSERT_TRUE(finish_shell(m)) << c.command;
    }
    EXPECT_TRUE(sent.empty()) << c.command;
    // Stops here if a block is missing, since the lines below index blocks 2 and 3 directly.
    ASSERT_EQ(m.blocks.size(), 4u);
    const model::Block& in = m.blocks[2];
    EXPECT_EQ(in.id, "shell-in-2");
    EXPECT_EQ(in.title, "! " + c.command);
    EXPECT_EQ(in.body, "!" + c.command);
    EXPECT_EQ(in.kind, model::BlockKind::User);
    const model::Block& out = m.blocks[3];
    EXPECT_EQ(out.id, "shell-out-3");
    EXPECT_EQ(out.title, c.title) << c.command;
    EXPECT_EQ(out.body, c.body) << c.command;
    // Exit 0 gives state 1 and tier 2; any other exit here gives 0 for both.
    EXPECT_EQ(out.state, c.state);
    EXPECT_EQ(out.tier, c.tier);
    EXPECT_TRUE(out.collapsed);
    EXPECT_EQ(out.kind, model::BlockKind::System);
    EXPECT_EQ(m.selected, 3u);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.input, "");
    // The history entry keeps a leading "!", which the draft itself did not have.
    EXPECT_EQ(m.prompt_history.back(), "!" + c.command);
    EXPECT_TRUE(m.shell_mode);
    EXPECT_FALSE(m.running);
  }

  // A slash line is a shell command too; a missing directory fails to start.
  AppModel m = session();
  m.shell_mode = true;
  // The start fails inside submit_prompt, so both blocks are there at once and no polling is
  // needed. The body ends with the system's own text for a missing path.
  m.cwd = "/no/such/directory";
  m.set_input_full("/help");
  prompt_send::submit_prompt(m);
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].title, "! /help");
  EXPECT_EQ(m.blocks[1].title, "⚠ shell failed");
  EXPECT_EQ(m.blocks[1].body, "shell spawn failed: No such file or directory");
  EXPECT_EQ(m.status, "shell failed · expand block for output");
}

TEST(ShellMode, ARunningCommandLeavesTheLoopFreeAndStopsOnItsLadder) {
  // The ladder is signal 2 (INT), then 15 (TERM), then 9 (KILL), which cannot be ignored. `trap
  // ''` makes the shell ignore a signal, and the `sleep` it starts inherits that. With INT
  // ignored, one press ends at 15 after a second; with both ignored it ends at 9, either by
  // waiting or by pressing three times.
  struct Case {
    std::string command;
    int presses;  // Ctrl+C presses; the ladder climbs a rung a second by itself
    std::string title;
    std::string body_start;
  } cases[] = {
      {"sleep 600", 1, "⚠ shell · signal 2", "(signal 2)"},
      {"trap '' INT; sleep 600", 1, "⚠ shell · signal 15", "(signal 15)"},
      {"trap '' INT TERM; echo started; sleep 600", 1, "⚠ shell · signal 9", "started"},
      {"trap '' INT TERM; sleep 600", 3, "⚠ shell · signal 9", "(signal 9)"},
      // Endless output: what is kept stays bounded, the count is of everything.
      {"yes", 1, "⚠ shell · signal 2", "y\ny\ny\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    AppModel m = session();
    m.shell_mode = true;
    m.cwd = "/";
    m.set_input_full(c.command);
    prompt_send::submit_prompt(m);
    ASSERT_TRUE(m.shell_job);
    EXPECT_EQ(m.status, "shell running · Ctrl+C stops it");
    // Another command waits for this one; the draft stays.
    m.set_input_full("echo next");
    prompt_send::submit_prompt(m);
    EXPECT_EQ(m.input, "echo next");
    EXPECT_EQ(m.status, "shell busy · Ctrl+C stops it");
    // At least 100 ms of polling. It gives the shell time to set its traps, since a signal that
    // came earlier would end it on the first rung, and it lets `yes` write far more than is kept.
    for (int i = 0; i < 20; ++i) {
      prompt_send::poll_shell_job(m);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(m.shell_job) << "ended by itself";
    // Holds for `yes` too, which never stops writing: the job keeps at most 48000 bytes.
    EXPECT_LE(m.shell_job->out().size(), 48000u);
    for (int i = 0; i < c.presses; ++i) prompt_send::interrupt_shell_job(m);
    // A single press with both signals ignored needs two climbs of a second each, well inside the
    // 60 s limit.
    ASSERT_TRUE(finish_shell(m));
    ASSERT_EQ(m.blocks.size(), 2u);
    const model::Block& out = m.blocks[1];
    EXPECT_EQ(out.title, c.title);
    EXPECT_EQ(out.state, 0);
    // Only the start is compared, because the length of the `yes` output changes from run to run.
    EXPECT_EQ(out.body.substr(0, c.body_start.size()), c.body_start);
    if (c.command == "yes") {
      EXPECT_TRUE(out.body.find("\n… [truncated · ") != std::string::npos) << out.body.substr(11400);
      // 11500 kept characters, one byte each here, leave 100 bytes for the truncation note and its
      // count.
      EXPECT_LE(out.body.size(), 11600u);
    }
    EXPECT_EQ(m.status, "shell failed · expand block for output");
  }
}
