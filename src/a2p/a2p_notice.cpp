/*
 * Turns engine text into journal blocks or status-line text. A user message is matched to an
 * existing block by id, or without an id by its text against the newest block, and is appended
 * when that fails. A slash result shows its answer and ends the running state. A notice passes a
 * chain of early returns for dismissals, stalls, diagnostics and interruptions, then goes to the
 * status line or to a block, where repainting an existing block is tried before adding one. The
 * order of those steps decides the outcome, and the state they share is in the model.
 */
#include "a2p/a2p_notice.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_outcome.hpp"
#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_notice {
namespace {

using a2p_payload::flag;
using a2p_payload::text;
using journal_format::first_line;
using model::Block;
using model::BlockKind;
using strings::contains;
using strings::contains_any;
using strings::equals_any;

// Serves both as an id the engine may send and as the id given to a merged failure that came
// without one, so that later failures find the block again.
constexpr std::string_view kApiFailTurn = "api-fail-turn";

// First line, trimmed, without the ")" and ">" a pasted transcript leaves in front.
std::string norm(std::string_view text) {
  const std::string first = first_line(text);
  // Trimmed a second time because removing the marker exposes the blank behind it: "> fix it"
  // becomes " fix it", then "fix it".
  return std::string(utf8::trim(strings::strip_leading_any(utf8::trim(first), {")", ">"})));
}

// Prefers the summary, but one that holds nothing beyond system reminders falls back to the
// prompt's own text. A blank first line becomes "…", so the title is not empty. The cut to 96
// columns comes before the prefix is added, so the prefix is not counted in it.
std::string user_title(std::string_view summary, std::string_view stripped) {
  const std::string s = journal_format::strip_system_reminders(summary);
  std::string line(utf8::trim(first_line(s.empty() ? stripped : std::string_view(s))));
  if (line.empty()) line = "…";
  return journal_format::with_user_prompt_prefix(selection::truncate_to_display_width(line, 96));
}

// The newest block, stepping over the progress card.
Block* newest_real_block(model::AppModel& m) {
  // Testing before decrementing lets the unsigned index stop at 0 without wrapping; three blocks
  // are visited as 2, 1, 0. Blocks are inspected through a const list so that just the one
  // returned takes a new version.
  for (std::size_t i = m.blocks.size(); i-- > 0;)
    if (std::as_const(m.blocks)[i].id != model::TURN_PROGRESS_ID) return &m.blocks[i];
  return nullptr;
}

bool is_progress_title(std::string_view title) {
  return contains_any(title, {"等待模型首包", "仍在等待模型首包", "Waiting for first model",
                              "Still waiting for first model", "无工具/输出"});
}

// Wider than the title test, for the first line of an incoming notice. The last two cases need
// both halves, so "Turn running" alone does not count as progress.
bool is_progress_text(std::string_view line) {
  return is_progress_title(line) || contains(line, "no tools yet") ||
         (contains(line, "回合进行中") && contains(line, "工具")) ||
         (contains(line, "Turn running") && contains(line, "tools so far"));
}

// Waiting, stall and compaction notices that a dismissal clears.
bool is_stale_progress(const Block& b) {
  return b.id == "stall-heartbeat" || b.id.starts_with("stall-") || b.id == "status-compacting" ||
         is_progress_title(b.title) || contains(b.title, "Compacting conversation");
}

bool is_api_failure_title(std::string_view title) {
  return contains_any(title, {"API request failed", "Model/API failed", "模型/API", "模型请求失败", "apiurl:"});
}

// The ◇ markers count at the start of the trimmed text, the other words anywhere in it.
bool is_dispatch_diagnostic(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  return t.starts_with("◇ Zentri") || t.starts_with("◇ ZedeVov") || t.starts_with("◇ auto_dev") ||
         contains_any(text, {"force_verify", "auto_dev ·", " · auto_dev"});
}

bool dispatch_verbose() {
  const auto v = env::var("QUORLE_DISPATCH_VERBOSE");
  return v && equals_any(utf8::ascii_lower(utf8::trim(*v)), {"1", "on", "yes", "true"});
}

// The code must match exactly, while the text is lower-cased and searched, so "Request Aborted"
// counts. The whole-text test covers a payload that carries the code word as its text.
bool is_interruption(std::string_view code, std::string_view text) {
  if (equals_any(code, {"canceled", "cancelled", "interrupted", "error_during_execution"})) return true;
  if (text == "error_during_execution") return true;
  return contains_any(utf8::ascii_lower(text), {"interrupted", "aborted"});
}

// A status code as a number; beyond 16 bits it saturates rather than wrapping
// onto a real status such as 429.
std::optional<std::uint16_t> http_status(const Json& p) {
  auto v = a2p_payload::count(p, "httpStatus");
  if (!v) v = a2p_payload::count(p, "status");
  if (!v) return std::nullopt;
  // Without the clamp 65965 would turn into 429 (65965 - 65536) and pass for a rate limit; with it
  // the result is 65535.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(*v, std::numeric_limits<std::uint16_t>::max()));
}

bool acp_rate_limited(const Json& p) {
  const Json* v = a2p_payload::member(p, "acpCode");
  // The type test comes first because get would throw on a string; a code sent as text does not
  // count.
  return v && v->is_number_integer() && v->get<std::int64_t>() == -32003;
}

// Leaves id and kind alone, so it can repaint a block in place as well as fill a new one.
void paint_block(Block& b, const journal_format::NoticePaint& paint, std::uint8_t state_and_tier) {
  b.title = paint.title;
  model::assign_bounded(b.body, paint.body);
  b.collapsed = paint.collapsed;
  b.state = state_and_tier;
  b.tier = state_and_tier;
}

}  // namespace

void apply_user_message(model::AppModel& m, const Json& p) {
  const std::string prompt_id = text(p, "promptId");
  // A promptId of 7 gives "user:7"; otherwise the blockId is used as it is. If both are empty, the
  // block is matched by text below.
  const std::string id = prompt_id.empty() ? text(p, "blockId") : "user:" + prompt_id;
  const std::string stripped = journal_format::strip_system_reminders(text(p, "text"));
  // A message made up of system reminders alone returns before anything in the model is touched.
  if (stripped.empty()) return;
  const std::string title = user_title(text(p, "summary"), stripped);
  const std::string_view lead = utf8::trim_start(stripped);
  // Runs before the block is matched, so an echo of a prompt already shown reaches the history
  // too. Slash commands are kept out of it.
  if (!lead.empty() && !lead.starts_with('/')) m.push_prompt_history_from_engine(stripped);

  m.last_outcome.reset();
  a2p_outcome::scrub_prior_failure_chrome_for_clean_success(m);

  if (std::string label = text(p, "turnLabel"); !label.empty()) {
    m.turn_prompt_label = std::move(label);
  } else if (lead.starts_with("/foreign-resume")) {
    m.turn_prompt_label = "Resume · verify → handoff";
  } else {
    m.turn_prompt_label = std::string(utf8::trim(first_line(stripped)));
  }

  if (!id.empty()) {
    // When an id is given but no block has it, the text match is skipped and a block is appended,
    // so two prompts with equal text and different ids stay separate.
    if (Block* b = a2p_blocks::find_block(m, id)) {
      // A shorter echo keeps the longer text typed here.
      if (stripped.size() >= b->body.size()) model::assign_bounded(b->body, stripped);
      b->title = title;
      return;
    }
  } else if (const std::string n = norm(stripped); !n.empty()) {
    // Looks no further back than the newest block, so repeating an old prompt after a reply gets a
    // new block.
    if (Block* b = newest_real_block(m); b && b->kind == BlockKind::User) {
      const std::string nb = norm(b->body);
      // Accepts a prefix in either direction: a block "fix" matches the echo "fix the build". The
      // test on nb matters because every string starts with the empty one, and an empty nb would
      // match any prompt.
      const bool same =
          nb == n || b->body == stripped || (!nb.empty() && (stripped.starts_with(nb) || b->body.starts_with(n)));
      if (same) {
        if (b->body == stripped || stripped.size() >= b->body.size()) model::assign_bounded(b->body, stripped);
        b->title = title;
        return;
      }
    }
  }

  Block b;
  // The dash keeps numbered ids apart from the "user:" ids built from a promptId.
  b.id = id.empty() ? "user-" + std::to_string(m.next_notice_number()) : id;
  b.title = title;
  model::assign_bounded(b.body, stripped);
  b.collapsed = false;
  b.state = 2;
  b.kind = BlockKind::User;
  b.tier = 0;
  m.push_block(std::move(b));
}

void apply_slash_result(model::AppModel& m, const Json& p) {
  std::string answer = text(p, "text");
  if (answer.empty()) answer = text(p, "message");
  if (!answer.empty()) m.push_system(answer);

  // Done even when the answer is empty, or the pager would go on waiting for a command that has
  // finished.
  m.running = false;
  m.awaiting_slash = false;
  m.turn_started_at.reset();
  m.last_activity_at.reset();
  a2p_blocks::remove_turn_progress(m);

  // With a panel open the focus stays where it is and the status shows a shortened answer; an
  // empty answer leaves the old status.
  if (!m.panel_open()) {
    m.journal_focus = false;
    m.status = "ready";
  } else if (!answer.empty()) {
    m.status = strings::cut_chars(first_line(answer), 60, 58);
  }
}

void apply_notice(model::AppModel& m, std::string_view type, const Json& p) {
  std::string body = text(p, "text");
  if (body.empty()) body = text(p, "message");
  if (body.empty() && p.is_string()) body = p.get<std::string>();
  const std::string code = text(p, "code");
  if (body.empty()) body = code;
  const std::string block_id = text(p, "blockId");

  // Comes before the empty-text return because a dismissal needs no text. The guard on block_id
  // keeps an empty one from matching blocks without an id.
  if (flag(p, "dismiss") == true) {
    a2p_blocks::remove_blocks_if(
        m, [&](const Block& b) { return (!block_id.empty() && b.id == block_id) || is_stale_progress(b); });
    if (contains_any(m.status, {"等待模型", "Waiting for first", "无工具", "no tools yet", "Compacting", "压缩"}))
      m.status.clear();
    return;
  }
  if (flag(p, "ephemeral") == true && block_id.starts_with("stall-")) {
    a2p_blocks::remove_blocks_if(m, [&](const Block& b) { return b.id == block_id || is_stale_progress(b); });
    if (!body.empty()) m.status = first_line(body);
    return;
  }
  if (body.empty()) return;
  // Tested ahead of the error handling, so an error with such a marker also stays in the status
  // line unless verbose output is on.
  if (is_dispatch_diagnostic(body) && !dispatch_verbose()) {
    m.status = first_line(body);
    return;
  }
  if (type == "error" && is_interruption(code, body)) {
    m.status = model::locale_is_zh(m.locale) ? "已中断" : "interrupted";
    return;
  }

  const std::string level = text(p, "level");
  const bool is_error = type == "error" || level == "error";
  const auto http = http_status(p);
  std::string failure_kind = text(p, "failureKind");
  if (failure_kind.empty()) failure_kind = text(p, "kind");
  // One signal is enough. An absent HTTP status compares unequal to 429, so it needs no test of
  // its own.
  const bool rate_limited =
      flag(p, "rateLimited") == true || code == "api_rate_limit" || http == 429 || acp_rate_limited(p);
  const bool journal = flag(p, "journal") == true || text(p, "surface") == "journal";

  std::string first = first_line(body);
  if (rate_limited || failure_kind == "rate_limit") {
    const bool zh = model::locale_is_zh(m.locale);
    first = zh ? "⚠ 速率限制" : "⚠ Rate limited";
    if (http) first += " (" + std::to_string(*http) + ")";
    first += zh ? " · 稍后重试" : " · wait & retry";
    m.status = first;
  } else if (http && !contains(first, std::to_string(*http))) {
    // Skipped when the line already shows the number. The suffix counts towards the length test
    // below: " · HTTP 503" adds 11 characters, so a plain line of 110 reaches 121 and becomes a
    // block.
    first += " · HTTP " + std::to_string(*http);
  }

  const bool progress = is_progress_text(first);
  // Progress becomes a block just when the journal is asked for by name, even if it is an error.
  // The rate-limit line starts with "⚠", so it gets a block besides the status set above.
  const bool as_block = progress ? journal
                                 : is_error || (!level.empty() && level != "info") || contains(body, "\n") ||
                                       utf8::char_count(first) >= 121 || contains_any(first, {"FAILED", "fail ·"}) ||
                                       first.starts_with("⚠") || journal;
  if (!as_block) {
    m.status = first;
    if (progress) {
      // A new progress notice replaces the earlier ones.
      a2p_blocks::remove_blocks_if(
          m, [](const Block& b) { return b.id.starts_with("stall-") || is_progress_title(b.title); });
    }
    return;
  }

  journal_format::NoticePaint paint;
  if (const std::string summary = text(p, "summary"); !summary.empty()) {
    paint = journal_format::normalize_system_notice_paint(summary, is_error);
    // The summary supplies the title; when it has no body, a text of several lines is kept as a
    // folded one.
    if (paint.body.empty() && strings::line_count(body) >= 2) {
      paint.body = journal_format::normalize_system_notice_paint(body, is_error).body;
      paint.collapsed = true;
    }
  } else {
    paint = journal_format::normalize_system_notice_paint(body, is_error);
  }
  const std::uint8_t state_and_tier = is_error ? 0 : 2;

  if (!block_id.empty()) {
    if (Block* b = a2p_blocks::find_block(m, block_id)) {
      paint_block(*b, paint, state_and_tier);
      return;
    }
  }
  // Reached when no block has this id, so a failure under a new id can still merge into an earlier
  // failure block.
  if (is_error && (is_api_failure_title(paint.title) || block_id == kApiFailTurn)) {
    // API failures of one turn collapse into one block.
    for (std::size_t i = m.blocks.size(); i-- > 0;) {
      const Block& seen = std::as_const(m.blocks)[i];
      if (seen.kind != BlockKind::System || seen.state != 0) continue;
      if (seen.id != kApiFailTurn && !is_api_failure_title(seen.title)) continue;
      Block& b = m.blocks[i];
      paint_block(b, paint, 0);
      // Replaces an empty or generated id so that later notices can address the block; an id
      // chosen by the engine is kept.
      if (b.id.empty() || b.id.starts_with("sys-")) b.id = block_id.empty() ? std::string(kApiFailTurn) : block_id;
      return;
    }
  }
  // Such journal lines keep their title and drop the body.
  if (!is_error && journal && (paint.title.starts_with("◇") || first.starts_with("◇"))) {
    paint.collapsed = true;
    paint.body.clear();
  }

  Block b;
  b.id = block_id.empty() ? "sys-" + std::to_string(m.next_notice_number()) : block_id;
  paint_block(b, paint, state_and_tier);
  b.kind = BlockKind::System;
  m.push_block(std::move(b));
}

}  // namespace a2p_notice
