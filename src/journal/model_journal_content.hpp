#pragma once
// Builders of the journal render list: the per-kind entries, the tool groups
// and their member rows. `model::AppModel::journal_content` walks the blocks
// and calls them; every builder reads the model and appends to the list.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "scrollback/content.hpp"

namespace model_journal_content {

using scrollback::content::JournalContent;
using Entries = std::vector<JournalContent>;

// What one walk reads from the model besides the blocks, worked out once per
// walk so that the builders stay linear in the journal's length.
struct Walk {
  const model::AppModel& m;
  std::optional<std::size_t> last_user;         // index of the last User block
  std::optional<std::size_t> latest_assistant;  // the latest answer, when no User block follows it
  bool focused = false;                         // the focused density preset
  std::string_view spinner;                     // spinner frame of the animation counter
  std::size_t from = 0;                         // the walk's blocks: [from, to)
  std::vector<std::string> dense;               // densified titles of tool and verify blocks, from `from`

  // A walk over blocks [from, to).
  Walk(const model::AppModel& model, std::size_t from, std::size_t to);

  // The densified title of block i (empty outside the walk's blocks and for other kinds).
  const std::string& dense_at(std::size_t i) const {
    static const std::string kNone;
    return i >= from && i - from < dense.size() ? dense[i - from] : kNone;
  }

  // `selected` lies on block i while the journal has the focus.
  bool is_selected(std::size_t i) const { return m.journal_focus && m.selected == i; }
};

// ---- User, assistant and thinking entries ------------------------------------

void push_user(const Walk& w, Entries& out, std::size_t i, const model::Block& b, bool selected);
void push_assistant(const Walk& w, Entries& out, std::size_t i, const model::Block& b, bool at_selection,
                    bool selected);
// An answer that opens by restating the task ("Understood:", "Scope:", "理解：").
bool is_bootstrap_restatement(std::string_view text);
// The journal has no User block, or block i comes after the last one.
bool is_current_turn_block(const model::AppModel& m, std::size_t i);
bool should_show_thinking(const model::AppModel& m, std::size_t i, const model::Block& b);
std::string thinking_label(const model::Block& b, bool live);
// The peek lines of thinking block `b`, at index `i`, each cut to a peek's width.
std::vector<std::string> thinking_display_body(const model::AppModel& m, std::size_t i, const model::Block& b,
                                               bool live, bool selected);
// The last `n` lines of reasoning, leaving out fenced code and code-like lines.
std::vector<std::string> peek_thinking_lines(std::string_view text, std::size_t n);
void push_thinking(const Walk& w, Entries& out, std::size_t i, const model::Block& b);

// ---- Tool, outcome, absorbed-session and system entries -----------------------

void push_generic_tool_or_system(const Walk& w, Entries& out, std::size_t i, const model::Block& b, bool selected,
                                 std::string_view chip);
JournalContent push_task_tool(const Walk& w, std::size_t i, const model::Block& b, bool selected);
// The time a sub-agent's card shows for `task` at `now` ("" under a second).
std::string task_elapsed(const model_tasks::BgTaskChrome& task, model::Instant now);
void push_outcome(const Walk& w, Entries& out, std::size_t i, const model::Block& b, bool selected,
                  std::string_view chip);
void push_absorb(const Walk& w, Entries& out, std::size_t i, const model::Block& b, bool selected,
                 std::string_view chip);
bool is_recap_block(const model::Block& b);

// ---- Tool groups ------------------------------------------------------------

struct Members {
  std::vector<std::size_t> indices;  // starts with the group's first block
  std::size_t end = 0;               // first block after the group
};

bool group_is_expanded(const model::AppModel& m, std::size_t start, bool selection_inside);
void push_group_members(const Walk& w, Entries& out, const std::vector<std::size_t>& members, bool live, bool soft);
// Whether block `start` passes `test` (called with a block index), and the
// end of the run of consecutive passing blocks.
template <typename Test>
std::pair<bool, std::size_t> take_while_group(const model::AppModel& m, std::size_t start, Test test) {
  if (start >= m.blocks.size() || !test(start)) return {false, start};
  std::size_t end = start + 1;
  while (end < m.blocks.size() && test(end)) ++end;
  return {true, end};
}
Members collect_explore_live(const Walk& w, std::size_t start, bool focused);
Members collect_explore_settled(const Walk& w, std::size_t start, bool focused);
Members collect_edits(const Walk& w, std::size_t start);
void push_tool_group(const Walk& w, Entries& out, std::size_t start, std::size_t end, std::string label, bool live);

}  // namespace model_journal_content
