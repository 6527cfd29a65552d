#pragma once
// Journal entries to wrapped screen rows.

#include <vector>

#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/types.hpp"

namespace scrollback::entry_renderer {

// The rows of the entries at the context's width, top to bottom. Rows carry
// their plain text and block index; styling comes with the row painters.
std::vector<journal_wrap::JournalVisualLine> render_scrollback_typed(
    std::vector<scrollback::content::JournalContent> entries, const scrollback::types::RenderCtx& ctx);

}  // namespace scrollback::entry_renderer
