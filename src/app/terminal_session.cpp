#include "app/terminal_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/tui_loop.hpp"
#include "base/child_process.hpp"
#include "base/env.hpp"
#include "config/pager_config.hpp"
#include "entry.hpp"
#include "input/key_table.hpp"
#include "input/mouse_capture.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_editor.hpp"
#include "scrollback/code_paint.hpp"
#include "termui/event_reader.hpp"
#include "termui/terminal.hpp"
#include "termui/tty.hpp"
#include "version.hpp"

namespace app {
namespace {

bool any_arg(const std::vector<std::string>& args, std::initializer_list<std::string_view> words) {
  for (const std::string& a : args)
    for (std::string_view w : words)
      if (a == w) return true;
  return false;
}

error::Status os_error(std::error_code ec, std::string context) {
  return error::Error(ec.message()).context(std::move(context));
}

// Closes a descriptor the session opened when the session ends.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Json hello_payload() {
  return Json{{"role", "pager"},
              {"name", "quorle-pager"},
              {"version", std::string(version::VERSION)},
              {"caps",
               {"journal", "prompt", "overview", "live", "select", "fold", "home", "menu", "sidechannel",
                "mouse_select_copy"}}};
}

bool start_on_session(const std::vector<std::string>& args) {
  return env::present("QUORLE_PAGER_SKIP_HOME") || any_arg(args, {"--session", "--skip-home"});
}

bool start_minimal(const std::vector<std::string>& args) {
  return entry::env_flag_on("QUORLE_PAGER_MINIMAL") || any_arg(args, {"--minimal", "-minimal"});
}

void prepare_model(model::AppModel& m, const std::vector<std::string>& args) {
  const bool session = start_on_session(args);
  const bool minimal = start_minimal(args);
  m.screen = session ? Screen::Session : Screen::Home;
  m.status = session ? "ready · type a task" : "↑↓ select · enter · n/r/w/c/q";
  m.minimal = minimal;
  m.journal_focus = false;
  m.follow_tail = true;
  pager_config::apply_to_model(m, pager_config::PagerConfig::load());
  if (minimal) {
    // Minimal chrome draws no side pane: the status names no key for one.
    m.status = key_table::fill("minimal · {thinking} thinking · {shortcuts} shortcuts");
    m.compact = true;
    m.minimal = true;
    m.shell_layout = layout_metrics::ShellLayout::Minimal;
  }
}

std::vector<std::string> process_args() {
  // The kernel's copy of argv, NUL-separated; it includes the program path.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

error::Status run_tui_with_bus(BusReceiver rx, bool draw_on_tty) {
  // The keyboard and the screen: the terminal on standard input and output,
  // or "/dev/tty" while the protocol owns standard input.
  OwnedFd tty;
  if (draw_on_tty) {
    tty.fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty.fd < 0) return os_error({errno, std::generic_category()}, "open /dev/tty for TUI");
  }
  const int in_fd = draw_on_tty ? tty.fd : STDIN_FILENO;
  const int out_fd = draw_on_tty ? tty.fd : STDOUT_FILENO;

  // The guard undoes every mode it entered, on every way out: a failed
  // set-up, the normal end, a signal or a crash.
  termui::TerminalGuard guard(in_fd, out_fd);
  // A signal that ends the pager ends the commands and the editor it started
  // too, and the editor's draft folder goes with them.
  termui::set_terminating_signal_hook([] {
    child_process::end_all_groups();
    prompt_editor::remove_open_draft_folder();
  });
  if (auto ec = guard.enable_raw_mode()) return os_error(ec, "enable raw mode (need a real TTY for keyboard)");
  const bool mouse = input::mouse_capture_enabled();
  if (auto ec = guard.save_title()) return os_error(ec, "save the window title");
  if (auto ec = guard.enter_alternate_screen()) return os_error(ec, "enter the alternate screen");
  if (auto ec = guard.enable_bracketed_paste()) return os_error(ec, "enable bracketed paste");
  if (mouse) {
    if (auto ec = guard.enable_mouse_capture()) return os_error(ec, "enable mouse capture");
  }
  model::MOUSE_CAPTURE_ACTIVE = mouse;
  if (auto ec = guard.hide_cursor()) return os_error(ec, "hide the cursor");

  termui::Terminal terminal(out_fd, termui::terminal_size(out_fd).value_or(termui::Size{80, 24}));
  termui::EventReader reader(in_fd);

  write_p2a_bytes(protocol::Envelope::encode_p2a("hello", hello_payload()));
  write_p2a_bytes(protocol::Envelope::encode_p2a("ui.ready", Json::object()));

  model::AppModel m;
  m.engine_wait_since = m.clock.now();
  prepare_model(m, process_args());
  if (m.screen == Screen::Home) send_p2a("ui.action", Json{{"action", "resume"}});

  // The external editor borrows the terminal: every mode is undone while it
  // runs and entered again after (mouse capture as chosen at start-up), and
  // the next frame repaints the whole screen.
  const prompt_editor::ScopedTerminalHandover handover({
      [&] {
        reader.pause();
        (void)guard.suspend();
      },
      [&] {
        (void)guard.resume();
        reader.resume();
        terminal.clear();
        model::MOUSE_CAPTURE_ACTIVE = mouse;
      },
  });

  // Frames paint code plain rather than wait for a slow grammar.
  scrollback::code_paint::set_background_highlighting(true);

  // Engine messages wake the loop at once, at most once per frame interval.
  reader.set_wake_fd(rx.wake_fd(), frame_interval(m));
  // Keys are read, and timed, as they come, even while a frame is drawn.
  reader.read_ahead();
  LoopTerminal io{
      [&](const std::function<void(termui::Frame&)>& paint) { return terminal.draw(paint); },
      [&](std::chrono::milliseconds timeout, std::error_code& ec) { return reader.poll(timeout, ec); },
      [&](std::error_code& ec) { return reader.read(ec); },
      [&](std::string_view bytes) { (void)terminal.write_raw(bytes); },
      [&] { return reader.last_read_at(); },
  };
  error::Status result = tui_loop(io, rx, m);
  // What is typed from here on is the shell's.
  reader.pause();

  // Every step of the teardown runs whatever the loop's result; the engine
  // hears "ui.quit" last, after the terminal is back in its own state.
  guard.restore();
  m.shell_job.reset();  // a command still running ends with the pager
  send_p2a("ui.quit", Json::object());
  return result;
}

}  // namespace app
