/*
 * Tries shapes in a fixed order and lets the first match win: style_tasks_pane_line settles
 * glyph-led heads and dimmed details itself, and whatever is left goes to row, which splits it
 * into separately coloured spans. The order matters because shapes overlap; a line with four
 * leading spaces also starts with two. Each result begins with one blank column, so lines of
 * different shapes stay aligned. Glyphs are matched as UTF-8 text, so the sizes and offsets here
 * count bytes, not columns.
 */
#include "tasks/tasks_pane_style.hpp"

#include <string>
#include <vector>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"

namespace tasks_pane_style {
namespace {

using strings::contains;
using strings::contains_any;
using strings::equals_any;
using termui::Span;
using termui::Style;

Style fg(const theme::Theme& t, std::size_t slot) { return Style{}.with_fg(t.slot(slot)); }

termui::Line one(std::string_view t, Style style) { return termui::Line(Span(" " + std::string(t), style)); }

// The first character of `s` ("" when empty).
std::string_view first_char(std::string_view s) {
  // decode moves `i` past one whole code point, so a three-byte glyph such as "●" comes back
  // complete. The result is a view into the caller's text.
  if (s.empty()) return {};
  std::size_t i = 0;
  utf8::decode(s, i);
  return s.substr(0, i);
}

bool spinner_glyph(std::string_view g) {
  return equals_any(g, {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏", "◦", "◌"});
}
// "●" marks a working card: it reads as live, never as failed.
bool idle_glyph(std::string_view g) { return equals_any(g, {"▶", "◇", "○", "·", "●"}); }

Style glyph_style(const theme::Theme& t, std::string_view w, std::string_view c, std::string_view glyph) {
  const auto idle_rule = [&] { return fg(t, idle_glyph(glyph) ? 10 : 7); };
  // The words are sought in the whole row, and their order ranks them: waiting for input beats
  // failure, which beats done. "✓ done" gets slot 12, but "✓ done, 1 running" skips the done rule
  // and, since "✓" is neither a spinner nor an idle glyph, ends at slot 7.
  if (contains_any(w, {"待输入", "needs input", "Needs input"}) || glyph == "⚠") return fg(t, 13).bold();
  if (contains_any(w, {"失败", "failed", "Failed"}) || c == "×") return fg(t, 14).bold();
  if ((contains_any(w, {"完成", "done", "Done"}) || glyph == "◆") && !contains(w, "running")) {
    if (!contains(w, "运行")) return fg(t, 12);
    return spinner_glyph(glyph) ? fg(t, 10) : idle_rule();
  }
  return spinner_glyph(glyph) ? fg(t, 10) : idle_rule();
}

termui::Line row(const theme::Theme& t, std::string_view line) {
  std::vector<Span> spans{Span(" ")};
  if (line.size() != 1) {
    // A deeper indent shrinks to two columns here. The trim leaves no leading space, so the " ›"
    // test below can match only a line indented by one.
    if (line.starts_with("  ")) {
      spans.emplace_back("  ");
      line = utf8::trim_start(line);
    }
    if (line.starts_with("›")) {
      spans.emplace_back("›", fg(t, 10).bold());
      line.remove_prefix(std::string_view("›").size());
    } else if (line.size() > 3 && line.starts_with(" ›")) {
      spans.emplace_back("›", fg(t, 10).bold());
      line.remove_prefix(std::string_view(" ›").size());
    }
  }
  const std::string_view w = utf8::trim_start(line);
  const std::string_view c = first_char(w);
  // With nothing after "›", a "·" is painted instead; it counts as idle and takes slot 10.
  const std::string_view glyph = c.empty() ? std::string_view("·") : c;
  const std::string_view rest = w.substr(c.size());
  const Style gs = glyph_style(t, w, c, glyph);
  spans.emplace_back(std::string(glyph), gs);
  // Splits at the first " — ", then the part before it at its first " · ". "● build · fix tests —
  // 2m" gives "●", " build", " · ", "fix tests", " — " and "2m"; later separators stay inside
  // their piece.
  const auto dash = rest.find(" — ");
  if (dash == std::string_view::npos) {
    spans.emplace_back(std::string(rest), fg(t, 5));
    return termui::Line(std::move(spans));
  }
  const std::string_view before = rest.substr(0, dash);
  const std::string_view after = rest.substr(dash + std::string_view(" — ").size());
  if (const auto dot = before.find(" · "); dot != std::string_view::npos) {
    spans.emplace_back(" " + std::string(utf8::trim_start(before.substr(0, dot))), fg(t, 8));
    spans.emplace_back(" · ", fg(t, 8));
    spans.emplace_back(std::string(before.substr(dot + std::string_view(" · ").size())), fg(t, 5));
  } else {
    spans.emplace_back(std::string(before), fg(t, 5));
  }
  spans.emplace_back(" — ", fg(t, 8));
  const bool loud = contains_any(after, {"Needs", "待输入", "Failed", "失败", "Stalled"});
  spans.emplace_back(std::string(after), fg(t, loud ? 13 : 7));
  return termui::Line(std::move(spans));
}

}  // namespace

termui::Line style_tasks_pane_line(std::string_view line) {
  const theme::Theme t = theme::theme();
  const std::string_view s = utf8::trim_end(line);
  const Style dim = fg(t, 7);
  if (s.empty()) return termui::Line(Span(" "));
  if (s.size() >= 3 && s.starts_with("■")) return one(s, fg(t, 10).bold());
  if (s.size() >= 3 && strings::starts_with_any(s, {"▾", "▸", "─"})) {
    // The most pressing state wins: "▾ done 3 · 1 failed" takes slot 14, not 12. A head with none
    // of these words keeps slot 8.
    std::size_t slot = 8;
    if (contains_any(s, {"failed", "失败"}))
      slot = 14;
    else if (contains_any(s, {"need input", "attention", "待输入", "需关注", "open", "未完成"}))
      slot = 13;
    else if (contains_any(s, {"done", "已完成"}))
      slot = 12;
    else if (contains_any(s, {"running", "进行中"}))
      slot = 10;
    return one(s, fg(t, slot).bold());
  }
  if (s.size() >= 3 && s.starts_with("◆")) {
    const bool loud = contains_any(s, {"待输入", "need input", "Needs", "blocked", "FAILED", "失败"});
    return one(s, fg(t, loud ? 13 : 5).bold());
  }
  if (s.size() > 3 && s.starts_with("    ")) return one(s, dim);
  if (const std::string_view lead = utf8::trim_start(s); lead.size() >= 3 && lead.starts_with("│")) return one(s, dim);
  if (s.size() > 1 && s.starts_with("  ")) {
    const std::string_view lead = utf8::trim_start(s);
    if ((lead.size() >= 4 && lead.starts_with("goal")) || (lead.size() >= 6 && lead.starts_with("目标")) ||
        strings::starts_with_any(lead, {"…", "..."}))
      return one(s, dim);
  }
  if (s.size() >= 5 && strings::starts_with_any(s, {"  ◆", "  ◇"})) {
    const Style warn = fg(t, contains_any(s, {"failed", "失败", "degraded"}) ? 13 : 5);
    const auto dash = s.find(" — ");
    if (dash == std::string_view::npos) return one(s, warn);
    return termui::Line(std::vector<Span>{Span(" "), Span(std::string(s.substr(0, dash)), warn), Span(" — ", fg(t, 8)),
                                          Span(std::string(s.substr(dash + std::string_view(" — ").size())), dim)});
  }
  return row(t, s);
}

}  // namespace tasks_pane_style
