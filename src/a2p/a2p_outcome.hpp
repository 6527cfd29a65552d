#pragma once
// The end of a turn: the "outcome.turn" handler, the recap texts the
// journal shows under a finished turn, and the rules the user-message
// handler shares with it (quieting earlier failure chrome, two tests on
// outcome texts).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_outcome {

// Folds one "outcome.turn" payload into the model: a light update (a next
// step, an overlay or a fold request) touches only the status line and the
// last outcome; anything else ends the turn, places its Outcome block and
// maybe a recap, and sets the end-of-turn chrome.
void apply_outcome_turn(model::AppModel& m, const Json& payload);

// ---- Recap texts ------------------------------------------------------------

// The text without emphasis markers, code backticks and link targets, its
// white space collapsed. Markers count only as a matched opener and closer
// (so 'snake_case', '2 * 3' and '*.py' keep their characters).
std::string strip_markdown_for_recap(std::string_view text);
// Lower-cased words of letters, digits and "-./_" joined by single spaces,
// for comparing a recap with the answer it restates.
std::string normalize_for_overlap(std::string_view text);
// Whether one of the first 60 lines, stripped of heading, list and quote
// marks, leads with one of the needles ('## Next: run tests' for "next").
bool section_lead_contains(std::string_view text, std::span<const std::string_view> needles);
inline bool section_lead_contains(std::string_view text, std::initializer_list<std::string_view> needles) {
  return section_lead_contains(text, std::span(needles.begin(), needles.size()));
}
// The display lines of a recap body: every line stripped of markdown and
// wrapped at `width` columns (at least 32), at most `max_lines` of them (at
// least 2), then "  … +N more" when source lines with text are left over.
std::vector<std::string> format_recap_display_lines(std::string_view text, std::size_t width, std::size_t max_lines);

// ---- Rules shared with the user-message handler -------------------------------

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
