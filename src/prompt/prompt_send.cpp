/*
 * Turns the draft into something that happens: a prompt or interjection sent to the engine, a
 * slash command, or a shell command run beside the loop. submit_prompt chooses among them, while
 * send_interject cancels a running turn to get its text in. Both wait for a pending image probe,
 * and both build the image payload and journal body before the draft is cleared. With an empty
 * draft they can push the head of the queue instead. A shell command started here is finished by
 * poll_shell_job, which has to be called until it lands the output.
 */
#include "prompt/prompt_send.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "base/child_process.hpp"
#include "base/display_width.hpp"
#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_table.hpp"
#include "journal/journal_format.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/image_attach.hpp"
#include "prompt/needs_input.hpp"
#include "prompt/paste_spill.hpp"
#include "slash/slash_dispatch.hpp"
#include "tasks/dashboard_compose.hpp"

#include <nlohmann/json.hpp>

namespace prompt_send {
namespace {

using namespace std::chrono_literals;

// The text up to its first line feed, a carriage return before it dropped.
std::string_view first_line_of(std::string_view text) {
  // Without a line feed, find gives npos and the whole text is taken; the size test below then
  // keeps a trailing carriage return. "a\r\nb" gives "a", but "a\r" stays as it is.
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() != text.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The text decides which images go along: only those it refers to are listed, each with its
// number, path and a type taken from the extension.
Json images_payload(const model::AppModel& m, std::string_view text) {
  Json images = Json::array();
  for (const auto& [n, path] : m.referenced_images_payload(text))
    images.push_back(Json{{"mediaType", mime_from_image_path(path)}, {"n", n}, {"path", path}});
  return images;
}

// Appended straight to the journal (no pruning, no first-seen stamp) and
// selected, so the sent prompt is what the user sees next.
void append_user_block(model::AppModel& m, std::string id, std::string title, std::string body) {
  model::Block b;
  b.id = std::move(id);
  b.title = std::move(title);
  b.body = std::move(body);
  b.collapsed = false;
  b.state = 2;
  b.kind = model::BlockKind::User;
  b.tier = 0;
  m.blocks.push_back(std::move(b));
  m.selected = m.blocks.size() - 1;
}

// The sent prompt at the top of the journal (page flip), or the tail.
void show_sent_turn(model::AppModel& m) {
  // The pin works on the selected block, so the sent prompt must be selected before this is
  // called. Otherwise any earlier pin is dropped, as it would compete with following the tail.
  if (m.page_flip_on_send) {
    m.pin_selected_user_turn_to_top();
    return;
  }
  m.follow_tail = true;
  m.journal_scroll = 0;
  m.page_flip_pin.reset();
  m.pinned_top.reset();
}

// Nothing typed is lost to an engine that has gone: the draft stays.
bool refuse_when_agent_gone(model::AppModel& m) {
  // submit_prompt asks this only after its shell branch, so shell commands still run without the
  // engine, while slash commands and prompts are held back.
  if (!m.agent_gone) return false;
  m.status = "agent closed · prompt kept in the draft";
  return true;
}

// Sends while the session is still being restored. No journal block is added and no turn is marked
// as running; only the status and toast show that the prompt was taken.
void restoring_send(model::AppModel& m, const std::string& text, const std::string& id, std::string_view line) {
  Json images = images_payload(m, text);
  send_p2a("session.prompt", Json{{"text", text}, {"mode", "prompt"}, {"promptId", id}, {"images", std::move(images)}});
  m.clear_input_draft();
  m.status = model::locale_is_zh(m.locale) ? "恢复中 · 消息已排队 · 就绪后自动发送"
                                           : "restoring · prompt queued · sends when ready";
  m.toast = "queued (restoring) · " + std::string(line);
  m.flash_until = m.clock.now() + 3s;
  m.follow_tail = true;
}

// Shell output beyond this many characters is cut to its head.
constexpr std::size_t kShellBodyMax = 12000;
// Shorter than the limit, so a cut body with its note added still stays below kShellBodyMax: 12001
// characters become 11500 plus the note.
constexpr std::size_t kShellBodyKeep = 11500;
// Bytes kept per stream while a command runs: enough for the head that is
// shown, however much the command writes.
constexpr std::size_t kShellKeepBytes = 4 * kShellBodyMax;

// `total` counts every character the command wrote, kept or not.
std::string cut_shell_body(std::string body, std::size_t total) {
  // The test uses the total, not the length of the body, because the body may already have been
  // capped while the command ran.
  if (total <= kShellBodyMax) return body;
  return std::string(utf8::first_chars(body, kShellBodyKeep)) + "\n… [truncated · " + std::to_string(total) +
         " chars total]";
}

model::Block shell_block(std::string id, std::string title, std::string body, bool collapsed, std::uint8_t state,
                         model::BlockKind kind, std::uint8_t tier) {
  model::Block b;
  b.id = std::move(id);
  b.title = std::move(title);
  b.body = std::move(body);
  b.collapsed = collapsed;
  b.state = state;
  b.kind = kind;
  b.tier = tier;
  return b;
}

// Shared by a command that could not start and one that has ended: the block is selected and the
// view follows the tail to it.
void land_shell_block(model::AppModel& m, model::Block b, std::string status) {
  m.blocks.push_back(std::move(b));
  m.selected = m.blocks.size() - 1;
  m.follow_tail = true;
  m.status = std::move(status);
}

// Shell mode: the command runs in the session directory beside the loop,
// which keeps reading keys and the engine; its output becomes a journal
// block when it ends. The engine hears nothing.
void run_shell_command(model::AppModel& m, const std::string& command) {
  // One command at a time. A second one returns before the draft is touched, so what was typed
  // stays.
  if (m.shell_job) {
    m.status = "shell busy · Ctrl+C stops it";
    return;
  }
  m.push_prompt_history("!" + command);
  // The block's id takes the block count before the push, so it equals the index the block gets.
  m.blocks.push_back(shell_block("shell-in-" + std::to_string(m.blocks.size()), "! " + command, "!" + command, false, 2,
                                 model::BlockKind::User, 0));
  m.clear_input_draft();
  child_process::Options options;
  options.cwd = m.cwd;
  options.capture_stderr = true;
  // The cap is 48000 bytes per stream, which holds 12000 characters even at four bytes each, so
  // the head shown is never short.
  options.max_output = kShellKeepBytes;
  auto job = std::make_shared<child_process::Job>(std::vector<std::string>{"sh", "-c", command}, options);
  // The command's own block is already in the journal, so a failed start is reported in a second
  // block below it.
  if (!job->started()) {
    const std::string why = "shell spawn failed: " + std::string(std::strerror(job->spawn_error()));
    land_shell_block(m,
                     shell_block("shell-out-" + std::to_string(m.blocks.size()), "⚠ shell failed", why, true, 0,
                                 model::BlockKind::System, 0),
                     "shell failed · expand block for output");
    return;
  }
  m.shell_job = std::move(job);
  m.selected = m.blocks.size() - 1;
  m.follow_tail = true;
  m.status = "shell running · Ctrl+C stops it";
}

}  // namespace

// Returns true once per command, when its output has landed; false while it runs or when there is
// none. The job is cleared on the way, which lets the next command start.
bool poll_shell_job(model::AppModel& m) {
  if (!m.shell_job || !m.shell_job->poll()) return false;
  // A reference into m.shell_job: everything needed from it must be copied out before the reset
  // below.
  const child_process::Job& job = *m.shell_job;
  std::string output = utf8::lossy(job.out());
  std::size_t total = job.out_chars();
  if (!job.err().empty()) {
    // Standard error follows standard output on a new line, and that line feed is counted too: 5
    // and 3 characters make a total of 9.
    if (!output.empty()) {
      output += '\n';
      ++total;
    }
    output += utf8::lossy(job.err());
    total += job.err_chars();
  }
  const int ws = job.wait_status();
  // WEXITSTATUS has meaning only after a normal exit, so a command killed by a signal is never
  // taken for a success.
  const bool ok = WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
  const std::string end = WIFSIGNALED(ws) ? "signal " + std::to_string(WTERMSIG(ws))
                                          : "exit " + std::to_string(WIFEXITED(ws) ? WEXITSTATUS(ws) : -1);
  // A command that printed nothing but white space still gets a visible body, such as "(exit 0)".
  std::string body = utf8::trim(output).empty() ? "(" + end + ")" : std::move(output);
  m.shell_job.reset();
  land_shell_block(
      m,
      shell_block("shell-out-" + std::to_string(m.blocks.size()), (ok ? "◇ shell · " : "⚠ shell · ") + end,
                  cut_shell_body(std::move(body), total), true, ok ? 1 : 0, model::BlockKind::System, ok ? 2 : 0),
      ok ? "shell ok · Esc exits shell mode" : "shell failed · expand block for output");
  return true;
}

// The job stays set here. poll_shell_job still reports how it ended, and a new command is refused
// until then.
void interrupt_shell_job(model::AppModel& m) {
  if (!m.shell_job) return;
  m.shell_job->interrupt();
  m.status = "stopping shell command…";
}

// The process id keeps pagers running side by side apart, and the atomic counter keeps prompts
// within one process apart.
std::string next_prompt_id() {
  return "pager-" + std::to_string(::getpid()) + "-" + std::to_string(model::PROMPT_ID_SEQ.fetch_add(1));
}

std::string mime_from_image_path(std::string_view path) {
  // Lowercased first, so "A.JPG" is matched as well.
  const std::string p = utf8::ascii_lower(path);
  if (p.ends_with(".jpg") || p.ends_with(".jpeg")) return "image/jpeg";
  if (p.ends_with(".gif")) return "image/gif";
  if (p.ends_with(".webp")) return "image/webp";
  return "image/png";
}

// The order of the branches matters. The dashboard takes the draft before anything else reads it,
// an empty draft never reaches the shell or the engine, and shell mode comes before the slash
// test, so "/bin/ls" typed there runs as a command.
void submit_prompt(model::AppModel& m) {
  if (image_attach::defer_send_if_image_probe_pending(m, model::ParkedSend::Submit)) return;
  m.sync_pending_images_with_draft();
  const std::string trimmed(utf8::trim(m.input));
  // While the dashboard is open the draft is its compose box.
  if (m.dashboard_open && m.screen == Screen::Session && dashboard_compose::dashboard_submit_compose(m, trimmed, false))
    return;
  if (trimmed.empty()) {
    // Enter on an empty draft first opens the panel for workers awaiting input; only without any
    // does it push the queue, and then only during a turn.
    if (m.route.workers_needs_input.value_or(0) != 0) {
      needs_input::open_needs_input_panel(m, std::nullopt);
    } else if (m.running && !m.prompt_queue.empty()) {
      flush_queue_head_now(m);
    }
    return;
  }
  if (m.shell_mode) {
    run_shell_command(m, trimmed);
    return;
  }
  if (refuse_when_agent_gone(m)) return;
  if (trimmed.starts_with('/')) {
    // Cleared first: a command may fill the draft (the external editor) or
    // open the reverse search over it.
    m.clear_input_draft();
    slash_dispatch::handle_slash(m, trimmed);
    return;
  }

  // Two forms from here on: the expanded text goes to the engine, while history, journal and title
  // keep what the user typed.
  const std::string text = paste_spill::expand_path_aliases_for_send(m, trimmed);
  const std::string id = next_prompt_id();
  m.push_prompt_history(trimmed);
  const std::string line(first_line_of(trimmed));
  if (m.hydrating) {
    restoring_send(m, text, id, line);
    return;
  }

  // A line of 96 characters is shown whole; one of 97 is cut to 93 and an ellipsis.
  const std::string shown = utf8::char_count(line) <= 96 ? line : std::string(utf8::first_chars(line, 93)) + "…";
  std::string title = m.running ? "◇ queued · " + shown : journal_format::with_user_prompt_prefix(shown);
  Json images = images_payload(m, trimmed);
  append_user_block(m, "user:" + id, std::move(title), m.fold_pending_images_into_user_body(trimmed));
  // Worked out before m.running is set below, or a prompt that starts a turn would be announced as
  // queued.
  const std::string toast = (m.running ? "queued · " : "sent · ") + line;
  send_p2a("session.prompt", Json{{"text", text}, {"mode", "prompt"}, {"promptId", id}, {"images", std::move(images)}});

  m.clear_input_draft();
  if (m.running) {
    // The running turn keeps its name and the view its place: the queued
    // prompt waits below that turn's output.
    m.status = key_table::fill("queued · click [Send now]/[cancel] · {send-now} send now · {queue-cancel} cancel all");
    // A pinned view is left where it is; only an unpinned one moves to the tail.
    if (!m.page_flip_pin) {
      m.follow_tail = true;
      m.journal_scroll = 0;
    }
  } else {
    // blocks.back() is still the user block just added, so this has to come before
    // ensure_progress_skeleton. An empty scan falls back to the typed text, and a headline left
    // empty after trimming falls back to its first line.
    const std::string scanned = model::AppModel::intent_scan_text(m.blocks.back().body, line);
    std::string headline(utf8::trim(first_line_of(scanned.empty() ? trimmed : scanned)));
    headline = std::string(utf8::trim(strings::strip_prefix_run(headline, ")")));
    m.turn_prompt_label = headline.empty() ? std::string(utf8::trim(line)) : headline;
    // The last turn's outcome and token counts are cleared so that the new turn starts from zero.
    m.last_outcome.reset();
    m.turn_input_tokens = 0;
    m.turn_output_tokens = 0;
    m.carried_turn_tokens = 0;
    m.shown_turn_tokens = 0;
    m.running = true;
    m.turn_started_at = m.clock.now();
    m.status = "sent · starting…";
    // The card joins the tail, but the sent prompt stays the selected block
    // (the page flip pins the selection).
    const std::size_t sent_block = m.selected;
    m.ensure_progress_skeleton();
    m.selected = sent_block;
    show_sent_turn(m);
  }
  m.toast = toast;
  m.flash_until = m.clock.now() + 3s;
  m.rebuild_battlefield_chrome();
}

// Sends the draft at once, whether or not a turn is running. Unlike submit_prompt it has no shell
// or slash branch: "/x" goes to the engine as plain text.
void send_interject(model::AppModel& m) {
  if (image_attach::defer_send_if_image_probe_pending(m, model::ParkedSend::SendNow)) return;
  m.sync_pending_images_with_draft();
  const std::string trimmed(utf8::trim(m.input));
  if (trimmed.empty()) {
    flush_queue_head_now(m);
    return;
  }
  if (refuse_when_agent_gone(m)) return;
  const std::string text = paste_spill::expand_path_aliases_for_send(m, trimmed);
  Json images = images_payload(m, trimmed);
  // Cut by display columns here, not by characters as in submit_prompt, so wide characters use up
  // the 96 sooner.
  std::string title =
      journal_format::with_user_prompt_prefix(selection::truncate_to_display_width(first_line_of(trimmed), 96));
  append_user_block(m, "user-" + std::to_string(m.blocks.size()), std::move(title),
                    m.fold_pending_images_into_user_body(trimmed));
  // The cancel goes out before the interjection, so the engine is told to drop the old turn before
  // it gets the new text.
  if (m.running) {
    send_p2a("session.cancel", Json{{"reason", "send_now_ctrl_enter"}});
    m.running = false;
  }
  send_p2a("session.interject", Json{{"force", true}, {"images", std::move(images)}, {"text", text}});
  m.push_prompt_history(trimmed);
  m.clear_input_draft();
  m.journal_focus = false;
  m.status = "send now · cancelled prior turn";
  show_sent_turn(m);
}

// Asks the engine to take the first queued prompt now; a quick second press during a turn cancels
// that turn and forces the prompt in. If the first press is at 0 ms, one at 500 ms cancels and
// sends, while one at 950 ms is a plain request again. Without a running turn, a repeat within 200
// ms sends nothing. The entry is not removed from the queue here.
void flush_queue_head_now(model::AppModel& m) {
  if (m.prompt_queue.empty()) {
    m.status = "queue empty";
    return;
  }
  const auto head = m.prompt_queue.front();
  const auto now = m.clock.now();
  const std::optional<std::chrono::nanoseconds> since =
      m.last_queue_flush_at ? std::optional(now - *m.last_queue_flush_at) : std::nullopt;
  if (since && *since < 900ms && m.running) {
    send_p2a("session.cancel", Json{{"reason", "send_now_double_enter"}});
    // The forced form carries the text as well as the id; the plain request below names the entry
    // by id alone.
    send_p2a("session.interject", Json{{"force", true}, {"id", head.id}, {"text", head.text}});
    // Restarts the 900 ms window, so a further quick press is measured from this one.
    m.last_queue_flush_at = now;
    m.status = "cancelled · sending now · " + std::string(utf8::first_chars(head.text, 36));
  } else if (!since || *since >= 200ms) {
    m.last_queue_flush_at = now;
    send_p2a("session.interject", Json{{"id", head.id}});
    m.status = "sending queued · empty Enter again = cancel+send · " + std::string(utf8::first_chars(head.text, 28));
  } else {
    m.status = "queue flush in flight…";
  }
}

void cancel_prompt_queue(model::AppModel& m) {
  if (m.prompt_queue.empty()) {
    m.status = "queue empty";
    return;
  }
  // The engine is told of each entry by id before the local list is cleared, as the ids are read
  // from that list. A running turn is not cancelled.
  for (const auto& item : m.prompt_queue) send_p2a("prompt.queue.remove", Json{{"id", item.id}});
  m.prompt_queue.clear();
  m.status = "queue cleared";
}

}  // namespace prompt_send
