#pragma once
// Prompts leaving the pager: Enter's submission ("session.prompt", shell
// mode, slash lines, the empty-Enter queue flush), send-now with its
// interjection, and the queue controls. Every send confirms itself in the
// status line; nothing typed is dropped when it cannot leave.

#include <cstdint>
#include <string>
#include <string_view>

namespace model {
struct AppModel;
}

namespace prompt_send {

// "pager-" + process id + "-" + the next prompt number (1 for the first).
std::string next_prompt_id();

// What Enter does with the draft.
void submit_prompt(model::AppModel& m);

// Reads a running shell-mode command; once it has ended, its output lands in
// the journal and true is returned (the frame changed).
bool poll_shell_job(model::AppModel& m);
// Ctrl+C or Esc while a shell-mode command runs: the next rung of its stop
// ladder.
void interrupt_shell_job(model::AppModel& m);

// Send now: cancels a running turn and interjects the draft; with a blank
// draft the queue head goes instead.
void send_interject(model::AppModel& m);

// Asks for the queue head now; a second request within 0.9 s while a turn
// runs cancels the turn and forces the head out.
void flush_queue_head_now(model::AppModel& m);

// Removes every queued prompt.
void cancel_prompt_queue(model::AppModel& m);

// The "mediaType" of an attached image's path.
std::string mime_from_image_path(std::string_view path);

}  // namespace prompt_send
