// How long the header keeps a status text.

#include <chrono>

#include "model/model.hpp"

namespace model {

bool AppModel::fade_header_status() {
  constexpr auto kStatusShown = std::chrono::seconds(6);
  if (status_faded || !status_shown_at || status != status_shown) return false;
  if (clock.now() - *status_shown_at < kStatusShown) return false;
  status_faded = true;
  return true;
}

}  // namespace model
