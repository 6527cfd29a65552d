#pragma once
// Colour themes in JSON: a name, default colours, and rules that give scope
// selectors a foreground and a font style.
//
//   {"name": "...", "settings": [
//     {"settings": {"foreground": "#c0c5ce", "background": "#2b303b"}},
//     {"scope": "comment, string - string.regexp", "settings": {"foreground": "#65737e", "fontStyle": "italic"}}]}

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <map>
#include <utility>
#include <vector>

#include "textmate/selector.hpp"

namespace textmate {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

namespace font_style {
inline constexpr std::uint8_t bold = 1;
inline constexpr std::uint8_t italic = 2;
inline constexpr std::uint8_t underline = 4;
}  // namespace font_style

struct Style {
  Color foreground;
  Color background;
  std::uint8_t font_style = 0;
  friend bool operator==(const Style&, const Style&) = default;
};

struct ThemeRule {
  std::vector<Selector> selectors;
  std::optional<Color> foreground;
  std::optional<std::uint8_t> font_style;
  bool has_exclusions = false;
};

// "#rgb", "#rrggbb" or "#rrggbbaa".
std::optional<Color> parse_color(std::string_view text);

class Theme {
 public:
  static std::optional<Theme> parse(std::string_view json, std::string* error = nullptr);

  const std::string& name() const { return name_; }
  Style default_style() const { return {foreground_, background_, 0}; }
  const std::vector<ThemeRule>& rules() const { return rules_; }

  // A style and the rules that gave its foreground and font style (-1: the default).
  struct Resolved {
    Style style;
    int foreground_rule = -1;
    int font_rule = -1;
  };
  // The style of the innermost scope of `scopes` (outermost first). With the
  // result for the same stack less its innermost scope, only the rules that
  // name that scope are tried; the answer is the same either way.
  Resolved resolve(std::span<const std::string_view> scopes, const Resolved* parent = nullptr) const;
  Style style_for(std::span<const std::string_view> scopes) const { return resolve(scopes).style; }

 private:
  void index_rules();
  int best_rule(std::span<const std::string_view> scopes, bool foreground) const;

  std::string name_;
  Color foreground_{255, 255, 255, 255};
  Color background_{0, 0, 0, 255};
  std::vector<ThemeRule> rules_;
  // First dot segment of a selector's last atom -> (rule, selector) pairs.
  std::map<std::string, std::vector<std::pair<int, int>>, std::less<>> by_head_;
};

}  // namespace textmate
