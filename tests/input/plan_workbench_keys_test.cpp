// The plan workbench's keys by focus, through the session key handler, with
// the "plan.decision" lines they send.

#include "input/plan_workbench_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "screen/plan_workbench_overlay.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using plan_workbench::PlanDecision;
using plan_workbench::PlanFocus;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

// The event carries no modifiers, so a capital must be passed as its own character: plain('Q') is
// a bare Q, not Shift plus q.
KeyEvent plain(char32_t c) { return KeyEvent{KeyCode::Char(c)}; }
KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }

// Makes one key event per code point. Taking UTF-32 keeps characters such as — whole; walking a
// UTF-8 string would split them into several bogus keys.
std::vector<KeyEvent> text(std::u32string_view s) {
  std::vector<KeyEvent> out;
  for (char32_t c : s) out.push_back(plain(c));
  return out;
}

// A session at 40 rows with a ten-line plan presented and the draft "fix".
model::AppModel presented(std::string locale = "en") {
  // Callers get a workbench that is open but not yet engaged, with focus on Lines and the first
  // line selected. The tests either engage it with a key such as Tab, Down or Right, or set the
  // engaged flag directly.
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.locale = std::move(locale);
  m.height = 40;
  m.route.mode = "plan";
  m.input = "fix";
  // The caret sits behind the three characters of "fix", so leaked keys show up as a suffix:
  // typing "a" would give "fixa".
  m.cursor = 3;
  std::string plan;
  // The plan ends in a newline that must not count as an eleventh line.
  for (int i = 1; i <= 10; ++i) plan += std::to_string(i) + ". step " + std::to_string(i) + "\n";
  // The toolCallId given here has to come back in the decision that answers this plan, and the
  // tests look for "call-1" there.
  m.apply_a2p("plan.present", {{"content", plan}, {"toolCallId", "call-1"}});
  return m;
}

// Feeds the keys through the session handler and returns the messages sent meanwhile. The clock is
// not advanced between keys, so keys of one call land at the same instant; a test that needs a
// pause must advance the clock between calls.
std::vector<nlohmann::json> press(model::AppModel& m, const std::vector<KeyEvent>& keys) {
  std::vector<nlohmann::json> sent;
  {
    // The capture is given sent to fill, so the inner scope ends it before the vector is returned.
    P2aCapture cap(sent);
    for (const KeyEvent& k : keys) input::handle_key(m, k);
  }
  return sent;
}

// Shared by the test of typing before engagement and by the locale test, where a locale without
// its own texts falls back to it.
const char* const kEngageHint = "plan review · Tab or ↑↓ first, then a approve · s revise · q quit";

}  // namespace

// The typed text contains the shortcuts a, s, q, 1, 2 and 3. Until a navigation key engages the
// workbench they are ordinary draft text and must not answer the plan.
TEST(PlanKeys, TypingBeforeTheWorkbenchIsEngagedAnswersNothing) {
  auto m = presented();
  const auto sent = press(m, text(U"approve it 1 2 3 sq"));
  // Backspace removes the final q, which is why the expected draft ends in "s". Enter does not
  // send the draft, and Shift+Enter adds no newline to it.
  auto more = press(m, {key(Key::Enter), key(Key::Backspace), key(Key::Esc), key(Key::Enter, KeyModifiers::Shift)});
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(more.empty());
  EXPECT_TRUE(m.plan_workbench.open);
  EXPECT_FALSE(m.plan_workbench.engaged);
  EXPECT_EQ(m.input, "fixapprove it 1 2 3 s");  // typed text is kept where it was going
  EXPECT_EQ(m.plan_workbench.feedback, "");
  EXPECT_EQ(m.plan_workbench.focus, PlanFocus::Lines);
  EXPECT_EQ(m.status, kEngageHint);

  // Chords still reach the session, and their letters stay out of the draft.
  press(m, {KeyEvent{KeyCode::Char('t'), KeyModifiers::Ctrl}, KeyEvent{KeyCode::Char('x'), KeyModifiers::Alt}});
  EXPECT_TRUE(m.todos_pane_open);
  EXPECT_EQ(m.input, "fixapprove it 1 2 3 s");
  // Chords do not count as engagement, so a letter typed after Ctrl+T would still go to the draft.
  EXPECT_FALSE(m.plan_workbench.engaged);

  // Down engages: after a pause in the typing the next a approves.
  m.clock.advance(std::chrono::seconds(1));
  // Down and a share one instant, yet a approves: the pause that matters is the one since the last
  // typed letter, and Down is not typing.
  const auto approved = press(m, {key(Key::Down), plain('a')});
  ASSERT_EQ(types_of(approved), std::vector<std::string>{"plan.decision"});
  EXPECT_EQ(approved[0]["payload"]["action"], "approve");
  EXPECT_EQ(approved[0]["payload"]["toolCallId"], "call-1");
}

// Letters typed as words are never shortcuts: in Lines focus they reach the
// draft whole, in Decision focus the notes; Enter right after them waits.
TEST(PlanKeys, TypingNeverCommitsADecision) {
  auto m = presented();
  // Starting from an empty draft lets the later check compare the whole sentence, so a single
  // letter swallowed as a shortcut would show.
  m.input.clear();
  m.cursor = 0;
  press(m, {key(Key::Down)});  // engaged, Lines focus
  // The sentence opens with p, which is no shortcut, and then runs through s, a, q, k and 2. Each
  // of those follows another character by 125 ms and so counts as text. Pressing one key per call
  // also pins down which letter sent something, if one does.
  for (const char32_t c : std::u32string(U"please quit asking, 2 steps are fine")) {
    m.clock.advance(std::chrono::milliseconds(125));
    EXPECT_TRUE(press(m, {plain(c)}).empty());
  }
  EXPECT_EQ(m.input, "please quit asking, 2 steps are fine");
  EXPECT_TRUE(m.plan_workbench.open);
  EXPECT_EQ(m.plan_workbench.focus, PlanFocus::Lines);

  // A full second ends the run of typing. The test fixes the limit only as lying above 125 ms and
  // at or below one second.
  m.clock.advance(std::chrono::seconds(1));
  press(m, {key(Key::Tab)});  // Decision focus
  for (const char32_t c : std::u32string(U"fix step a")) {
    m.clock.advance(std::chrono::milliseconds(125));
    EXPECT_TRUE(press(m, {plain(c)}).empty());
  }
  EXPECT_EQ(m.plan_workbench.feedback, "fix step a");
  // Enter comes at the same instant as the last letter of the notes, so it is refused with a
  // status message and the notes stay as they are.
  EXPECT_TRUE(press(m, {key(Key::Enter)}).empty());
  EXPECT_EQ(m.status, "Enter not taken while typing · the decision waits");
  m.clock.advance(std::chrono::seconds(1));
  const auto sent = press(m, {key(Key::Enter)});  // a deliberate Enter commits the highlighted decision
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"plan.decision"});
  // Notes typed in Decision focus travel in the text field with the decision; no separate revise
  // step is needed to keep them.
  EXPECT_EQ(sent[0]["payload"]["text"], "fix step a");
}

TEST(PlanKeys, ApproveSendsNotesTheJournalAndLeavesPlanMode) {
  // The digit and both letter cases are equivalent, so one expected payload serves the three runs.
  for (const char32_t c : std::u32string(U"1aA")) {
    auto m = presented();
    // Tab engages the workbench and moves to Decision; Esc returns to Lines without disengaging.
    // The shortcut is therefore tested from Lines focus.
    const auto sent = press(m, {key(Key::Tab), key(Key::Esc), plain(c)});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["type"], "plan.decision");
    // The whole object is compared, so an added or missing field fails too. With no notes or
    // comments, text is an empty string and comments an empty array, rather than being left out.
    EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"action", "approve"},
                                                  {"agentMessage", "Plan approved. Start implementing."},
                                                  {"comments", nlohmann::json::array()},
                                                  {"journalSummary", "◆ Plan approved · implement"},
                                                  {"text", ""},
                                                  {"toolCallId", "call-1"}}));
    EXPECT_FALSE(m.plan_workbench.open);
    EXPECT_EQ(m.blocks.back().title, "◆ Plan approved · implement");
    EXPECT_EQ(m.route.mode, "default");
    EXPECT_EQ(m.status, "◆ Plan approved · implement");
  }
  auto m = presented();
  // Set after the plan arrived, so the mode no longer is "plan" when the decision is made.
  // Approving above moved "plan" to "default"; quitting here must leave "acceptEdits" alone.
  m.route.mode = "acceptEdits";
  const auto quit = press(m, {key(Key::Right), plain('Q')});
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_EQ(quit[0]["payload"]["action"], "quit");
  EXPECT_EQ(m.route.mode, "acceptEdits");  // only plan mode is left
  EXPECT_EQ(m.blocks.back().title, "◇ Plan mode quit");
}

TEST(PlanKeys, ReviseAsksForNotesThenEnterSendsThem) {
  auto m = presented();
  // Unlike a and q, s sends nothing yet: it highlights Revise and opens the notes field, and the
  // decision leaves with the Enter that follows.
  EXPECT_TRUE(press(m, {key(Key::Tab), plain('s')}).empty());
  EXPECT_EQ(m.plan_workbench.focus, PlanFocus::ReviseNotes);
  EXPECT_EQ(m.plan_workbench.decision, PlanDecision::Revise);
  EXPECT_EQ(m.status, "type revise notes · Enter send");
  // In the notes field q, s, 2, 3, a and k are plain text. The two Backspaces remove "ak" and
  // leave "q: split 2 — 3 " with a trailing blank, which is trimmed from the text sent.
  auto keys = text(U"q: split 2 — 3 ak");
  keys.push_back(key(Key::Backspace));
  keys.push_back(key(Key::Backspace));
  // This Enter follows the typing without a pause and is still accepted. The wait for a pause seen
  // in Decision focus does not apply in ReviseNotes, where Enter is the expected end of the text.
  keys.push_back(key(Key::Enter));
  const auto sent = press(m, keys);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["action"], "revise");
  EXPECT_EQ(sent[0]["payload"]["text"], "q: split 2 — 3");
  EXPECT_EQ(sent[0]["payload"]["agentMessage"], "Please revise the plan with this feedback:\n\nq: split 2 — 3");
  EXPECT_FALSE(m.plan_workbench.open);
  EXPECT_EQ(m.route.mode, "plan");  // notes keep the agent planning
  EXPECT_EQ(m.blocks.back().title, "◇ Plan changes requested");
  // The notes go to their own field, so the draft from before the review survives the decision.
  EXPECT_EQ(m.input, "fix");

  auto bare = presented();
  // The digit 2 works like s. With no notes typed, a stock sentence fills text, so the request is
  // not empty.
  const auto empty = press(bare, {key(Key::Down), plain('2'), key(Key::Enter)});
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]["payload"]["text"], "Please revise the plan");
}

TEST(PlanKeys, KeyTableByFocus) {
  // From line 3 selected with the decision on Revise and "n" typed.
  struct Case {
    PlanFocus focus;
    KeyEvent k;
    // The handler's return value. False leaves the key to the session handler, as with Enter and
    // Backspace in Lines focus.
    bool taken;
    PlanFocus focus_after;
    std::size_t selected;
    PlanDecision decision;
    std::string feedback;
  } cases[] = {
      {PlanFocus::Lines, key(Key::Up), true, PlanFocus::Lines, 1, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, plain('j'), true, PlanFocus::Lines, 3, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Left), true, PlanFocus::Decision, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Tab), true, PlanFocus::Decision, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Tab, KeyModifiers::Ctrl), true, PlanFocus::Decision, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Enter), false, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Backspace), false, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, plain('x'), true, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::Home), false, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, key(Key::BackTab), false, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Lines, KeyEvent{KeyCode::Char('a'), KeyModifiers::Ctrl}, false, PlanFocus::Lines, 2,
       PlanDecision::Revise, "n"},
      {PlanFocus::Decision, key(Key::Up), true, PlanFocus::Decision, 2, PlanDecision::Approve, "n"},
      {PlanFocus::Decision, plain('j'), true, PlanFocus::Decision, 2, PlanDecision::Quit, "n"},
      {PlanFocus::Decision, key(Key::Tab), true, PlanFocus::ReviseNotes, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Decision, key(Key::Esc), true, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Decision, key(Key::Right), false, PlanFocus::Decision, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Decision, key(Key::PageDown), true, PlanFocus::Decision, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Decision, key(Key::Backspace), true, PlanFocus::Decision, 2, PlanDecision::Revise, ""},
      {PlanFocus::Decision, plain('x'), true, PlanFocus::Decision, 2, PlanDecision::Revise, "nx"},
      {PlanFocus::Decision, plain('c'), true, PlanFocus::Decision, 2, PlanDecision::Revise, "nc"},
      {PlanFocus::ReviseNotes, plain('q'), true, PlanFocus::ReviseNotes, 2, PlanDecision::Revise, "nq"},
      {PlanFocus::ReviseNotes, plain('k'), true, PlanFocus::ReviseNotes, 2, PlanDecision::Revise, "nk"},
      {PlanFocus::ReviseNotes, plain(U'批'), true, PlanFocus::ReviseNotes, 2, PlanDecision::Revise, "n批"},
      // The arrows keep moving through the plan: the draft lies under it.
      {PlanFocus::ReviseNotes, key(Key::Up), true, PlanFocus::ReviseNotes, 1, PlanDecision::Revise, "n"},
      {PlanFocus::ReviseNotes, key(Key::Tab), true, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::ReviseNotes, key(Key::Esc), true, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::ReviseNotes, KeyEvent{KeyCode::Char('w'), KeyModifiers::Ctrl}, false, PlanFocus::ReviseNotes, 2,
       PlanDecision::Revise, "n"},
      {PlanFocus::Comment, key(Key::Down), true, PlanFocus::Comment, 3, PlanDecision::Revise, "n"},
      {PlanFocus::Comment, key(Key::Tab), true, PlanFocus::Lines, 2, PlanDecision::Revise, "n"},
      {PlanFocus::Comment, plain('1'), true, PlanFocus::Comment, 2, PlanDecision::Revise, "n1"},
  };
  for (const auto& c : cases) {
    auto m = presented();
    auto& w = m.plan_workbench;
    // Engagement is set by hand because the rows start in a given focus; pressing a navigation key
    // to engage would already move something.
    w.engaged = true;
    w.selected = 2;
    // Revise lies between Approve and Quit, so a step in either direction is visible: Up gives
    // Approve, j gives Quit.
    w.decision = PlanDecision::Revise;
    w.focus = c.focus;
    // One character is enough to tell the outcomes apart: Backspace leaves "", a typed x gives
    // "nx", and an untouched field stays "n".
    w.feedback = "n";
    std::vector<nlohmann::json> sent;
    bool taken;
    {
      P2aCapture cap(sent);
      // Calls the workbench handler directly instead of going through press, because the session
      // handler would hide whether the key was taken.
      taken = plan_workbench_keys::handle_key(m, c.k);
    }
    // Names the failing row by the numeric values of its focus, key and character.
    const std::string name = std::to_string(static_cast<int>(c.focus)) + " " +
                             std::to_string(static_cast<int>(c.k.code.key)) + " " +
                             std::to_string(static_cast<std::uint32_t>(c.k.code.ch));
    // The table holds moves and edits only. Rows that commit a decision would fail here and belong
    // in the tests above.
    EXPECT_TRUE(sent.empty()) << name;
    EXPECT_EQ(taken, c.taken) << name;
    EXPECT_EQ(w.focus, c.focus_after) << name;
    EXPECT_EQ(w.selected, c.selected) << name;
    EXPECT_EQ(w.decision, c.decision) << name;
    EXPECT_EQ(w.feedback, c.feedback) << name;
    EXPECT_TRUE(w.open) << name;
  }
}

TEST(PlanKeys, CtrlJKMoveAndCtrlSRevisesInEveryFocusAndNothingLeaves) {
  const KeyEvent ctrl_j{KeyCode::Char('j'), KeyModifiers::Ctrl};
  const KeyEvent ctrl_k{KeyCode::Char('k'), KeyModifiers::Ctrl};
  const KeyEvent ctrl_s{KeyCode::Char('s'), KeyModifiers::Ctrl};
  struct Case {
    PlanFocus focus;
    // Whether the journal has the session's focus when the keys arrive. The open workbench must
    // get the chords in both cases.
    bool journal;
  } cases[] = {{PlanFocus::Lines, false},
               {PlanFocus::Lines, true},
               {PlanFocus::Decision, false},
               {PlanFocus::ReviseNotes, false},
               {PlanFocus::Comment, true}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(static_cast<int>(c.focus)) + (c.journal ? " journal" : " prompt");
    auto m = presented();
    m.journal_focus = c.journal;
    auto& w = m.plan_workbench;
    w.engaged = true;
    w.focus = c.focus;
    w.selected = 2;
    w.feedback = "n";
    // Two steps down and one up. Outside Decision focus the selected line goes 2, 3, 4, 3; a chord
    // that was dropped or ran the wrong way would end elsewhere.
    const auto moved = press(m, {ctrl_j, ctrl_j, ctrl_k});
    EXPECT_TRUE(moved.empty()) << name;
    if (c.focus == PlanFocus::Decision) {
      EXPECT_EQ(w.decision, PlanDecision::Revise) << name;  // Approve, down, down, up
    } else {
      EXPECT_EQ(w.selected, 3u) << name;
    }
    // Ctrl+S asks for notes; it never reaches the session's Ctrl+S.
    const auto revised = press(m, {ctrl_s});
    // The session's own Ctrl+S sends a "resume" command, as the end of this test shows, so an
    // empty capture proves the chord stopped at the workbench.
    EXPECT_TRUE(revised.empty()) << name;
    EXPECT_EQ(w.focus, PlanFocus::ReviseNotes) << name;
    EXPECT_EQ(w.decision, PlanDecision::Revise) << name;
    EXPECT_FALSE(w.comment_anchor) << name;
    EXPECT_EQ(w.feedback, "n") << name;
    EXPECT_EQ(m.status, "type revise notes · Enter send") << name;
    EXPECT_EQ(m.input, "fix") << name;  // neither a newline nor a cut in the hidden draft
    EXPECT_FALSE(m.awaiting_slash) << name;
  }
  // Closed, the chords are the session's again.
  auto m = presented();
  // Clearing the open flag is enough to hand the chords back; the other workbench fields need no
  // reset for that.
  m.plan_workbench.open = false;
  const auto sent = press(m, {ctrl_s});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["command"], "resume");
}

// Every key a focus's hint names does something there.
TEST(PlanKeys, EveryKeyTheHintNamesActs) {
  // Turns the first word of a hint into the keys it stands for. The one-character rule counts
  // bytes, so it serves ASCII letters, while the arrows need their own entry.
  const auto keys_of = [](std::string_view part) -> std::vector<KeyEvent> {
    const std::string_view token = part.substr(0, part.find(' '));
    if (token == "↑↓") return {key(Key::Up), key(Key::Down)};
    if (token == "PgUp/PgDn") return {key(Key::PageUp), key(Key::PageDown)};
    if (token == "Tab/Esc") return {key(Key::Tab), key(Key::Esc)};
    if (token == "Tab") return {key(Key::Tab)};
    if (token == "Esc") return {key(Key::Esc)};
    if (token == "Enter") return {key(Key::Enter)};
    if (token == "1/2/3") return {plain('1'), plain('2'), plain('3')};
    if (token == "type") return {plain('x')};
    if (token.size() == 1) return {plain(static_cast<char32_t>(token[0]))};
    // A hint with a new key name fails here instead of being skipped, so this table has to grow
    // along with the hints.
    ADD_FAILURE() << "no key for the hint " << part;
    return {};
  };
  for (const PlanFocus focus : {PlanFocus::Lines, PlanFocus::Decision, PlanFocus::ReviseNotes, PlanFocus::Comment}) {
    // Used just to read the hints for this focus. The keys are tried on fresh models, so one key's
    // effect cannot mask or help the next.
    auto probe = presented();
    probe.plan_workbench.engaged = true;
    probe.plan_workbench.focus = focus;
    for (const std::string_view part : probe.plan_workbench.footer_hints(false)) {
      for (const KeyEvent& k : keys_of(part)) {
        auto m = presented();
        std::string plan;
        for (int i = 1; i <= 60; ++i) plan += "line " + std::to_string(i) + "\n";
        m.apply_a2p("plan.present", {{"content", plan}});
        auto& w = m.plan_workbench;
        w.engaged = true;
        w.focus = focus;
        w.selected = 20;
        w.scroll = 10;
        w.decision = PlanDecision::Revise;
        w.feedback = "n";
        // Anchors are one-based while selected is zero-based, so index 20 goes with the anchor 21
        // to 21.
        if (focus == PlanFocus::Comment) w.comment_anchor = {{21, 21}};
        // Must be a copy: auto drops the reference, whereas a reference would compare the
        // workbench with itself and never see a change.
        const auto before = w;
        const auto sent = press(m, {k});
        // A sent message or a changed workbench field counts as acting. A key that merely set the
        // status line would fail.
        EXPECT_TRUE(!sent.empty() || !(m.plan_workbench == before)) << static_cast<int>(focus) << " " << part;
      }
    }
  }
}

TEST(PlanKeys, EscStepsBackButNeverCloses) {
  auto m = presented();
  // The first Esc goes from Decision to Lines. The second has no step left to take and answers
  // with a status that names q as the way out.
  press(m, {key(Key::Tab), key(Key::Esc), key(Key::Esc)});
  EXPECT_TRUE(m.plan_workbench.open);
  EXPECT_EQ(m.status, "press q to quit · Tab decisions · a approve · s revise");
  // Notes survive Esc and show again with Tab, Tab, Tab.
  press(m, {key(Key::Tab), plain('s')});
  press(m, text(U"later"));
  // Esc goes straight from ReviseNotes to Lines; one Tab then reaches Decision and the next
  // ReviseNotes, with the feedback kept throughout.
  press(m, {key(Key::Esc), key(Key::Tab), key(Key::Tab)});
  EXPECT_EQ(m.plan_workbench.focus, PlanFocus::ReviseNotes);
  EXPECT_EQ(m.plan_workbench.feedback, "later");
}

TEST(PlanKeys, CommentsAnchorOnTheSelectedLine) {
  auto m = presented();
  press(m, {key(Key::Down), key(Key::Down), plain('c')});
  EXPECT_EQ(m.plan_workbench.focus, PlanFocus::Comment);
  EXPECT_EQ(m.plan_workbench.comment_anchor, (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
  EXPECT_EQ(m.status, "comment · Enter commit · Esc cancel");
  press(m, {key(Key::Tab)});  // back to the lines, the anchor kept
  EXPECT_EQ(m.plan_workbench.comment_anchor, (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
  press(m, {key(Key::Down), plain('C')});
  EXPECT_EQ(m.plan_workbench.comment_anchor, (std::pair<std::uint32_t, std::uint32_t>{4, 4}));
  press(m, text(U"why here?"));
  press(m, {key(Key::Enter)});
  EXPECT_EQ(m.status, "comment added · 1");
  // That c opens a new comment right after the previous Enter shows that committing returns the
  // keys to the plan. A blank comment is discarded the same way, so the a below is a shortcut
  // again.
  press(m, {plain('c'), key(Key::Enter)});  // blank: nothing added, the count repeated
  EXPECT_EQ(m.status, "comment added · 1");
  ASSERT_EQ(m.plan_workbench.comments.size(), 1u);
  EXPECT_EQ(m.plan_workbench.comments[0], (plan_workbench::PlanLineComment{"why here?", 1, 4, 4}));

  const auto sent = press(m, {plain('a')});
  ASSERT_EQ(sent.size(), 1u);
  // Comments are also written out in text, with the one-based line number, and they change the
  // journal summary from the one for a plain approval.
  EXPECT_EQ(sent[0]["payload"]["text"], "Proposed plan line 4:\nwhy here?");
  EXPECT_EQ(sent[0]["payload"]["journalSummary"], "◆ Plan approved w/ comments · implement");
}

TEST(PlanKeys, PagingShowsEveryLineOfALongPlan) {
  auto m = presented();
  std::string plan;
  for (int i = 1; i <= 100; ++i) plan += "line " + std::to_string(i) + "\n";
  // A second plan replaces the first, so the counts below are for 100 lines and not ten.
  m.apply_a2p("plan.present", {{"content", plan}});
  const std::size_t page = plan_workbench_overlay::plan_page(m.height);
  EXPECT_EQ(page, 18u);  // the overlay's plan window at 40 rows
  press(m, {key(Key::PageDown)});
  EXPECT_EQ(m.plan_workbench.scroll, 18u);
  EXPECT_EQ(m.plan_workbench.selected, 18u);
  // Ten more pages would reach 18 + 180 = 198, so the scroll is capped at 100 - 18 = 82. Counting
  // the plan's trailing newline as a line would give 83.
  for (int i = 0; i < 10; ++i) press(m, {key(Key::PageDown)});
  EXPECT_EQ(m.plan_workbench.scroll, 82u);  // the last page ends on line 100
  press(m, {key(Key::PageUp)});
  // One page back is 82 - 18 = 64. The window then covers indexes 64 to 81, and the selection is
  // pulled up to stay inside it.
  EXPECT_EQ(m.plan_workbench.scroll, 64u);
  EXPECT_EQ(m.plan_workbench.selected, 81u);  // kept on the page's last line

  m.height = 10;
  // The page never shrinks to zero on a short screen, or paging would stop moving; here PageUp
  // takes the scroll from 64 to 63.
  EXPECT_EQ(plan_workbench_overlay::plan_page(m.height), 1u);
  press(m, {key(Key::PageUp)});
  EXPECT_EQ(m.plan_workbench.scroll, 63u);
}

TEST(PlanKeys, TextsFollowTheLocale) {
  struct Case {
    const char* locale;
    const char* engage;
    const char* revise;
  } cases[] = {
      {"zh-CN", "计划审阅 · 先按 Tab 或 ↑↓，再按 a 批准 · s 修改 · q 退出", "输入修改意见 · Enter 发送"},
      {"ja-JP", kEngageHint, "type revise notes · Enter send"},
  };
  for (const auto& c : cases) {
    auto m = presented(c.locale);
    // Pressed before engagement, a is draft text and brings up the hint on how to engage.
    press(m, {plain('a')});
    EXPECT_EQ(m.status, c.engage) << c.locale;
    // The a just typed would otherwise make the following s count as more typing.
    m.clock.advance(std::chrono::seconds(1));
    press(m, {key(Key::Tab), plain('s')});
    EXPECT_EQ(m.status, c.revise) << c.locale;
  }
  // The bare language code selects the same Chinese texts as "zh-CN".
  auto zh = presented("zh");
  press(zh, {key(Key::Tab), key(Key::Esc), plain('c')});
  EXPECT_EQ(zh.status, "批注 · Enter 确认 · Esc 取消");
  press(zh, {plain('x'), key(Key::Enter)});
  EXPECT_EQ(zh.status, "已添加批注 · 共 1");
  // The comment was committed by Enter, so this Esc already starts from Lines and shows the hint
  // about quitting.
  press(zh, {key(Key::Esc)});
  EXPECT_EQ(zh.status, "按 q 退出 · Tab 决策 · a 批准 · s 修改");
}

TEST(PlanKeys, ClearingTheSessionClosesTheWorkbench) {
  auto m = presented();
  // Clearing also empties the draft, which is why the check below expects "a" and not "fixa".
  m.clear_session_state();
  EXPECT_FALSE(m.plan_workbench.open);
  // The keys are the prompt's again.
  const auto sent = press(m, text(U"a"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.input, "a");
}
