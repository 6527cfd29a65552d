// Grouping tests of the journal walk and the edit, process and soft-failure
// group labels.

#include <gtest/gtest.h>

#include <vector>

#include "journal/journal_format.hpp"

using namespace journal_format;
using model::BlockKind;

namespace {

// Takes the kind and state first because they vary most between these cases. The tier comes last
// and defaults to 1, so a tier-0 block has to spell out its body too.
model::Block make(BlockKind kind, std::uint8_t state, std::string title, std::string body = "", std::uint8_t tier = 1) {
  model::Block b;
  b.kind = kind;
  b.state = state;
  b.title = std::move(title);
  b.body = std::move(body);
  b.tier = tier;
  return b;
}

model::Block tool(std::uint8_t state, std::string title, std::string body = "") {
  return make(BlockKind::Tool, state, std::move(title), std::move(body));
}

// Returns addresses of the vector's own elements, so the result is valid only while that vector
// lives and keeps its size.
std::vector<const model::Block*> pointers(const std::vector<model::Block>& blocks) {
  std::vector<const model::Block*> out;
  for (const auto& b : blocks) out.push_back(&b);
  return out;
}

TEST(GroupPredicates, DecideMembership) {
  // The seven flags follow the order of the checks in the loop below, so a new flag must be added
  // at the same position in both and in each row.
  struct Case {
    model::Block b;
    bool todos, edit, process, verify, soft, skippable, spine;
    const char* why;
  } cases[] = {
      {tool(1, "Todos · 3/5"), true, false, false, false, false, false, true, "settled todos"},
      {tool(2, "Todos · 3/5"), false, false, false, false, false, false, true, "live todos"},
      {tool(1, "Task completed · 2 tool uses"), false, false, false, false, false, false, true, "task"},
      {make(BlockKind::Tool, 1, "Task failed · x", "", 0), false, false, false, false, false, false, true,
       "tier-0 task stays visible"},
      {tool(1, "Edit a.rs +2 −1"), false, true, false, false, false, false, false, "edit"},
      {tool(2, "Edit a.rs"), false, false, false, false, false, false, false, "live edit"},
      {tool(1, "mcp__srv__tool · x"), false, false, false, false, false, false, true, "raw mcp name"},
      {tool(1, "MCP srv.tool"), false, false, true, false, false, false, true, "mcp"},
      {tool(1, "Skill"), false, false, true, false, false, false, true, "bare skill"},
      {tool(1, "Skills"), false, false, false, false, false, false, true, "not a skill label"},
      {tool(1, "Bash(git diff --check)"), false, false, true, false, false, true, true, "git diff"},
      {tool(1, "Run git log --oneline"), false, false, true, false, false, true, true, "git log"},
      {tool(1, "Run git commit"), false, false, false, false, false, true, true, "git commit"},
      {tool(1, "Run npm run verify"), false, false, false, true, false, true, true, "verify run"},
      {tool(1, "checks · verify ok"), false, false, false, true, false, false, true, "verify ok"},
      {tool(1, "Read verify.md"), false, false, false, false, false, true, true, "verify in a read"},
      {make(BlockKind::Verify, 1, "anything"), false, false, false, true, false, false, false, "verify block"},
      {make(BlockKind::Verify, 2, "anything"), false, false, false, false, false, false, false, "live verify"},
      {tool(0, "Run x · Exit code 2"), false, false, false, false, true, false, false, "exit code"},
      {tool(0, "Interrupted by user"), false, false, false, false, true, false, false, "interrupted"},
      {tool(0, "Not found: a.rs"), false, false, false, false, true, false, false, "not found"},
      {tool(0, "file missing"), false, false, false, false, false, false, false, "hard failure"},
      {tool(2, "Read a.rs"), false, false, false, false, false, true, true, "live read"},
      {tool(2, "Run make"), false, false, false, false, false, true, true, "live run"},
      {make(BlockKind::Tool, 1, "Read a.rs", "", 0), false, false, false, false, false, true, true,
       "tier-0 read is still an explore label"},
      {make(BlockKind::Thinking, 1, "Thought"), false, false, false, false, false, true, false, "thinking"},
      {make(BlockKind::Outcome, 1, "Done"), false, false, false, false, false, false, true, "outcome"},
      {make(BlockKind::Outcome, 0, "Worked for 3m"), false, false, false, false, false, false, true,
       "failed outcome, worked for"},
      {make(BlockKind::Outcome, 0, "◇ Turn FAILED"), false, false, false, false, false, false, false,
       "failed outcome, other reason"},
  };
  for (const auto& c : cases) {
    // The walk densifies each title once and hands it to every test.
    const std::string d = densify_tool_label(c.b.title);
    EXPECT_EQ(dense::groupable_todos(c.b, d), c.todos) << c.why;
    EXPECT_EQ(dense::groupable_edit(c.b, d), c.edit) << c.why;
    EXPECT_EQ(dense::groupable_process(c.b, d), c.process) << c.why;
    EXPECT_EQ(dense::groupable_verify(c.b, d), c.verify) << c.why;
    EXPECT_EQ(dense::groupable_soft_fail(c.b, d), c.soft) << c.why;
    EXPECT_EQ(dense::edit_rollup_skippable(c.b, d), c.skippable) << c.why;
    // This one takes the block without its densified title. In these rows edits, verify blocks,
    // thinking and failed tools are not spine, and a failed outcome is spine only with the "Worked
    // for" title.
    EXPECT_EQ(is_spine_only_block(c.b), c.spine) << c.why;
  }
}

// Added and removed counts come from the title where it states them, and from the diff lines of
// the body otherwise. "Edit a.rs +2 −1" over a body with three additions and two removals
// therefore reports −1 +2. File header lines such as "+++ b/a.rs" are not counted, and indented
// diff lines are. With no counts at all the label stops after the number of files.
TEST(EditGroupLabel, CountsFilesAndLines) {
  struct Case {
    std::vector<model::Block> members;
    const char* label;
  } cases[] = {
      {{tool(1, "Edit a.rs +2 −1", "+x\n+y\n+z\n-w\n-v")}, "Edited 1 file · −1 +2"},
      {{tool(1, "Edit a.rs", "--- a/a.rs\n+++ b/a.rs\n  +one\n-two\r\n context")}, "Edited 1 file · −1 +1"},
      {{tool(1, "Edit a.rs +4", "-x\n-y")}, "Edited 1 file · −2 +4"},  // each count chosen on its own
      {{tool(1, "Edit a.rs"), tool(1, "Write b.rs")}, "Edited 2 files"},
      {{tool(1, "Edit a.rs +1"), tool(1, "Read c.rs"), make(BlockKind::Thinking, 1, "t"), tool(2, "Edit d.rs +9"),
        tool(1, "Write(b.rs)", "+a\n+b")},
       "Edited 2 files · −0 +3"},
  };
  // In the last case the read, the thinking block and the live edit are passed over, so its +9 is
  // not added. The rest is 1 from the title of a.rs plus 2 from the body of b.rs, giving +3. The
  // removed count is then shown as −0, not dropped.
  for (const auto& c : cases) EXPECT_EQ(edit_group_label(pointers(c.members)), c.label);
}

// The parts come in a fixed order of MCP, Skills and git checks, and a part with no members is
// omitted. Skill and git check take a plural s while MCP does not. Both "Run git diff" and
// "Bash(git log)" count as git checks, because labels are densified to the same Run form.
TEST(ProcessGroupLabel, CountsMcpSkillsAndGitChecks) {
  struct Case {
    std::vector<model::Block> members;
    const char* label;
  } cases[] = {
      {{tool(1, "MCP a"), tool(1, "MCP b"), tool(1, "Run git status")}, "2 MCP · 1 git check"},
      {{tool(1, "Skill x")}, "1 Skill"},
      {{tool(1, "Skill x"), tool(1, "Skill"), tool(1, "Run git diff"), tool(1, "Bash(git log)"), tool(1, "MCP q")},
       "1 MCP · 2 Skills · 2 git checks"},
  };
  for (const auto& c : cases) EXPECT_EQ(process_group_label(pointers(c.members)), c.label);
}

// The wording depends on whether the members agree. When all are denials or all are exits, the
// label names that cause, and a lone denial needs no count. A mix falls back to "tools failed" and
// adds the number denied if there is one: one exit and two denials give "3 tools failed · 2
// denied".
TEST(SoftFailGroupLabel, SummarisesDenialsAndExits) {
  struct Case {
    std::vector<const char*> titles;
    const char* label;
  } cases[] = {
      {{"Permission denied"}, "Permission denied"},
      {{"Run x · permission", "Run y · has been DENIED"}, "2 Bash denied · permission"},
      {{"Run a · exit code 1", "Run b · Exit code 2"}, "2 commands failed · exit"},
      {{"Run a · exit code 1", "Run b · denied", "Run c · permission"}, "3 tools failed · 2 denied"},
      {{"Run a · exit code 1", "Not found: x"}, "2 tools failed"},
      {{"Run a · permission exit code 1"}, "Permission denied"},  // a denial wins over the exit
  };
  for (const auto& c : cases) {
    std::vector<model::Block> blocks;
    // State 0 is what makes these blocks failures.
    for (const char* t : c.titles) blocks.push_back(tool(0, t));
    EXPECT_EQ(soft_fail_group_label(pointers(blocks)), c.label);
  }
}

}  // namespace
