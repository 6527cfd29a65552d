// Panels: opening or refreshing one from a payload with its back stack,
// the visible and focusable rows, moving the selection, going back and
// closing; and the prompt-queue panel the pager builds itself.

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Limits both the back stack and the payloads held during a permission request; at six, the oldest
// is dropped to make room.
constexpr std::size_t kMaxPanelStack = 6;
constexpr std::string_view kDefaultTip = "↑↓ nav · Enter open/edit · Esc back · / filter";

// A row without a kind becomes "info", so it can be read but not acted on. The caller drops rows
// whose id is empty, since selection, edits and actions all find a row by its id.
PanelRow panel_row(const Json& e) {
  using a2p_payload::text;
  PanelRow row;
  row.id = text(e, "id");
  row.label = text(e, "label");
  row.value = text(e, "value");
  row.kind = a2p_payload::string_member(e, "kind").value_or("info");
  row.group = text(e, "group");
  row.hint = text(e, "hint");
  // Read under either spelling; the queue panel built below writes edit_value.
  row.edit_value = a2p_payload::text2(e, "editValue", "edit_value");
  return row;
}

// A running agent takes precedence over the stack depth, so the number of panels to go back
// through is shown only while idle.
std::string panel_status(const AppModel& m) {
  if (m.running) return "panel · agent still running · Esc back";
  if (!m.panel_stack.empty()) return "panel · Esc back (" + std::to_string(m.panel_stack.size()) + ")";
  return "panel";
}

bool same_row_id(const PanelRow& r, std::string_view id) { return r.id == id; }

}  // namespace

bool AppModel::panel_row_is_focusable(std::string_view kind) {
  // Trimmed and lower-cased first, so " Header " counts as "header". A kind not listed, even an
  // empty one, is focusable.
  return !strings::equals_any(utf8::ascii_lower(utf8::trim(kind)), {"info", "label", "static", "header", "readonly"});
}

// Returns indexes into panel.rows, not copies, in row order. The selection is such an index too,
// so it keeps its meaning while the filter changes, though it may point at a hidden row.
std::vector<std::size_t> AppModel::panel_visible_indices() const {
  std::vector<std::size_t> out;
  const std::string needle = utf8::lower(panel.filter);
  for (std::size_t i = 0; i < panel.rows.size(); ++i) {
    const PanelRow& r = panel.rows[i];
    // An empty filter shows every row. The hint is not searched, so a word found only there does
    // not keep a row.
    if (needle.empty() || strings::contains(utf8::lower(r.label), needle) ||
        strings::contains(utf8::lower(r.value), needle) || strings::contains(utf8::lower(r.id), needle) ||
        strings::contains(utf8::lower(r.group), needle))
      out.push_back(i);
  }
  return out;
}

void AppModel::panel_select_delta(std::int32_t delta) {
  const std::vector<std::size_t> visible = panel_visible_indices();
  if (visible.empty()) return;
  std::vector<std::size_t> stops;
  for (std::size_t i : visible)
    if (panel_row_is_focusable(panel.rows[i].kind)) stops.push_back(i);
  // A list with nothing focusable is still browsable: every visible row becomes a stop.
  if (stops.empty()) stops = visible;
  const auto it = std::find(stops.begin(), stops.end(), panel.selected);
  const auto n = static_cast<std::int64_t>(stops.size());
  // A selection that is hidden or not a stop counts as standing on the first stop.
  const std::int64_t p = it == stops.end() ? 0 : it - stops.begin();
  // Adding n before the second remainder keeps a negative step in range. With three stops, -1 from
  // position 0 gives (-1 + 3) % 3 = 2, and +1 from position 2 gives 0.
  panel.selected = stops[static_cast<std::size_t>(((p + delta) % n + n) % n)];
}

// A payload with the id of the open panel refreshes it in place, keeping its filter and, where it
// can, its selected row. Another id opens a new panel and stacks the old one.
void AppModel::open_panel_from_payload(const Json& payload) {
  if (pending_permission) {
    // Kept, not dropped: the engine will not send it again once the request ends.
    if (deferred_panel_opens.size() >= kMaxPanelStack) deferred_panel_opens.erase(deferred_panel_opens.begin());
    deferred_panel_opens.emplace_back(payload);
    ensure_permission_surface();
    return;
  }

  PanelState next;
  next.id = a2p_payload::text(payload, "id");
  next.title = a2p_payload::text(payload, "title");
  next.subtitle = a2p_payload::text(payload, "subtitle");
  next.tip = a2p_payload::text(payload, "tip");
  if (const Json* rows = a2p_payload::member(payload, "rows"); rows && rows->is_array())
    for (const Json& e : *rows)
      if (PanelRow row = panel_row(e); !row.id.empty()) next.rows.push_back(std::move(row));
  const std::size_t last = next.rows.empty() ? 0 : next.rows.size() - 1;
  // Clamped to the last row: index 9 with three rows becomes 2. Without rows it is 0, which is why
  // later uses of the selection check the row count.
  const std::size_t asked = std::min<std::uint64_t>(a2p_payload::count(payload, "selectedIndex").value_or(0), last);
  if (next.id.empty()) next.id = "provider";

  const bool was_open = panel_open();
  const bool refresh = was_open && panel.id == next.id;
  if (refresh) {
    next.filter = panel.filter;
    next.typing_filter = panel.typing_filter;
    // An index named by the engine wins over the row the user was on.
    if (a2p_payload::present(payload, "selectedIndex")) {
      next.selected = asked;
    } else {
      // Taken as an id because the rows may have been reordered; an empty id matches nothing.
      const std::string previous = panel.selected < panel.rows.size() ? panel.rows[panel.selected].id : std::string();
      const auto same = std::find_if(next.rows.begin(), next.rows.end(),
                                     [&](const PanelRow& r) { return !previous.empty() && same_row_id(r, previous); });
      // If the row is gone, the old position is kept as far as it fits: 5 in a list now three long
      // becomes 2.
      next.selected =
          same != next.rows.end() ? static_cast<std::size_t>(same - next.rows.begin()) : std::min(panel.selected, last);
    }
  } else {
    next.selected = asked;
    // A panel without rows is not stacked, so Esc skips it.
    if (was_open && !panel.rows.empty()) {
      if (panel_stack.size() >= kMaxPanelStack) panel_stack.erase(panel_stack.begin());
      panel_stack.push_back(panel);
    }
  }

  // Worked out before the new panel is moved in. Overlay mode is inherited: a panel opened from an
  // overlay is drawn over the session too.
  const bool overlay = strings::equals_any(next.id, {"settings", "provider", "model"}) || (was_open && panel_overlay);
  if (next.title.empty()) next.title = "Settings";
  if (next.tip.empty()) next.tip = std::string(kDefaultTip);
  panel = std::move(next);

  // Land on a focusable visible row, scanning on from the selected one.
  const std::vector<std::size_t> visible = panel_visible_indices();
  if (!visible.empty()) {
    const auto at = std::find(visible.begin(), visible.end(), panel.selected);
    if (at == visible.end() || !panel_row_is_focusable(panel.rows[panel.selected].kind)) {
      // A hidden selection scans from the first visible row; a visible one that cannot take focus
      // scans from itself and wraps. Among four visible rows, starting at position 3 tries 3, 0,
      // 1, 2. If none is focusable the selection stays.
      const std::size_t start = at == visible.end() ? 0 : static_cast<std::size_t>(at - visible.begin());
      for (std::size_t k = 0; k < visible.size(); ++k) {
        const std::size_t i = visible[(start + k) % visible.size()];
        if (panel_row_is_focusable(panel.rows[i].kind)) {
          panel.selected = i;
          break;
        }
      }
    }
  }

  // Recorded only on a fresh opening and only when nothing is held yet, or a theme being previewed
  // would be taken for the one to restore.
  if (panel.id == "theme" && !refresh && !theme_before_preview) theme_before_preview = std::string(theme::theme_name());
  panel_edit.reset();
  panel_close_rect.reset();
  panel_overlay = overlay;
  screen = overlay ? Screen::Session : Screen::Panel;
  status = panel_status(*this);
  // A form saved with Enter moves on to the field the engine selected.
  if (std::exchange(panel_edit_next, false) && panel.selected < panel.rows.size() &&
      model_prompt::panel_row_is_editable(panel.rows[panel.selected].kind, panel.rows[panel.selected].id)) {
    // Comes after the status above, which the editing hint then replaces.
    begin_panel_row_edit(panel.rows[panel.selected]);
    status = "editing · type/paste · Enter next · Esc";
  }
}

void AppModel::open_deferred_panels() {
  // With a request still pending, each payload would only be deferred again.
  if (pending_permission) return;
  // The list is emptied before the first payload is opened, as open_panel_from_payload may add to
  // it. They open in order of arrival, so the last one ends up in front.
  for (json_value::JsonValue& payload : std::exchange(deferred_panel_opens, {})) open_panel_from_payload(*payload);
}

// True means an earlier panel is showing again; false means everything was closed, which callers
// use to decide whether to tell the engine.
bool AppModel::panel_go_back_or_close() {
  panel_edit.reset();
  panel_edit_next = false;
  if (!panel_stack.empty()) {
    panel = std::move(panel_stack.back());
    panel_stack.pop_back();
    // The overlay flag is shared by the whole stack, not kept for each panel.
    screen = panel_overlay ? Screen::Session : Screen::Panel;
    status =
        panel_stack.empty() ? std::string("panel") : "panel · Esc back (" + std::to_string(panel_stack.size()) + ")";
    return true;
  }
  close_all_panels();
  return false;
}

// The panel's id is lost here. Work that depends on it, such as restoring a previewed theme or
// naming the panel to the engine, must be done or copied beforehand.
void AppModel::close_all_panels() {
  panel_edit.reset();
  panel_edit_next = false;
  panel_stack.clear();
  panel = PanelState{};
  panel_overlay = false;
  panel_close_rect.reset();
  screen = Screen::Session;
  journal_focus = false;
  status = "ready";
}

// Goes through the same path as an engine payload, so calling it again with the queue open
// refreshes the list, and a pending permission request defers it.
void AppModel::open_prompt_queue_panel() {
  const bool zh = locale.starts_with("zh");
  Json rows = Json::array();
  const auto row = [](std::string id, std::string label, std::string value, std::string kind, std::string group,
                      std::string hint) {
    return Json{{"id", std::move(id)},        {"label", std::move(label)}, {"value", std::move(value)},
                {"kind", std::move(kind)},    {"group", std::move(group)}, {"hint", std::move(hint)},
                {"edit_value", std::string()}};
  };
  std::size_t n = 0;
  for (const auto& item : prompt_queue) {
    const std::vector<std::string_view> lines = strings::split_lines(item.text);
    // Only the first line, cut to 64 characters; an edit therefore takes its text from
    // prompt_queue and not from the row.
    const std::string preview = lines.empty() ? std::string("follow-up") : std::string(utf8::first_chars(lines[0], 64));
    // The id holds the queued item's own id, so the selection follows the item when it moves; the
    // "#" number is just its present place, counted from 1.
    rows.push_back(
        row("queue:" + item.id, item.kind_tag(zh) + " · " + preview, "#" + std::to_string(++n), "action",
            zh ? "排队跟进（你 > 目标 > 自动）" : "Queued follow-ups (you > goal > auto)",
            zh ? "Enter 立即发送 · e 编辑 · u/d 重排 · x 删除" : "Enter send now · e edit · u/d reorder · x delete"));
  }
  // "queue:empty" is the one id queue_item_id refuses, so the queue keys find no item to act on
  // here.
  if (prompt_queue.empty())
    rows.push_back(row("queue:empty", zh ? "没有排队的跟进" : "No queued follow-ups", "", "info", "",
                       zh ? "空闲时 Enter 立即发送" : "Enter sends immediately while idle"));
  // No selectedIndex is given, so a refresh looks for the previously selected row by id.
  const Json payload{
      {"id", "prompt-queue"},
      {"title", zh ? "提示队列" : "Prompt queue"},
      {"subtitle", model_prompt::format_prompt_queue_subtitle(prompt_queue, zh)},
      {"tip", zh ? "↑↓ 选择 · Enter 立即发送 · e 编辑 · u/d 重排 · x 删除 · 你的消息优先"
                 : "↑↓ select · Enter send now · e edit · u/d reorder · x delete · your messages first"},
      {"rows", std::move(rows)},
  };
  open_panel_from_payload(payload);
}

}  // namespace model
