// Colouring a row of a tool permission's command. The rows come from
// text_rows, which has already turned tabs into spaces.

#include "permission/command_rows.hpp"

#include <algorithm>
#include <array>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"

namespace permission {
namespace {

// Looked up before the builtins; these words are drawn bold in the same colour slot.
constexpr std::array<std::string_view, 22> kKeywords = {
    "if",   "fi",   "do",    "in",    "for",   "then",   "else",   "elif",   "done",   "case",     "esac",
    "exit", "time", "while", "until", "local", "return", "export", "select", "coproc", "function", "readonly"};

constexpr std::array<std::string_view, 46> kBuiltins = {
    "cd",       "echo",    "printf", "test",   "true",    "false", "exec",    "eval",    "set",     "unset",
    "shift",    "source",  "alias",  "type",   "hash",    "pwd",   "dirs",    "pushd",   "popd",    "jobs",
    "fg",       "bg",      "wait",   "trap",   "kill",    "read",  "mapfile", "getopts", "umask",   "ulimit",
    "command",  "builtin", "enable", "help",   "history", "fc",    "let",     "declare", "typeset", "bind",
    "complete", "compgen", "caller", "logout", "times",   "disown"};

// Holds each single operator plus both quotes and "#". A character added to the operators belongs
// here too, or it would be swallowed in the middle of a word.
constexpr std::string_view kWordStops = "\"#$&'();<>`{|}";
constexpr std::string_view kSingleOperators = "$&();<>`{|}";
constexpr std::array<std::string_view, 6> kPairOperators = {"$(", "${", "&&", "<<", ">>", "||"};
constexpr std::array<std::string_view, 8> kPathEndings = {".ts", ".tsx", ".js", ".mjs", ".json", ".rs", ".py", ".md"};

bool contains(const auto& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Accepts upper-case letters, digits and underscores, with at least two characters and one letter:
// "HOME" and "A1" pass, "X" and "42" do not.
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

// The first match wins, so the order matters: "--out=a/b" is coloured as an option although it
// contains a slash, and "README.md" as a path through its ending.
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
    // Decoding moves a copy of the index, which is taken over only when the character is white
    // space, so wide space characters are counted by their full byte length.
    std::size_t next = i;
    if (!utf8::is_white_space(utf8::decode(row, next))) break;
    i = next;
  }
  return i - at;
}

}  // namespace

// Cuts the row from left to right into spans that together hold its text unchanged: "cd src && ls"
// gives "cd", "src", "&&" and "ls" with a span for each space between them. An empty row gives no
// spans.
std::vector<termui::Span> highlight_command_row(std::string_view row) {
  // Fetched once, so all spans of a row take their colours from the same theme.
  const theme::Theme t = theme::theme();
  std::vector<termui::Span> out;
  std::size_t i = 0;
  while (i < row.size()) {
    const char c = row[i];
    // Quotes are tested first, so spaces, "#" and operators inside a quoted piece stay part of it.
    if (c == '"' || c == '\'') {
      const std::size_t j = strings::quoted_end(row, i);
      out.emplace_back(std::string(row.substr(i, j - i)), termui::Style{}.with_fg(t.slot(13)));
      i = j;
    } else if (const std::size_t n = space_run(row, i); n > 0) {
      out.emplace_back(std::string(row.substr(i, n)));
      i += n;
    } else if (c == '#') {
      // The comment takes the rest of the row, and nothing after the mark is examined.
      out.emplace_back(std::string(row.substr(i)), termui::Style{}.with_fg(t.slot(8)));
      i = row.size();
    } else if (contains(kPairOperators, row.substr(i, 2)) || kSingleOperators.find(c) != std::string_view::npos) {
      // Pairs go before single characters, so ">>" becomes one span instead of two. At the last
      // byte substr returns one character, which matches no pair.
      const std::size_t n = contains(kPairOperators, row.substr(i, 2)) ? 2 : 1;
      out.emplace_back(std::string(row.substr(i, n)), termui::Style{}.with_fg(t.slot(11)));
      i += n;
    } else {
      std::size_t j = i;
      // The earlier branches have taken stops and white space, so the first character always
      // belongs to the word and the loop advances. Decoding steps over whole characters, so a
      // multi-byte one is not split between spans.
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
