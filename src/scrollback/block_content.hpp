#pragma once
// How each journal entry looks: its styled lines and the colour of its
// gutter bar. One implementation for every kind, chosen by the entry's tag.

#include <optional>
#include <vector>

#include "scrollback/content.hpp"
#include "scrollback/types.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace scrollback::block_content {

// The gutter bar's colour; a live bar pulses while something animates.
struct Accent {
  termui::Color color;
  bool live = false;

  friend bool operator==(const Accent&, const Accent&) = default;
};

// Plain styled lines as block lines without a row background.
std::vector<types::BlockLine> lines_to_output(std::vector<termui::Line> lines);

std::vector<types::BlockLine> output(const content::JournalContent& e, const types::EntryCtx& ctx);
std::optional<Accent> accent(const content::JournalContent& e, const types::EntryCtx& ctx);

}  // namespace scrollback::block_content
