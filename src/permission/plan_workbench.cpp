/*
 * Holds the whole state of a plan review, from the presented payload to the decision sent back.
 * open_from_present builds a fresh state; after that, scroll_by and move_selection share `scroll`
 * and `selected`, both counted from 0, and each corrects the other so that the selected line stays
 * in view. Typed text collects in `feedback` until commit_comment_from_feedback turns it into a
 * comment on the anchored lines. build_decision then merges the comments with whatever is still in
 * `feedback`, so text must leave `feedback` once it is a comment.
 */
#include "permission/plan_workbench.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace plan_workbench {
namespace {

// Stands in for a missing plan, and is also compared with incoming text to tell whether there is a
// real plan. Its only heading is its title and its bullets are not numbered, so count_steps gives
// 0 for it.
constexpr std::string_view kPlaceholder =
    "# No plan written yet\n\nThe agent exited plan mode without writing a plan.\n\n- **Approve** — leave plan mode "
    "and start implementing\n- **Request changes** — send the agent back to planning\n- **Quit** — abandon and turn "
    "plan mode off\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "## Title" gives 2; anything else 0.
std::size_t heading_level(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '#') ++i;
  // A space must follow the marks, so "#tag" and a bare "##" give 0. There is no upper limit on
  // the level.
  return i > 0 && i < line.size() && line[i] == ' ' ? i : 0;
}

// "1. text": digits, then ". " and at least one more character.
bool is_numbered_item(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_digit(line[i])) ++i;
  // The first ". " must sit right after the digits. "12. Go" has i = 2 and 6 characters, more than
  // 4, so it passes; "1.5 x" has no ". " and fails.
  return i > 0 && line.find(". ") == i && line.size() > i + 2;
}

// The steps a reader counts: the outermost numbered items; a plan without
// any counts its headings, less the title heading above them (a first line
// above every other heading). Sections and sub-steps are not steps.
std::uint32_t count_steps(std::string_view content) {
  std::vector<std::size_t> item_indents, levels;
  bool first = true, titled = false;
  for (std::string_view raw : strings::split_lines(content)) {
    // The tests use the trimmed line, but the indent below is measured on the raw one, where a tab
    // counts as one character.
    const std::string_view line = utf8::trim(raw);
    if (line.empty()) continue;
    if (is_numbered_item(line)) {
      item_indents.push_back(raw.find_first_not_of(" \t"));
    } else if (const std::size_t level = heading_level(line)) {
      titled = titled || first;
      levels.push_back(level);
    }
    // Blank lines skip this, so a heading after leading blank lines still counts as the first
    // line.
    first = false;
  }
  if (!item_indents.empty()) {
    // Only items at the smallest indent count: indents 0, 0, 3, 0 give 3 steps.
    const std::size_t outer = *std::min_element(item_indents.begin(), item_indents.end());
    return static_cast<std::uint32_t>(std::count(item_indents.begin(), item_indents.end(), outer));
  }
  // Levels 1, 2, 2 drop the title and give 2 steps; levels 2, 2, 2 keep all 3, as the first is not
  // alone at its level. `titled` is tested first because it guarantees that `levels` is not empty
  // for front() and min_element.
  if (titled && std::count(levels.begin(), levels.end(), levels.front()) == 1 &&
      *std::min_element(levels.begin(), levels.end()) == levels.front())
    levels.erase(levels.begin());
  return static_cast<std::uint32_t>(std::min<std::size_t>(levels.size(), UINT32_MAX));
}

}  // namespace

PlanWorkbenchState PlanWorkbenchState::open_from_present(const Json& payload) {
  PlanWorkbenchState s;
  const std::string c(utf8::trim(a2p_payload::text(payload, "content")));
  const auto has_plan_flag = a2p_payload::flag(payload, "hasPlan");
  // A false flag keeps has_plan off even when there is text, which is still shown. Otherwise the
  // text decides, and empty text leaves has_plan at its default, false.
  if (has_plan_flag == false) {
    s.content = c.empty() ? std::string(kPlaceholder) : c;
    s.has_plan = false;
  } else if (c.empty()) {
    s.content = std::string(kPlaceholder);
  } else {
    s.content = c;
    // A payload that merely repeats the placeholder is not a plan. Both sides are trimmed, since
    // the constant ends with a line feed.
    s.has_plan = c != utf8::trim(kPlaceholder);
  }

  // A count in the payload wins over our own, capped so that the narrowing cast cannot wrap.
  if (const auto steps = a2p_payload::count(payload, "stepCount")) {
    s.step_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(*steps, UINT32_MAX));
  } else {
    s.step_count = count_steps(s.content);
  }

  s.status_label = a2p_payload::text(payload, "statusLabel");
  // The fallback depends on has_plan, so this must stay below the branches that set it.
  if (s.status_label.empty())
    s.status_label = s.has_plan ? "Waiting on plan approval" : "No plan written — approve or request changes";
  // Without an id or a source the struct's defaults stay, "plan-present" and "inline".
  if (auto id = a2p_payload::string_member(payload, "toolCallId")) s.tool_call_id = std::move(*id);
  s.path = a2p_payload::text(payload, "path");
  if (auto source = a2p_payload::string_member(payload, "source")) s.source = std::move(*source);
  s.open = true;
  s.focus = PlanFocus::Lines;
  return s;
}

// The minimum of 1 keeps n - 1 from going below 0 in move_selection, where std::clamp needs its
// lower bound not to exceed the upper.
std::size_t PlanWorkbenchState::line_count() const {
  return std::max<std::size_t>(strings::line_count(content), 1);
}

// The views do not own their text, so don't keep them across a change to `content`.
std::vector<std::string_view> PlanWorkbenchState::visible_lines(std::size_t page) const {
  std::vector<std::string_view> lines = strings::split_lines(content);
  const std::size_t first = std::min(scroll, lines.empty() ? 0 : lines.size() - 1);
  const std::size_t last = std::min(lines.size(), first + std::max<std::size_t>(page, 1));
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last)};
}

void PlanWorkbenchState::scroll_by(std::int64_t delta, std::size_t page) {
  const auto n = static_cast<std::int64_t>(line_count());
  const auto p = static_cast<std::int64_t>(std::max<std::size_t>(page, 1));
  // Signed arithmetic lets a negative delta stop at 0 instead of wrapping. With 30 lines and a
  // page of 10 the top line stops at 20, so the last page stays full.
  const std::int64_t top =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(scroll) + delta, 0, std::max<std::int64_t>(n - p, 0));
  scroll = static_cast<std::size_t>(top);
  // From scroll 0 and selected 2, a delta of 5 gives top 5 and moves the selection to 5. Scrolling
  // up pulls it to the last visible row instead.
  if (static_cast<std::int64_t>(selected) < top) selected = scroll;
  if (static_cast<std::int64_t>(selected) >= top + p) selected = static_cast<std::size_t>(top + p - 1);
}

void PlanWorkbenchState::move_selection(std::int64_t delta, std::size_t page) {
  const auto n = static_cast<std::int64_t>(line_count());
  const auto p = static_cast<std::int64_t>(std::max<std::size_t>(page, 1));
  const std::int64_t at = std::clamp<std::int64_t>(static_cast<std::int64_t>(selected) + delta, 0, n - 1);
  selected = static_cast<std::size_t>(at);
  if (at < static_cast<std::int64_t>(scroll)) scroll = selected;
  if (at >= static_cast<std::int64_t>(scroll) + p) scroll = static_cast<std::size_t>(at - p + 1);
}

void PlanWorkbenchState::commit_comment_from_feedback() {
  const std::string_view text = utf8::trim(feedback);
  if (!text.empty()) {
    const auto [start, end] = comment_anchor.value_or(std::pair<std::uint32_t, std::uint32_t>{1, 1});
    // The text is copied because `text` views `feedback`, which is cleared below. A reversed
    // anchor such as 7 to 4 is stored as 7 to 7, keeping line_end at or above line_start.
    comments.push_back({std::string(text), next_comment_id, start, std::max(start, end)});
    // The id stops at the largest value instead of wrapping to 0.
    if (next_comment_id != std::numeric_limits<std::size_t>::max()) ++next_comment_id;
    feedback.clear();
  }
  // Runs for blank text too, so the next comment cannot inherit this anchor.
  comment_anchor.reset();
  focus = PlanFocus::Lines;
}

void PlanWorkbenchState::move_decision(std::int64_t delta) {
  // In C++ the remainder of a negative number is negative, hence the added 3: from Approve (0), a
  // delta of -1 gives -1, then 2, which is Quit.
  const std::int64_t at = ((static_cast<std::int64_t>(decision) + delta) % 3 + 3) % 3;
  decision = static_cast<PlanDecision>(at);
  focus = PlanFocus::Decision;
}

Json PlanWorkbenchState::build_decision(PlanDecision d) const {
  std::string notes;
  const auto add_note = [&notes](std::string_view part) {
    if (part.empty()) return;
    if (!notes.empty()) notes += "\n\n";
    notes += part;
  };
  Json listed = Json::array();
  for (const PlanLineComment& c : comments) {
    listed.push_back({{"id", c.id}, {"lineEnd", c.line_end}, {"lineStart", c.line_start}, {"text", c.text}});
    const std::string_view text = utf8::trim(c.text);
    // A blank comment is still listed above but adds no note.
    if (text.empty()) continue;
    const bool file = source == "file";
    const std::string where =
        c.line_end > c.line_start
            ? std::string(file ? "Plan file lines " : "Proposed plan lines ") + std::to_string(c.line_start) + "–" +
                  std::to_string(c.line_end)
            : std::string(file ? "Plan file line " : "Proposed plan line ") + std::to_string(c.line_start);
    add_note(where + ":\n" + std::string(text));
  }
  add_note(utf8::trim(feedback));

  std::string action, message, summary, text;
  switch (d) {
    case PlanDecision::Approve:
      action = "approve";
      message =
          notes.empty() ? "Plan approved. Start implementing." : "Plan approved. Proceed with these notes:\n\n" + notes;
      summary = notes.empty() ? "◆ Plan approved · implement" : "◆ Plan approved w/ comments · implement";
      text = notes;
      break;
    case PlanDecision::Revise:
      action = "revise";
      message = notes.empty() ? "Please revise the plan (no detailed notes)."
                              : "Please revise the plan with this feedback:\n\n" + notes;
      summary = "◇ Plan changes requested";
      // Unlike an approval, whose text may be empty, a revision always carries some text.
      text = notes.empty() ? "Please revise the plan" : notes;
      break;
    case PlanDecision::Quit:
      action = "quit";
      message = "User quit plan mode without approving.";
      summary = "◇ Plan mode quit";
      break;
  }
  // A list made only of pairs that start with a string becomes a JSON object in nlohmann/json.
  // After Quit the text is empty, but the comments are still included.
  return {{"action", action}, {"agentMessage", message},   {"comments", std::move(listed)}, {"journalSummary", summary},
          {"text", text},     {"toolCallId", tool_call_id}};
}

std::string PlanWorkbenchState::chrome_title(bool zh) const {
  std::string title = "Plan · " + (path.empty() ? std::string("plan") : path);
  if (step_count != 0) title += " · " + std::to_string(step_count) + (zh ? " 步" : " steps");
  return title;
}

std::vector<std::string_view> PlanWorkbenchState::footer_hints(bool zh) const {
  // Until the workbench is engaged the focus is ignored and the hints ask for a navigation key
  // first.
  if (!engaged)
    return zh ? std::vector<std::string_view>{"先按 Tab 或 ↑↓", "再按 a 批准", "s 修改", "q 退出"}
              : std::vector<std::string_view>{"Tab or ↑↓ first", "then a approve", "s revise", "q quit"};
  switch (focus) {
    case PlanFocus::Lines:
      return zh ? std::vector<std::string_view>{"↑↓ 选行", "a 批准",   "s 修改",        "q 退出",
                                                "c 批注",  "Tab 决策", "PgUp/PgDn 翻页"}
                : std::vector<std::string_view>{"↑↓ line",   "a approve",   "s revise",      "q quit",
                                                "c comment", "Tab choices", "PgUp/PgDn page"};
    case PlanFocus::Decision:
      return zh ? std::vector<std::string_view>{"↑↓ 选择", "Enter 确认", "1/2/3", "Tab 写意见", "Esc 返回"}
                : std::vector<std::string_view>{"↑↓ choose", "Enter confirm", "1/2/3", "Tab notes", "Esc back"};
    case PlanFocus::ReviseNotes:
      return zh ? std::vector<std::string_view>{"输入修改意见", "Enter 发送", "Tab/Esc 返回"}
                : std::vector<std::string_view>{"type notes", "Enter send", "Tab/Esc back"};
    case PlanFocus::Comment:
      return zh ? std::vector<std::string_view>{"输入批注", "Enter 添加", "Esc 取消"}
                : std::vector<std::string_view>{"type comment", "Enter add", "Esc cancel"};
  }
  return {};
}

bool PlanWorkbenchState::shows_notes() const {
  return focus == PlanFocus::ReviseNotes || focus == PlanFocus::Comment || !feedback.empty() || !comments.empty();
}

}  // namespace plan_workbench
