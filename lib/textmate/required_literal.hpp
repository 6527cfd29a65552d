#pragma once
// A cheap test that rules a pattern out for a whole line: texts of which
// every match needs one somewhere in the line (in the match itself or in a
// positive look-around). Most grammar patterns try every position of a line;
// a line without any of their literals is skipped without running them.

#include <string>
#include <string_view>
#include <vector>

namespace textmate {

struct RequiredLiterals {
  // Sorted: one literal for most patterns, one per branch for a choice of
  // keywords. Empty when none is found or the pattern uses anything the
  // analysis does not model (most options, conditionals, control escapes...).
  std::vector<std::string> any_of;
  // In lower case, to be found in the text lower-cased: some are matched
  // ignoring case. Only ASCII letters fold, so a text with other characters
  // may hold a match regardless.
  bool ignore_case = false;
};

// Such literals of an Oniguruma (Ruby syntax) pattern.
RequiredLiterals required_literals(std::string_view pattern);

}  // namespace textmate
