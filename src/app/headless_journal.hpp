#pragma once
// The headless journal: a recorded or piped a2p stream applied to a fresh
// model, then the journal printed as plain rows.

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/error.hpp"

namespace model {
struct AppModel;
}

namespace app::headless_journal {

// The journal of `m` as the headless run prints it: one row per line, no
// styles, no control characters.
std::string journal_text(const model::AppModel& m);

// The width the journal is printed at: COLUMNS when it holds one, else the
// width of the terminal `out` goes to, else 80.
std::uint16_t print_width(std::FILE* out);

// Reads envelopes from `in_fd` to its end, applies the a2p ones, then writes
// the journal to `out` and the route line ("-- " prefixed) to `err`. A read
// error returns at once with nothing printed.
error::Status run_headless_journal(int in_fd, std::FILE* out, std::FILE* err);

}  // namespace app::headless_journal
