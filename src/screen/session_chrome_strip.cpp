// The responding strip above the prompt dock: what the session is doing now,
// the turn's tally and its action chips; and the needs-input card that takes
// its place when a finished turn waits for the user.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "input/key_table.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"

namespace session_chrome {
namespace {

using clickable::ClickTargetKind;
using model_turn::FlightKind;
using termui::Span;
using termui::Style;

// The terms every strip predicate shares, computed once per call.
struct Activity {
  // Kept beside the flags taken from it, so that text and predicates in one call describe the same
  // moment.
  model_turn::FlightSnapshot snap;
  bool thinking_no_outcome = false;
  bool snap_busy = false;
  bool busy = false;
  bool needs_input = false;
};

// Reads the flight snapshot once and derives the flags from it and the model. The public
// predicates, the chips and the strip text all start here, so a new kind of work added to these
// terms reaches them together.
Activity activity(const model::AppModel& m) {
  Activity a;
  a.snap = m.flight_snapshot();
  a.thinking_no_outcome = m.route.thinking && !m.last_outcome;
  // The busy test relies on the numeric order of FlightKind: values 1 to 4 count as work.
  // Reordering the enum or inserting a value changes which kinds are busy without any compile
  // error.
  const auto k = static_cast<std::uint8_t>(a.snap.kind);
  a.snap_busy = (k >= 1 && k <= 4) || a.snap.agents_running > 0 || a.snap.tools_running > 0;
  // Hydrating counts as busy but is left out of working(), which otherwise tests the same terms.
  // That lets the strip show its own restoring text instead of turn progress.
  a.busy = m.hydrating || m.running || m.session_starting_since || a.thinking_no_outcome || a.snap_busy ||
           a.snap.workers_working > 0;
  a.needs_input = m.route.workers_needs_input.value_or(0) > 0;
  return a;
}

// Working: a turn, a session start, thinking, a busy snapshot or workers.
bool working(const model::AppModel& m, const Activity& a) {
  return m.running || m.session_starting_since || a.thinking_no_outcome || a.snap_busy || a.snap.workers_working > 0;
}

bool toast_live(const model::AppModel& m) { return m.flash_active() && !m.toast.empty(); }

bool hovered(const model::AppModel& m, ClickTargetKind kind) {
  return m.hovered_target && m.hovered_target->kind == kind;
}

// A start time at or after the current time gives 0; cast to unsigned, a negative span would
// become an enormous duration.
std::uint64_t ms_since(const model::AppModel& m, model::Instant since) {
  const auto d = m.clock.now() - since;
  return d.count() <= 0 ? 0
                        : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Subtraction that stops at 0, for widths smaller than what is reserved from them.
std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

// One line of the running prompt; none for slash commands and blank prompts.
std::optional<std::string> subject(const model::AppModel& m, std::size_t budget) {
  // Takes the turn's prompt label if it is not blank, else the newest user block: its title
  // without prompt marks, or its body when nothing is left of the title. Only the first line is
  // used, so a prompt whose first line is blank has no subject.
  std::string source;
  if (!utf8::trim(m.turn_prompt_label).empty()) {
    source = m.turn_prompt_label;
  } else {
    const auto user = std::find_if(m.blocks.rbegin(), m.blocks.rend(),
                                   [](const model::Block& b) { return b.kind == model::BlockKind::User; });
    if (user == m.blocks.rend()) return std::nullopt;
    std::string_view title = user->title;
    // Repeats until a pass removes nothing, so mixed marks go as well: "> ❯ fix tests" ends as
    // "fix tests".
    while (true) {
      const std::string_view next = strings::strip_leading_any(title, {" ", ">", "❯"});
      if (next.size() == title.size()) break;
      title = next;
    }
    title = utf8::trim(title);
    source = title.empty() ? user->body : std::string(title);
  }
  // The view points into the local source, so the result has to be returned as a fresh string.
  // Without a newline, the whole text is the line.
  std::string_view line = std::string_view(source).substr(0, source.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = utf8::trim(line);
  if (line.empty()) return std::nullopt;
  // One column is held back for the ellipsis that with_ellipsis may add: a budget of 44 gives 43
  // columns, and the floor is 8.
  const std::size_t cols = std::max<std::size_t>(sub0(budget, 1), 8);
  // This has to come before the slash test, which would otherwise drop "/foreign-resume" like the
  // other commands.
  if (line.starts_with("/foreign-resume") || strings::contains_any(line, {"Resume · verify", "Resume foreign session"}))
    return selection::truncate_to_display_width("Resume · verify → handoff", cols);
  if (line.starts_with('/')) return std::nullopt;
  return selection::truncate_to_display_width(line, cols);
}

std::string with_ellipsis(std::string s) {
  if (!s.ends_with("…") && !s.ends_with("...")) s += "…";
  return s;
}

// Lays out one row: status text on the left, padding, then the tally and chips flush right. The
// status comes from the first branch that applies, in the order engine presence, "sent" toast,
// agents or tools, thinking, flight kind. When room is short, only the status is cut.
std::vector<Span> working_line(const model::AppModel& m, const Activity& a, std::size_t width, const theme::Theme& t) {
  const Style muted = Style{}.with_fg(t.slot(7));
  const std::string spin(model::spinner_glyph(m.anim_tick));
  // Half the width less 16, held between 16 and 56: a width of 120 gives 44, 60 gives 16, and 160
  // gives 56.
  const std::size_t budget = std::clamp<std::size_t>(sub0(width / 2, 16), 16, 56);
  const std::string elapsed =
      m.turn_started_at ? classic_telemetry::format_duration_ms(ms_since(m, *m.turn_started_at)) : std::string();

  std::string text;
  Style style = muted;
  // Text and style are set together, so a fallback never keeps the style meant for a prompt. The
  // fallback strings start with a space because the spinner is put directly before them.
  const auto by_subject = [&](std::string_view fallback, Style fallback_style) {
    if (std::optional<std::string> s = subject(m, budget)) {
      text = with_ellipsis(std::move(*s));
      style = muted;
    } else {
      text = spin + std::string(fallback);
      style = fallback_style;
    }
  };
  if (const EnginePresence p = m.engine_presence(); p != EnginePresence::Connected) {
    // Nobody is there to answer: no "Waiting for response…" spinning forever.
    text = p == EnginePresence::Waiting ? spin + " " + m.engine_presence_text() : m.engine_presence_text();
    style = Style{}.with_fg(t.warn);
  } else if (toast_live(m) && m.toast.size() >= 7 && m.toast.starts_with("sent ·")) {
    text = selection::truncate_to_display_width(m.toast, budget);
    style = Style{}.with_fg(t.slot(10)).bold();
  } else if (a.snap.agents_running > 0 || a.snap.tools_running > 0) {
    // An agent's label wins over a tool's, as the agent colour does below.
    const std::string label = !a.snap.agent_label.empty()  ? a.snap.agent_label
                              : !a.snap.tool_label.empty() ? a.snap.tool_label
                                                           : std::string("Running…");
    text = selection::truncate_to_display_width(label, std::max<std::size_t>(sub0(budget, 1), 8));
    // One ellipsis in the strip: the spinner texts end with "…" too.
    if (text.ends_with("...")) text.replace(text.size() - 3, 3, "…");
    // Equality with the label means nothing was cut or replaced above, and only then may an
    // ellipsis be missing. "Reading a" becomes "Reading a…", while "Reading..." has already become
    // "Reading…" and is left alone.
    if (text == label && !text.ends_with("…") && !text.ends_with(".")) text += "…";
    style = Style{}.with_fg(t.slot(a.snap.agents_running > 0 ? 11 : 16));
  } else if (m.route.thinking) {
    text = spin + " Thinking…";
    style = Style{}.with_fg(t.slot(18));
  } else {
    switch (a.snap.kind) {
      case FlightKind::Waiting:
        text = spin + " Waiting for response…";
        break;
      case FlightKind::Streaming:
        by_subject(" Responding…", Style{}.with_fg(t.slot(18)));
        break;
      case FlightKind::Verifying:
        text = spin + " Verifying…";
        style = Style{}.with_fg(t.slot(12));
        break;
      case FlightKind::Blocked:
        text = a.snap.phase_headline(budget);
        style = Style{}.with_fg(t.slot(13)).bold();
        break;
      default:
        // After a finished tool the next step is the model's reply, so the waiting text is shown
        // rather than the prompt.
        if (last_block_is_settled_tool(m.blocks)) {
          text = spin + " Waiting for response…";
        } else {
          by_subject(" Waiting for response…", muted);
        }
        break;
    }
  }
  Span main(" " + text, style);

  const std::string unit(classic_telemetry::token_unit(m.locale));
  // A shown count of 0 means there is none yet, and the current turn's total is asked instead; it
  // may be absent too.
  const std::optional<std::uint64_t> tokens =
      m.shown_turn_tokens != 0 ? std::optional<std::uint64_t>(m.shown_turn_tokens) : m.current_turn_token_total();
  std::string tally = classic_telemetry::format_turn_tally(m.current_turn_tool_uses(), tokens.has_value(),
                                                           tokens.value_or(0), elapsed, m.locale);
  // While a turn runs without a token count, a placeholder holds the count's place, but only from
  // 48 columns up, where the status can spare the room.
  if (m.running && width >= 48 && !tokens) tally = tally.empty() ? "… " + unit : tally + " · … " + unit;

  std::vector<Span> right;
  if (!tally.empty()) right.emplace_back(" " + tally, muted);
  // The width is capped before the cast, since a plain narrowing would wrap a large value to a
  // small one.
  const StripActions actions =
      responding_strip_actions(m, static_cast<std::uint16_t>(std::min<std::size_t>(width, 0xffff)));
  // Drawn left to right as down, bg, stop. responding_strip_action_hits walks the same chips from
  // the right edge, so both orders must change together.
  if (actions.down)
    right.emplace_back(*actions.down, clickable::chip_style(3, hovered(m, ClickTargetKind::FollowTail), false));
  if (actions.bg)
    right.emplace_back(*actions.bg, clickable::chip_style(1, hovered(m, ClickTargetKind::Background), false));
  if (actions.stop)
    right.emplace_back(*actions.stop, clickable::chip_style(1, hovered(m, ClickTargetKind::Stop), false));

  std::size_t r_width = 0;
  for (const Span& s : right) r_width += s.width();
  // One column is kept for the padding. With a width of 80 and 30 columns on the right, the status
  // may take 49; a status of 20 then gets 80 - 50 = 30 columns of padding, and the last chip ends
  // on the last column.
  const std::size_t avail = std::max<std::size_t>(sub0(width, r_width + 1), 6);
  if (main.width() > avail)
    main.content = selection::truncate_to_display_width(main.content, std::max<std::size_t>(avail, 3));

  std::vector<Span> line;
  const std::size_t pad = std::max<std::size_t>(sub0(width, main.width() + r_width), 1);
  line.push_back(std::move(main));
  line.emplace_back(std::string(pad, ' '), Style{}.with_fg(t.slot(8)));
  for (Span& s : right) line.push_back(std::move(s));
  return line;
}

// The first matching state supplies the whole line; later ones are not combined with it. An empty
// result leaves the row blank.
std::vector<Span> idle_line(const model::AppModel& m, const Activity& a, const theme::Theme& t) {
  const Style muted = Style{}.with_fg(t.slot(7));
  if (a.needs_input) {
    // The dereference relies on needs_input, which is set only when the count is present and above
    // 0.
    const std::string detail = m.route.workers_line.empty()
                                   ? std::to_string(*m.route.workers_needs_input) + " worker(s)"
                                   : m.route.workers_line;
    return {Span(" : ⚠ Needs Input · " + detail + " · Enter → panel", Style{}.with_fg(t.slot(13)).bold())};
  }
  // A toast is shown here only while no outcome is recorded; the non-empty overview lines go
  // before it, joined by dots.
  if (toast_live(m) && !m.last_outcome) {
    std::string text;
    for (const std::string& earlier : m.overview_lines) {
      if (earlier.empty()) continue;
      if (!text.empty()) text += " · ";
      text += earlier;
    }
    if (!text.empty()) text += " · ";
    return {Span(" : " + text + m.toast, muted)};
  }
  if (m.esc_rewind_open) return {};
  if (incomplete_todos_attention(m)) return {Span(" : " + incomplete_todos_strip_label(m), muted)};
  if (!m.last_outcome && !m.follow_tail && m.journal_scroll != 0 && responding_strip_should_show(m))
    return {Span(key_table::fill(" : ↓ follow · {page} or scroll to the bottom"), muted)};
  return {};
}

// How the strip's request line reaches the box while the prompt has the keys.
std::string turn_hint(const model::AppModel& m) {
  // Used only while the permission does not have the keys, so each answer names the step that gets
  // the user there.
  switch (request_focus::keys_now(m)) {
    case request_focus::Keys::Elsewhere:
      return "close it, then Tab";
    case request_focus::Keys::Journal:
      return "Tab → prompt";
    case request_focus::Keys::Arming:
      return "Tab in a moment";
    case request_focus::Keys::Completion:
      return "Tab completes first";
    // Both cases share the text after the switch. They are listed instead of using a default, so a
    // compiler that checks enum switches can report a new value.
    case request_focus::Keys::Box:
    case request_focus::Keys::Prompt:
      break;
  }
  return "Tab → answer";
}

}  // namespace

bool session_is_busy(const model::AppModel& m) { return activity(m).busy; }

// Decides whether the strip gets any row; responding_strip_rows starts from it. Work, blocking,
// permission, route errors and an open context panel are enough by themselves, and quieter reasons
// follow.
bool responding_strip_should_show(const model::AppModel& m) {
  const Activity a = activity(m);
  if (a.busy || a.snap.kind == FlightKind::Blocked || m.pending_permission || m.route.route_health == "error" ||
      m.context_panel_open)
    return true;
  // Toasts that only report how a turn ended do not keep the strip open. The toast is lowercased
  // first, so "Worked for 12s" matches too. Such a toast does not hide the strip either: the
  // checks below still run.
  if (toast_live(m) &&
      !strings::contains_any(utf8::ascii_lower(m.toast), {"worked for", "interrupted", "已中断", "工作了"}))
    return true;
  if (a.needs_input || delivery_ribbon_is_loud(m)) return true;
  return incomplete_todos_attention(m);
}

// Returns 0 when there is nothing to show, 2 for the card and 1 for the rest. The second row needs
// waiting input or a loud ribbon, a session doing no work, a height of at least 14, a layout that
// is not narrow, and a closed context panel. One waiting worker in an idle session gets two rows
// at height 14 and one at 13.
std::uint16_t responding_strip_rows(const model::AppModel& m, bool narrow, std::uint16_t height) {
  if (!responding_strip_should_show(m)) return 0;
  const Activity a = activity(m);
  const bool loud = delivery_ribbon_is_loud(m);
  if (!a.needs_input && !m.pending_permission && !loud) return 1;
  if (m.running || m.session_starting_since || m.pending_permission || height < 14 || narrow || m.hydrating ||
      a.thinking_no_outcome || a.snap_busy || a.snap.workers_working > 0)
    return 1;
  return m.context_panel_open ? 1 : 2;
}

// Looks from the end past the progress placeholders and judges the first real block alone. An
// empty list, or one holding only placeholders, gives false.
bool last_block_is_settled_tool(const model::BlockList& blocks) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (it->id == model::TURN_PROGRESS_ID || it->id == "progress-skeleton") continue;
    return it->kind == model::BlockKind::Tool && it->state != 2 && !strings::contains_any(it->title, {"◇", "│"});
  }
  return false;
}

// No chips while a permission is pending or the session is idle. The leading space in each label
// is part of the chip: it is drawn, and it counts towards the clickable width.
StripActions responding_strip_actions(const model::AppModel& m, std::uint16_t width) {
  const Activity a = activity(m);
  StripActions out;
  if (!a.busy || m.pending_permission) return out;
  if (m.journal_scroll != 0 && !m.follow_tail) out.down = " [↓]";
  // Either the screen or the strip reaching 100 columns is enough; workers waiting for input
  // suppress the chip.
  if (m.running && !a.needs_input && (m.width >= 100 || width >= 100)) out.bg = " [bg]";
  out.stop = " [stop]";
  return out;
}

// Measures the chips from the right edge instead of reading them back from the painted spans. At x
// 0 and width 100, " [stop]" takes 7 columns and starts at 93, then " [bg]" takes 5 and starts at
// 88.
StripHits responding_strip_action_hits(const model::AppModel& m, std::uint16_t x, std::uint16_t y,
                                       std::uint16_t width) {
  StripHits out;
  if (m.pending_permission) return out;
  const Activity a = activity(m);
  if (a.busy) {
    const StripActions actions = responding_strip_actions(m, width);
    std::uint16_t right = termui::sat_add(x, width);
    const auto place = [&](const std::optional<std::string>& chip, std::optional<termui::Rect>& rect) {
      // A missing chip takes no columns, so the next one moves right, just as it does in the
      // painted line.
      if (!chip) return;
      const auto w = static_cast<std::uint16_t>(selection::str_display_width(*chip));
      // A chip wider than the columns left gets no target; subtracting anyway would wrap the
      // unsigned edge.
      if (w > right) return;
      right = static_cast<std::uint16_t>(right - w);
      rect = termui::Rect{right, y, w, 1};
    };
    // Stop is the rightmost chip and must be placed first, because each call moves the edge left
    // for the next.
    place(actions.stop, out.stop);
    place(actions.bg, out.bg);
    place(actions.down, out.down);
    return out;
  }
  // Reached only when the session is not busy, so the card target never competes with the chips.
  // The width is at least 1 to keep the rectangle from being empty.
  if (a.needs_input || delivery_ribbon_is_loud(m))
    out.card = termui::Rect::clamped(x, y, std::max<std::uint16_t>(width, 1), 1);
  return out;
}

// The order of these checks is the priority of the messages. A permission outranks turn progress,
// since the turn may be waiting on it, while a session start or an open context panel comes first
// as long as no turn is running.
std::vector<Span> responding_strip_spans(const model::AppModel& m, std::uint16_t width) {
  const theme::Theme t = theme::theme();
  const Activity a = activity(m);
  const Style faint = Style{}.with_fg(t.slot(8));
  const Span lead(" : ", faint);
  const std::string spin(model::spinner_glyph(m.anim_tick));

  if (m.session_starting_since && !m.running) {
    char secs[32];
    // Shown with one decimal: 2500 ms reads "2.5s".
    std::snprintf(secs, sizeof secs, "%.1fs", double(ms_since(m, *m.session_starting_since)) / 1000.0);
    return {lead, Span(spin + " Starting session... " + secs, faint)};
  }
  if (m.context_panel_open && !m.running)
    return {lead, Span("Context", Style{}.with_fg(t.slot(7))), Span("  · Ctrl+X close · Space:prompt", faint)};
  if (m.pending_permission) {
    const std::string_view summary = utf8::trim(m.pending_permission->summary);
    const bool asks = m.pending_permission->is_question() || m.pending_permission->is_elicitation();
    // The hint follows who has the keys. Until the permission has them, turn_hint tells how to
    // reach it; after that, a question or elicitation takes Enter and a plain permission takes
    // letters, with "a" offered only when always-allow is available.
    return {lead, Span("⚠ Needs Input · " + std::string(summary.empty() ? "permission pending" : summary) + " · " +
                           (!m.permission_has_keys                    ? turn_hint(m)
                            : asks                                    ? "Enter → answer"
                            : m.pending_permission->always_allow_hint ? "y/a/n"
                                                                      : "y/n"),
                       Style{}.with_fg(t.slot(13)).bold())};
  }
  // Restoring or working hides the route error, so live progress is not covered by it.
  if (m.route.route_health == "error" && !m.hydrating && !working(m, a)) {
    const std::string_view summary = utf8::trim(m.route.route_health_summary);
    const std::string detail =
        summary.empty() ? std::string("Route unavailable")
                        : selection::truncate_to_display_width(summary, std::max<std::size_t>(sub0(width, 30), 12));
    return {lead, Span("⚠ Route error · " + detail + " · /doctor", Style{}.with_fg(t.slot(14)).bold())};
  }
  if (m.hydrating) {
    const char* text =
        m.locale.starts_with("zh") ? " 正在恢复会话… · Enter 仅排队" : " Restoring conversation… · Enter queues only";
    return {lead, Span(spin + text, Style{}.with_fg(t.slot(10)).bold())};
  }
  if (working(m, a)) return working_line(m, a, width, t);
  return idle_line(m, a, t);
}

// --- Needs-input and delivery card -------------------------------------------

std::vector<termui::Line> needs_input_or_delivery_card_lines(const model::AppModel& m, std::uint16_t indent,
                                                             std::uint16_t width) {
  const theme::Theme t = theme::theme();
  const std::string pad(indent, ' ');
  // A width of 80 with an indent of 2 leaves 77 columns; very narrow areas still get 12.
  const std::size_t budget = std::max<std::size_t>(sub0(sub0(width, indent), 1), 12);
  // Delivery lines take precedence, and the worker message is built only when there are none. With
  // neither, the card has no lines.
  std::vector<std::string> texts = m.delivery_ribbon_lines(2);
  if (texts.empty() && m.route.workers_needs_input.value_or(0) > 0) {
    const std::string detail = m.route.workers_line.empty()
                                   ? std::to_string(*m.route.workers_needs_input) + " worker(s)"
                                   : m.route.workers_line;
    texts = {"⚠ Needs Input · " + detail + " · Enter → panel",
             "· session requests are answered on their box · panel for workers"};
  }
  std::vector<termui::Line> lines;
  // The first line is the bold headline and the second is supporting text; anything beyond two is
  // dropped.
  for (std::size_t i = 0; i < texts.size() && i < 2; ++i) {
    const Style style =
        i == 0 ? Style{}.with_fg(t.slot(13)).with_bg(t.slot(1)).bold() : Style{}.with_fg(t.slot(5)).with_bg(t.slot(1));
    lines.emplace_back(Span(pad + selection::truncate_to_display_width(texts[i], budget), style));
  }
  return lines;
}

// Loudness is read from the wording of the ribbon lines, with exact case, in English and Chinese.
// A change to that wording must be matched here, or the card and its click target stop appearing
// for it.
bool delivery_ribbon_is_loud(const model::AppModel& m) {
  for (const std::string& line : m.delivery_ribbon_lines(2)) {
    if (strings::contains_any(line, {"Needs Input", "待输入", "作业 ·", "FAILED", "Failed", "Incomplete", "未完成",
                                     "失败", "Unverified", "未验证", "Not verified", "尚未验证", "验证未通过",
                                     "Checks incomplete", "交付未完成", "Delivery incomplete", "honesty", "Honest"}))
      return true;
    if (line.starts_with("●")) return true;
    // A "◇" line is loud only if it also speaks of checks or something not done, whereas "●" is
    // enough by itself.
    if (line.starts_with("◇") && strings::contains_any(line, {"未", "verif", "Check"})) return true;
  }
  return false;
}

bool incomplete_todos_attention(const model::AppModel& m) {
  return m.todo_total > 0 && m.todo_done < m.todo_total && !session_is_busy(m);
}

std::string incomplete_todos_strip_label(const model::AppModel& m) {
  if (m.todo_total == 0 || m.todo_done >= m.todo_total) return "";
  return "Todos " + std::to_string(m.todo_done) + "/" + std::to_string(m.todo_total) + " open";
}

}  // namespace session_chrome
