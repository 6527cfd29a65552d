/*
 * Asks the engine for the Needs Input panel with a slash command, either directly or from the
 * selected block, whose body may name the worker to ask about.
 */
#include "prompt/needs_input.hpp"

#include <nlohmann/json.hpp>

#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "tasks/model_workers.hpp"

namespace needs_input {

void open_needs_input_panel(model::AppModel& m, const std::optional<std::string>& worker) {
  // An empty name counts as no name, so the command never ends in a stray space.
  const bool named = worker && !worker->empty();
  const std::string raw = named ? "/parallel needs " + *worker : "/parallel needs";
  m.awaiting_slash = true;
  send_p2a("slash.command", Json{{"command", "parallel"}, {"raw", raw}, {"source", "needs-input-enter"}});
  m.status = named ? "Needs Input · panel · " + *worker : "Needs Input · panel";
}

bool open_needs_input_panel_from_selection(model::AppModel& m) {
  const model::Block* b = m.block_at(m.selected);
  if (!b) return false;
  // Either sign is enough: the id prefix, or one of these spellings in the title.
  const bool needs = b->id.starts_with("needs-input-") ||
                     strings::contains_any(b->title, {"NEEDS INPUT", "Needs Input", "needs input"});
  if (!needs) return false;
  open_needs_input_panel(m, model_tasks::first_worker_from_needs_body(b->body));
  return true;
}

}  // namespace needs_input
