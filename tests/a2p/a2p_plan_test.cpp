// Todo, overview and host events, through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/model_fixture.hpp"

using nlohmann::json;

// The rows run in order on one model. The second has no completed member and still expects 1 done,
// the value left by the first, so reordering the rows changes the results.
TEST(PlanEvents, TodoSnapshotCounters) {
  struct Case {
    json payload;
    std::uint32_t done, total;
    std::size_t lines;
  } cases[] = {
      {{{"lines", {"a", "", 3}}, {"completed", 1}, {"todoCount", 4}}, 1, 4, 2},
      {{{"todoCount", "4"}, {"total", 5}}, 1, 4, 0},  // a present todoCount decides
      {{{"lines", {"plan", "2/3 done", "4/9"}}}, 2, 3, 3},
  };
  auto m = frozen_model();
  for (const auto& c : cases) {
    // Clears the 4 left by the earlier rows before the row that has no counters of its own. Its
    // numbers then come from the text: "2/3 done" gives 2 of 3, and the later "4/9" does not
    // replace them.
    if (c.payload.contains("lines") && !c.payload.contains("todoCount")) m.todo_total = 0;
    m.apply_a2p("todos.snapshot", c.payload);
    EXPECT_EQ(m.todo_done, c.done) << c.payload.dump();
    EXPECT_EQ(m.todo_total, c.total) << c.payload.dump();
    EXPECT_EQ(m.todo_lines.size(), c.lines) << c.payload.dump();
  }
  m.apply_a2p("plan.snapshot", {{"notice", "plan updated"}});
  EXPECT_EQ(m.status, "plan updated");
}

// The blank text and the number 4 are skipped without using up a place, " b" keeps its leading
// space, and "d" is cut off because three texts are already held.
TEST(PlanEvents, OverviewKeepsThreeNonBlankTexts) {
  auto m = frozen_model();
  m.apply_a2p("overview.snapshot", {{"lines", {"  ", "a", " b", 4, "c", "d"}}});
  EXPECT_EQ(m.overview_lines, (std::vector<std::string>{"a", " b", "c"}));
}

TEST(HostEvents, RosterAttachPeekAndError) {
  auto m = frozen_model();
  // Seeded so the roster has something to clear: its attachedId is a number, which reads as no
  // attached host.
  m.attached_host_id = "old";
  m.apply_a2p("host.roster", {{"attachedId", 5},
                              {"sessions",
                               {{{"hostId", ""}},
                                {{"hostId", "h1"}, {"peekLines", {"a", "", 3, "b"}}, {"pinned", "true"}},
                                {{"hostId", "h1"}, {"title", "second"}}}}});
  EXPECT_EQ(m.attached_host_id, "");
  // The session with an empty id is dropped, but two sessions with the same id both stay, as rows
  // are not merged.
  ASSERT_EQ(m.host_rows.size(), 2u);
  EXPECT_EQ(m.host_rows[0].peek_lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(m.host_rows[0].pinned);

  // A peek updates the first row with a matching id and leaves the second h1 row alone. The last
  // line, "y", becomes the short peek text.
  m.apply_a2p("host.peek", {{"hostId", "h1"}, {"lines", {"", "x", "y"}}, {"phase", "busy"}});
  EXPECT_EQ(m.host_rows[0].peek, "y");
  EXPECT_EQ(m.host_rows[0].phase, "busy");
  EXPECT_EQ(m.host_rows[1].title, "second");
  // Lines without any text do not erase the earlier peek lines, yet the title in the same event is
  // still applied.
  m.apply_a2p("host.peek", {{"hostId", "h1"}, {"lines", {""}}, {"title", "t"}});
  EXPECT_EQ(m.host_rows[0].peek_lines, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(m.host_rows[0].title, "t");

  // A session id is cut to its first eight characters for the status and does not count as an
  // attached host. That takes a hostId, as the third event shows.
  m.apply_a2p("host.attached", {{"sessionId", "0123456789ab"}});
  EXPECT_EQ(m.status, "host attach · 01234567");
  EXPECT_EQ(m.attached_host_id, "");
  m.apply_a2p("host.attached", json::object());
  EXPECT_EQ(m.status, "host attach · ok");
  m.apply_a2p("host.attached", {{"hostId", "h1"}});
  EXPECT_EQ(m.attached_host_id, "h1");
  EXPECT_EQ(m.status, "host attach · h1");

  m.apply_a2p("host.error", json::object());
  EXPECT_EQ(m.status, "host error");
  m.apply_a2p("host.error", {{"message", "gone"}});
  EXPECT_EQ(m.status, "host · gone");

  // An empty roster removes the rows, so a host missing from the latest roster does not linger.
  m.apply_a2p("host.roster", json::object());
  EXPECT_TRUE(m.host_rows.empty());
}
