#pragma once
// Painting raw program text from tool results: file-read lines (indent,
// line-number gutter, highlighted code) and shell transcripts (prompts,
// commands, error lines). Every span of a painted line carries the code
// background, so a tool body reads as one shaded block.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/theme.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace textmate {
class Registry;
class ThemeSet;
class Theme;
struct Syntax;
}  // namespace textmate

namespace scrollback::code_paint {

namespace syn {

// The highlighter's default syntax set and the one theme lines are painted with.
struct Engine {
  std::unique_ptr<textmate::Registry> syntaxes;
  std::unique_ptr<textmate::ThemeSet> themes;
  const textmate::Theme* theme = nullptr;  // null only when the set holds no theme

  Engine();
  ~Engine();
};

// Built on the first highlighting call behind a once-only initialiser and
// never changed afterwards.
struct LazyEngine {
  const Engine& get() const;
};
extern const LazyEngine ENGINE;

// "base16-ocean.dark" when the set has it, else "InspiredGitHub", else the
// first theme by name.
const textmate::Theme* pick_theme(const textmate::ThemeSet& themes);
// The syntax for a language token: by file extension, else by name; without a
// token or a find, the syntax of the extension "rs", else plain text.
const textmate::Syntax& pick_syntax(const textmate::Registry& syntaxes, std::optional<std::string_view> token);

}  // namespace syn

// The fallback when highlighting is not possible: one pass over the
// characters (strings, numbers, keywords, type words, paths, punctuation),
// every span on `background`.
std::vector<termui::Span> builtin_tokenize(std::string_view text, const theme::Theme& theme, termui::Color background);

// The highlighted spans of `text`, or the built-in tokenizer's when the text
// is blank or highlighting fails. With background highlighting on, a text
// whose highlight is not ready is handed to the worker and painted as one
// span of muted text meanwhile.
std::vector<termui::Span> highlight_code_spans(std::string_view text, const theme::Theme& theme,
                                               termui::Color background, std::optional<std::string_view> token);

// One line of a file-read result: indent, gutter ("│ ", "│", "12| "), code.
termui::Line paint_read_line_lang(std::string_view line, const theme::Theme& theme,
                                  std::optional<std::string_view> token);
// One line of a shell transcript: a "$ " or "! " prompt line, an error line,
// or other output.
termui::Line paint_shell_line(std::string_view line, const theme::Theme& theme);

enum class BodyKind { Read, Shell };
// Highlights a tool body's lines, painted as file-read lines with `token` or
// as shell lines, on the worker thread into the cache that painting reads:
// the same spans, ready before a frame needs them.
void highlight_ahead(std::vector<std::string> lines, BodyKind kind, std::optional<std::string_view> token,
                     const theme::Theme& theme);
// Returns once the worker has nothing left to highlight.
void wait_for_highlight_ahead();

// On: painting never highlights; a line not in the cache is painted plain
// and highlighted on the worker thread, so no frame waits on a slow grammar.
// The interface turns it on before its first frame; off (the headless run,
// tests, benchmarks), painting highlights inline.
void set_background_highlighting(bool on);
// The worker has lines queued or in hand, or finished lines no frame has
// shown yet (always false while off). A worker done before the interface
// asks still counts, or the repaint would wait for the next idle wake-up.
bool highlight_pending();
// True once after the worker finished a line since the last call: rows
// painted plain may now paint highlighted.
bool take_highlight_finished();
// How many lines this thread has painted plain while their highlight was
// pending; an entry whose painting moved it must be painted again.
std::size_t plain_painted_lines();

// The leading run of Unicode white space (copied) and the rest.
std::pair<std::string, std::string_view> split_indent(std::string_view line);

bool is_keyword(std::string_view word);
// Two or more ASCII letters, digits or "_", the first a capital.
bool is_type_word(std::string_view word);

// The language token a path or one-line summary implies ("rs", "tsx", ...).
std::optional<std::string_view> lang_from_path_or_spine(std::string_view text);

}  // namespace scrollback::code_paint
