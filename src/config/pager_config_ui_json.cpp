#include "config/pager_config.hpp"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <system_error>
#include <variant>

#include "base/utf8.hpp"
#include "config/pager_config_files.hpp"
#include "link/protocol.hpp"

namespace pager_config {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using Keys = std::initializer_list<const char*>;

// Members of the wrong JSON type count as absent.
std::optional<bool> bool_at(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::string> text_at(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::uint64_t> unsigned_at(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

std::optional<std::string> scroll_mode_at(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return detail::scroll_mode_word(utf8::trim(it->get_ref<const std::string&>()));
}

// Every present key is applied in turn: the last one wins.
void last_bool(const json& doc, Keys keys, std::optional<bool>& field) {
  for (const char* k : keys)
    if (auto v = bool_at(doc, k)) field = v;
}

// The first key holding a suitable value wins.
template <typename Read, typename Field>
void first_of(const json& doc, Keys keys, Read read, Field& field) {
  for (const char* k : keys) {
    if (auto v = read(doc, k)) {
      field = std::move(*v);
      return;
    }
  }
}

template <typename T>
void first_number(const json& doc, Keys keys, std::optional<T>& field, std::uint64_t lo, std::uint64_t hi) {
  std::optional<std::uint64_t> v;
  first_of(doc, keys, unsigned_at, v);
  if (v) field = static_cast<T>(std::clamp(*v, lo, hi));
}

void put(json& doc, Keys keys, const json& value) {
  for (const char* k : keys) doc[k] = value;
}

template <typename T>
void put_if(json& doc, Keys keys, const std::optional<T>& v) {
  if (v) put(doc, keys, *v);
}

void put_text_if(json& doc, Keys keys, const std::optional<std::string>& v) {
  if (v && !v->empty()) put(doc, keys, *v);
}

// Arrays and objects opened inside one another, strings skipped: counted
// before parsing, which then needs no check per value.
bool deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// A document nested deeper than an envelope may be is refused whole: writing
// it back would take a stack frame and an indent per level.
json parse_object(std::string_view text) {
  if (deeper_than(text, protocol::MAX_PAYLOAD_DEPTH)) return json::value_t::discarded;
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return json::value_t::discarded;
  return doc;
}

SaveResult failure(std::string error) { return SaveResult{false, {}, std::move(error)}; }

// The file a save replaces, read and parsed once: the preferences in it and
// its other members are both taken from this document.
struct SaveBase {
  fs::path path;    // as configured
  fs::path target;  // the file it finally names
  json doc = json::object();
  std::optional<fs::perms> mode;  // the old file's, kept for the new one
};

std::variant<SaveBase, SaveResult> save_base() {
  const auto path = pager_ui_json_path();
  if (!path) return failure("no home for pager-ui.json");
  // A link is followed to the file it names: the backup and the new file go
  // beside that file, and the link stays a link.
  const ResolvedPath target = resolve_links(*path);
  if (!target.error.empty()) return failure(target.error);
  std::error_code ec;
  if (target.path.has_parent_path()) {
    fs::create_directories(target.path.parent_path(), ec);
    if (ec) return failure(ec.message());
  }

  SaveBase base;
  base.path = *path;
  base.target = target.path;
  const FileText file = read_config_file(target.path);
  using Status = FileText::Status;
  if (file.status == Status::Unreadable || file.status == Status::NotRegular) {
    // The user's settings may be fine: leave the file where it is.
    return failure(*file.problem());
  }
  if (file.status != Status::Missing) {
    const fs::file_status old = fs::status(target.path, ec);
    if (!ec) base.mode = old.permissions();
    json parsed = file.status == Status::Read && utf8::valid(file.text) ? parse_object(file.text)
                                                                        : json(json::value_t::discarded);
    // Damaged (not a JSON object, too large or too deep): the user's other
    // settings may be in it, so it is left as it is, never rewritten.
    if (parsed.is_discarded()) return failure("pager-ui.json is damaged, left as it is");
    base.doc = std::move(parsed);
  }
  return base;
}

void read_prefs(UiPrefs& p, const json& doc);
SaveResult write_prefs(SaveBase& base, const UiPrefs& p);

template <typename Set>
SaveResult persist(Set set) {
  auto base = save_base();
  if (auto* failed = std::get_if<SaveResult>(&base)) return *failed;
  SaveBase& b = std::get<SaveBase>(base);
  UiPrefs prefs;
  read_prefs(prefs, b.doc);
  set(prefs);
  return write_prefs(b, prefs);
}

// Bytes dump(2) would write, counted without building it and given up past
// `limit`: a deep document of a few bytes a level grows by its depth on
// every line once indented (1 MiB nested 123 deep came to 133 MB).
std::size_t indented_size(const json& v, std::size_t depth, std::size_t limit) {
  if (!v.is_structured()) return v.dump(-1, ' ', false, json::error_handler_t::replace).size();
  if (v.empty()) return 2;
  std::size_t n = 2 + 1 + depth * 2;  // brackets, the last line break, the closing indent
  for (auto it = v.begin(); it != v.end() && n <= limit; ++it) {
    n += 2 + (depth + 1) * 2;  // line break, comma, indent
    if (v.is_object()) n += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace).size() + 2;
    n += indented_size(*it, depth + 1, limit - std::min(limit, n));
  }
  return n;
}

// The file's text: indented when that stays within what a read takes,
// else on one line; none when even that is too large to read back.
std::optional<std::string> file_text_of(const json& doc) {
  if (indented_size(doc, 0, MAX_CONFIG_FILE_BYTES) < MAX_CONFIG_FILE_BYTES)
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  std::string flat = doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  if (flat.size() > MAX_CONFIG_FILE_BYTES) return std::nullopt;
  return flat;
}

// The preferences a document holds, on top of what `p` holds already.
void read_prefs(UiPrefs& p, const json& doc) {
  last_bool(doc, {"compact_mode", "compact"}, p.compact);
  if (bool_at(doc, "compactUserSet") == true || p.compact) p.compact_user_set = true;
  last_bool(doc, {"vimMode"}, p.vim_mode);
  last_bool(doc, {"multiline"}, p.multiline);
  last_bool(doc, {"stickyUserHeaders"}, p.sticky_user_headers);
  first_of(doc, {"theme"}, text_at, p.theme);
  first_of(doc, {"density_preset", "densityPreset", "density", "journal_density"}, text_at, p.density);
  first_of(doc, {"shell_layout", "shellLayout"}, text_at, p.shell_layout);
  last_bool(doc, {"show_thinking", "showThinking"}, p.show_thinking);
  last_bool(doc, {"show_timestamps", "showTimestamps", "timestamps"}, p.show_timestamps);
  first_of(doc, {"page_flip_on_send", "pageFlipOnSend", "snap_prompt_on_send"}, bool_at, p.page_flip_on_send);
  first_of(doc, {"show_timeline", "showTimeline"}, bool_at, p.show_timeline);
  first_of(doc, {"combine_queued_prompts", "combineQueuedPrompts"}, bool_at, p.combine_queued_prompts);
  first_number(doc, {"scroll_speed", "scrollSpeed"}, p.scroll_speed, 1, 100);
  first_of(doc, {"scroll_mode", "scrollMode"}, scroll_mode_at, p.scroll_mode);
  first_number(doc, {"scroll_lines", "scrollLines"}, p.scroll_lines, 1, 10);
  first_of(doc, {"invert_scroll", "invertScroll"}, bool_at, p.invert_scroll);
  first_number(doc, {"max_thoughts_width", "maxThoughtsWidth"}, p.max_thoughts_width, 40, 240);
  last_bool(doc, {"telemetry"}, p.telemetry);
  last_bool(doc, {"feedback"}, p.feedback);
}

// The preferences set in `p` laid over the document, written in its place.
SaveResult write_prefs(SaveBase& base, const UiPrefs& p) {
  json& doc = base.doc;
  if (p.compact) {
    doc["compact_mode"] = *p.compact;
    doc["compactUserSet"] = true;
  }
  put_if(doc, {"vimMode"}, p.vim_mode);
  put_if(doc, {"multiline"}, p.multiline);
  put_if(doc, {"stickyUserHeaders"}, p.sticky_user_headers);
  put_text_if(doc, {"theme"}, p.theme);
  put_text_if(doc, {"density_preset", "densityPreset"}, p.density);
  put_text_if(doc, {"shell_layout", "shellLayout"}, p.shell_layout);
  put_if(doc, {"show_thinking", "showThinking"}, p.show_thinking);
  put_if(doc, {"show_timestamps", "showTimestamps"}, p.show_timestamps);
  put_if(doc, {"page_flip_on_send", "pageFlipOnSend"}, p.page_flip_on_send);
  put_if(doc, {"show_timeline", "showTimeline"}, p.show_timeline);
  put_if(doc, {"combine_queued_prompts", "combineQueuedPrompts"}, p.combine_queued_prompts);
  put_if(doc, {"scroll_speed", "scrollSpeed"}, p.scroll_speed);
  put_text_if(doc, {"scroll_mode", "scrollMode"}, p.scroll_mode);
  put_if(doc, {"scroll_lines", "scrollLines"}, p.scroll_lines);
  put_if(doc, {"invert_scroll", "invertScroll"}, p.invert_scroll);
  put_if(doc, {"max_thoughts_width", "maxThoughtsWidth"}, p.max_thoughts_width);
  put_if(doc, {"telemetry"}, p.telemetry);
  put_if(doc, {"feedback"}, p.feedback);
  put_if(doc, {"skipProjectPick", "skip_project_pick"}, p.skip_project_pick);

  // Object members are kept sorted by key, so the file comes out sorted.
  const std::optional<std::string> out = file_text_of(doc);
  if (!out) return failure("preferences too large to save");
  if (auto err = replace_file(base.target, *out, base.mode)) return failure(std::move(*err));
  return SaveResult{true, base.path, {}};
}

}  // namespace

void apply_ui_json(UiPrefs& p, std::string_view text) {
  const json doc = parse_object(text);
  if (!doc.is_discarded()) read_prefs(p, doc);
}

SaveResult PagerConfig::save_ui_prefs(const UiPrefs& p) {
  auto base = save_base();
  if (auto* failed = std::get_if<SaveResult>(&base)) return *failed;
  return write_prefs(std::get<SaveBase>(base), p);
}

SaveResult persist_shell_layout(layout_metrics::ShellLayout layout) {
  using layout_metrics::ShellLayout;
  const char* word = layout == ShellLayout::Standard  ? "standard"
                     : layout == ShellLayout::Console ? "console"
                                                      : "minimal";
  return persist([&](UiPrefs& p) { p.shell_layout = word; });
}

SaveResult persist_show_thinking(bool on) {
  return persist([&](UiPrefs& p) { p.show_thinking = on; });
}

SaveResult persist_show_timestamps(bool on) {
  return persist([&](UiPrefs& p) { p.show_timestamps = on; });
}

SaveResult persist_page_flip_on_send(bool on) {
  return persist([&](UiPrefs& p) { p.page_flip_on_send = on; });
}

SaveResult persist_show_timeline(bool on) {
  return persist([&](UiPrefs& p) { p.show_timeline = on; });
}

SaveResult persist_compact_toggle(bool on) {
  return persist([&](UiPrefs& p) {
    p.compact = on;
    p.compact_user_set = true;
  });
}

SaveResult persist_vim_toggle(bool on) {
  return persist([&](UiPrefs& p) { p.vim_mode = on; });
}

SaveResult persist_skip_project_pick(bool on) {
  return persist([&](UiPrefs& p) { p.skip_project_pick = on; });
}

SaveResult persist_ui_patch(const UiPrefs& patch) {
  return persist([&](UiPrefs& p) {
    if (patch.compact) {
      p.compact = patch.compact;
      p.compact_user_set = true;
    }
    auto copy = [](auto& to, const auto& from) {
      if (from) to = from;
    };
    copy(p.vim_mode, patch.vim_mode);
    copy(p.multiline, patch.multiline);
    copy(p.sticky_user_headers, patch.sticky_user_headers);
    copy(p.theme, patch.theme);
    copy(p.density, patch.density);
    copy(p.shell_layout, patch.shell_layout);
    copy(p.show_thinking, patch.show_thinking);
    copy(p.show_timestamps, patch.show_timestamps);
    copy(p.scroll_speed, patch.scroll_speed);
    copy(p.scroll_mode, patch.scroll_mode);
    copy(p.scroll_lines, patch.scroll_lines);
    copy(p.invert_scroll, patch.invert_scroll);
    copy(p.max_thoughts_width, patch.max_thoughts_width);
    copy(p.telemetry, patch.telemetry);
    copy(p.feedback, patch.feedback);
  });
}

}  // namespace pager_config
