// How long the session header, the home status bar, the full-screen panel
// and the viewer keep a status text.

#include <chrono>

#include "model/model.hpp"

namespace model {

// A status answers a key or an event; left on screen it would read as stale.
// Clearing it (rather than hiding it) lets the same text show again when it
// is set again.
bool AppModel::fade_header_status() {
  constexpr auto kStatusShown = std::chrono::seconds(6);
  // Once the quit chord is disarmed its text would be false.
  if ((status == kQuitAgain || status == kQuitAgainEditor) && last_ctrl_q && clock.now() - *last_ctrl_q >= kQuitArm) {
    status.clear();
    return true;
  }
  // A fold status names keys for the block it was set on; once the
  // selection, the focus or the fold has moved on it would be false.
  if (fold_status && status != fold_status->text) fold_status.reset();
  if (fold_status && !fold_status_holds()) {
    fold_status.reset();
    status.clear();
    return true;
  }
  if ((screen != Screen::Session && screen != Screen::Home && screen != Screen::Panel && screen != Screen::Viewer) ||
      status.empty() || !status_shown_at || status != status_shown)
    return false;
  if (clock.now() - *status_shown_at < kStatusShown) return false;
  status.clear();
  return true;
}

}  // namespace model
