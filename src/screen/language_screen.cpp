/*
 * Paints the language picker as four stacked bands: brand banner, tagline with version, boxed
 * language list and footer hints. The frame height selects one of three sizes, and that choice
 * sets both the band heights and the number of lines put into them, so the two have to change
 * together. Each draw also rebuilds the model's home_item_rects, which ties the clickable rows to
 * what was last painted.
 */
#include "screen/language_screen.hpp"

#include <algorithm>

#include "home/model_home.hpp"
#include "home/sarvik.hpp"
#include "model/model.hpp"
#include "screen/layout_metrics.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace language_screen {
namespace {

using sarvik::kGold;
using sarvik::kSand;
using termui::Color;
using termui::Constraint;
using termui::Line;
using termui::Span;
using termui::Style;

// The count is in repetitions, not bytes: "─" takes several bytes in UTF-8, so std::string's
// single-char fill could not build these rules.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

void centred(termui::Frame& f, termui::Rect area, std::vector<Line> lines) {
  termui::Paragraph(std::move(lines)).with_alignment(termui::Alignment::Center).render(area, f.buffer());
}

}  // namespace

void draw(termui::Frame& f, model::AppModel& m) {
  const termui::Rect area = f.area();
  termui::Clear{}.render(area, f.buffer());
  // Emptied before the loop below refills it; otherwise rectangles from an earlier draw would
  // still take clicks.
  m.home_item_rects.clear();
  const std::uint16_t h = area.height;
  const bool tall = h >= 24;
  const bool mid = h >= 18 && !tall;
  const std::uint16_t banner_h = tall ? 8 : mid ? 6 : 4;
  const std::uint16_t tag_h = tall ? 5 : mid ? 4 : 3;
  // At height 24 the fixed bands take 8 + 5 + 2 rows and the list gets the other 9; it is the one
  // band that grows with the frame.
  const auto parts = termui::split_rows(
      area, {Constraint::Length(banner_h), Constraint::Length(tag_h), Constraint::Min(7), Constraint::Length(2)});

  const Style glyph = Style{}.with_fg(kGold).bold();
  const Style white = Style{}.with_fg(termui::colors::White).bold();
  const Style sand = Style{}.with_fg(kSand);
  const Style grey = Style{}.with_fg(termui::colors::DarkGray);
  const Line brand(Span(std::string(sarvik::kBrandGlyph), glyph));
  std::vector<Line> banner;
  if (tall) {
    banner = {Line{}, brand,
              Line{}, Line(Span(sarvik::brand_wordmark_bilingual(), white)),
              Line{}, Line(Span(repeat("─", 18), sand)),
              Line{}};
  } else if (mid) {
    banner = {brand, Line{}, Line(Span(sarvik::brand_wordmark_compact(), white)), Line(Span(repeat("─", 14), sand))};
  } else {
    banner = {brand, Line(Span(sarvik::brand_wordmark_compact(), white))};
  }
  centred(f, parts[0], std::move(banner));

  std::string_view version = m.home_version;
  // The label below adds its own "v", so "v1.2" and "1.2" both show as "v1.2".
  if (version.starts_with('v')) version.remove_prefix(1);
  std::vector<Line> tagline{
      Line(Span(std::string(sarvik::kTaglineZh), Style{}.with_fg(Color::rgb(200, 55, 50)).bold())),
      Line(Span(std::string(sarvik::kTaglineEn), sand))};
  if (tall) tagline.emplace_back(Span(std::string(sarvik::kMottoZh), Style{}.with_fg(Color::rgb(140, 120, 90))));
  tagline.emplace_back(Span(m.home_texts.lang_title + "  ·  v" + std::string(version), grey));
  centred(f, parts[1], std::move(tagline));

  // Six rows leave four inside the border for languages.
  const termui::Rect box_area = layout_metrics::centered_rect(64, 6, parts[2]);
  const termui::Block box = termui::Block::bordered()
                                .with_border_style(Style{}.with_fg(kGold))
                                .title(Line(Span(" " + std::string(sarvik::kBrandGlyph) + " QUORLE · Language · 言語 ",
                                                 Style{}.with_fg(kGold))));
  std::vector<Line> rows;
  for (std::size_t i = 0; i < model_home::kLanguageRows.size(); ++i) {
    const auto& row = model_home::kLanguageRows[i];
    const bool on = i == m.language_selected;
    // Both prefixes are equally wide, so the labels stay in place when the selection moves.
    const std::string text = std::string(on ? "  ▸ [" : "    [") + row.hotkey + "]  " + std::string(row.label);
    rows.emplace_back(Span(text, on ? Style{}.with_fg(kGold).bold() : Style{}.with_fg(Color::rgb(180, 180, 185))));
  }
  termui::Paragraph(std::move(rows)).with_block(box).render(box_area, f.buffer());
  // Only rows the box shows take clicks.
  const termui::Rect inner = box.inner(box_area.intersection(f.buffer().area()));
  for (std::uint16_t i = 0; i < model_home::kLanguageRows.size() && i < inner.height; ++i) {
    // The rectangle leaves out the border: a box 50 wide gives 48 columns. Raising the width to 3
    // first keeps the subtraction from going below zero and leaves at least one column. The second
    // value is the index into kLanguageRows.
    m.home_item_rects.emplace_back(
        termui::Rect{termui::sat_add(box_area.x, 1), termui::sat_add(box_area.y, 1u + i),
                     static_cast<std::uint16_t>(std::max(box_area.width, std::uint16_t{3}) - 2), 1},
        i);
  }

  const std::string route_hint = model::t3(m.locale, "Enter 后主页选官方/三方线路",
                                           "Enter → Home: pick Official or BYOK", "Enter → ホームでルート選択");
  std::vector<Line> footer{Line(Span("  " + m.home_texts.lang_hint + " · " + route_hint, grey))};
  // The status is optional; with it the footer fills both rows of its band.
  if (!m.status.empty()) footer.emplace_back(Span(m.status, Style{}.with_fg(termui::colors::Gray)));
  centred(f, parts[3], std::move(footer));
}

}  // namespace language_screen
