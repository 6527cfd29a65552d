// Recalling sent prompts into the draft: Up/Down browsing and the Ctrl+R
// reverse search. The draft being written is kept aside meanwhile and comes
// back past the newest entry or on Esc, so recalling never loses it.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

bool starts_slash(std::string_view s) { return utf8::trim_start(s).starts_with('/'); }

std::string history_position(std::size_t index, std::size_t n) {
  return "history " + std::to_string(index + 1) + "/" + std::to_string(n);
}

}  // namespace

void AppModel::push_prompt_history(std::string_view text) {
  model_prompt::push_prompt_history(prompt_history, history_index, history_live_draft, text);
}

// The push is handed history_index and the saved draft, so both are copied first and put back
// after it; a prompt arriving from the engine must not disturb the entry being looked at.
void AppModel::push_prompt_history_from_engine(std::string_view text) {
  const std::optional<std::size_t> index = history_index;
  const bool searching = history_search_query.has_value();
  std::string live = history_live_draft;
  const std::string oldest = prompt_history.empty() ? std::string() : prompt_history.front();
  const std::size_t before = prompt_history.size();
  push_prompt_history(text);
  if (!index && !searching) return;
  // At the cap an append drops the oldest entry and shifts the shown one.
  const bool shifted = before == prompt_history.size() && before > 0 && prompt_history.front() != oldest;
  // Entry 5 becomes 4 once the oldest is gone; at 0 the shown entry itself was dropped, and the
  // index stays at 0 instead of wrapping.
  if (index) history_index = shifted ? (*index > 0 ? *index - 1 : 0) : *index;
  history_live_draft = std::move(live);
}

bool AppModel::wants_prompt_history_keys() const {
  if (screen != Screen::Session || journal_focus) return false;
  if (starts_slash(input)) return false;
  const std::size_t at = input.rfind('@');
  if (at == std::string::npos) return true;
  // White space after the last '@' ends that token, so the arrows belong to history again; until
  // then open completions keep them.
  if (strings::has_white_space(std::string_view(input).substr(at + 1))) return true;
  return completions.empty();
}

void AppModel::history_prev() {
  if (!starts_slash(input)) clear_completions();
  const std::size_t n = prompt_history.size();
  if (n == 0) {
    status = "no history · send a prompt first · ↑ later";
    return;
  }
  // From the live draft the first step lands on n - 1: with three entries the status runs 3/3,
  // 2/3, 1/3 and then stays on the oldest.
  if (!history_index || *history_index > 0) {
    // Saved on the first step only; saving again would replace the draft with a recalled entry.
    if (!history_index) {
      history_live_draft = input;
      history_search_query.reset();
    }
    const std::size_t i = history_index ? *history_index - 1 : n - 1;
    set_input_full(prompt_history[i]);
    history_index = i;
    status = history_position(i, n) + " · ↑ older · ↓ newer · Enter send";
  } else {
    status = "history 1/" + std::to_string(n) + " · oldest · ↓ newer";
  }
  clear_completions();
  journal_focus = false;
}

void AppModel::history_next() {
  if (!starts_slash(input)) clear_completions();
  const std::size_t n = prompt_history.size();
  if (!history_index) {
    status = "↑ for prompt history";
    return;
  }
  const std::size_t i = *history_index;
  if (i + 1 < n) {
    set_input_full(prompt_history[i + 1]);
    history_index = i + 1;
    status = history_position(i + 1, n) + " · ↑ older · ↓ newer · Enter send";
  } else {
    history_search_query.reset();
    set_input_full(std::exchange(history_live_draft, std::string()));
    status = "history · live buffer";
  }
  clear_completions();
  journal_focus = false;
}

// Looks strictly below `start`: passing n includes the newest entry, passing the shown index finds
// the next older one. Without a match the input and the index are left alone and only the status
// changes.
void AppModel::history_search_from(std::size_t start, bool typed) {
  const std::string q = history_search_query.value_or("");
  const std::size_t n = prompt_history.size();
  const std::size_t s = std::min(start, n);
  std::optional<std::size_t> match;
  if (!q.empty()) {
    // The test reads i before lowering it, so the body sees s - 1 down to 0 and the unsigned
    // counter cannot wrap inside it.
    for (std::size_t i = s; i-- > 0;) {
      if (prompt_history[i].find(q) != std::string::npos) {
        match = i;
        break;
      }
    }
  } else if (s > 0) {
    // An empty query takes whatever comes next, so repeated Ctrl+R steps back one entry at a time.
    match = s - 1;
  }
  if (match) {
    set_input_full(prompt_history[*match]);
    history_index = match;
    clear_completions();
    journal_focus = false;
    const std::string part = q.empty() ? "" : " «" + std::string(utf8::first_chars(q, 24)) + "»";
    status = "Ctrl+R" + part + " " + std::to_string(*match + 1) + "/" + std::to_string(n) +
             (typed ? " · type refine · again older · Esc" : " · type refine · again older · Esc · Enter");
    return;
  }
  const std::string shown(utf8::first_chars(q, 28));
  if (q.empty()) {
    status = "Ctrl+R · oldest reached";
  } else if (typed) {
    status = "Ctrl+R · no match · «" + shown + "» · ⌫ or Esc";
  } else {
    status = "Ctrl+R · no earlier match · «" + shown + "»";
  }
}

void AppModel::history_search_backward() {
  const std::size_t n = prompt_history.size();
  if (n == 0) {
    status = "no history · Ctrl+R";
    return;
  }
  if (!history_search_query) {
    history_live_draft = input;
    history_search_query = input;
    history_index.reset();
    history_search_from(n, false);
    return;
  }
  // After a match at 7 this looks from 6 down; with no entry shown the whole history is searched
  // again.
  history_search_from(history_index.value_or(n), false);
}

void AppModel::history_search_type(char32_t ch) {
  if (prompt_history.empty()) return;
  // value_or copies the current query before emplace replaces it, so this either starts an empty
  // query or carries the old one on.
  std::string& q = history_search_query.emplace(history_search_query.value_or(""));
  utf8::append(q, ch);
  history_index.reset();
  history_search_from(prompt_history.size(), true);
}

void AppModel::history_search_backspace() {
  if (!history_search_query) return;
  std::string& q = *history_search_query;
  utf8::pop_back(q);
  // The shorter query may match newer entries than the one shown, so the search starts over. A
  // query emptied here stays set and brings up the newest entry.
  history_index.reset();
  history_search_from(prompt_history.size(), true);
}

void AppModel::history_close() {
  history_search_query.reset();
  set_input_full(std::exchange(history_live_draft, std::string()));
  status = "history closed";
}

// The input is not touched: a recalled entry stays in place as the text being written, and the
// saved draft is given up.
void AppModel::leave_history_browsing() {
  history_index.reset();
  history_live_draft.clear();
}

}  // namespace model
