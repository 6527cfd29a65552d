// Journal entries to full-width screen rows: wrapping with a continuation
// indent, the gutter bar, framing blank rows, the live wave and the dimming
// of receded entries.

#include "scrollback/entry_renderer.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/scroll_input.hpp"
#include "render/animation.hpp"
#include "scrollback/block_content.hpp"
#include "scrollback/layout.hpp"
#include "termui/width.hpp"

namespace scrollback::types {

// The layout goes by the wider of the two widths, so a slim pane on a wide terminal keeps the
// normal one: 30 columns given on a terminal of 100 are not narrow, the pad is 2 and the wrap
// width 28. The pad is taken off only when `given` exceeds it, because a negative difference would
// turn into a huge unsigned width. The result is at least 8.
RenderCtx journal_render_ctx(std::uint16_t given, std::uint16_t terminal_width, bool compact_view) {
  const std::uint16_t widest = std::max(given, terminal_width);
  RenderCtx ctx;
  ctx.narrow = compact_view || widest < 40;
  const std::uint16_t pad = ctx.narrow || widest < 60 ? 1 : 2;
  ctx.wrap_width = std::max<std::uint16_t>(given > pad ? given - pad : 0, 8);
  return ctx;
}

// A wrap width of 78 leaves 74 columns of content in the normal layout and 76 in the narrow one,
// which has a shorter gutter and no margin.
std::uint16_t content_width(std::uint16_t wrap_width, bool narrow) {
  return layout::HorizontalLayout::for_narrow(narrow).content_width(wrap_width);
}

}  // namespace scrollback::types

namespace scrollback::entry_renderer {
namespace {

using content::JournalContent;
using journal_wrap::JournalVisualLine;
using layout::HorizontalLayout;
using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;
using types::BlockLine;
using Kind = JournalContent::Kind;

// One character of a line being wrapped.
struct Cell {
  std::uint32_t span = 0;  // index of the source span
  std::uint32_t from = 0;  // bytes in that span
  // 0 for the blanks of an expanded tab, which have no bytes to copy and are written from `width`
  // instead.
  std::uint32_t len = 0;
  std::uint16_t width = 1;
  bool space = false;
};

// Lines wrapped into rows. The cells are kept across lines to reuse memory.
class Wrapper {
 public:
  explicit Wrapper(std::size_t cw, const theme::Theme& palette)
      : cw_(std::max<std::size_t>(cw, 1)), palette_(palette) {}

  // Calls `emit(row_line, indent_chars)` for every row of `bl`.
  template <class Emit>
  void wrap(const BlockLine& bl, Emit&& emit) {
    // The cells refer to `bl.line` by span and byte offset, so `bl` must stay unchanged until its
    // last row is emitted.
    explode(bl.line);
    // A line that yields no cells still takes up one row.
    if (cells_.empty()) {
      emit(BlockLine{Line(), bl.background}, std::size_t{0});
      return;
    }
    std::size_t lead = 0;
    while (lead < cells_.size() && cells_[lead].space) ++lead;
    // Continuation indent: a "│" gutter keeps its column, else up to four
    // leading spaces, else two.
    std::string indent;
    // A line "  │ x" continues under "  │ ", six leading spaces continue under four, and no
    // leading space under two. The indent is never empty, so a continuation row always reports a
    // nonzero `indent_chars`, which `paint_entry` uses to tell it from a first row.
    if (lead < cells_.size() && cell_text(cells_[lead]) == "│") {
      indent.assign(lead, ' ');
      indent += "│ ";
    } else {
      indent.assign(lead > 0 ? std::min<std::size_t>(lead, 4) : 2, ' ');
    }
    // Columns decide how much still fits beside the indent, while callers are told its length in
    // characters.
    const std::size_t indent_width = selection::str_display_width(indent);
    const std::size_t indent_chars = utf8::char_count(indent);

    for (std::size_t start = 0; start < cells_.size();) {
      const std::size_t avail =
          std::max<std::size_t>(1, start > 0 ? (cw_ > indent_width ? cw_ - indent_width : 0) : cw_);
      // The first cell is taken whatever its width. Every row thus moves on by at least one cell,
      // and the loop ends even when a two-column character meets a single free column.
      std::size_t used = cells_[start].width;
      std::size_t i = start + 1;
      while (i < cells_.size() && used + cells_[i].width <= avail) used += cells_[i++].width;
      std::size_t end = i;
      // `i` is the first cell that does not fit. The row is cut after the last space before it, or
      // right at `i` if there is none: at 10 columns "read the file" is cut after "the ", and the
      // space stays on the first row. At 7 columns "one · two" is first cut after "· ", then moved
      // back two cells, so the rows hold "one " and "· two".
      if (i < cells_.size()) {
        end = std::max(start + 1, i);
        for (std::size_t j = i; j-- > start;) {
          if (cells_[j].space) {
            end = j + 1;
            break;
          }
        }
        // A " · " separator goes down with the part it introduces rather
        // than dangle at the end of the row.
        if (end >= start + 4 && cells_[end - 1].space && cell_text(cells_[end - 2]) == "·" && cells_[end - 3].space)
          end -= 2;
      }
      BlockLine row{Line(), bl.background};
      std::size_t width = 0;
      if (start > 0 && !indent.empty()) {
        row.line.spans.emplace_back(indent, Style{}.with_fg(palette_.dim));
        width += indent_width;
      }
      std::uint32_t prev = UINT32_MAX;
      // Without this flag the first content cell could merge into the indent span when both have
      // the same style and no link.
      bool started = false;  // a content span exists in this row
      for (std::size_t k = start; k < end; ++k) {
        if (cells_[k].span != prev) {
          const Span& src = line_->spans[cells_[k].span];
          prev = cells_[k].span;
          // Neighbouring source spans that agree in style and link become one span of the row.
          const bool merge =
              started && row.line.spans.back().style == src.style && row.line.spans.back().link == src.link;
          if (!merge) {
            Span piece(std::string(), src.style);
            piece.link = src.link;
            row.line.spans.push_back(std::move(piece));
            started = true;
          }
        }
        // A run of cells whose bytes lie side by side in one span: one append.
        std::size_t last = k;
        width += cells_[k].width;
        // A dropped control character leaves a gap in the byte offsets. The gap ends the run, so
        // the dropped bytes are not copied along with their neighbours.
        if (cells_[k].len > 0) {
          while (last + 1 < end && cells_[last + 1].span == cells_[k].span && cells_[last + 1].len > 0 &&
                 cells_[last + 1].from == cells_[last].from + cells_[last].len) {
            width += cells_[++last].width;
          }
          const std::string& text = line_->spans[cells_[k].span].content;
          row.line.spans.back().content.append(text, cells_[k].from,
                                               cells_[last].from + cells_[last].len - cells_[k].from);
        } else {
          append_cell(row.line.spans.back().content, cells_[k]);
        }
        k = last;
      }
      // Fills the row up to the content width so that the background does not stop at the last
      // character. `width` already includes the indent.
      if (bl.background && width < cw_)
        row.line.spans.emplace_back(std::string(cw_ - width, ' '), Style{}.with_bg(*bl.background));
      emit(std::move(row), start > 0 ? indent_chars : 0);
      start = end;
    }
  }

 private:
  std::string_view cell_text(const Cell& c) const {
    return std::string_view(line_->spans[c.span].content).substr(c.from, c.len);
  }

  void append_cell(std::string& out, const Cell& c) const {
    if (c.len == 0) {
      out.append(c.width, ' ');  // an expanded tab
    } else {
      out += cell_text(c);
    }
  }

  // Cells of the line's characters. Control characters never reach a row;
  // a tab becomes blank cells up to the next multiple of four columns.
  void explode(const Line& line) {
    line_ = &line;
    cells_.clear();
    // Counted across all spans, so tab stops are measured from the start of the line: a tab at
    // column 6 becomes two blanks, one at column 8 becomes four.
    std::size_t col = 0;
    for (std::uint32_t s = 0; s < line.spans.size(); ++s) {
      const std::string& text = line.spans[s].content;
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        const char32_t c = utf8::decode(text, i);
        if (c == U'\t') {
          const std::size_t n = 4 - col % 4;
          for (std::size_t k = 0; k < n; ++k) cells_.push_back({s, 0, 0, 1, true});
          col += n;
          continue;
        }
        if (termui::is_filtered(c)) continue;
        // A character that is kept takes up at least one column, even when its display width is 0.
        const auto w = static_cast<std::uint16_t>(std::max(1u, selection::char_display_width(c)));
        cells_.push_back(
            {s, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(i - from), w, utf8::is_white_space(c)});
        col += w;
      }
    }
  }

  std::size_t cw_;
  const theme::Theme& palette_;
  const Line* line_ = nullptr;
  std::vector<Cell> cells_;
};

struct RowParts {
  std::size_t block_index = content::NO_BLOCK;
  std::size_t row_index = 0;
  bool selected = false;
  HorizontalLayout layout;
  BlockLine line;                // one wrapped row
  std::size_t indent_chars = 0;  // continuation indent, 0 on a first row
  std::optional<Color> user_background;
  std::optional<block_content::Accent> accent;
  bool is_user = false;
  bool muted = false;
};

// One full-width row: gutter bar, gutter spaces, content and margin. The
// bar of a live accent while animating pulses where the row is drawn
// (`pulse_row`); here it takes the accent itself.
JournalVisualLine compose(const RowParts& p, const types::RenderCtx& ctx, const theme::Theme& th) {
  const HorizontalLayout& lay = p.layout;
  // The line's own background wins over the one of the user's prompt.
  const std::optional<Color> row_bg = p.line.background ? p.line.background : p.user_background;
  Span bar;
  if (!p.accent) {
    if (p.selected) {
      bar = Span("▌", Style{}.with_fg(th.border_focus));
      if (row_bg) bar.style.bg = row_bg;
    } else {
      bar = Span(" ");
      if (p.is_user && row_bg) bar.style.bg = row_bg;
    }
  } else {
    const Color a = p.accent->color;
    // A muted bar is blended with the background at 0.42 or more. An accent that is neither muted
    // nor live is blended at 0.18, and a live one keeps its full colour as the base for the pulse.
    if (p.muted) {
      bar = Span("❙", Style{}.with_fg(animation::blend_rgb(a, th.bg, std::max(ctx.dim_accent, 0.42f))));
    } else {
      const Color c = p.accent->live ? a : animation::blend_rgb(a, th.bg, 0.18f);
      bar = Span("┃", Style{}.with_fg(c));
      if (p.is_user && row_bg) bar.style.bg = row_bg;
      if (p.selected) bar.style = bar.style.bold();
    }
  }

  JournalVisualLine row;
  Line& line = row.line;
  line.spans.reserve(p.line.line.spans.size() + 3);
  // The order is fixed: the bar is span 0, the gutter span 1, and content starts at span 2.
  // `pulse_row` and the spinner search of the row cache count on these positions.
  line.spans.push_back(std::move(bar));
  Span gutter(std::string(lay.gutter, ' '));
  if (row_bg) gutter.style.bg = row_bg;
  line.spans.push_back(std::move(gutter));
  // Only the start of the content decides its first selectable column.
  std::string content_head;
  for (const Span& s : p.line.line.spans) {
    Span c = s;
    if (row_bg && !c.style.bg) c.style.bg = row_bg;
    // Stops growing once it holds 16 bytes, and one span adds at most 16, so it stays below 32
    // bytes however long the row is.
    if (content_head.size() < 16) content_head += s.content.substr(0, 16);
    line.spans.push_back(std::move(c));
  }
  if (lay.right > 0) {
    Span margin(std::string(lay.right, ' '));
    if (row_bg) margin.style.bg = row_bg;
    line.spans.push_back(std::move(margin));
  }

  if (p.selected) {
    // The selection colour fills a row only if neither the line nor the prompt brings a
    // background. Otherwise the selection shows in the bar alone.
    if (!p.line.background && !p.user_background) {
      for (Span& s : line.spans) {
        if (!s.style.bg) s.style.bg = th.selection_bg;
      }
    }
    Span& b = line.spans.front();
    const Color on = b.style.bg ? *b.style.bg : p.user_background ? *p.user_background : th.selection_bg;
    if (b.content == "┃" || b.content == "❙") {
      b = Span("┃", Style{}.with_fg(th.border_focus).with_bg(on).bold());
    } else if (utf8::trim(b.content).empty()) {
      b = Span("▎", Style{}.with_fg(th.border_focus).with_bg(on));
    }
  }

  // Joined after the bar has its final glyph, so `text` equals the span contents end to end. The
  // row cache turns a spinner in both places by byte offset, so the two must agree.
  for (const Span& s : line.spans) row.text += s.content;
  row.block_index = p.block_index;
  // An indent of two characters gives column 5 in the normal layout, 2 + 1 + 2. On a first row 0
  // stands for no continuation.
  row.continuation_col = p.indent_chars > 0 ? p.indent_chars + lay.left + lay.gutter : 0;
  row.content_col = scroll_input::content_col0(content_head, p.indent_chars) + lay.content_col0();
  row.row_index = p.row_index;
  row.selected = p.selected;
  return row;
}

// Entries set off by a blank row above and below in the normal layout.
bool framed(const JournalContent& e) {
  switch (e.kind) {
    case Kind::User:
    case Kind::Outcome:
    case Kind::Permission:
      return true;
    case Kind::Assistant:
      return e.latest;
    case Kind::System:
      return e.recap;
    default:
      return false;
  }
}

bool selected_of(const JournalContent& e) { return e.kind == Kind::GroupHead ? e.selection_inside : e.selected; }

bool stamp_like(std::string_view s) {
  // "9:41" passes by its colon and "9 PM" by its ending. Longer text with a colon passes too, and
  // is held back by the length limit in `dim_clock_stamp`.
  return (s.size() >= 4 && s.find(':') != std::string_view::npos) ||
         (s.size() >= 2 && (s.ends_with("AM") || s.ends_with("PM") || s.ends_with("am") || s.ends_with("pm")));
}

// A clock stamp at the end of a User or Assistant row in dim text. Only the
// stamp itself is restyled, so a prompt with a colon in it keeps its colour.
void dim_clock_stamp(Line& line, const theme::Theme& th) {
  if (line.spans.empty()) return;
  Span& last = line.spans.back();
  const std::string_view body = utf8::trim_end(last.content);
  const std::string_view trimmed = utf8::trim(body);
  // The candidate is what follows the last double space, or the whole span if there is none. In
  // "fix this  9:41" it is "9:41", and the text before it keeps its style. The limit of 8
  // characters still admits "12:41 PM".
  const std::size_t gap = body.rfind("  ");
  const std::string_view stamp = gap == std::string_view::npos ? trimmed : utf8::trim(body.substr(gap));
  if (stamp.empty() || !stamp_like(stamp) || utf8::char_count(stamp) > 8) return;
  const Style dim = Style{}.with_fg(th.dim).dim();
  if (stamp.size() == trimmed.size()) {
    last.style = dim;
    last.link.clear();
    return;
  }
  // `stamp` is a view into `last.content`, so its offset is the distance between the pointers. The
  // tail is copied before the resize cuts it off, and pushed last because growing the vector may
  // invalidate `last`.
  const std::size_t at = static_cast<std::size_t>(stamp.data() - last.content.data());
  Span tail(last.content.substr(at), dim);
  last.content.resize(at);
  line.spans.push_back(std::move(tail));
}

bool waves(const JournalContent& e, const types::RenderCtx& ctx) {
  if (!ctx.animate) return false;
  switch (e.kind) {
    case Kind::Tool:
      // Only the live run pulses: settled tool output is shown as it is.
      return e.live;
    case Kind::Thinking:
      // A settled thinking entry also waves while the pass itself has live thinking.
      return e.live || ctx.thinking_live;
    case Kind::GroupHead:
      return e.live;
    default:
      return false;
  }
}

types::EntryCtx entry_ctx(const JournalContent& e, const types::RenderCtx& ctx) {
  types::EntryCtx ectx;
  ectx.anim_tick = ctx.anim_tick;
  ectx.content_width = HorizontalLayout::for_narrow(ctx.narrow).content_width(ctx.wrap_width);
  ectx.selected = selected_of(e);
  ectx.narrow = ctx.narrow;
  ectx.live = (e.kind == Kind::GroupHead || e.kind == Kind::Thinking || e.kind == Kind::Tool) && e.live;
  // An outcome counts as failed for every state except 1.
  ectx.failed = (e.kind == Kind::Tool && e.failed) || (e.kind == Kind::Outcome && e.state != 1);
  ectx.earlier_turn = e.kind == Kind::Tool && e.muted;
  ectx.active_intent = e.kind == Kind::User && e.active_intent;
  return ectx;
}

}  // namespace

bool entry_animates(const JournalContent& e, const types::RenderCtx& ctx) {
  if (!ctx.animate || e.kind == Kind::Spacer) return false;
  if (waves(e, ctx)) return true;
  // Selection and muting are not considered here, so the answer can be yes for an entry whose bar
  // `paint_entry` leaves without a pulse.
  const std::optional<block_content::Accent> a = block_content::accent(e, entry_ctx(e, ctx));
  return a && a->live;
}

EntryRows paint_entry(const JournalContent& e, const types::RenderCtx& ctx, const theme::Theme& th,
                      const EntryRows* like) {
  EntryRows out;
  // Sets the row index anew even for a row taken over from `like`, whose old index may no longer
  // fit, and keeps `roles` in step with `rows`.
  auto add = [&out](JournalVisualLine row, RowRole role) {
    row.row_index = out.rows.size();
    out.rows.push_back(std::move(row));
    out.roles.push_back(role);
  };
  const HorizontalLayout lay = HorizontalLayout::for_narrow(ctx.narrow);
  // The strength of the dimming on muted rows: a `dim_accent` of 0.3 gives 0.42, and from 0.5
  // upward it stays at 0.62.
  const float m = std::clamp(ctx.dim_accent + 0.12f, 0.0f, 0.62f);
  RowParts base;
  base.block_index = e.block;
  base.layout = lay;
  if (e.kind == Kind::Spacer) {
    add(compose(base, ctx, th), RowRole::Frame);
    // A spacer has no lines, so only the closing end is stored. `line_rows` thus always has one
    // element more than `lines`.
    out.line_rows.push_back(out.rows.size());
    return out;
  }
  const types::EntryCtx ectx = entry_ctx(e, ctx);
  Wrapper wrapper(ectx.content_width, th);

  out.lines = block_content::output(e, ectx);
  base.accent = block_content::accent(e, ectx);
  base.selected = ectx.selected;
  base.is_user = e.kind == Kind::User;
  if (base.is_user) base.user_background = th.surface_hover;
  // A tool entry recedes unless selected. A group row recedes only when it is settled, collapsed
  // and does not contain the selection.
  base.muted = (e.kind == Kind::Tool && e.muted && !ectx.selected) ||
               (e.kind == Kind::GroupHead && !e.live && !e.selection_inside && !e.expanded);
  const bool frame = !ctx.narrow && framed(e);
  const bool stamps = e.kind == Kind::User || e.kind == Kind::Assistant;
  out.pulse.wave = waves(e, ctx);
  // A selected bar keeps the focus colour and a muted one its blend, so neither gets a pulse that
  // would overwrite its foreground.
  if (base.accent && base.accent->live && ctx.animate && !base.muted && !base.selected)
    out.pulse.bar = base.accent->color;

  if (frame) add(compose(base, ctx, th), RowRole::Frame);
  for (std::size_t li = 0; li < out.lines.size(); ++li) {
    const types::BlockLine& bl = out.lines[li];
    out.line_rows.push_back(out.rows.size());
    // Lines are compared at the same position, so if only the last of 40 lines grew, the rows of
    // 39 are copied and one line is wrapped. Copied rows still carry the block index of `like`;
    // the row cache sets the current one when it hands rows out.
    if (like && li < like->lines.size() && like->lines[li] == bl) {
      for (std::size_t r = like->line_rows[li]; r < like->line_rows[li + 1]; ++r) add(like->rows[r], like->roles[r]);
      continue;
    }
    wrapper.wrap(bl, [&](types::BlockLine&& piece, std::size_t indent_chars) {
      RowParts p = base;
      p.line = std::move(piece);
      p.indent_chars = indent_chars;
      const bool first = indent_chars == 0;
      const bool has_spans = !p.line.line.spans.empty();
      JournalVisualLine row = compose(p, ctx, th);
      if (stamps && first && has_spans) dim_clock_stamp(row.line, th);
      const bool pulses = out.pulse.wave && row.line.spans.size() >= 3;
      // Only the first row of a line is dimmed this way, and not when it pulses, since the wave
      // colours its content at drawing time.
      if (!pulses && base.muted && first && !base.selected && m > 0)
        row.line = animation::apply_muted_collapsed_line(std::move(row.line), th, m);
      ++out.wrapped;
      add(std::move(row), first ? RowRole::First : RowRole::Continuation);
    });
  }
  // The end of the last line must be stored before the lower framing row is added. Otherwise that
  // framing row would count as part of the line and be copied with it on a later repaint.
  out.line_rows.push_back(out.rows.size());
  if (frame) add(compose(base, ctx, th), RowRole::Frame);
  return out;
}

// Changes the row it is given, so a caller that keeps still rows for later ticks passes a copy, as
// `RowCache::rows` does. A first row at place 10 uses wave row 10, a continuation row there uses
// 12.
void pulse_row(JournalVisualLine& row, RowRole role, const Pulse& pulse, std::size_t place,
               const types::RenderCtx& ctx, const theme::Theme& th) {
  // Framing rows stay at the wave's start; continuation rows run two rows ahead.
  const std::uint64_t wave_row = role == RowRole::Frame ? 0 : role == RowRole::First ? place : place + 2;
  std::vector<Span>& spans = row.line.spans;
  // Framing rows take part in this too, so the bar of a framed entry pulses over its full height.
  if (pulse.bar && !spans.empty())
    spans.front().style.fg = animation::wave_accent_color(wave_row, ctx.anim_tick, ctx.wave_rows, *pulse.bar, th.bg);
  if (!pulse.wave || role == RowRole::Frame || spans.size() < 3) return;
  // Bar and gutter, then the content, then the margin where there is one.
  const std::size_t k = spans.size() > 3 && !ctx.narrow ? 1 : 0;
  // The range starts behind bar and gutter. In the normal layout a row of five spans passes spans
  // 2 and 3 and leaves out the margin.
  animation::apply_leading_wave_accent(spans, 2, spans.size() - k, wave_row, ctx.anim_tick, ctx.wave_rows, th);
}

void render_entry(const JournalContent& e, const types::RenderCtx& ctx, const theme::Theme& th, std::size_t place,
                  std::vector<JournalVisualLine>& rows) {
  // Paints without `like`, so every line is wrapped afresh. The steps below match those of
  // `RowCache::rows`, which draws from kept rows: index first, then pulse at the journal row. A
  // change to either belongs in both.
  EntryRows painted = paint_entry(e, ctx, th);
  for (std::size_t k = 0; k < painted.rows.size(); ++k) {
    JournalVisualLine& row = painted.rows[k];
    row.row_index = place + k;
    if (painted.pulse.any()) pulse_row(row, painted.roles[k], painted.pulse, place + k, ctx, th);
    rows.push_back(std::move(row));
  }
}

}  // namespace scrollback::entry_renderer
