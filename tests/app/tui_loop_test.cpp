#include "app/tui_loop.hpp"
#include "render/animation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/dispatch.hpp"
#include "base/strings.hpp"
#include "input/handle_key.hpp"
#include "input/request_focus.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "scrollback/code_paint.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "termui/input_parser.hpp"
#include "termui/test_backend.hpp"

using namespace std::chrono_literals;
using termui::Event;
using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;
using termui::MouseEvent;
using termui::MouseKind;

namespace {

Event key(termui::KeyCode code, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{code, mods}; }
Event ctrl_q() { return key(termui::KeyCode::Char('q'), KeyModifiers::Ctrl); }
Event wheel(bool up) { return MouseEvent{up ? MouseKind::ScrollUp : MouseKind::ScrollDown, {}, 10, 5}; }

// A terminal in memory: each batch arrives at one poll with a time-out and
// is read to its end; every frame is painted into a test buffer.
struct FakeTerminal {
  std::deque<std::vector<Event>> batches;
  std::deque<Event> current;
  std::vector<std::chrono::milliseconds> timeouts;
  std::vector<std::string> statuses_drawn;
  std::error_code draw_error;
  std::string raw;  // title and progress sequences
  model::AppModel* model = nullptr;
  termui::Size size{80, 24};

  app::LoopTerminal io() {
    return {
        [this](const std::function<void(termui::Frame&)>& paint) {
          if (draw_error) return draw_error;
          termui::test_backend::render(size.width, size.height, paint);
          statuses_drawn.push_back(model->status);
          return std::error_code{};
        },
        [this](std::chrono::milliseconds t, std::error_code& ec) {
          if (!current.empty()) return true;
          if (t == 0ms) return false;
          timeouts.push_back(t);
          if (batches.empty()) {
            ec = std::make_error_code(std::errc::io_error);  // the script has run out
            return false;
          }
          current.assign(batches.front().begin(), batches.front().end());
          batches.pop_front();
          return !current.empty();
        },
        [this](std::error_code&) -> std::optional<Event> {
          if (current.empty()) return std::nullopt;
          Event e = current.front();
          current.pop_front();
          return e;
        },
        [this](std::string_view bytes) { raw += bytes; },
    };
  }
};

struct Loop : ::testing::Test {
  model::AppModel m = frozen_model();
  BusChannel bus = bus_channel();
  FakeTerminal term;

  Loop() {
    m.screen = Screen::Session;
    m.tier_filter = false;
    term.model = &m;
  }

  void add_blocks(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      model::Block b;
      b.id = "b" + std::to_string(i);
      b.kind = model::BlockKind::Assistant;
      b.title = "answer " + std::to_string(i);
      m.blocks.push_back(b);
    }
  }

  error::Status run() {
    auto io = term.io();
    return app::tui_loop(io, bus.rx, m);
  }
};

}  // namespace

// What ends on time alone is seen on time: a held answer key answers, a
// request box arms and the quit chord's text goes within a short poll of
// their moment.
TEST(LoopPollTimeout, HeldAnswerKeysTheBoxsArmAndTheQuitArmPollOften) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  EXPECT_EQ(app::poll_timeout(m), 250ms);
  m.permission_held_keys = {termui::KeyEvent{termui::KeyCode::Char(U'y')}};
  m.permission_held_at = m.clock.now();
  EXPECT_EQ(app::poll_timeout(m), 16ms);
  request_focus::drop_hold(m);
  m.apply_a2p("permission.request", {{"requestId", "r"}, {"tool", "Bash"}});
  EXPECT_EQ(app::poll_timeout(m), 250ms);  // not shown yet: nothing to arm
  m.permission_shown_at = m.clock.now();
  m.clock.advance(request_focus::kArmDelay - 40ms);
  EXPECT_EQ(app::poll_timeout(m), 40ms);
  m.clock.advance(40ms);
  EXPECT_EQ(app::poll_timeout(m), 250ms);
  m.apply_a2p("permission.resolved", {{"requestId", "r"}, {"outcome", "allowed"}});
  m.last_ctrl_q = m.clock.now();
  m.status = "Ctrl+Q again to quit";
  EXPECT_EQ(app::poll_timeout(m), 50ms);
  m.status = "cleared";
  EXPECT_EQ(app::poll_timeout(m), 250ms);
}

TEST(LoopPollTimeout, BusyUsesTheFrameRateIdleDependsOnFocus) {
  model::AppModel m = frozen_model();
  m.running = true;
  const std::pair<std::uint32_t, std::chrono::milliseconds> busy[] = {{24, 41ms}, {60, 16ms}, {58, 17ms},
                                                                      {1, 200ms}, {0, 200ms}, {1000, 16ms}};
  for (const auto& [fps, want] : busy) {
    m.anim.fps = fps;
    EXPECT_EQ(app::poll_timeout(m), want) << fps;
  }
  m.running = false;
  m.route.thinking = true;
  m.anim.fps = 24;
  EXPECT_EQ(app::poll_timeout(m), 41ms);
  m.route.thinking = false;
  m.screen = Screen::Session;
  EXPECT_EQ(app::poll_timeout(m), 250ms);
  m.scroll_glide_due = m.clock.now();  // a wheel gesture glides on 16 ms ticks
  EXPECT_EQ(app::poll_timeout(m), 16ms);
  m.scroll_glide_due.reset();
  m.journal_focus = true;
  EXPECT_EQ(app::poll_timeout(m), 200ms);
  m.journal_focus = false;
  m.screen = Screen::Home;
  EXPECT_EQ(app::poll_timeout(m), 200ms);
  m.flash_until = m.clock.now() + 1s;
  EXPECT_EQ(app::poll_timeout(m), 41ms);
  // A worker's live row animates between turns too.
  m.flash_until.reset();
  m.screen = Screen::Session;
  model_tasks::WorkerPaneRow worker;
  worker.phase = "working";
  m.worker_rows.push_back(worker);
  EXPECT_EQ(app::poll_timeout(m), 41ms);
  m.worker_rows.front().stalled = true;
  EXPECT_EQ(app::poll_timeout(m), 250ms);
}

// The worker may finish a code body's lines before the loop picks its wait:
// the highlighted repaint must not wait for the idle wake-up.
TEST(LoopPollTimeout, HighlightsFinishedBeforeTheWaitAreShownAtTheNextTick) {
  namespace code_paint = scrollback::code_paint;
  struct Background {
    Background() { code_paint::set_background_highlighting(true); }
    ~Background() { code_paint::set_background_highlighting(false); }
  } on;
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  code_paint::wait_for_highlight_ahead();
  (void)code_paint::take_highlight_finished();
  ASSERT_EQ(app::poll_timeout(m), 250ms);
  code_paint::highlight_ahead({"int finished_early = 1;"}, code_paint::BodyKind::Read, "cpp", theme::theme());
  code_paint::wait_for_highlight_ahead();
  EXPECT_EQ(app::poll_timeout(m), 16ms);
  EXPECT_TRUE(code_paint::take_highlight_finished());
  EXPECT_EQ(app::poll_timeout(m), 250ms);
}

TEST_F(Loop, WheelNotchesOfABatchMergeIntoOneScroll) {
  add_blocks(40);
  m.scroll_lines = 3;  // a generic terminal's accelerator then gives a line per notch
  term.batches = {{wheel(true), wheel(true), wheel(true), wheel(false)}};
  term.batches.push_back({ctrl_q(), ctrl_q()});
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.journal_scroll, 2);
  EXPECT_FALSE(m.follow_tail);
}

TEST_F(Loop, WheelNotchesOverAnOpenPlanScrollThePlan) {
  add_blocks(40);
  std::string plan;
  for (int i = 0; i < 30; ++i) plan += "line\n";
  m.apply_a2p("plan.present", {{"content", plan}});
  term.batches = {{wheel(false), wheel(false)}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.plan_workbench.scroll, 6u);
  EXPECT_EQ(m.journal_scroll, 0);
}

TEST_F(Loop, CancellingNotchesStillRedraw) {
  add_blocks(40);
  term.batches = {{wheel(true), wheel(true), wheel(false), wheel(false)}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.journal_scroll, 0);
  EXPECT_EQ(term.statuses_drawn.size(), 2u);  // first frame, the wheel batch; the quit batch ends the loop undrawn
}

TEST_F(Loop, AWheelNotchScrollsBeforeTheKeyAfterIt) {
  add_blocks(40);
  // Applied in order the notch scrolls up one row and PageDown brings the
  // view back to the tail; the other way round it would stay one row up.
  term.batches = {{wheel(true), key(Key::PageDown)}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.journal_scroll, 0);
  EXPECT_TRUE(m.follow_tail);
}

TEST_F(Loop, ResizeStoresTheSizeAndRerunsTheAutoCompactRule) {
  m.compact = false;
  m.compact_user_set = false;
  // The frames that follow are drawn at the size the event announced.
  term.size = {50, 30};
  term.batches = {{termui::ResizeEvent{50, 30}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(m.compact);
  ASSERT_GE(term.statuses_drawn.size(), 2u);
  EXPECT_EQ(term.statuses_drawn[1], "auto-compact · narrow terminal (<60 cols)");
}

TEST_F(Loop, EnvelopesBehindTheAgentsCloseWaitForTheNextPass) {
  bus.tx.send(BusMsg{BusMsg::AgentClosed{}});
  bus.tx.send(
      BusMsg{*protocol::Envelope::parse_line(R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"x"}})")});
  bus.tx.send(
      BusMsg{*protocol::Envelope::parse_line(R"({"v":"ui/v1","dir":"p2a","type":"hello","payload":{"name":"y"}})")});
  m.running = true;
  term.batches = {{}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  ASSERT_GE(term.statuses_drawn.size(), 2u);
  EXPECT_EQ(term.statuses_drawn[0], "agent closed");
  EXPECT_EQ(term.statuses_drawn[1], "connected · x");
  EXPECT_FALSE(m.running);
}

TEST_F(Loop, ABracketedPasteOf20000LinesIsKeptWholeInItsSpillFile) {
  test_support::TempDir dir;
  m.cwd = std::filesystem::canonical(dir.root).string();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "row " + std::to_string(i) + "\r\n";
  term.batches = {{termui::PasteEvent{text}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  ASSERT_EQ(m.input.rfind("@.quorle/pastes/p", 0), 0u) << m.input.substr(0, 80);
  const std::string saved = test_support::read_file(dir.root / m.input.substr(1, m.input.size() - 2));
  EXPECT_EQ(saved, strings::replace_all(text, "\r\n", "\n"));
}

TEST_F(Loop, APasteTooLargeForOneEventIsDroppedWholeAndSaysSo) {
  test_support::TempDir dir;
  m.cwd = std::filesystem::canonical(dir.root).string();
  // Parts as the terminal hands on a paste past its part size.
  const std::string part(termui::InputParser::kMaxPastePart, 'A');
  const std::string head = "data:image/png;base64,";
  term.batches = {{termui::PasteEvent{head + part.substr(head.size()), true}, termui::PasteEvent{part, true}},
                  {termui::PasteEvent{part}},
                  {termui::PasteEvent{"after"}},
                  {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  // Nothing of it in the draft or in the project: the paste after it is taken as usual.
  EXPECT_EQ(m.input, "after");
  EXPECT_FALSE(std::filesystem::exists(dir.root / ".quorle"));
  const auto drawn = [&](const std::string& status) {
    return std::find(term.statuses_drawn.begin(), term.statuses_drawn.end(), status) != term.statuses_drawn.end();
  };
  EXPECT_TRUE(drawn("paste too large · 33.6 MB so far · not inserted (at most 16.8 MB)"));
  EXPECT_TRUE(drawn("paste too large · 50.3 MB · not inserted (at most 16.8 MB)"));
}

TEST_F(Loop, KeysAreReadBetweenSlicesOfAnEngineBacklog) {
  constexpr int kQueued = 20000;
  for (int i = 0; i < kQueued; ++i) {
    bus.tx.send(BusMsg{*protocol::Envelope::parse_line(
        R"({"v":"ui/v1","dir":"a2p","type":"assistant.delta","payload":{"blockId":"a1","text":"more words "}})")});
  }
  // Ctrl+Q twice is waiting from the start; the terminal answers at once.
  std::deque<Event> keys{ctrl_q(), ctrl_q()};
  int frames = 0;
  app::LoopTerminal io{
      [&](const std::function<void(termui::Frame&)>& paint) {
        termui::test_backend::render(80, 24, paint);
        ++frames;
        return std::error_code{};
      },
      [&](std::chrono::milliseconds, std::error_code&) { return !keys.empty(); },
      [&](std::error_code&) -> std::optional<Event> {
        if (keys.empty()) return std::nullopt;
        Event e = keys.front();
        keys.pop_front();
        return e;
      },
      [](std::string_view) {},
  };
  EXPECT_FALSE(app::tui_loop(io, bus.rx, m).has_value());
  EXPECT_TRUE(m.quit);
  int left = 0;
  while (bus.rx.try_recv()) ++left;
  EXPECT_GT(left, 0) << "the whole backlog was applied before the keys";
  // The quit ends the loop at once: no slice and no frame after the keys.
  EXPECT_EQ(frames, 1);
}

TEST_F(Loop, QuitNeedsTheSecondChordWithinASecond) {
  term.batches = {{ctrl_q()}, {ctrl_q()}};
  // The clock is frozen, so the two presses are 0 s apart: the loop ends.
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(m.quit);
}

// A double press is timed between its keys as the terminal gave them, never
// between the frames that handled them: with every frame taking 2 s, keys
// read 0.1 s apart but handled a frame apart still quit, and keys read
// further apart than the window but handled in one batch do not.
TEST_F(Loop, ADoublePressIsTimedBetweenItsKeysAsReadWhateverAFrameCosts) {
  using Stamped = std::pair<Event, std::chrono::milliseconds>;  // a key and when it was read
  struct Case {
    const char* name;
    std::vector<std::vector<Stamped>> batches;
    bool quits;
  };
  const Event ctrl_c = key(termui::KeyCode::Char('c'), KeyModifiers::Ctrl);
  const Case cases[] = {
      {"Ctrl+Q read 0.1 s apart, a frame between", {{{ctrl_q(), 0ms}}, {{ctrl_q(), 100ms}}}, true},
      {"Ctrl+Q read 0.9 s apart, a frame between", {{{ctrl_q(), 0ms}}, {{ctrl_q(), 900ms}}}, true},
      {"Ctrl+Q read 1.2 s apart, one batch", {{{ctrl_q(), 0ms}, {ctrl_q(), 1200ms}}}, false},
      {"Ctrl+Q read 1 s apart, one batch", {{{ctrl_q(), 0ms}, {ctrl_q(), 1000ms}}}, false},
      {"Ctrl+C read 1.5 s apart, a frame between", {{{ctrl_c, 0ms}}, {{ctrl_c, 1500ms}}}, true},
      {"Ctrl+C read 2.5 s apart, one batch", {{{ctrl_c, 0ms}, {ctrl_c, 2500ms}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::AppModel model = frozen_model();
    model.screen = Screen::Session;
    const model::Instant start = model.clock.now();
    std::deque<std::vector<Stamped>> batches(c.batches.begin(), c.batches.end());
    std::deque<Stamped> current;
    model::Instant read_at = start;
    int frames = 0;
    app::LoopTerminal io{
        [&](const std::function<void(termui::Frame&)>& paint) {
          termui::test_backend::render(80, 24, paint);
          model.clock.advance(2s);  // every frame is slow
          ++frames;
          return std::error_code{};
        },
        [&](std::chrono::milliseconds t, std::error_code& ec) {
          if (!current.empty()) return true;
          if (t == 0ms) return false;
          if (batches.empty()) {
            ec = std::make_error_code(std::errc::io_error);  // the script has run out
            return false;
          }
          current.assign(batches.front().begin(), batches.front().end());
          batches.pop_front();
          return true;
        },
        [&](std::error_code&) -> std::optional<Event> {
          if (current.empty()) return std::nullopt;
          read_at = start + current.front().second;
          Event e = current.front().first;
          current.pop_front();
          return e;
        },
        [](std::string_view) {},
        [&] { return read_at; },
    };
    const error::Status result = app::tui_loop(io, bus.rx, model);
    EXPECT_EQ(model.quit, c.quits);
    EXPECT_EQ(result.has_value(), !c.quits);
    if (!c.quits) {
      // The later key only arms the chord again, from the instant it was read.
      const bool is_q = c.batches.back().back().first == ctrl_q();
      EXPECT_EQ(is_q ? model.last_ctrl_q : model.last_ctrl_c, start + c.batches.back().back().second);
    }
    // The keys were handled a frame apart, or in one batch.
    EXPECT_EQ(frames, static_cast<int>(c.batches.size()) + (c.quits ? 0 : 1));
  }
}

TEST_F(Loop, TitleAndProgressFollowTheTurnAndResetAtQuit) {
  m.running = true;
  m.route.model = "sonnet";
  term.batches = {{ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(term.raw.find("\x1b]0;"), 0u);
  // The title names the turn's activity: nothing streams yet.
  EXPECT_NE(term.raw.find("Waiting for model… · sonnet\x07"), std::string::npos);
  EXPECT_NE(term.raw.find("\x1b]9;4;3\x1b\\"), std::string::npos);
  const std::string tail = "\x1b]0;quorle\x07\x1b]9;4;0\x1b\\";
  ASSERT_GE(term.raw.size(), tail.size());
  EXPECT_EQ(term.raw.substr(term.raw.size() - tail.size()), tail);

  term.raw.clear();
  m.quit = false;
  m.anim.title_spinner = false;
  m.anim.progress_bar = false;
  term.batches = {{ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(term.raw, "");
}

// A model name of any length costs one bounded title, written again only
// when the title changes, not with every frame.
TEST_F(Loop, TheTitleIsBoundedAndWrittenOnlyWhenItChanges) {
  m.anim.progress_bar = false;
  m.route.model = std::string(1 << 20, 'm');
  const Event draw_again = key(termui::KeyCode::Char('x'));
  term.batches = {{draw_again}, {draw_again}, {draw_again}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_GE(term.statuses_drawn.size(), 4u);
  const std::string first = animation::title_sequence("quorle · " + m.route.model);
  EXPECT_LE(first.size(), 4 * animation::kMaxTitleColumns + 8);
  EXPECT_EQ(term.raw, first + "\x1b]0;quorle\x07");
}

TEST_F(Loop, TerminalErrorsEndTheLoopWithTheError) {
  term.draw_error = std::make_error_code(std::errc::broken_pipe);
  const auto err = run();
  ASSERT_TRUE(err.has_value());
  term.draw_error = {};
  term.batches.clear();  // the poll fails at once
  const auto poll_err = run();
  ASSERT_TRUE(poll_err.has_value());
  EXPECT_FALSE(m.quit);
}

TEST_F(Loop, AKeyEndsADragAndClearsAFinishedSelectionUnlessItCopies) {
  add_blocks(3);
  m.journal_selection = {0, 0, 0, 3, false, true};
  term.batches = {{key(termui::KeyCode::Char('y'))}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  // y leaves the finished selection for the copy key; Ctrl+Q then clears it.
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});

  m.quit = false;
  m.journal_selection = {0, 0, 0, 3, false, true};
  term.batches = {{key(termui::KeyCode::Char('y'))}, {}};
  EXPECT_TRUE(run().has_value());              // ends when the script runs out
  EXPECT_FALSE(m.journal_selection.finished);  // the copy key took it
}

TEST(TabProgress, StateOfTheTurn) {
  model::AppModel m = frozen_model();
  EXPECT_EQ(animation::tab_progress_state(m), animation::TabProgress::Clear);
  m.running = true;
  EXPECT_EQ(animation::tab_progress_state(m), animation::TabProgress::Indeterminate);
  m.route.workers_needs_input = 2;
  m.running = false;
  EXPECT_EQ(animation::tab_progress_state(m), animation::TabProgress::Paused);
  m.running = true;
  m.route.workers_needs_input = 0;
  m.running = false;
  m.route.thinking = true;
  EXPECT_EQ(animation::tab_progress_state(m), animation::TabProgress::Indeterminate);
}

TEST_F(Loop, APasteGoesToTheRequestOnlyOnceTheUserTurnedToIt) {
  m.apply_a2p("permission.request",
              {{"requestId", "q"},
               {"tool", "AskUserQuestion"},
               {"input", {{"questions", {{{"question", "Why?"}, {"options", nlohmann::json::array()}}}}}}});
  m.input = "draft ";
  m.cursor = m.input.size();
  term.batches = {{termui::PasteEvent{"one"}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.input, "draft one");
  EXPECT_FALSE(m.permission_custom_active);

  m.quit = false;
  permission::turn_keys(m, true);
  term.batches = {{termui::PasteEvent{"because\r\n"}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.input, "draft one");
  EXPECT_TRUE(m.permission_custom_active);
  EXPECT_EQ(m.permission_custom_answer, "because\n");
}

// A paste right after an answer key withdraws the key; the box takes no
// paste, so it goes into the draft.
TEST_F(Loop, APasteAfterAHeldAnswerKeyWithdrawsIt) {
  std::vector<nlohmann::json> sent;
  test_support::P2aCapture cap(sent);
  m.apply_a2p("permission.request", {{"requestId", "r"}, {"tool", "Bash"}, {"input", {{"command", "make"}}}});
  permission::turn_keys(m, true);
  term.batches = {{key(termui::KeyCode::Char('y')), termui::PasteEvent{"x"}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(m.pending_permission);
  EXPECT_EQ(m.input, "x");
  EXPECT_FALSE(m.permission_has_keys);
}

// A paste whose start has been read withdraws a held answer key at once:
// its text may come in long after the key's moment.
TEST_F(Loop, APasteStillComingInWithdrawsAHeldAnswerKey) {
  std::vector<nlohmann::json> sent;
  test_support::P2aCapture cap(sent);
  m.apply_a2p("permission.request", {{"requestId", "r"}, {"tool", "Bash"}, {"input", {{"command", "make"}}}});
  permission::turn_keys(m, true);
  input::handle_key(m, KeyEvent{termui::KeyCode::Char('a')});
  ASSERT_TRUE(request_focus::key_held(m));
  m.clock.advance(2s);
  // The start, then a poll that finds nothing (the key's moment is long
  // past), then the paste's text.
  term.batches = {{termui::PasteStart{}}, {}, {termui::PasteEvent{"x"}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(m.pending_permission);
  EXPECT_EQ(m.input, "x");
}

// A pager kept from running past a held key's moment must not answer with
// it while the next key of the word already waits in the input.
TEST_F(Loop, AHeldAnswerKeyWithAKeyWaitingBehindItIsTyping) {
  m.apply_a2p("permission.request", {{"requestId", "r"}, {"tool", "Bash"}, {"input", {{"command", "make"}}}});
  permission::turn_keys(m, true);
  input::handle_key(m, KeyEvent{termui::KeyCode::Char('a')});
  ASSERT_TRUE(request_focus::key_held(m));
  m.clock.advance(2s);
  term.batches = {{key(termui::KeyCode::Char('d'))}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.input, "ad");
  EXPECT_TRUE(m.pending_permission);
}

namespace {

std::string a2p_line(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump();
}

void send_a2p(BusChannel& bus, const std::string& type, const nlohmann::json& payload) {
  bus.tx.send(BusMsg{*protocol::Envelope::parse_line(a2p_line(type, payload))});
}

// Finished turns (prompt, thinking, tools with output, answer, outcome),
// applied before the loop starts.
void apply_turns(model::AppModel& m, int turns) {
  const auto send_a2p = [&m](const std::string& type, const nlohmann::json& payload) {
    app::dispatch::dispatch(m, *protocol::Envelope::parse_line(a2p_line(type, payload)));
  };
  for (int t = 0; t < turns; ++t) {
    const std::string n = std::to_string(t);
    send_a2p("user.message", {{"promptId", "p" + n}, {"text", "fix issue " + n}});
    send_a2p("agent.running", {{"running", true}});
    send_a2p("thinking.delta", {{"blockId", "t" + n}, {"text", "Look at the parser."}});
    send_a2p("thinking.end", {{"blockId", "t" + n}, {"ms", 900}});
    for (int c = 0; c < 3; ++c) {
      const std::string id = "c" + n + "-" + std::to_string(c);
      send_a2p("tool.start", {{"blockId", id}, {"tool", "Bash"}, {"displayName", "Bash"}, {"lead", "make"}});
      send_a2p("tool.end", {{"blockId", id}, {"ok", c != 1}, {"summary", "make · 3 lines"}, {"detail", "a\nb\nc\n"}});
    }
    send_a2p("assistant.delta", {{"blockId", "a" + n}, {"text", "Fixed **it**:\n\n```cpp\nint x = 1;\n```\n"}});
    send_a2p("agent.running", {{"running", false}});
    send_a2p("outcome.turn", {{"ok", true}, {"summary", "Delivered · 1 file"}});
  }
}

// A new turn, one envelope per pass: every kind a turn streams.
std::vector<std::pair<std::string, nlohmann::json>> live_turn() {
  std::vector<std::pair<std::string, nlohmann::json>> out = {
      {"user.message", {{"promptId", "live"}, {"text", "and now the docs"}}},
      {"agent.running", {{"running", true}}},
      {"route.status", {{"thinking", true}}},
      {"thinking.delta", {{"blockId", "live-think"}, {"text", "Read the docs "}}},
      {"thinking.delta", {{"blockId", "live-think"}, {"text", "first."}}},
      {"thinking.end", {{"blockId", "live-think"}, {"ms", 700}}},
      {"route.status", {{"thinking", false}, {"ctxUsed", 31000}, {"ctxPct", 15}}},
      {"tool.start", {{"blockId", "live-tool"}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "README.md"}}},
      {"tool.progress", {{"blockId", "live-tool"}, {"text", "reading"}}},
      {"tool.end",
       {{"blockId", "live-tool"}, {"ok", true}, {"summary", "Read README.md · 2 lines"}, {"detail", "a\nb\n"}}},
      {"todos.snapshot", {{"lines", {"[x] Read the docs", "[ ] Write them"}}, {"completed", 1}, {"todoCount", 2}}},
      {"verify.result", {{"blockId", "live-verify"}, {"ok", true}, {"summary", "verify ok · 3 passed"}}},
  };
  for (int i = 0; i < 12; ++i) out.push_back({"assistant.delta", {{"blockId", "live-answer"}, {"text", "word "}}});
  out.push_back({"assistant.final", {{"blockId", "live-answer"}, {"text", "The docs are written."}}});
  out.push_back({"agent.running", {{"running", false}}});
  out.push_back({"outcome.turn", {{"blockId", "live-outcome"}, {"ok", true}, {"summary", "Delivered · 1 file"}}});
  return out;
}

}  // namespace

// Rows are kept per block stamp: a pass of the loop (the envelopes it
// applies, its timers, its frame) that wrote, or merely walked through write
// access, blocks nothing changed would have every turn's rows painted again
// on every frame.
TEST(LoopStamps, APassStampsOnlyTheBlocksItsEnvelopesWrite) {
  struct Case {
    const char* name;
    bool streaming;
    bool journal_focus;
  };
  // Idle, a worker's row still animates the roster and redraws now and then.
  const Case cases[] = {{"idle", false, false}, {"streaming", true, false}, {"streaming, journal focus", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::AppModel m = frozen_model();
    m.screen = Screen::Session;
    BusChannel bus = bus_channel();
    apply_turns(m, 4);
    m.journal_focus = c.journal_focus;
    model_tasks::WorkerPaneRow worker;
    worker.phase = "working";
    m.worker_rows.push_back(worker);
    std::deque<std::pair<std::string, nlohmann::json>> script;
    if (c.streaming) {
      for (auto& e : live_turn()) script.push_back(std::move(e));
    }

    // Block slot -> version at the first frame: the finished turns' blocks.
    std::map<std::uint64_t, std::uint64_t> first;
    int frames = 0;
    int passes = 0;
    std::size_t walked = 0;
    std::string applied;  // the type of the envelope the pass applied
    app::LoopTerminal io{
        [&](const std::function<void(termui::Frame&)>& paint) {
          termui::test_backend::render(200, 60, paint);
          const model::BlockList& blocks = m.blocks;
          for (std::size_t i = 0; i < blocks.size(); ++i) {
            const model::BlockStamp s = blocks.stamp(i);
            if (frames == 0) {
              first[s.uid] = s.version;
            } else if (const auto it = first.find(s.uid); it != first.end()) {
              EXPECT_EQ(s.version, it->second) << "frame " << frames << ": " << blocks[i].id;
            }
          }
          // While the answer streams (other envelopes change what every
          // turn shows: running, thinking, the outcome).
          if (frames > 0 && applied == "assistant.delta") {
            walked = std::max(walked, m.journal_rows_cache[0].rows.walked());
          }
          ++frames;
          return std::error_code{};
        },
        [&](std::chrono::milliseconds, std::error_code& ec) {
          if (++passes >= 40) ec = std::make_error_code(std::errc::io_error);  // enough passes
          // The next pass applies the next envelope of the turn.
          applied.clear();
          if (!script.empty()) {
            send_a2p(bus, script.front().first, script.front().second);
            applied = script.front().first;
            script.pop_front();
          }
          return false;
        },
        [](std::error_code&) -> std::optional<Event> { return std::nullopt; },
        [](std::string_view) {},
    };
    EXPECT_TRUE(app::tui_loop(io, bus.rx, m).has_value());
    EXPECT_TRUE(script.empty());
    EXPECT_GE(frames, c.streaming ? 20 : 3);
    EXPECT_GE(first.size(), 20u);
    // At most the turn that streams and the one before it (near the tail)
    // are walked again; the other finished turns keep their rows.
    EXPECT_LE(walked, 2u);
    if (c.streaming) {
      EXPECT_GE(walked, 1u);
    }
  }
}
