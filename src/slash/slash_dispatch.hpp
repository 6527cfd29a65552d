#pragma once
// Slash lines: the pager's own words run here (local commands), a fixed set
// is forwarded with rewrites, and every other word goes to the engine as
// "slash.command" by its kind: awaited ("local", "cli") or echoed into the
// journal as a turn ("agent").

#include <cstddef>
#include <string>
#include <string_view>

namespace model {
struct AppModel;
}

namespace slash_dispatch {

// A slash line taken apart.
struct SlashLine {
  std::string_view line;   // as handed in
  std::string_view token;  // the first run of non-white-space characters, or empty
  std::string args;        // the words after the token, joined by single spaces
  std::size_t arg_words = 0;
};

SlashLine parse_slash_line(std::string_view line);

// Sends "slash.command" {"command", "raw", "source"}.
void send_slash_command(std::string_view command, std::string_view raw, std::string_view source);

// Asks the engine for the resume list ("slash.command" "resume" with the
// given raw line and source) and marks the answer as the user's own request,
// so it may open the resume picker from the screen the user is on.
void request_resume_list(model::AppModel& m, std::string_view raw, std::string_view source);

// Runs one slash line against the model. Every outcome is a change of the
// model, p2a messages, or both; a word the pager refuses says why.
void handle_slash(model::AppModel& m, std::string_view line);

}  // namespace slash_dispatch
