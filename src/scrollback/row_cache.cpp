#include "scrollback/row_cache.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "config/theme_quantize.hpp"
#include "render_blocks/shared.hpp"
#include "scrollback/code_paint.hpp"

namespace scrollback::row_cache {
namespace {

using content::JournalContent;
using journal_wrap::JournalVisualLine;

// How far past the expected place a kept entry or run is looked for: far
// enough to step over the entries and spans of the blocks one pruning removes.
constexpr std::size_t kLookahead = 64;

// Equal apart from the block index, which only labels the rows.
bool same(const JournalContent& kept, JournalContent& fresh) {
  const std::size_t block = fresh.block;
  fresh.block = kept.block;
  const bool eq = kept == fresh;
  fresh.block = block;
  return eq;
}

// The entry without its head and lines: what the rows of its styled lines
// depend on besides the lines themselves.
JournalContent frame_of(const JournalContent& e) {
  JournalContent f = e;
  f.head.clear();
  f.lines.clear();
  return f;
}

// `fresh` equals `frame` apart from its block index, head and lines.
bool same_frame(const JournalContent& frame, JournalContent& fresh) {
  if (frame.kind != fresh.kind) return false;
  std::string head = std::exchange(fresh.head, {});
  std::vector<std::string> lines = std::exchange(fresh.lines, {});
  const std::size_t block = std::exchange(fresh.block, frame.block);
  const bool eq = frame == fresh;
  fresh.head = std::move(head);
  fresh.lines = std::move(lines);
  fresh.block = block;
  return eq;
}

// Every spinner frame is one glyph of the same byte length, so a row's
// spinner turns in place.
constexpr bool frames_alike() {
  for (const std::string_view f : model::SPINNER_FRAMES) {
    if (f.size() != model::SPINNER_FRAMES[0].size()) return false;
  }
  return true;
}
static_assert(frames_alike());

// A live entry's head starts with the spinner at the tick's frame: it is
// kept at the first frame, so the entry equals itself from tick to tick.
bool still_spinner(JournalContent& e) {
  const std::string_view first = model::SPINNER_FRAMES[0];
  if (!e.live || e.head.size() < first.size()) return false;
  if (!render_blocks::shared::is_spinner_frame(std::string_view(e.head).substr(0, first.size()))) return false;
  e.head.replace(0, first.size(), first);
  return true;
}

bool same_stamps(const std::vector<model::BlockStamp>& kept, const model::BlockList& blocks, const Span& s) {
  if (kept.size() != s.end - s.first) return false;
  for (std::size_t i = s.first; i < s.end; ++i) {
    if (kept[i - s.first] != blocks.stamp(i)) return false;
  }
  return true;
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

void RowCache::update(const model::BlockList& blocks, const std::vector<Span>& spans, const Same& same,
                      const Walk& walk, const types::RenderCtx& ctx) {
  const PassKey key = PassKey::of(ctx);
  if (key_ != key) {
    runs_.clear();
    key_ = key;
  }
  std::vector<Run> old = std::move(runs_);
  runs_.clear();
  runs_.reserve(spans.size());
  starts_.clear();
  starts_.reserve(spans.size() + 1);
  painted_ = 0;
  wrapped_ = 0;
  walked_ = 0;
  ctx_ = ctx;
  th_ = theme::theme();
  const theme::Theme& th = th_;

  std::size_t next = 0;  // where the next kept run is expected in `old`
  std::size_t total = 0;
  for (const Span& s : spans) {
    if (s.first >= s.end) continue;
    const bool newest = &s == &spans.back();
    // The run built last from the same first block, if any.
    const std::uint64_t uid = blocks.stamp(s.first).uid;
    Run* prior = nullptr;
    for (std::size_t k = next; k < old.size() && k < next + kLookahead; ++k) {
      if (!old[k].stamps.empty() && old[k].stamps.front().uid == uid) {
        prior = &old[k];
        next = k + 1;
        break;
      }
    }
    starts_.push_back(total);
    const auto keeps = [&](const Run& r) {
      return same.walk && !r.plain && ((r.settled && s.settled) || (newest && same.around)) &&
             same_stamps(r.stamps, blocks, s);
    };
    if (prior && keeps(*prior)) {
      Run& r = runs_.emplace_back(std::move(*prior));
      r.first = s.first;
      if (r.clocked && !same.clock) recard(r, walk, ctx, th);
    } else {
      Run r = build(walk.span(s), prior, ctx, th);
      ++walked_;
      r.stamps.reserve(s.end - s.first);
      for (std::size_t i = s.first; i < s.end; ++i) r.stamps.push_back(blocks.stamp(i));
      r.built_first = r.first = s.first;
      r.settled = s.settled;
      runs_.push_back(std::move(r));
    }
    total += runs_.back().starts.back();
  }
  starts_.push_back(total);
}

RowCache::Run RowCache::build(std::vector<JournalContent> entries, Run* old, const types::RenderCtx& ctx,
                              const theme::Theme& th) {
  Run r;
  r.kept.reserve(entries.size());
  r.starts.reserve(entries.size() + 1);
  std::size_t next = 0;  // where the next kept entry is expected in `old`
  std::size_t rows = 0;
  for (JournalContent& e : entries) {
    const bool spins = still_spinner(e);
    std::optional<std::size_t> hit;
    std::optional<std::size_t> like;  // the first live entry of the same frame, if no equal one
    if (old) {
      for (std::size_t k = next; k < old->kept.size() && k < next + kLookahead; ++k) {
        const Kept& o = old->kept[k];
        if (o.plain) continue;
        if (same(o.entry, e)) {
          hit = k;
          break;
        }
        if (!like && o.frame && same_frame(*o.frame, e)) like = k;
      }
    }
    r.starts.push_back(rows);
    if (hit) {
      Kept& k = r.kept.emplace_back(std::move(old->kept[*hit]));
      k.entry.block = e.block;
      next = *hit + 1;
    } else {
      // The next entry is looked for after this one's last paint, so each of
      // a row of live entries finds its own.
      if (like) next = *like + 1;
      r.kept.push_back(paint(std::move(e), like ? &old->kept[*like] : nullptr, spins, ctx, th));
    }
    const Kept& k = r.kept.back();
    r.plain = r.plain || k.plain;
    // A sub-agent's card follows the clock, not its block.
    r.clocked = r.clocked || k.entry.clocked;
    rows += k.painted.rows.size();
  }
  r.starts.push_back(rows);
  return r;
}

RowCache::Kept RowCache::paint(JournalContent e, const Kept* like, bool spins, const types::RenderCtx& ctx,
                               const theme::Theme& th) {
  const std::size_t plain_before = code_paint::plain_painted_lines();
  entry_renderer::EntryRows painted = entry_renderer::paint_entry(e, ctx, th, like ? &like->painted : nullptr);
  const bool plain = code_paint::plain_painted_lines() != plain_before;
  Kept k{std::move(e), std::move(painted), plain, std::nullopt, std::nullopt};
  if (spins) k.spinner = spinner_in(k.painted);
  // Only a live entry grows by deltas; the others need not keep their lines.
  if (k.entry.live) {
    k.frame = frame_of(k.entry);
  } else {
    k.painted.lines = {};
    k.painted.line_rows = {};
  }
  wrapped_ += k.painted.wrapped;
  ++painted_;
  return k;
}

void RowCache::recard(Run& run, const Walk& walk, const types::RenderCtx& ctx, const theme::Theme& th) {
  std::vector<std::size_t> at;
  std::vector<std::size_t> which;
  for (std::size_t k = 0; k < run.kept.size(); ++k) {
    if (!run.kept[k].entry.clocked) continue;
    at.push_back(block_index(run, run.kept[k]));
    which.push_back(k);
  }
  std::vector<std::optional<JournalContent>> cards = walk.cards(at);
  bool moved = false;
  for (std::size_t j = 0; j < cards.size(); ++j) {
    if (!cards[j]) continue;
    Kept& k = run.kept[which[j]];
    JournalContent& e = *cards[j];
    e.block = k.entry.block;  // counted from the span's first block as built
    const bool spins = still_spinner(e);
    if (same(k.entry, e)) continue;
    const bool alike = k.frame && same_frame(*k.frame, e);
    // Painted before `k` is replaced: its rows may be taken over.
    Kept fresh = paint(std::move(e), alike ? &k : nullptr, spins, ctx, th);
    k = std::move(fresh);
    run.plain = run.plain || k.plain;
    moved = true;
  }
  if (!moved) return;
  std::size_t rows = 0;
  for (std::size_t k = 0; k < run.kept.size(); ++k) {
    run.starts[k] = rows;
    rows += run.kept[k].painted.rows.size();
  }
  run.starts.back() = rows;
}

std::optional<RowCache::Spinner> RowCache::spinner_in(const entry_renderer::EntryRows& painted) {
  // The head is the entry's first line; its glyph run leads its first row's
  // content, after the gutter bar and the gutter.
  if (painted.line_rows.empty() || painted.line_rows.front() >= painted.rows.size()) return std::nullopt;
  const std::size_t at = painted.line_rows.front();
  const JournalVisualLine& row = painted.rows[at];
  const std::string_view first = model::SPINNER_FRAMES[0];
  const std::size_t text_byte = row.text.find(first);
  if (text_byte == std::string::npos) return std::nullopt;
  for (std::size_t s = 2; s < row.line.spans.size(); ++s) {
    const std::size_t byte = row.line.spans[s].content.find(first);
    if (byte != std::string::npos) return Spinner{at, s, byte, text_byte};
  }
  return std::nullopt;
}

void RowCache::turn(JournalVisualLine& row, const Spinner& at, std::uint64_t tick) {
  const std::string_view frame = model::spinner_glyph(tick);
  row.line.spans[at.span].content.replace(at.byte, frame.size(), frame);
  row.text.replace(at.text_byte, frame.size(), frame);
}

std::size_t RowCache::run_at(std::size_t row) const {
  // starts_ ends with the total, so the run is the last start at or before the row.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, row);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t RowCache::entry_at(const Run& run, std::size_t row) {
  const auto it = std::upper_bound(run.starts.begin(), run.starts.end() - 1, row);
  return static_cast<std::size_t>(it - run.starts.begin()) - 1;
}

std::size_t RowCache::block_index(const Run& run, const Kept& k) {
  if (k.entry.block == content::NO_BLOCK) return content::NO_BLOCK;
  return k.entry.block - run.built_first + run.first;
}

std::size_t RowCache::block_of(std::size_t row) const {
  if (row >= size()) return content::NO_BLOCK;
  const std::size_t ri = run_at(row);
  const Run& run = runs_[ri];
  return block_index(run, run.kept[entry_at(run, row - starts_[ri])]);
}

std::vector<JournalVisualLine> RowCache::rows(std::size_t from, std::size_t to) const {
  std::vector<JournalVisualLine> out;
  to = std::min(to, size());
  if (from >= to) return out;
  out.reserve(to - from);
  for (std::size_t ri = run_at(from); ri < runs_.size() && starts_[ri] < to; ++ri) {
    const Run& run = runs_[ri];
    const std::size_t base = starts_[ri];
    const std::size_t first = from > base ? entry_at(run, from - base) : 0;
    for (std::size_t i = first; i < run.kept.size() && base + run.starts[i] < to; ++i) {
      const Kept& k = run.kept[i];
      const std::size_t at = base + run.starts[i];
      const std::size_t a = std::max(from, at) - at;
      const std::size_t b = std::min(to, base + run.starts[i + 1]) - at;
      const std::size_t block = block_index(run, k);
      const entry_renderer::EntryRows& p = k.painted;
      for (std::size_t r = a; r < b; ++r) {
        JournalVisualLine& row = out.emplace_back(p.rows[r]);
        row.row_index = at + r;
        row.block_index = block;
        if (k.spinner && k.spinner->row == r) turn(row, *k.spinner, ctx_.anim_tick);
        if (p.pulse.any()) entry_renderer::pulse_row(row, p.roles[r], p.pulse, at + r, ctx_, th_);
      }
    }
  }
  return out;
}

}  // namespace scrollback::row_cache
