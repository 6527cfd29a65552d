/*
 * Applies three events to the app model: closing all panels, replacing the prompt queue and
 * replacing the slash command catalog. The two lists are built afresh from the payload, skipping
 * unusable entries, and then moved into the model whole. They treat a missing or empty list
 * differently: the queue is emptied, while the old catalog stays.
 */
#include "a2p/a2p_panels.hpp"

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace a2p_panels {

void apply_panel_close(model::AppModel& m, const Json&) {
  // Panels still waiting to open are dropped as well, or one could appear after the close.
  m.deferred_panel_opens.clear();
  m.close_all_panels();
}

void apply_prompt_queue_snapshot(model::AppModel& m, const Json& payload) {
  std::vector<model_prompt::PromptQueueItem> queue;
  if (const Json* items = a2p_payload::member(payload, "items"); items && items->is_array()) {
    for (const Json& e : *items) {
      model_prompt::PromptQueueItem item;
      item.id = a2p_payload::text(e, "id");
      item.text = a2p_payload::text(e, "text");
      if (item.id.empty() || item.text.empty()) continue;
      item.kind = model_prompt::parse_prompt_queue_kind(a2p_payload::text(e, "kind"));
      item.hold = a2p_payload::flag(e, "hold").value_or(false);
      queue.push_back(std::move(item));
    }
  }
  m.prompt_queue = std::move(queue);
  // The queue is replaced first, so a queue panel that is already open is opened again on the new
  // items.
  if (m.panel.id == "prompt-queue") m.open_prompt_queue_panel();

  const bool zh = m.locale.size() >= 2 && m.locale.starts_with("zh");
  if (m.prompt_queue.empty())
    m.status = zh ? "提示队列空" : "prompt queue empty";
  else
    m.status = "prompt queue · " + model_prompt::format_prompt_queue_subtitle(m.prompt_queue, zh);
}

void apply_slash_catalog(model::AppModel& m, const Json& payload) {
  const Json* commands = a2p_payload::member(payload, "commands");
  if (!commands || !commands->is_array()) return;
  std::vector<complete::SlashCatalogEntry> catalog;
  for (const Json& e : *commands) {
    complete::SlashCatalogEntry entry;
    entry.name = std::string(utf8::trim(a2p_payload::text(e, "name")));
    if (entry.name.empty()) continue;
    // "help" and "/help" both end up as "/help".
    if (!entry.name.starts_with('/')) entry.name.insert(0, "/");
    entry.description = a2p_payload::text(e, "description");
    entry.kind = a2p_payload::string_member(e, "kind").value_or("agent");
    catalog.push_back(std::move(entry));
  }
  if (catalog.empty()) return;
  m.status = "commands · " + std::to_string(catalog.size());
  m.slash_catalog = std::move(catalog);
}

}  // namespace a2p_panels
