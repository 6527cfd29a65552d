#pragma once
// Journal entries to wrapped screen rows.

#include <cstddef>
#include <optional>
#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/block_content.hpp"
#include "scrollback/content.hpp"
#include "scrollback/layout.hpp"
#include "scrollback/types.hpp"

namespace scrollback::entry_renderer {

// The rows of the entries at the context's width, top to bottom: every
// entry's styled lines wrapped to the content width, framed by the gutter
// bar in the entry's accent, the live ones pulsed and the receded ones
// dimmed. The frame drawer, the mouse, paging and the headless journal all
// use these rows.
std::vector<journal_wrap::JournalVisualLine> render_scrollback_typed(
    std::vector<scrollback::content::JournalContent> entries, const scrollback::types::RenderCtx& ctx);

// Appends the rows of one entry, the first of them at row `place` of the
// journal.
void render_entry(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx,
                  const theme::Theme& th, std::size_t place, std::vector<journal_wrap::JournalVisualLine>& rows);

// Whether the entry's rows pulse: they then depend on the animation tick and
// on their place in the journal, besides the entry and the pass.
bool entry_animates(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx);

struct RowParts {
  std::size_t block_index = scrollback::content::NO_BLOCK;
  std::size_t row_index = 0;
  bool selected = false;
  scrollback::layout::HorizontalLayout layout;
  scrollback::types::BlockLine line;  // one wrapped row
  std::size_t indent_chars = 0;       // continuation indent, 0 on a first row
  std::optional<termui::Color> user_background;
  std::optional<scrollback::block_content::Accent> accent;
  bool is_user = false;
  bool muted = false;
  std::uint64_t wave_row = 0;
};

// One full-width row: gutter bar, gutter spaces, content and margin.
journal_wrap::JournalVisualLine compose_row(const RowParts& parts, const scrollback::types::RenderCtx& ctx);

}  // namespace scrollback::entry_renderer
