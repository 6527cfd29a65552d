#pragma once
// Journal entries painted into rows one after another, as the row cache
// paints the entries of a pass.

#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/entry_renderer.hpp"
#include "scrollback/types.hpp"

namespace test_support {

inline std::vector<journal_wrap::JournalVisualLine> entry_rows(
    const std::vector<scrollback::content::JournalContent>& entries, const scrollback::types::RenderCtx& ctx) {
  const theme::Theme th = theme::theme();
  std::vector<journal_wrap::JournalVisualLine> rows;
  for (const auto& e : entries) scrollback::entry_renderer::render_entry(e, ctx, th, rows.size(), rows);
  return rows;
}

}  // namespace test_support
