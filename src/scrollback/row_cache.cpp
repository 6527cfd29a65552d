#include "scrollback/row_cache.hpp"

#include <algorithm>

#include "config/theme_quantize.hpp"
#include "scrollback/code_paint.hpp"
#include "scrollback/entry_renderer.hpp"

namespace scrollback::row_cache {
namespace {

using content::JournalContent;
using journal_wrap::JournalVisualLine;

// How far past the expected place a kept entry is looked for: far enough to
// step over the entries of the blocks one pruning removes.
constexpr std::size_t kLookahead = 64;

// Equal apart from the block index, which only labels the rows.
bool same(const JournalContent& kept, JournalContent& fresh) {
  const std::size_t block = fresh.block;
  fresh.block = kept.block;
  const bool eq = kept == fresh;
  fresh.block = block;
  return eq;
}

}  // namespace

PassKey PassKey::of(const types::RenderCtx& ctx) {
  PassKey k;
  k.wrap_width = ctx.wrap_width;
  k.narrow = ctx.narrow;
  k.animate = ctx.animate;
  k.running = ctx.running;
  k.thinking_live = ctx.thinking_live;
  k.dim_accent = ctx.dim_accent;
  k.wave_rows = ctx.wave_rows;
  const theme::Theme th = theme::theme();
  for (std::size_t i = 0; i < k.palette.size(); ++i) k.palette[i] = th.slot(i);
  k.color_level = theme_quantize::color_level();
  return k;
}

void RowCache::update(std::vector<JournalContent> entries, const types::RenderCtx& ctx) {
  const PassKey key = PassKey::of(ctx);
  if (key_ != key) {
    kept_.clear();
    key_ = key;
  }
  std::vector<Kept> old = std::move(kept_);
  kept_.clear();
  kept_.reserve(entries.size());
  starts_.clear();
  starts_.reserve(entries.size() + 1);
  painted_ = 0;
  const theme::Theme th = theme::theme();

  std::size_t next = 0;  // where the next kept entry is expected in `old`
  std::size_t total = 0;
  for (JournalContent& e : entries) {
    const bool animates = entry_renderer::entry_animates(e, ctx);
    std::optional<std::size_t> hit;
    if (!animates) {
      for (std::size_t k = next; k < old.size() && k < next + kLookahead; ++k) {
        if (!old[k].animates && !old[k].plain && same(old[k].entry, e)) {
          hit = k;
          break;
        }
      }
    }
    starts_.push_back(total);
    if (hit) {
      Kept& k = kept_.emplace_back(std::move(old[*hit]));
      k.entry.block = e.block;
      next = *hit + 1;
    } else {
      Kept& k = kept_.emplace_back(Kept{std::move(e), {}, animates, false});
      // Pulsing rows are painted at their place; kept ones count from 0.
      const std::size_t plain_before = code_paint::plain_painted_lines();
      entry_renderer::render_entry(k.entry, ctx, th, animates ? total : 0, k.rows);
      k.plain = code_paint::plain_painted_lines() != plain_before;
      ++painted_;
    }
    total += kept_.back().rows.size();
  }
  starts_.push_back(total);
}

std::size_t RowCache::entry_at(std::size_t row) const {
  // starts_ ends with the total, so the entry is the last start at or before the row.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, row);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t RowCache::block_of(std::size_t row) const {
  if (row >= size()) return content::NO_BLOCK;
  return kept_[entry_at(row)].entry.block;
}

std::vector<JournalVisualLine> RowCache::rows(std::size_t from, std::size_t to) const {
  std::vector<JournalVisualLine> out;
  to = std::min(to, size());
  if (from >= to) return out;
  out.reserve(to - from);
  for (std::size_t i = entry_at(from); i < kept_.size() && starts_[i] < to; ++i) {
    const Kept& k = kept_[i];
    const std::size_t a = std::max(from, starts_[i]) - starts_[i];
    const std::size_t b = std::min(to, starts_[i + 1]) - starts_[i];
    for (std::size_t r = a; r < b; ++r) {
      JournalVisualLine& row = out.emplace_back(k.rows[r]);
      row.row_index = starts_[i] + r;
      row.block_index = k.entry.block;
    }
  }
  return out;
}

}  // namespace scrollback::row_cache
