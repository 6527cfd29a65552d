// Status lines of the engine's long-running modes (goal, checkpoint, loop,
// computer use), shown in the session chrome. Fixed English wording except
// for the computer-use warning, which follows its own label's language.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model_route.hpp"

namespace journal_format {
using strings::cut_chars;

std::optional<std::string> format_goal_line(const model_route::RouteStatus& route) {
  const std::string& status = route.goal_status;
  // "paused" hides a goal, whereas format_loop_line does not list it and so still shows a paused
  // loop.
  if (status.empty() || strings::equals_any(status, {"done", "idle", "none", "paused", "stopped", "completed"}))
    return std::nullopt;
  // A running goal without an objective has nothing to tell. Other states are shown even without
  // one, as the state itself is news.
  if (status == "running" && route.goal_objective.empty()) return std::nullopt;
  std::string line = "◆ goal " + status;
  if (!route.goal_objective.empty()) line += " · " + cut_chars(route.goal_objective, 40, 38);
  if (!route.goal_turns.empty()) line += " · turn " + route.goal_turns;
  // Tests for presence, not for zero, so a known count of 0 prints "0 evidence". A full line reads
  // "◆ goal running · Ship it · turn 3 · 2 evidence".
  if (route.goal_evidence) line += " · " + std::to_string(*route.goal_evidence) + " evidence";
  return line;
}

std::optional<std::string> format_checkpoint_line(const model_route::RouteStatus& route) {
  std::string kind = route.checkpoint_kind;
  // Either field is enough for a line: a blocker without a kind is shown as a "pause", and with
  // both empty there is no checkpoint to report.
  if (kind.empty()) {
    if (route.checkpoint_blocker.empty()) return std::nullopt;
    kind = "pause";
  }
  std::string line = "◇ checkpoint " + kind;
  if (!route.checkpoint_blocker.empty()) line += " · " + cut_chars(route.checkpoint_blocker, 42, 40);
  if (!route.checkpoint_goal_id.empty())
    line += " · goal " + std::string(utf8::first_chars(route.checkpoint_goal_id, 12));
  line += " · /checkpoint resume";
  return line;
}

std::optional<std::string> format_loop_line(const model_route::RouteStatus& route) {
  const std::string& status = route.loop_status;
  if (status.empty() || strings::equals_any(status, {"done", "idle", "none", "stopped", "completed"}))
    return std::nullopt;
  if (status == "running" && route.loop_name.empty()) return std::nullopt;
  // Built before the state is examined because both forms of the line end up using it. Three runs
  // with a maximum of 10 give " · 3/10"; a missing or zero maximum gives " · 3".
  std::string runs;
  if (route.loop_runs) {
    // Appended piece by piece: g++ 12 flags "literal" + to_string(...) with a false -Wrestrict.
    runs = " · ";
    runs += std::to_string(*route.loop_runs);
    if (route.loop_max_runs && *route.loop_max_runs != 0) (runs += '/') += std::to_string(*route.loop_max_runs);
  }
  // A degraded loop drops its name in favour of the command to run; it is shown even when
  // nameless, since the check above concerns just "running".
  if (status == "degraded") return "◇ loop degraded" + runs + " · /loop run";
  std::string line = "◇ loop " + status;
  if (!route.loop_name.empty()) line += " · " + cut_chars(route.loop_name, 48, 46);
  return line + runs;
}

std::optional<std::string> format_computer_use_line(const model_route::RouteStatus& route) {
  if (!route.computer_use_active) return std::nullopt;
  // Trimmed before the emptiness test, so a label of blanks also gets the default text.
  std::string label(utf8::trim(route.computer_use_label));
  if (label.empty()) label = "Computer Use active";
  // One of these words in the label is enough to select the Chinese warning. The default label
  // contains none of them and so gets the English one.
  if (strings::contains_any(label, {"电", "脑", "控制"})) return "⚠ " + label + " · 请勿抢鼠标 · Esc 停止";
  return "⚠ " + label + " · hands off · Esc stop";
}

}  // namespace journal_format
