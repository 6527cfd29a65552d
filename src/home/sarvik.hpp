#pragma once
// The brand's small pieces: the coloured wordmark, the taglines and the
// brand texts. Colours here are fixed and follow no theme.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "termui/text.hpp"

namespace sarvik {

// The brand's fixed colours.
inline constexpr termui::Color kGold = termui::Color::rgb(255, 200, 60);
inline constexpr termui::Color kCyan = termui::Color::rgb(88, 196, 220);
inline constexpr termui::Color kSand = termui::Color::rgb(200, 180, 120);

// The two-column emblem glyph shown before the wordmark.
inline constexpr std::string_view kBrandGlyph = "阔";
// The taglines of the language picker (shown in Chinese and English together) and its motto.
inline constexpr std::string_view kTaglineZh = "会自证交付的编码智能体";
inline constexpr std::string_view kTaglineEn = "The coding agent that proves what it delivers";
inline constexpr std::string_view kTaglineJa = "成果を自ら検証するコーディングエージェント";
inline constexpr std::string_view kMottoZh = "不表演，只建造";

// "QUORLE" one coloured bold letter per span; with spacing a plain blank
// stands between letters (11 spans).
std::vector<termui::Span> wordmark_hud_spans(bool spaced);
// Chinese for "zh…", Japanese for "ja…", English otherwise.
std::string_view tagline_for_locale(std::string_view locale);
std::string brand_wordmark_bilingual();
std::string brand_wordmark_compact();
// "─" repeated between 8 and 28 times.
std::string brand_rule(std::uint16_t width);

}  // namespace sarvik
