#pragma once
// Text and layout of the resume picker's rows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selection {

// The picker's own status line: the footer already says it.
inline constexpr std::string_view kResumePickerStatus =
    "↑↓ nav · type to filter · / or Ctrl+/ search · f filter · enter · esc";

// The working project's name: the last non-empty component of `cwd`, "/"
// or "\" apart; empty when there is none.
std::string resume_own_project(std::string_view cwd);
// The project a row is listed under: its own, else (empty or "unknown") the
// working project `own`, else "—".
std::string resume_group_label(std::string_view project, std::string_view own);

struct ResumeRowText {
  std::string left;   // lead and cut title
  std::string right;  // badge, context, time
  std::size_t gap = 1;
};

// One row at `width` columns (16 at least): the context goes before the
// time when the right side does not fit, the badge is cut last.
ResumeRowText format_resume_list_row_with_ctx(std::string_view lead, std::string_view title, std::string_view source,
                                              std::string_view ctx, std::string_view when, std::size_t width);
// The preview on one line, indented by two, cut to the width; none when blank.
std::optional<std::string> format_resume_preview_line(std::string_view preview, std::size_t width);
// The first row to paint so that the selected row is whole and as low as the
// rows above it allow.
std::size_t resume_list_scroll_start(const std::vector<std::uint16_t>& heights, std::size_t selected,
                                     std::uint16_t viewport);

}  // namespace selection
