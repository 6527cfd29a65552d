/*
 * Reads a JSON theme into default colours and rules, and finds the rules that style a scope stack.
 * Theme::parse keeps the usable rules in file order and then calls index_rules, which files
 * selectors under the first segment of their last atom. resolve has two routes: with no parent
 * result it scans the whole rule list through best_rule; with one it tries the indexed selectors
 * for the innermost scope and otherwise inherits the parent's choice. Foreground and font style
 * are settled apart and may come from different rules.
 */
#include "textmate/theme.hpp"

#include <nlohmann/json.hpp>

namespace textmate {

namespace {

using json = nlohmann::json;

// Gives -1 for a character that is no hex digit; parse_color uses that to reject the text before
// doing arithmetic on it.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Without a dot, find gives npos and substr returns the whole scope.
std::string_view head(std::string_view scope) { return scope.substr(0, scope.find('.')); }

// Unknown words, and the empty ones between doubled spaces, set no bit: "bold italic" gives 1 | 2
// = 3. An empty text gives 0, which the caller still stores as a set font style, so such a rule
// can switch off a weaker rule's style.
std::uint8_t parse_font_style(std::string_view text) {
  std::uint8_t out = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view word = text.substr(i, j - i);
    if (word == "bold") out |= font_style::bold;
    if (word == "italic") out |= font_style::italic;
    if (word == "underline") out |= font_style::underline;
    i = j + 1;
  }
  return out;
}

}  // namespace

std::optional<Color> parse_color(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  text.remove_prefix(1);
  for (char c : text) {
    if (hex(c) < 0) return std::nullopt;
  }
  // byte reads two digits: "2b" is 2 * 16 + 11 = 43. nibble repeats one digit, as n * 17 is n * 16
  // + n: "c" gives 204, the same as "cc".
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(hex(text[i]) * 16 + hex(text[i + 1])); };
  auto nibble = [&](std::size_t i) { return static_cast<std::uint8_t>(hex(text[i]) * 17); };
  switch (text.size()) {
    case 3: return Color{nibble(0), nibble(1), nibble(2), 255};
    case 6: return Color{byte(0), byte(2), byte(4), 255};
    case 8: return Color{byte(0), byte(2), byte(4), byte(6)};
    default: return std::nullopt;
  }
}

std::optional<Theme> Theme::parse(std::string_view text, std::string* error) {
  // With exceptions off, malformed input comes back as a discarded value, which the next check
  // turns into an error text and nullopt.
  json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  auto name = j.find("name");
  if (name == j.end() || !name->is_string()) {
    if (error) *error = "no name";
    return std::nullopt;
  }
  Theme theme;
  theme.name_ = name->get<std::string>();
  auto settings = j.find("settings");
  // tokenColors is looked up only when there is no settings key at all; a settings value that is
  // not an array leaves the theme without rules.
  if (settings == j.end()) settings = j.find("tokenColors");
  if (settings != j.end() && settings->is_array()) {
    for (const auto& entry : *settings) {
      if (!entry.is_object()) continue;
      auto s = entry.find("settings");
      if (s == entry.end() || !s->is_object()) continue;
      // A missing key, a value that is not a string and a malformed colour all become nullopt, so
      // a bad entry does not fail the whole theme.
      auto color = [&](const char* key) -> std::optional<Color> {
        auto it = s->find(key);
        return it != s->end() && it->is_string() ? parse_color(it->get_ref<const std::string&>()) : std::nullopt;
      };
      auto scope = entry.find("scope");
      if (scope == entry.end()) {
        // The entry without a scope holds the defaults.
        if (auto fg = color("foreground")) theme.foreground_ = *fg;
        // With several such entries, the last valid value for each colour stands.
        if (auto bg = color("background")) theme.background_ = *bg;
        continue;
      }
      ThemeRule rule;
      if (scope->is_string()) {
        rule.selectors = parse_selectors(scope->get_ref<const std::string&>());
      } else if (scope->is_array()) {
        for (const auto& one : *scope) {
          if (!one.is_string()) continue;
          for (auto& sel : parse_selectors(one.get_ref<const std::string&>())) rule.selectors.push_back(std::move(sel));
        }
      }
      rule.foreground = color("foreground");
      if (auto fs = s->find("fontStyle"); fs != s->end() && fs->is_string()) {
        rule.font_style = parse_font_style(fs->get_ref<const std::string&>());
      }
      // A kept rule has at least one selector and sets at least one of the two properties; an
      // entry that sets just a background is dropped here.
      if (rule.selectors.empty() || (!rule.foreground && !rule.font_style)) continue;
      for (const auto& sel : rule.selectors) rule.has_exclusions = rule.has_exclusions || !sel.excluded.empty();
      theme.rules_.push_back(std::move(rule));
    }
  }
  theme.index_rules();
  return theme;
}

void Theme::index_rules() {
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const auto& sels = rules_[r].selectors;
    for (std::size_t s = 0; s < sels.size(); ++s) {
      // back() has an atom to return because parse_selectors drops selectors with an empty path.
      // Storing indexes instead of pointers keeps the pairs valid when a Theme is copied or moved.
      by_head_[std::string(head(sels[s].path.atoms.back()))].emplace_back(static_cast<int>(r), static_cast<int>(s));
    }
  }
}

int Theme::best_rule(std::span<const std::string_view> scopes, bool foreground) const {
  int best = -1;
  MatchRank best_rank;
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const ThemeRule& rule = rules_[r];
    // A rule that lacks the wanted property must not compete, or it would hide a weaker rule that
    // sets it.
    if (foreground ? !rule.foreground : !rule.font_style) continue;
    for (const auto& sel : rule.selectors) {
      auto rank = match_selector(sel, scopes);
      // On a tie the later rule wins.
      if (rank && (best < 0 || !(*rank < best_rank))) {
        best = static_cast<int>(r);
        best_rank = std::move(*rank);
      }
    }
  }
  return best;
}

Theme::Resolved Theme::resolve(std::span<const std::string_view> scopes, const Resolved* parent) const {
  Resolved out;
  if (scopes.empty()) {
    out.style = default_style();
    return out;
  }
  if (!parent) {
    out.foreground_rule = best_rule(scopes, true);
    out.font_rule = best_rule(scopes, false);
  } else {
    // Rules that reach the innermost scope outrank every rule that stops above it.
    int best[2] = {-1, -1};
    MatchRank best_rank[2];
    if (auto it = by_head_.find(head(scopes.back())); it != by_head_.end()) {
      for (const auto& [r, s] : it->second) {
        const ThemeRule& rule = rules_[static_cast<std::size_t>(r)];
        // The index compares first segments only, so string.regexp is also tried for
        // string.quoted. This test also drops selectors whose last atom matches just an outer
        // scope; those are covered by the inherited choice.
        if (!atom_matches(rule.selectors[static_cast<std::size_t>(s)].path.atoms.back(), scopes.back())) continue;
        auto rank = match_selector(rule.selectors[static_cast<std::size_t>(s)], scopes);
        if (!rank) continue;
        for (int p = 0; p < 2; ++p) {
          bool has = p == 0 ? rule.foreground.has_value() : rule.font_style.has_value();
          if (!has) continue;
          if (best[p] < 0 || best_rank[p] < *rank || (best_rank[p] == *rank && r > best[p])) {
            best[p] = r;
            best_rank[p] = *rank;
          }
        }
      }
    }
    for (int p = 0; p < 2; ++p) {
      int inherited = p == 0 ? parent->foreground_rule : parent->font_rule;
      int& chosen = p == 0 ? out.foreground_rule : out.font_rule;
      // An inherited rule without exclusions still matches at the same rank, since a further inner
      // scope undoes no match above it. Likewise -1 stays -1: nothing matched the shorter stack
      // and nothing reaches the new scope.
      if (best[p] >= 0) {
        chosen = best[p];
      } else if (inherited < 0 || !rules_[static_cast<std::size_t>(inherited)].has_exclusions) {
        chosen = inherited;
      } else {
        // The deeper scope may now trip the exclusion of the parent's rule.
        chosen = best_rule(scopes, p == 0);
      }
    }
  }
  out.style = default_style();
  // Rules are chosen per property only among those that set it, so the optional holds a value
  // here.
  if (out.foreground_rule >= 0) out.style.foreground = *rules_[static_cast<std::size_t>(out.foreground_rule)].foreground;
  if (out.font_rule >= 0) out.style.font_style = *rules_[static_cast<std::size_t>(out.font_rule)].font_style;
  return out;
}

}  // namespace textmate
