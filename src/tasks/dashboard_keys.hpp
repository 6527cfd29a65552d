#pragma once
// The Agent Dashboard's keys on the session screen: the open and close
// toggle, and the dashboard's own stage of the session keys (rename, search
// and list modes, the kill and dismiss confirmations, the Esc ladder).

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace dashboard_keys {

// Closes an open dashboard, or opens it as the task switcher and asks the
// engine for a fresh host roster.
void toggle_dashboard_pane(model::AppModel& m);

// Ctrl+b or Ctrl+\ toggle the pane; false passes the key on.
bool handle_toggle_key(model::AppModel& m, const termui::KeyEvent& k);

// A stop, delete or dismissal is armed only while its question shows: every
// key but its confirming one withdraws it. True when the key was the answer
// (Esc) and has no other work.
bool withdraw_unconfirmed_arm(model::AppModel& m, const termui::KeyEvent& k);

// The dashboard's stage: runs while the dashboard is open and the draft is
// empty, the journal has the focus, or the search or rename box is typed
// into (Tab and Ctrl+S it takes whatever the draft holds). False passes the
// key on to the session keys, so the first character it does not use starts
// the draft.
bool handle_key(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace dashboard_keys
