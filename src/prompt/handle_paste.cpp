/*
 * Decides where pasted text goes and puts it there. handle_paste offers it to the takers in a
 * fixed order: a request box that holds the keys stops it, then an edit already open in a panel,
 * then the open panel itself, and last the current screen. On the session screen the text is tried
 * as an image, then as file paths, and only then as plain text, which goes into the draft or into
 * a file that the draft refers to. drop_oversized_paste stands apart: it swallows pastes that
 * arrive in several parts and keeps their running size in the model between calls.
 */
#include "prompt/handle_paste.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/image_attach.hpp"
#include "prompt/model_prompt.hpp"
#include "prompt/paste_spill.hpp"
#include "prompt/path_tokens.hpp"
#include "termui/input_parser.hpp"

namespace prompt {
namespace {

// Lines whose trimmed form is not empty.
std::vector<std::string_view> content_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. Lines come back untrimmed;
  // only the test for emptiness trims.
  std::vector<std::string_view> out;
  for (std::string_view line : strings::split_lines(text))
    if (!utf8::trim(line).empty()) out.push_back(line);
  return out;
}

bool config_like(std::string_view trimmed) {
  if (strings::contains_any(trimmed, {"=", ":"})) return true;
  return strings::contains_any(utf8::ascii_lower(trimmed), {"apikey", "api-key", "baseurl", "base-url"});
}

void send_config_block(model::AppModel& m, std::string_view value, std::string status) {
  // The block is only sent here; the status is set at once, without waiting for an answer.
  send_p2a(
      "panel.action",
      Json{{"panelId", m.panel.id}, {"rowId", "edit:batch:paste"}, {"action", "set"}, {"value", std::string(value)}});
  m.status = std::move(status);
}

// True when the open panel took the paste.
bool paste_into_panel(model::AppModel& m, std::string_view text, std::string_view trimmed) {
  const bool provider_form = m.panel.id.starts_with("provider-form");
  // A provider form takes several lines, or one that looks like config, as a whole block. A single
  // bare value goes on to the row logic below.
  if (provider_form && (config_like(trimmed) || content_lines(trimmed).size() >= 2)) {
    send_config_block(m, text, "pasted config block · applying…");
    return true;
  }
  // These are indices into m.panel.rows, so they can be compared with m.panel.selected and used to
  // look rows up.
  const std::vector<std::size_t> shown = m.panel_visible_indices();
  const auto editable = [&](std::size_t i) {
    return model_prompt::panel_row_is_editable(m.panel.rows[i].kind, m.panel.rows[i].id);
  };
  std::optional<std::size_t> target;
  // A visible selection decides alone: if it cannot be edited, no other row is tried. The first
  // editable row stands in only when the selection is not among the visible ones.
  if (std::find(shown.begin(), shown.end(), m.panel.selected) != shown.end()) {
    if (!editable(m.panel.selected)) {
      // Declining lets handle_paste go on to the current screen.
      if (!provider_form) return false;
      send_config_block(m, trimmed, "pasted config · applying…");
      return true;
    }
    target = m.panel.selected;
  } else if (auto it = std::find_if(shown.begin(), shown.end(), editable); it != shown.end()) {
    target = *it;
  }
  if (!target) return false;

  // A copy, so the row's fields stay usable whatever the calls on the model below do to the rows.
  const model::PanelRow row = m.panel.rows[*target];
  std::string value;
  if (strings::contains_any(row.id, {"paste", "block"})) {
    // Rows for blocks keep all their lines, and "a\r\nb" becomes "a\nb". Other rows hold one line,
    // so they take the first non-blank one, trimmed.
    value = strings::replace_all(text, "\r", "");
  } else {
    const auto lines = content_lines(trimmed);
    value = lines.empty() ? std::string() : std::string(utf8::trim(lines.front()));
  }
  const bool secret = model_prompt::panel_row_is_secret(row.id, row.hint);
  m.panel.selected = *target;
  // Must come before the writes to m.panel_edit, which is dereferenced without a check.
  m.begin_panel_edit(row.id, row.label, value, secret);
  // A secret row, too, holds what was pasted.
  m.panel_edit->buffer = value;
  m.panel_edit->typing_replaces = false;
  m.status = "pasted into " + row.label + " · Enter next · Esc cancel";
  return true;
}

using key_match::is_control;

void paste_on_home(model::AppModel& m, std::string_view text) {
  const std::string lf = strings::replace_all(text, "\r", "\n");
  bool only_controls = true;
  // Stops at the first character worth inserting. Tabs and line feeds count as such, so a paste of
  // one line break goes in, while one of nothing but escape characters is dropped.
  for (std::size_t i = 0; i < lf.size() && only_controls;) {
    const char32_t c = utf8::decode(lf, i);
    only_controls = is_control(c) && c != '\t' && c != '\n';
  }
  if (lf.empty() || only_controls) return;
  m.insert_str_at_cursor(lf);
}

// Terminals send a pasted line break as CR LF or as a lone CR; the draft
// and the spill files keep line feeds.
std::string normalize_line_breaks(std::string_view text) {
  // CR LF has to go first: "a\r\nb\rc" becomes "a\nb\nc", whereas replacing lone CRs first would
  // turn each CR LF into two line feeds.
  return strings::replace_all(strings::replace_all(text, "\r\n", "\n"), "\r", "\n");
}

void insert_into_draft(model::AppModel& m, std::string_view text) {
  m.leave_history_browsing();
  m.insert_str_at_cursor(text);
  // Comes last because completions depend on the draft as it stands after the insertion.
  m.refresh_slash_or_at_completions();
}

void attach_dropped_paths(model::AppModel& m, const std::vector<std::string>& tokens) {
  std::string pieces;
  std::vector<std::string> lines;
  for (std::string_view token : tokens) {
    // A token that already starts with '@' loses it, so the path is resolved without the mark.
    if (token.starts_with('@')) token.remove_prefix(1);
    const std::string at = paste_spill::path_to_at_token(m, token);
    const std::string abs = path_tokens::resolve_abs_path(m.cwd, token);
    const std::string shown = path_tokens::compact_path_display(abs, 48);
    std::error_code ec;
    std::string piece = at;
    // The error_code form does not throw; a path that cannot be examined counts as no folder and
    // goes on to the image and file cases.
    if (std::filesystem::is_directory(abs, ec)) {
      lines.push_back("folder " + at + " → " + shown);
    } else if (path_tokens::is_image_path(abs)) {
      // No number back means the image was not taken on. The piece then stays the plain path
      // token, so the draft still names the file.
      if (auto n = m.note_pending_image(abs)) {
        piece = model::PendingImage{abs, *n}.token();
        lines.push_back("image " + piece + " → " + shown);
      } else {
        lines.push_back("image (limit) " + at + " → " + shown);
      }
    } else {
      lines.push_back("file " + at + " → " + shown);
    }
    // The space after each piece separates it from the next one and from whatever is typed
    // afterwards.
    pieces += piece + " ";
  }
  insert_into_draft(m, pieces);
  std::string joined;
  for (const auto& line : lines) strings::append_segment(joined, line);
  // Each token adds exactly one line and the caller passes at least one token, so lines is not
  // empty here.
  m.status =
      lines.size() == 1 ? "attached · " + lines.front() : "attached " + std::to_string(lines.size()) + " · " + joined;
}

void paste_plain(model::AppModel& m, const std::string& text) {
  const std::string label = path_tokens::paste_size_label(text);
  // Both the paste and the length of the draft before it are weighed, so this must run before
  // anything is inserted.
  if (!path_tokens::should_spill_paste(text, m.input_len_chars())) {
    insert_into_draft(m, text);
    const bool tall = strings::line_count(text) > 8;
    m.status = "pasted " + label + (tall ? " · dock shows last lines · Enter to send" : "");
    return;
  }
  const paste_spill::SavedFile saved = paste_spill::spill_paste_to_file(m.cwd, text);
  if (saved.ok()) {
    // The draft gets only a reference to the saved file; the status shows the paste's size and a
    // shortened path.
    const std::string token = paste_spill::path_to_at_token(m, saved.path);
    insert_into_draft(m, token + " ");
    m.status = "long paste → " + token + " (" + label + ") · " + path_tokens::compact_path_display(saved.path, 42);
    if (!saved.fallback_reason.empty()) m.status += " · " + saved.fallback_reason;
    return;
  }
  // Nothing pasted is lost: without a file the whole text stays in the draft.
  insert_into_draft(m, text);
  m.status = "long paste · file save failed (" + saved.error + ") · kept in the draft (" + label + ")";
}

void paste_on_session(model::AppModel& m, const std::string& raw) {
  m.journal_focus = false;
  const std::string text = normalize_line_breaks(raw);
  // A view into text, so it is valid only as long as text is left unchanged.
  const std::string_view trimmed = utf8::trim(text);
  // The terminal pastes no image data: an empty or binary paste, or a
  // data URI that cannot be saved, asks the desktop clipboard instead.
  if (trimmed.empty()) {
    image_attach::try_attach_os_clipboard_image(m);
    return;
  }
  // These bytes are U+FFFD in UTF-8, the mark that replaces undecodable input; a paste that begins
  // with it is treated as binary.
  if (trimmed.starts_with("\xEF\xBF\xBD")) {
    if (!image_attach::try_attach_os_clipboard_image(m)) m.status = "binary clipboard data is not a supported image";
    return;
  }
  if (trimmed.starts_with("data:image")) {
    const paste_spill::SavedFile saved = image_attach::spill_image_data_uri(m.cwd, trimmed);
    if (saved.ok()) {
      // A saved image is attached by its path. If saving fails the clipboard is tried, and the
      // save error is shown only when that fails too.
      image_attach::attach_image_path(m, saved.path);
    } else if (!image_attach::try_attach_os_clipboard_image(m)) {
      m.status = "image paste failed · " + saved.error;
    }
    return;
  }
  const std::vector<std::string> paths = path_tokens::extract_path_tokens(trimmed);
  if (!paths.empty()) {
    attach_dropped_paths(m, paths);
    return;
  }
  // Passes text rather than trimmed, so indentation and blank lines around the paste survive.
  paste_plain(m, text);
}

std::string megabytes(std::uint64_t bytes) {
  char text[32];
  // Counts in decimal megabytes: 1,500,000 bytes reads "1.5 MB". Even the largest 64-bit count
  // fits the buffer.
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

bool drop_oversized_paste(model::AppModel& m, const termui::PasteEvent& paste) {
  // An ordinary paste has no further part and nothing dropped before it, so it is left to the
  // caller. A last part also has more == false, and only the non-zero count marks it as the tail
  // of a dropped paste.
  if (!paste.more && m.dropped_paste_bytes == 0) return false;
  m.dropped_paste_bytes += paste.text.size();
  m.status = "paste too large · " + megabytes(m.dropped_paste_bytes) + (paste.more ? " so far" : "") +
             " · not inserted (at most " + megabytes(termui::InputParser::kMaxPastePart) + ")";
  // Reset only after the status has used the total. Parts of 4, 4 and 1 MB report 4.0 and 8.0 "so
  // far", then 9.0; a count left standing would make the next ordinary paste look like another
  // tail.
  if (!paste.more) m.dropped_paste_bytes = 0;
  return true;
}

void handle_paste(model::AppModel& m, std::string text) {
  // A request box the user has turned to takes pastes itself; until then
  // they are the prompt's.
  if (m.pending_permission && m.permission_has_keys) return;
  const std::string_view trimmed = utf8::trim(text);
  // An edit in progress comes before the panel's own row choice, which would otherwise start a new
  // edit. Blank pastes skip both panel steps but still reach the session screen, where they stand
  // for a clipboard image.
  if (!trimmed.empty() && m.apply_panel_edit_paste(text)) return;
  if ((m.screen == Screen::Panel || m.panel_open()) && !trimmed.empty()) {
    if (paste_into_panel(m, text, trimmed)) return;
  }
  if (m.screen == Screen::Home) {
    paste_on_home(m, text);
  } else if (m.screen == Screen::Session) {
    paste_on_session(m, text);
  }
}

}  // namespace prompt
