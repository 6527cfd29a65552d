#pragma once
// The context meter: how much of the model's context window the session
// uses, as a label or a bar, with fallbacks for partial usage reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace context_bar {

// "999", "1.5K", "12K", "1.2M", "12M".
std::string fmt_tokens(std::uint64_t n);
// The count with its unit: "1 token", "950 tokens", "1.2K tokens".
std::string tokens_text(std::uint64_t n);
// Text colour of the meter at `percent` used, through its six-stop gradient.
termui::Color meter_color(double percent, const theme::Theme& palette);
// "used / window" in the meter colour, or (bar) cells and the percentage in
// the same columns; none without both counts or with a window of 0.
std::optional<termui::Line> context_bar_line(std::optional<std::uint64_t> used, std::optional<std::uint64_t> window,
                                             bool bar, const theme::Theme& palette);
// The meter as one span, falling back to token counts, the window alone or
// the reported percentage; none when nothing is reported.
std::optional<termui::Span> header_context_cluster(const model::AppModel& m, bool bar);
// The header's context chip.
std::vector<termui::Span> header_context_spans(const model::AppModel& m, bool bar);

}  // namespace context_bar
