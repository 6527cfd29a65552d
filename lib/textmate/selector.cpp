/*
 * Turns theme selector text into alternatives with exclusions and matches them against a scope
 * stack. parse_selectors cuts at commas and then at free-standing dashes, and parse_path cuts each
 * piece at whitespace. match_selector runs match_path on the main path to get a rank, then on the
 * exclusions just for a yes or no. Scopes are compared as dotted prefixes in atom_matches, and
 * operator< orders the ranks that come out.
 */
#include "textmate/selector.hpp"

#include <algorithm>

namespace textmate {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

ScopePath parse_path(std::string_view text) {
  ScopePath path;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_space(text[j])) ++j;
    if (j > i) path.atoms.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return path;
}

int segments(std::string_view atom) { return static_cast<int>(std::count(atom.begin(), atom.end(), '.')) + 1; }

// Greedy from the deepest scope: each atom, last first, takes the deepest
// scope above the one the next atom took. That choice finds a match whenever
// there is one, and the rank depends only on where the last atom matched.
std::optional<MatchRank> match_path(const ScopePath& path, std::span<const std::string_view> scopes) {
  if (path.atoms.empty()) return std::nullopt;
  MatchRank rank;
  int pos = static_cast<int>(scopes.size()) - 1;
  for (auto atom = path.atoms.rbegin(); atom != path.atoms.rend(); ++atom) {
    while (pos >= 0 && !atom_matches(*atom, scopes[static_cast<std::size_t>(pos)])) --pos;
    if (pos < 0) return std::nullopt;
    if (rank.count < MatchRank::kMaxAtoms) {
      // "source.js string" on the stack source.js, meta.x, string.quoted fills (2, 1) for string,
      // then (9, 0) for the nine characters of source.js. Atoms past kMaxAtoms must still match
      // but leave no trace in the rank.
      rank.atoms[rank.count] =
          rank.count == 0 ? std::pair{pos, segments(*atom)} : std::pair{static_cast<int>(atom->size()), 0};
      ++rank.count;
    }
    // A scope serves one atom at most, so "a a" needs two a scopes in the stack.
    --pos;
  }
  return rank;
}

}  // namespace

std::vector<Selector> parse_selectors(std::string_view text) {
  std::vector<Selector> out;
  std::size_t i = 0;
  // After a trailing comma i equals the size; that last pass sees an empty piece and adds nothing.
  // i = size + 1 ends the loop.
  while (i <= text.size()) {
    std::size_t j = text.find(',', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view alt = text.substr(i, j - i);
    Selector sel;
    // " - " separates exclusions; a dash inside an atom ("meta.tag-x") does not.
    std::size_t k = 0;
    bool first = true;
    while (k <= alt.size()) {
      std::size_t dash = std::string_view::npos;
      for (std::size_t p = k; p < alt.size(); ++p) {
        if (alt[p] == '-' && (p == 0 || is_space(alt[p - 1])) && (p + 1 == alt.size() || is_space(alt[p + 1]))) {
          dash = p;
          break;
        }
      }
      std::string_view part = alt.substr(k, dash == std::string_view::npos ? std::string_view::npos : dash - k);
      ScopePath path = parse_path(part);
      // The first piece is the main path even when empty, so "- b" gives no selector instead of
      // taking b as the path.
      if (first) {
        sel.path = std::move(path);
        first = false;
      } else if (!path.atoms.empty()) {
        sel.excluded.push_back(std::move(path));
      }
      if (dash == std::string_view::npos) break;
      k = dash + 1;
    }
    if (!sel.path.atoms.empty()) out.push_back(std::move(sel));
    i = j + 1;
  }
  return out;
}

bool atom_matches(std::string_view atom, std::string_view scope) {
  if (scope.size() < atom.size() || scope.compare(0, atom.size(), atom) != 0) return false;
  return scope.size() == atom.size() || scope[atom.size()] == '.';
}

bool operator<(const MatchRank& a, const MatchRank& b) {
  const std::size_t n = std::min(a.count, b.count);
  for (std::size_t i = 0; i < n; ++i) {
    // Pairs compare depth before segments: (1, 3) is below (2, 1).
    if (a.atoms[i] != b.atoms[i]) return a.atoms[i] < b.atoms[i];
  }
  return a.count < b.count;
}

std::optional<MatchRank> match_selector(const Selector& selector, std::span<const std::string_view> scopes) {
  auto rank = match_path(selector.path, scopes);
  if (!rank) return std::nullopt;
  for (const auto& ex : selector.excluded) {
    // An exclusion counts wherever in the stack it matches, not just at the scope the main path
    // reached.
    if (match_path(ex, scopes)) return std::nullopt;
  }
  return rank;
}

}  // namespace textmate
