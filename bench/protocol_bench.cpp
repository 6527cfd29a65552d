// Framing and parsing throughput of the a2p stream, on what a turn looks
// like: many small streamed text deltas and a few large tool results.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "link/protocol.hpp"

namespace {

// Ends each envelope with a newline, so streams are built by plain concatenation. dump() escapes
// newlines inside strings, which leaves that last one as the only raw newline in a line.
std::string envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// About 100 KB of tool output: source lines with quotes, tabs, backslashes
// and some non-ASCII text, as a file read or a test run returns them.
std::string tool_output(int seed) {
  std::string out;
  // The size is checked before each append, so the result runs past 100,000 bytes by less than one
  // source line. The seed shifts only the index in value[...]; the line number in the message
  // still starts at 0.
  for (int i = 0; out.size() < 100'000; ++i) {
    out += "\tif (value[" + std::to_string(i + seed) + "] != \"é\\n\") { log(\"mismatch at line " +
           std::to_string(i) + " — 重试\"); }\n";
  }
  return out;
}

std::string delta_stream(int count) {
  std::string s;
  const char* words[] = {"The handler ", "reads the body ", "directly, so a missing key ", "raises `KeyError`. ",
                         "I'll validate it with the model.\n"};
  for (int i = 0; i < count; ++i) {
    // The phrases repeat in order, so 150 deltas make 30 rounds of the five, all for the same
    // block.
    s += envelope("assistant.delta", {{"blockId", "asst-1"}, {"text", words[i % 5]}});
  }
  return s;
}

std::string tool_results(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    // Ids and seeds restart at 0 on each call, so the four tool_results(1) calls in mixed_turn
    // produce identical "tool-0" pairs.
    const std::string id = "tool-" + std::to_string(i);
    s += envelope("tool.start", {{"blockId", id}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/x.rs"}});
    s += envelope("tool.end", {{"blockId", id}, {"ok", true}, {"summary", "Read src/x.rs · 2400 lines"},
                               {"detail", tool_output(i)}});
  }
  return s;
}

// A turn: thinking, 600 deltas, 4 tool runs with 100 KB results, route
// status and the outcome.
std::string mixed_turn() {
  std::string s;
  s += envelope("agent.running", {{"phase", "turn"}, {"label", "Fix the 500"}});
  for (int i = 0; i < 40; ++i) s += envelope("thinking.delta", {{"blockId", "think-1"}, {"text", "Considering the handler. "}});
  s += envelope("thinking.end", {{"blockId", "think-1"}, {"ms", 3400}});
  for (int part = 0; part < 4; ++part) {
    s += delta_stream(150);
    s += tool_results(1);
    s += envelope("route.status", {{"ctxUsed", 31850 + part}, {"ctxPct", 16}, {"thinking", false}});
  }
  s += envelope("outcome.turn", {{"ok", true}, {"changes", "2 files"}, {"durationMs", 41200}, {"toolCount", 4}});
  // An explicit object makes the payload {}; a default-constructed json would be written as null.
  s += envelope("agent.idle", nlohmann::json::object());
  return s;
}

// Feeds the stream in read-sized chunks, so a cut can fall inside a line or a multi-byte
// character. Each iteration starts with a fresh LineBuffer, and substr shortens the last chunk to
// what is left.
void frame_and_parse(benchmark::State& state, const std::string& stream) {
  std::size_t envelopes = 0;
  for (auto _ : state) {
    protocol::LineBuffer buf;
    for (std::size_t p = 0; p < stream.size(); p += protocol::READ_CHUNK_BYTES) {
      auto out = buf.push_bytes(std::string_view(stream).substr(p, protocol::READ_CHUNK_BYTES));
      envelopes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  // The envelope count already adds up over all iterations, unlike the stream size above, which
  // has to be multiplied by them.
  state.SetItemsProcessed(static_cast<int64_t>(envelopes));
}

void BM_FrameAndParse_MixedTurn(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the stream is built once, outside the timed loop.
  static const std::string stream = mixed_turn();
  frame_and_parse(state, stream);
}
BENCHMARK(BM_FrameAndParse_MixedTurn);

void BM_FrameAndParse_TextDeltas(benchmark::State& state) {
  static const std::string stream = delta_stream(5000);
  frame_and_parse(state, stream);
}
BENCHMARK(BM_FrameAndParse_TextDeltas);

void BM_FrameAndParse_ToolResults100K(benchmark::State& state) {
  // Eight start and end pairs: 16 envelopes per pass, over 800 KB in total.
  static const std::string stream = tool_results(8);
  frame_and_parse(state, stream);
}
BENCHMARK(BM_FrameAndParse_ToolResults100K);

void BM_EncodeP2a_Prompt(benchmark::State& state) {
  // Built before the loop, so the timing covers the encoding and not the making of the payload.
  const nlohmann::json payload = {{"text", "Fix the 500 on POST /items and add a regression test."},
                                  {"mode", "prompt"},
                                  {"promptId", "pager-4242-7"},
                                  {"images", nlohmann::json::array()}};
  for (auto _ : state) benchmark::DoNotOptimize(protocol::Envelope::encode_p2a("session.prompt", payload));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodeP2a_Prompt);

}  // namespace

BENCHMARK_MAIN();
