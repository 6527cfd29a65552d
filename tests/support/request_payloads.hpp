#pragma once
// Payloads of the requests the end-to-end tests have an engine send.

#include <string>

#include <nlohmann/json.hpp>

namespace test_support {

inline nlohmann::json bash_request(const std::string& id, const std::string& summary, const std::string& command) {
  return {{"requestId", id}, {"tool", "Bash"}, {"summary", summary}, {"input", {{"command", command}}}};
}

// One single-choice question: delete the old migration files or keep them.
inline nlohmann::json delete_question(const std::string& id) {
  return {{"requestId", id},
          {"tool", "AskUserQuestion"},
          {"summary", "ask"},
          {"input",
           {{"questions",
             {{{"question", "Delete the old migration files?"},
               {"options", {{{"label", "Yes, delete them"}}, {{"label", "No, keep them"}}}}}}}}}};
}

}  // namespace test_support
