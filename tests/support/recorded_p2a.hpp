#pragma once
// What the pager sent, as the scripted engine recorded it: the payloads of
// one message type, the request replies and the prompts.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/tui_session.hpp"

namespace tui_e2e {

inline std::vector<nlohmann::json> payloads(const Session& s, const char* type) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j.value("type", "") == type) out.push_back(j["payload"]);
  return out;
}
inline std::vector<nlohmann::json> replies(const Session& s) { return payloads(s, "permission.respond"); }
inline std::vector<std::string> prompts(const Session& s) {
  std::vector<std::string> out;
  for (const nlohmann::json& p : payloads(s, "session.prompt")) out.push_back(p.value("text", ""));
  return out;
}

}  // namespace tui_e2e
