// Agent events applied to one model in sequence, with the model checked
// after each. An input is either envelope lines (the seeds are a recorded
// session) or bytes that pick message types from the dispatch table and
// build payloads of any shape from payload keys and typical values.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "a2p/a2p_dispatch.hpp"
#include "app/dispatch.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "model_checks.hpp"
#include "payload_maker.hpp"

namespace {

using fuzz_checks::check;
using fuzz_checks::fail;
using fuzz_payload::json;

void apply(model::AppModel& m, std::string_view type, const json& payload) {
  app::dispatch::dispatch(m, type, payload);
  m.clear_expired_flash();
  check(m, type);
  // What every frame reads from the model.
  for (const auto& line : m.delivery_ribbon_lines(2))
    if (!utf8::valid(line)) fail(type, "ribbon text cut inside a character");
  if (!utf8::valid(m.route_line()) || !utf8::valid(m.elapsed_compact()))
    fail(type, "route text cut inside a character");
  (void)m.current_turn_token_total();
  (void)m.current_turn_tool_uses();
}

void freeze_clock(model::AppModel& m) {
  m.clock.freeze(time_source::Instant{} + std::chrono::hours(1000),
                 time_source::WallTime{} + std::chrono::seconds(1'772'700'000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No preferences file to write and no program to start: events that
  // persist a preference or ask for the branch fail fast instead.
  for (const char* name : {"HOME", "USERPROFILE", "QUORLE_CONFIG_DIR", "QUORLE_PAGER_UI_JSON", "QUORLE_PAGER_TOML"})
    ::unsetenv(name);
  ::setenv("PATH", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  theme::ACTIVE_THEME = 0;  // "ui.theme" changes it process-wide
  model::AppModel m;
  freeze_clock(m);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (input.starts_with('{')) {
    protocol::LineBuffer lines;
    auto envelopes = lines.push_bytes(input);
    if (auto last = lines.finish()) envelopes.push_back(std::move(*last));
    for (const auto& e : envelopes) {
      if (e.dir == "a2p") apply(m, e.type, *e.payload);
    }
    return 0;
  }

  FuzzedDataProvider in(data, size);
  fuzz_payload::PayloadMaker make(in);
  const auto routes = a2p_dispatch::routes();
  for (int events = 0; events < 64 && in.remaining_bytes() > 0; ++events) {
    const std::string type(in.ConsumeIntegralInRange(0, 31) == 0
                               ? make.word()
                               : routes[in.ConsumeIntegralInRange<std::size_t>(0, routes.size() - 1)].type);
    const json payload = in.ConsumeIntegralInRange(0, 7) == 0 ? make.value(2) : make.object(3);
    m.clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 12'000)));
    apply(m, type, payload);
  }
  return 0;
}
