// The session header: project and route on the left, clickable chips on the
// right, fitted to the terminal width by dropping left spans from the end.

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "model/model.hpp"
#include "screen/context_bar.hpp"
#include "screen/header_format.hpp"
#include "screen/session_chrome.hpp"

namespace session_chrome {
namespace {

using clickable::ClickTargetKind;
using termui::Span;
using termui::Style;

// Toast and Status are laid out like the others but get no click rectangle.
enum class Chip : std::uint8_t { Dashboard, Workers, Context, Todos, Toast, Status };

// One item of the right cluster: it may hold several differently styled spans, yet it is measured
// and clicked as a whole.
struct Segment {
  Chip chip;
  std::vector<Span> spans;
};

// Shared by the header text and the click rectangles, so both come from the same fitting. The
// chips are kept in painted order, which the rectangles need to add up columns.
struct HeaderLayout {
  termui::Line line;
  std::size_t right_start = 0;                      // column of the right cluster's leading space
  std::vector<std::pair<Chip, std::size_t>> chips;  // painted width of each segment
};

bool hovered(const model::AppModel& m, ClickTargetKind kind) {
  return m.hovered_target && m.hovered_target->kind == kind;
}

std::size_t spans_width(const std::vector<Span>& spans) {
  std::size_t w = 0;
  for (const Span& s : spans) w += s.width();
  return w;
}

// Status words that only an engine can make true.
bool claims_ready(std::string_view status) { return strings::starts_with_any(status, {"ready", "就绪", "已就绪"}); }

// A paused goal counts as settled and is hidden, while a paused loop is still shown; the flag
// makes that difference.
bool settled_word(std::string_view s, bool paused_counts) {
  return strings::equals_any(s, {"done", "idle", "none", "stopped", "completed"}) || (paused_counts && s == "paused");
}

// Input is trimmed and lowered first, so " XHigh " gives "@xhigh". An unknown word gives nothing,
// and the caller then leaves the part out instead of showing raw text.
std::optional<std::string> effort_label(std::string_view effort) {
  const std::string e = utf8::ascii_lower(utf8::trim(effort));
  if (e == "low") return "@low";
  if (e == "med" || e == "medium") return "@med";
  if (e == "max") return "@max";
  if (e == "high") return "@high";
  if (e == "xhigh" || e == "x-high" || e == "x_high") return "@xhigh";
  if (e == "ultra") return "@ultra";
  return std::nullopt;
}

// Works like effort_label, mapping long and short spellings to one short word to save header
// columns: "Critical" and "crit" both give "crit".
std::optional<std::string> difficulty_label(std::string_view difficulty) {
  const std::string d = utf8::ascii_lower(utf8::trim(difficulty));
  if (d == "dev" || d == "development") return "dev";
  if (d == "light") return "light";
  if (d == "crit" || d == "critical") return "crit";
  if (d == "trivial") return "triv";
  if (d == "complex") return "cplx";
  return std::nullopt;
}

// Builds the right cluster in painted order. The dashboard chip is added without a condition, so
// the result is not empty, and the status comes last, which layout_header relies on when it looks
// for it at the back.
std::vector<Segment> right_segments(const model::AppModel& m, const theme::Theme& t) {
  const model_route::RouteStatus& r = m.route;
  std::vector<Segment> segs;

  Style dash = clickable::chip_style(0, hovered(m, ClickTargetKind::HeaderDashboard), m.dashboard_open);
  // Applied after the chip style, so the colour for waiting workers replaces the text colour of
  // the hover and open states.
  if (r.workers_needs_input.value_or(0) > 0) dash = dash.with_fg(t.slot(13));
  segs.push_back({Chip::Dashboard, {Span(header_dashboard_chip_label(m), dash)}});

  if (const std::uint32_t working = r.workers_working.value_or(0); working > 0) {
    segs.push_back({Chip::Workers,
                    {Span(":: " + std::to_string(working),
                          clickable::chip_style(0, hovered(m, ClickTargetKind::HeaderWorkers), false))}});
  }

  // The leading blanks are trimmed because the layout puts its own separator before each segment.
  // A first span that was only blanks is removed, and with nothing left there is no context chip.
  std::vector<Span> ctx = context_bar::header_context_spans(m, m.context_meter_hovered);
  if (!ctx.empty()) {
    ctx.front().content = std::string(utf8::trim_start(ctx.front().content));
    if (ctx.front().content.empty()) ctx.erase(ctx.begin());
  }
  if (!ctx.empty()) segs.push_back({Chip::Context, std::move(ctx)});

  if (m.todo_total > 0) {
    // Three of five done reads "3/5 ›"; five of five reads "5/5 ✓ ›" and changes colour.
    const bool open = m.todo_done < m.todo_total;
    const std::string suffix = m.todo_board_visible ? " ▾" : " ›";
    std::string text = std::to_string(m.todo_done) + "/" + std::to_string(m.todo_total) + (open ? "" : " ✓") + suffix;
    const Style style = clickable::chip_style(0, hovered(m, ClickTargetKind::HeaderTodos), m.todo_board_visible)
                            .with_fg(t.slot(open ? 13 : 12))
                            .bold();
    segs.push_back({Chip::Todos, {Span(std::move(text), style)}});
  }

  // At most one message is shown: an active toast first, then the engine's presence text, then the
  // plain status.
  const std::string presence = m.engine_presence_text();
  if (m.flash_active() && !m.toast.empty()) {
    segs.push_back({Chip::Toast, {Span(m.toast, Style{}.with_fg(t.slot(13)))}});
  } else if (!presence.empty()) {
    // Without an engine nothing the status says is being worked on.
    std::string text = presence;
    if (!m.status.empty() && m.status != "agent closed" && !claims_ready(m.status)) text += " · " + m.status;
    segs.push_back({Chip::Status, {Span(std::move(text), Style{}.with_fg(t.warn))}});
  } else if (!m.status.empty()) {
    // Key and mouse handlers answer through the status line ("Ctrl+Q again
    // to quit"); the header is the one row present at every size.
    segs.push_back({Chip::Status, {Span(m.status, Style{}.with_fg(t.slot(7)))}});
  }
  return segs;
}

// The order of the spans is their priority. layout_header drops them from the end, so the project
// in front survives and the route health mark is the first to go.
std::vector<Span> left_spans(const model::AppModel& m, const theme::Theme& t) {
  const model_route::RouteStatus& r = m.route;
  const Style muted = Style{}.with_fg(t.slot(7));
  std::vector<Span> left;

  // The label's budget grows in steps with the terminal: 110 columns allow 60, and anything under
  // 70 allows 30.
  const std::size_t budget = m.width >= 120 ? 72 : m.width >= 100 ? 60 : m.width >= 70 ? 44 : 30;
  const std::string label =
      m.cwd.empty() ? std::string("Quorle") : header_format::header_project_label(m.cwd, m.git_branch, budget);
  const Style path_style = Style{}.with_fg(t.slot(5)).bold();
  bool split = false;
  // Splits the label at its double space so that only the path is bold: "⎇ main  ~/app" becomes a
  // muted " ⎇ main  " and a bold "~/app". A label of another form stays in one span.
  if (!m.git_branch.empty() && !m.git_branch.starts_with('@') && label.starts_with("⎇")) {
    const std::string_view rest = utf8::trim_start(std::string_view(label).substr(std::string_view("⎇").size()));
    if (const std::size_t gap = rest.find("  "); gap != std::string_view::npos) {
      left.emplace_back(" ⎇ " + std::string(rest.substr(0, gap)) + "  ", muted);
      left.emplace_back(std::string(rest.substr(gap + 2)), path_style);
      split = true;
    }
  }
  if (!split) left.emplace_back(" " + label, path_style);

  // The route details need both this layout test and m.minimal unset; the goal and loop states
  // below depend on the layout test alone.
  const bool rich = m.shell_layout != layout_metrics::ShellLayout::Minimal;
  if (rich && !m.minimal) {
    std::string chip;
    if (auto e = effort_label(r.effort)) chip += " · " + *e;
    if (auto d = difficulty_label(r.difficulty)) chip += " · " + *d;
    // The summary needs at least 100 columns. Past 28 characters it is cut to 26 and an ellipsis,
    // 27 in all.
    if (m.width >= 100) {
      const std::string_view summary = utf8::trim(r.role_effort_summary);
      if (!summary.empty()) {
        chip += " · ";
        chip +=
            utf8::char_count(summary) > 28 ? std::string(utf8::first_chars(summary, 26)) + "…" : std::string(summary);
      }
    }
    if (!chip.empty()) left.emplace_back(std::move(chip), muted);
  }

  // Not tied to the layout, so the call for input also appears in the minimal one.
  if (r.workers_needs_input.value_or(0) > 0) left.emplace_back("  ⚠ Needs Input", Style{}.with_fg(t.slot(13)).bold());

  if (rich && !r.goal_status.empty() && !settled_word(r.goal_status, true)) {
    std::string text = "  G:" + r.goal_status;
    if (!r.goal_turns.empty()) text += " " + r.goal_turns;
    const std::size_t slot = r.goal_status == "running" ? 12 : r.goal_status == "failed" ? 14 : 7;
    left.emplace_back(std::move(text), Style{}.with_fg(t.slot(slot)));
  }
  // Since paused does not count as settled here, a paused loop reaches the second colour group
  // below.
  if (rich && !r.loop_status.empty() && !settled_word(r.loop_status, false)) {
    const std::string_view s = r.loop_status;
    const std::size_t slot = strings::equals_any(s, {"armed", "active", "running", "scheduled"})    ? 12
                             : strings::equals_any(s, {"paused", "waiting", "degraded"})            ? 13
                             : strings::equals_any(s, {"error", "failed", "canceled", "cancelled"}) ? 14
                                                                                                    : 7;
    left.emplace_back("  L:" + r.loop_status, Style{}.with_fg(t.slot(slot)));
  }

  if (r.route_health == "warn") left.emplace_back("  !", Style{}.with_fg(t.slot(13)));
  if (r.route_health == "error") left.emplace_back("  x", Style{}.with_fg(t.slot(14)));
  return left;
}

// Fits the header in a fixed order: shorten or drop the status, measure the right cluster, drop
// left spans from the end, cut the last one, then pad. Apart from the status the right cluster is
// not shortened, so the left side gives way to it.
HeaderLayout layout_header(const model::AppModel& m) {
  const theme::Theme t = theme::theme();
  const Style faint = Style{}.with_fg(t.slot(8));
  HeaderLayout out;

  const std::size_t width = std::max<std::size_t>(m.width, 1);
  std::vector<Span> left = left_spans(m, t);
  std::vector<Segment> segs = right_segments(m, t);
  if (!segs.empty() && segs.back().chip == Chip::Status) {
    // The status line gives way to the chips and to a glimpse of the project.
    std::size_t others = 0;
    // The 3 is the width of the " | " between segments.
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) others += spans_width(segs[i].spans) + 3;
    // Holds back up to 16 columns of the project plus 4 for spacing. At width 80, with 20 columns
    // of other chips and a 30-column project, reserve is 20 and the status gets 40.
    const std::size_t reserve = std::min<std::size_t>(left.front().width(), 16) + 4;
    const std::size_t room = width > others + reserve ? width - others - reserve : 0;
    // Under 8 columns a cut status would say too little, so the whole segment goes, separator
    // included.
    if (room < 8) {
      segs.pop_back();
    } else {
      // Cutting the first span is enough because a status segment is built with exactly one.
      Span& status = segs.back().spans.front();
      status.content = selection::truncate_to_display_width(status.content, room);
    }
  }

  std::vector<Span> right;
  for (Segment& seg : segs) {
    // The first separator is one column wide and the later ones three. header_chip_rects repeats
    // these widths as + 1 and + 3, so a change here must be made there too.
    right.emplace_back(right.empty() ? " " : " | ", faint);
    // Measured before the loop below moves the spans out of the segment.
    out.chips.emplace_back(seg.chip, spans_width(seg.spans));
    for (Span& s : seg.spans) right.push_back(std::move(s));
  }
  const std::size_t r_width = spans_width(right);
  if (r_width == 0) {
    out.line = termui::Line(std::move(left));
    return out;
  }
  std::size_t l_width = spans_width(left);
  // The extra 1 is the blank that must part the two sides. The first span stays, to be cut below
  // if it is still too wide.
  while (l_width + r_width + 1 > width && left.size() > 1) {
    l_width -= left.back().width();
    left.pop_back();
  }
  if (l_width + r_width + 1 > width && left.size() == 1) {
    // Keeps at least 4 columns of the project, even if the line then becomes wider than the
    // screen.
    const std::size_t cols = std::max<std::size_t>(width > r_width + 1 ? width - r_width - 1 : 0, 4);
    left.front().content = selection::truncate_to_display_width(left.front().content, cols);
    l_width = left.front().width();
  }
  // Pushes the cluster to the right edge: width 100 with 30 columns left and 40 right gives a pad
  // of 30, and right_start is 60. The minimum of 1 keeps the sides apart when nothing is free.
  const std::size_t pad = std::max<std::size_t>(width > l_width + r_width ? width - l_width - r_width : 0, 1);
  left.emplace_back(std::string(pad, ' '), faint);
  out.right_start = l_width + pad;
  for (Span& s : right) left.push_back(std::move(s));
  out.line = termui::Line(std::move(left));
  return out;
}

}  // namespace

// The chip counts what the tasks strip lists, so "■ N" and "Tasks N" agree.
std::string header_dashboard_chip_label(const model::AppModel& m) {
  // A count of 3 gives "■ 3 ›"; with no tasks the number is left out and the mark alone stays as
  // the chip to click.
  const std::size_t count = m.task_strip(0).total;
  const std::string suffix = m.dashboard_open ? " ▾" : " ›";
  return count > 0 ? "■ " + std::to_string(count) + suffix : "■" + suffix;
}

std::vector<termui::Line> session_header_lines(const model::AppModel& m) { return {layout_header(m).line}; }

// Runs the layout again instead of reading stored positions, so it must see the same model state
// as the painted line. Positions come from m.width, while clipping uses row.width.
HeaderChipRects header_chip_rects(const model::AppModel& m, termui::Rect row) {
  const HeaderLayout h = layout_header(m);
  HeaderChipRects out;
  std::size_t col = h.right_start + 1;  // after the cluster's leading space
  for (const auto& [chip, w] : h.chips) {
    std::optional<termui::Rect> rect;
    // A chip that starts beyond the row gets no rectangle, and one that crosses the edge is
    // clipped: at row.width 80, a chip of 8 columns starting at 76 gets 4.
    if (col < row.width && w > 0) {
      const auto cw = static_cast<std::uint16_t>(std::min<std::size_t>(w, row.width - col));
      rect = termui::Rect::clamped(termui::sat_add(row.x, static_cast<std::uint32_t>(col)), row.y, cw, 1);
    }
    switch (chip) {
      case Chip::Dashboard:
        out.dashboard = rect;
        break;
      case Chip::Workers:
        out.workers = rect;
        break;
      case Chip::Context:
        out.context = rect;
        break;
      case Chip::Todos:
        out.todos = rect;
        break;
      case Chip::Toast:
      case Chip::Status:
        break;
    }
    // Steps over the chip and its " | ", also when it got no rectangle. With right_start 60 and a
    // first chip of 5 columns, the chips start at 61 and 69.
    col += w + 3;
  }
  return out;
}

}  // namespace session_chrome
