#pragma once
// Journal entries to wrapped screen rows.

#include <cstddef>
#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/types.hpp"

namespace scrollback::entry_renderer {

// Appends the rows of one entry, the first of them at row `place` of the
// journal: its styled lines wrapped to the content width, framed by the
// gutter bar in the entry's accent, pulsed when live and dimmed when receded.
// The row cache paints every entry of the journal with it.
void render_entry(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx,
                  const theme::Theme& th, std::size_t place, std::vector<journal_wrap::JournalVisualLine>& rows);

// Whether the entry's rows pulse: they then depend on the animation tick and
// on their place in the journal, besides the entry and the pass.
bool entry_animates(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx);

}  // namespace scrollback::entry_renderer
