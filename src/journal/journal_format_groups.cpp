// Which tool blocks fold into which group, and the labels of the edit,
// process and soft-failure groups.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

using model::BlockKind;
using strings::contains;
using strings::starts_with_any;

bool settled_tool(const model::Block& b) { return b.kind == BlockKind::Tool && b.state == 1; }

// "Skill" must be the whole label or be followed by a space, while "MCP" matches as a bare prefix.
// Of the git commands just log, diff and status count, so "Run git push" is not folded away as a
// check.
bool is_process_label(std::string_view dense) {
  return dense.starts_with("MCP") || dense.starts_with("Skill ") || dense == "Skill" ||
         starts_with_any(dense, {"Run git log", "Run git diff", "Run git status"});
}

// Compares n with the room left before adding, so the sum cannot wrap: with total at UINT32_MAX -
// 1 and n = 3 the room is 1, and the total stops at UINT32_MAX.
void add_saturating(std::uint32_t& total, std::uint32_t n) { total = n > UINT32_MAX - total ? UINT32_MAX : total + n; }

// `one` is the complete singular text with its number, `many` a suffix with its own leading space:
// 1 gives "1 Skill", 3 gives "3" + " Skills".
std::string count_word(std::uint32_t n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(one) : std::to_string(n) + std::string(many);
}

}  // namespace

bool dense::groupable_todos(const model::Block& b, std::string_view d) { return settled_tool(b) && is_todos(d); }

bool dense::groupable_edit(const model::Block& b, std::string_view d) { return settled_tool(b) && is_edit(d); }

bool dense::groupable_process(const model::Block& b, std::string_view d) {
  return settled_tool(b) && is_process_label(d) && !is_task(d);
}

// A Verify block qualifies by kind and state alone. A tool must say so in its label: "verify ok"
// anywhere, or a "Run " command that mentions "verify".
bool dense::groupable_verify(const model::Block& b, std::string_view d) {
  if (b.state != 1) return false;
  if (b.kind == BlockKind::Verify) return true;
  if (b.kind != BlockKind::Tool) return false;
  return contains(d, "verify ok") || (d.starts_with("Run ") && contains(d, "verify"));
}

bool dense::groupable_soft_fail(const model::Block& b, std::string_view d) {
  return b.kind == BlockKind::Tool && b.state == 0 && is_soft_fail(d);
}

// A groupable explore call needs an explore kind and a live or settled
// state, so the explore test alone covers it.
bool dense::edit_rollup_skippable(const model::Block& b, std::string_view d) {
  // Thinking is skippable whatever its state; the state test below applies to tools.
  if (b.kind == BlockKind::Thinking) return true;
  if (b.kind != BlockKind::Tool || (b.state != 2 && b.state != 1)) return false;
  return is_run(d) || explore_kind(d).has_value();
}

bool dense::spine_only(const model::Block& b, std::string_view d) {
  // Outcomes are judged by state and title, not by the label `d`. One in state 0 qualifies just
  // when its title speaks of an interruption or of time worked, so that other failures keep their
  // body.
  if (b.kind == BlockKind::Outcome) {
    if (b.state == 2 || b.state == 1) return true;
    return b.state == 0 && strings::contains_any(b.title, {"已中断", "INTERRUPTED", "interrupted", "Worked for"});
  }
  // Edits are left out so that folded_tool_peek, which gives up on spine-only blocks, can still
  // show some of their diff.
  return b.kind == BlockKind::Tool && (b.state == 2 || b.state == 1) && !is_edit(d);
}

bool is_spine_only_block(const model::Block& b) {
  const bool live_or_ok_tool = b.kind == BlockKind::Tool && (b.state == 2 || b.state == 1);
  // spine_only reads the label just for tools in state 1 or 2, so densifying is skipped for the
  // rest. If it starts reading the label in other cases, this condition has to widen with it.
  return dense::spine_only(b, live_or_ok_tool ? densify_tool_label(b.title) : std::string());
}

// Pairs members[i] with labels[i]. The labels are complete before the first member is built from
// them, so that vector no longer grows while members refer to it; keep the two loops apart. The
// block pointers are dereferenced unchecked and must not be null.
DenseMembers densify_members(std::span<const model::Block* const> members) {
  DenseMembers out;
  out.labels.reserve(members.size());
  for (const model::Block* b : members) out.labels.push_back(densify_tool_label(b->title));
  for (std::size_t i = 0; i < members.size(); ++i) out.members.push_back({members[i], out.labels[i]});
  return out;
}

// The temporary DenseMembers lives until the end of the return expression, so labels and members
// outlast the call that reads them. The two overloads below rely on the same lifetime.
std::string edit_group_label(std::span<const model::Block* const> members) {
  return edit_group_label(densify_members(members).members);
}

std::string process_group_label(std::span<const model::Block* const> members) {
  return process_group_label(densify_members(members).members);
}

std::string soft_fail_group_label(std::span<const model::Block* const> members) {
  return soft_fail_group_label(densify_members(members).members);
}

// Sums line changes over the settled edits of a group; other members, such as runs between the
// edits, add nothing. `files` counts edit calls, so two edits of one file make "Edited 2 files".
std::string edit_group_label(std::span<const GroupMember> members) {
  std::uint32_t files = 0, removed = 0, added = 0;
  for (const GroupMember& member : members) {
    const model::Block* b = member.block;
    if (!settled_tool(*b) || !dense::is_edit(member.dense)) continue;
    add_saturating(files, 1);
    const EditDelta label = parse_edit_delta(b->title);
    std::uint32_t body_removed = 0, body_added = 0;
    for (std::string_view line : strings::split_lines(b->body)) {
      line = utf8::trim_start(line);
      // The "+++" and "---" lines of a diff are file headers, not changed lines.
      if (line.starts_with('+') && !line.starts_with("+++")) add_saturating(body_added, 1);
      if (line.starts_with('-') && !line.starts_with("---")) add_saturating(body_removed, 1);
    }
    // The title's numbers win over counted body lines, and each side is chosen on its own: a title
    // with just "+5" over a body with two "-" lines yields −2 +5.
    add_saturating(removed, label.removed != 0 ? label.removed : body_removed);
    add_saturating(added, label.added != 0 ? label.added : body_added);
  }
  std::string out = files == 1 ? std::string("Edited 1 file") : "Edited " + std::to_string(files) + " files";
  // One non-zero side is enough to print both, as in "Edited 2 files · −0 +7".
  if (removed != 0 || added != 0) out += " · −" + std::to_string(removed) + " +" + std::to_string(added);
  return out;
}

std::string process_group_label(std::span<const GroupMember> members) {
  std::uint32_t mcp = 0, skills = 0, git = 0;
  for (const GroupMember& member : members) {
    const std::string_view dense = member.dense;
    if (dense.starts_with("MCP")) {
      add_saturating(mcp, 1);
    } else if (dense.starts_with("Skill")) {
      add_saturating(skills, 1);
    } else if (dense.starts_with("Run git")) {
      add_saturating(git, 1);
    }
  }
  std::string out;
  // Skips zero counts and puts the separator between parts only: 2 MCP calls, no skill and 1 git
  // call give "2 MCP · 1 git check". With no match at all the label stays empty.
  const auto part = [&out](std::uint32_t n, std::string_view one, std::string_view many) {
    if (n == 0) return;
    if (!out.empty()) out += " · ";
    out += count_word(n, one, many);
  };
  part(mcp, "1 MCP", " MCP");
  part(skills, "1 Skill", " Skills");
  part(git, "1 git check", " git checks");
  return out;
}

std::string soft_fail_group_label(std::span<const GroupMember> members) {
  std::uint32_t denied = 0, exit = 0;
  for (const GroupMember& member : members) {
    const std::string lower = utf8::ascii_lower(member.dense);
    // Denial is tested first, so a label that mentions both a denial and an exit code counts once,
    // as denied.
    if (contains(lower, "denied") || contains(lower, "permission")) {
      add_saturating(denied, 1);
    } else if (contains(lower, "exit code")) {
      add_saturating(exit, 1);
    }
  }
  const std::string n = std::to_string(members.size());
  // The uniform cases come before the mixed one: three members of which one was denied fall
  // through to "3 tools failed · 1 denied".
  if (denied == members.size()) return members.size() == 1 ? "Permission denied" : n + " Bash denied · permission";
  if (exit == members.size()) return n + " commands failed · exit";
  if (denied > 0) return n + " tools failed · " + std::to_string(denied) + " denied";
  return n + " tools failed";
}

}  // namespace journal_format
