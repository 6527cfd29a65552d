/*
 * Lays loaded preferences over the application model: one that is set overwrites the model's
 * value, one that is unset leaves it alone, except for the layout overrides, which are assigned as
 * a group. Two settings also reach beyond the model, the theme through set_theme_name and
 * telemetry through the environment. Notes from loading end up in the status text.
 */
#include "config/pager_config.hpp"

#include <algorithm>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

namespace pager_config {

void apply_to_model(model::AppModel& m, const PagerConfig& config) {
  const UiPrefs& p = config.ui;
  // The preset goes first so the explicit preferences below win over it.
  if (p.density && !p.density->empty()) m.apply_density_preset(*p.density);
  if (p.compact) {
    // One preference drives both flags, and the user-set mark is copied only along with it.
    m.compact = *p.compact;
    m.tier_filter = *p.compact;
    m.compact_user_set = p.compact_user_set;
  }
  if (p.vim_mode) m.vim_mode = *p.vim_mode;
  if (p.multiline) m.multiline = *p.multiline;
  if (p.sticky_user_headers) m.sticky_user_headers = *p.sticky_user_headers;
  if (p.theme) theme::set_theme_name(*p.theme);
  if (p.shell_layout)
    if (auto layout = layout_metrics::parse_shell_layout(*p.shell_layout)) m.shell_layout = *layout;
  if (p.show_thinking) m.show_thinking = *p.show_thinking;
  if (p.show_timestamps) m.show_timestamps = *p.show_timestamps;
  if (p.page_flip_on_send) m.page_flip_on_send = *p.page_flip_on_send;
  if (p.show_timeline) m.show_timeline = *p.show_timeline;
  if (p.combine_queued_prompts) m.combine_queued = *p.combine_queued_prompts;
  // Clamped here whatever the source: 0 becomes 1 and 250 becomes 100.
  if (p.scroll_speed) m.scroll_speed = std::clamp<std::uint8_t>(*p.scroll_speed, 1, 100);
  if (p.scroll_mode) m.scroll_mode = *p.scroll_mode;
  if (p.scroll_lines) m.scroll_lines = std::clamp<std::uint8_t>(*p.scroll_lines, 1, 10);
  if (p.invert_scroll) m.invert_scroll = *p.invert_scroll;
  if (p.max_thoughts_width) m.max_thoughts_width = std::clamp<std::uint16_t>(*p.max_thoughts_width, 40, 240);
  if (p.telemetry) {
    m.telemetry = *p.telemetry;
    // Child processes read the preference from the environment.
    if (*p.telemetry)
      env::set("QUORLE_TELEMETRY", "1");
    else
      env::unset("QUORLE_TELEMETRY");
  }
  if (p.feedback) m.feedback = *p.feedback;
  // No presence test here: whatever these four hold replaces any earlier overrides.
  m.layout_overrides = {p.outer_hpad_left, p.outer_hpad_right, p.journal_prompt_gap, p.sticky_hpad};
  // A file skipped at start is said once, so a setting that "does nothing" has a reason.
  if (!config.notes.empty()) {
    // Cleared first so the notes replace older status text; without notes that text stays.
    m.status.clear();
    for (const auto& note : config.notes) strings::append_segment(m.status, note);
  }
}

}  // namespace pager_config
