#pragma once
// Journal entries to wrapped screen rows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/types.hpp"

namespace scrollback::entry_renderer {

// How an entry's rows pulse with the animation: the gutter bar in the wave
// colour of the live accent, the leading glyph of the content in the live
// wave. The wave depends on the tick and on the row's place in the journal,
// so rows are painted still and pulsed where they are drawn: a tick paints
// nothing again.
struct Pulse {
  std::optional<termui::Color> bar;  // the accent the gutter bar pulses from
  bool wave = false;                 // the content's leading glyph pulses
  bool any() const { return bar || wave; }
};

// Where a row stands in the wave: blank framing rows at its start, a line's
// first row at its place, continuation rows two rows further on.
enum class RowRole : std::uint8_t { Frame, First, Continuation };

// One entry's rows painted still, places counted from 0.
struct EntryRows {
  std::vector<journal_wrap::JournalVisualLine> rows;
  std::vector<RowRole> roles;  // one per row
  Pulse pulse;
  std::vector<scrollback::types::BlockLine> lines;  // the entry's styled lines before wrapping
  std::vector<std::size_t> line_rows;               // the first row of each line, then the end of the last
  std::size_t wrapped = 0;                          // rows wrapped afresh rather than taken over
};

// The rows of one entry: its styled lines wrapped to the content width,
// framed by the gutter bar in the entry's accent and dimmed when receded.
// `like`, painted at the same pass from an entry that equals `e` in all but
// its head, lines and block, gives its rows to every line equal to its own,
// so a streaming entry wraps only the lines a delta changed.
EntryRows paint_entry(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx,
                      const theme::Theme& th, const EntryRows* like = nullptr);

// Pulses a row painted by `paint_entry`, drawn at row `place` of the journal,
// at the tick of `ctx`.
void pulse_row(journal_wrap::JournalVisualLine& row, RowRole role, const Pulse& pulse, std::size_t place,
               const scrollback::types::RenderCtx& ctx, const theme::Theme& th);

// Appends the rows of one entry, painted and pulsed, the first of them at
// row `place` of the journal.
void render_entry(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx,
                  const theme::Theme& th, std::size_t place, std::vector<journal_wrap::JournalVisualLine>& rows);

// Whether the entry's rows pulse: they then depend on the animation tick and
// on their place in the journal, besides the entry and the pass.
bool entry_animates(const scrollback::content::JournalContent& e, const scrollback::types::RenderCtx& ctx);

}  // namespace scrollback::entry_renderer
