#pragma once
// The journal's rendered rows kept between frames, so a frame paints only
// the entries that changed and reads the rows it shows without a pass over
// the whole journal.
//
// The render list is built in spans, runs of blocks whose entries come from
// those blocks alone (a turn: the walk's groups and spacing never cross a
// prompt). A span's entries and rows are kept under the stamps of its blocks:
// - a span whose stamps, walk settings and pass are those of the last pass
//   keeps its entries and rows without a walk when it is settled
//   (`Span::settled`: nothing near it that the walk reads besides its
//   blocks, such as the selection, the tail or the current turn) and was so
//   when walked, or when it is the newest span and what its walk reads
//   around its blocks is as it was (`Same::around`); either way not while
//   some entry of it waits for its highlight. Where the task clock moved
//   (`Same::clock`), the sub-agent cards of a kept span are made again on
//   their own (`Walk::cards`) and only those whose text changed are painted.
//   So a tick walks nothing, however many live entries there are;
// - any other span is walked again, and its entries equal to one of the last
//   pass (`JournalContent` compared whole, block index aside) keep their rows.
// What decides an entry's rows is the entry itself and the pass (`PassKey`:
// width and layout, animation settings, the palette with its colour level);
// any change of the pass clears the cache. Rows are kept still: entries that
// pulse (`entry_animates`) are pulsed at their place and the tick as rows
// are read, so a tick paints nothing; a live entry's spinner is painted at
// its first frame and turned as rows are read, so a turn of it paints
// nothing either. A live entry that changed in its head or some lines (a
// delta) takes over the rows of its unchanged lines from its last paint.
// Entries painted with code lines still plain while the highlighter works
// in the background are painted again on every pass until their rows are
// highlighted. The cache holds the last pass's spans only, so
// it is bounded by the journal itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "config/theme.hpp"
#include "model/block.hpp"
#include "render/journal_wrap.hpp"
#include "scrollback/content.hpp"
#include "scrollback/entry_renderer.hpp"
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

// Blocks [first, end) of the journal, built into entries on their own.
struct Span {
  std::size_t first = 0;
  std::size_t end = 0;
  bool settled = false;  // its entries depend on its blocks and the walk settings alone
};

// What the walk reads besides the blocks, compared with the last pass.
struct Same {
  bool walk = false;    // the walk settings
  bool around = false;  // what the newest span's walk reads around its blocks
  bool clock = false;   // what a task card reads of the clock and its task row
};

// How the entries are made.
struct Walk {
  // The entries of one span, with block indexes into the journal.
  std::function<std::vector<content::JournalContent>(const Span&)> span;
  // The sub-agent card of each of the given blocks, as a walk makes it;
  // none where it reads nothing that changed since the last pass.
  std::function<std::vector<std::optional<content::JournalContent>>(const std::vector<std::size_t>&)> cards;
};

class RowCache {
 public:
  // Brings the rows up to the journal `blocks`, cut into `spans` (in order,
  // covering it), at `ctx`; `same` says what the walk reads is as in the
  // last pass.
  void update(const model::BlockList& blocks, const std::vector<Span>& spans, const Same& same, const Walk& walk,
              const types::RenderCtx& ctx);

  // Rows of the last pass.
  std::size_t size() const { return starts_.empty() ? 0 : starts_.back(); }
  // Block index of row `row` (NO_BLOCK for spacers and past the end).
  std::size_t block_of(std::size_t row) const;
  // Rows [from, to), with their place and block index as of the last pass.
  std::vector<journal_wrap::JournalVisualLine> rows(std::size_t from, std::size_t to) const;
  std::vector<journal_wrap::JournalVisualLine> all() const { return rows(0, size()); }

  // Entries painted, rows wrapped and spans walked by the last update (for
  // tests and benchmarks).
  std::size_t painted() const { return painted_; }
  std::size_t wrapped() const { return wrapped_; }
  std::size_t walked() const { return walked_; }

 private:
  // Where a live entry's spinner stands in its rows.
  struct Spinner {
    std::size_t row = 0;
    std::size_t span = 0;
    std::size_t byte = 0;       // in the span
    std::size_t text_byte = 0;  // in the row's text
  };
  struct Kept {
    content::JournalContent entry;                 // block index as built; a spinner at its first frame
    entry_renderer::EntryRows painted;             // still, places counted from 0; lines kept while live
    bool plain = false;                            // some code line waited for its highlight
    std::optional<content::JournalContent> frame;  // of a live entry: `entry` without head and lines
    std::optional<Spinner> spinner;
  };
  struct Run {
    std::vector<model::BlockStamp> stamps;  // of the span's blocks when built
    std::size_t built_first = 0;            // the span's first block when built
    std::size_t first = 0;                  // ... as of the last pass
    bool settled = false;                   // walked while settled
    bool plain = false;                     // some entry waits for its highlight
    bool clocked = false;                   // some entry is a sub-agent card
    std::vector<Kept> kept;
    std::vector<std::size_t> starts;  // first row of each entry within the run, then its rows
  };

  // The run of the walked `entries`, reusing the rows of equal entries in `old`.
  Run build(std::vector<content::JournalContent> entries, Run* old, const types::RenderCtx& ctx,
            const theme::Theme& th);
  // The kept entry of `e`, painted with the rows of `like` where its lines
  // are those of `like`; `spins` says its head starts with the spinner.
  Kept paint(content::JournalContent e, const Kept* like, bool spins, const types::RenderCtx& ctx,
             const theme::Theme& th);
  // Makes the sub-agent cards of `run`, kept but for the clock, again and
  // paints those that changed.
  void recard(Run& run, const Walk& walk, const types::RenderCtx& ctx, const theme::Theme& th);
  // Where the spinner of a live entry's head stands in its rows.
  static std::optional<Spinner> spinner_in(const entry_renderer::EntryRows& painted);
  // Sets the spinner of `row` to the frame of `tick`.
  static void turn(journal_wrap::JournalVisualLine& row, const Spinner& at, std::uint64_t tick);
  // Index of the run holding `row`; the entry of `run` holding `row`.
  std::size_t run_at(std::size_t row) const;
  static std::size_t entry_at(const Run& run, std::size_t row);
  static std::size_t block_index(const Run& run, const Kept& k);

  std::optional<PassKey> key_;
  types::RenderCtx ctx_;  // of the last pass: its tick pulses the rows read
  theme::Theme th_;
  std::vector<Run> runs_;
  std::vector<std::size_t> starts_;  // first row of each run, then the total
  std::size_t painted_ = 0;
  std::size_t wrapped_ = 0;
  std::size_t walked_ = 0;
};

}  // namespace scrollback::row_cache
