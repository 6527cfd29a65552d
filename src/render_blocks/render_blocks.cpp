/*
 * Sorts a journal row by a ladder of text tests, from exact headings and status prefixes down to
 * looser words, with answer markdown as the fallback. Prefix tests look at the row without its
 * indent, while painters get the whole row so that the indent survives. Most tests live beside
 * their painters in the sibling namespaces, and the variant number is the contract between the
 * two.
 */
#include "render_blocks/render_blocks.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render/markdown.hpp"
#include "render_blocks/assistant.hpp"
#include "render_blocks/outcome.hpp"
#include "render_blocks/permission.hpp"
#include "render_blocks/plan.hpp"
#include "render_blocks/shared.hpp"
#include "render_blocks/system.hpp"
#include "render_blocks/thinking.hpp"
#include "render_blocks/tool.hpp"
#include "render_blocks/verify.hpp"

namespace render_blocks {
namespace {

using strings::contains;
using strings::starts_with_any;

termui::Line user_row(std::string_view row) {
  // One of these marks sends the prompt to the markdown styler, outside a fence; other prompts
  // stay one bold bright span.
  if (strings::contains_any(row, {"`", "**", "["}) || markdown::is_table_row(utf8::trim_start(row)))
    return markdown::style_markdown_line_state(row, false).first;
  return shared::one_span(std::string(row), termui::Style{}.with_fg(theme::theme().fg_bright).bold());
}

}  // namespace

termui::Line render_journal_line(std::string_view row) {
  const std::string_view t = utf8::trim_start(row);
  const std::string_view first = shared::first_char(t);
  const bool spinner = shared::is_spinner_frame(first);

  if (t.starts_with(system::TAGLINE_BRAND) || t.starts_with("Ready when")) return system::render(row, 0);
  // The mark may sit anywhere, so recap text that quotes a tool row or a diff is caught before
  // those tests see it.
  if (contains(row, system::RECAP_MARK)) return system::render(row, 8);
  if (system::is_recap_spine(t)) return system::render(row, 7);
  if (starts_with_any(t, {"── session", "── overview", "── Overview", "── Status", "── Permission", "── Parallel"}))
    return system::render(row, 1);
  // These two must precede the general "■" and "□" tests below, which would swallow them.
  if (starts_with_any(t, {"■ Delivery · FAILED", "□ blockers"})) return outcome::render(row, 0);
  if (t.starts_with("⚠ Decision ·")) return permission::render(row, 0);
  if (t.starts_with("⚠ Needs Input")) return permission::render(row, 1);
  if (t.starts_with("□ answer in panel")) return permission::render(row, 2);
  if (t.starts_with("■ Delivery · ok")) return outcome::render(row, 1);
  if (t.starts_with("□ verify ")) return verify::render(row, 0);
  if (t.starts_with("■")) return outcome::render(row, 2);
  if (t.starts_with("□")) return outcome::render(row, 3);
  // Sorts out running tools before the two spinner tests: "⠋ Run ls" is a tool row, while a bare
  // spinner falls through to the working indicator.
  if (tool::is_live_tool_row(t)) return tool::render(row, 5);
  if (spinner && (contains(t, "Thinking") || contains(t, "Thought"))) {
    const theme::Theme th = theme::theme();
    return shared::paint_scan_glyph_rest_split(std::string(row), th.accent, th.detail);
  }
  if (spinner || t.starts_with("● Working") || contains(t, "Working · turn")) return system::render(row, 2);
  if (outcome::is_outcome_receipt(t, row)) return outcome::render(row, 4);
  if (tool::is_tool_body_noise(t)) return tool::render(row, 6);
  if (tool::is_tool_result_body(t)) return tool::render(row, 7);
  // The enumerator's number serves as the painter's variant, so DiffClass values and the cases in
  // tool::render must change together.
  if (const tool::DiffClass d = tool::classify_diff_line(t); d != tool::DiffClass::None)
    return tool::render(row, static_cast<std::uint8_t>(d));
  if ((t.starts_with("… +") && (contains(t, "more") || t.ends_with("›"))) || t.starts_with("→ expand"))
    return system::render(row, 3);
  if (outcome::is_density_line(t)) return outcome::render(row, 5);
  if (outcome::is_field_label_line(t)) return outcome::render(row, 6);
  if (tool::is_agent_strip(row)) return tool::render(row, 8);
  if (contains(row, "verify ok") || contains(row, "◆ verify")) return verify::render(row, 1);
  if (contains(row, "⚠") || (contains(row, "●") && contains(row, "fail"))) return verify::render(row, 2);
  if (thinking::is_settled_thinking(t)) {
    const theme::Theme th = theme::theme();
    return shared::paint_scan_glyph_rest_split(std::string(row), th.muted, th.detail);
  }
  // The prompt mark counts anywhere in the row, but ">" must open it.
  if (contains(row, "❯") || t.starts_with(">")) return user_row(row);
  if (tool::is_tool_scan_line(t)) return tool::render(row, 9);
  if (starts_with_any(t, {"◼", "◻", "☑", "☐"})) return plan::render(row, 0);
  // Tool rows use the same diamonds and have been taken above, so the board test sees what is
  // left.
  if (plan::classify_board_marker(t) == 1) return plan::render(row, 1);
  if (t.starts_with("│")) return tool::render(row, 10);
  if (contains(row, "more ·")) return system::render(row, 4);
  if (system::is_system_notice(t)) return system::render(row, 5);
  if (system::is_fail_detail(row, t)) return system::render(row, 6);
  return assistant::render(row);
}

}  // namespace render_blocks
