/*
 * Gathers view preferences from a settings file, a JSON preferences file and the environment into
 * one UiPrefs. PagerConfig::load() applies the three layers in that order to the same object, so a
 * later layer overrides an earlier one field by field. Settings text is read line by line through
 * detail::parse_setting_line(), and its section decides whether apply_ui_key() or
 * apply_layout_key() gets the key. Unknown keys and unusable numbers leave the fields as they
 * were.
 */
#include "config/pager_config.hpp"

#include <algorithm>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/pager_config_files.hpp"

namespace pager_config {

namespace fs = std::filesystem;

namespace {

// A variable that is set, valid UTF-8 and not blank, trimmed.
std::optional<std::string> non_blank_var(std::string_view name) {
  auto v = env::var(name);
  if (!v) return std::nullopt;
  const std::string_view t = utf8::trim(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::optional<fs::path> home_dir() {
  if (auto h = env::raw("HOME")) return fs::path(*h);
  if (auto h = env::raw("USERPROFILE")) return fs::path(*h);
  return std::nullopt;
}

std::optional<fs::path> file_in_config_dir(std::string_view override_var, std::string_view name) {
  // The override names the complete file, so `name` is not appended, and it works even when
  // config_dir() finds no home directory.
  if (auto p = non_blank_var(override_var)) return fs::path(*p);
  if (auto dir = config_dir()) return *dir / name;
  return std::nullopt;
}

std::string_view strip_all(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

template <typename T>
void set_number(std::optional<T>& field, std::string_view value, unsigned width_max, unsigned lo, unsigned hi) {
  // A number above `width_max` is rejected and leaves the field alone; one within it is clamped.
  // For scroll_speed (0xff, 1..100), "250" becomes 100, "0" becomes 1 and "300" changes nothing.
  // `hi` must fit in T for the cast to keep the value.
  if (auto v = parse_unsigned(value, width_max)) field = static_cast<T>(std::clamp(*v, lo, hi));
}

void set_text(std::optional<std::string>& field, std::string_view value) {
  // An empty value does not clear what an earlier line or layer set.
  if (!value.empty()) field = std::string(value);
}

bool one_of(std::string_view key, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Several spellings lead to the same field, and each matching line overwrites it, so the last
// usable one in the text wins.
void apply_ui_key(UiPrefs& p, std::string_view key, std::string_view value) {
  if (one_of(key, {"compact_mode", "compact"})) {
    // An unrecognised word still sets a boolean field, to the fallback given for that key:
    // "compact = maybe" stores false, "sticky_headers = maybe" stores true, even over an earlier
    // value.
    p.compact = parse_bool(value, false);
    // Set whatever the value is, so an explicit "off" can be told from a preference nobody named.
    p.compact_user_set = true;
  } else if (one_of(key, {"vim_mode", "vimMode"})) {
    p.vim_mode = parse_bool(value, false);
  } else if (key == "multiline") {
    p.multiline = parse_bool(value, false);
  } else if (one_of(key, {"sticky_headers", "stickyUserHeaders"})) {
    p.sticky_user_headers = parse_bool(value, true);
  } else if (key == "theme") {
    set_text(p.theme, value);
  } else if (one_of(key, {"density", "journal_density", "density_preset", "densityPreset"})) {
    set_text(p.density, value);
  } else if (one_of(key, {"shell_layout", "shellLayout", "layout_mode"})) {
    set_text(p.shell_layout, value);
  } else if (one_of(key, {"show_thinking", "showThinking"})) {
    p.show_thinking = parse_bool(value, false);
  } else if (one_of(key, {"show_timestamps", "showTimestamps", "timestamps"})) {
    p.show_timestamps = parse_bool(value, false);
  } else if (one_of(key, {"page_flip_on_send", "pageFlipOnSend", "snap_prompt_on_send"})) {
    p.page_flip_on_send = parse_bool(value, true);
  } else if (one_of(key, {"show_timeline", "showTimeline", "timeline"})) {
    p.show_timeline = parse_bool(value, false);
  } else if (one_of(key, {"combine_queued_prompts", "combineQueuedPrompts"})) {
    p.combine_queued_prompts = parse_bool(value, true);
  } else if (one_of(key, {"invert_scroll", "invertScroll"})) {
    p.invert_scroll = parse_bool(value, false);
  } else if (key == "telemetry") {
    p.telemetry = parse_bool(value, false);
  } else if (key == "feedback") {
    p.feedback = parse_bool(value, true);
  } else if (one_of(key, {"scroll_speed", "scrollSpeed"})) {
    set_number(p.scroll_speed, value, 0xff, 1, 100);
  } else if (one_of(key, {"scroll_lines", "scrollLines"})) {
    set_number(p.scroll_lines, value, 0xff, 1, 10);
  } else if (one_of(key, {"max_thoughts_width", "maxThoughtsWidth"})) {
    set_number(p.max_thoughts_width, value, 0xffff, 40, 240);
  } else if (one_of(key, {"scroll_mode", "scrollMode"})) {
    // Unlike the booleans, an unknown word here leaves the earlier mode in place.
    if (auto w = detail::scroll_mode_word(value)) p.scroll_mode = std::move(*w);
  }
}

void apply_layout_key(UiPrefs& p, std::string_view key, std::string_view value) {
  if (one_of(key, {"outer_hpad_left", "outer_hpad"})) {
    set_number(p.outer_hpad_left, value, 0xffff, 0, 8);
  } else if (key == "outer_hpad_right") {
    set_number(p.outer_hpad_right, value, 0xffff, 0, 8);
  } else if (one_of(key, {"sticky_hpad", "block_pad_left"})) {
    set_number(p.sticky_hpad, value, 0xffff, 0, 8);
  } else if (one_of(key, {"journal_prompt_gap", "gap"})) {
    set_number(p.journal_prompt_gap, value, 0xffff, 0, 3);
  } else if (key == "outer_vpad") {
    if (auto v = parse_unsigned(value, 0xffff)) {
      // Line order matters: "outer_vpad = 2" alone gives padding 2 and gap 2, and a later "gap =
      // 1" then sets the gap to 1. Once the gap has a value, further padding lines no longer touch
      // it.
      p.outer_vpad = static_cast<std::uint16_t>(std::min(*v, 3u));
      // The vertical padding doubles as the gap unless a gap line came first.
      if (!p.journal_prompt_gap) p.journal_prompt_gap = p.outer_vpad;
    }
  }
}

// The first of the two variables that is set decides, even when blank.
std::optional<std::string> first_set_var(std::string_view primary, std::string_view secondary) {
  auto v = env::var(primary);
  if (!v) v = env::var(secondary);
  if (!v) return std::nullopt;
  const std::string_view t = utf8::trim(*v);
  // A blank primary variable therefore hides the secondary one, and the caller keeps the value
  // from the files.
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace

bool parse_bool(std::string_view text, bool fallback) {
  const std::string w = utf8::ascii_lower(text);
  if (w == "1" || w == "on" || w == "yes" || w == "true") return true;
  if (w == "0" || w == "no" || w == "off" || w == "false") return false;
  return fallback;
}

std::optional<unsigned> parse_unsigned(std::string_view s, unsigned max) {
  // Parsed in a wider type so that the limit is checked before narrowing: with `max` 0xffff,
  // "70000" gives none instead of wrapping to 4464. Text too large even for the wide type gives
  // none as well.
  const auto v = strings::parse_unsigned<unsigned long long>(s);
  if (!v || *v > max) return std::nullopt;
  return static_cast<unsigned>(*v);
}

std::optional<fs::path> config_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  if (auto dir = non_blank_var("QUORLE_CONFIG_DIR")) return fs::path(*dir);
  return *home / ".quorle";
}

std::optional<fs::path> pager_toml_path() { return file_in_config_dir("QUORLE_PAGER_TOML", "pager.toml"); }

std::optional<fs::path> pager_ui_json_path() { return file_in_config_dir("QUORLE_PAGER_UI_JSON", "pager-ui.json"); }

namespace detail {

bool parse_setting_line(std::string_view line, std::string& section, std::string_view& key, std::string_view& value) {
  // A "#" starts a comment wherever it stands, quotes included.
  line = utf8::trim(line.substr(0, line.find('#')));
  if (line.empty()) return false;
  // Doubled brackets name the same section, so "[[ui]]" equals "[ui]". Spaces inside the brackets
  // stay: "[ ui ]" yields " ui ", which matches no section used here.
  if (line.front() == '[' && line.back() == ']') {
    std::string_view name = line;
    while (!name.empty() && name.front() == '[') name.remove_prefix(1);
    while (!name.empty() && name.back() == ']') name.remove_suffix(1);
    // Copied into the caller's string because the name must last for the following lines; `key`
    // and `value` are only views into this line.
    section = name;
    return false;
  }
  // Only the first "=" separates, so a value may contain more of them.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = utf8::trim(line.substr(0, eq));
  // Double quotes go first, then single ones, and they need not be paired. "'dark'" in double
  // quotes outside loses both kinds, while single quotes outside keep the double ones within.
  value = strip_all(strip_all(utf8::trim(line.substr(eq + 1)), '"'), '\'');
  return true;
}

std::optional<std::string> scroll_mode_word(std::string_view s) {
  std::string w = utf8::ascii_lower(s);
  if (w == "auto" || w == "wheel" || w == "trackpad") return w;
  return std::nullopt;
}

}  // namespace detail

std::optional<std::string> read_pager_toml() {
  if (auto path = pager_toml_path()) return read_utf8_file(*path);
  return std::nullopt;
}

void apply_pager_toml(UiPrefs& prefs, std::string_view text) {
  // Keys before the first section header arrive with an empty section name and match neither
  // branch, so they are ignored.
  for_each_setting(text, [&](std::string_view section, std::string_view key, std::string_view value) {
    if (section == "ui")
      apply_ui_key(prefs, key, value);
    else if (section == "scrollback.layout")
      apply_layout_key(prefs, key, value);
  });
}

void apply_env(UiPrefs& prefs) {
  // A variable holding only spaces still counts here and sets compact to false, whereas a blank
  // layout variable below leaves its field alone.
  if (auto v = env::var("QUORLE_PAGER_COMPACT")) {
    prefs.compact = parse_bool(utf8::trim(*v), false);
    prefs.compact_user_set = true;
  }
  if (auto v = non_blank_var("QUORLE_PAGER_SHELL_LAYOUT")) prefs.shell_layout = std::move(*v);
  if (auto v = first_set_var("QUORLE_JOURNAL_DENSITY", "QUORLE_PAGER_DENSITY")) prefs.density = std::move(*v);
  if (auto v = first_set_var("QUORLE_PAGER_THEME", "QUORLE_THEME")) prefs.theme = std::move(*v);
  if (auto v = env::var("QUORLE_PAGER_HPAD")) {
    // One variable sets both sides, while the settings file has a key for each. "12" gives 8 on
    // both; text that is not a number, or one above 0xffff, changes neither.
    if (auto n = parse_unsigned(utf8::trim(*v), 0xffff)) {
      prefs.outer_hpad_left = static_cast<std::uint16_t>(std::min(*n, 8u));
      prefs.outer_hpad_right = prefs.outer_hpad_left;
    }
  }
}

// Each source is optional: a missing path or unusable file just skips its layer, and the
// environment is applied in any case.
PagerConfig PagerConfig::load() {
  PagerConfig config;
  // A file that exists but cannot be used is skipped with a note; a missing
  // one, or text that is not UTF-8, silently.
  auto read = [&](const std::optional<fs::path>& path) -> std::optional<std::string> {
    if (!path) return std::nullopt;
    FileText file = read_config_file(*path);
    // The note is recorded before the status test, since that test returns early for files that
    // were not read.
    if (auto why = file.problem()) config.notes.push_back(path->string() + " ignored: " + *why);
    if (file.status != FileText::Status::Read || !utf8::valid(file.text)) return std::nullopt;
    // `text` is a member of a local object, so returning it without the move would copy it.
    return std::move(file.text);
  };
  if (auto text = read(pager_toml_path())) apply_pager_toml(config.ui, *text);
  if (auto text = read(pager_ui_json_path())) apply_ui_json(config.ui, *text);
  apply_env(config.ui);
  return config;
}

}  // namespace pager_config
