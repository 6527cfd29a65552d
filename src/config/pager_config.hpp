#pragma once
// View preferences gathered at start from "pager.toml", "pager-ui.json" and
// the environment (each layer sets only what it names, later layers win),
// and written back to "pager-ui.json" when the interface changes one.
// Nothing here fails: the writers return their error, and the loader notes
// files it had to ignore.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/layout_metrics.hpp"

namespace model {
struct AppModel;
}

namespace pager_config {

struct UiPrefs {
  std::optional<std::string> theme;
  std::optional<std::string> density;
  std::optional<std::string> shell_layout;
  std::optional<std::string> scroll_mode;           // "auto", "wheel" or "trackpad"
  std::optional<std::uint16_t> max_thoughts_width;  // 40..240
  std::optional<std::uint8_t> scroll_speed;         // 1..100
  std::optional<std::uint8_t> scroll_lines;         // 1..10
  bool compact_user_set = false;                    // compact was chosen by a file or the environment
  std::optional<bool> compact;
  std::optional<bool> vim_mode;
  std::optional<bool> multiline;
  std::optional<bool> sticky_user_headers;
  std::optional<bool> show_thinking;
  std::optional<bool> show_timestamps;
  std::optional<bool> page_flip_on_send;
  std::optional<bool> show_timeline;
  std::optional<bool> combine_queued_prompts;
  std::optional<bool> invert_scroll;
  std::optional<bool> telemetry;
  std::optional<bool> feedback;
  std::optional<bool> skip_project_pick;  // written only; read by the project picker
  std::optional<std::uint16_t> outer_hpad_left;     // 0..8
  std::optional<std::uint16_t> outer_hpad_right;    // 0..8
  std::optional<std::uint16_t> outer_vpad;          // 0..3
  std::optional<std::uint16_t> journal_prompt_gap;  // 0..3
  std::optional<std::uint16_t> sticky_hpad;         // 0..8

  friend bool operator==(const UiPrefs&, const UiPrefs&) = default;
};

// Outcome of writing "pager-ui.json": the path written, or an error text.
struct SaveResult {
  bool ok = false;
  std::filesystem::path path;
  std::string error;
};

struct PagerConfig {
  UiPrefs ui;
  // Why a configuration file that exists was ignored (too large, not a
  // regular file, unreadable), one text per file, for the status line.
  std::vector<std::string> notes;

  // Settings file, then preferences file, then environment. Never fails.
  static PagerConfig load();
  // Rewrites "pager-ui.json" with the set fields of `prefs`, keeping every
  // other member of the existing object.
  static SaveResult save_ui_prefs(const UiPrefs& prefs);
};

// "1", "on", "yes", "true" / "0", "no", "off", "false" in any ASCII case;
// anything else (not trimmed here) gives `fallback`.
bool parse_bool(std::string_view text, bool fallback);
// An optional single "+" and decimal digits only, at most `max`.
std::optional<unsigned> parse_unsigned(std::string_view text, unsigned max);

// The directory of both files: the trimmed QUORLE_CONFIG_DIR, else ".quorle"
// under the home directory; none without a home (HOME, else USERPROFILE),
// even when QUORLE_CONFIG_DIR is set.
std::optional<std::filesystem::path> config_dir();
// QUORLE_PAGER_TOML when set and not blank, else "pager.toml" in config_dir().
std::optional<std::filesystem::path> pager_toml_path();
// QUORLE_PAGER_UI_JSON when set and not blank, else "pager-ui.json" in config_dir().
std::optional<std::filesystem::path> pager_ui_json_path();

// Walks the line-oriented settings text and calls `fn(section, key, value)`
// for every key line inside a section.
template <typename Fn>
void for_each_setting(std::string_view text, Fn&& fn);
// The settings file's text, when it exists and reads as UTF-8.
std::optional<std::string> read_pager_toml();
// The settings-file layer: sections "ui" and "scrollback.layout" of the
// line-oriented settings text.
void apply_pager_toml(UiPrefs& prefs, std::string_view text);
// The preferences-file layer; a document that is not a JSON object changes nothing.
void apply_ui_json(UiPrefs& prefs, std::string_view text);
// The environment layer.
void apply_env(UiPrefs& prefs);

// Each reads the preferences file, sets its field(s) and saves.
SaveResult persist_shell_layout(layout_metrics::ShellLayout layout);
SaveResult persist_show_thinking(bool on);
SaveResult persist_show_timestamps(bool on);
SaveResult persist_page_flip_on_send(bool on);
SaveResult persist_show_timeline(bool on);
SaveResult persist_compact_toggle(bool on);
SaveResult persist_vim_toggle(bool on);
SaveResult persist_skip_project_pick(bool on);
// Copies the set fields of `patch` that the engine may change.
SaveResult persist_ui_patch(const UiPrefs& patch);

// Copies the set preferences into the model once at start; the layout
// overrides are always replaced. Also sets the active theme and mirrors the
// telemetry preference into QUORLE_TELEMETRY for child processes.
void apply_to_model(model::AppModel& m, const PagerConfig& config);

namespace detail {
// One line of the settings text: updates `section`, or yields a key and value.
bool parse_setting_line(std::string_view line, std::string& section, std::string_view& key, std::string_view& value);
// "auto", "wheel" or "trackpad" in any ASCII case, lower-cased; none otherwise.
std::optional<std::string> scroll_mode_word(std::string_view s);
}  // namespace detail

template <typename Fn>
void for_each_setting(std::string_view text, Fn&& fn) {
  std::string section;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::string_view key, value;
    if (detail::parse_setting_line(line, section, key, value)) fn(std::string_view(section), key, value);
  }
}

}  // namespace pager_config
