/*
 * Builds the context panel as a list of lines, top to bottom: the meter, route details, a grid of
 * diamonds showing the used share, a legend and closing notes. The counts come from the route
 * status, with zero read as not reported, and their text comes from the context_bar helpers. The
 * list is cut to the panel height before the mouse selection is applied to what remains.
 */
#include "screen/context_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "render/render.hpp"
#include "screen/context_bar.hpp"
#include "screen/header_format.hpp"

namespace context_panel {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

bool reported(std::optional<std::uint64_t> v) { return v && *v != 0; }

// The precision is passed as an argument through "*", and snprintf cuts text that would not fit
// the buffer.
std::string fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// One legend row: glyph, label padded to 20 columns, then tokens and share.
Line legend_row(std::string_view glyph, termui::Color glyph_color, std::string_view label, std::uint64_t value,
                bool is_reported, std::uint64_t window, termui::Color label_color, termui::Color value_color) {
  Line line;
  line.push(Span(" " + std::string(glyph) + " ", Style{}.with_fg(glyph_color)));
  line.push(Span(selection::pad_to_display_width(label, 20), Style{}.with_fg(label_color)));
  // Five spaces and the dash fill the same six columns as a right-aligned count, so "tokens" lines
  // up in both forms.
  std::string value_text = "     — tokens";
  if (is_reported) {
    const std::string count = context_bar::fmt_tokens(value);
    const double share = window == 0 ? 0.0 : double(value) * 100.0 / double(window);
    // The count is plain ASCII, so its byte size equals its width. 5'000 of 200'000 gives "  5.0K
    // tokens (2.5%)"; without a known window the share reads 0.0%.
    value_text = std::string(count.size() < 6 ? 6 - count.size() : 0, ' ') + context_bar::tokens_text(value) + " (" +
                 fixed(share, 1) + "%)";
  }
  line.push(Span(std::move(value_text), Style{}.with_fg(value_color)));
  return line;
}

// A mouse selection over the panel shows like one over the journal: the
// rows it covers restyled from their plain text.
void mark_selection(std::vector<Line>& lines, const selection::TextSelection& sel) {
  if (!sel.dragging && !sel.finished) return;
  // A drag can run upwards or to the left, so the two ends are put in reading order first. The
  // loop below relies on the first row not lying after the last.
  const bool anchor_first =
      sel.anchor_line < sel.head_line || (sel.anchor_line == sel.head_line && sel.anchor_col <= sel.head_col);
  const std::uint64_t first_row = anchor_first ? sel.anchor_line : sel.head_line;
  const std::uint64_t first_col = anchor_first ? sel.anchor_col : sel.head_col;
  const std::uint64_t last_row = anchor_first ? sel.head_line : sel.anchor_line;
  const std::uint64_t last_col = anchor_first ? sel.head_col : sel.anchor_col;
  // The selection may reach past the panel's last line, so the list size bounds the loop too.
  for (std::uint64_t row = first_row; row <= last_row && row < lines.size(); ++row) {
    const std::string text = lines[row].text();
    const std::size_t n = utf8::char_count(text);
    // Columns count characters, not bytes, and the end is exclusive. From row 2 column 5 to row 4
    // column 3, row 2 is marked from 5 to its end, row 3 whole, and row 4 on characters 0 to 2.
    const std::size_t from = row == first_row ? std::min<std::uint64_t>(first_col, n) : 0;
    const std::size_t to = row == last_row ? std::min<std::uint64_t>(last_col, n) : n;
    // A row the selection covers no character of keeps its own colours.
    if (from >= to) continue;
    lines[row] = render::style_journal_line(text, false, render::SelRange{from, to});
  }
}

}  // namespace

std::vector<Line> context_panel_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height) {
  const theme::Theme t = theme::theme();
  const model_route::RouteStatus& r = m.route;
  const Style body = Style{}.with_fg(t.slot(5));
  const Style muted = Style{}.with_fg(t.slot(7));
  const Style faint = Style{}.with_fg(t.slot(8));
  const Style on_bg = Style{}.with_bg(t.slot(0));

  const bool has_used = reported(r.ctx_used);
  const bool has_window = reported(r.ctx_window);
  const std::uint64_t used = has_used ? *r.ctx_used : 0;
  const std::uint64_t window = has_window ? *r.ctx_window : 0;
  // The counts are unsigned, so usage above the window must give zero here; a plain subtraction
  // would wrap to a huge number.
  const std::uint64_t headroom = has_window && window > used ? window - used : 0;
  const double share = has_used && has_window ? double(used) * 100.0 / double(window)
                       : r.ctx_pct            ? double(*r.ctx_pct)
                                              : 0.0;

  std::vector<Line> lines;
  lines.emplace_back(Span(" Context", body.bold()));

  // The meter accepts a used count of zero, so zeros are turned into absent values here. Otherwise
  // it would draw "0 / 200K" instead of leaving the row to the fallbacks.
  const std::optional<std::uint64_t> used_arg = has_used ? r.ctx_used : std::nullopt;
  const std::optional<std::uint64_t> window_arg = has_window ? r.ctx_window : std::nullopt;
  if (std::optional<Line> meter = context_bar::context_bar_line(used_arg, window_arg, m.context_meter_hovered, t)) {
    Line line;
    line.push(Span(" ", on_bg));
    for (Span& s : meter->spans) line.push(std::move(s));
    line.push(Span("  (" + fixed(share, 2) + "%)", on_bg.with_fg(t.slot(7))));
    lines.push_back(std::move(line));
  } else if (std::optional<Span> one = context_bar::header_context_cluster(m, m.context_meter_hovered)) {
    lines.emplace_back(std::move(*one));
  } else {
    lines.emplace_back(Span(" — / —  · no usage yet", faint));
  }

  if (const std::string combo = header_format::display_combo_label(r, 48); !combo.empty())
    lines.emplace_back(Span(" " + combo, muted));
  if (reported(r.input_tokens) && reported(r.output_tokens)) {
    lines.emplace_back(Span(" last turn · " + context_bar::fmt_tokens(*r.input_tokens) + "↑ " +
                                context_bar::fmt_tokens(*r.output_tokens) + "↓",
                            faint));
  }
  lines.emplace_back();

  // Each diamond takes two columns, its glyph and a space. A width of 40 gives 19 per row and 76
  // in all. Raising the width to at least 20 keeps the unsigned subtraction from wrapping, and the
  // clamp holds the row between 12 and 28.
  const std::size_t cols = std::clamp<std::size_t>((std::max<std::size_t>(width, 20) - 2) / 2, 12, 28);
  const std::size_t cells = 4 * cols;
  std::size_t filled = 0;
  if (window > 0 && used > 0) {
    // The product can exceed 64 bits for very large counts, hence the 128-bit type. 50'000 of
    // 200'000 over 76 cells fills 19, exactly the first of four rows.
    filled = static_cast<std::size_t>(
        std::min<unsigned __int128>(static_cast<unsigned __int128>(std::min(used, window)) * cells / window, cells));
  } else if (r.ctx_pct) {
    // With no usable counts the reported percentage fills the grid, capped at full when it is over
    // 100.
    filled = std::min<std::size_t>(std::size_t{*r.ctx_pct} * cells / 100, cells);
  }
  for (std::size_t row = 0; row < 4; ++row) {
    Line line;
    line.push(Span(" ", faint));
    for (std::size_t c = 0; c < cols; ++c) {
      // Cells are numbered along each row and then downwards, so the filled part grows like lines
      // of text.
      const bool full = row * cols + c < filled;
      line.push(Span(full ? "◆ " : "◇ ", full ? body : faint));
    }
    lines.push_back(std::move(line));
  }
  lines.emplace_back();

  // The first two legend rows repeat the glyphs and colours of the filled and empty grid cells, so
  // they must change together.
  lines.push_back(legend_row("◆", t.slot(5), "Current request", used, has_used, window, t.slot(5), t.slot(7)));
  lines.push_back(legend_row("◇", t.slot(8), "Context headroom", headroom, has_window, window, t.slot(5), t.slot(7)));
  lines.push_back(legend_row("·", termui::Color::rgb(160, 120, 220), "Latest output", r.output_tokens.value_or(0),
                             reported(r.output_tokens), window, t.slot(5), t.slot(7)));
  lines.emplace_back(Span(" ? Breakdown unavailable · provider reported request totals", faint));
  lines.emplace_back();
  if (has_window) lines.emplace_back(Span(" Context headroom · ~" + context_bar::tokens_text(headroom), faint));

  std::size_t users = 0;
  std::size_t tools = 0;
  for (const model::Block& b : m.blocks) {
    // Each comparison adds 0 or 1. These totals come from the blocks held in the model, not from
    // the reported usage.
    users += b.kind == model::BlockKind::User;
    tools += b.kind == model::BlockKind::Tool;
  }
  lines.emplace_back(
      Span(" Observed turns: " + std::to_string(users) + " · Tool calls: " + std::to_string(tools), faint));
  lines.emplace_back(Span(" click header tokens · Ctrl+X close", faint));

  // The inner minimum means the list can only shrink, and at least four lines survive however low
  // the panel is.
  lines.resize(std::min<std::size_t>(lines.size(), std::max<std::size_t>(height, 4)));
  // Selection rows index this list directly, so marking comes last, once the lines have their
  // final positions.
  mark_selection(lines, m.journal_selection);
  return lines;
}

}  // namespace context_panel
