// Breaking and colouring the command of a tool permission. The widths here
// are the surface's own rough table (a tab counts 2), so a row never runs
// past the box even for text the terminal's table would measure differently.

#include "permission/command_rows.hpp"

#include <algorithm>
#include <array>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"

namespace permission {
namespace {

unsigned command_char_width(char32_t c) {
  if (c == U'\t') return 2;
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return 0;
  constexpr std::array<std::pair<char32_t, char32_t>, 10> wide = {{{0x1100, 0x115F},
                                                                   {0x2329, 0x232A},
                                                                   {0x2E80, 0xA4CF},
                                                                   {0xAC00, 0xD7A3},
                                                                   {0xF900, 0xFAFF},
                                                                   {0xFE10, 0xFE19},
                                                                   {0xFE30, 0xFE6F},
                                                                   {0xFF00, 0xFF60},
                                                                   {0xFFE0, 0xFFE6},
                                                                   {0x1F300, 0x1F9FF}}};
  for (const auto& [lo, hi] : wide)
    if (c >= lo && c <= hi) return 2;
  return 1;
}

// Nothing a reader could see: white space and characters of no width.
bool blank_row(std::string_view row) {
  for (std::size_t i = 0; i < row.size();) {
    const char32_t c = utf8::decode(row, i);
    if (!utf8::is_white_space(c) && command_char_width(c) > 0) return false;
  }
  return true;
}

constexpr std::array<std::string_view, 22> kKeywords = {
    "if",   "fi",   "do",    "in",    "for",   "then",   "else",   "elif",   "done",   "case",     "esac",
    "exit", "time", "while", "until", "local", "return", "export", "select", "coproc", "function", "readonly"};

constexpr std::array<std::string_view, 46> kBuiltins = {
    "cd",       "echo",    "printf", "test",   "true",    "false", "exec",    "eval",    "set",     "unset",
    "shift",    "source",  "alias",  "type",   "hash",    "pwd",   "dirs",    "pushd",   "popd",    "jobs",
    "fg",       "bg",      "wait",   "trap",   "kill",    "read",  "mapfile", "getopts", "umask",   "ulimit",
    "command",  "builtin", "enable", "help",   "history", "fc",    "let",     "declare", "typeset", "bind",
    "complete", "compgen", "caller", "logout", "times",   "disown"};

constexpr std::string_view kWordStops = "\"#$&'();<>`{|}";
constexpr std::string_view kSingleOperators = "$&();<>`{|}";
constexpr std::array<std::string_view, 6> kPairOperators = {"$(", "${", "&&", "<<", ">>", "||"};
constexpr std::array<std::string_view, 8> kPathEndings = {".ts", ".tsx", ".js", ".mjs", ".json", ".rs", ".py", ".md"};

bool contains(const auto& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool constant_like(std::string_view w) {
  if (w.size() < 2) return false;
  bool letter = false;
  for (const char c : w) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (!(c >= '0' && c <= '9') && c != '_') {
      return false;
    }
  }
  return letter;
}

termui::Style word_style(std::string_view w, const theme::Theme& t) {
  const termui::Style s;
  if (w.starts_with('-')) return s.with_fg(t.slot(18));
  if (contains(kKeywords, w)) return s.with_fg(t.slot(12)).bold();
  if (contains(kBuiltins, w)) return s.with_fg(t.slot(12));
  if (w.find('/') != std::string_view::npos || w.starts_with('.') ||
      std::any_of(kPathEndings.begin(), kPathEndings.end(), [&](std::string_view e) { return w.ends_with(e); }))
    return s.with_fg(t.slot(17));
  if (constant_like(w)) return s.with_fg(t.slot(11));
  return s.with_fg(t.slot(5));
}

// The byte length of the white-space run at `at`.
std::size_t space_run(std::string_view row, std::size_t at) {
  std::size_t i = at;
  while (i < row.size()) {
    std::size_t next = i;
    if (!utf8::is_white_space(utf8::decode(row, next))) break;
    i = next;
  }
  return i - at;
}

// Tabs count two columns when rows are broken, so they are drawn as two spaces.
std::string spaces_for(std::string_view run) {
  std::string out;
  for (const char c : run) {
    if (c == '\t') {
      out += "  ";
    } else if (c == ' ') {
      out += ' ';
    }
  }
  return out;
}

// The lines of `text`, the last one counted even without its line feed.
std::size_t count_lines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

std::vector<std::string> command_rows(std::string_view command, std::size_t width, std::size_t* lines_not_shown) {
  if (lines_not_shown) *lines_not_shown = 0;
  std::vector<std::string> rows;
  std::string_view rest = command;
  while (true) {
    const std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    // Carriage returns draw nothing: a line of them is an empty one.
    const auto only_returns = [](std::string_view t) { return t.find_first_not_of('\r') == std::string_view::npos; };
    if (only_returns(line)) {
      rows.emplace_back();
      line = {};
    }
    while (!line.empty()) {
      if (rows.size() >= kMaxCommandRows) {
        // The rest of this line, and every line after it.
        const std::size_t after = eol == std::string_view::npos ? 0 : count_lines(rest.substr(eol + 1));
        if (lines_not_shown) *lines_not_shown = 1 + after;
        return rows;
      }
      std::size_t i = 0;
      std::size_t used = 0;
      while (i < line.size()) {
        std::size_t next = i;
        const char32_t c = utf8::decode(line, next);
        const unsigned w = command_char_width(c);
        if (i > 0 && used + w > width) break;
        used += w;
        i = next;
        if (used >= width) break;
      }
      std::string row(line.substr(0, i));
      std::erase(row, '\r');
      rows.push_back(std::move(row));
      line.remove_prefix(i);
      if (only_returns(line)) line = {};
    }
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + 1);
    // Past the bound the rest is only counted: a frame never pays for more.
    if (rows.size() >= kMaxCommandRows) {
      if (lines_not_shown) *lines_not_shown = count_lines(rest);
      break;
    }
  }
  return rows;
}

std::vector<TextRow> collapse_blank_rows(const std::vector<std::string>& rows) {
  std::vector<TextRow> out;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j < rows.size() && blank_row(rows[j])) ++j;
    if (j - i >= 2) {
      out.push_back(TextRow{{}, j - i});
      i = j;
    } else {
      out.push_back(TextRow{rows[i], 0});
      ++i;
    }
  }
  return out;
}

std::vector<termui::Span> highlight_command_row(std::string_view row) {
  const theme::Theme t = theme::theme();
  std::vector<termui::Span> out;
  std::size_t i = 0;
  while (i < row.size()) {
    const char c = row[i];
    if (c == '"' || c == '\'') {
      const std::size_t j = strings::quoted_end(row, i);
      out.emplace_back(std::string(row.substr(i, j - i)), termui::Style{}.with_fg(t.slot(13)));
      i = j;
    } else if (const std::size_t n = space_run(row, i); n > 0) {
      out.emplace_back(spaces_for(row.substr(i, n)));
      i += n;
    } else if (c == '#') {
      out.emplace_back(std::string(row.substr(i)), termui::Style{}.with_fg(t.slot(8)));
      i = row.size();
    } else if (contains(kPairOperators, row.substr(i, 2)) || kSingleOperators.find(c) != std::string_view::npos) {
      const std::size_t n = contains(kPairOperators, row.substr(i, 2)) ? 2 : 1;
      out.emplace_back(std::string(row.substr(i, n)), termui::Style{}.with_fg(t.slot(11)));
      i += n;
    } else {
      std::size_t j = i;
      while (j < row.size() && kWordStops.find(row[j]) == std::string_view::npos && space_run(row, j) == 0) {
        utf8::decode(row, j);
      }
      const std::string_view word = row.substr(i, j - i);
      out.emplace_back(std::string(word), word_style(word, t));
      i = j;
    }
  }
  return out;
}

}  // namespace permission
