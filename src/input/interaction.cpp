/*
 * Turns clicks on the composer's route chips, and Alt+V, into requests to the engine. Mode and
 * tempo are cycled in two places: the request goes out, then the same step is made on m.route so
 * that the new label shows without waiting. The other chips go through open_slash, which sends a
 * slash command and marks the model as awaiting its answer. Clicks are tested against rectangles
 * held in the model, so these have to match what is on screen.
 */
#include "input/interaction.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "link/protocol.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "screen/header_format.hpp"
#include "slash/slash_dispatch.hpp"

#include <nlohmann/json.hpp>

namespace interaction {
namespace {

// The next tempo, shown at once; the engine's next route status replaces it.
std::string cycle_tempo(model::AppModel& m) {
  // The message carries no target value, so the engine takes its own next step. The local step
  // below has to follow the same cycle or the label is wrong until the next route status.
  send_p2a("tempo.cycle", Json::object());
  m.route.dev_tempo = std::string(theme::Theme::cycle_dev_tempo(m.route.dev_tempo));
  m.route.dev_tempo_label = std::string(theme::Theme::dev_tempo_label(m.route.dev_tempo));
  const std::string& label = m.route.dev_tempo_label;
  m.flash_route("mode", model::t3(m.locale, "节奏 → " + label, "Tempo → " + label, "テンポ → " + label));
  return label;
}

}  // namespace

bool handle_composer_chip_mouse(model::AppModel& m, const termui::MouseEvent& e) {
  if (e.kind != termui::MouseKind::Down || e.button != termui::MouseButton::Left) return false;
  // The first rectangle that holds the pointer wins, and chips are tried before the route title,
  // so a chip lying over the title takes the click.
  const auto chip = std::find_if(m.composer_chip_hits.begin(), m.composer_chip_hits.end(),
                                 [&](const auto& hit) { return clickable::point_in_rect(e.column, e.row, hit.first); });
  if (chip == m.composer_chip_hits.end()) {
    // A press outside both the chips and the title is returned as not taken, leaving it to the
    // caller.
    if (!clickable::point_in_rect(e.column, e.row, m.route_title_rect)) return false;
    open_slash(m, "model", "composer-route", "model · click");
    return true;
  }
  const std::string& kind = chip->second;
  const std::string_view l = m.locale;
  if (kind == "mode") {
    send_p2a("permission.cycle", Json::object());
    // The next mode is derived from the one now shown, and the label is read after the change, so
    // the flash and the status name the new mode.
    m.route.mode = std::string(theme::Theme::cycle_permission_mode(m.route.mode));
    const std::string label(theme::Theme::short_mode_label(m.route.mode));
    m.flash_route("mode", model::t3(l, "权限 → " + label, "Mode → " + label, "モード → " + label));
    // The click changed a setting: say so, and how to go on or back.
    m.status = model::t3(l, "权限 · " + label + " · 再点或 Shift+Tab 切换",
                         "mode · " + label + " · click again or Shift+Tab to cycle",
                         "権限 · " + label + " · もう一度クリックか Shift+Tab で切替");
  } else if (kind == "tempo") {
    const std::string label = cycle_tempo(m);
    m.status = model::t3(l, "节奏 · " + label + " · 再点或 Alt+V 切换",
                         "tempo · " + label + " · click again or Alt+V to cycle",
                         "テンポ · " + label + " · もう一度クリックか Alt+V で切替");
  } else if (kind == "effort") {
    open_slash(m, "effort", "composer-chip-effort",
               model::t3(l, "推理强度 · /effort", "effort · /effort", "推論強度 · /effort"));
  } else if (kind == "combo") {
    open_slash(m, "model", "composer-chip-combo",
               model::t3(l, "组合模型 · /model", "model combo · /model", "モデル構成 · /model"));
  } else if (kind == "track") {
    open_slash(m, "provider", "composer-chip-track",
               model::t3(l, "官方/自备 · /provider", "official/own key · /provider", "公式/自前 · /provider"));
  } else {
    // A kind without a branch of its own still acts: it opens the model command, exactly as a
    // click on the title does.
    open_slash(m, "model", "composer-route", "model · click");
  }
  return true;
}

std::string composer_chip_hint(const model::AppModel& m, std::string_view kind) {
  const std::string_view l = m.locale;
  if (kind == "mode")
    return model::t3(l, "权限芯片 · 点击切换 normal → auto → always-approve · Shift+Tab",
                     "mode chip · click cycles normal → auto → always-approve · Shift+Tab",
                     "権限チップ · クリックで normal → auto → always-approve · Shift+Tab");
  if (kind == "tempo")
    return model::t3(l, "节奏芯片 · 点击切换 vibe → ship → auto · Alt+V",
                     "tempo chip · click cycles vibe → ship → auto · Alt+V",
                     "テンポチップ · クリックで vibe → ship → auto · Alt+V");
  if (kind == "effort")
    return model::t3(l, "强度芯片 · 点击打开 /effort", "effort chip · click opens /effort",
                     "強度チップ · クリックで /effort");
  if (kind == "track")
    return model::t3(l, "线路芯片 · 点击打开 /provider", "route chip · click opens /provider",
                     "ルートチップ · クリックで /provider");
  // "combo" and unknown kinds end here, which agrees with the click handler, where both open
  // /model.
  return model::t3(l, "模型芯片 · 点击打开 /model", "model chip · click opens /model",
                   "モデルチップ · クリックで /model");
}

bool handle_tempo_key(model::AppModel& m, const termui::KeyCode& code, termui::KeyModifiers mods) {
  // Both cases are accepted because Shift or Caps Lock changes the character that arrives with
  // Alt.
  if (!termui::has(mods, termui::KeyModifiers::Alt) || !(code.is_char('v') || code.is_char('V'))) return false;
  if (m.screen != Screen::Session || !m.completions.empty()) return false;
  // Unlike the chip click, the key leaves the status line alone; the flash made by cycle_tempo is
  // the feedback.
  cycle_tempo(m);
  return true;
}

std::optional<termui::Rect> header_combo_hitbox(const model::AppModel& m, termui::Rect area) {
  if (area.height <= 1) return std::nullopt;
  const std::string label = header_format::display_combo_label(m.route, 36);
  if (label.empty()) return std::nullopt;
  const model_route::RouteStatus& r = m.route;
  // A trailing mark is counted when there is more to choose than the label says: a profile name
  // that differs from the model, or a models line with several entries joined by " · ". Leaving it
  // out would make the box too narrow to cover the mark.
  const bool more = (!r.profile_name.empty() && !r.model.empty() && r.profile_name != r.model) ||
                    strings::contains(r.models_line, " · ");
  const std::size_t w = selection::str_display_width(" " + label + (more ? " ›" : ""));
  const std::size_t room = area.width > 2 ? area.width - 2u : 0u;
  // Two columns of the header stay free and the box is at least one cell wide: a label needing 40
  // columns gets 18 in a header of 20, and a header of 2 columns still gets 1.
  const auto width = static_cast<std::uint16_t>(std::max<std::size_t>(std::min(room, w), 1));
  // Added in 32 bits and capped, so a header on row 65535 does not wrap round to row 0.
  const auto y = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{area.y} + 1, 0xffff));
  return termui::Rect{area.x, y, width, 1};
}

void open_slash(model::AppModel& m, std::string_view command, std::string_view source, std::string_view status) {
  // A resume list opens its picker only when it was asked for.
  if (command == "resume")
    slash_dispatch::request_resume_list(m, "/resume", source);
  else
    slash_dispatch::send_slash_command(command, "/" + std::string(command), source);
  m.begin_awaiting_slash(status);
}

}  // namespace interaction
