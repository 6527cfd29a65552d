#pragma once
// The plan review workbench: read a presented plan, comment on its lines,
// then approve, ask for changes or quit plan mode.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_value.hpp"

namespace plan_workbench {

enum class PlanFocus : std::uint8_t { Lines = 0, Decision = 1, ReviseNotes = 2, Comment = 3 };

enum class PlanDecision : std::uint8_t { Approve = 0, Revise = 1, Quit = 2 };

struct PlanLineComment {
  std::string text;
  std::size_t id = 0;
  std::uint32_t line_start = 0;  // 1-based
  std::uint32_t line_end = 0;    // >= line_start

  friend bool operator==(const PlanLineComment&, const PlanLineComment&) = default;
};

struct PlanWorkbenchState {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> comment_anchor;  // 1-based line range
  std::string tool_call_id = "plan-present";
  std::string content;  // markdown
  std::string path;
  std::string source = "inline";
  std::vector<PlanLineComment> comments;
  std::string feedback;  // the comment or revision notes being typed
  std::string status_label;
  std::size_t scroll = 0;
  std::size_t selected = 0;
  PlanDecision decision = PlanDecision::Approve;
  std::size_t next_comment_id = 1;
  std::size_t drag_scroll_origin = 0;
  std::uint32_t step_count = 0;
  bool dragging = false;
  std::uint16_t drag_row_origin = 0;
  bool open = false;
  bool has_plan = false;
  PlanFocus focus = PlanFocus::Lines;
  // A navigation key or a click reached the workbench since it opened. Until
  // then letters neither decide nor type: text typed for the prompt as the
  // plan arrived must not answer it.
  bool engaged = false;

  // A workbench opened on a "plan.present" payload.
  static PlanWorkbenchState open_from_present(const Json& payload);
  // Text lines of the plan (a final line feed adds none), at least 1.
  std::size_t line_count() const;
  // At most max(page, 1) lines from the first one shown.
  std::vector<std::string_view> visible_lines(std::size_t page) const;
  // Moves the view, then pulls the selected line into it.
  void scroll_by(std::int64_t delta, std::size_t page);
  // Moves the selected line, then scrolls it into the view.
  void move_selection(std::int64_t delta, std::size_t page);
  // The typed text becomes a comment on the anchored lines (line 1 without
  // an anchor); a blank text adds nothing and stays typed.
  void commit_comment_from_feedback();
  void move_decision(std::int64_t delta);
  // The "plan.decision" payload for `d`; the state is left as it is.
  Json build_decision(PlanDecision d) const;
  std::string chrome_title(bool zh) const;
  // The keys of the current focus, most needed first; the painter keeps as
  // many as fit.
  std::vector<std::string_view> footer_hints(bool zh) const;
  // The notes line shows while typing or once there is something to show.
  bool shows_notes() const;

  friend bool operator==(const PlanWorkbenchState&, const PlanWorkbenchState&) = default;
};

}  // namespace plan_workbench
