#include "screen/journal_rows.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

namespace journal_rows {
namespace {

std::string_view gutter_for(model::BlockKind kind) {
  switch (kind) {
    case model::BlockKind::User:
      return "› ";
    case model::BlockKind::Assistant:
      return "● ";
    case model::BlockKind::Thinking:
      return "∴ ";
    case model::BlockKind::Tool:
      return "⏺ ";
    default:
      return "· ";
  }
}

bool visible(const model::AppModel& m, const model::Block& b) {
  if (m.tier_filter && b.tier >= 3) return false;
  if (b.kind == model::BlockKind::Thinking && !m.show_thinking) return false;
  return !(utf8::trim(b.title).empty() && utf8::trim(b.body).empty());
}

// Appends `text` wrapped to `width` columns after `gutter` (first row) or an
// indent of the same width (later rows).
void push_wrapped(std::vector<JournalRow>& out, std::string_view gutter, std::string_view text, std::size_t width,
                  termui::Style style, std::size_t block, bool selected) {
  const std::size_t gw = selection::str_display_width(gutter);
  const std::size_t room = width > gw + 1 ? width - gw : 1;
  const auto push = [&](std::string_view head, std::string_view piece) {
    JournalRow row;
    row.text.reserve(head.size() + piece.size());
    row.text.append(head).append(piece);
    row.style = style;
    row.block = block;
    row.prefix_width = utf8::char_count(head);
    row.selected_block = selected;
    out.push_back(std::move(row));
  };
  // Most lines fit: one row, no copy of the text.
  if (text.find('\t') == std::string_view::npos && selection::str_display_width(text) <= room) {
    push(gutter, text);
    return;
  }
  const std::string indent(gw, ' ');
  std::string rest = selection::expand_tabs(text);
  bool first = true;
  do {
    auto [piece, chars] = selection::take_by_display_width(rest, room);
    rest.erase(0, utf8::byte_offset(rest, chars));
    push(first ? gutter : std::string_view(indent), piece);
    first = false;
  } while (!rest.empty());
}

}  // namespace

std::uint16_t wrap_width_for(const model::AppModel& m, std::uint16_t area_width) {
  const std::uint16_t term = std::max(m.width, area_width);
  const std::uint16_t pad = (m.compact || m.minimal || term < 60) ? 1 : 2;
  return std::max<std::uint16_t>(area_width > pad ? area_width - pad : 0, 8);
}

std::vector<JournalRow> plain_journal_rows(const model::AppModel& m, std::uint16_t wrap_width) {
  const auto t = theme::theme();
  const std::size_t width = std::max<std::uint16_t>(wrap_width, 8);
  std::vector<JournalRow> rows;
  bool first_block = true;
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const model::Block& b = m.blocks[i];
    if (!visible(m, b)) continue;
    if (!first_block) rows.push_back(JournalRow{});
    first_block = false;
    const bool selected = i == m.selected;
    const bool user = b.kind == model::BlockKind::User;
    const termui::Style title_style =
        user ? termui::Style{}.with_fg(t.fg_bright).bold() : termui::Style{}.with_fg(t.fg).bold();
    const termui::Style body_style = termui::Style{}.with_fg(
        b.kind == model::BlockKind::Thinking || b.kind == model::BlockKind::System ? t.muted : t.fg);
    std::string_view gutter = gutter_for(b.kind);
    // An answer's title repeats its first line; the body says it all.
    const bool title_in_body = b.kind == model::BlockKind::Assistant && !utf8::trim(b.body).empty();
    if (!utf8::trim(b.title).empty() && !title_in_body) {
      push_wrapped(rows, gutter, b.title, width, title_style, i, selected);
      gutter = "  ";
    }
    if (b.collapsed) continue;
    for (std::string_view line : strings::split_lines(b.body)) {
      push_wrapped(rows, gutter, line, width, body_style, i, selected);
      gutter = "  ";
    }
  }
  return rows;
}

}  // namespace journal_rows
