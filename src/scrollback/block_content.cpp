/*
 * Turns one journal entry into styled lines, each with an optional background, and picks the
 * accent that goes with the entry. output and accent both switch on the entry's kind, so a change
 * to a kind usually concerns both. For tools, assistant text and system text, output calls helpers
 * that append to its vector, so the order of the appends is the order of the lines. The theme is
 * read anew on each call and no state is kept between calls. Within assistant text a fence state
 * passes from line to line, so the lines must be handled in order.
 */
#include "scrollback/block_content.hpp"

#include <string>
#include <string_view>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "journal/journal_format.hpp"
#include "render/markdown.hpp"
#include "render/render.hpp"
#include "render_blocks/shared.hpp"
#include "render_blocks/system.hpp"
#include "scrollback/code_paint.hpp"

namespace scrollback::block_content {
namespace {

using content::JournalContent;
using content::ToolFamily;
using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;
using types::BlockLine;
using Kind = JournalContent::Kind;
using render_blocks::shared::paint_scan_glyph_rest_split;

// Text that already starts with the marker is returned as it is, so selecting an entry never
// doubles it.
std::string with_marker(std::string_view text, bool selected) {
  if (!selected || text.starts_with("▸")) return std::string(text);
  return "▸ " + std::string(text);
}

BlockLine plain(std::string text, Color fg, std::optional<Color> background = std::nullopt) {
  return {Line(render_blocks::shared::span(std::move(text), fg)), background};
}

void details(std::vector<BlockLine>& out, const std::vector<std::string>& lines, Color fg) {
  for (const std::string& l : lines) out.push_back(plain("  " + l, fg));
}

// Families whose glyph takes the success colour when settled.
bool strong_family(ToolFamily f) { return f == ToolFamily::Edit || f == ToolFamily::Run || f == ToolFamily::Task; }

// Not the same split as strong_family: a settled edit has a glyph in the success colour but an
// accent in the warning colour.
Color family_accent(ToolFamily f, const theme::Theme& th) {
  switch (f) {
    case ToolFamily::Edit:
      return th.warn;
    case ToolFamily::Run:
    case ToolFamily::Task:
      return th.ok;
    case ToolFamily::Integration:
      return th.accent_alt;
    default:
      return th.detail;
  }
}

// White space counts as well, so in "▸ ◆ Explore" the run takes the marker, the glyph and both
// spaces, and the name starts at the E.
bool agent_status_glyph(std::string_view ch) {
  if (render_blocks::shared::is_spinner_frame(ch)) return true;
  if (strings::equals_any(ch, {"▸", "◆", "◇", "●", "│"})) return true;
  std::size_t i = 0;
  return utf8::is_white_space(utf8::decode(ch, i));
}

// "◆ Explore(find the parser)": the glyph run and the name in the agent's
// colour, the name bold, the parenthesised part muted.
Line agent_head(const std::string& label, bool failed, const theme::Theme& th) {
  std::string_view rest = label;
  // Advances by whole characters, since these glyphs take several bytes each.
  while (!rest.empty() && agent_status_glyph(render_blocks::shared::first_char(rest)))
    rest.remove_prefix(render_blocks::shared::first_char(rest).size());
  const std::string_view glyphs = std::string_view(label).substr(0, label.size() - rest.size());
  // Without a parenthesis `open` is npos, so the name takes all of the rest and no muted part is
  // added.
  const std::size_t open = rest.find('(');
  const std::string_view name = rest.substr(0, open);
  Color colour = th.error;
  if (!failed) {
    // Trimmed only for the colour lookup; the span keeps the name's own spaces. A label such as "◆
    // (x)" has no name, and its glyph falls back to the success colour.
    const std::string_view trimmed = utf8::trim(name);
    colour = trimmed.empty() ? th.ok : theme::Theme::agent_color(trimmed);
  }
  Line line;
  if (!glyphs.empty()) line.spans.push_back(render_blocks::shared::span(std::string(glyphs), colour));
  if (!name.empty()) line.spans.push_back(render_blocks::shared::bold_span(std::string(name), colour));
  if (open != std::string_view::npos)
    line.spans.push_back(render_blocks::shared::span(std::string(rest.substr(open)), th.muted));
  return line;
}

// One line of an edit's diff or a written file: the code highlighted in the
// file's language, added and removed lines on their bands behind their mark.
BlockLine edit_body_line(const std::string& line, const theme::Theme& th, std::optional<std::string_view> lang) {
  // The kind of line is judged without its indent, but the indent is still painted.
  const std::string_view t = utf8::trim_start(line);
  const auto banded = [&](Color fg, Color bg) -> BlockLine {
    // Counts the indent and the sign: "  +int x;" has 9 bytes, 7 without its indent, so mark is 9
    // - 7 + 1 = 3. The first 3 bytes are painted plainly and "int x;" goes to the highlighter,
    // which thus never sees the sign.
    const std::size_t mark = line.size() - t.size() + 1;
    Line out(Span(line.substr(0, mark), Style{}.with_fg(fg).with_bg(bg)));
    for (Span& s : code_paint::highlight_code_spans(std::string_view(line).substr(mark), th, bg, lang))
      out.spans.push_back(std::move(s));
    return {std::move(out), bg};
  };
  // Three signs are left out here so that a header such as "+++ b/main.cpp" reaches the accent
  // colour below instead of getting a band.
  if (t.starts_with("+") && !t.starts_with("+++")) return banded(th.diff_add_fg, th.diff_add_bg);
  if (t.starts_with("-") && !t.starts_with("---")) return banded(th.diff_del_fg, th.diff_del_bg);
  if (t.starts_with("@@") || t.starts_with("+++") || t.starts_with("---"))
    return {Line(Span(line, Style{}.with_fg(th.accent_alt).with_bg(th.bg))), std::nullopt};
  if (t.empty()) return {Line(Span(line, Style{}.with_bg(th.bg))), std::nullopt};
  if (t.starts_with("… +")) return {Line(Span(line, Style{}.with_fg(th.dim).with_bg(th.bg))), std::nullopt};
  Line out;
  for (Span& s : code_paint::highlight_code_spans(line, th, th.bg, lang)) out.spans.push_back(std::move(s));
  return {std::move(out), std::nullopt};
}

void tool_output(std::vector<BlockLine>& out, const JournalContent& e, const theme::Theme& th) {
  const std::string head = with_marker(e.head, e.selected);
  if (e.family == ToolFamily::Task) {
    out.push_back({agent_head(head, e.failed, th), std::nullopt});
  } else {
    // Failure outranks live, and live outranks the family, so a failed call shows the error colour
    // even while its live flag is set.
    const Color glyph = e.failed ? th.error : e.live ? th.accent : strong_family(e.family) ? th.ok : th.detail;
    out.push_back({paint_scan_glyph_rest_split(head, glyph, th.detail), std::nullopt});
  }
  switch (e.family) {
    case ToolFamily::Read: {
      // Uses the stored head, not the marked one, so selecting the entry cannot change how its
      // code is highlighted.
      const auto lang = code_paint::lang_from_path_or_spine(e.head);
      for (const std::string& l : e.lines) out.push_back({code_paint::paint_read_line_lang(l, th, lang), th.surface});
      break;
    }
    case ToolFamily::Run:
      for (const std::string& l : e.lines) {
        // Output of a failed run is painted in the error colour throughout, without shell
        // colouring or the surface background.
        if (e.failed) {
          out.push_back(plain(l, th.error));
        } else {
          out.push_back({code_paint::paint_shell_line(l, th), th.surface});
        }
      }
      break;
    case ToolFamily::Edit:
      for (const std::string& l : e.lines) out.push_back(edit_body_line(l, th, code_paint::lang_from_path_or_spine(e.head)));
      break;
    default:
      for (const std::string& l : e.lines) {
        // Judged line by line: in a call that did not fail, a line with "denied" takes the error
        // colour while its neighbours stay dim.
        const bool error = e.failed || strings::contains_any(l, {"error", "Error", "denied"});
        out.push_back(plain(l, error ? th.error : render_blocks::shared::legible(th.dim, th)));
      }
      break;
  }
}

void assistant_output(std::vector<BlockLine>& out, const JournalContent& e, const theme::Theme& th) {
  bool fence = false;
  for (std::size_t k = 0; k < e.lines.size(); ++k) {
    // Only the first line can carry the selection marker.
    const std::string text = k == 0 ? with_marker(e.lines[k], e.selected) : e.lines[k];
    const std::string_view t = utf8::trim(text);
    Line line;
    // Table rows go to the markdown styler too: the row dispatch would take
    // a box row ("│ ...") for tool output and show its inline markers, which
    // the table's column widths leave out.
    if (fence || markdown::is_fence_delimiter(utf8::trim_start(text)) || markdown::is_table_row(t)) {
      auto [styled, next] = markdown::style_markdown_line_state(text, fence);
      line = std::move(styled);
      // The state after this line decides how the next one is read, so no line may be skipped.
      fence = next;
    } else {
      line = render::style_journal_line(text, false, std::nullopt);
    }
    if (k == 0 && e.latest) {
      // Only spans without a colour of their own are filled in, so what the styler coloured in the
      // latest answer's first line is kept.
      for (Span& s : line.spans) {
        if (!s.style.fg) s.style.fg = th.fg;
      }
    }
    // `fence` already holds the state after this line, so a closing delimiter no longer counts as
    // inside. The delimiter test keeps it on the same surface as the block it ends.
    const bool code = fence || markdown::is_fence_delimiter(t) || markdown::is_table_row(t);
    out.push_back({std::move(line), code ? std::optional<Color>(th.surface) : std::nullopt});
  }
}

void system_output(std::vector<BlockLine>& out, const JournalContent& e, const theme::Theme& th) {
  for (std::size_t k = 0; k < e.lines.size(); ++k) {
    std::string text = k == 0 ? with_marker(e.lines[k], e.selected) : e.lines[k];
    // All lines of a recap share the surface background, so they read as one block, with the first
    // one muted as its heading.
    if (e.recap) {
      out.push_back(plain(std::move(text), k == 0 ? th.muted : th.fg_secondary, th.surface));
    } else {
      const bool brand = strings::contains(text, render_blocks::system::TAGLINE_BRAND) || text.starts_with("Ready");
      out.push_back(plain(std::move(text), brand ? th.heading : th.muted));
    }
  }
}

}  // namespace

// The lines are taken by value and moved out one by one; a caller that is done with its vector can
// move it in and avoid a copy.
std::vector<BlockLine> lines_to_output(std::vector<Line> lines) {
  std::vector<BlockLine> out;
  out.reserve(lines.size());
  for (Line& l : lines) out.push_back({std::move(l), std::nullopt});
  return out;
}

// The context is left unnamed because the lines depend on the entry and the theme alone. A live
// context therefore changes the accent but not the glyph colours here.
std::vector<BlockLine> output(const JournalContent& e, const types::EntryCtx&) {
  const theme::Theme th = theme::theme();
  std::vector<BlockLine> out;
  switch (e.kind) {
    case Kind::Spacer:
      // An empty line is still a line: the spacer yields one entry, not an empty result.
      out.push_back({Line(), std::nullopt});
      break;
    case Kind::GroupHead: {
      const bool strong = e.family == ToolFamily::Edit || e.family == ToolFamily::Run || e.family == ToolFamily::Task;
      const Color glyph = e.live ? th.accent : strong ? th.ok : th.detail;
      Line line = paint_scan_glyph_rest_split(with_marker(e.head, e.selection_inside), glyph, th.detail);
      // A collapsed group of five whose head is "Read files" ends in " ·5 ›". If the head has a
      // "+" or " more", the count is left out and only " ›" follows. An open group gets " ▾", and
      // a group of one gets nothing.
      if (e.member_count >= 2) {
        if (e.expanded) {
          line.spans.push_back(render_blocks::shared::span(" ▾", th.dim));
        } else if (strings::contains(e.head, "+") || strings::contains(e.head, " more")) {
          line.spans.push_back(render_blocks::shared::span(" ›", th.dim));
        } else {
          line.spans.push_back(render_blocks::shared::span(" ·" + std::to_string(e.member_count), th.dim));
          line.spans.push_back(render_blocks::shared::span(" ›", th.dim));
        }
      }
      out.push_back({std::move(line), std::nullopt});
      break;
    }
    case Kind::User: {
      // An empty prompt still shows its sign, which also keeps lines[0] below from being read on
      // an empty vector.
      if (e.lines.empty()) {
        out.push_back(plain("❯ ", th.fg_bright));
        break;
      }
      // Markers already in the text are stripped before the prompt prefix is added, and the
      // selection marker goes on last. In another order a marker could end up between the prefix
      // and the text.
      const std::string_view first = utf8::trim_start(strings::strip_prefix_run(e.lines[0], "▸"));
      const std::string head = with_marker(journal_format::with_user_prompt_prefix(first), e.selected);
      Style style = Style{}.with_fg(th.fg_bright);
      if (e.selected || e.active_intent) style = style.bold();
      out.push_back({Line(Span(head, style)), std::nullopt});
      for (std::size_t k = 1; k < e.lines.size(); ++k) out.push_back(plain(e.lines[k], th.fg_secondary));
      break;
    }
    case Kind::Assistant:
      assistant_output(out, e, th);
      break;
    case Kind::Thinking: {
      const Color glyph = e.live ? th.accent_dim : th.muted;
      const Color rest = e.live ? th.detail : th.dim;
      out.push_back({paint_scan_glyph_rest_split(with_marker(e.head, e.selected), glyph, rest), std::nullopt});
      // The details reuse the head's text colour, so both change together when the thinking
      // settles.
      details(out, e.lines, rest);
      break;
    }
    case Kind::Tool:
      tool_output(out, e, th);
      break;
    case Kind::Outcome: {
      // Only state 1 is a success; any other value is painted as an error, here and in accent.
      const bool ok = e.state == 1;
      out.push_back({paint_scan_glyph_rest_split(with_marker(e.head, e.selected), ok ? th.ok : th.error,
                                                 ok ? th.detail : th.muted),
                     std::nullopt});
      details(out, e.lines, th.dim);
      break;
    }
    case Kind::Permission:
      // An entry without lines adds nothing here, unlike an empty user prompt.
      for (std::size_t k = 0; k < e.lines.size(); ++k) {
        if (k == 0) {
          out.push_back(
              {Line(render_blocks::shared::bold_span(with_marker(e.lines[0], e.selected), th.warn)), std::nullopt});
        } else {
          out.push_back(plain(e.lines[k], th.detail));
        }
      }
      break;
    case Kind::Verify: {
      const Color glyph = e.state == 0 ? th.error : e.state == 1 ? th.ok : th.accent_alt;
      out.push_back({paint_scan_glyph_rest_split(with_marker(e.head, e.selected), glyph, th.detail), std::nullopt});
      details(out, e.lines, th.dim);
      break;
    }
    case Kind::System:
      system_output(out, e, th);
      break;
  }
  return out;
}

// An empty result means the entry has no accent. The second value is true only for live entries;
// thinking and tools also count as live through the context, while a group head looks only at its
// own flag.
std::optional<Accent> accent(const JournalContent& e, const types::EntryCtx& ctx) {
  const theme::Theme th = theme::theme();
  switch (e.kind) {
    case Kind::Spacer:
    case Kind::User:
      return std::nullopt;
    case Kind::GroupHead:
      if (e.live) return Accent{th.accent, true};
      return Accent{family_accent(e.family, th), false};
    case Kind::Assistant:
      return Accent{th.dim, false};
    case Kind::Thinking:
      return Accent{th.accent_dim, e.live || ctx.live};
    case Kind::Tool:
      // Tested before live, so a failed tool keeps its error accent even in a live context.
      if (e.failed) return Accent{th.error, false};
      if (e.live || ctx.live) return Accent{th.accent, true};
      return Accent{family_accent(e.family, th), false};
    case Kind::Outcome:
      return Accent{e.state == 1 ? th.ok : th.error, false};
    case Kind::Permission:
      return Accent{th.warn, false};
    case Kind::Verify:
      // States 0, 1 and 2 get the same colours as the glyph in output, so a new state needs a case
      // in both places.
      return Accent{e.state == 2 ? th.accent_alt : e.state == 1 ? th.ok : th.error, false};
    case Kind::System:
      if (e.recap) return Accent{th.muted, false};
      return std::nullopt;
  }
  // Each case above returns, so this line serves only a kind that has no case.
  return std::nullopt;
}

}  // namespace scrollback::block_content
