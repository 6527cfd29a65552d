#include "app/tui_loop.hpp"
#include "render/animation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/strings.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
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

TEST_F(Loop, APasteWhileARequestWaitsGoesToTheSurfaceNotTheDraft) {
  m.apply_a2p("permission.request",
              {{"requestId", "q"},
               {"tool", "AskUserQuestion"},
               {"input", {{"questions", {{{"question", "Why?"}, {"options", nlohmann::json::array()}}}}}}});
  m.input = "draft";
  term.batches = {{termui::PasteEvent{"because\r\n"}}, {ctrl_q(), ctrl_q()}};
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(m.input, "draft");
  EXPECT_TRUE(m.permission_custom_active);
  EXPECT_EQ(m.permission_custom_answer, "because\n");
}
