/*
 * Answers what the pager knows of slash commands: which rows complete a draft, who runs a command,
 * what a draft becomes once a row is accepted, and the help text. Built-in rows go through one
 * filtered table, built on first use and shared by completion, kind lookup and help, so these
 * agree on order and kinds. Rows from the engine's catalog are passed in by the caller on every
 * call and not stored. Otherwise the functions are pure: a draft comes in as a view, and rows,
 * text or a verdict go out.
 */
#include "slash/complete.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "slash/generated_surface_catalog.hpp"

namespace complete {
namespace {

// Kinds as the table states them; the generated surface may replace them before a row is used.
constexpr std::string_view L = "local";
constexpr std::string_view A = "agent";

// In the order of the completion rows and of the "/help" list.
constexpr std::array<BuiltinCommand, 73> kBuiltin{{
    {"/help", "Help · top commands & keys", L},
    {"/new", "Fresh session (clears journal)", L},
    {"/clear", "Clear conversation / free context", L},
    {"/resume", "Resume a session · picker", L},
    {"/compact", "Compact conversation to free context", A},
    {"/status", "Session status · route · UUID", L},
    {"/context", "Context window · used / left", L},
    {"/cost", "Session cost · tokens", L},
    {"/usage", "Plan usage · limits", L},
    {"/delete", "Delete this session (/delete confirm)", L},
    {"/rename", "Rename this session · /rename <title>", L},
    {"/export", "Export conversation · markdown", L},
    {"/copy", "Copy last reply · /copy [N] [file]", L},
    {"/home", "Home menu", L},
    {"/quit", "Quit the pager (Ctrl+Q×2)", L},
    {"/model", "Model picker · /model <name>", L},
    {"/effort", "Reasoning effort (low|med|high|…)", L},
    {"/mode", "Cycle permission mode (Shift+Tab)", L},
    {"/permissions", "Permission rules · allow / deny", L},
    {"/always-approve", "Toggle Always-Approve (YOLO)", L},
    {"/auto", "Toggle auto-approve", L},
    {"/settings", "Settings panel (F2)", L},
    {"/config", "Configuration · pager.toml", L},
    {"/provider", "Provider slots · multi-route combo", L},
    {"/route", "Official Cloud ↔ BYOK track", L},
    {"/account", "Account · plan · login state", L},
    {"/login", "Log in to the official cloud", L},
    {"/logout", "Log out of the official cloud", L},
    {"/plan", "Enter plan mode", A},
    {"/view-plan", "Open plan workbench", L},
    {"/diff", "Git working-tree diff --stat", L},
    {"/review", "Review current changes", A},
    {"/init", "Write the project context file", A},
    {"/retro", "Retrospective of this session", A},
    {"/rewind", "Rewind conversation (Esc×2)", L},
    {"/files", "File quick-open · insert @path", L},
    {"/context-files", "Context files in play", A},
    {"/find", "Search journal (Ctrl+F)", L},
    {"/btw", "Side question without interrupting", L},
    {"/jump", "Jump to a user turn", L},
    {"/timeline", "Timeline rail · jump picker", L},
    {"/history", "Search prompt history (Ctrl+R)", L},
    {"/mcp", "MCP servers · tools", L},
    {"/skills", "Skills · list / manage", L},
    {"/hooks", "Hooks · list / manage", L},
    {"/plugin", "Plugins · install / manage", L},
    {"/agents", "Agent definitions · roles", L},
    {"/extensions", "Hooks · skills · plugins · MCP tabs", L},
    {"/memory", "Project & user memory", L},
    {"/dream", "Consolidate memory", A},
    {"/remember", "Remember a fact · /remember <text>", A},
    {"/sandbox", "Sandbox policy", L},
    {"/goal", "Evidence-gated durable goal", L},
    {"/loop", "Repeat a task · /loop <interval> <task>", L},
    {"/workflow", "Saved workflows", L},
    {"/parallel", "Parallel workers · /parallel <task>", L},
    {"/dashboard", "Agent Dashboard (workers / bg)", L},
    {"/todos", "Todo board (Ctrl+T)", L},
    {"/autonomous", "Autonomous long run", L},
    {"/absorb", "Absorb a foreign CLI session", L},
    {"/theme", "Theme dark | light | auto", L},
    {"/density", "Journal density Focused → Verbose", L},
    {"/shell-layout", "Layout standard · minimal · console", L},
    {"/vim", "Vim scrollback navigation", L},
    {"/keys", "Keyboard map", L},
    {"/language", "UI language 中文 / EN / 日本語", L},
    {"/verbose", "Verbose journal · every tool line", L},
    {"/doctor", "Diagnose install · route · keys", L},
    {"/whats-new", "Release notes", L},
    {"/feedback", "Send feedback", L},
    {"/inspect", "Inspect pager state", L},
    {"/imagine", "Generate an image", A},
    {"/imagine-video", "Generate a short video", A},
}};

// Words are stored bare and in lower case because the lookup compares exactly. The array size must
// equal the number of words: a larger one would pad the list with empty strings, and an empty word
// would then count as taking arguments.
constexpr std::array<std::string_view, 22> kArgumentWords{
    "goal",   "goals",    "loop",  "loops", "parallel", "plan", "subagents", "agents", "review",  "ultrareview", "security-review",
    "copy",   "team",     "plugin", "plugins", "mcp",   "skill", "skills",   "add-dir", "effort", "model",       "provider",
};

// Builds the table behind `builtin_commands`. Each candidate is compared with the rows kept so
// far, which is quadratic but runs once over a short table.
std::vector<BuiltinCommand> effective_builtin() {
  std::vector<BuiltinCommand> rows;
  for (BuiltinCommand row : kBuiltin) {
    // The first row of a name wins; a later duplicate is dropped whole, description included.
    if (std::any_of(rows.begin(), rows.end(), [&](const BuiltinCommand& r) { return r.name == row.name; })) continue;
    // `row` is a copy, so the constant table keeps its own kind, which serves as the fallback
    // here.
    row.kind = kind_with_surface(row.name, row.kind);
    rows.push_back(row);
  }
  return rows;
}

// Removes every leading slash, so "//plan" gives "plan" and "/" gives an empty view. The result
// points into `s` and must not outlive it.
std::string_view strip_slashes(std::string_view s) {
  while (s.starts_with('/')) s.remove_prefix(1);
  return s;
}

bool ascii_iequal(std::string_view a, std::string_view b) { return utf8::ascii_lower(a) == utf8::ascii_lower(b); }

// The draft's first word, lower-cased, when the trimmed draft begins with "/".
std::optional<std::string> typed_command_word(std::string_view draft) {
  const std::string_view t = utf8::trim(draft);
  // Past this check the trimmed text holds at least the slash, so the split below has a first word
  // to take.
  if (!t.starts_with('/')) return std::nullopt;
  return utf8::lower(strings::split_white_space(t).front());
}

// Shared by both completion sources so their rows line up: the name is padded by display columns,
// not bytes, then come tag and description. The inserted text ends in a space so arguments can
// follow directly.
CompletionItem command_row(std::string_view name, std::string_view kind, std::string_view description) {
  std::string label = selection::pad_to_display_width(name, 18);
  label += " ";
  label += kind_tag(kind);
  label += " ";
  label += description;
  return {std::string(name) + " ", std::move(label), std::string(kind)};
}

}  // namespace

std::span<const BuiltinCommand> builtin_commands() {
  // Built once and never changed afterwards, so the returned span stays valid for later callers.
  static const std::vector<BuiltinCommand> rows = effective_builtin();
  return rows;
}

std::string_view kind_with_surface(std::string_view word, std::string_view fallback) {
  return generated_surface_catalog::surface_kind(word).value_or(fallback);
}

std::string_view kind_tag(std::string_view kind) {
  if (kind == "local") return "·";
  if (kind == "cli" || kind == "ink") return "▸";
  return "→";
}

std::string_view command_kind_resolved(std::string_view input, const std::vector<SlashCatalogEntry>& catalog) {
  const std::vector<std::string_view> words = strings::split_white_space(input);
  // A blank input has no words; the input itself then stands in, which avoids reading the front of
  // an empty list.
  const std::string_view word = words.empty() ? input : words.front();
  const std::string_view stem = strip_slashes(word);
  for (const SlashCatalogEntry& e : catalog) {
    // Slashes and ASCII case are ignored here: "/Review src" gives the stem "Review", which
    // matches a catalog entry "review" or "/review". The first match decides.
    if (!ascii_iequal(strip_slashes(e.name), stem) && !ascii_iequal(e.name, word)) continue;
    // Returns literals rather than `e.kind`, so the result does not point into the caller's
    // catalog. "ink" folds into "cli", and an unknown kind becomes "agent".
    if (e.kind == "cli" || e.kind == "ink") return "cli";
    return e.kind == "local" ? "local" : "agent";
  }
  if (const auto kind = generated_surface_catalog::surface_kind(word)) return *kind;
  for (const BuiltinCommand& row : builtin_commands())
    if (row.name == word) return row.kind;
  return "agent";
}

bool command_takes_arguments(std::string_view bare_word) {
  return std::find(kArgumentWords.begin(), kArgumentWords.end(), bare_word) != kArgumentWords.end();
}

std::vector<CompletionItem> complete_slash(std::string_view draft) {
  // Only the first word selects rows, so arguments already typed don't narrow them. "/mo" gives
  // "/model" and then "/mode", as the table has them.
  const std::optional<std::string> word = typed_command_word(draft);
  if (!word) return {};
  std::vector<CompletionItem> rows;
  for (const BuiltinCommand& row : builtin_commands())
    if (*word == "/" || row.name.starts_with(*word)) rows.push_back(command_row(row.name, row.kind, row.description));
  return rows;
}

std::vector<CompletionItem> complete_slash_from_catalog(std::string_view draft,
                                                        const std::vector<SlashCatalogEntry>& catalog) {
  const std::optional<std::string> word = typed_command_word(draft);
  if (!word) return {};
  std::vector<CompletionItem> rows;
  for (const SlashCatalogEntry& e : catalog) {
    const std::string_view name = utf8::trim(e.name);
    // Compared without slashes and in lower case, so "/Resume-x" is dropped too, while plain
    // "/resume" stays.
    const std::string bare = utf8::lower(strip_slashes(name));
    // Resume words of other tools stay out of completion (the palette lists them).
    if (bare.starts_with("resume-") || bare.starts_with("resume_")) continue;
    // Case is folded for the comparison alone; the row shows and inserts the name as the catalog
    // spells it.
    if (*word == "/" || utf8::lower(name).starts_with(*word)) rows.push_back(command_row(name, e.kind, e.description));
  }
  return rows;
}

// With the draft "/mo fast" and the insert "/model ", the command is "/model", the scan stops
// after "mo", and the result is "/model fast". An insert without a leading slash is returned
// alone, and a draft that doesn't start with one contributes no arguments.
std::string accept_slash_completion(std::string_view draft, std::string_view insert) {
  const std::string command(utf8::trim_end(insert));
  if (!command.starts_with('/')) return command;
  std::string_view rest = utf8::trim_start(draft);
  std::string_view args;
  if (rest.starts_with('/')) {
    rest = strip_slashes(rest);
    std::size_t i = 0;
    while (i < rest.size()) {
      std::size_t next = i;
      // `next` runs past one whole character while `i` advances only if it wasn't white space, so
      // the cut falls before the space and never inside a multi-byte character.
      if (utf8::is_white_space(utf8::decode(rest, next))) break;
      i = next;
    }
    // Only the front is trimmed; spacing within and after the arguments survives.
    args = utf8::trim_start(rest.substr(i));
  }
  return args.empty() ? command + " " : command + " " + std::string(args);
}

bool slash_auto_execute_on_enter(std::string_view text) {
  const std::vector<std::string_view> words = strings::split_white_space(strip_slashes(utf8::trim(text)));
  // A blank line or a lone "/" names no command, so nothing is waited for.
  if (words.empty()) return true;
  // Lower-cased to suit the exact lookup: "/MODEL" waits for arguments, "/status" doesn't.
  return !command_takes_arguments(utf8::ascii_lower(words.front()));
}

bool slash_line_ready_to_submit(std::string_view draft) {
  const std::string_view t = utf8::trim(draft);
  // Trimming first means "/model " still counts as one word and isn't ready, while "/model fast"
  // is.
  return t.starts_with('/') && strings::split_white_space(t).size() >= 2;
}

std::string help_text() {
  std::string out =
      "Slash commands (native pager)\n"
      "\n"
      "Legend (catalog kind):\n"
      "·  local  — this native pager handles it\n"
      "→  agent  — coding engine runs it\n"
      "▸  cli    — quorle CLI subcommand, file action or agent task (no second full-screen UI)\n"
      "\n"
      "Interactive UI is native pager only. /vim = scrollback navigation.\n"
      "\n";
  for (const BuiltinCommand& row : builtin_commands()) {
    // Uses the same 18-column padding as the completion rows.
    out += "  " + selection::pad_to_display_width(row.name, 18) + " ";
    out += kind_tag(row.kind);
    out += " ";
    out += row.description;
    out += "\n";
  }
  out += "\nType / · ↑↓ · Enter · Esc · /wizard capability map\n";
  return out;
}

}  // namespace complete
