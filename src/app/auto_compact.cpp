/*
 * Switches compact, tier filter and minimal layout by terminal size, and remembers which of them
 * it switched itself. Each call first undoes what no longer applies and then applies the class
 * that fits: tiny, small or neither. The auto flags and the saved layout in the model link one
 * call to the next, so that a user's own choice is not undone.
 */
#include "app/auto_compact.hpp"

#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace app {
namespace {

// The rule's own words in the status line go with the state they named.
void forget_rule_status(model::AppModel& m, std::string_view prefix) {
  // Only a status with the rule's prefix is cleared; a message from elsewhere stays.
  if (m.status.starts_with(prefix)) m.status.clear();
}

void switch_compact_on(model::AppModel& m) {
  // The auto flag is set only if the filter was off, so one that was already on survives the later
  // undo.
  if (!m.tier_filter) {
    m.tier_filter = true;
    m.auto_tier_filter = true;
  }
}

}  // namespace

void apply_auto_compact_for_width(model::AppModel& m) {
  const bool nested = journal_format::is_nested_terminal();
  // A size of 0 is unknown and never counts as small.
  const bool narrow = m.width > 0 && m.width < 60;
  const bool very_narrow = m.width > 0 && m.width < 40;
  const bool short_ = m.height > 0 && m.height < 24;
  const bool very_short = m.height > 0 && m.height < 16;
  const bool tiny = very_narrow || very_short;
  const bool small = narrow || short_ || nested;

  // Grown out of a class: what the rule switched on goes off again, unless
  // someone chose another layout meanwhile.
  if (!tiny && m.auto_minimal_from) {
    m.minimal = false;
    // From 38 to 50 columns the layout comes back here, while compact stays on because the
    // terminal is still small.
    if (m.shell_layout == layout_metrics::ShellLayout::Minimal) m.shell_layout = *m.auto_minimal_from;
    m.auto_minimal_from.reset();
    forget_rule_status(m, "auto-minimal");
  }
  // Once the user has chosen, the rule gives up its claim and leaves the current values alone.
  if (m.compact_user_set) {
    m.auto_compact = false;
    m.auto_tier_filter = false;
  } else if (!tiny && !small && (m.auto_compact || m.auto_tier_filter)) {
    if (m.auto_compact) m.compact = false;
    if (m.auto_tier_filter) m.tier_filter = false;
    m.auto_compact = false;
    m.auto_tier_filter = false;
    forget_rule_status(m, "auto-compact");
  }

  if (m.compact_user_set) {
    if (tiny && !m.minimal) {
      m.minimal = true;
      // Here only the minimal flag changes and the layout stays, but saving it still lets the undo
      // above find its mark.
      m.auto_minimal_from = m.shell_layout;
    }
    return;
  }
  if (tiny) {
    if (!m.compact) {
      m.compact = true;
      m.auto_compact = true;
    }
    switch_compact_on(m);
    if (!m.minimal) {
      m.minimal = true;
      // Saved before the next line overwrites it.
      m.auto_minimal_from = m.shell_layout;
      m.shell_layout = layout_metrics::ShellLayout::Minimal;
      m.status = very_narrow && very_short ? "auto-minimal · narrow+short terminal"
                 : very_narrow             ? "auto-minimal · narrow terminal (<40 cols)"
                                           : "auto-minimal · short terminal (<16 rows)";
    }
    return;
  }
  if (small) {
    if (!m.compact) {
      m.compact = true;
      m.auto_compact = true;
      m.status = narrow   ? "auto-compact · narrow terminal (<60 cols)"
                 : short_ ? "auto-compact · short terminal (<24 rows)"
                          : "auto-compact · nested terminal (tmux/screen)";
    }
    switch_compact_on(m);
  }
}

}  // namespace app
