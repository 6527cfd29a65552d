// The parallel flight line kept honest at the end of a turn, and the worker
// labels and figures the worker views share.

#include "tasks/model_workers.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model_tasks {
namespace {

using strings::contains;
using strings::contains_any;
using strings::equals_any;

// n / unit with one decimal, rounded half up ("12.3").
std::string one_decimal(std::uint64_t n, std::uint64_t unit) {
  // Works in tenths of the unit, with half a tenth added first: 12,350 over 1,000 gives (12350 +
  // 50) / 100 = 124, so "12.4". The unit must be at least 10, or the division is by zero.
  const std::uint64_t tenths = (n + unit / 20) / (unit / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Whether n / 1,000 rounds to 1000.0 or more: it reads in the next unit then.
bool rounds_to_next_unit(std::uint64_t n) { return (n + 50) / 100 >= 10000; }

}  // namespace

// A phase that settles the matter decides first; for the others the label is guessed from words in
// the activity and status texts. The order of the tests is the priority between labels.
std::string_view worker_phase_label(const WorkerPaneRow& row) {
  const std::string_view phase = row.phase;
  if (equals_any(phase, {"working", "running"}) && row.stalled) return "Stalled";
  if (equals_any(phase, {"done", "completed"})) return "Done";
  if (equals_any(phase, {"error", "failed"})) return "Failed";
  if (equals_any(phase, {"queued", "launched"})) return "Queued";
  if (equals_any(phase, {"needs_input", "needs-input"})) return "Needs input";

  const std::string status = utf8::ascii_lower(row.status);
  const std::string text = utf8::ascii_lower(row.last_activity) + " " + status;
  // Comes before the other word tests so that a worker waiting on the user is not hidden by them:
  // "need your input to edit" reads "Needs input", not "Running".
  if ((contains(text, "need") && contains(text, "input")) || contains_any(text, {"needs_input", "needs-input"}))
    return "Needs input";
  // Word stems match inside longer words, so "compos" covers both "compose" and "composing". A
  // text such as "writing edit" stops here and never reaches the "edit" test below.
  if (contains_any(text, {"respond", "stream", "reply", "answer", "compos", "writing"})) return "Responding";
  if (contains_any(text, {"think", "reason", "planning"}) || status == "thinking") return "Thinking";
  if (contains_any(text, {"tool", "bash", "edit"})) return "Running";
  if (utf8::ascii_lower(row.headline).starts_with("think")) return "Thinking";
  // No word gave a clue: a running worker that is still starting up reads as thinking, otherwise
  // as responding. Phases not known here end at "Working".
  if (equals_any(phase, {"working", "running"}))
    return contains_any(text, {"start", "spawn", "boot"}) ? "Thinking" : "Responding";
  return "Working";
}

// Takes the text between the number and the first colon, so "2. api: which port?" gives "api".
// Lines without a leading digit, a colon or a name are skipped, as is the bare name "worker", and
// the search goes on to the next line.
std::optional<std::string> first_worker_from_needs_body(std::string_view body) {
  for (std::string_view line : strings::split_lines(body)) {
    line = utf8::trim(line);
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    while (!line.empty() && line[0] >= '0' && line[0] <= '9') line.remove_prefix(1);
    while (line.starts_with('.')) line.remove_prefix(1);
    line = utf8::trim_start(line);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = utf8::trim(line.substr(0, colon));
    if (name.empty() || name == "worker") continue;
    return std::string(name);
  }
  return std::nullopt;
}

// Exact multiples lose the decimal: 12,000 gives "12k" and 12,345 gives "12.3k". From 999,950 the
// thousands would round to "1000.0k", so the value moves on and reads "1.0M", while 999,949 is
// still "999.9k".
std::string compact_tokens_u64(std::uint64_t n) {
  if (n < 1000) return std::to_string(n);
  if (n < 1000000 && !rounds_to_next_unit(n))
    return n % 1000 == 0 ? std::to_string(n / 1000) + "k" : one_decimal(n, 1000) + "k";
  return n % 1000000 == 0 ? std::to_string(n / 1000000) + "M" : one_decimal(n, 1000000) + "M";
}

// Steps by 1,000, not 1,024, and keeps the decimal on exact multiples, so 1,000 gives "1.0kB".
// Megabytes are the largest unit: 2,500,000,000 gives "2500.0MB".
std::string format_bytes_short(std::uint64_t n) {
  if (n < 1000) return std::to_string(n) + "B";
  if (n < 1000000 && !rounds_to_next_unit(n)) return one_decimal(n, 1000) + "kB";
  return one_decimal(n, 1000000) + "MB";
}

}  // namespace model_tasks

namespace model {

void AppModel::clear_turn_local_parallel_flight() {
  if (!parallel_flight_line) return;
  const std::string_view line = *parallel_flight_line;
  // These marks outrank the turn-local test below: a line that also says "in flight" stays while
  // it mentions needed input, "/parallel" or "working", or while a parallel summary still has
  // worker rows behind it.
  const bool keep = strings::contains_any(line, {"needs input", "/parallel", "working"}) ||
                    (strings::contains(line, "◆ parallel") && !worker_rows.empty());
  bool turn_local = false;
  if (strings::contains(line, "in flight"))
    turn_local = true;
  else if (strings::contains(line, "pending"))
    turn_local = strings::contains_any(line, {"Edit", "Bash", "Read", "agent/task"});
  // The reset comes last because `line` is a view into the string it destroys.
  if (turn_local && !keep) parallel_flight_line.reset();
}

// Rebuilds the flight line and the route's worker counts from the rows, so both come from the same
// tally. With no rows, both are left as they were. A phase outside the five groups raises the
// total alone.
void AppModel::sync_parallel_line_from_workers() {
  if (worker_rows.empty()) return;
  std::uint32_t done = 0, failed = 0, queued = 0, working = 0, needs = 0;
  for (const auto& row : worker_rows) {
    const std::string_view p = row.phase;
    if (strings::equals_any(p, {"done", "completed"}))
      ++done;
    else if (strings::equals_any(p, {"error", "failed"}))
      ++failed;
    else if (strings::equals_any(p, {"queued", "launched"}))
      ++queued;
    else if (strings::equals_any(p, {"working", "running"}))
      ++working;
    else if (strings::equals_any(p, {"needs_input", "needs-input"}))
      ++needs;
  }
  const auto total = static_cast<std::uint64_t>(worker_rows.size());
  const std::uint64_t pending = std::uint64_t(needs) + working + queued;
  // A failure keeps the summary up even when nothing is pending, so it isn't wiped along with a
  // clean finish.
  if (failed == 0 && pending == 0) {
    // Clears a line that carries one of the parallel marks; other text in the same slot is left
    // alone.
    if (parallel_flight_line && strings::contains_any(*parallel_flight_line, {"◆ parallel", "⚡"}))
      parallel_flight_line.reset();
    // Every worker has settled: nobody is working or waiting any more.
    route.workers_needs_input = 0;
    route.workers_working = 0;
    route.workers_done = done;
    route.workers_line = "0ni/0w/" + std::to_string(done) + "d";
    return;
  }
  std::string line = "◆ parallel " + std::to_string(done) + "/" + std::to_string(total) + " done";
  if (failed) strings::append_segment(line, std::to_string(failed) + " failed");
  // Workers that need input are part of the pending figure as well as having their own segment: 1
  // needing input and 2 working read as 3 pending.
  if (pending) strings::append_segment(line, std::to_string(pending) + " pending");
  if (needs) strings::append_segment(line, std::to_string(needs) + " needs input · /parallel");
  parallel_flight_line = std::move(line);
  route.workers_needs_input = needs;
  // The route has no separate queued count, so queued workers go in with the working ones: 1
  // working, 2 queued and 4 done give "0ni/3w/4d".
  route.workers_working = working + queued;
  route.workers_done = done;
  route.workers_line = std::to_string(needs) + "ni/" + std::to_string(std::uint64_t(working) + queued) + "w/" +
                       std::to_string(done) + "d";
}

}  // namespace model
