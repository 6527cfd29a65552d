// Outcome wording the chrome relies on: interrupted turns and track choices.

#include <gtest/gtest.h>

#include "model_outcome.hpp"

using namespace model_outcome;

namespace {

// Each text has its own matching rule. The state is trimmed and compared without regard to case;
// blockers must open with the word, so "tool error: interrupted by user" does not count; density
// may have it after other text.
TEST(InterruptedOutcome, ReadsEveryText) {
  struct Case {
    const char* state;
    const char* blockers;
    const char* density;
    const char* verify;
    bool interrupted;
  } cases[] = {
      {" Cancelled ", "", "", "", true},
      {"CANCELED", "", "", "", true},
      {"failed", "", "", "", false},
      {"", "tool error: interrupted by user", "", "", false},
      {"", " 已中断 ", "", "", true},
      {"", "Interrupted while waiting", "", "", true},
      {"", "", "2 files · INTERRUPTED", "", true},
      {"", "", "", "interrupted", true},
      {"", "", "", "interrupte", false},
      {"", "", "", " interrupted", false},  // not trimmed
      {"", "", "", "checks interrupted · 2", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_interrupted_outcome(c.state, c.blockers, c.density, c.verify), c.interrupted)
        << c.state << "|" << c.blockers << "|" << c.density << "|" << c.verify;
}

// A spoken cue is enough even when the turn is not clean. Numbered options need a clean turn and
// at least two numbers, which may come from different texts: "track 1" in next and "track 2" in
// proved make a choice together.
TEST(TrackChoice, CuesOrNumberedOptionsOfACleanTurn) {
  struct Case {
    const char* next;
    const char* blockers;
    const char* density;
    const char* proved;
    bool clean;
    bool choice;
  } cases[] = {
      {"Pick A Track to continue", "", "", "", false, true},
      {"", "", "", "safest next: 2", false, true},
      {"继续哪个方向", "", "", "", false, true},
      {"", "哪一条", "", "", false, true},
      {"", "", "", "哪一条", false, false},  // the Chinese cue is not read from proved
      {"1) fast 2) safe", "", "", "", true, true},
      {"1) fast 2) safe", "", "", "", false, false},
      {"track 1", "", "", "track 2", true, true},  // the texts are joined
      {"1. only one", "", "", "", true, false},
  };
  // A fresh outcome for each case keeps texts from one row out of the next, which matters because
  // the texts are read together.
  for (const auto& c : cases) {
    LastOutcomeChrome o;
    o.next = c.next;
    o.blockers = c.blockers;
    o.density = c.density;
    o.proved = c.proved;
    o.clean = c.clean;
    EXPECT_EQ(outcome_looks_like_track_choice(o), c.choice) << c.next << "|" << c.proved;
  }
}

}  // namespace
