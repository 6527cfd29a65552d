// User, assistant and thinking entries of the journal render list.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"
#include "journal/thinking_peek.hpp"

namespace model_journal_content {
namespace {

using Kind = JournalContent::Kind;
using model::Block;
using model::BlockKind;

// Turns User, Assistant and Thinking blocks into entries of the render list, choosing how much of
// each body to show from selection, density, expansion and nearness to the focus. Each push
// function fills a local entry, stamps its first line through the model and moves it to the end of
// the list. Assistant bodies go through the journal memo, and thinking bodies through a memoized
// scan of their last lines. The assistant builder looks at the last entry already in the list, so
// blocks have to be pushed in journal order.
bool blank(std::string_view s) { return utf8::trim(s).empty(); }

constexpr std::size_t kFullBudget = 2000;
constexpr std::size_t kPeekBudget = 64;

// Prepared body lines, stamped on the first, with the more-lines tip when
// preparation reached its budget and source lines remain. Below the budget
// preparation consumed the whole text: fewer lines then only mean merged
// lines (a densified shell fence), and nothing is hidden.
void push_prepared(const Walk& w, std::vector<std::string>& lines, std::size_t i, const Block& b, std::string_view text,
                   std::size_t budget, bool expandable) {
  // The memo is asked for at most a budget of lines, while source_lines counts the text's own, so
  // a gap between the two can be told from merged lines.
  const journal_memo::PreparedBody& body = w.m.journal_memo.prepared(b.id, text, budget);
  const std::vector<std::string>& prepared = body.lines;
  // Nothing to show after preparation still yields one row, the stamped title, so the entry never
  // has an empty line list.
  if (prepared.empty()) {
    lines.push_back(w.m.stamp_module_spine(i, b.title));
    return;
  }
  const std::size_t p = prepared.size();
  lines.reserve(lines.size() + p + 1);
  lines.push_back(w.m.stamp_module_spine(i, prepared[0]));
  lines.insert(lines.end(), prepared.begin() + 1, prepared.end());
  if (p >= budget && body.source_lines > p) lines.push_back(w.m.more_lines_tip(body.source_lines - p, expandable));
}

}  // namespace

// The first line of the prompt gets the prefix and the stamp; the lines after it are copied as
// they are, up to a budget. A prompt that is blank once the system reminders are stripped falls
// back to the block's title.
void push_user(const Walk& w, Entries& out, std::size_t i, const Block& b, bool selected) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.kind = Kind::User;
  e.selected = selected;
  e.active_intent = m.user_block_is_active_intent(i);
  e.block = i;

  const std::string text = journal_format::strip_system_reminders(b.body);
  if (blank(text)) {
    e.lines.push_back(m.stamp_module_spine(i, b.title));
  } else {
    // The lines are views into the local text, so they must be copied into the entry before this
    // function returns.
    const std::vector<std::string_view> lines = strings::split_lines(text);
    const std::string_view first = utf8::trim(lines[0]);
    e.lines.push_back(
        m.stamp_module_spine(i, journal_format::with_user_prompt_prefix(first.empty() ? b.title : first)));
    std::size_t budget = 80;
    if (selected || e.active_intent || m.density_verbose) {
      budget = 400;
    } else if (m.block_near_focus(i) || m.expanded_blocks.contains(b.id)) {
      budget = 64;
    }
    const std::size_t rest = lines.size() - 1;
    for (std::size_t k = 1; k <= std::min(rest, budget); ++k) e.lines.emplace_back(lines[k]);
    if (rest > budget)
      e.lines.push_back(m.more_lines_tip(rest - budget, !(m.density_verbose || e.active_intent || selected)));
  }
  out.push_back(std::move(e));
}

bool is_bootstrap_restatement(std::string_view text) {
  // Only the first non-blank line counts, so the rest is never split.
  for (std::size_t at = 0; at < text.size();) {
    // A missing newline gives npos, which min turns into the text's size; at then passes the end
    // and the loop stops after the last line. For "\n\nScope: x" two blank lines are skipped and
    // the third decides.
    const std::size_t nl = std::min(text.find('\n', at), text.size());
    const std::string_view t = utf8::trim(text.substr(at, nl - at));
    at = nl + 1;
    if (t.empty()) continue;
    return strings::starts_with_any(
        t, {"理解：", "理解:", "Understood:", "范围：", "范围:", "Scope:", "核心需求", "本轮目标"});
  }
  return false;
}

void push_assistant(const Walk& w, Entries& out, std::size_t i, const Block& b, bool at_selection, bool selected) {
  const model::AppModel& m = w.m;
  // An answer that follows tool or thinking rows is set apart from them by a spacer.
  if (!out.empty()) {
    const Kind last = out.back().kind;
    if (last == Kind::GroupHead || last == Kind::Thinking || last == Kind::Tool || last == Kind::Verify)
      out.push_back(JournalContent::spacer());
  }

  // The restatement text lives in a local string that the view below may point to, so that string
  // has to outlive every use of the view.
  const bool restatement = is_bootstrap_restatement(b.body);
  std::string restated;
  std::string_view text = b.body;
  if (restatement) {
    // A second restatement in one turn repeats the first: only the first shows.
    for (std::size_t j = i; j-- > 0;) {
      // Tool and thinking blocks are stepped over, and the search ends at the nearest earlier
      // answer or at the turn's User block. An older restatement behind an ordinary answer is
      // therefore not noticed.
      const Block& prev = m.blocks[j];
      if (prev.kind == BlockKind::User) break;
      if (prev.kind != BlockKind::Assistant) continue;
      if (is_bootstrap_restatement(prev.body)) return;
      break;
    }
    // A restatement is cut to its first two non-blank lines, trimmed and joined by a newline:
    // "Scope:", "", "  a", "b" becomes "Scope:" and "a".
    std::size_t kept = 0;
    for (std::string_view line : strings::split_lines(b.body)) {
      const std::string_view t = utf8::trim(line);
      if (t.empty()) continue;
      if (kept++ > 0) restated += '\n';
      restated += t;
      if (kept == 2) break;
    }
    if (!restated.empty()) text = restated;
  }

  JournalContent e;
  e.kind = Kind::Assistant;
  e.selected = selected;
  // Without a latest answer the optional is empty and compares unequal to every index.
  e.latest = w.latest_assistant == i;
  e.block = i;

  // Three depths: the full budget for an expanded, latest, selected or verbose answer, a peek near
  // the focus, and otherwise a single line.
  if (m.expanded_blocks.contains(b.id) || e.latest || at_selection || m.density_verbose) {
    push_prepared(w, e.lines, i, b, text, kFullBudget, !e.latest && !(at_selection || m.density_verbose));
  } else if (m.block_near_focus(i)) {
    push_prepared(w, e.lines, i, b, text, kPeekBudget, true);
  } else {
    // A budget of one is enough for the folded row, since source_lines still tells whether the
    // text has more than one line and the row needs its "›".
    const journal_memo::PreparedBody& body = m.journal_memo.prepared(b.id, text, 1);
    const std::vector<std::string>& prepared = body.lines;
    std::string first;
    if (!prepared.empty()) {
      first = prepared[0];
    } else if (text.empty()) {
      first = b.title;
    } else {
      const std::vector<std::string_view> lines = strings::split_lines(text);
      first = lines.empty() ? b.title : std::string(lines[0]);
    }
    std::string line = m.stamp_module_spine(i, std::move(first));
    if (body.source_lines >= 2) line += " ›";
    e.lines.push_back(std::move(line));
  }
  out.push_back(std::move(e));
}

// Looks backwards for the last User block. That block itself does not count as part of the turn,
// because i has to be greater than its index.
bool is_current_turn_block(const model::AppModel& m, std::size_t i) {
  for (std::size_t j = m.blocks.size(); j-- > 0;) {
    if (m.blocks[j].kind == BlockKind::User) return i > j;
  }
  return true;
}

namespace {
// State 2 alone does not make a span live: the model must also be running or its route thinking,
// or a span left in that state would keep its spinner.
bool thinking_live(const model::AppModel& m, const Block& b) { return b.state == 2 && (m.running || m.route.thinking); }
}  // namespace

// A title can be enough to show the block. A plain "Thought" passes no title test, so it needs the
// setting, a live span, verbose density, expansion or the focused selection.
bool should_show_thinking(const model::AppModel& m, std::size_t i, const Block& b) {
  if (b.title.starts_with("Thinking") || b.title.starts_with("Thought for")) return true;
  if (m.show_thinking || strings::contains(b.title, " for ") || thinking_live(m, b) || m.density_verbose ||
      m.expanded_blocks.contains(b.id))
    return true;
  return m.journal_focus && m.selected == i;
}

std::string thinking_label(const Block& b, bool live) {
  if (live) return "Thinking…";
  if (b.title.empty() || b.title == "Thought" || b.title == "Thought…") return "Thought";
  return b.title;
}

std::vector<std::string> thinking_display_body(const model::AppModel& m, std::size_t i, const Block& b, bool live,
                                               bool selected) {
  // Zero means no body at all, which is the case for a settled, unselected span outside verbose
  // density. In the focused preset a live span shows its head alone unless it is selected.
  std::size_t n = 0;
  if (m.density_verbose) {
    n = 16;
  } else if (selected) {
    n = 8;
  } else if (live && !m.is_density_focused()) {
    n = 1;
  }
  std::vector<std::string> out;
  if (n == 0) return out;
  // The scan of a streaming span goes on from its last frame: a frame costs
  // what the deltas added, and each line shown is at most a peek's width.
  const model::BlockList& blocks = m.blocks;
  for (std::string_view line : m.journal_memo.thinking_peek(blocks.stamp(i).uid, blocks.grown_since(i), b.body, n)) {
    out.push_back(thinking_peek::shown(line));
  }
  return out;
}

std::vector<std::string> peek_thinking_lines(std::string_view text, std::size_t n) {
  thinking_peek::Scan scan(n);
  scan.advance(text);
  const std::vector<std::string_view> lines = scan.last(text, n);
  // The scan returns views into the text; building strings from them here lets the result outlive
  // it.
  return {lines.begin(), lines.end()};
}

void push_thinking(const Walk& w, Entries& out, std::size_t i, const Block& b) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.kind = Kind::Thinking;
  e.live = thinking_live(m, b);
  e.selected = w.is_selected(i);
  e.block = i;
  // Before stamping, a settled span titled "Thought for 3s" reads "◇ Thought for 3s", and a live
  // one has the spinner frame followed by "Thinking…".
  e.head = m.stamp_module_spine(
      i, std::string(e.live ? w.spinner : std::string_view("◇")) + " " + thinking_label(b, e.live));
  e.lines = thinking_display_body(m, i, b, e.live, e.selected);
  out.push_back(std::move(e));
}

}  // namespace model_journal_content
