/*
 * Classifies a turn's outcome by searching its texts for fixed cues: whether it was interrupted,
 * and whether it asks the user to pick a track. Both checks depend only on their arguments, and
 * neither needs the other to run first.
 */
#include "model_outcome.hpp"

#include "journal_format_text.hpp"
#include "utf8.hpp"

namespace model_outcome {

using journal_format::text::contains;
using journal_format::text::contains_any;

bool is_interrupted_outcome(std::string_view terminal_state, std::string_view blockers, std::string_view density,
                            std::string_view verify) {
  const std::string state = utf8::ascii_lower(utf8::trim(terminal_state));
  if (state == "canceled" || state == "cancelled" || state == "interrupted") return true;
  // The looser "interrupt" match is dropped when the blocker also mentions a tool error: "tool
  // error: interrupted" does not count here, and the density and verification texts decide.
  const std::string blocker = utf8::ascii_lower(utf8::trim(blockers));
  if (blocker == "已中断" || blocker == "interrupted" ||
      (contains(blocker, "interrupt") && !contains(blocker, "tool error")))
    return true;
  if (contains(utf8::ascii_lower(density), "interrupted")) return true;
  const std::string v = utf8::ascii_lower(verify);
  return v.starts_with("interrupted") || contains(v, "interrupted ·");
}

bool outcome_looks_like_track_choice(const LastOutcomeChrome& outcome) {
  const std::string t =
      utf8::ascii_lower(outcome.next + " " + outcome.blockers + " " + outcome.density + " " + outcome.proved);
  const bool english_cue =
      contains_any(t, {"which track", "pick a track", "reply with 1", "choose a track", "which option", "safest next"});
  // The original fields are searched here, as ASCII lower-casing does not matter to these Chinese
  // cues.
  const bool chinese_cue = contains_any(outcome.next, {"哪一", "选 track", "继续哪"}) ||
                           contains(outcome.blockers, "哪一") || contains(outcome.density, "哪一");
  const bool numbered =
      contains_any(t, {"1.", "1)", "track 1"}) && contains_any(t, {"2.", "2)", "track 2"});
  // Numbering alone is weak evidence, so "1. tests 2. docs" counts only after a clean outcome,
  // whereas a worded cue counts after any outcome.
  return english_cue || chinese_cue || (numbered && outcome.clean);
}

}  // namespace model_outcome
