// The one-line route summary: where the engine routes the conversation and
// what state the turn is in.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {

// Segments keep a fixed order, and the optional ones further down are added only when their route
// field holds something.
std::string AppModel::route_line() const {
  using strings::append_segment;
  std::string line = running ? "● running" : "○ ready";

  // Trimming first means a profile name of only spaces counts as empty, so the provider is shown
  // in its place, and "provider:?" when that is blank too.
  const std::string_view profile = utf8::trim(route.profile_name);
  const std::string_view provider = utf8::trim(route.provider);
  append_segment(line, !profile.empty() ? profile : !provider.empty() ? provider : std::string_view("provider:?"));
  append_segment(line, route.model.empty() ? std::string("model:?") : "model:" + route.model);

  for (const std::string* text : {&route.mode, &route.quality_tier, &locale}) append_segment(line, *text);

  // The percentage gates the whole segment: token counts without it show nothing, and the
  // used/window pair is added only when both counts are known.
  if (route.ctx_pct) {
    std::string ctx = "ctx " + std::to_string(*route.ctx_pct) + "%";
    if (route.ctx_used && route.ctx_window)
      ctx += " · " + journal_format::format_token_count(*route.ctx_used) + "/" +
             journal_format::format_token_count(*route.ctx_window);
    append_segment(line, ctx);
  }
  if (route.thinking) append_segment(line, "think");
  if (turn_count > 0) {
    // Appended rather than "T" + to_string(...), which g++ 12 flags with a false -Wrestrict.
    std::string turns = "T";
    // The += yields the string itself, so it is extended and passed on in one step; a count of 3
    // gives "T3".
    append_segment(line, turns += std::to_string(turn_count));
  }
  // Goal turns are shown only beside a status: "active" with "turn 3/10" gives "goal:active turn
  // 3/10".
  if (!route.goal_status.empty()) {
    std::string goal = "goal:" + route.goal_status;
    if (!route.goal_turns.empty()) goal += " " + route.goal_turns;
    append_segment(line, goal);
  }
  if (!route.loop_status.empty()) append_segment(line, "loop:" + route.loop_status);
  if (!route.route_health.empty()) append_segment(line, "health:" + route.route_health);
  return line;
}

}  // namespace model
