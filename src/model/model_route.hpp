#pragma once
// The engine's route status as "route.status" last reported it.

#include <cstdint>
#include <optional>
#include <string>

namespace model_route {

struct RouteStatus {
  // Usage of the current model request.
  std::optional<std::uint64_t> ctx_used;
  std::optional<std::uint64_t> ctx_window;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint8_t> ctx_pct;  // 0..100

  // Route texts.
  std::string provider;
  std::string model;  // the current model ("primaryModel" when given)
  std::string primary_model;
  std::string models_line;
  std::string light_model;
  std::string plan_model;
  std::string review_model;
  std::string app_version;
  std::string effort;
  std::string difficulty;
  std::string speed_mode;
  std::string path_tier;
  std::string path_tier_reason;
  std::string path_tier_explain;
  std::string combo_mode;
  std::string scheme_track;
  std::string scheme_track_label;
  std::string official_mcp;
  std::string official_mcp_chip;
  std::string computer_use_chip;
  std::string computer_use_label;
  std::string role_effort_summary;
  std::string profile_name;
  std::string quality_tier;
  std::string mode;       // the permission mode word
  std::string dev_tempo;  // stored lower-cased
  std::string dev_tempo_label;

  // Route flags.
  bool official_mcp_active = false;
  bool computer_use_active = false;
  bool thinking = false;  // thinking text is streaming

  // Goal and loop.
  std::string goal_status;
  std::string goal_id;
  std::string goal_objective;
  std::string goal_turns;  // text such as "turn 3/10"
  std::optional<std::uint32_t> goal_evidence;
  std::string loop_status;
  std::string loop_name;
  std::string loop_id;
  std::optional<std::uint32_t> loop_runs;
  std::optional<std::uint32_t> loop_max_runs;

  // Checkpoint and health.
  std::string checkpoint_kind;
  std::string checkpoint_blocker;
  std::string checkpoint_goal_id;
  std::string route_health;
  std::string route_health_summary;

  // Parallel workers.
  std::string workers_line;  // "{n}ni/{n}w/{n}d"
  std::optional<std::uint32_t> workers_needs_input;
  std::optional<std::uint32_t> workers_working;  // working plus queued
  std::optional<std::uint32_t> workers_done;

  std::optional<std::uint8_t> path_tier_hops;  // at most 9

  friend bool operator==(const RouteStatus&, const RouteStatus&) = default;
};

}  // namespace model_route
