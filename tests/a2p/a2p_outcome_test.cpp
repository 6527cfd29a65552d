/*
 * Runs tables of inputs through three helpers: one tidies a model after a clean success, the other
 * two judge or read a piece of text. For the tidying, a table fills a model with blocks, a toast
 * or a status line, the scrub runs once, and what is left is compared with what the row expects.
 * The text tables need no model. Failed checks print the row's own text, so the case can be found.
 */
#include "a2p/a2p_outcome.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "model/model.hpp"

using model::Block;
using model::BlockKind;

namespace {

// The id is copied from the title before the title is moved away; in the other order it would come
// out empty.
Block block(BlockKind kind, std::uint8_t state, std::string title, std::string body = "", std::uint8_t tier = 0) {
  Block b;
  b.id = title;
  b.title = std::move(title);
  b.body = std::move(body);
  b.kind = kind;
  b.state = state;
  b.tier = tier;
  return b;
}

}  // namespace

TEST(ScrubFailureChrome, FoldsOnlyEarlierFailures) {
  env::ScopedFake fake;
  model::AppModel m;
  const struct {
    Block b;
    bool folded;
    std::uint8_t tier_after;
  } cases[] = {
      {block(BlockKind::Outcome, 2, "◆ Turn FAILED"), true, 2},          // the title rule ignores the state
      {block(BlockKind::System, 1, "stall · waiting", "", 3), true, 3},  // tier 3 stays
      {block(BlockKind::Tool, 0, "Run make FAILED"), false, 0},
      {block(BlockKind::System, 0, "notice"), false, 0},
      {block(BlockKind::Outcome, 0, "done"), true, 2},
      {block(BlockKind::Outcome, 1, "done"), false, 0},
      {block(BlockKind::System, 0, "note", "was interrupted"), true, 2},
      {block(BlockKind::System, 2, "note", "was interrupted"), false, 0},
      {block(BlockKind::User, 0, "未完成"), false, 0},
      {block(BlockKind::System, 2, "本轮未完成", "", 1), true, 2},
  };
  for (const auto& c : cases) m.blocks.push_back(c.b);
  // The copy is taken before the scrub so each block can be compared whole; a change to any
  // compared field other than collapsed and tier fails the row.
  const auto before = m.blocks;

  a2p_outcome::scrub_prior_failure_chrome_for_clean_success(m);

  ASSERT_EQ(m.blocks.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    Block expected = before[i];
    if (cases[i].folded) expected.collapsed = true;
    expected.tier = cases[i].tier_after;
    EXPECT_EQ(m.blocks[i], expected) << before[i].title;
  }
}

// Toast and status are judged apart. A cleared toast takes its flash kind and deadline with it,
// while a cleared status leaves all three standing, as the "all good" row shows.
TEST(ScrubFailureChrome, ToastAndStatusLine) {
  env::ScopedFake fake;
  const struct {
    const char* toast;
    const char* status;
    bool toast_cleared;
    bool status_cleared;
  } cases[] = {
      {"Turn Failed · retry", "Turn failed", true, false},
      {"all good", "Checks INCOMPLETE", false, true},
      {"未验证", "本轮未完成", true, true},
      {"ok", "ready", false, false},
  };
  for (const auto& c : cases) {
    model::AppModel m;
    m.toast = c.toast;
    m.status = c.status;
    m.flash_kind = "outcome";
    m.flash_until = m.clock.now();
    a2p_outcome::scrub_prior_failure_chrome_for_clean_success(m);
    EXPECT_EQ(m.toast.empty(), c.toast_cleared) << c.toast;
    EXPECT_EQ(m.flash_kind.empty(), c.toast_cleared) << c.toast;
    EXPECT_EQ(!m.flash_until.has_value(), c.toast_cleared) << c.toast;
    EXPECT_EQ(m.status.empty(), c.status_cleared) << c.status;
  }
}

// "HTTP 4012" counts, so a number need not stand alone to match, while "network glitch" shows that
// a vague word is not enough.
TEST(TransportAttention, NeedlesAndNone) {
  const struct {
    const char* text;
    bool transport;
  } cases[] = {
      {"  NONE  ", false},        {"", false},
      {"gateway said 503", true}, {"network glitch", false},
      {"HTTP 4012", true},        {"Please Sign In", true},
      {"请检查密钥", true},       {"upstream reset", true},
      {"tests failed", false},
  };
  for (const auto& c : cases) EXPECT_EQ(a2p_outcome::is_transport_or_auth_attention(c.text), c.transport) << c.text;
}

TEST(OpenTodoCount, NumberStandsBeforeTheWord) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"3 todos open", 3},      {"TODO: 2 todo", 2},      {"0 todos", std::nullopt}, {"todo list", std::nullopt},
      {"12 todos, 0 done", 12}, {"todo 5", std::nullopt}, {"x5   TODOS", 5},         {"4294967296 todos", std::nullopt},
      {"0 todo · 7 todos", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(a2p_outcome::parse_open_todo_count(c.text), c.count) << c.text;
}
