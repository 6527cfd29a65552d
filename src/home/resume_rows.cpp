/*
 * Turns a stored session into the strings and measurements of a picker row, without painting
 * anything. The row formatter builds the right side first, from the source badge, context and
 * time, and gives the title what remains; the preview formatter makes the line that goes with it.
 * Widths are counted in display columns, not bytes. The scroll function works apart from the text,
 * on row heights alone.
 */
#include "home/resume_rows.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "home/resume_source_badge.hpp"

namespace selection {
namespace {

// Subtracts without unsigned wrap-around and never goes below `floor`: (40, 13, 10) gives 27, (16,
// 20, 4) gives 4.
std::size_t at_least(std::size_t a, std::size_t b, std::size_t floor) { return std::max(a > b ? a - b : 0, floor); }

std::string join_two(std::string a, std::string_view b) {
  if (!b.empty()) a += "  " + std::string(b);
  return a;
}

}  // namespace

std::string resume_own_project(std::string_view cwd) {
  while (!cwd.empty() && (cwd.back() == '/' || cwd.back() == '\\')) cwd.remove_suffix(1);
  // With trailing separators gone, "/home/me/app//" ends in "app"; a bare "/" has become empty and
  // stays so.
  const auto cut = cwd.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? cwd : cwd.substr(cut + 1));
}

std::string resume_group_label(std::string_view project, std::string_view own) {
  const std::string_view p = utf8::trim(project);
  // The comparison ignores ASCII case, so "Unknown" also falls back to `own`.
  if (p.empty() || utf8::ascii_lower(p) == "unknown") return own.empty() ? std::string("—") : std::string(own);
  return std::string(p);
}

ResumeRowText format_resume_list_row_with_ctx(std::string_view lead, std::string_view title, std::string_view source,
                                              std::string_view ctx, std::string_view when, std::size_t width) {
  const std::size_t n = std::max<std::size_t>(width, 16);
  const std::string badge = resume_source_badge(source);
  const std::string_view c = utf8::trim(ctx);
  const std::string_view w = utf8::trim(when);
  std::string right = join_two(join_two(badge, c), w);
  const std::size_t lead_w = str_display_width(lead);
  // Eleven columns are held back: ten for the title and one for the gap. At width 40 with a lead
  // of 2 the right side may take 27; if it does, title_room below comes to 40 - 29 - 1 = 10.
  const std::size_t room = at_least(n, lead_w + 11, 10);
  if (str_display_width(right) > room) {
    right = join_two(badge, w);
    if (str_display_width(right) > room) right = truncate_to_display_width(right, room);
  }
  const std::size_t right_w = str_display_width(right);
  const std::size_t title_room = at_least(n, lead_w + right_w + 1, 4);
  std::string left = std::string(lead) + truncate_to_display_width(title, title_room);
  // Measured from the title as cut, so a short title widens the gap and the right side still ends
  // at the edge.
  const std::size_t gap = at_least(n, str_display_width(left) + right_w, 1);
  return {std::move(left), std::move(right), gap};
}

std::optional<std::string> format_resume_preview_line(std::string_view preview, std::size_t width) {
  const std::string text = strings::collapse_white_space(preview);
  const std::string_view t = utf8::trim(text);
  if (t.empty()) return std::nullopt;
  // The two subtracted columns are the indent. Raising the width to 8 first keeps the subtraction
  // from wrapping and leaves the text at least 6.
  return "  " + truncate_to_display_width(t, std::max<std::size_t>(width, 8) - 2);
}

std::size_t resume_list_scroll_start(const std::vector<std::uint16_t>& heights, std::size_t selected,
                                     std::uint16_t viewport) {
  const std::size_t n = heights.size();
  if (n == 0 || viewport == 0) return 0;
  const std::size_t s = std::min(selected, n - 1);
  // A row of height 0 counts as one line.
  const auto h = [&](std::size_t i) -> std::uint32_t { return std::max<std::uint16_t>(heights[i], 1); };
  std::uint32_t total = 0;
  // Capping after every addition keeps the sum from overflowing, however many rows there are.
  for (std::size_t i = 0; i < n; ++i) total = std::min<std::uint32_t>(total + h(i), 65535);
  if (total <= viewport) return 0;
  // Walk up from the selected row while the rows still fit.
  std::uint32_t sum = h(s);
  // A selected row taller than the viewport starts at the top, so its first lines show.
  if (sum > viewport) return s;
  std::size_t r = s;
  while (r > 0 && sum + h(r - 1) <= viewport) sum += h(--r);
  // Heights 1, 2, 1, 3 with row 3 selected and a viewport of 5: row 3 takes 3, row 2 makes 4, row
  // 1 would make 6, so painting starts at row 2.
  return r;
}

}  // namespace selection
