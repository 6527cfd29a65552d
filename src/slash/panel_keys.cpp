#include "slash/panel_keys.hpp"

#include <nlohmann/json.hpp>

#include "config/theme.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

namespace panel_keys {

void close_panel(model::AppModel& m) {
  const std::string id = m.panel.id.empty() ? std::string("settings") : m.panel.id;
  if (m.panel.id == "theme" && m.theme_before_preview) {
    theme::set_theme_name(*m.theme_before_preview);
    m.theme_before_preview.reset();
  }
  m.panel_edit_next = false;
  m.close_all_panels();
  m.panel_row_targets.clear();
  send_p2a("panel.action", Json{{"panelId", id}, {"rowId", "act:close"}, {"action", "close"}});
}

}  // namespace panel_keys
