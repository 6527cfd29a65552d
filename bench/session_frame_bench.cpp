// The interactive pager's frame cost: draw + diff + encode of the session
// screen at 200 x 60 while an answer streams one delta per frame, with a
// journal of 10 and of 1,000 blocks; and the time from a fresh model to the
// first frame while the engine has already sent a burst of envelopes.

#include <benchmark/benchmark.h>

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
#include "screen/draw.hpp"
#include "termui/terminal.hpp"

namespace {

// A session of realistic blocks fed from a transcript of `made` blocks.
model::AppModel fed_model(int made) {
  model::AppModel m;
  m.clock.freeze();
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

void BM_StreamingFrame(benchmark::State& state) {
  model::AppModel m = journal_model(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  termui::Terminal term(
      [&](std::string_view out) {
        bytes += out.size();
        return std::error_code{};
      },
      {200, 60});
  std::vector<double> ms;
  std::size_t delta = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ++delta;
    m.apply_a2p("assistant.delta",
                {{"blockId", "asst-live"}, {"text", "word" + std::to_string(delta) + (delta % 12 == 0 ? "\n" : " ")}});
    ++m.anim_tick;
    term.draw([&](termui::Frame& f) { screen::draw(f, m); });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["blocks"] = static_cast<double>(m.blocks.size());
  // Spans of the render list the last frame walked again (the rest were kept).
  state.counters["spans_walked"] = static_cast<double>(m.journal_rows_cache[0].rows.walked());
  state.counters["spans"] = static_cast<double>(m.journal_spans().size());
  std::sort(ms.begin(), ms.end());
  state.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamingFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
