#pragma once
// Turn-outcome rows: receipts, density summaries, labelled fields and
// delivery lines, coloured by what they say.

#include <cstdint>
#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::outcome {

// Variants: 0 failure band, 1 delivery ok, 2 other "■" rows, 3 other "□"
// rows, 4 receipts, 5 density lines, 6 field-label rows.
termui::Line render(std::string_view row, std::uint8_t variant);

bool is_outcome_receipt(std::string_view t, std::string_view r);
bool is_density_line(std::string_view t);
bool is_field_label_line(std::string_view t);
bool outcome_line_is_blocked(std::string_view r);

}  // namespace render_blocks::outcome
