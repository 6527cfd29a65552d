/*
 * Styles an answer row as markdown, keeping the line and dropping the pair's second half.
 */
#include "render_blocks/assistant.hpp"

#include "render/markdown.hpp"

namespace render_blocks::assistant {

termui::Line render(std::string_view row) { return markdown::style_markdown_line_state(row, false).first; }

}  // namespace render_blocks::assistant
