#pragma once
// The slash commands the pager carries out itself, without "slash.command":
// help texts, pickers and searches over the journal, the side question,
// copying a reply, the external editor, screens and quitting.

#include "slash/slash_dispatch.hpp"

namespace model {
struct AppModel;
}

namespace local_commands {

// Runs the command when the token is one of the pager's own words (exact
// match: case and slashes count); false for any other word.
bool run_local_command(model::AppModel& m, const slash_dispatch::SlashLine& s);

}  // namespace local_commands
