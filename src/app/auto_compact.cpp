#include "app/auto_compact.hpp"

#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace app {

void apply_auto_compact_for_width(model::AppModel& m) {
  const bool nested = journal_format::is_nested_terminal();
  // A size of 0 is unknown and never counts as small.
  const bool narrow = m.width > 0 && m.width < 60;
  const bool very_narrow = m.width > 0 && m.width < 40;
  const bool short_ = m.height > 0 && m.height < 24;
  const bool very_short = m.height > 0 && m.height < 16;

  if (m.compact_user_set) {
    if (very_narrow || very_short) m.minimal = true;
    return;
  }
  if (very_narrow || very_short) {
    m.compact = true;
    m.tier_filter = true;
    if (!m.minimal) {
      m.minimal = true;
      m.shell_layout = layout_metrics::ShellLayout::Minimal;
      m.status = very_narrow && very_short ? "auto-minimal · narrow+short terminal"
                 : very_narrow             ? "auto-minimal · narrow terminal (<40 cols)"
                                           : "auto-minimal · short terminal (<16 rows)";
    }
    return;
  }
  if (narrow || short_ || nested) {
    if (!m.compact) {
      m.compact = true;
      m.status = narrow   ? "auto-compact · narrow terminal (<60 cols)"
                 : short_ ? "auto-compact · short terminal (<24 rows)"
                          : "auto-compact · nested terminal (tmux/screen)";
    }
    m.tier_filter = true;
  }
}

}  // namespace app
