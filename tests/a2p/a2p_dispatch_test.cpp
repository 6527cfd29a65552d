/*
 * Checks the route table that turns a message type into a handler, and the model entry point
 * `apply_a2p`, which takes a type and a JSON payload. One list of type names drives the lookup
 * tests, and one rich payload drives most of the tests that send a message to a model. To show
 * that nothing happened, a snapshot of the model is compared with an earlier one; to show that a
 * handler ran, a single visible effect is tested. The active theme is a global outside the model,
 * so it outlives each model and tests that could change it set it to 0 themselves.
 */
#include "a2p/a2p_dispatch.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "base/env.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

using nlohmann::json;

namespace {

// The engine's message types; rows that the engine treats as one event share a handler.
const std::vector<std::vector<std::string>> kTypes = {
    {"hello"},
    {"session.started"},
    {"session.focus"},
    {"session.ended"},
    {"session.hydrating"},
    {"agent.running"},
    {"agent.idle"},
    {"journal.clear"},
    {"ui.force_session", "ui.enter_session"},
    {"turn.interject.ack"},
    {"interject.boundary"},
    {"route.status"},
    {"route.changed"},
    {"user.message"},
    {"slash.result"},
    {"system.notice", "error"},
    {"outcome.turn"},
    {"tool.start"},
    {"tool.progress"},
    {"tool.end"},
    {"thinking.delta"},
    {"thinking.end"},
    {"assistant.delta", "assistant.final"},
    {"verify.result"},
    {"background.task.started"},
    {"background.task.progress"},
    {"background.task.permission"},
    {"background.task.completed"},
    {"parallel.ledger"},
    {"parallel.roster"},
    {"parallel.needs_input"},
    {"parallel.merge"},
    {"parallel.aggregate"},
    {"home.meta"},
    {"ui.locale"},
    {"ui.theme"},
    {"session.prefs"},
    {"resume.list"},
    {"session.rewind.open"},
    {"session.rewind.result"},
    {"side_question.result", "session.side_question.result"},
    {"panel.close"},
    {"prompt.queue.snapshot"},
    {"slash.catalog"},
    {"plan.snapshot", "todos.snapshot"},
    {"overview.snapshot"},
    {"host.attached"},
    {"host.peek"},
    {"host.error"},
    {"host.roster"},
    {"plan.present"},
    {"panel.open"},
    {"permission.request"},
    {"permission.resolved"},
};

// What a handler that ran by mistake would most likely have changed.
auto observable(const model::AppModel& m) {
  // The tuple holds copies, so a snapshot taken before a message can be compared after the model
  // has changed. The theme global is added because a theme change would not show in the model's
  // fields alone. A field left out of this list can change without the tests noticing, so extend
  // it when a handler starts to write a new one.
  return std::make_tuple(m.status, m.blocks, m.route, m.screen, m.locale, m.running, m.hydrating, m.journal_focus,
                         m.toast, m.flash_kind, m.session_id, m.cwd, m.home_texts, m.home_version, m.density_preset,
                         m.shell_layout, m.show_timestamps, m.turn_started_at, m.need_language, theme::ACTIVE_THEME);
}

// A payload that every known handler would act on.
const json kRichPayload = {
    {"name", "engine"},
    {"sessionId", "s-1"},
    {"cwd", "/nonexistent/dir"},
    {"phase", "start"},
    {"label", "busy"},
    {"reason", "done"},
    {"text", "hello there"},
    {"message", "m"},
    {"provider", "p"},
    {"model", "m1"},
    {"locale", "en"},
    {"theme", "light"},
    {"showTimestamps", false},
    {"version", "9.9"},
    {"skipHome", true},
    {"boundary", "b"},
    {"disposition", "rejected"},
};

}  // namespace

TEST(A2pDispatch, EveryTypeIsKnownByItsExactName) {
  // Holds each distinct handler once, so its size at the end tells whether two rows share one.
  std::set<std::string_view> handlers;
  std::size_t names = 0;
  for (const auto& row : kTypes) {
    const a2p_dispatch::Route* first = a2p_dispatch::find(row.front());
    // Must be an ASSERT, because `first` is dereferenced in the inner loop.
    ASSERT_NE(first, nullptr) << row.front();
    for (const std::string& type : row) {
      const a2p_dispatch::Route* r = a2p_dispatch::find(type);
      ASSERT_NE(r, nullptr) << type;
      // The route has to carry the very name that was asked for; a lookup that folds case or
      // accepts a prefix could return a route with another name.
      EXPECT_EQ(r->type, type);
      EXPECT_EQ(r->handler, first->handler) << type << " must share the handler of " << row.front();
      EXPECT_EQ(r->apply, first->apply) << type;
      ++names;
    }
    handlers.insert(first->handler);
  }
  // 54 rows, five of which hold two names, give 54 + 5 = 59 names. With 54 distinct handlers no
  // two rows share one, and a table of exactly 59 routes has no entry that the list lacks. A new
  // message type therefore needs a row above as well as new totals here.
  EXPECT_EQ(names, 59u);
  EXPECT_EQ(handlers.size(), 54u);
  EXPECT_EQ(a2p_dispatch::routes().size(), 59u);
}

TEST(A2pDispatch, NearMissesAreUnknown) {
  // Varies case, surrounding whitespace, length, separators and suffixes, since a type is matched
  // whole and is neither trimmed nor folded.
  for (const std::string type : {"", "Hello", "HELLO", "hello ", " hello", "hello\n", "hell", "helloo", "tool",
                                 "tool.start.x", "ui.force-session", "ui_locale", "Error", "session.prefs\t"}) {
    EXPECT_EQ(a2p_dispatch::find(type), nullptr) << '"' << type << '"';
  }
  // The explicit length of 6 keeps the trailing NUL in the string. A lookup that compared C
  // strings would stop at the NUL, see "hello" and wrongly find a route.
  EXPECT_EQ(a2p_dispatch::find(std::string("hello\0", 6)), nullptr);
}

TEST(A2pDispatch, UnknownTypesLeaveTheModelUntouched) {
  env::ScopedFake fake;
  // Starts from a known theme, since the global may still hold what an earlier test left in it.
  theme::ACTIVE_THEME = 0;
  model::AppModel m;
  m.status = "before";
  // One snapshot serves the whole loop and the model is not reset, so a change made by one type
  // also fails the types after it.
  const auto before = observable(m);
  for (const std::string type :
       {"", "Hello", "hello ", "Session.Started", "agent.running ", "home.meta\n", "ui.theme.", "route", "x"}) {
    m.apply_a2p(type, kRichPayload);
    EXPECT_EQ(observable(m), before) << '"' << type << '"';
  }
}

TEST(A2pDispatch, KnownTypesReachTheirHandler) {
  // One observable effect per handled type; the payload is the same rich object.
  env::ScopedFake fake;
  // Each predicate looks for a value that the rich payload leads to, such as "9.9" from `version`.
  // `system.notice` and `error` share a handler yet differ here: the same one-line text only sets
  // the status for the first, but makes a block with state 0 for the second, so the handler must
  // also see the type.
  const std::map<std::string, std::function<bool(const model::AppModel&)>> effects = {
      {"hello", [](const model::AppModel& m) { return m.status == "connected · engine"; }},
      {"session.started", [](const model::AppModel& m) { return m.session_id == "s-1"; }},
      {"session.focus", [](const model::AppModel& m) { return m.status == "focused · s-1"; }},
      {"session.ended", [](const model::AppModel& m) { return m.status == "turn done · done"; }},
      {"session.hydrating", [](const model::AppModel& m) { return m.hydrating; }},
      {"agent.running", [](const model::AppModel& m) { return m.running && m.status == "busy"; }},
      {"agent.idle", [](const model::AppModel& m) { return m.status == "ready"; }},
      {"journal.clear", [](const model::AppModel& m) { return m.status == "journal cleared"; }},
      {"ui.force_session", [](const model::AppModel& m) { return m.screen == Screen::Session; }},
      {"ui.enter_session", [](const model::AppModel& m) { return m.screen == Screen::Session; }},
      {"turn.interject.ack", [](const model::AppModel& m) { return m.status == "Interject rejected · done"; }},
      {"interject.boundary", [](const model::AppModel& m) { return m.status == "✓ Interject · b"; }},
      {"route.status", [](const model::AppModel& m) { return m.route.provider == "p" && m.route.model == "m1"; }},
      {"route.changed", [](const model::AppModel& m) { return m.blocks.size() == 1; }},
      {"home.meta", [](const model::AppModel& m) { return m.home_version == "9.9"; }},
      {"ui.locale", [](const model::AppModel& m) { return m.locale == "en"; }},
      {"ui.theme", [](const model::AppModel& m) { return m.status == "theme · light"; }},
      {"session.prefs", [](const model::AppModel& m) { return !m.show_timestamps; }},
      {"user.message",
       [](const model::AppModel& m) { return m.blocks.size() == 1 && m.blocks[0].kind == model::BlockKind::User; }},
      {"slash.result", [](const model::AppModel& m) { return m.blocks.size() == 1 && m.status == "ready"; }},
      {"system.notice", [](const model::AppModel& m) { return m.blocks.empty() && m.status == "hello there"; }},
      {"error", [](const model::AppModel& m) { return m.blocks.size() == 1 && m.blocks[0].state == 0; }},
  };
  for (const auto& [type, effect] : effects) {
    // `ui.theme` changes the global, so it is reset for each type, just as each type gets a new
    // model; the order of the map then has no influence.
    theme::ACTIVE_THEME = 0;
    model::AppModel m;
    m.headless = true;
    m.apply_a2p(type, kRichPayload);
    EXPECT_TRUE(effect(m)) << type;
  }
  // Leaves theme 0 behind for the tests that run afterwards in the same process.
  theme::ACTIVE_THEME = 0;
}

TEST(A2pDispatch, NullPayloadActsAsAnEmptyObject) {
  env::ScopedFake fake;
  for (const char* type : {"agent.idle", "hello", "ui.theme", "session.prefs", "route.status", "home.meta"}) {
    // Two new models start out equal, so a difference after the call can only come from how the
    // two payloads were read.
    model::AppModel with_null;
    model::AppModel with_empty;
    with_null.apply_a2p(type, json(nullptr));
    with_empty.apply_a2p(type, json::object());
    EXPECT_EQ(observable(with_null), observable(with_empty)) << type;
  }
}

TEST(A2pDispatch, ChromeIsRebuiltAtTheFixedPointsOnly) {
  env::ScopedFake fake;
  // Pairs of rows mark the borders. `home.meta` rebuilds for `skipHome` but not for `version`, and
  // `route.status` rebuilds for `model` or even an empty `mode`, but not for `effort` with
  // `provider`. `route.changed` does not rebuild even when it carries a `model`.
  const struct {
    const char* type;
    json payload;
    bool rebuilt;
  } cases[] = {
      {"agent.running", json::object(), true},
      {"agent.idle", json::object(), true},
      {"session.started", {{"sessionId", "s"}}, true},
      {"ui.force_session", json::object(), true},
      {"ui.enter_session", json::object(), true},
      {"home.meta", {{"skipHome", true}}, true},
      {"home.meta", {{"version", "1"}}, false},
      {"route.status", {{"routeHealth", "ok"}}, true},
      {"route.status", {{"workersNeedsInput", 1}}, true},
      {"route.status", {{"computer_use_chip", "x"}}, true},
      {"route.status", {{"model", "m"}}, true},
      {"route.status", {{"mode", ""}}, true},
      {"route.status", {{"effort", "high"}, {"provider", "p"}}, false},
      {"route.changed", {{"model", "m"}}, false},
      {"hello", json::object(), false},
      {"session.hydrating", {{"phase", "start"}}, false},
      {"system.notice", {{"text", "a\nb"}}, false},
      {"session.prefs", {{"verbose", true}}, false},
  };
  for (const auto& c : cases) {
    model::AppModel m;
    m.headless = true;
    // A marker that a rebuild would not produce: if it is still the only line afterwards, nothing
    // rebuilt the chrome, whatever the new lines would have been.
    m.chrome_lines = {"stale line"};
    m.apply_a2p(c.type, c.payload);
    const bool rebuilt = m.chrome_lines != std::vector<std::string>{"stale line"};
    EXPECT_EQ(rebuilt, c.rebuilt) << c.type << " " << c.payload.dump();
  }
}
