#pragma once
// Rules that decide which of the engine's end-of-turn texts (attention,
// blockers, next steps, verification) are worth showing, and in which words.

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// The blocker reduced to what is worth showing; empty for placeholders,
// read-guard messages and unverified-edits nags.
std::string sanitize_blocker_display(std::string_view raw);
bool is_unverified_edits_nag(std::string_view text);
// Sign-in, authentication, transport or server trouble.
bool attention_looks_like_transport_auth(std::string_view attention);
bool attention_restates_receipt_blocker(std::string_view attention, std::string_view blocker);
// Boiler-plate suggestions that say nothing the user can act on.
bool is_low_value_next_step(std::string_view next);
std::string agents_finished_line(bool zh, std::uint32_t count);
// One of "passed", "failed", "skipped", "not-run".
std::string_view normalize_verify_status(std::string_view status, std::string_view detail, bool lenient);
std::string format_verify_display(std::string_view status, std::string_view verify_text);

}  // namespace model
