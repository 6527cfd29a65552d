// The one-line route summary: where the engine routes the conversation and
// what state the turn is in.

#include "journal_format.hpp"
#include "model.hpp"
#include "utf8.hpp"

namespace model {

std::string AppModel::route_line() const {
  // Parts are gathered first and joined at the end, so the separator code stands in one place and
  // no optional part has to know what precedes it.
  std::vector<std::string> parts;
  parts.emplace_back(running ? "● running" : "○ ready");

  const std::string_view profile = utf8::trim(route.profile_name);
  const std::string_view provider = utf8::trim(route.provider);
  // The views are copied into strings here. A blank profile falls back to the provider, and a
  // blank provider to a visible placeholder.
  parts.emplace_back(!profile.empty() ? profile : !provider.empty() ? provider : std::string_view("provider:?"));
  parts.push_back(route.model.empty() ? std::string("model:?") : "model:" + route.model);

  // Empty texts are skipped so that no doubled separator appears: mode "plan", no tier and locale
  // "en" add "plan · en".
  for (const std::string* text : {&route.mode, &route.quality_tier, &locale})
    if (!text->empty()) parts.push_back(*text);

  if (route.ctx_pct) {
    std::string ctx = "ctx " + std::to_string(*route.ctx_pct) + "%";
    // With either count missing the percentage stands alone, as in "ctx 42%".
    if (route.ctx_used && route.ctx_window)
      ctx += " · " + journal_format::format_token_count(*route.ctx_used) + "/" +
             journal_format::format_token_count(*route.ctx_window);
    parts.push_back(std::move(ctx));
  }
  if (route.thinking) parts.emplace_back("think");
  if (turn_count > 0) parts.push_back("T" + std::to_string(turn_count));
  if (!route.goal_status.empty()) {
    std::string goal = "goal:" + route.goal_status;
    if (!route.goal_turns.empty()) goal += " " + route.goal_turns;
    parts.push_back(std::move(goal));
  }
  if (!route.loop_status.empty()) parts.push_back("loop:" + route.loop_status);
  if (!route.route_health.empty()) parts.push_back("health:" + route.route_health);

  std::string line;
  // The first part is never empty, so each later one gets a separator before it: "○ ready", "work"
  // and "model:x" give "○ ready · work · model:x".
  for (const std::string& part : parts) {
    if (!line.empty()) line += " · ";
    line += part;
  }
  return line;
}

}  // namespace model
