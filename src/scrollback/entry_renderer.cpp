// Plain journal rows: each entry's text lines, framed and wrapped the way the
// row painters lay them out, so that row counts, block indexes and columns
// agree with the drawn journal.

#include "scrollback/entry_renderer.hpp"

#include <algorithm>
#include <string_view>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace scrollback::types {

RenderCtx journal_render_ctx(std::uint16_t given, std::uint16_t terminal_width, bool compact_view) {
  const std::uint16_t widest = std::max(given, terminal_width);
  RenderCtx ctx;
  ctx.narrow = compact_view || widest < 40;
  const std::uint16_t pad = ctx.narrow || widest < 60 ? 1 : 2;
  ctx.wrap_width = std::max<std::uint16_t>(given > pad ? given - pad : 0, 8);
  return ctx;
}

std::uint16_t content_width(std::uint16_t wrap_width, bool narrow) {
  const std::uint16_t frame = narrow ? 2 : 4;  // bar, gutter and margin
  return std::max<std::uint16_t>(wrap_width > frame ? wrap_width - frame : 0, 1);
}

}  // namespace scrollback::types

namespace scrollback::entry_renderer {
namespace {

using scrollback::content::JournalContent;
using Kind = JournalContent::Kind;

std::string with_marker(std::string_view text, bool selected) {
  if (!selected || text.starts_with("▸")) return std::string(text);
  return "▸ " + std::string(text);
}

// The text lines of one entry, in the order its painter draws them.
std::vector<std::string> entry_text(const JournalContent& e) {
  std::vector<std::string> out;
  auto body = [&out, &e](std::string_view indent) {
    for (const std::string& l : e.lines) out.push_back(std::string(indent) + l);
  };
  switch (e.kind) {
    case Kind::Spacer:
      break;
    case Kind::GroupHead: {
      std::string line = with_marker(e.head, e.selection_inside);
      if (e.member_count >= 2) {
        if (e.expanded) {
          line += " ▾";
        } else if (e.head.find('+') != std::string::npos || e.head.find(" more") != std::string::npos) {
          line += " ›";
        } else {
          line += " ·" + std::to_string(e.member_count) + " ›";
        }
      }
      out.push_back(std::move(line));
      break;
    }
    case Kind::User:
      if (e.lines.empty()) {
        out.emplace_back("❯ ");
        break;
      }
      out.push_back(with_marker(
          journal_format::with_user_prompt_prefix(utf8::trim_start(strings::strip_prefix_run(e.lines[0], "▸"))),
          e.selected));
      out.insert(out.end(), e.lines.begin() + 1, e.lines.end());
      break;
    case Kind::Thinking:
    case Kind::Outcome:
    case Kind::Verify:
      out.push_back(with_marker(e.head, e.selected));
      body("  ");
      break;
    case Kind::Tool:
      out.push_back(with_marker(e.head, e.selected));
      body("");
      break;
    case Kind::Assistant:
    case Kind::Permission:
    case Kind::System:
      body("");
      if (!out.empty()) out[0] = with_marker(out[0], e.selected);
      break;
  }
  return out;
}

struct Layout {
  std::size_t left = 1;
  std::size_t gutter = 2;
  std::size_t right = 1;
};

struct Char {
  std::string_view bytes;
  std::size_t width = 1;
  bool space = false;
};

class RowSink {
 public:
  RowSink(std::vector<journal_wrap::JournalVisualLine>& rows, Layout layout, std::size_t cw)
      : rows_(rows), layout_(layout), cw_(cw) {}

  void blank(std::size_t block, bool selected) { push(block, selected, "", 0); }

  // One logical line wrapped at the content width: the first character of a
  // row is always taken; a break goes after the last white space that fits.
  void wrapped(std::string_view line, std::size_t block, bool selected) {
    chars_.clear();
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t from = i;
      const char32_t c = utf8::decode(line, i);
      chars_.push_back({line.substr(from, i - from), std::max<std::size_t>(1, selection::char_display_width(c)),
                        utf8::is_white_space(c)});
    }
    if (chars_.empty()) {
      push(block, selected, "", 0);
      return;
    }
    std::size_t lead = 0;
    while (lead < chars_.size() && chars_[lead].space) ++lead;
    std::string indent;
    if (line.substr(line.size() - utf8::trim_start(line).size()).starts_with("│")) {
      indent = std::string(lead, ' ') + "│ ";
    } else {
      indent = std::string(lead > 0 ? std::min<std::size_t>(lead, 4) : 2, ' ');
    }
    const std::size_t indent_width = selection::str_display_width(indent);
    const std::size_t indent_chars = utf8::char_count(indent);

    for (std::size_t start = 0; start < chars_.size();) {
      const std::size_t avail =
          std::max<std::size_t>(1, start > 0 ? (cw_ > indent_width ? cw_ - indent_width : 0) : cw_);
      std::size_t used = chars_[start].width;
      std::size_t i = start + 1;
      while (i < chars_.size() && used + chars_[i].width <= avail) used += chars_[i++].width;
      std::size_t end = i;
      if (i < chars_.size()) {
        end = std::max(start + 1, i);
        for (std::size_t j = i; j > start;) {
          if (chars_[--j].space) {
            end = j + 1;
            break;
          }
        }
      }
      std::string content = start > 0 ? indent : std::string();
      for (std::size_t k = start; k < end; ++k) content += chars_[k].bytes;
      push(block, selected, content, start > 0 ? indent_chars : 0);
      start = end;
    }
  }

 private:
  void push(std::size_t block, bool selected, std::string_view content, std::size_t indent_chars) {
    journal_wrap::JournalVisualLine row;
    row.text.assign(1 + layout_.gutter, ' ');  // bar and gutter
    row.text += content;
    row.text.append(layout_.right, ' ');
    row.block_index = block;
    row.continuation_col = indent_chars > 0 ? indent_chars + layout_.left + layout_.gutter : 0;
    row.content_col = layout_.left + layout_.gutter + indent_chars;
    row.row_index = rows_.size();
    row.selected = selected;
    rows_.push_back(std::move(row));
  }

  std::vector<journal_wrap::JournalVisualLine>& rows_;
  Layout layout_;
  std::size_t cw_;
  std::vector<Char> chars_;
};

// Entries set off by a blank row above and below in the normal layout.
bool framed(const JournalContent& e) {
  switch (e.kind) {
    case Kind::User:
    case Kind::Outcome:
    case Kind::Permission:
      return true;
    case Kind::Assistant:
      return e.latest;
    case Kind::System:
      return e.recap;
    default:
      return false;
  }
}

}  // namespace

std::vector<journal_wrap::JournalVisualLine> render_scrollback_typed(std::vector<JournalContent> entries,
                                                                     const scrollback::types::RenderCtx& ctx) {
  const Layout layout = ctx.narrow ? Layout{1, 1, 0} : Layout{1, 2, 1};
  const std::size_t cw = scrollback::types::content_width(ctx.wrap_width, ctx.narrow);
  std::vector<journal_wrap::JournalVisualLine> rows;
  RowSink sink(rows, layout, cw);
  for (const JournalContent& e : entries) {
    if (e.kind == Kind::Spacer) {
      sink.blank(e.block, false);
      continue;
    }
    const bool frame = !ctx.narrow && framed(e);
    const bool selected = e.selected;
    if (frame) sink.blank(e.block, selected);
    for (const std::string& line : entry_text(e)) sink.wrapped(line, e.block, selected);
    if (frame) sink.blank(e.block, selected);
  }
  return rows;
}

}  // namespace scrollback::entry_renderer
