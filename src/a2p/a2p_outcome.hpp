#pragma once
// Turn-outcome rules shared by the outcome handler and the user-message
// handler: quieting earlier failure chrome, and two tests on outcome texts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace model {
struct AppModel;
}

namespace a2p_outcome {

// Folds the failure notices and failed outcomes that earlier turns left in
// the journal, and clears a failure toast (with its flash) and an
// "incomplete" status line. Nothing is removed.
void scrub_prior_failure_chrome_for_clean_success(model::AppModel& m);

// Whether an attention text names a transport, gateway, rate-limit or login
// failure rather than a problem of the work itself.
bool is_transport_or_auth_attention(std::string_view text);

// The first positive number written just before "todo" ('3 todos open' → 3).
std::optional<std::uint32_t> parse_open_todo_count(std::string_view text);

}  // namespace a2p_outcome
