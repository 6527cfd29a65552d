// Breaking a request's text into the box's rows. Widths are the toolkit's
// own cell widths, so a row never runs past the box and never leaves part of
// itself unseen; a tab becomes the spaces the toolkit would draw for it.

#include "permission/text_rows.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"

namespace permission {
namespace {

constexpr std::size_t kTabStop = 4;

// Fillers that take a cell and show nothing.
bool blank_looking(char32_t c) { return c == 0x115F || c == 0x1160 || c == 0x2800 || c == 0x3164 || c == 0xFFA0; }

bool invisible(char32_t c) {
  if (utf8::is_white_space(c)) return !selection::drawn_as_replacement(c);
  return selection::char_display_width(c) == 0 || blank_looking(c);
}

// Rows as they come, a run of blank ones kept back until it ends: it takes
// one row however long it is.
class Folder {
 public:
  Folder(TextRows& out, std::size_t max_rows) : out_(out), max_(max_rows) {}

  // Rows taken so far, a pending run counted as the one row it becomes.
  std::size_t size() const { return out_.rows.size() + (run_ > 0 ? 1 : 0); }
  // Whether one more row that shows something still fits the bound.
  bool room() const { return size() < max_; }

  void push(std::string row, bool continued) {
    if (draws_nothing(row)) {
      ++run_;
      run_continued_ = run_ == 1 && continued;
      return;
    }
    flush();
    out_.rows.push_back(TextRow{std::move(row), 0, continued});
  }

  void flush() {
    if (run_ == 1) out_.rows.push_back(TextRow{{}, 0, run_continued_});
    if (run_ >= 2) out_.rows.push_back(TextRow{{}, run_, false});
    run_ = 0;
  }

 private:
  TextRows& out_;
  std::size_t max_;
  std::size_t run_ = 0;
  bool run_continued_ = false;
};

std::size_t count_lines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// One line into rows; false once the bound stops it.
bool break_line(std::string_view line, std::size_t width, Break how, Folder& rows) {
  std::string row;
  std::size_t used = 0;
  std::size_t col = 0;         // in the line, for the tab stops
  std::size_t after_space = 0;  // bytes of `row` up to its last white space
  std::size_t after_space_used = 0;
  bool continued = false;
  const auto emit = [&](std::size_t bytes, std::size_t cols) {
    if (!draws_nothing(row.substr(0, bytes)) && !rows.room()) return false;
    rows.push(row.substr(0, bytes), continued);
    row.erase(0, bytes);
    used -= cols;
    after_space = after_space_used = 0;
    continued = true;
    return true;
  };
  const auto add = [&](std::string_view bytes, std::size_t w, bool space) {
    if (used + w > width && !row.empty()) {
      const bool at_space = how == Break::AtSpace && after_space > 0 && after_space < row.size();
      if (!(at_space ? emit(after_space, after_space_used) : emit(row.size(), used))) return false;
      if (used + w > width && !row.empty() && !emit(row.size(), used)) return false;
    }
    row.append(bytes);
    used += w;
    if (space) {
      after_space = row.size();
      after_space_used = used;
    }
    return true;
  };
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::decode(line, i);
    if (c == U'\r') continue;  // draws nothing
    if (c == U'\t') {
      const std::size_t n = kTabStop - col % kTabStop;
      for (std::size_t k = 0; k < n; ++k)
        if (!add(" ", 1, true)) return false;
      col += n;
      continue;
    }
    const std::size_t w = selection::char_display_width(c);
    // A byte that is not UTF-8 is drawn as U+FFFD, one column.
    const std::string_view bytes = line.substr(start, i - start);
    if (!add(bytes, w, utf8::is_white_space(c))) return false;
    col += w;
  }
  if (!row.empty() || !continued) {
    if (!draws_nothing(row) && !rows.room()) return false;
    rows.push(std::move(row), continued);
  }
  return true;
}

}  // namespace

bool draws_nothing(std::string_view row) {
  for (std::size_t i = 0; i < row.size();) {
    if (!invisible(utf8::decode(row, i))) return false;
  }
  return true;
}

TextRows text_rows(std::string_view text, std::size_t width, Break how, std::size_t max_rows) {
  TextRows out;
  Folder rows(out, std::max<std::size_t>(max_rows, 1));
  width = std::max<std::size_t>(width, 1);
  std::string_view rest = text;
  while (true) {
    const std::size_t eol = rest.find('\n');
    if (!break_line(rest.substr(0, eol), width, how, rows)) {
      // Past the bound the rest is only counted: a frame never pays for more.
      out.lines_past = eol == std::string_view::npos ? 1 : 1 + count_lines(rest.substr(eol + 1));
      break;
    }
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + 1);
  }
  rows.flush();
  return out;
}

}  // namespace permission
