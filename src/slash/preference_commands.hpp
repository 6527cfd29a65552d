#pragma once
// Slash commands that change an interface preference: the model changes,
// most write the preferences file, and all announce the change to the
// engine with "session.prefs".

#include "slash/slash_dispatch.hpp"

namespace model {
struct AppModel;
}

namespace preference_commands {

// Runs the command when the token is a preference word (exact match);
// false for any other word.
bool run_preference_command(model::AppModel& m, const slash_dispatch::SlashLine& s);

}  // namespace preference_commands
