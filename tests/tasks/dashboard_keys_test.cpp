// The dashboard's keys through the real key dispatch: the toggle, which keys
// reach the dashboard, rename, search and list modes, the confirmations on a
// frozen clock, the Esc ladder, and what each compose send puts on the wire.

#include "tasks/dashboard_keys.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "input/mouse_routing.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/tasks_fixture.hpp"
#include "tasks/dashboard_compose.hpp"

using namespace std::chrono_literals;
using model_tasks::BgTaskChrome;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;

using tasks_fixture::add_task;
using tasks_fixture::add_worker;

namespace {

KeyEvent ctrl(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Ctrl}; }
KeyEvent ch(char32_t c) { return KeyEvent{KeyCode::Char(c)}; }
KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }

std::vector<KeyEvent> typed(std::u32string_view text) {
  std::vector<KeyEvent> out;
  for (const char32_t c : text) out.push_back(ch(c));
  return out;
}

// "type payload" of every line sent, the prompt id replaced by "ID".
std::vector<std::string> press(model::AppModel& m, const std::vector<KeyEvent>& keys) {
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    for (const KeyEvent& k : keys) input::handle_key(m, k);
  }
  std::vector<std::string> out;
  for (auto& j : sent) {
    auto& p = j["payload"];
    if (p.contains("promptId")) {
      EXPECT_TRUE(p["promptId"].get<std::string>().starts_with("pager-")) << p;
      p["promptId"] = "ID";
    }
    out.push_back(j["type"].get<std::string>() + " " + p.dump());
  }
  return out;
}
std::vector<std::string> press(model::AppModel& m, const KeyEvent& k) { return press(m, std::vector<KeyEvent>{k}); }

// An open dashboard on the session screen, the prompt focused, nothing typed.
model::AppModel open_dashboard() {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  m.session_id = "sess-1";
  m.open_task_switcher();
  return m;
}

// Selects the row with `id`.
void select(model::AppModel& m, std::string_view id) {
  const auto rows = m.dashboard_nav_entries();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) m.dashboard_selected = i;
  ASSERT_EQ(m.selected_dashboard_entry()->id, id);
}

}  // namespace

TEST(DashboardKeys, ToggleAndChipClicks) {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  m.todos_pane_open = true;
  EXPECT_EQ(press(m, ctrl('b')),
            std::vector<std::string>{R"(ui.action {"action":"host_roster","source":"dashboard_open"})"});
  EXPECT_TRUE(m.dashboard_open && m.tasks_expanded);
  EXPECT_FALSE(m.todos_pane_open);
  EXPECT_EQ(m.status, "Dashboard · j/k · Enter · click ■ or Ctrl+\\ to close");
  m.dashboard_search_text = "kept";
  EXPECT_TRUE(press(m, ctrl('\\')).empty());
  EXPECT_FALSE(m.dashboard_open || m.tasks_expanded);
  EXPECT_EQ(m.status, "dashboard closed");
  EXPECT_EQ(m.dashboard_search_text, "kept");

  // Either header chip toggles the pane.
  m.header_dashboard_chip_rect = termui::Rect{60, 0, 5, 1};
  m.header_workers_chip_rect = termui::Rect{66, 0, 4, 1};
  termui::MouseEvent click;
  click.kind = termui::MouseKind::Down;
  click.button = termui::MouseButton::Left;
  click.column = 61;
  click.row = 0;
  {
    std::vector<nlohmann::json> sent;
    P2aCapture cap(sent);
    input::route_mouse(m, click);
  }
  EXPECT_TRUE(m.dashboard_open);
  click.column = 67;
  input::route_mouse(m, click);
  EXPECT_FALSE(m.dashboard_open);
  // The responding strip's card opens the pane when no worker waits for input.
  m.responding_card_rect = termui::Rect{0, 20, 80, 2};
  click.column = 3;
  click.row = 21;
  {
    std::vector<nlohmann::json> sent;
    P2aCapture cap(sent);
    input::route_mouse(m, click);
  }
  EXPECT_TRUE(m.dashboard_open);
}

TEST(DashboardKeys, WhichKeysReachTheDashboard) {
  // "jump": the j moves the selection, the rest starts the draft.
  auto m = open_dashboard();
  EXPECT_EQ(m.dashboard_selected, 1u);
  press(m, typed(U"jump"));
  EXPECT_EQ(m.input, "ump");
  EXPECT_EQ(m.dashboard_selected, 1u);  // only two rows: the j had nowhere to go
  add_task(m, "t1", "running", "one");
  m.clear_input_draft();
  press(m, typed(U"jump"));
  EXPECT_EQ(m.dashboard_selected, 2u);
  EXPECT_EQ(m.input, "ump");

  // n, r and x with the prompt focused are text, never a new session, a
  // resume or a stop.
  for (const char32_t c : {U'n', U'r', U'x', U'p', U'g', U'N', U'R', U'X'}) {
    auto d = open_dashboard();
    EXPECT_TRUE(press(d, ch(c)).empty());
    EXPECT_TRUE(d.dashboard_open);
    EXPECT_EQ(d.input.size(), 1u);
  }

  // Tab and Ctrl+S belong to the dashboard whatever the draft holds.
  auto t = open_dashboard();
  press(t, typed(U"hello"));
  press(t, key(Key::Tab));
  EXPECT_TRUE(t.dashboard_compose_active);
  EXPECT_EQ(t.status, "compose → reply · primary · type then Enter · Ctrl+S send+attach");
  press(t, key(Key::Tab));
  EXPECT_EQ(t.status, "list · j/k select · Enter open · Tab compose");
  select(t, "dispatch");
  EXPECT_EQ(press(t, ctrl('s')), std::vector<std::string>{R"(ui.action {"action":"host_dispatch","attach":true,)"
                                                          R"("prompt":"hello","source":"dashboard_dispatch"})"});
  EXPECT_FALSE(t.dashboard_open);
  EXPECT_TRUE(t.input.empty());
}

TEST(DashboardKeys, SearchAndEscLadder) {
  auto m = open_dashboard();
  add_task(m, "t1", "running", "alpha");
  add_task(m, "t2", "running", "beta");
  add_task(m, "t3", "done", "gamma");
  press(m, ctrl('/'));
  EXPECT_EQ(m.status, "Search: type to filter · Enter done · Esc exit");
  press(m, ch('x'));  // typed into the filter, not a kill
  EXPECT_EQ(m.dashboard_search_text, "x");
  press(m, key(Key::Backspace));
  press(m, typed(U"ph"));
  press(m, key(Key::Enter));
  EXPECT_EQ(m.status, "filter · 1 row(s)");
  EXPECT_FALSE(m.dashboard_search_active);

  press(m, ctrl('/'));
  m.dashboard_search_text.clear();
  press(m, typed(std::u32string(60, U'a')));
  EXPECT_EQ(m.dashboard_search_text.size(), 48u);
  press(m, key(Key::Esc));
  EXPECT_EQ(m.status, "search closed · filter kept (Esc clears)");
  EXPECT_EQ(m.dashboard_search_text.size(), 48u);

  // Arm, filter, selection, then closed: four presses.
  m.dashboard_search_text = "a";
  m.dashboard_selected = 2;
  m.dashboard_arm = std::pair{std::string("t3"), m.clock.now()};
  std::vector<std::string> statuses;
  for (int i = 0; i < 4; ++i) {
    press(m, key(Key::Esc));
    statuses.push_back(m.status);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"dismiss cancelled", "filter cleared",
                                                "selection reset · Esc again closes Dashboard", "dashboard closed"}));
  EXPECT_FALSE(m.dashboard_open);
}

TEST(DashboardKeys, ListKeys) {
  auto m = open_dashboard();
  EXPECT_EQ(press(m, std::vector<KeyEvent>{ch('['), ch(']')}),
            (std::vector<std::string>{R"(ui.action {"action":"host_cycle","dir":-1,"source":"dashboard"})",
                                      R"(ui.action {"action":"host_cycle","dir":1,"source":"dashboard"})"}));
  EXPECT_EQ(m.status, "host cycle · next");
  // "?" on an empty draft is the palette's, over the dashboard too; the
  // dashboard's help answers it from the journal with something drafted.
  auto q = open_dashboard();
  press(q, ch('?'));
  EXPECT_EQ(q.panel.id, "command-palette");
  EXPECT_TRUE(q.dashboard_open);
  q = open_dashboard();
  q.input = "draft";
  q.journal_focus = true;
  press(q, ch('?'));
  EXPECT_EQ(q.status, "dashboard help · see journal");
  ASSERT_FALSE(q.blocks.empty());
  EXPECT_NE(q.blocks.back().body.find("Esc           step-back (arm → search → select → close)"), std::string::npos);
  EXPECT_EQ(q.input, "draft");

  // With the journal focused p, g, n and r act.
  m.journal_focus = true;
  press(m, ch('p'));
  EXPECT_EQ(m.status, "pinned · primary");
  EXPECT_TRUE(m.dashboard_pins.contains("primary"));
  press(m, ch('p'));
  EXPECT_EQ(m.status, "unpinned · primary");
  press(m, ch('g'));
  EXPECT_TRUE(m.dashboard_group_by_name);
  EXPECT_EQ(m.status, "group by name");
  press(m, ch('g'));
  EXPECT_EQ(m.status, "group by state (need → fail → work → idle)");
  EXPECT_EQ(press(m, ch('n')), std::vector<std::string>{R"(ui.action {"action":"new_session"})"});
  EXPECT_FALSE(m.dashboard_open);
  auto r = open_dashboard();
  r.journal_focus = true;
  EXPECT_EQ(press(r, ch('R')),
            std::vector<std::string>{R"(slash.command {"command":"resume","raw":"/resume","source":"dashboard"})"});
  EXPECT_TRUE(r.awaiting_slash && r.resume_list_requested);

  // Enter on an empty draft, by row kind.
  auto e = open_dashboard();
  add_task(e, "t1", "permission", "ask");
  add_task(e, "t2", "running", "run").session_id = "s2";
  add_worker(e, "w1", "running");
  select(e, "bg:t1");
  EXPECT_TRUE(press(e, key(Key::Enter)).empty());
  EXPECT_EQ(e.status, "background task needs permission · answer on strip first");
  select(e, "worker:w1");
  press(e, key(Key::Enter));
  EXPECT_TRUE(e.dashboard_compose_active);
  EXPECT_EQ(e.status, "compose → worker w1 · type reply · Enter send");
  select(e, "bg:t2");
  EXPECT_EQ(press(e, key(Key::Enter)),
            std::vector<std::string>{
                R"(ui.action {"action":"host_attach","hostId":"hs_bg_t2","sessionId":"s2","taskId":"t2"})"});
  EXPECT_FALSE(e.dashboard_open);
  EXPECT_EQ(e.status, "switching to t2…");
}

TEST(DashboardKeys, RenameMode) {
  auto m = open_dashboard();
  add_task(m, "t1", "running", "one");
  add_worker(m, "w1", "running");
  select(m, "bg:t1");
  press(m, ctrl('r'));
  EXPECT_EQ(m.status, "rename · one · Enter save · Esc cancel");
  press(m, typed(std::u32string(70, U'z')));
  EXPECT_EQ(m.dashboard_rename_text, "one" + std::string(61, 'z'));
  m.dashboard_rename_text = "renamed";
  press(m, key(Key::Enter));
  EXPECT_EQ(m.bg_tasks[0].title, "renamed");
  EXPECT_EQ(m.status, "renamed bg · renamed");

  press(m, ctrl('r'));
  m.dashboard_rename_text = "   ";
  press(m, key(Key::Enter));
  EXPECT_EQ(m.status, "rename empty · cancelled");

  select(m, "worker:w1");
  press(m, ctrl('r'));
  m.dashboard_rename_text = "w2";
  press(m, key(Key::Enter));
  EXPECT_EQ(m.worker_rows[0].name, "w2");
  EXPECT_EQ(m.status, "renamed worker · w2");

  // A hosted session has no task here to rename: it says so, not "renamed".
  model::HostRosterRow side;
  side.host_id = "hs_bg_t9";
  side.kind = "promoted_bg";
  side.title = "side";
  m.host_rows = {side};
  select(m, "host:hs_bg_t9");
  press(m, ctrl('r'));
  m.dashboard_rename_text = "new";
  press(m, key(Key::Enter));
  EXPECT_EQ(m.status, "rename failed · t9 not found");
  EXPECT_EQ(m.host_rows[0].title, "side");

  auto p = open_dashboard();
  press(p, ctrl('r'));
  p.dashboard_rename_text = "my session";
  EXPECT_EQ(press(p, key(Key::Enter)),
            std::vector<std::string>{
                R"(slash.command {"command":"rename","raw":"/rename my session","source":"dashboard"})"});
}

TEST(DashboardKeys, KillDismissAndStopConfirmations) {
  // Ctrl+X on the idle primary row: the first press arms, a second within
  // 2 s asks for the delete; after 2 s it arms again.
  auto m = open_dashboard();
  EXPECT_TRUE(press(m, ctrl('x')).empty());
  EXPECT_EQ(m.status, "Ctrl+X again within 2s → /delete (confirm in flow)");
  m.clock.advance(1999ms);
  EXPECT_EQ(press(m, ctrl('X')),
            std::vector<std::string>{R"(slash.command {"command":"delete","raw":"/delete","source":"dashboard"})"});
  EXPECT_TRUE(m.awaiting_slash);
  press(m, ctrl('x'));
  m.clock.advance(2s);
  EXPECT_TRUE(press(m, ctrl('x')).empty());
  EXPECT_TRUE(m.dashboard_arm);

  // A running primary turn is cancelled at once.
  m.running = true;
  EXPECT_EQ(press(m, ctrl('x')), std::vector<std::string>{R"(session.cancel {"reason":"dashboard_ctrl_x"})"});
  EXPECT_FALSE(m.running);

  // A settled task: Ctrl+X, Down, Ctrl+X arms twice (the move dropped the arm).
  auto b = open_dashboard();
  add_task(b, "t1", "completed", "one");
  add_task(b, "t2", "running", "two");
  select(b, "bg:t1");
  press(b, ctrl('x'));
  EXPECT_EQ(b.status, "Ctrl+X again within 2s to dismiss t1 · Esc cancels arm");
  press(b, key(Key::Up));
  press(b, key(Key::Down));
  press(b, ctrl('x'));
  EXPECT_FALSE(b.dismissed_bg_task_ids.contains("t1"));
  press(b, ctrl('x'));
  EXPECT_TRUE(b.dismissed_bg_task_ids.contains("t1"));
  EXPECT_EQ(b.status, "dismissed t1");
  select(b, "bg:t2");
  EXPECT_EQ(press(b, ctrl('x')), std::vector<std::string>{R"(background.task.kill {"taskId":"t2"})"});
  EXPECT_EQ(b.status, "killing background t2…");

  // x with the journal focused: a task is killed or dismissed at once; a
  // session is stopped only on a second press.
  auto x = open_dashboard();
  x.journal_focus = true;
  add_task(x, "t1", "completed", "one");
  add_task(x, "t2", "running", "two");
  select(x, "bg:t2");
  EXPECT_EQ(press(x, ch('x')), std::vector<std::string>{R"(background.task.kill {"taskId":"t2"})"});
  select(x, "bg:t1");
  EXPECT_TRUE(press(x, key(Key::Delete)).empty());
  EXPECT_EQ(x.status, "dismissed t1");
  select(x, "primary");
  EXPECT_TRUE(press(x, ch('x')).empty());
  EXPECT_EQ(x.status, "x again within 2s → stop primary · sess-1 · Esc cancels");
  EXPECT_EQ(press(x, ch('x')), std::vector<std::string>{R"(ui.action {"action":"host_stop","hostId":"hs_primary",)"
                                                        R"("source":"dashboard_x","taskId":"sess-1"})"});
  EXPECT_EQ(x.status, "host stop · primary · sess-1");
  EXPECT_FALSE(x.dashboard_arm);
  select(x, "dispatch");
  press(x, ch('x'));
  EXPECT_EQ(x.status, "x: nothing to kill · [+ New Agent]");
}

TEST(DashboardKeys, AnyOtherKeyWithdrawsAnArmedConfirmation) {
  // Between the two presses a key with its own work (pin, search, grouping,
  // a chord the dashboard does not use) withdraws the question: the second
  // press arms again instead of acting while another status shows.
  const struct {
    const char* name;
    KeyEvent between;
  } cases[] = {
      {"pin", ch('p')},
      {"search", ctrl('/')},
      {"group", ch('g')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = open_dashboard();
    x.journal_focus = true;
    select(x, "primary");
    press(x, ch('x'));
    ASSERT_TRUE(x.dashboard_arm);
    press(x, c.between);
    EXPECT_FALSE(x.dashboard_arm);
    x.dashboard_search_active = false;
    x.journal_focus = true;
    select(x, "primary");
    EXPECT_TRUE(press(x, ch('x')).empty());
    EXPECT_EQ(x.status, "x again within 2s → stop primary · sess-1 · Esc cancels");
  }
  // The same for Ctrl+X on the idle primary: a move withdraws it.
  auto m = open_dashboard();
  press(m, ctrl('x'));
  press(m, key(Key::Down));
  EXPECT_EQ(m.status, "delete cancelled");
  select(m, "primary");
  EXPECT_TRUE(press(m, ctrl('x')).empty());
  EXPECT_EQ(m.status, "Ctrl+X again within 2s → /delete (confirm in flow)");
}

TEST(DashboardCompose, EachKindPutsItsLinesOnTheWire) {
  struct Case {
    const char* name;
    const char* row;
    bool attach;
    std::vector<std::string> sent;
    const char* status;
    bool open_after;
  } cases[] = {
      {"dispatch", "dispatch", false,
       {R"(ui.action {"action":"host_dispatch","attach":false,"prompt":"run the linter","source":"dashboard_dispatch"})"},
       "host dispatch · peer (stay on current)", true},
      {"dispatch attach", "dispatch", true,
       {R"(ui.action {"action":"host_dispatch","attach":true,"prompt":"run the linter","source":"dashboard_dispatch"})"},
       "host dispatch · new agent + attach", false},
      {"background", "bg:t1", false,
       {R"(ui.action {"action":"host_attach","hostId":"hs_bg_t1","sessionId":"s9","taskId":"t1"})",
        R"(session.prompt {"hostId":"hs_bg_t1","mode":"prompt","promptId":"ID","sessionId":"s9",)"
        R"("source":"dashboard_peek_bg","taskId":"t1","text":"run the linter"})"},
       "peek → bg t1 · sent", false},
      {"worker needing input", "worker:w2", false,
       {R"(slash.command {"command":"parallel","raw":"/parallel resolve w2 run the linter",)"
        R"("source":"dashboard_peek_worker","text":"run the linter","worker":"w2"})"},
       "worker w2 · resolve sent", true},
      {"worker", "worker:w3", false,
       {R"(session.prompt {"mode":"prompt","promptId":"ID","source":"dashboard_peek_worker",)"
        R"("text":"[dashboard → worker:w3] run the linter","worker":"w3"})"},
       "worker w3 · message queued", true},
      {"goal", "goal", false,
       {R"(session.prompt {"mode":"prompt","promptId":"ID","source":"dashboard_peek",)"
        R"("text":"[dashboard → goal] run the linter"})"},
       "release · follow-up sent", false},
      {"loop", "loop", true,
       {R"(session.prompt {"mode":"prompt","promptId":"ID","source":"dashboard_peek",)"
        R"("text":"[dashboard → loop] run the linter"})"},
       "L1 · follow-up sent", false},
  };
  for (const auto& c : cases) {
    auto m = open_dashboard();
    add_task(m, "t1", "running", "one").session_id = "s9";
    add_worker(m, "w2", "needs_input");
    add_worker(m, "w3", "running");
    m.route.goal_status = "active";
    m.route.goal_objective = "release";
    m.route.loop_status = "armed";
    m.route.loop_id = "L1";
    select(m, c.row);
    press(m, typed(U"run the linter"));
    const auto sent = press(m, c.attach ? ctrl('s') : key(Key::Enter));
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
    EXPECT_EQ(m.dashboard_open, c.open_after) << c.name;
    EXPECT_EQ(m.dashboard_compose_active, c.open_after) << c.name;
    EXPECT_TRUE(m.input.empty()) << c.name;
    EXPECT_EQ(m.prompt_history.back(), "run the linter") << c.name;
    EXPECT_FALSE(m.dashboard_arm) << c.name;
  }
}

// The key the dock names as sending to the row ("Enter", "Alt+Enter" in
// multi-line mode) is the one that sends there.
TEST(DashboardCompose, TheKeyTheDockNamesSendsToTheRow) {
  for (const bool multiline : {false, true}) {
    auto m = open_dashboard();
    m.multiline = multiline;
    add_worker(m, "w4", "running");
    select(m, "worker:w4");
    press(m, typed(U"hi"));
    const KeyEvent send = multiline ? key(Key::Enter, KeyModifiers::Alt) : key(Key::Enter);
    if (multiline) {
      EXPECT_TRUE(press(m, key(Key::Enter)).empty());  // a new line, nothing sent
    }
    const auto sent = press(m, send);
    ASSERT_EQ(sent.size(), 1u) << multiline;
    EXPECT_NE(sent[0].find(R"("text":"[dashboard → worker:w4] hi)"), std::string::npos) << sent[0];
  }
}

TEST(DashboardCompose, PrimaryEmptyTextsAndRefusals) {
  // The primary row: the ordinary prompt, with its journal block.
  auto p = open_dashboard();
  press(p, typed(U"fix the test"));
  const auto sent = press(p, key(Key::Enter));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].starts_with(R"(session.prompt {"images":[],"mode":"prompt","promptId":"ID","text":"fix the test"})"));
  EXPECT_FALSE(p.dashboard_open);
  EXPECT_TRUE(std::any_of(p.blocks.begin(), p.blocks.end(),
                          [](const model::Block& b) { return b.kind == model::BlockKind::User; }));

  // Two compose sends take consecutive prompt ids.
  auto ids = open_dashboard();
  add_worker(ids, "w3", "running");
  select(ids, "worker:w3");
  std::vector<nlohmann::json> raw;
  {
    P2aCapture cap(raw);
    for (const char* t : {"one", "two"}) {
      ids.set_input_full(t);
      input::handle_key(ids, key(Key::Enter));
    }
  }
  ASSERT_EQ(raw.size(), 2u);
  const auto number = [](const nlohmann::json& j) {
    const std::string id = j["payload"]["promptId"];
    return std::stoull(id.substr(id.rfind('-') + 1));
  };
  EXPECT_EQ(number(raw[1]), number(raw[0]) + 1);

  // Ctrl+S with nothing typed: a worker only reports, a task is foregrounded.
  auto e = open_dashboard();
  add_worker(e, "w2", "running");
  add_task(e, "t1", "completed", "one");
  select(e, "worker:w2");
  EXPECT_TRUE(press(e, ctrl('s')).empty());
  EXPECT_EQ(e.status, "w2 · Responding");
  EXPECT_TRUE(e.dashboard_open);
  select(e, "bg:t1");
  EXPECT_EQ(press(e, ctrl('s')),
            std::vector<std::string>{R"(ui.action {"action":"foreground_task","taskId":"t1"})"});
  EXPECT_EQ(e.status, "switching to t1…");

  // Worker names that would change the command are refused; the draft stays.
  for (const char* name : {"two words", "a]b", "/delete", "-x", "tab\there"}) {
    auto w = open_dashboard();
    add_worker(w, name, "needs_input");
    select(w, std::string("worker:") + name);
    press(w, typed(U"yes"));
    EXPECT_TRUE(press(w, key(Key::Enter)).empty()) << name;
    EXPECT_EQ(w.input, "yes") << name;
    EXPECT_EQ(w.status, "worker name is not one plain word · reply with /parallel · draft kept") << name;
  }
  EXPECT_TRUE(dashboard_compose::worker_name_is_plain("worker-2.b"));

  // A closed engine gets nothing: the ordinary path keeps the draft.
  auto gone = open_dashboard();
  gone.agent_gone = true;
  select(gone, "dispatch");
  press(gone, typed(U"hello"));
  EXPECT_TRUE(press(gone, key(Key::Enter)).empty());
  EXPECT_EQ(gone.input, "hello");
  EXPECT_EQ(gone.status, "agent closed · prompt kept in the draft");
}
