#pragma once
// Scope selectors as themes write them, matched and ranked the TextMate way:
// "a b" is b inside a, "a.b" is the scope a.b or any scope below it,
// "x, y" is either, "x - y" is x unless y also matches.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textmate {

struct ScopePath {
  std::vector<std::string> atoms;  // outermost first
};

struct Selector {
  ScopePath path;
  std::vector<ScopePath> excluded;
};

// Comma-separated alternatives; empty ones are left out.
std::vector<Selector> parse_selectors(std::string_view text);

// Whether `atom` names `scope` or one of its ancestors by dot segments
// ("string" matches "string.quoted", not "strings").
bool atom_matches(std::string_view atom, std::string_view scope);

// How well a selector matched, best first: the deeper the scope its last atom
// matched, the better; at equal depth the longer atom (in dot segments); then
// the atoms before it, innermost first, each the longer (in characters) the
// better, wherever in the stack it matched; a selector with more atoms wins a
// tie. This is the reference engine's order ("source.js string" beats
// "meta string" inside "source.js meta.x string").
struct MatchRank {
  // Deepest first: (depth of the matched scope, dot segments) for the last
  // atom, (length, 0) for each atom before it; atoms beyond the deepest few
  // never decide a rank in practice.
  static constexpr std::size_t kMaxAtoms = 8;
  std::array<std::pair<int, int>, kMaxAtoms> atoms{};
  std::size_t count = 0;

  friend bool operator<(const MatchRank& a, const MatchRank& b);
  friend bool operator==(const MatchRank&, const MatchRank&) = default;
};

// `scopes` lists the scope stack outermost first.
std::optional<MatchRank> match_selector(const Selector& selector, std::span<const std::string_view> scopes);

}  // namespace textmate
