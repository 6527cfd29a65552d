/*
 * Copies engine settings into the app model and, for many of them, on to the preferences file. A
 * member that is absent or of the wrong type generally leaves its setting alone, so partial
 * payloads are normal. Values are clamped or checked against known words before they are stored,
 * and what is saved is the accepted value, not the raw one. Order matters in several places: a
 * density preset precedes the single switches, the locale precedes the texts laid over it, and the
 * jump to the session screen comes after everything else.
 */
#include "a2p/a2p_prefs.hpp"

#include <algorithm>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

namespace a2p_prefs {
namespace {

using a2p_payload::flag;
using a2p_payload::flag2;
using a2p_payload::member;
using a2p_payload::string_member;
using a2p_payload::text;

// Clamps in 64 bits and narrows afterwards. With limits 1 and 100, 300 gives 100; narrowing to 8
// bits first would have given 44.
template <typename T>
T clamp_count(std::uint64_t v, T lo, T hi) {
  return static_cast<T>(std::clamp<std::uint64_t>(v, lo, hi));
}

// Saves one preference, except in the headless journal.
template <typename T>
void persist_ui(const model::AppModel& m, std::optional<T> pager_config::UiPrefs::*field,
                std::type_identity_t<T> value) {
  if (m.headless) return;
  // Only the named field is assigned in the patch. T is deduced from that field alone, so the
  // value argument simply converts to it.
  pager_config::UiPrefs patch;
  patch.*field = std::move(value);
  pager_config::persist_ui_patch(patch);
}

// A non-empty string member.
std::optional<std::string> nonempty_text(const Json& p, std::string_view key) {
  // Missing, wrongly typed and empty members all come out as nullopt, so callers cannot overwrite
  // a setting with an empty text.
  std::string v = text(p, key);
  if (v.empty()) return std::nullopt;
  return v;
}

// The engine's "i18n" object replaces the home texts it names.
void apply_i18n(model::AppModel& m, const Json& p) {
  const Json* i18n = member(p, "i18n");
  if (!i18n || !i18n->is_object()) return;
  // The current texts go in as the base and the result replaces them. The lookup passes an
  // explicit empty string through as a value, unlike nonempty_text.
  m.home_texts = model_home::apply_home_i18n_from_map(m.home_texts,
                                                      [&](std::string_view key) { return string_member(*i18n, key); });
}

}  // namespace

// The headless journal replays a recorded session: it applies the
// preferences but never writes the user's preferences file.
void apply_session_prefs(model::AppModel& m, const Json& p) {
  // Handled first so that "compact" and "verbose" in the same payload are assigned after the
  // preset and have the last word.
  if (const auto preset = string_member(p, "densityPreset")) {
    m.apply_density_preset(*preset);
    m.status = "density · " + m.density_product_label();
  }
  if (const auto compact = flag(p, "compact")) {
    m.compact = *compact;
    m.tier_filter = *compact;
    m.compact_user_set = true;
    // Saving needs an explicit true: an absent or false "compactPersist" changes the running
    // session only.
    if (flag(p, "compactPersist") == true && !m.headless) pager_config::persist_compact_toggle(*compact);
  }
  if (const auto thinking = flag(p, "showThinking")) {
    // The setter runs only on a real change, but the value is saved either way, so a repeated
    // setting still reaches the file.
    if (*thinking != m.show_thinking) m.set_show_thinking(*thinking);
    if (!m.headless) pager_config::persist_show_thinking(*thinking);
  }
  if (const auto on = flag2(p, "showTimestamps", "show_timestamps")) {
    m.show_timestamps = *on;
    if (!m.headless) pager_config::persist_show_timestamps(*on);
  }
  if (const auto on = flag2(p, "pageFlipOnSend", "page_flip_on_send")) {
    m.page_flip_on_send = *on;
    if (!m.headless) pager_config::persist_page_flip_on_send(*on);
  }
  if (const auto on = flag2(p, "showTimeline", "show_timeline")) {
    m.show_timeline = *on;
    if (!m.headless) pager_config::persist_show_timeline(*on);
  }
  // These four switches change the model only; nothing is written to the preferences file for them
  // here.
  if (const auto on = flag(p, "verbose")) m.density_verbose = *on;
  if (const auto on = flag(p, "vimMode")) m.vim_mode = *on;
  if (const auto on = flag(p, "multiline")) m.multiline = *on;
  if (const auto on = flag(p, "stickyUserHeaders")) m.sticky_user_headers = *on;
  if (const std::string word = a2p_payload::text2(p, "shellLayout", "shell_layout"); !word.empty()) {
    // An unrecognised word changes neither the layout, the status nor the saved preference.
    if (const auto layout = layout_metrics::parse_shell_layout(word)) {
      m.shell_layout = *layout;
      const std::string shown = std::string(layout_metrics::product_label(*layout, m.locale)) + " (" +
                                std::string(layout_metrics::layout_word(*layout)) + ")";
      m.status = model::t3(m.locale, "界面密度 · " + shown, "layout · " + shown, "レイアウト · " + shown);
      if (!m.headless) pager_config::persist_shell_layout(*layout);
    }
  }
  if (const auto name = nonempty_text(p, "theme")) theme::set_theme_name(*name);
  if (const auto speed = a2p_payload::count(p, "scrollSpeed")) {
    // Out-of-range speeds are pulled in rather than refused: 0 becomes 1 and 250 becomes 100. The
    // clamped value is the one saved.
    m.scroll_speed = clamp_count<std::uint8_t>(*speed, 1, 100);
    persist_ui(m, &pager_config::UiPrefs::scroll_speed, m.scroll_speed);
  }
  if (const auto mode = string_member(p, "scrollMode")) {
    // Normalised before comparing, so " Wheel " is accepted and stored as "wheel". Any other word
    // leaves the old mode in place.
    const std::string word = utf8::ascii_lower(utf8::trim(*mode));
    if (word == "auto" || word == "wheel" || word == "trackpad") {
      m.scroll_mode = word;
      persist_ui(m, &pager_config::UiPrefs::scroll_mode, word);
    }
  }
  if (const auto lines = a2p_payload::count(p, "scrollLines")) {
    m.scroll_lines = clamp_count<std::uint8_t>(*lines, 1, 10);
    // The model keeps this as an optional; it was assigned just above, so the dereference always
    // finds a value.
    persist_ui(m, &pager_config::UiPrefs::scroll_lines, *m.scroll_lines);
  }
  if (const auto on = flag(p, "invertScroll")) {
    m.invert_scroll = *on;
    persist_ui(m, &pager_config::UiPrefs::invert_scroll, *on);
  }
  if (const auto width = a2p_payload::count(p, "maxThoughtsWidth")) {
    // A width of 20 becomes 40 and one of 500 becomes 240.
    m.max_thoughts_width = clamp_count<std::uint16_t>(*width, 40, 240);
    persist_ui(m, &pager_config::UiPrefs::max_thoughts_width, m.max_thoughts_width);
  }
  if (const auto on = flag(p, "telemetry")) {
    m.telemetry = *on;
    // Child processes read the preference from the environment.
    if (*on) {
      env::set("QUORLE_TELEMETRY", "1");
    } else {
      env::unset("QUORLE_TELEMETRY");
    }
    persist_ui(m, &pager_config::UiPrefs::telemetry, *on);
  }
  if (const auto on = flag(p, "feedback")) {
    m.feedback = *on;
    persist_ui(m, &pager_config::UiPrefs::feedback, *on);
  }
}

void apply_ui_theme(model::AppModel& m, const Json& p) {
  // The remembered theme is dropped even when the payload names no new one.
  m.theme_before_preview.reset();
  auto name = nonempty_text(p, "theme");
  if (!name) name = nonempty_text(p, "name");
  if (!name) return;
  theme::set_theme_name(*name);
  // Read back from the theme module, so the status shows the name actually in force rather than
  // the one requested.
  m.status = "theme · " + std::string(theme::theme_name());
}

void apply_ui_locale(model::AppModel& m, const Json& p) {
  if (auto locale = nonempty_text(p, "locale")) {
    m.set_locale(std::move(*locale));
    m.need_language = false;
    // Only the language screen is left for home; a locale change made on another screen stays
    // there.
    if (m.screen == Screen::Language) m.screen = Screen::Home;
  }
  // Runs after the locale switch so that the engine's texts are laid over the new language, and
  // also when the payload has only texts.
  apply_i18n(m, p);
}

void apply_home_meta(model::AppModel& m, const Json& p) {
  if (auto v = nonempty_text(p, "version")) m.home_version = std::move(*v);
  if (auto v = nonempty_text(p, "latestVersion")) m.home_latest_version = std::move(*v);
  if (auto v = nonempty_text(p, "updateStatus")) m.home_update_status = std::move(*v);

  if (const Json* rows = member(p, "infoRows"); rows && rows->is_array()) {
    std::vector<std::pair<std::string, std::string>> info;
    for (const Json& row : *rows) {
      std::string k = text(row, "k");
      std::string v = text(row, "v");
      // One filled half is enough to keep a row. Entries that are not objects read as two empty
      // texts and drop out.
      if (!k.empty() || !v.empty()) info.emplace_back(std::move(k), std::move(v));
    }
    // An empty result keeps the rows already shown, so this list cannot be cleared from here.
    if (!info.empty()) m.home_info_rows = std::move(info);
  }

  if (auto v = nonempty_text(p, "subtitle")) m.home_subtitle = std::move(*v);
  // Here the locale moves neither the screen nor the need-language flag.
  if (auto v = nonempty_text(p, "locale")) m.set_locale(std::move(*v));
  // False lowers the flag but does not leave the language screen; true also switches to it.
  if (const auto need = flag(p, "needLanguage")) {
    m.need_language = *need;
    if (*need) m.screen = Screen::Language;
  }
  // Before the account and route data, so the banner fallback sees the new texts.
  apply_i18n(m, p);

  if (const Json* account = member(p, "account"); account && account->is_object() && !account->empty()) {
    if (const auto logged_in = flag(*account, "loggedIn")) m.account_logged_in = *logged_in;
    // Unlike the texts above, an empty string counts here and clears the stored value.
    if (auto display = string_member(*account, "display")) m.account_display = std::move(*display);
    if (auto plan = string_member(*account, "planId")) m.account_plan_id = std::move(*plan);
  }

  if (const Json* track = member(p, "routeTrack"); track && track->is_object()) {
    const auto take = [&](std::string_view key, std::string& field) {
      if (auto v = string_member(*track, key)) field = std::move(*v);
    };
    take("active", m.route_track);
    take("officialLabel", m.official_label);
    take("thirdPartyLabel", m.third_party_label);
    take("officialHint", m.official_hint);
    take("thirdPartyHint", m.third_party_hint);

    // Saved before the flag is overwritten, because the selection repair at the end of this block
    // needs the previous state.
    const bool was_setup_first = m.home_setup_first;
    // Readiness that is absent counts as false, so a "routeTrack" holding only "active" turns
    // setup-first on. One ready route is enough to turn it off.
    const bool ready = flag(*track, "officialReady").value_or(false) || flag(*track, "thirdPartyReady").value_or(false);
    m.home_setup_first = !ready;
    // A banner in the payload wins even when empty. Otherwise setup-first takes the home text,
    // then the built-in wording for the locale, and a ready route clears the banner.
    if (auto banner = string_member(*track, "setupBanner")) {
      m.setup_banner_text = std::move(*banner);
    } else if (m.home_setup_first) {
      m.setup_banner_text = !m.home_texts.setup_banner.empty()
                                ? m.home_texts.setup_banner
                                : model::t3(m.locale, "尚未配置线路 · 推荐选「官方 Cloud」登录，或「第三方密钥」",
                                            "No route yet · pick Official Cloud (recommended) or Third-party key",
                                            "ルート未設定 · 公式 Cloud を推奨、または三方キー");
    } else {
      m.setup_banner_text.clear();
    }
    m.repair_home_selection(was_setup_first);
  }

  if (const Json* lines = member(p, "changelog"); lines && lines->is_array()) {
    std::vector<std::string> changelog;
    for (const Json& line : *lines)
      if (line.is_string()) changelog.push_back(line.get<std::string>());
    // As with the info rows, a list without any strings leaves the old changelog standing.
    if (!changelog.empty()) m.changelog_lines = std::move(changelog);
  }

  // Placed last so that the session screen overrides a language screen requested by "needLanguage"
  // in the same payload, and so that the ready status uses the texts just applied.
  if (flag(p, "skipHome") == true) {
    m.session_starting_since.reset();
    m.screen = Screen::Session;
    m.journal_focus = false;
    m.status = m.home_texts.ready;
    m.rebuild_battlefield_chrome();
  }
}

}  // namespace a2p_prefs
