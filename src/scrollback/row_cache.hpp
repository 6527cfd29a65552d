#pragma once
// The journal's rendered rows kept between frames, one run of rows per
// render-list entry, so a frame paints only the entries that changed and
// reads the rows it shows without a pass over the whole journal.
//
// What decides an entry's rows, and so the key:
// - the entry itself (`JournalContent` compared whole, block index aside,
//   which only labels the rows): every model fact a painter shows reaches
//   the rows through the entry — its text, selection, expansion, density,
//   liveness — so a painter that reads a new fact adds it to the entry;
// - the pass (`PassKey`): width and layout, animation settings and the
//   palette with its colour level; any change clears the cache;
// - nothing else, except for entries that pulse (`entry_animates`): their
//   rows follow the animation tick and their place, so they are painted
//   afresh on every pass and never reused; and entries painted with code
//   lines still plain while the highlighter works in the background: they
//   are painted again on every pass until their rows are highlighted.
// The cache holds the rows of the last pass's entries only, so it is
// bounded by the journal itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/types.hpp"
#include "termui/style.hpp"

namespace scrollback::row_cache {

// Everything of a pass that every entry's rows depend on.
struct PassKey {
  std::uint16_t wrap_width = 0;
  bool narrow = false;
  bool animate = false;
  bool running = false;
  bool thinking_live = false;
  float dim_accent = 0;
  std::uint32_t wave_rows = 0;
  std::array<termui::Color, theme::Theme::kSlots> palette{};
  std::uint8_t color_level = 0;

  // The key of a pass at `ctx` with the current palette.
  static PassKey of(const types::RenderCtx& ctx);
  friend bool operator==(const PassKey&, const PassKey&) = default;
};

class RowCache {
 public:
  // Brings the rows up to `entries` at `ctx`. Entries equal to one of the
  // last pass keep their rows; the others are painted.
  void update(std::vector<content::JournalContent> entries, const types::RenderCtx& ctx);

  // Rows of the last pass.
  std::size_t size() const { return starts_.empty() ? 0 : starts_.back(); }
  // Block index of row `row` (NO_BLOCK for spacers and past the end).
  std::size_t block_of(std::size_t row) const;
  // Rows [from, to), with their place and block index as of the last pass.
  std::vector<journal_wrap::JournalVisualLine> rows(std::size_t from, std::size_t to) const;
  std::vector<journal_wrap::JournalVisualLine> all() const { return rows(0, size()); }

  // Entries painted by the last update (for tests and benchmarks).
  std::size_t painted() const { return painted_; }

 private:
  struct Kept {
    content::JournalContent entry;
    std::vector<journal_wrap::JournalVisualLine> rows;  // places counted from 0 unless `animates`
    bool animates = false;
    bool plain = false;  // some code line waited for its highlight
  };

  // Index of the kept entry holding `row`.
  std::size_t entry_at(std::size_t row) const;

  std::optional<PassKey> key_;
  std::vector<Kept> kept_;
  std::vector<std::size_t> starts_;  // first row of each kept entry, then the total
  std::size_t painted_ = 0;
};

}  // namespace scrollback::row_cache
