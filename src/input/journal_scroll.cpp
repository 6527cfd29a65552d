/*
 * Moves the journal view by rows, wheel notches, a held drag or whole pages, all on the shared
 * AppModel. The scroll position counts rows up from the newest one, so 0 is the live tail, while
 * the viewport's first_line counts down from the oldest; both are written together with
 * follow_tail. Wheel and drag input end in scroll_rows, which relies on the height and line count
 * already in the viewport. Paging lays the rows out again and does its own clamping. A wheel step
 * also sets the time before which glide_tick does nothing.
 */
#include "input/journal_scroll.hpp"

#include <algorithm>
#include <string>

#include "model/model.hpp"

namespace journal_scroll {
namespace {

// Offsets are clamped to this before the cast to uint16_t; without it 65536 would wrap to 0 and
// jump to the tail.
constexpr std::uint64_t kMaxOffset = 65535;

std::uint16_t step_for(std::uint32_t distance) {
  if (distance < 3) return 1;
  if (distance < 6) return 2;
  if (distance < 11) return 3;
  return 5;
}

}  // namespace

// With 100 lines, a height of 20 and the tail followed, rows = 3 gives offset 3 and first_line 77.
// If everything fits, the offset and first_line become 0 and the tail is followed.
void scroll_rows(model::AppModel& m, std::int64_t rows, std::uint16_t min_height) {
  selection::JournalViewport& v = m.journal_viewport;
  const std::uint64_t h = std::max<std::uint64_t>(v.height, min_height);
  const std::uint64_t total = v.line_count;
  const std::uint64_t most = total > h ? total - h : 0;
  const std::uint64_t cap = std::min(most, kMaxOffset);
  const bool scrollable = total > h;
  // While the tail is followed the stored offset is ignored, so a stale value cannot shift the
  // start.
  const std::uint64_t current = scrollable && !m.follow_tail ? std::min<std::uint64_t>(m.journal_scroll, cap) : 0;
  std::uint64_t next = 0;
  if (rows >= 0) {
    next =
        std::min<std::uint64_t>(current + static_cast<std::uint64_t>(std::min<std::int64_t>(rows, 65535)), kMaxOffset);
  } else {
    // Negating INT64_MIN would overflow, so it is replaced by the largest offset.
    const std::uint64_t back = rows == INT64_MIN ? kMaxOffset : static_cast<std::uint64_t>(-rows);
    next = current > back ? current - back : 0;
  }
  m.journal_scroll = static_cast<std::uint16_t>(scrollable ? std::min(next, cap) : 0);
  m.follow_tail = !scrollable || next == 0;
  v.first_line = scrollable ? (total - h > m.journal_scroll ? total - h - m.journal_scroll : 0) : most;
}

// With y = 5 and height 20 the bands are rows below 7 and rows from 23 on. Row 0 is 7 away and
// scrolls 3 rows toward older; row 23 counts as distance 1 and scrolls 1 toward newer.
std::optional<AutoscrollStep> compute_autoscroll(std::uint16_t row, const selection::JournalViewport& v) {
  if (v.height == 0) return std::nullopt;
  const std::uint32_t top_band = std::min<std::uint32_t>(std::uint32_t{v.y} + 2, 65535);
  if (row < top_band) return AutoscrollStep{step_for(top_band - row), false};
  const std::uint32_t sum = std::min<std::uint32_t>(std::uint32_t{v.y} + v.height, 65535);
  const std::uint32_t bottom_band = sum > 2 ? sum - 2 : 0;
  if (row < bottom_band) return std::nullopt;
  return AutoscrollStep{step_for(row - bottom_band + 1), true};
}

bool apply_journal_drag_autoscroll(model::AppModel& m, std::uint16_t row) {
  const auto step = compute_autoscroll(row, m.journal_viewport);
  if (!step) return false;
  scroll_rows(m, step->downward ? -std::int64_t{step->rows} : std::int64_t{step->rows});
  m.drag_autoscroll = true;
  m.drag_autoscroll_row = row;
  return true;
}

namespace {

scroll_input::ScrollConfig wheel_config(const model::AppModel& m) {
  const std::uint16_t lines = m.scroll_lines ? *m.scroll_lines : 1;
  const std::uint16_t rows = std::max<std::uint16_t>(m.journal_viewport.height, 1);
  return scroll_input::ScrollConfig::from_model(m.scroll_mode, lines, m.scroll_speed, rows, m.terminal_profile);
}

// Moves the journal by the accelerator's lines and schedules its next tick.
bool apply_wheel_step(model::AppModel& m, const scroll_input::ScrollStep& step) {
  const std::int32_t lines = m.invert_scroll ? -step.lines : step.lines;
  if (lines != 0) {
    m.page_flip_pin.reset();
    m.pinned_top.reset();
    scroll_rows(m, lines, 1);
  }
  if (step.next_tick) {
    m.scroll_glide_due = m.clock.now() + *step.next_tick;
  } else {
    m.scroll_glide_due.reset();
  }
  return lines != 0;
}

}  // namespace

void apply_journal_wheel(model::AppModel& m, bool up, std::uint16_t notches) {
  if (notches == 0) return;
  apply_wheel_step(m, m.scroll_accel.on_notches(up, notches, wheel_config(m), m.clock.now()));
}

bool glide_tick(model::AppModel& m) {
  if (!m.scroll_accel.stream && !m.scroll_glide_due) return false;
  const auto now = m.clock.now();
  // A tick before the due time leaves the accelerator untouched.
  if (m.scroll_glide_due && now < *m.scroll_glide_due) return false;
  return apply_wheel_step(m, m.scroll_accel.on_tick(wheel_config(m), now));
}

void scroll_journal_page(model::AppModel& m, std::int32_t pages) {
  if (m.blocks.empty()) return;
  selection::JournalViewport& v = m.journal_viewport;
  const std::uint16_t w = std::max(v.width, m.width);
  const std::uint16_t base = std::max<std::uint16_t>(w, 40);
  const std::uint64_t n = m.journal_rows_at(base).size();
  // Takes the larger of the fresh layout and the last frame's count, and at least 1.
  const std::uint64_t total = std::max<std::uint64_t>(std::max(n, v.line_count), 1);
  const std::uint64_t page = std::max<std::uint64_t>(v.height, 1);
  const std::uint64_t most = total >= page ? total - page : 0;
  const std::uint64_t cap = std::min(most, kMaxOffset);
  std::uint64_t offset = 0;
  if (cap != 0 && std::max(n, v.line_count) > page) {
    const std::uint64_t current = m.follow_tail ? 0 : std::min<std::uint64_t>(cap, m.journal_scroll);
    // One page up from the tail with 100 lines and a height of 20 gives offset 20 and first_line
    // 60.
    const std::int64_t delta = std::int64_t{pages} * static_cast<std::int64_t>(page);
    const std::int64_t moved = static_cast<std::int64_t>(current) + delta;
    offset = static_cast<std::uint64_t>(std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(cap)));
  }
  m.journal_scroll = static_cast<std::uint16_t>(offset);
  m.follow_tail = offset == 0;
  v.first_line = cap == 0 ? most : (total - page > offset ? total - page - offset : 0);
  v.line_count = total;
  m.page_flip_pin.reset();
  m.pinned_top.reset();
  m.journal_focus = false;
  m.status = m.follow_tail ? "journal · live tail · type to continue"
                           : "journal scroll · " + std::to_string(offset) + " lines from tail";
}

}  // namespace journal_scroll
