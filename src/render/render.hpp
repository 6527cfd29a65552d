#pragma once
// Text preparation around journal rows.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Display lines of an assistant or tool body: short shell fences densified,
// table rows aligned, at most `budget` lines kept, and a closing fence line
// added when the kept lines end inside an open fence (so one line more than
// the budget can come back).
std::vector<std::string> prepare_body_lines(std::string_view text, std::size_t budget);

}  // namespace render
