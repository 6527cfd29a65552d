#pragma once
// Line builders of the session screen's chrome.

#include <vector>

#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace session_chrome {

// The splash of an empty journal: a blank line, the tagline, the method.
std::vector<termui::Line> empty_session_lines(const model::AppModel& m);
// Two lines naming the resumed session, or none without one.
std::vector<termui::Line> resumed_session_lines(const model::AppModel& m);

}  // namespace session_chrome
