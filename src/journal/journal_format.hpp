#pragma once
// Text rules of the journal: label densification, explore and grouping tests,
// group labels, notice cleaning, visibility, status lines and small
// formatting utilities. Everything here is pure; only is_nested_terminal
// reads the environment.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/block.hpp"
#include "model/model_route.hpp"

namespace journal_format {

// ---- Tool labels ----------------------------------------------------------

// One canonical, compact label ("Read src/a.rs", "Run make") from any tool
// label the engine or a resumed foreign session writes; secrets in shell
// commands are masked and zero timings dropped.
std::string densify_tool_label(std::string_view label);

// Tests on the densified label.
bool is_todos_tool_label(std::string_view label);
bool is_task_tool_label(std::string_view label);
bool is_run_tool_label(std::string_view label);
bool is_edit_tool_label(std::string_view label);
bool is_soft_fail_label(std::string_view label);

// ---- Prompt and notice text cleaning --------------------------------------

std::string with_user_prompt_prefix(std::string_view text);
// Removes wrapper markup (system reminders, command caveats, ...) and folds
// runs of blank lines to one.
std::string strip_system_reminders(std::string_view text);
bool is_system_reminder_only(std::string_view text);

struct NoticePaint {
  std::string title;
  std::string body;
  bool collapsed = true;
};
NoticePaint normalize_system_notice_paint(std::string_view text, bool error);

// The section headings and key lines of a hand-off absorbed from another
// agent's session; none for any other block.
std::optional<std::vector<std::string>> compact_foreign_handoff_lines(const model::Block& block);

// ---- Block visibility and navigability ------------------------------------

// Shown even when low-priority tiers are hidden; never folded into a group.
bool is_tier0_visible(const model::Block& block);
// Whether the selection may stop on the block.
bool block_is_navigable(const model::Block& block);
bool line_has_expand_chip(std::string_view line);
// Whether character column `col` of a rendered line falls on its expand chip.
bool expand_chip_hit(std::string_view line, std::size_t col);

// ---- Explore calls ----------------------------------------------------------

enum class ExploreKind : std::uint8_t { Read, Search, Glob, List, Fetch };

// Members are never empty and every member has an explore kind.
std::string explore_group_label(std::span<const model::Block* const> members);
std::string explore_group_label_live(std::span<const model::Block* const> members);

// One member of a group with its title already densified; the group labels
// take these from callers that densified the titles before.
struct GroupMember {
  const model::Block* block = nullptr;
  std::string_view dense;
};
std::string explore_group_label(std::span<const GroupMember> members);
std::string explore_group_label_live(std::span<const GroupMember> members);

// The label tests on a label that densify_tool_label already returned, so
// that a rule testing one label several ways densifies it once.
namespace dense {
bool is_todos(std::string_view dense);
bool is_task(std::string_view dense);
bool is_run(std::string_view dense);
bool is_edit(std::string_view dense);
std::optional<ExploreKind> explore_kind(std::string_view dense);
bool is_soft_fail(std::string_view dense);

// The block tests below with the block's title already densified, for
// callers that test one block several ways.
bool groupable_explore(const model::Block& block, std::string_view dense);
bool groupable_explore_live(const model::Block& block, std::string_view dense);
bool groupable_todos(const model::Block& block, std::string_view dense);
bool groupable_edit(const model::Block& block, std::string_view dense);
bool groupable_process(const model::Block& block, std::string_view dense);
bool groupable_verify(const model::Block& block, std::string_view dense);
bool groupable_soft_fail(const model::Block& block, std::string_view dense);
bool edit_rollup_skippable(const model::Block& block, std::string_view dense);
bool spine_only(const model::Block& block, std::string_view dense);
}  // namespace dense

// Call form of one explore call: head "Read(src/a.rs)", detail "Read 12 lines".
struct ExploreCallParts {
  std::string head;
  std::optional<std::string> detail;
};
ExploreCallParts explore_call_parts(std::string_view label);

// ---- Tool grouping --------------------------------------------------------

// Blocks that show as a bare spine row.
bool is_spine_only_block(const model::Block& block);

std::string edit_group_label(std::span<const model::Block* const> members);
std::string process_group_label(std::span<const model::Block* const> members);
std::string soft_fail_group_label(std::span<const model::Block* const> members);
std::string edit_group_label(std::span<const GroupMember> members);
std::string process_group_label(std::span<const GroupMember> members);
std::string soft_fail_group_label(std::span<const GroupMember> members);

// The members with their titles densified, for the label functions above.
struct DenseMembers {
  std::vector<std::string> labels;
  std::vector<GroupMember> members;
};
DenseMembers densify_members(std::span<const model::Block* const> members);

// ---- Status lines of the chrome --------------------------------------------

std::optional<std::string> format_goal_line(const model_route::RouteStatus& route);
std::optional<std::string> format_checkpoint_line(const model_route::RouteStatus& route);
std::optional<std::string> format_loop_line(const model_route::RouteStatus& route);
std::optional<std::string> format_computer_use_line(const model_route::RouteStatus& route);
// Normalises a todo board row to the markers ✓ (done), ▶ (working), □ (pending).
std::string format_todo_board_line(std::string_view line);
// The first sane "done/total" fraction of a summary ('3/5').
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_todo_fraction(std::string_view text);

// ---- Utilities ----------------------------------------------------------------

struct EditDelta {
  std::uint32_t removed = 0;
  std::uint32_t added = 0;
  friend bool operator==(const EditDelta&, const EditDelta&) = default;
};
struct EditTotals {
  std::uint32_t removed = 0;
  std::uint32_t added = 0;
  std::uint32_t files = 0;
  friend bool operator==(const EditTotals&, const EditTotals&) = default;
};

// "+12", "−3" deltas of a tool label; counts saturate.
EditDelta parse_edit_delta(std::string_view label);
// Edits of the current turn: the tool blocks after the last user block.
EditTotals aggregate_edit_stats_from_blocks(const model::BlockList& blocks);

std::string format_duration_ms(std::uint64_t ms);
// "999", "1.2k", "1235k".
std::string format_token_count(std::uint64_t n);
// Cuts to `width` display columns, ending in "…".
std::string truncate_chars(std::string_view text, std::size_t width);
// Column budget for the chrome lines at terminal width `width` (0 = unknown).
std::size_t sticky_truncate_budget(std::uint16_t width);
// Inside tmux or screen.
bool is_nested_terminal();

std::string first_line(std::string_view text);
bool tool_default_expanded(std::string_view tool_name, std::string_view label);
// "◆ " (ok or soft failure) or "● " (hard failure) and the densified label.
std::string tool_receipt_summary(std::string_view label, bool ok, bool soft);
bool is_compact_tool_end_status(std::string_view status);
// Long bodies keep their first `head` and last `tail` lines around a
// "… +N more ›" marker.
std::vector<std::string> head_tail_body_lines(std::string_view body, std::size_t head, std::size_t tail);

// ---- Folded bodies ------------------------------------------------------------

// The most lines an unfolded body shows; the rest is viewed or copied whole.
inline constexpr std::size_t kOpenBodyLines = 400;
// Lines of a notice's body shown under its title until it is unfolded.
inline constexpr std::size_t kNoticePeekLines = 8;

// A line that reads like a diff: "+ " or "- ", or "+"/"-" in a table row.
bool has_diff_like_line(std::string_view body);
// A tool row drawn as an edit: its label, its title or a diff in its output
// (`diff_like`, has_diff_like_line of its body, which callers keep per version).
bool is_edit_like_tool(const model::Block& block, std::string_view dense, bool diff_like);
// Lines of a tool's output shown while the block is neither unfolded,
// selected nor at the verbose density; none when the output hides under
// the row. `edit_like` is is_edit_like_tool of the block.
std::optional<std::size_t> folded_tool_peek(const model::Block& block, std::string_view dense, bool edit_like);
// Lines an unfolded command shows around its marker while it is neither
// selected nor at the verbose density: where its result and error are.
inline constexpr std::size_t kRunHeadLines = 2;
inline constexpr std::size_t kRunTailLines = 3;
// A finished or live command: unfolded, it shows its head and tail until
// it is selected.
bool shows_head_and_tail(const model::Block& block, std::string_view dense);
// A notice's body lines under its title, without a first line that repeats it.
std::vector<std::string_view> notice_body_lines(const model::Block& block);
// The label already says how many lines the output holds ("30 lines", "Read 3 lines").
bool label_counts_lines(std::string_view label);

}  // namespace journal_format
