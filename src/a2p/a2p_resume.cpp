/*
 * Folds engine answers about saved sessions, rewinds and side questions into the AppModel. A
 * resume list goes entry by entry through resume_item, which drops entries without an id and fills
 * gaps from other keys. The new list then replaces the old one, and the source filter and selected
 * row are brought in line with it before the current screen decides what the user sees. Rewind and
 * side-question results are handed to the model first, and their follow-up steps depend on how
 * that went.
 */
#include "a2p/a2p_resume.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "home/resume_rows.hpp"
#include "model/model.hpp"

namespace a2p_resume {
namespace {

using a2p_payload::member;
using a2p_payload::present;
using a2p_payload::text;

// Entries must be lower case, because ascii_iequal_prefix lowers the title and not the word it is
// compared with.
constexpr std::array<std::string_view, 11> kSourceWords = {"quorle",   "claude", "codex", "cursor", "didi", "windsurf",
                                                           "continue", "tmux",   "imux",  "zcode",  "other"};

bool ascii_iequal_prefix(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && utf8::ascii_lower(s.substr(0, prefix.size())) == prefix;
}

// A leading "[tag]" goes whole, then stray leading brackets and blanks, then
// at most one "source · " prefix.
std::string clean_title(std::string_view title) {
  std::string_view t = utf8::trim(title);
  if (t.starts_with('[')) {
    // With no closing bracket the text stays whole here, and the loop below drops just the
    // bracket: "[draft" becomes "draft".
    if (const auto close = t.find(']'); close != std::string_view::npos) t = utf8::trim(t.substr(close + 1));
  }
  std::size_t i = 0;
  while (i < t.size() && (t[i] == '[' || t[i] == ' ')) ++i;
  t = utf8::trim(t.substr(i));
  for (std::string_view word : kSourceWords) {
    for (std::string_view sep : {" · ", ": ", " | "}) {
      const std::string form = std::string(word) + std::string(sep);
      // The first match returns, so "[x] Other: Fix build" gives "Fix build" and a second prefix
      // would stay. t is trimmed and each form ends in a blank, so a title that is nothing but
      // "other:" does not match and is kept.
      if (ascii_iequal_prefix(t, form)) return std::string(t.substr(form.size()));
    }
  }
  return std::string(t);
}

std::string last_path_component(std::string_view path) {
  std::string_view last;
  std::size_t start = 0;
  // The index runs one past the last byte so that the end of the path closes the final piece like
  // a separator. The size test comes first and keeps path[i] in range.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      // Empty pieces are skipped, so a trailing slash does no harm: "/home/work/app/" gives "app",
      // while "/" gives the empty text.
      if (i > start) last = path.substr(start, i - start);
      start = i + 1;
    }
  }
  return std::string(last);
}

bool usable_project(std::string_view p) { return !p.empty() && utf8::ascii_lower(p) != "unknown"; }

std::string search_text(const Json& e) {
  // `content` decides when present; `searchText` is read only without it.
  const std::string direct = text(e, present(e, "content") ? "content" : "searchText");
  // A content key that is present but reads as empty still rules out searchText; the entry is then
  // searched by the joined short fields below.
  if (!direct.empty()) return direct;
  std::string out;
  for (std::string_view key : {"firstPrompt", "summary", "tag", "cwd", "compatNote", "importReason"}) {
    const std::string s = text(e, key);
    if (s.empty()) continue;
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

std::optional<model::ResumeItem> resume_item(const Json& e, std::string_view session_cwd) {
  model::ResumeItem item;
  // The choice depends on presence, not on the value: an id that is present but empty drops the
  // entry even when sessionId is filled.
  item.id = present(e, "id") ? text(e, "id") : text(e, "sessionId");
  if (item.id.empty()) return std::nullopt;
  item.title = clean_title(a2p_payload::string_member(e, "title").value_or(item.id));
  item.preview = present(e, "preview") ? text(e, "preview") : text(e, "summary");
  item.when = text(e, "when");
  item.source = a2p_payload::string_member(e, "source").value_or("quorle");
  item.ctx = text(e, "ctx");
  item.path = text(e, "path");
  item.search_text = search_text(e);

  // The project name is looked for in four steps: the entry's own project, the last part of its
  // directory, the last part of the current session's directory, then "Other". For example,
  // project "Unknown" with cwd "/work/app" ends as "app".
  std::string project(utf8::trim(text(e, "project")));
  if (!usable_project(project)) {
    project = last_path_component(present(e, "cwd") ? text(e, "cwd") : text(e, "projectPath"));
    if (!usable_project(project)) project = last_path_component(session_cwd);
    if (project.empty()) project = "Other";
  }
  item.project = std::move(project);
  // These two defaults read item.source and item.path, so both must be filled in before this
  // point. An empty source counts as the pager's own.
  item.resumable = a2p_payload::flag(e, "resumable").value_or(item.source == "quorle" || item.source.empty());
  item.importable = a2p_payload::flag(e, "importable").value_or(item.path.ends_with(".jsonl"));
  return item;
}

}  // namespace

// Missing or malformed sessions give an empty list, which still replaces the old one. The order
// matters: items first, then the filter that is checked against them, then the selection that is
// counted through the filter.
void apply_resume_list(model::AppModel& m, const Json& payload) {
  std::vector<model::ResumeItem> items;
  if (const Json* sessions = member(payload, "sessions"); sessions && sessions->is_array())
    for (const Json& e : *sessions)
      if (auto item = resume_item(e, m.cwd)) items.push_back(std::move(*item));
  m.resume_items = std::move(items);
  // An armed deletion names a row of the old list.
  m.resume_pending_delete.reset();
  m.resume_pending_delete_id.clear();
  // Reading the flag also clears it, so one request opens the picker at most once and a later
  // unasked list leaves the screen alone.
  const bool requested = std::exchange(m.resume_list_requested, false);

  if (std::string filter = text(payload, "sourceFilter"); !filter.empty()) {
    // A filter named by the payload is taken even if no row matches it. One held from before is
    // dropped below when the new list has nothing for it, since it would hide every row.
    m.resume_source_filter = std::move(filter);
  } else if (!m.resume_source_filter.empty()) {
    const bool any = std::any_of(m.resume_items.begin(), m.resume_items.end(), [&](const model::ResumeItem& it) {
      return model::resume_source_matches_filter(m.resume_source_filter, it.source);
    });
    if (!any) m.resume_source_filter.clear();
  }

  // A fresh list under an open picker (after a deletion, or the one it was
  // opened for while the old list showed) keeps the user's search and place.
  if (m.screen == Screen::ResumePicker) {
    const std::size_t n = m.filtered_resume_item_indices().size();
    // With three rows left, a selection of 5 becomes 2. The zero case is split off because n - 1
    // would wrap around.
    m.resume_selected = n == 0 ? 0 : std::min(m.resume_selected, n - 1);
    if (requested && !m.resume_search_active && m.resume_search_text.empty())
      m.status = selection::kResumePickerStatus;  // no longer "loading"
    return;
  }
  m.resume_selected = 0;
  if (m.screen == Screen::Home) {
    // On the home screen the list feeds the hint texts and does not open the picker, even when it
    // was requested.
    if (m.resume_items.empty()) return;
    const model::ResumeItem& first = m.resume_items.front();
    const std::string label = first.source.empty() || first.source == "quorle" ? std::string("Quorle") : first.source;
    m.status = "Recent " + label + ": " + std::string(utf8::first_chars(first.title, 42)) + " · Enter Resume or r";
    m.home_texts.resume_hint = "Incl. Claude/Codex · " + std::string(utf8::first_chars(first.title, 36));
    return;
  }
  // Only an answer to the user's own request may take them off their screen.
  if (!requested) return;
  if (m.resume_items.empty())
    m.status = "no sessions · start a new task";
  else
    m.show_resume_picker();
}

void apply_rewind_open(model::AppModel& m, const Json&) {
  // The payload plays no part; whether the picker opens depends on the model alone.
  if (!m.open_esc_rewind()) {
    m.status = "No turns to rewind yet";
    return;
  }
  // Unlike t3 this defaults to English.
  m.status = m.locale.starts_with("zh")   ? "/rewind · ↑↓ 选回合 · Enter · 默认仅截断会话"
             : m.locale.starts_with("ja") ? "/rewind · ↑↓ 選択 · Enter · 既定は会話のみ"
                                          : "/rewind · ↑↓ pick turn · Enter · default conversation only";
}

void apply_rewind_result(model::AppModel& m, const Json& payload) {
  // A result is settled only for the request that is pending (an empty id
  // is taken for it); a late or foreign result would replace the draft.
  const std::string request_id = text(payload, "requestId");
  if (!m.rewind_request_id || (!request_id.empty() && *m.rewind_request_id != request_id)) return;

  const bool ok = a2p_payload::flag(payload, "ok").value_or(false);
  std::string restored = text(payload, "restoredPrompt");
  std::string error = text(payload, "error");
  const Json* files = member(payload, "filesChanged");
  // filesChanged may be an array or a plain number: two names count as 2, and the number 3 counts
  // as 3.
  const std::size_t changed = files && files->is_array() ? files->size() : a2p_payload::count(files).value_or(0);
  const std::string mode = text(payload, "mode");

  // restored is moved because nothing below needs it. error is copied, since the note about
  // unchanged code tests it again.
  m.apply_esc_rewind_result(ok, restored.empty() ? std::nullopt : std::optional(std::move(restored)),
                            a2p_payload::flag(payload, "truncated").value_or(false),
                            error.empty() ? std::nullopt : std::optional(error));
  if (!ok) return;
  const bool zh = m.locale.starts_with("zh");
  // The note is appended to the status left by the call above, so it has to come after it. The
  // "unchanged" wording is held back when that status already speaks of files.
  if (changed > 0)
    m.status +=
        zh ? " · 已恢复 " + std::to_string(changed) + " 个文件" : " · " + std::to_string(changed) + " file(s) restored";
  else if ((mode == "both" || mode == "code") && error.empty() && !strings::contains(m.status, "file") &&
           !strings::contains(m.status, "文件"))
    m.status += zh ? " · 代码无检查点或已一致" : " · code unchanged (no checkpoint delta)";
}

void apply_side_question_result(model::AppModel& m, const Json& payload) {
  const std::string id = text(payload, "id");
  std::optional<std::string> response = a2p_payload::string_member(payload, "response");
  std::optional<std::string> error = a2p_payload::string_member(payload, "error");
  if (!error) error = a2p_payload::string_member(payload, "message");
  // An answer that finds no open question opens one from its own question and id, so that the id
  // handed to apply_btw_result below agrees with the model's.
  if (!m.btw_open) {
    m.btw_open = true;
    m.btw_question = text(payload, "question");
    m.btw_request_id = id;
  }
  // Noted before both texts are moved away. A result with neither text is still applied but not
  // committed to the journal.
  const bool answered = response || error;
  // Only an answer to the open question reaches the journal.
  if (m.apply_btw_result(id, std::move(response), std::move(error)) && answered) m.commit_btw_to_journal();
}

}  // namespace a2p_resume
