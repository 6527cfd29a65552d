/*
 * Takes a slash line apart and finds the one path that answers it. Local and preference commands
 * get the first chance; then comes the fixed table of forwarded words, and last the command's kind
 * decides between an awaited request and a turn echoed into the journal. What is forwarded goes
 * out as a "slash.command" message, and the flags set beside it (awaiting, running, resume list
 * requested) tell the rest of the model what kind of answer to expect.
 */
#include "slash/slash_dispatch.hpp"

#include <algorithm>
#include <vector>

#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_table.hpp"
#include "journal/journal_format.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "slash/complete.hpp"
#include "slash/local_commands.hpp"
#include "slash/preference_commands.hpp"

#include <nlohmann/json.hpp>

namespace slash_dispatch {
namespace {

// Strips every leading slash, so "//model" and "/model" both give "model", and a bare "/" gives an
// empty name.
std::string command_name(std::string_view token) {
  while (token.starts_with('/')) token.remove_prefix(1);
  return std::string(token);
}

// Lines dispatched here carry the source "pager"; a caller of request_resume_list names its own.
void forward(std::string_view command, std::string_view raw) { send_slash_command(command, raw, "pager"); }

// The line as a user turn of the journal, before the engine answers.
void echo(model::AppModel& m, std::string_view line) {
  model::Block b;
  // The number is the block count before the push: with 3 blocks in the journal the new one is
  // "user-3", which is also its index.
  b.id = "user-" + std::to_string(m.blocks.size());
  b.title = journal_format::with_user_prompt_prefix(line);
  model::assign_bounded(b.body, line);
  b.collapsed = false;
  b.state = 2;
  b.kind = model::BlockKind::User;
  b.tier = 0;
  m.blocks.push_back(std::move(b));
  m.selected = m.blocks.size() - 1;
  m.follow_tail = true;
}

// A turn-starting command while a turn runs: refused, with the way out.
bool refuse_while_running(model::AppModel& m, std::string_view token) {
  if (!m.running) return false;
  m.push_system("Busy · esc cancel, then " + std::string(token));
  return true;
}

bool is_any(std::string_view token, std::initializer_list<std::string_view> words) {
  return strings::equals_any(token, words);
}

constexpr std::string_view kImportNote =
    "── /import-claude ──\n"
    "Quorle uses foreign-session absorb (read-only sources):\n"
    "/resume-claude     Claude picker\n"
    "/absorb            any CLI session → new Quorle\n"
    "/resume all        multi-source list\n"
    "Original ~/.claude files stay untouched.";

constexpr std::string_view kAgentsNote =
    "── /config-agents · /personas ──\n"
    "Quorle agent definitions & roles:\n"
    "/agents           list / manage agent configs\n"
    "/provider         multi-route combo slots\n"
    "/model            session model / effort\n"
    "Live multi-agent work: /dashboard · Ctrl+\\\n"
    "Personas map to agent system prompts (engine / skills).";

constexpr std::string_view kResearchUsage =
    "── /deep-research ──\n"
    "Usage: /deep-research <query>\n"
    "Quorle maps this to evidence-gated /goal research.\n"
    "Example: /deep-research Compare Postgres 17 vs MySQL 9 migration risks";

constexpr std::string_view kDeleteNote =
    "── /delete ──\n"
    "Permanently delete THIS session from disk (cannot undo).\n"
    "\n"
    "Confirm:  /delete confirm\n"
    "Resume list: press {resume-delete} on a Quorle row\n"
    "Tip: /clear starts fresh without deleting history.";

// The words the pager forwards itself, some of them rewritten; false for
// any other word.
bool run_forwarded_word(model::AppModel& m, const SlashLine& s) {
  const std::string_view t = s.token;
  const std::string_view line = s.line;
  const auto send_await = [&](std::string_view command, std::string_view raw, std::string_view status) {
    forward(command, raw);
    m.begin_awaiting_slash(status);
  };
  const std::string awaited = std::string(t) + "…";

  if (is_any(t, {"/always-approve", "/always_approve", "/yolo"})) {
    send_await("always-approve", line, "always-approve…");
  } else if (is_any(t, {"/auto", "/auto-approve"})) {
    send_await("auto", line, "auto…");
  } else if (t == "/privacy") {
    send_await("privacy-settings", "/privacy-settings", "privacy…");
  } else if (is_any(t, {"/import-claude", "/import_claude"})) {
    m.push_system(kImportNote);
    send_await("resume", "/resume-claude", "resume-claude…");
    m.resume_list_requested = true;
  } else if (is_any(t, {"/config-agents", "/config_agents", "/personas", "/persona"})) {
    m.push_system(kAgentsNote);
    send_await("agents", "/agents", "agents…");
  } else if (is_any(t, {"/deep-research", "/deep_research", "/research"})) {
    // Without a query nothing is sent. With one, "/research a   b" goes out as the goal "/goal
    // Research: a b — …", since args already has its white space collapsed.
    if (s.args.empty()) {
      m.push_system(kResearchUsage);
      m.status = "/deep-research · need query";
    } else {
      send_await("goal",
                 "/goal Research: " + s.args + " — gather claims with sources, cross-check, report verified only",
                 "research…");
    }
  } else if (is_any(t, {"/delete", "/delete-session", "/purge-session"})) {
    // The whole argument text must match, in any ASCII case: "/delete YES" passes, "/delete yes
    // please" only shows the note. Whichever word was typed, the engine gets "/delete confirm".
    if (strings::equals_any(utf8::ascii_lower(s.args), {"y", "yes", "delete", "confirm"})) {
      send_await("delete", "/delete confirm", "delete…");
    } else {
      m.push_system(key_table::fill(kDeleteNote));
      m.status = "/delete · need: /delete confirm";
    }
  } else if (is_any(t, {"/clear", "/new"})) {
    m.clear_session_state();
    m.session_id.clear();
    m.status = t == "/new" ? "new session…" : "journal cleared · new session…";
    // "/new" is sent as a bare "/clear" and loses its arguments; "/clear" goes out as typed.
    forward("clear", t == "/new" ? std::string_view("/clear") : line);
  } else if (t == "/mcps") {
    std::string raw(line);
    // The token is exactly "/mcps" and only white space can stand before it, so find cannot miss
    // and hits the command word, not an argument: "/mcps list" becomes "/mcp list".
    raw.replace(raw.find("/mcps"), 5, "/mcp");
    send_await("mcp", raw, "mcp…");
  } else if (is_any(t, {"/session-info", "/session_info", "/info"})) {
    send_await("status", "/status", "status…");
  } else if (t == "/status") {
    send_await("status", line, "status…");
  } else if (t == "/theme") {
    send_await("theme", line, "theme…");
  } else if (t == "/sessions") {
    send_await("sessions", line, "sessions…");
  } else if (is_any(t, {"/hooks", "/skills", "/agents", "/extensions", "/marketplace"})) {
    send_await(command_name(t), line, awaited);
  } else if (t == "/extension") {
    send_await("extensions", line, awaited);
  } else if (is_any(t, {"/plugin", "/plugins"})) {
    send_await("plugin", line, awaited);
  } else if (is_any(t, {"/imagine", "/imagine-video", "/imagine_video"})) {
    // A refusal still returns true: the word has been dealt with, and false would let handle_slash
    // go on to forward it.
    if (refuse_while_running(m, t)) return true;
    echo(m, line);
    // Only the command name is normalized, "/imagine_video" to "imagine-video"; the raw line keeps
    // the typed spelling.
    forward(strings::replace_all(command_name(t), "_", "-"), line);
    m.running = true;
    m.turn_started_at = m.clock.now();
    m.status = std::string(t) + " · generating…";
    m.ensure_progress_skeleton();
  } else if (is_any(t, {"/model", "/resume", "/continue", "/mode", "/permissions", "/provider", "/cost", "/usage",
                        "/context", "/diff", "/config", "/settings"})) {
    // These are echoed like a turn but then awaited, so they neither set `running` nor are refused
    // while a turn runs.
    echo(m, line);
    send_await(command_name(t), line, awaited);
    // The list answering "/resume" is the user's own request.
    if (t == "/resume") m.resume_list_requested = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void send_slash_command(std::string_view command, std::string_view raw, std::string_view source) {
  send_p2a("slash.command",
           Json{{"command", std::string(command)}, {"raw", std::string(raw)}, {"source", std::string(source)}});
}

void request_resume_list(model::AppModel& m, std::string_view raw, std::string_view source) {
  send_slash_command("resume", raw, source);
  m.resume_list_requested = true;
}

SlashLine parse_slash_line(std::string_view line) {
  SlashLine s;
  // The line and token are views, so the caller's text must outlive the SlashLine; args is a copy
  // of its own.
  s.line = line;
  const std::vector<std::string_view> words = strings::split_white_space(line);
  // A blank line leaves token and args empty and arg_words at 0; front() below needs at least one
  // word.
  if (words.empty()) return s;
  s.token = words.front();
  s.arg_words = words.size() - 1;
  // The token points into the line, so the pointer difference is its offset. For "  /goal  fix
  // it" that is 2, plus 5 for the token: the rest from 7 on becomes "fix it".
  s.args = strings::collapse_white_space(
      line.substr(static_cast<std::size_t>(s.token.data() - line.data()) + s.token.size()));
  return s;
}

void handle_slash(model::AppModel& m, std::string_view line) {
  const SlashLine s = parse_slash_line(line);
  const std::string_view kind = complete::command_kind_resolved(s.token, m.slash_catalog);
  // The order matters: a preference word is tried only when no local command took the line, and a
  // line taken by either returns before the history push below.
  if (local_commands::run_local_command(m, s) || preference_commands::run_preference_command(m, s)) return;
  // What goes to the engine, or is refused, stays in the history: ↑ brings
  // a refused line back once the way is clear.
  m.push_prompt_history(line);
  if (run_forwarded_word(m, s)) return;
  const std::string command = command_name(s.token);
  // These kinds wait for an answer without starting a turn, so they pass even while one runs. Any
  // other kind falls through to the turn path.
  if (kind == "cli" || kind == "local") {
    forward(command, line);
    m.begin_awaiting_slash(std::string(s.token) + "…");
    // "/resume-claude" and its kin ask for one source's resume list.
    if (command.starts_with("resume-") || command.starts_with("resume_")) m.resume_list_requested = true;
    return;
  }
  // Checked before the echo, so a refused line leaves no user turn in the journal.
  if (refuse_while_running(m, s.token)) return;
  echo(m, line);
  forward(command, line);
  m.running = true;
  // The line now counts as a running turn, so an earlier wait for a slash answer is dropped.
  m.awaiting_slash = false;
  m.status = "Running " + std::string(s.token) + "…";
}

}  // namespace slash_dispatch
