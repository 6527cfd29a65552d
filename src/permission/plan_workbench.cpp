#include "permission/plan_workbench.hpp"

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace plan_workbench {
namespace {

constexpr std::string_view kPlaceholder =
    "# No plan written yet\n\nThe agent exited plan mode without writing a plan.\n\n- **Approve** — leave plan mode "
    "and start implementing\n- **Request changes** — send the agent back to planning\n- **Quit** — abandon and turn "
    "plan mode off\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A heading ("# ", "## ", ...) or a numbered item with text ("1. x").
bool is_step_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '#') ++i;
  if (i > 0) return i < line.size() && line[i] == ' ';
  while (i < line.size() && is_digit(line[i])) ++i;
  return i > 0 && line.find(". ") == i && line.size() > i + 2;
}

}  // namespace

PlanWorkbenchState PlanWorkbenchState::open_from_present(const Json& payload) {
  PlanWorkbenchState s;
  const std::string c(utf8::trim(a2p_payload::text(payload, "content")));
  const auto has_plan_flag = a2p_payload::flag(payload, "hasPlan");
  if (has_plan_flag == false) {
    s.content = c.empty() ? std::string(kPlaceholder) : c;
    s.has_plan = false;
  } else if (c.empty()) {
    s.content = std::string(kPlaceholder);
  } else {
    s.content = c;
    s.has_plan = c != utf8::trim(kPlaceholder);
  }

  if (const auto steps = a2p_payload::count(payload, "stepCount")) {
    s.step_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(*steps, UINT32_MAX));
  } else {
    for (std::string_view line : strings::split_lines(s.content))
      if (is_step_line(utf8::trim(line)) && s.step_count < UINT32_MAX) ++s.step_count;
  }

  s.status_label = a2p_payload::text(payload, "statusLabel");
  if (s.status_label.empty())
    s.status_label = s.has_plan ? "Waiting on plan approval" : "No plan written — approve or request changes";
  if (auto id = a2p_payload::string_member(payload, "toolCallId")) s.tool_call_id = std::move(*id);
  s.path = a2p_payload::text(payload, "path");
  if (auto source = a2p_payload::string_member(payload, "source")) s.source = std::move(*source);
  s.open = true;
  s.focus = PlanFocus::Lines;
  return s;
}

std::size_t PlanWorkbenchState::line_count() const {
  return std::max<std::size_t>(strings::split_lines(content).size(), 1);
}

}  // namespace plan_workbench
