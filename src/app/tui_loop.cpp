#include "app/tui_loop.hpp"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "a2p/model_outcome.hpp"
#include "app/auto_compact.hpp"
#include "app/dispatch.hpp"
#include "base/utf8.hpp"
#include "input/clipboard_image.hpp"
#include "input/handle_key.hpp"
#include "input/image_preview.hpp"
#include "input/journal_scroll.hpp"
#include "input/mouse_routing.hpp"
#include "input/plan_workbench_keys.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "prompt/handle_paste.hpp"
#include "prompt/image_attach.hpp"
#include "prompt/prompt_send.hpp"
#include "render/animation.hpp"
#include "screen/draw.hpp"
#include "scrollback/code_paint.hpp"
#include "termui/tty.hpp"

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBatch = 48;
// A backlog of engine events is applied a slice at a time, with the keys
// typed meanwhile read between slices: Ctrl+Q twice quits whatever the
// engine sends.
constexpr auto kDrainSlice = 30ms;

bool is_a2p(const protocol::Envelope& e) { return e.dir == "a2p"; }

// The prompt typed on the home screen waits until the session is really
// there; it then goes out as if typed in the session's prompt.
void launch_prompt_check(model::AppModel& m) {
  if (auto prompt = m.take_home_launch_prompt()) {
    m.set_input_full(std::move(*prompt));
    prompt_send::submit_prompt(m);
  }
}

struct DrainResult {
  bool applied = false;
  bool closed = false;
  bool backlog = false;  // the slice ended before the bus was empty
};

DrainResult drain_bus(BusReceiver& rx, model::AppModel& m) {
  DrainResult r;
  const auto slice_end = std::chrono::steady_clock::now() + kDrainSlice;
  while (auto msg = rx.try_recv()) {
    if (auto* e = std::get_if<protocol::Envelope>(&msg->value)) {
      if (!is_a2p(*e)) continue;
      dispatch::dispatch(m, *e);
      r.applied = true;
    } else if (std::holds_alternative<BusMsg::AgentClosed>(msg->value)) {
      m.engine_closed();
      r.closed = true;
      return r;
    } else if (const auto* probe = std::get_if<BusMsg::ImageProbeDone>(&msg->value)) {
      image_attach::apply_image_probe_done(m, *probe);
      r.applied = true;
    }
    if (std::chrono::steady_clock::now() >= slice_end) {
      r.backlog = true;
      return r;
    }
  }
  if (rx.disconnected()) m.quit = true;
  return r;
}

bool selection_flash_marks(const model::AppModel& m) {
  const auto now = m.clock.now();
  if (!m.selection_flash_until || now >= *m.selection_flash_until) return false;
  const bool typing =
      m.last_input_edit_at && now - *m.last_input_edit_at < 1200ms && !m.journal_focus && m.screen == Screen::Session;
  return !typing;
}

// Key, paste, resize and mouse events of one batch; false ends the loop
// with `err`. `marked` is set when the frame must be redrawn.
bool read_batch(LoopTerminal& term, model::AppModel& m, bool& marked, error::Status& err) {
  WheelCounts wheel;
  std::size_t counted = 0;
  std::error_code ec;
  while (counted < kBatch) {
    if (counted > 0) {
      if (!term.poll(0ms, ec)) {
        if (ec) {
          err = error::Error(ec.message());
          return false;
        }
        break;
      }
    }
    auto ev = term.read(ec);
    if (!ev) {
      if (ec) {
        err = error::Error(ec.message());
        return false;
      }
      break;
    }
    ++counted;
    if (auto* key = std::get_if<termui::KeyEvent>(&*ev)) {
      if (wheel.apply(m)) marked = true;
      if (key->kind == termui::KeyKind::Release) {
        --counted;  // releases do not count against the batch
        continue;
      }
      if (m.journal_selection.dragging) {
        m.drag_autoscroll = false;
        m.journal_selection = {};
      } else if (!key->code.is_char('y') && !key->code.is_char('Y')) {
        if (m.journal_selection.finished) m.journal_selection = {};
      }
      input::handle_key(m, *key, term.read_at ? term.read_at() : m.clock.now());
      marked = true;
    } else if (auto* paste = std::get_if<termui::PasteEvent>(&*ev)) {
      wheel.apply(m);
      // A paste withdraws an answer key held on the request box.
      request_focus::drop_hold(m);
      if (!prompt::drop_oversized_paste(m, *paste) && !permission::handle_paste(m, paste->text))
        prompt::handle_paste(m, std::move(paste->text));
      marked = true;
    } else if (std::holds_alternative<termui::PasteStart>(*ev)) {
      // A paste still coming in withdraws a held answer key as its start is read.
      request_focus::drop_hold(m);
      marked = true;
    } else if (auto* resize = std::get_if<termui::ResizeEvent>(&*ev)) {
      wheel.apply(m);
      marked = true;
      m.width = resize->width;
      m.height = resize->height;
      input::forget_click_geometry(m);
      apply_auto_compact_for_width(m);
      m.rebuild_battlefield_chrome();
    } else if (auto* mouse = std::get_if<termui::MouseEvent>(&*ev)) {
      const bool notch = mouse->kind == termui::MouseKind::ScrollUp || mouse->kind == termui::MouseKind::ScrollDown;
      if (notch && m.screen == Screen::Session && !m.panel_open() && !m.context_panel_open && !m.plan_workbench.open) {
        std::uint16_t& n = mouse->kind == termui::MouseKind::ScrollUp ? wheel.up : wheel.down;
        if (n < 0xffff) ++n;
      } else {
        if (wheel.apply(m)) marked = true;
        if (input::route_mouse(m, *mouse)) marked = true;
      }
    }
  }
  if (wheel.apply(m)) marked = true;
  return true;
}

// The window title is written when it changes, not with every frame. A
// resume (the editor's hand-over, a stop) gave the terminal its own title
// back, so the next one is written whatever it is.
struct TitleWriter {
  std::string written;
  unsigned resumes = termui::resume_count();

  void write(LoopTerminal& term, std::string_view title) {
    std::string text = animation::title_text(title);
    if (text == written && resumes == termui::resume_count()) return;
    animation::set_terminal_title(term.write_raw, text);
    written = std::move(text);
    resumes = termui::resume_count();
  }
};

void write_title_and_progress(LoopTerminal& term, TitleWriter& title, const model::AppModel& m) {
  if (!m.anim.title_spinner && !m.anim.progress_bar) return;
  const std::string activity = m.title_activity_label();
  if (m.anim.title_spinner) {
    title.write(
        term, animation::terminal_title_line(m.running, m.route.thinking, activity, m.route.model, m.anim_tick, true));
  }
  if (m.anim.progress_bar) animation::set_tab_progress(term.write_raw, animation::tab_progress_state(m), 0);
}

// The window title and the tab progress are given back as the loop ends.
error::Status finish(LoopTerminal& term, TitleWriter& title, const model::AppModel& m) {
  if (m.anim.title_spinner) title.write(term, "quorle");
  if (m.anim.progress_bar) animation::set_tab_progress(term.write_raw, animation::TabProgress::Clear, 0);
  return std::nullopt;
}

}  // namespace

bool WheelCounts::apply(model::AppModel& m) {
  if (up == 0 && down == 0) return false;
  if (up > down) journal_scroll::apply_journal_wheel(m, true, up - down);
  if (down > up) journal_scroll::apply_journal_wheel(m, false, down - up);
  up = down = 0;
  return true;
}

std::chrono::milliseconds frame_interval(const model::AppModel& m) {
  const std::uint32_t fps = std::max<std::uint32_t>(m.anim.fps, 1);
  return std::chrono::milliseconds(std::clamp<std::uint32_t>(1000 / fps, 16, 200));
}

std::chrono::milliseconds poll_timeout(const model::AppModel& m) {
  // A held answer key and the quit chord's text end on time, not on a key.
  if (request_focus::key_held(m)) return 16ms;
  // The request box's key texts change when it arms.
  if (const auto arms = request_focus::arms_at(m)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*arms - m.clock.now());
    return std::clamp(left, 1ms, 250ms);
  }
  if (m.last_ctrl_q && (m.status == model::kQuitAgain || m.status == model::kQuitAgainEditor)) return 50ms;
  if (m.scroll_accel.stream || m.scroll_glide_due) return 16ms;  // the wheel's glide ticks
  if (m.shell_job) return 20ms;                                  // its output is read between turns
  // Rows painted plain turn highlighted soon after the worker is done.
  if (scrollback::code_paint::highlight_pending()) return 16ms;
  if (m.running || m.flash_active() || m.has_animating_blocks() || m.route.thinking) return frame_interval(m);
  return (m.screen == Screen::Session && !m.journal_focus) ? 250ms : 200ms;
}

error::Status tui_loop(LoopTerminal& term, BusReceiver& rx, model::AppModel& m) {
  bool marked = true;  // the first frame is always drawn
  // The engine's presence changes with time alone (waiting turns into missing).
  EnginePresence drawn_presence = m.engine_presence();
  // The plan workbench says while its shortcut keys wait; that ends with
  // time alone.
  const auto answers_held = [](const model::AppModel& of) { return plan_workbench_keys::answers_held(of); };
  bool drawn_held = answers_held(m);
  bool drawn_armed = request_focus::armed(m);
  TitleWriter title;
  while (true) {
    // 1. Everything the engine sent so far, as one frame.
    const DrainResult drained = drain_bus(rx, m);
    if (drained.applied || drained.closed) {
      marked = true;
      launch_prompt_check(m);
    }
    // 2-5. Timers.
    if (m.clear_expired_flash()) marked = true;
    if (m.fade_header_status()) marked = true;
    // A finished task leaves the strip when its time is up, even on an idle screen.
    if (m.prune_task_strip_rows()) marked = true;
    if (m.tick_animation()) {
      marked = true;
      launch_prompt_check(m);
    }
    if (selection_flash_marks(m)) marked = true;
    if (m.engine_presence() != drawn_presence) marked = true;
    if (answers_held(m) != drawn_held) marked = true;
    if (request_focus::armed(m) != drawn_armed) {
      m.rebuild_battlefield_chrome();  // its lines say whether Tab turns to the box
      marked = true;
    }
    if (m.engine_presence() == EnginePresence::Missing && m.running) {
      m.stop_turn_locally();  // no engine to answer: nothing may spin on
      marked = true;
    }
    if (scrollback::code_paint::take_highlight_finished()) marked = true;
    if (journal_scroll::glide_tick(m)) marked = true;
    if (prompt_send::poll_shell_job(m)) marked = true;
    if (image_preview::take_opener_failure(m)) marked = true;
    if (clipboard::refresh_clipboard_image_presence(m)) marked = true;
    if (m.journal_selection.dragging && m.drag_autoscroll) {
      if (journal_scroll::apply_journal_drag_autoscroll(m, m.drag_autoscroll_row)) marked = true;
    } else {
      m.drag_autoscroll = false;
    }
    // 6. Draw, then the window title and the tab progress follow the turn.
    if (marked) {
      if (const std::error_code ec = term.draw([&m](termui::Frame& f) { screen::draw(f, m); })) {
        return error::Error(ec.message()).context("draw the frame");
      }
      write_title_and_progress(term, title, m);
      drawn_presence = m.engine_presence();
      drawn_held = answers_held(m);
      drawn_armed = request_focus::armed(m);
    }
    // 7. Quit.
    if (m.quit) return finish(term, title, m);
    // 8. Input, or the bus: the poll watches the bus's wake descriptor, so
    // a message that woke it is already queued and a time-out needs no
    // further wait.
    std::error_code ec;
    const bool ready = term.poll(drained.backlog ? 0ms : poll_timeout(m), ec);
    if (ec) return error::Error(ec.message()).context("poll the terminal");
    marked = false;
    if (!ready && drained.backlog) continue;
    if (!ready) {
      // A held answer key answers only once a poll has found no key after
      // it: a pager that was kept from running must not take a word already
      // waiting in the input for a key left alone.
      if (request_focus::fire_due(m)) {
        marked = true;
        continue;
      }
      auto msg = rx.try_recv();
      if (!msg) {
        if (rx.disconnected()) m.quit = true;
        continue;
      }
      if (auto* e = std::get_if<protocol::Envelope>(&msg->value)) {
        if (is_a2p(*e)) {
          dispatch::dispatch(m, *e);
          marked = true;
          launch_prompt_check(m);
        }
      } else if (std::holds_alternative<BusMsg::AgentClosed>(msg->value)) {
        m.engine_closed();
        marked = true;
      } else if (const auto* probe = std::get_if<BusMsg::ImageProbeDone>(&msg->value)) {
        image_attach::apply_image_probe_done(m, *probe);
        marked = true;
      }
      continue;
    }
    error::Status err;
    if (!read_batch(term, m, marked, err)) return std::move(*err).context("read terminal input");
    // A quit typed now ends the loop at once: neither the engine's backlog
    // nor a frame nobody will see stands between the keys and the exit.
    if (m.quit) return finish(term, title, m);
  }
}

}  // namespace app
