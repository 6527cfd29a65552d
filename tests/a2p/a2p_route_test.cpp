// Route status events, applied through the model.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"

using model::BlockKind;
using nlohmann::json;

namespace {

// Applies route.status and route.changed payloads to a model and checks the stored route fields,
// the toast and flash, and the notices added to the journal. The fixture's model lives through a
// whole test, so successive payloads act as updates on top of earlier ones and the order of table
// rows can matter. Many checks pair a change with a repeat or an absent key, to separate replacing
// a field from keeping it. Toast and flash are cleared by hand between steps wherever silence has
// to be proved.
class RouteEvents : public ::testing::Test {
 protected:
  // A frozen clock lets a flash deadline be compared exactly with now plus its duration.
  RouteEvents() { m.clock.freeze(); }

  void status(const json& payload) { m.apply_a2p("route.status", payload); }

  std::size_t route_notices() const {
    std::size_t n = 0;
    // The comparison yields 0 or 1, so the sum counts System blocks that carry the route prefix;
    // other blocks do not disturb the count.
    for (const auto& b : m.blocks) n += b.kind == BlockKind::System && b.title.starts_with("◆ Route · ");
    return n;
  }

  // Declared before the model so that it is in place when the model is built and is destroyed
  // after it.
  env::ScopedFake fake;
  model::AppModel m;
};

}  // namespace

TEST_F(RouteEvents, CustomProviderTakesTheProfileName) {
  // The rows build on each other. The second stores the profile name "work-gw" and matches
  // "custom" without regard to case; the third has an empty provider and falls back to that stored
  // name. An ordinary provider name is shown as it is.
  const struct {
    json payload;
    const char* provider;
  } cases[] = {
      {{{"provider", "custom"}}, "custom"},  // no profile name ever reported
      {{{"provider", "CuStOm"}, {"profileName", "work-gw"}}, "work-gw"},
      {{{"provider", ""}}, "work-gw"},
      {{{"provider", "openrouter"}}, "openrouter"},
  };
  for (const auto& c : cases) {
    status(c.payload);
    EXPECT_EQ(m.route.provider, c.provider) << c.payload.dump();
  }
}

TEST_F(RouteEvents, ModelSwitchFlashesAndAnchorsOnlyRealChanges) {
  // The first model flashes but adds no notice. It also fills models_line and primary_model, which
  // the payload does not mention.
  status({{"provider", "p1"}, {"model", "Alpha"}});
  EXPECT_EQ(m.flash_kind, "model");
  EXPECT_EQ(m.toast, "Model → Alpha");
  EXPECT_EQ(route_notices(), 0u);  // nothing was known before
  EXPECT_EQ(m.route.models_line, "Alpha");
  EXPECT_EQ(m.route.primary_model, "Alpha");

  m.flash_kind.clear();
  m.toast.clear();
  // A change of case alone updates the stored text but is not a switch, so neither a flash nor a
  // notice follows.
  status({{"model", "ALPHA"}});
  EXPECT_EQ(m.route.model, "ALPHA");
  EXPECT_EQ(m.flash_kind, "");
  EXPECT_EQ(route_notices(), 0u);

  // A new provider by itself is enough for a notice, whose title takes the model from the stored
  // route.
  status({{"provider", "p2"}});
  EXPECT_EQ(route_notices(), 1u);
  EXPECT_EQ(m.blocks.back().title, "◆ Route · p2 · ALPHA");

  // primaryModel wins over model, and an explicit modelsLine is kept instead of being derived from
  // the model.
  status({{"primaryModel", "Beta"}, {"model", "ignored"}, {"modelsLine", "Beta + Gamma"}});
  EXPECT_EQ(m.route.model, "Beta");
  EXPECT_EQ(m.route.primary_model, "Beta");
  EXPECT_EQ(m.route.models_line, "Beta + Gamma");
  EXPECT_EQ(m.toast, "Model → Beta");
  EXPECT_EQ(route_notices(), 2u);
}

TEST_F(RouteEvents, FirstProfileNameIsNotASwitch) {
  status({{"provider", "p"}, {"model", "m"}});
  // Going from no profile name to "home" counts as learning it; going from "home" to "office"
  // below is the switch that adds a notice.
  status({{"provider", "p"}, {"profileName", "home"}});
  EXPECT_EQ(route_notices(), 0u);
  status({{"provider", "p"}, {"profileName", "office"}});
  EXPECT_EQ(m.route.profile_name, "office");
  EXPECT_EQ(route_notices(), 1u);
  // The payload has no provider key, yet the earlier "p" is replaced by the profile name.
  status({{"profileName", "office"}});
  EXPECT_EQ(m.route.provider, "office");  // the profile stands in for an empty provider
}

TEST_F(RouteEvents, PresentTextKeysReplaceAndWrongTypesEmpty) {
  status({{"lightModel", "small"}, {"effort", "high"}, {"speedMode", "fast"}});
  // The number under lightModel empties the field, while the absent effort and speedMode keep
  // their values.
  status({{"lightModel", 3}, {"difficulty", "hard"}});
  EXPECT_EQ(m.route.light_model, "");
  EXPECT_EQ(m.route.effort, "high");
  EXPECT_EQ(m.route.speed_mode, "fast");
  EXPECT_EQ(m.route.difficulty, "hard");
}

TEST_F(RouteEvents, PathTierHopsAndCombo) {
  // The tier is stored in upper case, and the empty combo mode is derived from it as "std".
  status({{"pathTier", "t1"}});
  EXPECT_EQ(m.route.path_tier, "T1");
  EXPECT_EQ(m.route.combo_mode, "std");
  status({{"path_tier", "t2"}});
  EXPECT_EQ(m.route.path_tier, "T2");
  EXPECT_EQ(m.route.combo_mode, "std");  // derived only while empty
  // An explicit comboMode replaces the derived one and is stored in lower case.
  status({{"comboMode", "HEAVY"}, {"pathTier", "t0"}});
  EXPECT_EQ(m.route.combo_mode, "heavy");

  // Whole numbers are capped at 9, so 12 becomes 9. Negative, fractional and text values reset the
  // field. In the last row the camel-case key has the wrong type and still hides the valid
  // snake-case 3.
  const struct {
    json payload;
    std::optional<std::uint8_t> hops;
  } cases[] = {
      {{{"pathTierHops", 12}}, 9},
      {{{"pathTierHops", 4}}, 4},
      {{{"pathTierHops", -1}}, std::nullopt},
      {{{"path_tier_hops", 3}}, 3},
      {{{"pathTierHops", 2.5}}, std::nullopt},
      {{{"pathTierHops", "x"}, {"path_tier_hops", 3}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Starting from 1 makes a reset visible: a payload that was merely ignored would leave 1
    // behind.
    m.route.path_tier_hops = 1;
    status(c.payload);
    EXPECT_EQ(m.route.path_tier_hops, c.hops) << c.payload.dump();
  }

  // For this text field an empty camel-case value does give way to the snake-case one, unlike the
  // mistyped hops above.
  status({{"pathTierReason", ""}, {"path_tier_reason", "cheap"}, {"pathTierExplain", "why"}});
  EXPECT_EQ(m.route.path_tier_reason, "cheap");
  EXPECT_EQ(m.route.path_tier_explain, "why");
}

TEST_F(RouteEvents, SchemeTrackIsNormalised) {
  // Letter case and the choice of hyphen or underscore do not matter. The third-party and self
  // spellings become "byok", the official ones become "cloud", and "Hybrid" is just lowered.
  const struct {
    json payload;
    const char* track;
  } cases[] = {
      {{{"schemeTrack", "Third-Party"}}, "byok"}, {{{"schemeTrack", "third_party"}}, "byok"},
      {{{"scheme_track", "SELF"}}, "byok"},       {{{"schemeTrack", "OFFICIAL_CLOUD"}}, "cloud"},
      {{{"schemeTrack", "official"}}, "cloud"},   {{{"schemeTrack", "Hybrid"}}, "hybrid"},
  };
  for (const auto& c : cases) {
    status(c.payload);
    EXPECT_EQ(m.route.scheme_track, c.track) << c.payload.dump();
  }
  // officialMcp is lowered to "on", while the label is display text and keeps its capitals.
  status({{"officialMcp", "ON"}, {"schemeTrackLabel", "Own key"}});
  EXPECT_EQ(m.route.official_mcp, "on");
  EXPECT_EQ(m.route.scheme_track_label, "Own key");
}

TEST_F(RouteEvents, McpAndComputerUseChips) {
  // Turning the state on without a chip text supplies the default "mcp".
  status({{"officialMcpActive", true}});
  EXPECT_TRUE(m.route.official_mcp_active);
  EXPECT_EQ(m.route.official_mcp_chip, "mcp");
  // A text such as "yes" is not a boolean, so it switches the state off instead of leaving it as
  // it was.
  status({{"official_mcp_active", "yes"}});
  EXPECT_FALSE(m.route.official_mcp_active);

  // Activation supplies default chip and label texts, which explicit values in a later payload can
  // replace, under either key spelling.
  status({{"computerUseActive", true}});
  EXPECT_EQ(m.route.computer_use_chip, "CU");
  EXPECT_EQ(m.route.computer_use_label, "Computer Use active");
  status({{"computer_use_chip", "desk"}, {"computerUseLabel", "Desktop"}});
  EXPECT_EQ(m.route.computer_use_chip, "desk");
  EXPECT_EQ(m.route.computer_use_label, "Desktop");

  // Switching off clears both texts even though the same payload supplies new ones.
  status({{"computerUseActive", false}, {"computerUseChip", "x"}, {"computerUseLabel", "y"}});
  EXPECT_FALSE(m.route.computer_use_active);
  EXPECT_EQ(m.route.computer_use_chip, "");
  EXPECT_EQ(m.route.computer_use_label, "");
}

TEST_F(RouteEvents, ModeAndTempoFlashes) {
  status({{"mode", "plan"}});
  EXPECT_EQ(m.route.mode, "plan");
  EXPECT_EQ(m.flash_kind, "mode");
  EXPECT_EQ(m.toast, "Mode → plan");
  EXPECT_EQ(m.flash_until, m.clock.now() + std::chrono::milliseconds(2200));

  // With the toast emptied, repeating the current mode must leave it empty.
  m.toast.clear();
  status({{"mode", "plan"}});
  EXPECT_EQ(m.toast, "");

  // The tempo is lowered, and with no label given the lowered tempo serves as its own label.
  status({{"devTempo", "VIBE"}});
  EXPECT_EQ(m.route.dev_tempo, "vibe");
  EXPECT_EQ(m.route.dev_tempo_label, "vibe");
  EXPECT_EQ(m.toast, "Tempo → vibe");

  m.toast.clear();
  // The camel-case label is accepted without a tempo. The tempo itself has not changed, so no
  // toast appears.
  status({{"devTempoLabel", "Vibe coding"}});
  EXPECT_EQ(m.route.dev_tempo_label, "Vibe coding");
  EXPECT_EQ(m.toast, "");  // same tempo

  status({{"dev_tempo_label", "ignored alone"}});
  EXPECT_EQ(m.route.dev_tempo_label, "Vibe coding");

  // The snake-case label, ignored when alone just above, is used once a tempo comes with it, and
  // the toast prefers it to the raw tempo.
  status({{"dev_tempo", "ship"}, {"dev_tempo_label", "Ship it"}});
  EXPECT_EQ(m.route.dev_tempo, "ship");
  EXPECT_EQ(m.toast, "Tempo → Ship it");
}

TEST_F(RouteEvents, ContextAndTokens) {
  // Percentages are clamped to 0..100 and lose their fraction, so 140 gives 100 and 55.9 gives 55.
  // The text "55" resets the field, and the final row shows that zero is a real value, distinct
  // from unset.
  const struct {
    json pct;
    std::optional<std::uint8_t> stored;
  } pcts[] = {{140, 100}, {-3, 0}, {55.9, 55}, {"55", std::nullopt}, {0, 0}};
  for (const auto& c : pcts) {
    status({{"ctxPct", c.pct}});
    EXPECT_EQ(m.route.ctx_pct, c.stored) << c.pct.dump();
  }

  status({{"ctxUsed", 1200.7}, {"ctxWindow", 200000}});
  EXPECT_EQ(m.route.ctx_used, 1200u);
  EXPECT_EQ(m.route.ctx_window, 200000u);
  // Unlike the percentage, a zero usage or a mistyped window leaves the earlier figures in place.
  status({{"ctxUsed", 0}, {"ctxWindow", "big"}});
  EXPECT_EQ(m.route.ctx_used, 1200u);
  EXPECT_EQ(m.route.ctx_window, 200000u);

  status({{"thinking", true}});
  EXPECT_TRUE(m.route.thinking);
  // The number 1 is not a boolean; the earlier true stays.
  status({{"thinking", 1}});
  EXPECT_TRUE(m.route.thinking);

  status({{"inputTokens", 500}, {"outputTokens", 20}, {"durationMs", 1500}});
  EXPECT_EQ(m.route.input_tokens, 500u);
  EXPECT_EQ(m.route.output_tokens, 20u);
  EXPECT_EQ(m.route.duration_ms, 1500u);
  EXPECT_EQ(m.turn_input_tokens, 500u);
  EXPECT_EQ(m.turn_output_tokens, 20u);

  // Zero tokens and a negative duration clear their route fields, the absent outputTokens keeps
  // 20, and the turn's own count is left at 500.
  status({{"inputTokens", 0}, {"durationMs", -5}});
  EXPECT_EQ(m.route.input_tokens, std::nullopt);
  EXPECT_EQ(m.route.output_tokens, 20u);
  EXPECT_EQ(m.route.duration_ms, std::nullopt);
  EXPECT_EQ(m.turn_input_tokens, 500u);  // a reported zero is no new usage
}

TEST_F(RouteEvents, GoalLoopCheckpointAndWorkers) {
  status({{"goalStatus", "active"},
          {"goalId", "g1"},
          {"goalObjective", "ship"},
          {"goalTurns", "3/10"},
          {"goalEvidence", 2},
          {"loopStatus", "running"},
          {"loopName", "l"},
          {"loopId", "l1"},
          {"loopRuns", 4},
          {"loopMaxRuns", 10},
          {"checkpointKind", "review"},
          {"checkpointBlocker", "tests"},
          {"checkpointGoalId", "g1"},
          {"routeHealthSummary", "fine"},
          {"workersLine", "1ni/2w/0d"},
          {"workersNeedsInput", 1},
          {"workersWorking", 2},
          {"workersDone", 0}});
  // The reference follows the model's route object, so the checks after later payloads read the
  // updated values through it.
  const auto& r = m.route;
  EXPECT_EQ(r.goal_status, "active");
  EXPECT_EQ(r.goal_id, "g1");
  EXPECT_EQ(r.goal_objective, "ship");
  EXPECT_EQ(r.goal_turns, "3/10");
  EXPECT_EQ(r.goal_evidence, 2u);
  EXPECT_EQ(r.loop_status, "running");
  EXPECT_EQ(r.loop_runs, 4u);
  EXPECT_EQ(r.loop_max_runs, 10u);
  EXPECT_EQ(r.checkpoint_kind, "review");
  EXPECT_EQ(r.checkpoint_blocker, "tests");
  EXPECT_EQ(r.checkpoint_goal_id, "g1");
  EXPECT_EQ(r.route_health_summary, "fine");
  EXPECT_EQ(r.workers_line, "1ni/2w/0d");
  EXPECT_EQ(r.workers_needs_input, 1u);
  EXPECT_EQ(r.workers_working, 2u);
  EXPECT_EQ(r.workers_done, 0u);

  // Bare counts become decimal text; wrong types reset; big counts saturate.
  status({{"goalTurns", 7},
          {"goalEvidence", "lots"},
          {"loopRuns", 4294967296ull},
          {"workersDone", -1},
          {"goalStatus", nullptr}});
  // The loop count sent is 4294967296, one more than 32 bits can hold, so it is stored as the
  // maximum instead of wrapping to 0. A null status empties the text, and a negative worker count
  // resets to unset.
  EXPECT_EQ(r.goal_turns, "7");
  EXPECT_EQ(r.goal_evidence, std::nullopt);
  EXPECT_EQ(r.loop_runs, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(r.workers_done, std::nullopt);
  EXPECT_EQ(r.goal_status, "");
  // A fraction is not a count, so the text is emptied instead of showing "1.5".
  status({{"goalTurns", 1.5}});
  EXPECT_EQ(r.goal_turns, "");

  status(json::object());
  EXPECT_EQ(r.workers_line, "1ni/2w/0d");  // absent keys keep their fields
}

TEST_F(RouteEvents, RouteHealthFlashes) {
  // The exact text "error" is shown in capitals and other spellings are shown as sent.
  // Neighbouring rows differ, if only in case, so each one flashes.
  const struct {
    const char* health;
    const char* toast;
  } cases[] = {
      {"ok", "Route health · ok"},       {"warn", "Route health · warn"},         {"error", "Route health · ERROR"},
      {"Error", "Route health · Error"}, {"degraded", "Route health · degraded"},
  };
  for (const auto& c : cases) {
    m.toast.clear();
    status({{"routeHealth", c.health}});
    EXPECT_EQ(m.route.route_health, c.health);
    EXPECT_EQ(m.flash_kind, "health");
    EXPECT_EQ(m.toast, c.toast);
  }
  m.toast.clear();
  m.flash_kind.clear();
  // Repeating the stored health is silent, and so is clearing it, although the empty value is
  // stored.
  status({{"routeHealth", "degraded"}});
  EXPECT_EQ(m.toast, "");
  status({{"routeHealth", ""}});
  EXPECT_EQ(m.route.route_health, "");
  EXPECT_EQ(m.flash_kind, "");
}

TEST_F(RouteEvents, RouteChangedNotices) {
  // A summary that already begins with the diamond is used unchanged; another gets the route
  // prefix. Without a summary the title joins whichever of provider, model and session are
  // present, but a session alone reads "changed".
  const struct {
    json payload;
    const char* title;
  } cases[] = {
      {{{"summary", "◆ custom summary"}}, "◆ custom summary"},
      {{{"summary", "switched"}}, "◆ Route · switched"},
      {{{"provider", "p"}, {"model", "m"}, {"session", "s1"}}, "◆ Route · p · m · session s1"},
      {{{"provider", "p"}}, "◆ Route · p"},
      {{{"model", "m"}, {"session", "s1"}}, "◆ Route · m · session s1"},
      {{{"session", "s1"}}, "◆ Route · changed"},
  };
  for (const auto& c : cases) {
    // A new model per row keeps the journal at one block and stops an earlier row's title or route
    // from affecting the next.
    model::AppModel fresh;
    fresh.apply_a2p("route.changed", c.payload);
    ASSERT_EQ(fresh.blocks.size(), 1u) << c.payload.dump();
    const model::Block& b = fresh.blocks[0];
    EXPECT_EQ(b.title, c.title);
    EXPECT_TRUE(b.id.starts_with("route-chg-")) << b.id;
    EXPECT_EQ(b.body, "");
    EXPECT_FALSE(b.collapsed);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.kind, BlockKind::System);
    EXPECT_EQ(b.tier, 1);
  }
}

TEST_F(RouteEvents, RouteChangedDeduplicatesRouteTitlesOnly) {
  m.apply_a2p("route.changed", {{"summary", "◆ Route · x"}});
  m.apply_a2p("route.changed", {{"summary", "◆ Route · x"}});
  EXPECT_EQ(m.blocks.size(), 1u);
  // Titles outside the route prefix are appended even when repeated, so the count goes from 1 to
  // 3, and the two equal titles still get distinct ids.
  m.apply_a2p("route.changed", {{"summary", "◆ other"}});
  m.apply_a2p("route.changed", {{"summary", "◆ other"}});
  EXPECT_EQ(m.blocks.size(), 3u);
  EXPECT_NE(m.blocks[1].id, m.blocks[2].id);
}

TEST_F(RouteEvents, RouteChangedSetsProviderAndModel) {
  m.route.provider = "old";
  // The absent provider keeps its stored value, while the new model is stored and flashes as it
  // would for a status event.
  m.apply_a2p("route.changed", {{"model", "m2"}});
  EXPECT_EQ(m.route.provider, "old");
  EXPECT_EQ(m.route.model, "m2");
  EXPECT_EQ(m.toast, "Model → m2");
  m.apply_a2p("route.changed", {{"provider", "new"}});
  EXPECT_EQ(m.route.provider, "new");
}
