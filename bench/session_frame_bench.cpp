// The interactive pager's frame cost: one pass of the main loop as the pager
// runs it (the engine's envelope applied, the timers and the animation tick,
// draw + diff + encode of the session screen at 200 x 60, code highlighted
// on the background worker) while an answer streams one delta per pass,
// with a journal of 10, 100 and 1,000 realistic blocks. CPU time is the
// whole process's (the worker included); p99_cpu_ms is the 99th percentile
// of one pass's CPU time on the loop's thread. And the time from a fresh
// model to the first frame while the engine has already sent a burst of
// envelopes.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/terminal_session.hpp"
#include "app/tui_loop.hpp"
#include "base/env.hpp"
#include "link/bus.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "realistic_transcript.hpp"
#include "scrollback/code_paint.hpp"
#include "termui/terminal.hpp"

namespace {

// A session of realistic blocks fed from a transcript of `made` blocks.
model::AppModel fed_model(int made) {
  model::AppModel m;
  m.screen = Screen::Session;
  m.compact = false;
  m.shell_layout = layout_metrics::ShellLayout::Standard;
  m.width = 200;
  m.height = 60;
  const std::string text = realistic_transcript::transcript(made);
  for (const std::string_view line : realistic_transcript::lines_of(text)) {
    const auto j = nlohmann::json::parse(line);
    m.apply_a2p(j["type"].get<std::string>(), j["payload"]);
  }
  return m;
}

// A session holding `blocks` realistic blocks with an answer streaming, or a
// full journal (one that pruned) for more than it keeps. Some envelopes add
// no block of their own, so the transcript grows until the journal holds enough.
model::AppModel journal_model(std::size_t blocks) {
  model::AppModel m = fed_model(static_cast<int>(blocks));
  auto enough = [&] { return m.blocks.size() >= blocks || m.blocks.front().id == "hist-pruned"; };
  for (int made = static_cast<int>(blocks); !enough();) {
    made += made / 8 + 1;
    m = fed_model(made);
  }
  m.apply_a2p("agent.running", {{"running", true}});
  m.apply_a2p("assistant.delta", {{"blockId", "asst-live"}, {"text", "answer "}});
  return m;
}

double thread_cpu_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_StreamingFrame(benchmark::State& state) {
  model::AppModel m = journal_model(static_cast<std::size_t>(state.range(0)));
  BusChannel bus = bus_channel();
  std::size_t bytes = 0;
  std::size_t frames = 0;
  termui::Terminal term(
      [&](std::string_view out) {
        bytes += out.size();
        return std::error_code{};
      },
      {200, 60});
  // Each poll of the loop ends a pass: the next one applies one delta.
  std::vector<double> ms;
  double pass_start = 0;
  std::size_t delta = 0;
  app::LoopTerminal io{
      [&](const std::function<void(termui::Frame&)>& paint) {
        ++frames;
        return term.draw(paint);
      },
      [&](std::chrono::milliseconds, std::error_code& ec) {
        const double now = thread_cpu_ms();
        if (delta > 0) ms.push_back(now - pass_start);
        if (!state.KeepRunning()) {
          ec = std::make_error_code(std::errc::interrupted);
          return false;
        }
        pass_start = thread_cpu_ms();
        ++delta;
        // Read as the engine reader reads it (on its own thread in the pager).
        const std::string line =
            R"({"v":"ui/v1","dir":"a2p","type":"assistant.delta","payload":{"blockId":"asst-live","text":"word)" +
            std::to_string(delta) + (delta % 12 == 0 ? "\\n" : " ") + R"("}})";
        bus.tx.send(BusMsg{*protocol::Envelope::parse_line(line)});
        return false;
      },
      [](std::error_code&) -> std::optional<termui::Event> { return std::nullopt; },
      [](std::string_view) {},
  };
  scrollback::code_paint::set_background_highlighting(true);
  benchmark::DoNotOptimize(app::tui_loop(io, bus.rx, m));
  scrollback::code_paint::set_background_highlighting(false);
  state.counters["blocks"] = static_cast<double>(m.blocks.size());
  state.counters["frames_per_pass"] =
      static_cast<double>(frames) / static_cast<double>(std::max<std::size_t>(delta, 1));
  // Spans of the render list the last frame walked again (the rest were kept).
  state.counters["spans_walked"] = static_cast<double>(m.journal_rows_cache[0].rows.walked());
  state.counters["spans"] = static_cast<double>(m.journal_spans().size());
  std::sort(ms.begin(), ms.end());
  state.counters["p99_cpu_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamingFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// From building the model to the first frame written, with 500 envelopes
// waiting on the bus (the loop applies all of them before that frame).
void BM_StartToFirstFrame(benchmark::State& state) {
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/nonexistent"}});
  std::vector<protocol::Envelope> burst;
  for (int i = 0; i < 500; ++i) {
    burst.push_back(*protocol::Envelope::parse_line(
        R"({"v":"ui/v1","dir":"a2p","type":"system.notice","payload":{"journal":true,"text":"note )" +
        std::to_string(i) + R"("}})"));
  }
  for (auto _ : state) {
    state.PauseTiming();
    BusChannel bus = bus_channel();
    for (const auto& e : burst) bus.tx.send(BusMsg{e});
    state.ResumeTiming();
    model::AppModel m;
    app::prepare_model(m, {"quorle-pager", "--session"});
    termui::Terminal term([](std::string_view) { return std::error_code{}; }, {200, 60});
    app::LoopTerminal io{
        [&](const std::function<void(termui::Frame&)>& paint) {
          const auto ec = term.draw(paint);
          m.quit = true;  // the first frame is the measure
          return ec;
        },
        [](std::chrono::milliseconds, std::error_code&) { return false; },
        [](std::error_code&) -> std::optional<termui::Event> { return std::nullopt; },
        [](std::string_view) {},
    };
    benchmark::DoNotOptimize(app::tui_loop(io, bus.rx, m));
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
