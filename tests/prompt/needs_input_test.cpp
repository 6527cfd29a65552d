/*
 * Checks how a request for the Needs Input panel is raised, either by pressing Enter on an empty
 * draft or from the selected journal block. Both ways send the same slash command, with the
 * worker's name added when the block gives one. A capture collects the outgoing messages, and the
 * tests compare them with the status line and the state left in the model.
 */
#include "prompt/needs_input.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "prompt/prompt_send.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using nlohmann::json;
using test_support::P2aCapture;

namespace {

model::Block block(std::string id, std::string title, std::string body) {
  model::Block b;
  b.id = std::move(id);
  b.title = std::move(title);
  b.body = std::move(body);
  return b;
}

// The source is fixed here, so the tests also require that a request from a selected block carries
// the same source as one from an empty Enter.
json slash(const std::string& raw) {
  return json({{"command", "parallel"}, {"raw", raw}, {"source", "needs-input-enter"}});
}

}  // namespace

TEST(NeedsInput, AnEmptyEnterWhileWorkersWaitAsksForThePanel) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  // Waiting workers must win over both a running turn and a queued prompt, so all three are set up
  // together.
  m.route.workers_needs_input = 2;
  m.running = true;
  m.prompt_queue = {{"q1", "queued", model_prompt::PromptQueueKind::User, false}};
  m.set_input_full("  \n ");
  std::vector<json> sent;
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "slash.command");
  EXPECT_EQ(sent[0]["payload"], slash("/parallel needs"));
  EXPECT_EQ(m.status, "Needs Input · panel");
  EXPECT_TRUE(m.awaiting_slash);
  EXPECT_EQ(m.input, "  \n ");  // the draft and the journal stay
  EXPECT_TRUE(m.blocks.empty());

  // None waiting: the queue head goes instead.
  m.route.workers_needs_input = 0;
  // Without this the first request would still be at index 0 and the check below would read it
  // again.
  sent.clear();
  {
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "session.interject");
}

TEST(NeedsInput, TheSelectedBlockNamesTheWorker) {
  struct Case {
    model::Block selected;
    std::optional<std::string> raw;  // none: not a Needs Input block
    std::string status;
  } cases[] = {
      {block("needs-input-3", "⚠ 2 waiting", "1. worker: generic\n2. alice: which port?"), "/parallel needs alice",
       "Needs Input · panel · alice"},
      {block("sys-4", "⚠ Needs Input", "no numbered lines"), "/parallel needs", "Needs Input · panel"},
      {block("sys-5", "NEEDS INPUT now", "  7.  bob : ok"), "/parallel needs bob", "Needs Input · panel · bob"},
      {block("sys-6", "Needs input", "1. carol: x"), std::nullopt, "before"},
      {block("a-1", "answer", "1. dave: x"), std::nullopt, "before"},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.blocks = {block("u", "❯ hi", ""), c.selected};
    m.selected = 1;
    // A known status shows that a block of another kind leaves it untouched.
    m.status = "before";
    std::vector<json> sent;
    bool taken = false;
    {
      P2aCapture cap(sent);
      taken = needs_input::open_needs_input_panel_from_selection(m);
    }
    EXPECT_EQ(taken, c.raw.has_value()) << c.selected.title;
    EXPECT_EQ(m.status, c.status);
    if (c.raw) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]["payload"], slash(*c.raw));
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }

  AppModel m = frozen_model();
  m.selected = 3;  // outside an empty journal
  EXPECT_FALSE(needs_input::open_needs_input_panel_from_selection(m));
}
