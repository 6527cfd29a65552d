#pragma once
// A cheap test that rules a pattern out for a whole line: text that every
// match needs somewhere in the line (in the match itself or in a positive
// look-around). Most grammar patterns try every position of a line; a line
// without their literal is skipped without running them.

#include <string>
#include <string_view>

namespace textmate {

// The longest such literal of an Oniguruma (Ruby syntax) pattern; empty when
// none is found or the pattern uses anything the analysis does not model
// (option groups, conditionals, control escapes, ...).
std::string required_literal(std::string_view pattern);

}  // namespace textmate
