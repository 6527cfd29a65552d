#pragma once
// The session key help that "/keys" shows in the journal.

#include <string>

namespace keys {

// The session's keys by section, one key per line (no final line feed).
std::string session_keys_text();

}  // namespace keys
