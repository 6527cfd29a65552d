// Tool runs while they are live: "tool.start" opens the run's block,
// "tool.progress" keeps its label and output current.

#include "a2p/a2p_tools.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/a2p_tools_rows.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_tools {
namespace {

using a2p_payload::text;
using model::AppModel;
using model::Block;
using model::BlockKind;

// Status glyphs the engine may put in front of a label; the pager adds its own.
constexpr std::array<std::string_view, 14> kStatusGlyphs = {"◆", "◇", "●", "│", "⠋", "⠙", "⠹",
                                                            "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

bool starts_with_status_glyph(std::string_view s) {
  return std::any_of(kStatusGlyphs.begin(), kStatusGlyphs.end(), [s](std::string_view g) { return s.starts_with(g); });
}

bool starts_with_spinner(std::string_view s) {
  return std::any_of(std::begin(model::SPINNER_FRAMES), std::end(model::SPINNER_FRAMES),
                     [s](std::string_view g) { return s.starts_with(g); });
}

// Only these two tools get a row in the task list; other runs appear in the journal alone.
bool is_sub_agent_tool(std::string_view tool) { return tool == "Task" || tool == "Agent"; }

// The one-line summary of a start, from the display name and its argument part.
std::string compose_summary(std::string summary, const std::string& display, const std::string& lead) {
  if (display.empty()) return summary;
  if (lead.empty()) return summary.empty() ? display : summary;
  // The lead is joined on unwrapped when it brings its own bracket, or when the display name
  // already ends with one: "Read" and "(a.txt)" give "Read(a.txt)".
  if (strings::contains(lead, "(") || display.ends_with(")")) return display + lead;
  // A summary that already starts with the name and has a bracket is kept, as it may say more than
  // name and lead together.
  if (strings::contains(summary, "(") && summary.starts_with(display)) return summary;
  // The plain case: "Read" and "a.txt" give "Read(a.txt)".
  return display + "(" + lead + ")";
}

// A start without an id still gets a block of its own: an empty id would
// make every id-less run overwrite the previous one.
std::string fresh_tool_block_id(AppModel& m) {
  std::string id;
  // The number is fresh, but a block may already carry the same id, so the loop goes on until the
  // id is free.
  do {
    id = "tool-" + std::to_string(m.next_notice_number());
  } while (a2p_blocks::find_block(m, id));
  return id;
}

// The task row's title: the head of the dense label before its first " · ".
std::string start_task_title(std::string_view label, std::string_view tool) {
  const std::string dense = journal_format::densify_tool_label(label);
  const std::string_view bare = utf8::trim(strings::strip_leading_any(dense, {"◆", "◇", "●", "│"}));
  const std::string_view head = utf8::trim(strings::split_once(bare, " · ").head);
  // A dense label of "◆ Scan repo · 12 files" gives "Scan repo". If nothing is left, the tool name
  // stands in, as in "Task · running".
  return head.empty() ? std::string(tool) + " · running" : std::string(head);
}

void upsert_start_task_row(AppModel& m, const std::string& id, std::string_view label, std::string_view tool) {
  std::string title = start_task_title(label, tool);
  // A new start overrides an earlier dismissal, so the id must leave the dismissed set as well as
  // the row's own flag being cleared below.
  m.dismissed_bg_task_ids.erase(id);
  model_tasks::BgTaskChrome* row = a2p_tools_rows::find_row(m, id);
  if (!row) {
    a2p_tools_rows::append_row(m, id, "worker", std::move(title), "", "running");
    return;
  }
  if (a2p_tools_rows::is_settled(*row)) {
    // The run is live again.
    row->ended_at.reset();
    row->outcome.reset();
  }
  row->title = std::move(title);
  row->kind = "worker";
  row->state = "running";
  row->dismissed = false;
}

void update_progress_task_row(AppModel& m, const std::string& id, const std::string& summary, std::string_view tool,
                              std::optional<std::uint64_t> tokens) {
  std::string title = summary.empty() ? std::string(tool) + " · running"
                                      : std::string(utf8::trim(strings::split_once(summary, " · ").head));
  m.dismissed_bg_task_ids.erase(id);
  model_tasks::BgTaskChrome* row = a2p_tools_rows::find_row(m, id);
  if (!row) {
    a2p_tools_rows::append_row(m, id, "worker", std::move(title), summary, "running").tokens = tokens;
    return;
  }
  // Tokens are handed over before the settled check, so a late report can still bring its count
  // while title, state and detail of a finished row stay put.
  a2p_tools_rows::raise_tokens(*row, tokens);
  if (a2p_tools_rows::is_settled(*row)) return;
  row->title = std::move(title);
  row->kind = "worker";
  row->state = "running";
  row->dismissed = false;
  // A report without a summary keeps the last detail.
  if (!summary.empty()) row->detail = summary;
}

}  // namespace

void apply_tool_start(AppModel& m, const Json& p) {
  std::string id = text(p, "blockId");
  std::string tool = text(p, "tool");
  if (tool.empty()) tool = text(p, "toolName");
  const std::string detail = text(p, "detail");
  const bool expand_default = a2p_payload::flag(p, "expandDefault").value_or(false);
  // A missing tier counts as 1. The cap of 3 is applied before the narrowing cast, so 260 gives 3
  // and does not wrap to 4.
  const std::uint8_t tier =
      static_cast<std::uint8_t>(std::min<std::uint64_t>(a2p_payload::count(p, "tier").value_or(1), 3));
  const bool historical = a2p_payload::flag(p, "historical").value_or(false);
  const bool pending = a2p_payload::flag(p, "pending").value_or(false);
  const std::string summary = compose_summary(text(p, "summary"), text(p, "displayName"), text(p, "lead"));

  // Replayed runs must not disturb the live turn: here and below they skip the progress line, the
  // activity note, the running flag and the task row.
  if (!historical) a2p_blocks::remove_turn_progress(m);

  std::string label;
  if (summary.empty()) {
    label = tool;
  } else if (starts_with_status_glyph(summary)) {
    // Removes the engine's glyph so that two do not stand side by side: "● Read(a.txt)" becomes "│
    // Read(a.txt)" while live and "◆ Read(a.txt)" when historical.
    label = utf8::trim(strings::strip_leading_any(summary, kStatusGlyphs));
  } else {
    label = summary;
  }
  std::string title = (historical ? "◆ " : "│ ") + label;

  bool expanded = journal_format::tool_default_expanded(tool, label);
  // The payload's wish to expand is honoured for edit tools only; other tools follow their own
  // default.
  if (expand_default && !expanded) expanded = journal_format::is_edit_tool_label(label);

  // Returns before a block is made and before the running flag is set.
  if (tool == "TodoWrite" || tool == "todo_write") {
    // Todo updates feed the counters, not the journal.
    seed_plan_todos_from_todowrite_summary(m, tool, label);
    return;
  }

  // Remembered before the id is filled in, because the task row below depends on whether the
  // engine sent one.
  const bool has_id = !id.empty();
  if (!has_id) id = fresh_tool_block_id(m);
  Block* block = a2p_blocks::find_block(m, id);
  if (!block && !historical) m.note_activity_start();

  if (block) {
    block->title = std::move(title);
    // An update without detail keeps the body, unless the run is pending, in which case the body
    // is emptied.
    if (!detail.empty() || pending) model::assign_bounded(block->body, detail);
    block->tier = tier;
    // A repeated start makes a settled block live again, so apply_tool_progress accepts reports
    // for it.
    block->state = 2;
    block->collapsed = !expanded;
  } else {
    Block b;
    b.id = id;
    b.title = std::move(title);
    model::assign_bounded(b.body, detail);
    b.collapsed = !expanded;
    b.state = 2;
    b.kind = BlockKind::Tool;
    b.tier = tier;
    m.push_block(std::move(b));
  }

  if (!historical) {
    m.running = true;
    // An id-less run could never be settled by its end, so it keeps no row.
    if (has_id && is_sub_agent_tool(tool)) upsert_start_task_row(m, id, label, tool);
  }
  seed_plan_todos_from_todowrite_summary(m, tool, label);
}

void apply_tool_progress(AppModel& m, const Json& p) {
  const std::string id = text(p, "blockId");
  // Without an id there is no telling which run is meant, since apply_tool_start makes up its own
  // ids for such runs.
  if (id.empty()) return;
  const std::string detail = text(p, "detail");
  const std::string summary = text(p, "summary");
  const std::string tool = text(p, "tool");

  a2p_blocks::remove_turn_progress(m);

  if (Block* block = a2p_blocks::find_block(m, id)) {
    // Leaving here also keeps a late report from setting the running flag again or touching the
    // task row.
    if (block->state != 2) return;  // a late report for a settled run
    if (!detail.empty()) model::assign_bounded(block->body, detail);
    if (!summary.empty()) {
      const bool live_title = block->title.starts_with("│") || starts_with_spinner(block->title);
      // A live title accepts a summary as it stands only if that brings the live bar; otherwise
      // the bar is put in front. With title "│ Read", the summary "● Read 2" becomes "│ ● Read 2".
      // A title that is not live accepts any of the four glyphs.
      const bool keep = live_title ? summary.starts_with("│") : strings::starts_with_any(summary, {"│", "◆", "◇", "●"});
      block->title = keep ? summary : "│ " + summary;
    }
    block->collapsed = true;
  } else {
    // Progress may arrive for a run with no block yet, which is then opened here. The choice
    // yields a temporary string, and the const reference keeps it alive to the end of the branch.
    const std::string& label = !summary.empty() ? summary : !tool.empty() ? tool : std::string("Run");
    Block b;
    b.id = id;
    b.title = "│ " + label;
    model::assign_bounded(b.body, detail);
    b.collapsed = true;
    b.state = 2;
    b.kind = BlockKind::Tool;
    b.tier = 1;
    m.push_block(std::move(b));
  }

  m.running = true;
  if (is_sub_agent_tool(tool)) {
    // Either spelling of the key is read.
    const auto tokens = a2p_payload::count(a2p_payload::member2(p, "totalTokens", "total_tokens"));
    update_progress_task_row(m, id, summary, tool, tokens);
  }
}

void seed_plan_todos_from_todowrite_summary(AppModel& m, std::string_view, std::string_view label) {
  if (!strings::contains(label, "Todos")) return;
  if (const auto fraction = journal_format::parse_todo_fraction(label)) {
    m.todo_done = fraction->first;
    m.todo_total = fraction->second;
    return;
  }

  const std::string_view trimmed = utf8::trim(label);
  // The word is known to be there from the test above, so find succeeds; 5 is its length.
  std::string_view rest = trimmed.substr(trimmed.find("Todos") + 5);
  rest = utf8::trim_start(strings::strip_leading_any(utf8::trim_start(rest), {"-", ":", "·", "•"}));
  const std::size_t digits =
      std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; }) - rest.begin();
  const auto n = strings::parse_unsigned<std::uint32_t>(rest.substr(0, digits));
  // No digits, a number that does not parse into 32 bits, or zero leaves the counters as they
  // were.
  if (digits == 0 || !n || *n == 0) return;

  if (m.todo_total == 0) {
    m.todo_total = *n;
  } else if (m.todo_total != *n) {
    m.todo_total = *n;
    // A different total is taken as a new list, so progress restarts: 3 of 5 followed by a total
    // of 8 gives 0 of 8.
    m.todo_done = 0;
  } else if (m.todo_done > *n) {
    // With the total unchanged the done count is kept, but it may not exceed the total.
    m.todo_done = *n;
  }
}

}  // namespace a2p_tools
