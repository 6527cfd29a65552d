// What a key costs on the largest inputs a session meets: an elicitation
// form of thousands of fields, a question of up to 1 MiB, thousands of
// background tasks, a resume list full of path-like words, a block of 130k
// lines in the viewer, a 200 MB data URI pasted, a preference saved beside a
// 1 MiB settings file, a shell command that prints 15 MB, reasoning texts of
// up to forty times 7 MiB, live or ended, and a prompt of 1 MiB sent or in
// the draft (with the memory they leave resident and what idling beside
// them costs). Each figure is the process CPU time of
// one key (or one apply) with the frame it draws, except the shell drain,
// which is the wall time from start to the output landing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

#include "reasoning_text.hpp"
#include "app/dispatch.hpp"
#include "app/tui_loop.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "input/handle_key.hpp"
#include "link/bus.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_send.hpp"
#include "screen/draw.hpp"
#include "slash/slash_dispatch.hpp"
#include "termui/input_parser.hpp"
#include "termui/terminal.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;

// p2a lines would garble the report: they go nowhere.
const bool kQuietP2a = [] { return P2A_OUT.set(::open("/dev/null", O_WRONLY | O_CLOEXEC)); }();

model::AppModel session_model() {
  model::AppModel m;
  m.clock.freeze();
  m.screen = Screen::Session;
  m.width = 160;
  m.height = 48;
  return m;
}

struct Screenful {
  termui::Terminal term{[](std::string_view) { return std::error_code{}; }, {160, 48}};
  void draw(model::AppModel& m) {
    (void)term.draw([&](termui::Frame& f) { screen::draw(f, m); });
  }
};

void press(model::AppModel& m, KeyCode code, KeyModifiers mods = KeyModifiers::None) {
  input::handle_key(m, KeyEvent{code, mods});
}

// A scratch folder as the working directory, removed afterwards.
struct ScratchDir {
  fs::path path;
  fs::path previous = fs::current_path();
  ScratchDir() {
    char name[] = "/tmp/quorle-bench-XXXXXX";
    path = ::mkdtemp(name);
    fs::current_path(path);
  }
  ~ScratchDir() {
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A model showing an elicitation form of `fields` text fields, every one
// required.
model::AppModel form_model(int fields) {
  model::AppModel m = session_model();
  json props = json::object();
  json required = json::array();
  for (int i = 0; i < fields; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "field%06d", i);
    props[name] = {{"type", "string"}, {"title", std::string("Field ") + name}, {"description", "a value"}};
    required.push_back(name);
  }
  app::dispatch::dispatch(
      m, "permission.request",
      {{"requestId", "form-1"},
       {"tool", "McpElicitation"},
       {"summary", "settings"},
       {"input",
        {{"serverName", "bench"},
         {"message", "fill"},
         {"requestedSchema", {{"type", "object"}, {"properties", props}, {"required", required}}}}}});
  m.clock.advance(std::chrono::seconds(2));  // past the type-ahead guard
  return m;
}

// One Down key and its frame.
void BM_FormKey(benchmark::State& state) {
  model::AppModel m = form_model(static_cast<int>(state.range(0)));
  Screenful s;
  s.draw(m);
  for (auto _ : state) {
    press(m, Key::Down);
    s.draw(m);
  }
  state.counters["cursor"] = static_cast<double>(m.permission_cursor);
}
BENCHMARK(BM_FormKey)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A question of `KiB` kibibytes on the request box: a letter typed at the
// prompt and its frame, and a PgDn on the turned-to box and its frame.
void BM_HugeQuestionKey(benchmark::State& state) {
  std::string question;
  while (question.size() < static_cast<std::size_t>(state.range(0)) * 1024)
    question += "Is this the line that the release should carry forward? ";
  model::AppModel m = session_model();
  const json options = json::array({{{"label", "Yes"}}, {{"label", "No"}}});
  app::dispatch::dispatch(m, "permission.request",
                          {{"requestId", "q-1"},
                           {"tool", "AskUserQuestion"},
                           {"summary", "ask"},
                           {"input", {{"questions", json::array({{{"question", question}, {"options", options}}})}}}});
  Screenful s;
  s.draw(m);
  m.clock.advance(std::chrono::seconds(2));
  const bool on_box = state.range(1) != 0;
  if (on_box) press(m, Key::Tab);
  s.draw(m);
  for (auto _ : state) {
    if (on_box) {
      press(m, Key::PageDown);
    } else {
      press(m, KeyCode::Char(U'x'));
    }
    s.draw(m);
  }
}
BENCHMARK(BM_HugeQuestionKey)
    ->Args({256, 0})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Ctrl+Q twice, each with its frame, while the form shows.
// The model outlives the timed part: what the user pays ends with the quit.
void BM_FormQuit(benchmark::State& state) {
  model::AppModel m = form_model(static_cast<int>(state.range(0)));
  Screenful s;
  s.draw(m);
  for (auto _ : state) {
    press(m, KeyCode::Char('q'), KeyModifiers::Ctrl);
    s.draw(m);
    press(m, KeyCode::Char('q'), KeyModifiers::Ctrl);
    if (!m.quit) state.SkipWithError("Ctrl+Q twice did not quit");
  }
}
BENCHMARK(BM_FormQuit)->Arg(40'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

json task_started(int i) {
  return {
      {"taskId", "task-" + std::to_string(i)}, {"title", "build shard " + std::to_string(i)}, {"kind", "background"}};
}

// A burst of `tasks` "background.task.started" events waiting on the bus,
// applied by the main loop as it does (slices of events, a frame after
// each), until the last one is drawn.
void BM_TasksApply(benchmark::State& state) {
  std::vector<protocol::Envelope> burst;
  for (int i = 0; i < state.range(0); ++i) {
    protocol::Envelope e;
    e.dir = "a2p";
    e.type = "background.task.started";
    e.payload = task_started(i);
    burst.push_back(std::move(e));
  }
  // Built before and dropped after the timed part (one iteration).
  int frames = 0;
  BusChannel bus = bus_channel();
  for (const auto& e : burst) bus.tx.send(BusMsg{e});
  model::AppModel m = session_model();
  Screenful s;
  for (auto _ : state) {
    app::LoopTerminal io{
        [&](const std::function<void(termui::Frame&)>& paint) {
          ++frames;
          const auto ec = s.term.draw(paint);
          if (m.bg_tasks.size() == burst.size()) m.quit = true;
          return ec;
        },
        [](std::chrono::milliseconds, std::error_code&) { return false; },
        [](std::error_code&) -> std::optional<termui::Event> { return std::nullopt; },
        [](std::string_view) {},
    };
    benchmark::DoNotOptimize(app::tui_loop(io, bus.rx, m));
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_TasksApply)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// One typed character and its frame while `tasks` background tasks run.
void BM_TasksKey(benchmark::State& state) {
  model::AppModel m = session_model();
  for (int i = 0; i < state.range(0); ++i) app::dispatch::dispatch(m, "background.task.started", task_started(i));
  Screenful s;
  s.draw(m);
  for (auto _ : state) {
    press(m, KeyCode::Char('x'));
    s.draw(m);
  }
}
BENCHMARK(BM_TasksKey)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same tasks in the Agent Dashboard (Ctrl+B): one Down key and its frame.
void BM_DashboardKey(benchmark::State& state) {
  model::AppModel m = session_model();
  for (int i = 0; i < state.range(0); ++i) app::dispatch::dispatch(m, "background.task.started", task_started(i));
  press(m, KeyCode::Char('b'), KeyModifiers::Ctrl);
  if (!m.dashboard_open) state.SkipWithError("Ctrl+B did not open the dashboard");
  Screenful s;
  s.draw(m);
  for (auto _ : state) {
    press(m, Key::Down);
    s.draw(m);
  }
  state.counters["selected"] = static_cast<double>(m.dashboard_selected);
}
BENCHMARK(BM_DashboardKey)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Opening the project picker with 1,000 resumable sessions whose content
// names 1,100 paths each that do not exist.
void BM_ProjectPickerOpen(benchmark::State& state) {
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/nonexistent-home"}});
  model::AppModel m = session_model();
  for (int i = 0; i < 1000; ++i) {
    model::ResumeItem it;
    it.id = "s" + std::to_string(i);
    it.title = "session " + std::to_string(i);
    it.path = "/nonexistent/sessions/s" + std::to_string(i) + ".jsonl";
    for (int w = 0; w < 1100; ++w)
      it.search_text += "edit /nonexistent/src/mod" + std::to_string(i) + "/file" + std::to_string(w) + ".cpp ";
    m.resume_items.push_back(std::move(it));
  }
  Screenful s;
  for (auto _ : state) {
    m.screen = Screen::Home;
    m.show_project_pick();
    s.draw(m);
  }
  state.counters["rows"] = static_cast<double>(m.project_pick.rows.size());
}
BENCHMARK(BM_ProjectPickerOpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The resident memory of the process, from /proc/self/status, in MB.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// The process CPU time so far, in ms.
double process_cpu_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A second of the loop with nothing arriving: the animation ticks at the
// frame rate and a frame is drawn whenever the tick asks for one. CPU ms.
double idle_second_ms(model::AppModel& m, Screenful& s) {
  const double before = process_cpu_ms();
  const std::uint32_t fps = std::max<std::uint32_t>(m.anim.fps, 1);
  for (std::uint32_t i = 0; i < fps; ++i) {
    m.clock.advance(std::chrono::milliseconds(1000 / fps));
    if (m.tick_animation()) s.draw(m);
  }
  return process_cpu_ms() - before;
}

// A second of idling with the prompt focused, then one with the journal
// focused (the newest span selected), as counters; then the timed part: a
// letter typed at the prompt with its frame.
void idle_then_type(benchmark::State& state, model::AppModel& m, Screenful& s) {
  state.counters["idle_prompt_ms_per_s"] = idle_second_ms(m, s);
  press(m, Key::Up, KeyModifiers::Alt);
  s.draw(m);
  state.counters["idle_journal_ms_per_s"] = idle_second_ms(m, s);
  press(m, Key::Esc);
  m.journal_focus = false;
  s.draw(m);
  for (auto _ : state) {
    press(m, KeyCode::Char('x'));
    s.draw(m);
  }
}

// N reasoning spans of K KiB each, every one a new block of one long line:
// still streaming (live, args {N, K, 1}: the text in 64 KiB deltas, a frame
// after each span as the loop draws between backlog slices) or ended (args
// {N, K, 0}: one "thinking.end" with the whole text). Counters: the CPU of
// applying them (apply_ms), what stays resident, a second of idling with
// the prompt and with the journal focused (idle_*_ms_per_s); the time
// column is one typed letter with its frame.
void BM_HugeThinkingKey(benchmark::State& state) {
  const int spans = static_cast<int>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) << 10;
  const bool live = state.range(2) == 1;
  constexpr std::size_t kDelta = 64u << 10;
  model::AppModel m = session_model();
  Screenful s;
  s.draw(m);
  const double apply_start = process_cpu_ms();
  for (int i = 0; i < spans; ++i) {
    const std::string id = "think-" + std::to_string(i);
    const std::string text = bench_support::reasoning_line(bytes, i);
    if (live) {
      for (std::size_t at = 0; at < text.size(); at += kDelta) {
        app::dispatch::dispatch(m, "thinking.delta", {{"blockId", id}, {"text", text.substr(at, kDelta)}});
      }
    } else {
      app::dispatch::dispatch(m, "thinking.end", {{"blockId", id}, {"text", text}, {"ms", 2300}});
    }
    s.draw(m);
  }
  state.counters["apply_ms"] = process_cpu_ms() - apply_start;
  double kept = 0;
  for (const model::Block& b : std::as_const(m.blocks)) kept += static_cast<double>(b.body.capacity());
  state.counters["resident_MB"] = resident_mb();
  state.counters["block_text_MB"] = kept / 1e6;
  idle_then_type(state, m, s);
}
BENCHMARK(BM_HugeThinkingKey)
    ->Apply(bench_support::reasoning_spans)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(20);

// A prompt of `KiB` kibibytes while a turn runs: sent (args {K, 0}: the
// turn's sticky header shows its first rows) or still in the draft (args
// {K, 1}: the dock shows the rows around the caret). Counters: a second of
// idling with the prompt and with the journal focused (idle_*_ms_per_s);
// the time column is one typed letter with its frame.
void BM_HugePromptKey(benchmark::State& state) {
  std::string text;
  for (int n = 0; text.size() < static_cast<std::size_t>(state.range(0)) * 1024; ++n)
    text += "Line " + std::to_string(n) + " of what the change must keep working, word for word.\n";
  const bool draft = state.range(1) != 0;
  model::AppModel m = session_model();
  Screenful s;
  s.draw(m);
  if (draft) {
    // As the external editor hands it back: the whole text, caret at its end.
    m.input = text;
    m.cursor = utf8::char_count(text);
  } else {
    app::dispatch::dispatch(m, "user.message", {{"promptId", "p-1"}, {"text", text}});
  }
  app::dispatch::dispatch(m, "tool.start", {{"blockId", "run-1"}, {"tool", "Bash"}, {"lead", "make test"}});
  s.draw(m);
  idle_then_type(state, m, s);
}
BENCHMARK(BM_HugePromptKey)->Args({1024, 0})->Args({1024, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A tool output of 130k log lines in the block viewer: one scroll key and
// its frame, in styled and in raw mode.
model::AppModel viewer_model() {
  model::AppModel m = session_model();
  model::Block b;
  b.id = "tool-1";
  b.title = "Bash · make";
  b.kind = model::BlockKind::Tool;
  for (int i = 0; i < 130'000; ++i)
    b.body += "[" + std::to_string(i) + "] compiling src/module_" + std::to_string(i % 97) + ".cpp ok\n";
  b.body += "needle at the end\n";
  m.blocks.push_back(std::move(b));
  m.selected = 0;
  m.open_selected_viewer();
  return m;
}

void BM_ViewerKey(benchmark::State& state) {
  model::AppModel m = viewer_model();
  m.raw_markdown = state.range(0) == 1;
  Screenful s;
  s.draw(m);
  for (auto _ : state) {
    press(m, Key::Down);
    s.draw(m);
  }
}
BENCHMARK(BM_ViewerKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// "/", the search text, Enter: the one hit sits on the last line.
void BM_ViewerFind(benchmark::State& state) {
  model::AppModel m = viewer_model();
  Screenful s;
  for (auto _ : state) {
    press(m, KeyCode::Char('/'));
    for (char c : std::string("needle")) press(m, KeyCode::Char(static_cast<char32_t>(c)));
    press(m, Key::Enter);
    s.draw(m);
  }
  state.counters["top_line"] = static_cast<double>(m.viewer_scroll);
}
BENCHMARK(BM_ViewerFind)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A 200 MB data URI pasted into the prompt, image and other media type:
// the bytes as the terminal sends them, read in 16 KiB chunks by the input
// parser, then the events through the main loop with the frame after them.
void BM_DataUriPaste(benchmark::State& state) {
  ScratchDir dir;
  const std::string head = state.range(0) == 0 ? "data:image/png;base64," : "data:application/octet-stream;base64,";
  const std::string bytes = "\x1b[200~" + head + std::string(200u << 20, 'A') + "\x1b[201~";
  // Built before and dropped after the timed part (one iteration).
  model::AppModel m = session_model();
  m.cwd = dir.path.string();
  Screenful s;
  termui::InputParser parser;
  std::deque<termui::Event> events;
  std::vector<termui::Event> out;
  BusChannel bus = bus_channel();
  for (auto _ : state) {
    for (std::size_t at = 0; at < bytes.size(); at += 16384) {
      parser.feed(std::string_view(bytes).substr(at, 16384), out);
      for (auto& e : out) events.push_back(std::move(e));
      out.clear();
    }
    app::LoopTerminal io{
        [&](const std::function<void(termui::Frame&)>& paint) { return s.term.draw(paint); },
        [&](std::chrono::milliseconds, std::error_code& ec) {
          if (events.empty()) ec = std::make_error_code(std::errc::interrupted);
          return !events.empty();
        },
        [&](std::error_code&) -> std::optional<termui::Event> {
          if (events.empty()) return std::nullopt;
          termui::Event e = std::move(events.front());
          events.pop_front();
          return e;
        },
        [](std::string_view) {},
    };
    benchmark::DoNotOptimize(app::tui_loop(io, bus.rx, m));
  }
  std::uintmax_t spilled = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir.path / ".quorle", ec))
    if (e.is_regular_file()) spilled += e.file_size();
  state.counters["spilled_MB"] = static_cast<double>(spilled) / 1e6;
  state.counters["draft_bytes"] = static_cast<double>(m.input.size());
  state.SetLabel(m.status.substr(0, 60));
}
BENCHMARK(BM_DataUriPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// "/timestamps" saves the preference beside a pager-ui.json of 1 MiB whose
// extra member nests 120 levels deep.
void BM_PreferenceSave(benchmark::State& state) {
  ScratchDir dir;
  const fs::path file = dir.path / "pager-ui.json";
  {
    std::string deep;
    for (int i = 0; i < 120; ++i) deep += "{\"k\":";
    deep += "0";
    for (int i = 0; i < 120; ++i) deep += "}";
    std::string text = "{\"extra\":[";
    while (text.size() < (1u << 20) - 2 * deep.size()) text += deep + ",";
    text += deep + "],\"vimMode\":false}";
    std::ofstream(file) << text;
  }
  env::ScopedFake fake(std::map<std::string, std::string>{{"QUORLE_PAGER_UI_JSON", file.string()}});
  model::AppModel m = session_model();
  Screenful s;
  for (auto _ : state) {
    slash_dispatch::handle_slash(m, "/timestamps");
    s.draw(m);
  }
  state.SetLabel(m.status);
}
BENCHMARK(BM_PreferenceSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// "! seq 1 2000000" (15 MB) in shell mode, read by the loop's passes (a
// pass every 20 ms while a command runs); wall time until its block lands.
void BM_ShellDrain(benchmark::State& state) {
  for (auto _ : state) {
    model::AppModel m = session_model();
    m.shell_mode = true;
    m.set_input_full("seq 1 2000000");
    const auto start = std::chrono::steady_clock::now();
    prompt_send::submit_prompt(m);
    int passes = 0;
    while (m.shell_job) {
      ++passes;
      if (!prompt_send::poll_shell_job(m)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["passes"] = passes;
  }
}
BENCHMARK(BM_ShellDrain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
