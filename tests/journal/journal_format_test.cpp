// Tool label densification and the label tests built on it.

#include <gtest/gtest.h>

#include <string>

#include "journal/journal_format.hpp"

using namespace journal_format;

namespace {

// Both sides are plain literals: the label as a tool reported it and the form expected after
// densifying.
struct LabelCase {
  const char* in;
  const char* out;
};

// Foreign tool names and call forms are brought to one verb-first form, on which the label
// predicates and the grouping rely. Names are matched as whole first segments, so "MultiEdit" is
// not taken for an edit.
TEST(DensifyToolLabel, RewritesToTheCanonicalForm) {
  // For a Bash call the brackets are removed and a status after the separator survives: "Bash(echo
  // (a)) · done" keeps the inner pair and becomes "Run echo (a) · done". Timings are taken off the
  // end one by one until one must stay, so "1s · 0s · <1s" leaves "1s". Second values are read as
  // numbers and dropped below one, which covers both "0.5s" and "1e-1s", while "12ms" is kept
  // because only a zero is dropped in milliseconds.
  const LabelCase cases[] = {
      // decorations and spinner frames
      {"◆ Read src/main.rs · 0.0s", "Read src/main.rs"},
      {"⠋ Bash(npm test)", "Run npm test"},
      {"⠋⠙ Run make", "Run make"},
      {"  ◇◇  Read a.rs…  ", "Read a.rs"},
      {"◆ ● Read a", "● Read a"},  // white space between glyphs stops the removals
      {"| │ Run x", "│ Run x"},    // "│" is tried before "|"
      {"Reading...", "Reading"},
      {"Reading…", "Reading"},
      {"Reading......", "Reading"},
      // call forms
      {"Bash()", "Run"},
      {"Bash", "Run"},
      {"Bash( ls -la ))", "Run ls -la"},
      {"Bash(pytest -q) · 6/9", "Run pytest -q · 6/9"},
      {"Bash(pytest -q tests/test_items.py --maxfail=1) · collecting",
       "Run pytest -q tests/test_items.py --maxfail=1 · collecting"},
      {"Bash(echo (a)) · done", "Run echo (a) · done"},
      {"Bash(echo (a)", "Run echo (a"},
      {"Bash git status", "Run git status"},
      {"PowerShell(Get-ChildItem)", "PowerShell(Get-ChildItem)"},
      {"Update(src/a.rs)", "Update(src/a.rs)"},
      // foreign tool names
      {"read_file · src/lib.rs · 120 lines", "Read src/lib.rs · 120 lines"},
      {"list-dir · src", "List src"},
      {"grep", "Searched"},
      {"TodoWrite", "Todos"},
      {"Read", "Read"},
      {"READ_FILE · a", "Read a"},
      {"run_terminal_command · cargo build", "Run cargo build"},
      {"str-replace · a.rs", "Edit a.rs"},
      {"web_fetch · https://x.io", "Fetch https://x.io"},
      {"MultiEdit · a.rs", "MultiEdit · a.rs"},
      {"mcp__docs_search", "WebSearch"},
      {"mcp__page_fetch · docs", "Fetch docs"},
      {"mcp__page_fetch", "Fetch"},
      {"mcp__x · y", "mcp__x · y"},
      // zero timings
      {"Task started · 0ms", "Task started"},
      {"Edit a.rs · 1s", "Edit a.rs · 1s"},
      {"Edit a.rs · 0.5s", "Edit a.rs"},
      {"Run x · 12ms", "Run x · 12ms"},
      {"Run x · 1s · 0s · <1s", "Run x · 1s"},
      {"Run x · 0.0s123", "Run x"},
      {"Run x · 1e-1s", "Run x"},
      {"0s", ""},
      {"0.0s · 0s", ""},
      {"Run x · abc · 0s", "Run x · abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(densify_tool_label(c.in), c.out) << c.in;
}

// A variable's value is masked when its name looks like a credential, ignoring case. The match
// respects word parts, so "my_key" is masked and "keyboard" is not. Rewriting assignments joins
// the words with single spaces, hence the changed spacing as soon as an "=" occurs. The sshpass
// argument is masked through its closing quote, or to the end if the quote stays open. When an ssh
// command with a host follows, the label shrinks to that host. Labels of other tools, such as
// Edit, are left alone.
TEST(DensifyToolLabel, MasksSecretsInCommands) {
  const LabelCase cases[] = {
      {"Run  make   all", "Run  make   all"},  // no "=": spacing kept
      {"Run  FOO=1   make", "Run FOO=1 make"},
      {"Run GITHUB_TOKEN=abc OPENAI_API_KEY=x make", "Run GITHUB_TOKEN=*** OPENAI_API_KEY=*** make"},
      {"Run db_password=pw x=a=b", "Run db_password=*** x=a=b"},
      {"Run my_key=1 keyboard=us Auth=z", "Run my_key=*** keyboard=us Auth=***"},
      {"Run sshpass -p \"s3cr et\" scp a b", "Run sshpass -p *** scp a b"},
      {"Run sshpass -p 's3cr et' scp a b", "Run sshpass -p *** scp a b"},
      {"Run sshpass -p hunter2", "Run sshpass -p ***"},
      {"Run sshpass -phunter2 scp a b", "Run sshpass -p*** scp a b"},
      {"Run sshpass -p 'abc def", "Run sshpass -p ***"},
      {"Run sshpass -p \"abc def", "Run sshpass -p ***"},
      {"Run sshpass -p   ", "Run sshpass -p"},
      {"Bash sshpass -p hunter2 ssh root@10.0.0.1 uptime", "Run ssh root@10.0.0.1"},
      {"Run sshpass -p x ssh -o A=1 host.example.com ls", "Run ssh host.example.com"},
      {"Edit sshpass notes root@host", "Edit sshpass notes root@host"},
  };
  for (const auto& c : cases) EXPECT_EQ(densify_tool_label(c.in), c.out) << c.in;
}

// Without sshpass an ssh command is shortened by length alone. The options, the separator and the
// remote command then go, and the user and host stay.
TEST(DensifyToolLabel, ShortensOnlyLongSshCommands) {
  // The fixed part has 38 characters, so ten are added to reach the 48 that must still pass
  // unchanged.
  std::string label = "Run ssh -t deploy@web1.example.org -- ";
  while (label.size() < 48) label += 'x';
  EXPECT_EQ(densify_tool_label(label), label);
  // The 49th character is the first to trigger the shortening.
  label += 'x';
  EXPECT_EQ(densify_tool_label(label), "Run ssh deploy@web1.example.org");
}

TEST(ToolLabelTests, ClassifyTheDensifiedLabel) {
  struct Case {
    const char* label;
    bool todos, task, run, edit, soft;
  } cases[] = {
      {"Todos", true, false, false, false, false},
      {"Todos · 3/5", true, false, false, false, false},
      {"TODOS", true, false, false, false, false},
      {"TODOS 3/5", false, false, false, false, false},
      {"todo_write · plan", true, false, false, false, false},
      {"Agent", false, true, false, false, false},
      {"Agent · explore", false, true, false, false, false},
      {"Agents…", false, true, false, false, false},
      {"Tasks", false, false, false, false, false},
      {"Task started", false, true, false, false, false},
      {"Bash(make)", false, false, true, false, false},
      {"RUN", false, false, true, false, false},
      {"Runner", false, false, false, false, false},
      {"shell · ls", false, false, true, false, false},
      {"Edit a.rs +1", false, false, false, true, false},
      {"Edit", false, false, false, false, false},
      {"Write(a.rs)", false, false, false, true, false},
      {"write_file · a.rs", false, false, false, true, false},
      {"Create(b.rs)", false, false, false, true, false},
      {"MultiEdit · a.rs", false, false, false, false, false},
      {"Exit code 2", false, false, false, false, true},
      {"Interrupted by user", false, false, false, false, true},
      {"Not found: a.rs", false, false, false, false, true},
      {"file missing", false, false, false, false, false},
      {"SOFT · retry", false, false, false, false, true},
      {"Run x · EACCES", false, false, true, false, true},
      {"Run x · HARD_REJECT", false, false, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_todos_tool_label(c.label), c.todos) << c.label;
    EXPECT_EQ(is_task_tool_label(c.label), c.task) << c.label;
    EXPECT_EQ(is_run_tool_label(c.label), c.run) << c.label;
    EXPECT_EQ(is_edit_tool_label(c.label), c.edit) << c.label;
    // A soft failure is judged apart from the tool's type, so "Run x · EACCES" is both a run and a
    // soft failure.
    EXPECT_EQ(is_soft_fail_label(c.label), c.soft) << c.label;
  }
}

}  // namespace
