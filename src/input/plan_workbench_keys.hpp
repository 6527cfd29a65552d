#pragma once
// Working the plan review workbench: its keys by focus, the mouse over it,
// and sending the decision as "plan.decision".

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace plan_workbench_keys {

// Ctrl+J and Ctrl+K (down, up) and Ctrl+S (revise notes) over the open
// workbench, in every focus; offered before the prompt's own Ctrl keys.
bool handle_chord(model::AppModel& m, const termui::KeyEvent& k);

// While words are being typed (typing_guard) no key of the open workbench
// answers: its letters are text, in the draft or in Decision focus the notes.
bool answers_held(const model::AppModel& m);

// Offers a session key to the open workbench; false passes it on.
bool handle_key(model::AppModel& m, const termui::KeyEvent& k);

// Every mouse event but a bare move while the workbench is open: a left drag
// moves the view, the wheel scrolls it by three lines.
void handle_mouse(model::AppModel& m, const termui::MouseEvent& e);

}  // namespace plan_workbench_keys
