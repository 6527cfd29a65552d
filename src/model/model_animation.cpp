// The animation tick, the progress card, the token counter's catch-up and the
// model's short timers.

#include <chrono>

#include "a2p/a2p_blocks.hpp"
#include "a2p/classic_telemetry.hpp"
#include "model/model.hpp"

namespace model {
namespace {

using namespace std::chrono_literals;

constexpr auto kSessionStartIndicator = 1200ms;
constexpr auto kTypingGuard = 1200ms;
constexpr auto kEscCancelGrace = 1s;
constexpr auto kSelectionFlash = 220ms;

bool ahead(const std::optional<Instant>& deadline, Instant now) { return deadline && now < *deadline; }

// The worker phases that animate in the roster.
bool worker_animates(const model_tasks::WorkerPaneRow& w) {
  return (w.phase == "working" || w.phase == "running") && !w.stalled;
}

}  // namespace

// Animating workers count even with no turn running; journal blocks count only while a turn runs
// or the route is thinking, and just the three kinds below can qualify.
bool AppModel::has_animating_blocks() const {
  if (std::any_of(worker_rows.begin(), worker_rows.end(), worker_animates)) return true;
  if (!running && !route.thinking) return false;
  return std::any_of(blocks.begin(), blocks.end(), [this](const Block& b) {
    std::string_view kind;
    switch (b.kind) {
      case BlockKind::Thinking:
        kind = "thinking";
        break;
      case BlockKind::Tool:
        kind = "tool";
        break;
      case BlockKind::System:
        kind = "system";
        break;
      default:
        return false;
    }
    return animation::block_should_animate(kind, b.title, b.state, running, route.thinking);
  });
}

bool AppModel::tick_animation() {
  const Instant now = clock.now();
  bool changed = false;
  // The indicator ends on the first tick at or past 1200 ms. A running turn keeps its own status
  // text.
  if (session_starting_since && now - *session_starting_since >= kSessionStartIndicator) {
    session_starting_since.reset();
    changed = true;
    if (!running) status = home_texts.ready;
  }

  const bool typing = ime_compose_guard_active();
  // Read through the const list: a pass that only looks keeps every block's stamp.
  const bool card = std::as_const(blocks).find(TURN_PROGRESS_ID).has_value();
  const bool animating = has_animating_blocks();
  const bool flash = ahead(flash_until, now);

  // A recent edit holds the refresh back: the counter may advance, but the steps below are
  // skipped, and only the start indicator's end still asks for a redraw. The typing guard needs
  // the session screen without journal focus, so it never blocks the card refresh below.
  if (card || running || session_starting_since) {
    if (typing) {
      ++anim_tick;
      return changed;
    }
  } else {
    if (typing) {
      if (animating) ++anim_tick;
      return changed;
    }
    if (!animating) return changed || flash;
  }

  const std::uint64_t c = ++anim_tick;
  const std::uint64_t fps = anim.fps;
  if (journal_focus || screen != Screen::Session) {
    // The title is rebuilt after the counter has moved on, so it carries the new spinner glyph and
    // elapsed time.
    if (card) {
      changed = true;
      const std::string line = progress_summary_body().first;
      if (const auto at = std::as_const(blocks).find(TURN_PROGRESS_ID)) {
        Block& b = blocks[*at];
        b.title = line;
        b.body.clear();
      }
    } else if (animating || c % 2 == 0) {
      changed = true;
    }
    if (running) {
      const std::uint64_t every = fps / 2 < 5 ? 4 : fps / 2;
      if (c % every == 0) changed = true;
    }
  } else {
    // Below 3 fps each tick redraws, which also avoids a modulo by zero for fps 0 or 1; at 30 fps
    // it is one tick in 15.
    const std::uint64_t every = fps < 3 ? 1 : fps / 2;
    if (c % every == 0) changed = true;
  }

  // Zero doubles as "nothing shown yet": the first known total appears at once, later ones go
  // through step_displayed_tokens, and a missing total resets the counter.
  if (running) {
    const std::optional<std::uint64_t> total = current_turn_token_total();
    const std::uint64_t before = shown_turn_tokens;
    if (!total) {
      shown_turn_tokens = 0;
    } else if (shown_turn_tokens == 0) {
      shown_turn_tokens = *total;
    } else {
      shown_turn_tokens = classic_telemetry::step_displayed_tokens(shown_turn_tokens, *total);
    }
    if (shown_turn_tokens != before) changed = true;
  }
  return changed || flash;
}

// Running tools or agents take the headline before thinking, and thinking before waiting. The
// second string is always empty.
std::pair<std::string, std::string> AppModel::progress_summary_body() const {
  const model_turn::FlightSnapshot snap = flight_snapshot();
  std::string headline;
  if (snap.tools_running > 0 || snap.agents_running > 0) {
    headline = snap.phase_headline(40);
  } else if (route.thinking) {
    headline = t3(locale, "思考中…", "Thinking…", "思考中…");
  } else {
    headline = t3(locale, "等待模型…", "waiting for model…", "モデル待ち…");
  }
  std::string line = std::string(spinner_glyph(anim_tick)) + " " + headline;
  if (turn_started_at) {
    const std::string elapsed = classic_telemetry::format_duration_instant(*turn_started_at, clock.now());
    if (!elapsed.empty()) line += " · " + elapsed;
  }
  return {std::move(line), std::string()};
}

// Repeated calls keep one card: an existing one gets a new title and an empty body but keeps its
// place and state, while a new one is pushed and the chrome rebuilt.
void AppModel::ensure_progress_skeleton() {
  std::string line = progress_summary_body().first;
  if (const auto at = std::as_const(blocks).find(TURN_PROGRESS_ID)) {
    Block& b = blocks[*at];
    b.title = std::move(line);
    b.body.clear();
    return;
  }
  Block card;
  card.id = std::string(TURN_PROGRESS_ID);
  card.title = std::move(line);
  card.collapsed = false;
  card.state = 2;
  card.kind = BlockKind::System;
  card.tier = 0;
  push_block(std::move(card));
  rebuild_battlefield_chrome();
}

void AppModel::clear_progress_skeleton() { a2p_blocks::remove_turn_progress(*this); }

void AppModel::arm_esc_cancel_grace() {
  esc_cancel_grace_until = clock.now() + kEscCancelGrace;
  esc_pressed_at.reset();
}

bool AppModel::in_esc_cancel_grace() const { return ahead(esc_cancel_grace_until, clock.now()); }

void AppModel::note_selection_flash() { selection_flash_until = clock.now() + kSelectionFlash; }

bool AppModel::selection_flash_active() const { return ahead(selection_flash_until, clock.now()); }

bool AppModel::ime_compose_guard_active() const {
  return last_input_edit_at && clock.now() - *last_input_edit_at < kTypingGuard && !journal_focus &&
         screen == Screen::Session;
}

// Wall time is cut into 530 ms phases: 0 to 529 ms shows the cursor, 530 to 1059 hides it. Times
// before the epoch show it.
bool AppModel::cursor_visible() const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wall_now().time_since_epoch()).count();
  return ms < 0 || (ms / 530) % 2 == 0;
}

// An unknown working count blocks the reset, while an unknown done count passes as zero. So 2
// waiting, 0 working, 0 done is cleared, but 2 waiting with 1 working stays. The summary line is
// rewritten along with the count so that the two agree.
void AppModel::clear_stale_worker_needs_input() {
  const bool needs = route.workers_needs_input.value_or(0) != 0;
  const bool idle = route.workers_working && *route.workers_working == 0;
  const bool none_done = route.workers_done.value_or(0) == 0;
  if (!needs || !idle || !none_done) return;
  route.workers_needs_input = 0;
  route.workers_line = "0ni/0w/0d";
}

}  // namespace model
