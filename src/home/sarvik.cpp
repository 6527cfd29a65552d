/*
 * Supplies the brand's fixed texts and builds the coloured wordmark and the horizontal rule. The
 * functions are independent and keep no changing state.
 */
#include "home/sarvik.hpp"

#include <algorithm>
#include <array>

namespace sarvik {

std::vector<termui::Span> wordmark_hud_spans(bool spaced) {
  // One colour per letter of kWord, matched by index, so the two must keep the same length.
  static constexpr std::array<termui::Color, 6> kColours{
      termui::Color::rgb(255, 200, 60),  termui::Color::rgb(236, 208, 130), termui::Color::rgb(228, 228, 228),
      termui::Color::rgb(170, 205, 230), termui::Color::rgb(88, 196, 220),  termui::Color::rgb(187, 154, 247),
  };
  static constexpr std::string_view kWord = "QUORLE";
  std::vector<termui::Span> spans;
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    if (spaced && i > 0) spans.emplace_back(" ");
    spans.emplace_back(std::string(1, kWord[i]), termui::Style{}.with_fg(kColours[i]).bold());
  }
  return spans;
}

std::string_view tagline_for_locale(std::string_view locale) {
  if (locale.size() < 2) return kTaglineEn;
  // Only the prefix counts, and it is case-sensitive: "zh_CN.UTF-8" is Chinese, "ZH" gets the
  // English line.
  if (locale.starts_with("zh")) return kTaglineZh;
  if (locale.starts_with("ja")) return kTaglineJa;
  return kTaglineEn;
}

std::string brand_wordmark_bilingual() { return "QUORLE  ·  阔尔勒"; }

std::string brand_wordmark_compact() { return "QUORLE · 阔尔勒"; }

std::string brand_rule(std::uint16_t width) {
  // A width of 5 gives 8, 20 gives 20 and 100 gives 28. These are columns; each "─" takes three
  // bytes in the string.
  const std::size_t n = std::max<std::size_t>(8, std::min<std::size_t>(width, 28));
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "─";
  return out;
}

}  // namespace sarvik
