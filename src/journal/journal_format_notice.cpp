// Cleaning of prompt and notice texts before they are stored or drawn.

#include <cstdint>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

constexpr std::string_view kPromptGlyph = "❯";

// Trims first, so exactly one space follows the glyph; blank text leaves the bare glyph without a
// trailing space.
std::string prefixed(std::string_view rest) {
  rest = utf8::trim_start(rest);
  std::string out(kPromptGlyph);
  if (!rest.empty()) {
    out.push_back(' ');
    out.append(rest);
  }
  return out;
}

// Removes open..close spans, at most `max_passes` of them; an unclosed one
// cuts the text.
void remove_spans(std::string& s, std::string_view open, std::string_view close, std::size_t max_passes) {
  for (std::size_t pass = 0; pass < max_passes; ++pass) {
    const std::size_t start = s.find(open);
    if (start == std::string::npos) return;
    // The first closing mark after the opening one ends the span, so with nested spans the outer
    // tail stays in the text.
    const std::size_t end = s.find(close, start);
    if (end == std::string::npos) {
      s.erase(start);
      return;
    }
    s.erase(start, end + close.size() - start);
  }
}

bool is_blank(std::string_view line) { return utf8::trim(line).empty(); }

}  // namespace

std::string with_user_prompt_prefix(std::string_view text) {
  const std::string_view s = utf8::trim_start(text);
  if (s.empty()) return std::string(kPromptGlyph);
  // Text that already carries a mark is kept, so prefixing twice changes nothing. This must
  // precede the single '>' test, which would otherwise strip ">>"; "> ls" does reach that test and
  // becomes "❯ ls".
  if (strings::starts_with_any(s, {kPromptGlyph, "!", "$", ">>"})) return std::string(s);
  if (s.starts_with(')')) return prefixed(strings::strip_prefix_run(s, ")"));
  if (s.starts_with('>')) return prefixed(strings::strip_prefix_run(s, ">"));
  return prefixed(s);
}

std::string strip_system_reminders(std::string_view input) {
  std::string s(input);
  // Reminders are limited to 16 passes, so a seventeenth would stay; the wrappers below are
  // removed until none is left. Each pass erases at least an opening mark, so that loop ends too.
  remove_spans(s, "<system-reminder>", "</system-reminder>", 16);
  constexpr std::string_view kWrappers[][2] = {
      {"<local-command-caveat>", "</local-command-caveat>"},
      {"<command-name>", "</command-name>"},
      {"<command-message>", "</command-message>"},
      {"<permissions instructions>", "</permissions instructions>"},
  };
  for (const auto& pair : kWrappers) remove_spans(s, pair[0], pair[1], SIZE_MAX);

  std::string out;
  // Collapses runs of blank lines: the first blank after text adds one line feed and clears the
  // flag, further blanks add nothing. "a", two blanks, "b" becomes "a\n\nb". Blanks before the
  // first text are dropped.
  bool after_text = false;
  for (std::string_view line : strings::split_lines(s)) {
    if (!is_blank(line)) {
      if (!out.empty()) out.push_back('\n');
      out.append(utf8::trim_end(line));
      after_text = true;
    } else if (after_text) {
      if (!out.empty()) out.push_back('\n');
      after_text = false;
    }
  }
  return std::string(utf8::trim(out));
}

// Also true for empty or blank text, since nothing remains of it either.
bool is_system_reminder_only(std::string_view text) { return strip_system_reminders(text).empty(); }

NoticePaint normalize_system_notice_paint(std::string_view input, bool error) {
  NoticePaint paint;
  const std::string_view t = utf8::trim(input);
  // A paint with neither title nor body is the answer for a notice that has nothing to show; the
  // failed-turn notice that mentions an outcome gets the same.
  if (t.empty()) return paint;
  const std::string lower = utf8::ascii_lower(t);
  if (lower.starts_with("turn failed") && strings::contains(lower, "outcome")) return paint;

  std::string_view first;
  bool have_first = false;
  std::string rest;
  // The first non-blank line becomes the title and the others, trimmed and without blank lines,
  // the body. `first` is a view into `input`, so it is copied into head_line before being altered.
  for (std::string_view line : strings::split_lines(t)) {
    line = utf8::trim(line);
    if (line.empty()) continue;
    if (!have_first) {
      first = line;
      have_first = true;
    } else {
      if (!rest.empty()) rest.push_back('\n');
      rest.append(line);
    }
  }
  std::string head_line(first);
  // A bare "unknown" says nothing to the reader: an error gets a generic title, other notices an
  // empty one. The body is still shown in that case, and the paint is empty only if there is no
  // body either.
  if (strings::equals_any(utf8::ascii_lower(utf8::trim(first)), {"unknown", "⚠unknown", "⚠ unknown"}))
    head_line = error ? "request failed" : "";
  if (head_line.empty() && rest.empty()) return paint;

  std::string head = selection::truncate_to_display_width(head_line, 88);
  // The mark is added after the cut to 88 columns, so a marked title can be wider than that. A
  // title that brings its own mark does not get a second one.
  if (error && !strings::starts_with_any(head, {"⚠", "●", "◇"})) head = "● " + head;
  paint.title = std::move(head);
  paint.body = std::move(rest);
  return paint;
}

// No value means the block is not such a handoff; an empty vector means it is one, but without a
// known heading.
std::optional<std::vector<std::string>> compact_foreign_handoff_lines(const model::Block& block) {
  if (block.id.size() <= 6 || !block.id.starts_with("absorb-") || block.kind != model::BlockKind::System)
    return std::nullopt;
  const std::initializer_list<std::string_view> kPlain = {
      "Goal & last user request", "Current workspace (differs from session end if dirty)", "Safest next step"};
  const std::initializer_list<std::string_view> kFolded = {"What the session delivered (from transcript tail)",
                                                           "Open / suggested next"};
  std::vector<std::string> out;
  // Lines are kept only below a plain heading. Text before the first heading and below a folded
  // one is dropped: "Safest next step" followed by "run tests" yields both lines, the second
  // indented by two more spaces.
  bool in_plain_section = false;
  for (std::string_view raw : strings::split_lines(block.body)) {
    const std::string_view line = utf8::trim(raw);
    if (line.empty() || line == "───") continue;
    if (strings::equals_any(line, kPlain)) {
      out.push_back("    " + std::string(line));
      in_plain_section = true;
    } else if (strings::equals_any(line, kFolded)) {
      out.push_back("    ◇ " + std::string(line) + " ›");
      in_plain_section = false;
    } else if (in_plain_section) {
      out.push_back("      " + std::string(line));
    }
  }
  return out;
}

}  // namespace journal_format
