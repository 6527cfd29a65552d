// Short-lived feedback: the route flash, the toast and the awaiting-slash
// state. One deadline ends both the flash and the toast; the status line
// outlives them.

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kModeFlash{2200};
constexpr milliseconds kRouteFlash{1400};
constexpr milliseconds kOutcomeFlash{2200};
// Older toasts kept in `overview_lines`, of which the chrome draws at most two.
constexpr std::size_t kToastHistory = 2;

}  // namespace

void AppModel::flash_route(std::string_view kind, std::string_view message) {
  flash_kind = std::string(kind);
  // The kind "mode" stays for 2200 ms, any other for 1400 ms. A blank message still sets the kind
  // and deadline but leaves the toast alone.
  flash_until = clock.now() + (kind == "mode" ? kModeFlash : kRouteFlash);
  push_transient_toast(std::string(message));
}

void AppModel::flash_outcome(std::string_view message) {
  flash_kind = "outcome";
  flash_until = clock.now() + kOutcomeFlash;
  push_transient_toast(std::string(message));
}

// Sets no deadline itself; the flash methods set it before calling.
void AppModel::push_transient_toast(std::string message) {
  const std::string_view trimmed = utf8::trim(message);
  if (trimmed.empty()) return;
  // A repeated message is not stored again. After A, B, C and D the history holds B and C, and D
  // is the toast.
  if (!toast.empty() && toast != trimmed) {
    overview_lines.push_back(toast);
    while (overview_lines.size() > kToastHistory) overview_lines.erase(overview_lines.begin());
  }
  toast = std::string(trimmed);
  status = toast;
}

bool AppModel::flash_active() const { return flash_until && clock.now() < *flash_until; }

bool AppModel::clear_expired_flash() {
  // The deadline itself counts as expired, matching flash_active. True is returned once per flash,
  // since the reset makes the next call return false.
  if (!flash_until || clock.now() < *flash_until) return false;
  flash_until.reset();
  flash_kind.clear();
  toast.clear();
  overview_lines.clear();
  return true;
}

void AppModel::begin_awaiting_slash(std::string_view text) {
  awaiting_slash = true;
  status = std::string(text);
}

void AppModel::clear_awaiting_slash() {
  if (!awaiting_slash) return;
  awaiting_slash = false;
  // A running turn keeps its own status.
  if (!running) status = "ready";
}

}  // namespace model
