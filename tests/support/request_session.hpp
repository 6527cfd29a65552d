// What the end-to-end tests of request boxes share: the engine sends its
// requests when told, the user turns to a box as people do, and the
// replies and prompts the pager sent are read from the engine's record.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/recorded_p2a.hpp"
#include "support/request_payloads.hpp"
#include "support/tui_session.hpp"

namespace tui_e2e {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Two tool requests, and what each box shows of its request.
inline const json kPush = test_support::bash_request("p-1", "Push the branch", "git push --force origin main");
inline const json kWipe = test_support::bash_request("p-2", "Clean up", "rm -rf ~/project");
inline const char* const kPushShown = "git push --force origin main";
inline const char* const kWipeShown = "rm -rf ~/project";

inline json once(const char* id) { return {{"allow", true}, {"always", false}, {"requestId", id}}; }
inline json always(const char* id) { return {{"allow", true}, {"always", true}, {"requestId", id}}; }
inline json deny(const char* id) { return {{"allow", false}, {"requestId", id}}; }
inline json cancel(const char* id) {
  return {{"allow", false}, {"always", false}, {"requestId", id}, {"responseAction", "cancel"}};
}

// The engine greets, then sends `requests` once the test touches "arrive",
// then runs `then`.
inline std::string arriving(const std::vector<json>& requests, const std::string& then = {}) {
  std::string out = greeted() + "@file arrive\n";
  for (const json& r : requests) out += ev("permission.request", r);
  return out + then;
}

inline bool sent_anything(const Session& s) { return !replies(s).empty() || !prompts(s).empty(); }

// The request comes up; returns when its box was seen.
inline Clock::time_point bring_up(const Session& s, const std::string& shown) {
  s.touch("arrive");
  EXPECT_TRUE(s.wait_screen(shown)) << s.screen();
  return Clock::now();
}

// The user reads the box for a while, turns to it with Tab and looks up.
inline void turn_to_box(const Session& s, Clock::time_point shown_at) {
  std::this_thread::sleep_until(shown_at + 1500ms);
  s.keys("Tab");
  std::this_thread::sleep_for(250ms);
}

inline void quit(const Session& s) {
  s.quit();
  s.expect_terminal_restored();
}

inline std::string hex_of(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (const unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  return out;
}

}  // namespace tui_e2e
