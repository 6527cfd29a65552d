#include "screen/session_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "permission/permission.hpp"
#include "permission/text_rows.hpp"
#include "screen/session_chrome.hpp"
#include "support/model_fixture.hpp"
#include "termui/test_backend.hpp"

using layout_metrics::LayoutMetrics;
using layout_metrics::ShellLayout;
using session_layout::Picker;
using session_layout::Stack;

namespace {

model::AppModel session_model(ShellLayout layout, bool compact = false, bool minimal = false) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.shell_layout = layout;
  m.compact = compact;
  m.minimal = minimal;
  return m;
}

Stack stack_for(const model::AppModel& m, std::uint16_t w, std::uint16_t h) {
  const auto metrics = LayoutMetrics::resolve_with_overrides(w, m.compact, m.minimal, m.layout_overrides);
  return session_layout::compute_stack(m, w, h, metrics);
}

}  // namespace

TEST(SessionStack, RowsAskedForAndGivenBack) {
  struct Case {
    const char* name;
    model::AppModel m;
    std::uint16_t w, h;
    std::size_t completions;
    // header is always 1; journal is what the split leaves
    std::uint16_t gap, picker, dock, footer;
    std::uint32_t journal;  // rows the journal gets: h - everything else
  };
  std::vector<Case> cases;
  cases.push_back({"standard 120x40", session_model(ShellLayout::Standard), 120, 40, 0, 1, 0, 5, 1, 32});
  cases.push_back({"minimal layout 80x24", session_model(ShellLayout::Minimal), 80, 24, 0, 1, 0, 5, 1, 16});
  cases.push_back({"minimal flag 80x12", session_model(ShellLayout::Minimal, true, true), 80, 12, 0, 0, 0, 5, 0, 6});
  cases.push_back(
      {"popup gives back after the dock", session_model(ShellLayout::Minimal, true, true), 60, 14, 5, 0, 6, 3, 0, 4});
  cases.push_back(
      {"automatic gap above a tall popup", session_model(ShellLayout::Standard), 100, 30, 8, 1, 10, 5, 1, 12});
  for (auto& c : cases) {
    for (std::size_t i = 0; i < c.completions; ++i) c.m.completions.push_back("/c" + std::to_string(i));
    const Stack s = stack_for(c.m, c.w, c.h);
    EXPECT_EQ(s.gap, c.gap) << c.name;
    EXPECT_EQ(s.picker, c.picker) << c.name;
    EXPECT_EQ(s.dock, c.dock) << c.name;
    EXPECT_EQ(s.footer, c.footer) << c.name;
    EXPECT_LE(s.total(), c.h) << c.name;
    EXPECT_EQ(c.h - (s.total() - s.journal), c.journal) << c.name;
  }
}

TEST(SessionStack, PermissionCollapsesTheDockAndHidesStripsButKeepsTheFooter) {
  model::AppModel m = session_model(ShellLayout::Standard, true, true);
  m.pending_permission = permission::PendingPermission{"r1", "Bash", "rm -rf build", {}, true};
  m.permission_has_keys = true;
  m.completions = {"/a", "/b"};
  m.prompt_queue = {{"q1", "later", {}, false}};
  m.input = "a draft\nof two lines";
  const Stack s = stack_for(m, 80, 30);
  EXPECT_EQ(s.picker_kind, Picker::None);
  EXPECT_EQ(s.queue, 0);
  EXPECT_EQ(s.dock, 5);  // one draft row, raised to the dock minimum
  EXPECT_EQ(s.footer, 1);
  // Until the user turns to the request the prompt is in use, as without it.
  m.permission_has_keys = false;
  const Stack writing = stack_for(m, 80, 30);
  EXPECT_EQ(writing.picker_kind, Picker::Completion);
  m.completions.clear();
  EXPECT_EQ(stack_for(m, 80, 30).queue, 1);
}

TEST(SessionStack, EscRewindWinsOverCompletionsAndHidesTheQueue) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.esc_rewind_open = true;
  m.esc_rewind_items.resize(3);
  m.completions = {"/a"};
  m.prompt_queue = {{"q1", "later", {}, false}};
  Stack s = stack_for(m, 120, 40);
  EXPECT_EQ(s.picker_kind, Picker::EscRewind);
  EXPECT_EQ(s.picker, 5);
  EXPECT_EQ(s.queue, 0);

  m.esc_rewind_open = false;
  m.completions.clear();
  m.file_quick_open = true;
  s = stack_for(m, 120, 40);
  EXPECT_EQ(s.picker_kind, Picker::QuickOpen);
  EXPECT_EQ(s.picker, 4);  // 0 matches + 3, raised to the minimum
  EXPECT_EQ(s.queue, 1);   // the quick-open list leaves the queue strip
}

TEST(SessionStack, ChromeLinesSitUnderTheHeaderAndAreGivenBackFirst) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.chrome_lines = {"▶ verify failed · 2 tests", "todos 1/3"};
  Stack s = stack_for(m, 120, 40);
  EXPECT_EQ(s.chrome, 2);
  m.prompt_queue = {{"a", "x", {}, false}, {"b", "y", {}, false}};
  // header 1, chrome 2, the queue's tasks-strip item 1, journal 4, queue 2,
  // dock 5, footer 1: 16 rows
  s = stack_for(m, 80, 16);
  EXPECT_EQ(s.chrome, 2);
  EXPECT_EQ(s.tasks, 1);
  s = stack_for(m, 80, 15);
  EXPECT_EQ(s.chrome, 1);
  EXPECT_EQ(s.queue, 2);  // still whole: chrome rows go first
  s = stack_for(m, 80, 14);
  EXPECT_EQ(s.chrome, 0);
  EXPECT_EQ(s.queue, 2);
}

TEST(SessionStack, EvenTheMinimalStackStaysInsideATinyFrame) {
  model::AppModel m = session_model(ShellLayout::Minimal, true, true);
  m.completions = {"/a", "/b", "/c"};
  for (std::uint16_t h : {1, 3, 5, 8}) {
    const auto r = termui::test_backend::render(30, h, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
    EXPECT_EQ(r.buffer.area().height, h);
    ASSERT_TRUE(m.prompt_rect.has_value());
    EXPECT_LE(m.prompt_rect->bottom(), h);
  }
}

TEST(SessionFrame, HeaderChipEndsAtTheRightEdge) {
  model::AppModel m = session_model(ShellLayout::Standard);
  termui::test_backend::render(80, 24, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  ASSERT_TRUE(m.header_dashboard_chip_rect.has_value());
  EXPECT_EQ(m.header_dashboard_chip_rect->right(), 80);
  EXPECT_EQ(m.header_dashboard_chip_rect->y, 0);
  EXPECT_FALSE(m.header_todo_chip_rect.has_value());
  m.todo_total = 3;
  m.todo_done = 1;
  termui::test_backend::render(80, 24, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  ASSERT_TRUE(m.header_todo_chip_rect.has_value());
  EXPECT_EQ(m.header_todo_chip_rect->right(), 80);  // "1/3 ›"
  EXPECT_EQ(m.header_todo_chip_rect->width, 5);
  EXPECT_LT(m.header_dashboard_chip_rect->right(), m.header_todo_chip_rect->x);
}

TEST(SessionFrame, ANewSizeRunsTheAutoCompactRuleBeforeTheLayout) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.width = 120;
  m.height = 40;
  termui::test_backend::render(50, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  EXPECT_EQ(m.width, 50);
  EXPECT_EQ(m.height, 30);
  EXPECT_TRUE(m.compact);
  EXPECT_EQ(m.status, "auto-compact · narrow terminal (<60 cols)");
}

TEST(PlanOverlay, RectangleStaysInsideEveryFrame) {
  struct Case {
    std::uint16_t w, h;
    termui::Rect want;
  } cases[] = {
      {100, 11, {2, 0, 96, 10}},                            // 0.78 x 11 rounds to 9, raised to 10
      {100, 40, {2, 4, 96, 31}}, {80, 10, {2, 0, 76, 10}},  // the minimum fills the frame
      {80, 6, {2, 0, 76, 6}},                               // never taller than the frame
      {12, 20, {0, 2, 12, 16}},                             // never wider than the frame
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_layout::plan_overlay_rect({0, 0, c.w, c.h}), c.want) << c.w << "x" << c.h;
  }
}

namespace {

std::string text_of(const std::vector<termui::Span>& spans) {
  std::string out;
  for (const termui::Span& s : spans) out += s.content;
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(SessionFrame, ChromeRowsAroundARunningTurn) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.locale = "en";
  m.running = true;
  const auto r = termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  const auto rows = termui::test_backend::rows(r.buffer);
  // Header, then the dock at the bottom with the footer under it and the
  // responding strip right above it.
  EXPECT_EQ(trimmed(rows[0]), trimmed(session_chrome::session_header_lines(m)[0].text()));
  ASSERT_TRUE(m.prompt_rect.has_value());
  const termui::Rect dock = *m.prompt_rect;
  EXPECT_EQ(dock, termui::Rect(0, 24, 100, 5));
  EXPECT_TRUE(rows[24].starts_with("╭ Esc/Ctrl+C interrupt")) << rows[24];
  EXPECT_EQ(trimmed(rows[29]), trimmed(text_of(session_chrome::footer_spans(m))));
  EXPECT_TRUE(rows[29].starts_with(" Enter:queue")) << rows[29];
  EXPECT_NE(rows[23].find(" Waiting for response…"), std::string::npos) << rows[23];
  // The [stop] chip's rectangle covers the chip as painted.
  ASSERT_TRUE(m.responding_stop_rect.has_value());
  EXPECT_EQ(m.responding_stop_rect->y, 23);
  EXPECT_EQ(rows[23].substr(rows[23].size() - 7), " [stop]");
  EXPECT_EQ(m.responding_stop_rect->right(), 100);
  EXPECT_EQ(m.responding_stop_rect->width, 7);
  EXPECT_FALSE(m.responding_card_rect.has_value());
  // The caret waits in the empty draft's row, after the glyph.
  EXPECT_EQ(r.cursor, termui::Position(6, 26));

  // The turn ends: the strip row goes back to the journal, the idle hints return.
  m.running = false;
  const auto idle =
      termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  const auto idle_rows = termui::test_backend::rows(idle.buffer);
  EXPECT_FALSE(m.responding_stop_rect.has_value());
  EXPECT_TRUE(idle_rows[24].starts_with("╭──")) << idle_rows[24];
  EXPECT_TRUE(idle_rows[29].starts_with(" click chips:")) << idle_rows[29];
}

TEST(SessionFrame, WaitingWorkersGetTheTwoRowCardWhenIdle) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.locale = "en";
  m.route.workers_needs_input = 2;
  const Stack s = stack_for(m, 100, 30);
  ASSERT_EQ(s.responding, 2);
  const auto r = termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  const auto rows = termui::test_backend::rows(r.buffer);
  ASSERT_TRUE(m.prompt_rect.has_value());
  const std::uint16_t top = m.prompt_rect->y - 2;
  EXPECT_TRUE(rows[top].starts_with("────")) << rows[top];  // the card's top border
  EXPECT_EQ(trimmed(rows[top + 1]),
            trimmed(session_chrome::needs_input_or_delivery_card_lines(m, 2, 100).at(0).text()));
  EXPECT_EQ(m.responding_card_rect, termui::Rect(0, top, 100, 2));
  // While a turn runs the same two rows show the strip's line, never the card.
  m.running = true;
  termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  EXPECT_TRUE(m.responding_stop_rect.has_value());
}

TEST(SessionStack, TheDraftAsksForItsRowsAndMarkers) {
  model::AppModel m = session_model(ShellLayout::Standard);
  struct Case {
    int lines;
    std::uint16_t dock;
  } cases[] = {{1, 5}, {4, 6}, {6, 8}, {30, 8}};  // 6 draft rows at most on 120 x 40
  for (const Case& c : cases) {
    m.input.clear();
    for (int i = 0; i < c.lines; ++i) m.input += (i ? "\nline " : "line ") + std::to_string(i);
    m.cursor = 0;
    EXPECT_EQ(stack_for(m, 120, 40).dock, c.dock) << c.lines;
  }
  m.journal_focus = true;  // collapsed to one row
  EXPECT_EQ(stack_for(m, 120, 40).dock, 5);
}

}  // namespace

namespace {

TEST(SessionStack, OpenTodosKeepTheStripWhenRowsAreShort) {
  model::AppModel m = session_model(ShellLayout::Standard);
  m.todo_total = 3;
  m.todo_done = 1;
  // 80 x 9: header 1, journal 2, strip 1, dock 5, footer 1 is one row too many.
  // The strip names the open todos, so the dock gives the row back instead.
  Stack s = stack_for(m, 80, 9);
  EXPECT_EQ(s.responding, 1);
  EXPECT_EQ(s.dock, 4);
  EXPECT_EQ(s.total(), 9u);
  m.todo_done = 3;  // all done: nothing for the strip to say
  s = stack_for(m, 80, 9);
  EXPECT_EQ(s.responding, 0);
  EXPECT_EQ(s.dock, 5);
}

}  // namespace

// The chrome's first open todo is left out while the board lists it: an item
// shows once, whichever views are on; the summary above the board stays.
TEST(SessionFrame, ATodoShowsOnceWithTheBoardOpen) {
  for (const std::uint16_t w : {80, 100, 200}) {
    model::AppModel m = session_model(ShellLayout::Standard);
    m.locale = "en-US";
    m.width = w;
    m.height = 30;
    m.todo_lines = {"◼ write docs", "▶ implement", "◻ test"};
    m.todo_done = 1;
    m.todo_total = 3;
    m.rebuild_battlefield_chrome();
    const auto count = [&](const std::string& text) {
      const auto r = termui::test_backend::render(w, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
      std::size_t n = 0;
      for (const auto& row : termui::test_backend::rows(r.buffer)) n += row.find(text) != std::string::npos;
      return n;
    };
    EXPECT_EQ(count(" test"), 1u) << w << " board closed: the chrome's line";
    m.todo_board_visible = true;
    EXPECT_EQ(count(" test"), 1u) << w << " board open: the board's line";
    EXPECT_EQ(count("□ test"), 1u) << w;
    EXPECT_EQ(count("■ Todos  1/3 done · 2 open"), 1u) << w;
  }
}

// A request box over a short terminal: the session gives the journal region
// the rows the box needs, so its choices and key line are never cut from the
// bottom, and a command too long for it is counted, not cut silently.
TEST(SessionFrame, ARequestBoxKeepsItsRowsAndKeyLineOnShortTerminals) {
  std::string command;
  for (int i = 1; i <= 10; ++i) command += "echo step " + std::to_string(i) + "\n";
  command += "rm -rf ~/project";
  for (const auto& [w, h] : {std::pair<std::uint16_t, std::uint16_t>{80, 24}, {100, 30}, {60, 18}, {80, 16}}) {
    for (const bool keys : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (keys ? " turned to" : " waiting"));
      model::AppModel m = session_model(ShellLayout::Standard);
      m.apply_a2p("permission.request", nlohmann::json{{"requestId", "r1"},
                                         {"tool", "Bash"},
                                         {"summary", "Clean up after the build"},
                                         {"input", {{"command", command}}}});
      m.permission_has_keys = keys;
      std::string screen;
      for (const auto& r : termui::test_backend::rows(termui::test_backend::render(w, h, [&](termui::Frame& f) {
                                                        session_layout::draw_session(f, m);
                                                      }).buffer))
        screen += r + "\n";
      for (const char* row : {"│ 1 (○) Yes, and don't", "│ 2 (●) Yes, proceed", "│ 3 (○) No, reject"})
        EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
      EXPECT_NE(screen.find(keys ? ":select | " : "Tab"), std::string::npos) << screen;
      EXPECT_NE(screen.find("└"), std::string::npos) << screen;
      const bool whole = screen.find("rm -rf ~/project") != std::string::npos;
      EXPECT_NE(whole, screen.find(" more rows · ") != std::string::npos) << screen;
    }
  }
}

namespace {

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

nlohmann::json bash(const std::string& command) {
  return {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "Run it"}, {"input", {{"command", command}}}};
}

}  // namespace

// Once the user has turned to a request, every row of its text can be paged
// into view at every size, with counts that are right, or, where the box
// cannot show it whole, the box says why and it can only be denied.
TEST(SessionFrame, EveryRowOfARequestIsReachableOrItCanOnlyBeDenied) {
  std::string steps;
  for (int i = 1; i <= 60; ++i) steps += "echo step " + std::to_string(i) + "\n";
  std::string huge;
  for (std::size_t i = 0; i < permission::kMaxTextRows + 10; ++i) huge += "echo " + std::to_string(i) + "\n";
  std::string question;
  while (question.size() < 300) question += "Should the release carry the migration notes as well? ";
  question += "Last words here.";
  nlohmann::json options = nlohmann::json::array();
  for (const char* label : {"Ship it", "Hold it", "Split it"})
    options.push_back({{"label", label}, {"description", std::string(label) + " and tell the team in the channel"}});
  std::string message;
  for (int i = 1; i <= 30; ++i) message += "note " + std::to_string(i) + "\n";
  nlohmann::json props = nlohmann::json::object();
  for (const char* name : {"a_name", "b_team", "c_when"}) props[name] = {{"type", "string"}, {"title", name}};
  struct Case {
    const char* name;
    nlohmann::json request;
    std::string first, last;
    bool too_long;
  } cases[] = {
      {"long line", bash("echo " + repeat("abcdefghij", 100) + "Z"), "echo abc", "Z", false},
      {"long text", bash(steps + "rm -rf ~/project"), "echo step 1", "rm -rf ~/project", false},
      {"huge", bash(huge), "echo 0", "more lines of the request not shown", true},
      {"question", {{"requestId", "r1"}, {"tool", "AskUserQuestion"}, {"summary", "ask"},
                    {"input", {{"questions", {{{"question", question}, {"options", options}}}}}}},
       "Should the", "here.", false},
      {"form", {{"requestId", "r1"}, {"tool", "McpElicitation"}, {"summary", "form"},
                {"input", {{"message", message + "end of the message"},
                           {"requestedSchema", {{"type", "object"}, {"properties", props}}}}}},
       "note 1", "end of the message", false},
  };
  const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{100, 40}, {80, 24}, {80, 16}, {80, 13}, {80, 12}, {60, 12}};
  for (const Case& c : cases) {
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w) + "x" + std::to_string(h));
      model::AppModel m = session_model(ShellLayout::Standard);
      m.apply_a2p("permission.request", c.request);
      m.permission_shown_at = m.clock.now() - std::chrono::seconds(2);
      m.permission_has_keys = true;
      std::string screen;
      const auto paint = [&] {
        screen.clear();
        for (const auto& r : termui::test_backend::rows(termui::test_backend::render(w, h, [&](termui::Frame& f) {
                                                          session_layout::draw_session(f, m);
                                                        }).buffer))
          screen += r + "\n";
      };
      paint();
      ASSERT_TRUE(m.permission_text_view) << screen;
      EXPECT_NE(screen.find("└"), std::string::npos) << screen;
      if (!m.permission_text_view->refused.empty()) {
        // Nothing fits, or the text runs past the bound: the box says so, its
        // key line offers no key that approves, and none does.
        EXPECT_TRUE(c.too_long || h <= 16) << screen;
        const std::string& why = m.permission_text_view->refused;
        EXPECT_NE(screen.find("⚠ " + why.substr(0, why.find(" · "))), std::string::npos) << screen;
        for (const char* offer : {"y:yes", "Enter to select", "Enter choose", "edit/toggle/accept"})
          EXPECT_EQ(screen.find(offer), std::string::npos) << offer << "\n" << screen;
        // Enter on the first row (Accept on a form), y and 1 where they answer.
        const bool form = m.pending_permission->is_form();
        if (form) m.permission_cursor = m.pending_permission->form_fields().size();
        std::vector<termui::KeyEvent> keys{termui::KeyEvent{termui::Key::Enter}};
        if (!form) keys.push_back(termui::KeyEvent{termui::KeyCode::Char(U'1')});
        if (!form && !m.pending_permission->is_question()) keys.push_back(termui::KeyEvent{termui::KeyCode::Char(U'y')});
        for (const termui::KeyEvent& key : keys) {
          m.status.clear();
          EXPECT_FALSE(permission::handle_key(m, key).has_value()) << screen;
          EXPECT_TRUE(m.pending_permission.has_value());
          EXPECT_EQ(m.status, why);
        }
        continue;
      }
      EXPECT_FALSE(c.too_long) << screen;
      EXPECT_NE(screen.find(c.first), std::string::npos) << screen;
      const std::size_t total = m.permission_text_view->total;
      std::vector<bool> seen(total, false);
      bool last = false;
      for (int page = 0; page < 200; ++page) {
        const permission::TextView v = *m.permission_text_view;
        ASSERT_GT(v.shown, 0u) << screen;
        // At least three rows of the text, or all of it, where the terminal
        // has the room.
        EXPECT_GE(v.shown, std::min<std::size_t>(total, h >= 24 ? 3 : 1)) << screen;
        for (std::size_t i = v.first; i < v.first + v.shown; ++i) seen[i] = true;
        last = last || screen.find(c.last) != std::string::npos;
        const std::size_t below = total - v.first - v.shown;
        // The row that counts the rest, or with room for one row only, the
        // key line's PgDn.
        if (below > 0 && v.first == 0) {
          EXPECT_TRUE(screen.find("… " + std::to_string(below) + " more rows") != std::string::npos ||
                      (v.shown == 1 && screen.find("PgDn/PgUp") != std::string::npos))
              << screen;
        }
        if (below == 0) break;
        permission::handle_key(m, termui::KeyEvent{termui::Key::PageDown});
        const permission::TextView& next = *m.permission_text_view;
        EXPECT_EQ(m.status, "rows " + std::to_string(next.first + 1) + "–" + std::to_string(next.first + next.shown) +
                                " of " + std::to_string(total) + " · PgDn/PgUp");
        paint();
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << screen;
      EXPECT_TRUE(last) << screen;
    }
  }
}
