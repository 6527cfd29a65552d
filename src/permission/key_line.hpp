#pragma once
// The request box's key line: it says who has the keys at the moment it is
// shown, so that no key it names acts anywhere but where it says.

#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace permission {

// `box_keys` (the box's own hints) while the user has turned to the box and
// no answer key is held; otherwise where the keys are and how to reach the
// box, or what the held key is waiting for.
termui::Line key_line(const model::AppModel& m, termui::Line box_keys);

}  // namespace permission
