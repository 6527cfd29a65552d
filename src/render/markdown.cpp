/*
 * Recognises what kind of Markdown line it is given and paints it as styled spans.
 * style_markdown_line_state splits off the indent, tries the line kinds in a fixed order where the
 * first match wins, and passes the remaining text to style_inline. The caller feeds the returned
 * flag into the next call, which is how a fence spans lines, so lines must be styled from top to
 * bottom. densify_shell_fences works on a whole text and belongs before styling: it swaps fences
 * for "$ " lines that the styling then recognises.
 */
#include "render/markdown.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace markdown {

namespace {

using termui::Line;
using termui::Span;
using termui::Style;

Style fg(termui::Color c) { return Style{}.with_fg(c); }

// Takes `more` by value so its strings can be moved out; `out` must be a different vector.
void append(std::vector<Span>& out, std::vector<Span> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Rules are shown as typed: only the characters say it is one.
bool is_horizontal_rule(std::string_view content) {
  const std::string_view t = utf8::trim(content);
  if (t.size() < 3) return false;
  std::size_t marks = 0;
  for (char c : t) {
    if (c == '*' || c == '-' || c == '_') {
      ++marks;
    } else if (c != ' ') {
      return false;
    }
  }
  // The marks may be mixed and spaced, so "* * *" and "-*_" both count; a letter or an inner tab
  // rules the line out.
  return marks >= 3;
}

Line with_indent(std::string_view indent, const theme::Theme& theme, std::vector<Span> rest) {
  std::vector<Span> spans = indent_spans(indent, theme);
  append(spans, std::move(rest));
  return Line(std::move(spans));
}

// The languages whose short fences read better as prompt lines.
bool is_shell_tag(std::string_view tag) {
  // An untagged fence counts as shell, leaving the decision to its lines. The tag is compared
  // whole, so "bash title=a" does not match.
  const std::string t = utf8::ascii_lower(utf8::trim(tag));
  return t.empty() || strings::equals_any(
                          t, {"bash", "sh", "shell", "zsh", "fish", "console", "terminal", "powershell", "ps1", "cmd"});
}

bool is_command_like(std::string_view t) {
  // Source code is turned away first because the shell list would accept some of it: "export const
  // x" also starts with "export ", while "export A=1" passes on to the second test.
  if (strings::starts_with_any(t, {"fn ", "def ", "class ", "import ", "const ", "let ", "export {", "export default",
                                   "export const", "export function", "function ", "package "})) {
    return false;
  }
  return strings::starts_with_any(t, {"cd ",   "git ",   "npm ",   "npx ", "pnpm ", "yarn ",   "curl ", "wget ",
                                      "ssh ",  "scp ",   "ls ",    "cat ", "head ", "tail ",   "echo ", "export ",
                                      "node ", "python", "cargo ", "rg ",  "grep ", "find ",   "sudo ", "for ",
                                      "if ",   "while ", "test ",  "./",   "~/",    "source ", "set -", "("}) ||
         strings::contains_any(t, {" && ", " || ", "| head", "| tail", "| grep"});
}

bool densifies(std::string_view tag, const std::vector<std::string_view>& body) {
  // One to four lines, all of which must look like commands: a single blank or doubtful line keeps
  // the whole block fenced. The length limit is in bytes.
  if (!is_shell_tag(tag) || body.empty() || body.size() > 4) return false;
  return std::all_of(body.begin(), body.end(), [](std::string_view line) {
    const std::string_view t = utf8::trim(line);
    return !t.empty() && t.size() <= 800 && is_command_like(t);
  });
}

}  // namespace

// The second part is a view into `line` and must not outlive it.
std::pair<std::string, std::string_view> split_indent(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && space_or_tab(line[n])) ++n;
  return {std::string(line.substr(0, n)), line.substr(n)};
}

std::vector<Span> indent_spans(std::string_view indent, const theme::Theme& theme) {
  if (indent.empty()) return {};
  return {Span(std::string(indent), fg(theme.dim))};
}

bool is_fence_delimiter(std::string_view s) {
  const std::string_view t = utf8::trim(s);
  if (t.size() < 3 || (t[0] != '`' && t[0] != '~')) return false;
  const char c = t[0];
  // find_first_not_of gives npos for a line of marks alone, hence the min. "```sh" has a run of 3
  // and no later backtick, so it is a fence; "```a```" has one and is ordinary text.
  const std::size_t run = std::min(t.find_first_not_of(c), t.size());
  return run >= 3 && t.find(c, run) == std::string_view::npos;
}

// Skips the run of whatever character comes first without checking that it is a fence, so callers
// test is_fence_delimiter beforehand. "~~~~ sh" gives "sh".
std::string fence_lang_tag(std::string_view s) {
  std::string_view t = utf8::trim(s);
  if (t.empty()) return {};
  std::size_t i = 0;
  const char32_t first = utf8::decode(t, i);
  while (i < t.size()) {
    std::size_t next = i;
    if (utf8::decode(t, next) != first) break;
    i = next;
  }
  return std::string(utf8::trim(t.substr(i)));
}

std::optional<Heading> parse_heading(std::string_view content) {
  const std::size_t marks = std::min(content.find_first_not_of('#'), content.size());
  if (marks < 1 || marks > 6) return std::nullopt;
  // A space must follow the marks, so "#tag" is plain text, but marks alone pass: "###" is a level
  // 3 heading with empty text.
  if (marks < content.size() && content[marks] != ' ') return std::nullopt;
  return Heading{static_cast<std::uint8_t>(marks), utf8::trim_start(content.substr(marks))};
}

std::optional<std::string_view> strip_ul(std::string_view content) {
  if (strings::starts_with_any(content, {"- ", "* ", "+ "})) return content.substr(2);
  return std::nullopt;
}

std::optional<Numbered> strip_ol(std::string_view content) {
  // "12. go" gives "12" and "go". The digits stay text, so a long number cannot overflow.
  std::size_t digits = 0;
  while (digits < content.size() && content[digits] >= '0' && content[digits] <= '9') ++digits;
  if (digits == 0 || !content.substr(digits).starts_with(". ")) return std::nullopt;
  return Numbered{content.substr(0, digits), content.substr(digits + 2)};
}

std::optional<Task> strip_task(std::string_view content) {
  if (content.starts_with("[ ] ")) return Task{false, content.substr(4)};
  if (content.starts_with("[x] ") || content.starts_with("[X] ")) return Task{true, content.substr(4)};
  return std::nullopt;
}

bool is_directory_tree_line(std::string_view s) {
  const std::string_view t = utf8::trim(s);
  if (t.size() < 3) return false;
  if (strings::starts_with_any(t, {"├─", "└─", "|--", "+--", "`--"})) {
    // Junctions belong to box-table borders, never to a tree; nor does a
    // second "|" after "|--", which makes a pipe-table separator ("|---|---|").
    if (t[0] == '|' && t.find('|', 1) != std::string_view::npos) return false;
    return !strings::contains_any(t, {"┼", "┬", "┴"});
  }
  // A single bar at the start is a tree's trunk; a second one makes the line a box-table row.
  // Searching from first + 1 starts inside the bar's own bytes, which cannot match its first byte
  // again.
  if (t.starts_with("│")) {
    const std::size_t first = t.find("│");
    return t.find("│", first + 1) == std::string_view::npos;
  }
  return false;
}

Line style_directory_tree_line(std::string_view indent, std::string_view content, const theme::Theme& theme) {
  std::vector<Span> spans = indent_spans(indent, theme);
  const Style entry = fg(theme.spare);
  // Longer prefixes come before their own beginnings: with "├─" tried first, "├── src" would leave
  // a dash in the entry's name.
  for (std::string_view prefix : {"├──", "└──", "├─", "└─", "|--", "`--", "+--"}) {
    if (!content.starts_with(prefix)) continue;
    spans.emplace_back(std::string(prefix), fg(theme.muted));
    std::string_view rest = content.substr(prefix.size());
    std::size_t gap = 0;
    while (gap < rest.size() && space_or_tab(rest[gap])) ++gap;
    // The gap is kept as typed, so names stay in their columns.
    if (gap > 0) spans.emplace_back(std::string(rest.substr(0, gap)), fg(theme.dim));
    append(spans, style_inline(rest.substr(gap), entry, theme));
    return Line(std::move(spans));
  }
  if (content.starts_with("│")) {
    spans.emplace_back("│", fg(theme.muted));
    append(spans, style_inline(utf8::trim_start(content.substr(std::string_view("│").size())), entry, theme));
    return Line(std::move(spans));
  }
  spans.emplace_back(std::string(content), entry);
  return Line(std::move(spans));
}

std::pair<Line, bool> style_markdown_line_state(std::string_view line, bool in_fence) {
  const theme::Theme theme = theme::theme();
  const auto [indent, rest] = split_indent(line);
  // Only `content` loses its trailing blanks; `rest` keeps them for shell and plain lines.
  const std::string_view content = utf8::trim_end(rest);

  // Comes before the other tests so that code is not read as markup: "# note" inside a fence stays
  // a code line.
  if (in_fence) {
    // The closing fence leaves nothing behind, not even its indent.
    if (is_fence_delimiter(content)) return {Line(Span("")), false};
    // The bar stays in one column down the block; the code's own indent
    // follows it, so indented lines do not push the bar along.
    std::vector<Span> spans{Span("│ ", fg(theme.dim))};
    append(spans, indent_spans(indent, theme));
    spans.emplace_back(std::string(content), fg(theme.fg_secondary));
    return {Line(std::move(spans)), true};
  }

  if (is_fence_delimiter(content)) {
    const std::string tag = fence_lang_tag(content);
    std::string label = tag.empty() ? "· code" : "· code · " + tag;
    return {with_indent(indent, theme, {Span(std::move(label), fg(theme.muted).dim())}), true};
  }

  const std::string_view shell = utf8::trim_start(rest);
  // Also catches the lines densify_shell_fences writes. Tested on `rest` because the trailing trim
  // would cut a bare "$ " to "$".
  if (shell.starts_with("$ ")) {
    return {with_indent(indent, theme,
                        {Span("$ ", fg(theme.dim).bold()), Span(std::string(shell.substr(2)), fg(theme.fg_secondary))}),
            false};
  }

  // Has to precede the list test, since "* * *" also starts with "* ". The span holds `line`
  // itself, indent included.
  if (is_horizontal_rule(content)) return {Line(Span(std::string(line), fg(theme.dim))), false};
  // Tried before tables because a tree line can also begin with a bar, as "|-- src" does.
  if (is_directory_tree_line(content)) return {style_directory_tree_line(indent, content, theme), false};
  if (is_table_row(content)) return {style_table_line(indent, content, theme), false};

  const Style text = fg(theme.fg);
  if (const auto heading = parse_heading(content)) {
    // Levels 1 and 2 take the main text colour and deeper ones the secondary; the marks themselves
    // are not shown.
    const Style base = (heading->level <= 2 ? text : fg(theme.fg_secondary)).bold();
    return {with_indent(indent, theme, style_inline(heading->text, base, theme)), false};
  }
  // A quote line with no text arrives here as ">" because its trailing space was trimmed, so the
  // "> " test below would miss it.
  if (content == ">") return {Line(Span(std::string(line), fg(theme.dim))), false};
  if (content.starts_with("> ")) {
    std::vector<Span> spans{Span("│ ", fg(theme.accent_alt))};
    append(spans, style_inline(content.substr(2), text, theme));
    return {with_indent(indent, theme, std::move(spans)), false};
  }
  // An empty item has been trimmed to "-" and falls through to plain text.
  if (const auto item = strip_ul(content)) {
    std::vector<Span> spans{Span("• ", fg(theme.accent_alt))};
    append(spans, style_inline(*item, text, theme));
    return {with_indent(indent, theme, std::move(spans)), false};
  }
  if (const auto item = strip_ol(content)) {
    // Numbers as written: lists are not renumbered.
    std::vector<Span> spans{Span(std::string(item->number) + ". ", fg(theme.accent_alt))};
    append(spans, style_inline(item->rest, text, theme));
    return {with_indent(indent, theme, std::move(spans)), false};
  }
  if (const auto task = strip_task(content)) {
    std::vector<Span> spans{task->checked ? Span("☑ ", fg(theme.ok)) : Span("☐ ", fg(theme.muted))};
    append(spans, style_inline(task->rest, fg(theme.detail), theme));
    return {with_indent(indent, theme, std::move(spans)), false};
  }
  return {with_indent(indent, theme, style_inline(rest, text, theme)), false};
}

std::string densify_shell_fences(std::string_view text) {
  std::vector<std::string_view> pieces;
  // Pushes at least one piece, even for an empty text, so back() below is valid. "a\nb\n" gives
  // "a", "b" and an empty piece.
  for (std::size_t start = 0;;) {
    const std::size_t nl = text.find('\n', start);
    pieces.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // The empty piece after a final line feed only restores that feed: it is no
  // line of an unclosed block.
  const bool trailing_feed = pieces.size() > 1 && pieces.back().empty();
  const std::size_t n = pieces.size() - (trailing_feed ? 1 : 0);

  std::vector<std::string> out;
  // One extra slot is enough: only a block that never closes gains a line, and it runs to the end
  // of the text.
  out.reserve(pieces.size() + 1);
  for (std::size_t i = 0; i < n;) {
    const std::string_view opener = pieces[i];
    if (!is_fence_delimiter(opener)) {
      out.emplace_back(opener);
      ++i;
      continue;
    }
    const std::string tag = fence_lang_tag(opener);
    // The opener's indent is reused for the prompt lines and for the closing fence.
    const std::string indent(opener.substr(0, opener.size() - utf8::trim_start(opener).size()));
    std::vector<std::string_view> body;
    std::size_t j = i + 1;
    while (j < n && !is_fence_delimiter(pieces[j])) body.push_back(pieces[j++]);
    // Without a closing fence j stops at n, the body is everything left and the loop ends. Such a
    // block can still become prompt lines.
    i = j < n ? j + 1 : j;  // the closing fence is consumed

    if (densifies(tag, body)) {
      // Each line's own indent gives way to the opener's: "```sh", "  git status", "```" becomes
      // the one line "$ git status".
      for (std::string_view line : body) out.push_back(indent + "$ " + std::string(utf8::trim(line)));
    } else {
      out.emplace_back(opener);
      out.insert(out.end(), body.begin(), body.end());
      // Backticks also close a block opened with tildes, because is_fence_delimiter accepts either
      // when the line is styled.
      out.push_back(indent + "```");
    }
  }
  // The empty last entry makes the join below end in a line feed, so "a\n" comes back as "a\n".
  if (trailing_feed) out.emplace_back();

  std::string joined;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += out[i];
  }
  return joined;
}

}  // namespace markdown
