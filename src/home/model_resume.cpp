// The resume picker's list state: source filter, search and opening the picker.

#include <algorithm>
#include <limits>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "home/resume_rows.hpp"
#include "home/resume_source_badge.hpp"
#include "model/model.hpp"

namespace model {
namespace {

using selection::kResumePickerStatus;

// Every non-empty text of the entry, lower-cased and joined by blanks.
std::string search_haystack(const ResumeItem& it) {
  // The blank between two fields keeps a search word from matching across their border: title "ab"
  // and id "cd" give "ab cd", which does not contain "bc".
  std::string out;
  for (const std::string* field :
       {&it.title, &it.id, &it.source, &it.preview, &it.path, &it.search_text, &it.when, &it.ctx, &it.project}) {
    if (field->empty()) continue;
    if (!out.empty()) out += ' ';
    out += utf8::lower(*field);
  }
  return out;
}

}  // namespace

// The filter is a comma-separated list of sources, compared without regard to ASCII case or outer
// blanks. A blank filter accepts everything, and a blank source counts as "quorle": the filter "x,
// Quorle" accepts it at the second piece. A filter of commas alone is not blank and accepts
// nothing.
bool resume_source_matches_filter(std::string_view filter, std::string_view source) {
  const std::string_view f = utf8::trim(filter);
  if (f.empty()) return true;
  const std::string_view s = utf8::trim(source);
  const std::string own = s.empty() ? std::string("quorle") : utf8::ascii_lower(s);
  std::string_view rest = f;
  while (true) {
    const auto [piece, after, found] = strings::split_once(rest, ",");
    const std::string_view p = utf8::trim(piece);
    if (!p.empty() && utf8::ascii_lower(p) == own) return true;
    if (!found) return false;
    rest = after;
  }
}

// The source filter is left as it was, while the search and a deletion awaiting confirmation are
// dropped.
void AppModel::show_resume_picker() {
  screen = Screen::ResumePicker;
  resume_selected = 0;
  resume_search_text.clear();
  resume_search_active = false;
  resume_pending_delete.reset();
  resume_pending_delete_id.clear();
  status = kResumePickerStatus;
}

// Returns positions in resume_items in display order, so they hold only until that list changes.
// An entry must pass the source filter and contain every search word, in whichever fields and
// order.
std::vector<std::size_t> AppModel::filtered_resume_item_indices() const {
  const std::string needle = utf8::lower(utf8::trim(resume_search_text));
  const auto words = strings::split_white_space(needle);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < resume_items.size(); ++i) {
    const ResumeItem& it = resume_items[i];
    if (!resume_source_matches_filter(resume_source_filter, it.source)) continue;
    if (!words.empty()) {
      const std::string hay = search_haystack(it);
      if (!std::all_of(words.begin(), words.end(), [&](std::string_view w) { return strings::contains(hay, w); }))
        continue;
    }
    out.push_back(i);
  }
  // Each project's sessions together: the working project first, then the
  // others as they first appear, sessions of no known project last.
  const std::string own = selection::resume_own_project(cwd);
  std::vector<std::string> order;
  // Gives 0 to the working project, the largest value to unknown ones, and otherwise the 1-based
  // place of the group's first appearance. It adds new groups to `order`, so it must be called in
  // list order: groups B, own, C, B get 1, 0, 2, 1.
  const auto rank = [&](std::size_t i) -> std::size_t {
    const std::string group = selection::resume_group_label(resume_items[i].project, own);
    if (group == own) return 0;
    if (group == "Other" || group == "—") return std::numeric_limits<std::size_t>::max();
    const auto at = std::find(order.begin(), order.end(), group);
    if (at != order.end()) return 1 + static_cast<std::size_t>(at - order.begin());
    order.push_back(group);
    return order.size();
  };
  // Ranks are taken before sorting because rank() has a side effect; called from the comparison,
  // its results would depend on the order in which the sort compares.
  std::vector<std::pair<std::size_t, std::size_t>> keyed;
  for (const std::size_t i : out) keyed.emplace_back(rank(i), i);
  // Stability keeps the list order within a project.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < keyed.size(); ++k) out[k] = keyed[k].second;
  return out;
}

// Steps from no filter through each source and back to none. With sources "b", "" and "a" the
// order is All, quorle, a, b, All.
void AppModel::cycle_resume_source_filter() {
  if (resume_items.empty()) {
    resume_source_filter.clear();
    return;
  }
  // An empty source is an own session: as a filter it would mean every
  // source and the cycle could never get past it.
  std::vector<std::string> sources;
  for (const ResumeItem& it : resume_items) sources.push_back(it.source.empty() ? std::string("quorle") : it.source);
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  // The rotation brings "quorle" to the front and leaves the others sorted behind it.
  if (const auto own = std::find(sources.begin(), sources.end(), "quorle"); own != sources.end())
    std::rotate(sources.begin(), own, own + 1);

  if (resume_source_filter.empty()) {
    resume_source_filter = sources.front();
  } else {
    // A filter that is not exactly one of the sources, such as a comma list or a source no longer
    // present, goes back to All, as the last source does.
    const auto at = std::find(sources.begin(), sources.end(), resume_source_filter);
    resume_source_filter = at == sources.end() || at + 1 == sources.end() ? std::string() : *(at + 1);
  }
  resume_selected = 0;
  status = "filter · " +
           (resume_source_filter.empty() ? std::string("All") : selection::resume_source_badge(resume_source_filter));
}

void AppModel::begin_resume_search() {
  resume_search_active = true;
  status = "search · type · enter apply · esc cancel";
}

// Typing also switches search on, so no separate start is needed. The selection returns to the top
// because each character can change which rows are left.
void AppModel::typeahead_resume_char(char32_t c) {
  resume_search_active = true;
  utf8::append(resume_search_text, c);
  resume_selected = 0;
  status = "search · " + std::string(utf8::first_chars(resume_search_text, 48));
}

// Without `clear` the text stays and goes on filtering the list; only the typing mode ends.
void AppModel::end_resume_search(bool clear) {
  resume_search_active = false;
  if (clear) resume_search_text.clear();
  resume_selected = 0;
  if (resume_search_text.empty())
    status = kResumePickerStatus;
  else
    status = "search · " + std::string(utf8::first_chars(resume_search_text, 40));
}

}  // namespace model
