// Recap texts: the markdown-free restatement of the last answer that a
// clean, long or file-changing turn leaves under its tool rows.

#include <algorithm>
#include <optional>

#include "a2p/a2p_outcome.hpp"
#include "a2p/a2p_outcome_parts.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"

namespace a2p_outcome {
namespace {

using strings::contains;
using strings::contains_any;

// Letters, digits and ideographs outside ASCII. Punctuation, symbols,
// marks, arrows, box drawing, emoji and format characters are not.
bool is_word_char_beyond_ascii(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  // The bounds are inclusive, and a character beyond ASCII that falls in no range counts as a word
  // character. U+4E2D is in none and passes, while U+3002 falls in 0x3000 to 0x3004 and doesn't.
  static constexpr Range kNotWord[] = {
      {0x80, 0xA9},     {0xAB, 0xB1},     {0xB4, 0xB4},       {0xB6, 0xB8},        {0xBB, 0xBB},     {0xBF, 0xBF},
      {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2C2, 0x2C5},     {0x2D2, 0x2DF},      {0x300, 0x36F},   {0x2000, 0x206F},
      {0x20A0, 0x20FF}, {0x2190, 0x245F}, {0x2500, 0x2775},   {0x2794, 0x2BFF},    {0x2E00, 0x2E7F}, {0x3000, 0x3004},
      {0x3008, 0x3020}, {0x3030, 0x3030}, {0x3036, 0x3037},   {0x303D, 0x303F},    {0x30FB, 0x30FB}, {0xD800, 0xF8FF},
      {0xFE00, 0xFE0F}, {0xFE10, 0xFE6F}, {0xFEFF, 0xFEFF},   {0xFF01, 0xFF0F},    {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40},
      {0xFF5B, 0xFF65}, {0xFFE0, 0xFFFF}, {0x1F000, 0x1FAFF}, {0xE0000, 0x10FFFF},
  };
  // ASCII is refused outright, letters included, so callers test it separately with
  // is_ascii_alnum.
  if (c < 0x80) return false;
  return std::none_of(std::begin(kNotWord), std::end(kNotWord), [c](Range r) { return c >= r.lo && c <= r.hi; });
}

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_punctuation(char32_t c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F && !is_ascii_alnum(c);
  // Beyond ASCII, whatever is neither a word character nor white space counts as punctuation, so
  // an emoji or a full-width comma beside a marker run acts like an ASCII comma.
  return !is_word_char_beyond_ascii(c) && !utf8::is_white_space(c);
}

// The character that ends just before byte `at`, or none at the start.
std::optional<char32_t> char_before(std::string_view s, std::size_t at) {
  if (at == 0) return std::nullopt;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so the whole character
  // is decoded and not its last byte.
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return utf8::decode(s, start);
}

std::optional<char32_t> char_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return std::nullopt;
  return utf8::decode(s, at);
}

// One run of emphasis markers: its bytes, whether it may open or close an
// emphasis, and whether it found its partner.
struct MarkerRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool underscore = false;  // made of "_" only
  bool can_open = false;
  bool can_close = false;
  bool matched = false;
};

// Drops the emphasis marker runs that pair up as opener and closer by the
// flanking rules of markdown; `literal` marks bytes of code spans.
std::string drop_emphasis(const std::string& s, const std::vector<bool>& literal) {
  // Works in three passes: collect the runs with what they may do, pair them, then copy the text
  // without the paired ones. `literal` must hold one entry per byte of `s`.
  std::vector<MarkerRun> runs;
  for (std::size_t i = 0; i < s.size();) {
    if (literal[i] || (s[i] != '*' && s[i] != '_')) {
      ++i;
      continue;
    }
    MarkerRun r;
    r.begin = i;
    r.underscore = true;
    // Stars and underscores side by side form one run, and a single star takes it out of the
    // stricter underscore rules. The run stops at a code byte, so a star from a code span doesn't
    // join it.
    for (; i < s.size() && !literal[i] && (s[i] == '*' || s[i] == '_'); ++i)
      if (s[i] == '*') r.underscore = false;
    r.end = i;
    const auto before = char_before(s, r.begin);
    const auto after = char_at(s, r.end);
    // Both ends of the text count as white space, which lets a marker open at the very start and
    // close at the very end.
    const bool space_before = !before || utf8::is_white_space(*before);
    const bool space_after = !after || utf8::is_white_space(*after);
    const bool punct_before = before && is_punctuation(*before);
    const bool punct_after = after && is_punctuation(*after);
    // A run leans left when text follows it and right when text precedes it. In "2 * 3" it has
    // spaces on both sides and does neither, so it stays. In "*.py" it may open, but no closer
    // follows, so it stays too.
    const bool left = !space_after && (!punct_after || space_before || punct_before);
    const bool right = !space_before && (!punct_before || space_after || punct_after);
    if (r.underscore) {
      // An underscore inside a word leans both ways with no punctuation around it, so in
      // "snake_case" it may neither open nor close.
      r.can_open = left && (!right || punct_before);
      r.can_close = right && (!left || punct_after);
    } else {
      r.can_open = left;
      r.can_close = right;
    }
    runs.push_back(r);
  }

  std::vector<std::size_t> openers;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    MarkerRun& r = runs[k];
    if (r.can_close) {
      // Searches from the newest opener back for one of the same kind. The lengths of the runs
      // aren't compared; a pair is removed whole.
      auto it = std::find_if(openers.rbegin(), openers.rend(),
                             [&](std::size_t o) { return runs[o].underscore == r.underscore; });
      if (it != openers.rend()) {
        runs[*it].matched = r.matched = true;
        // The reverse iterator's base lies one past its element, hence the next(). The erase takes
        // the matched opener and the later ones, which would otherwise pair across the emphasis
        // just closed.
        openers.erase(std::next(it).base(), openers.end());
        continue;
      }
    }
    // Reached also by a run that could close but found no partner, which may then serve as an
    // opener.
    if (r.can_open) openers.push_back(k);
  }

  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  for (const MarkerRun& r : runs) {
    // `at` doesn't move for an unpaired run, so its bytes are copied with the text around it.
    if (!r.matched) continue;
    out.append(s, at, r.begin - at);
    at = r.end;
  }
  out.append(s, at);
  return out;
}

// A leading list mark ("- ", "* ", "· ", "• ", "+ ", "3. ", "3) ") removed.
std::string_view strip_list_marker(std::string_view line) {
  line = utf8::trim_start(line);
  for (std::string_view mark : {"- ", "* ", "· ", "• ", "+ "})
    if (line.starts_with(mark)) return utf8::trim_start(line.substr(mark.size()));
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  const std::string_view rest = line.substr(digits);
  // The space after the dot or bracket is required: "3. Run" loses its number while "3.5 s" keeps
  // it.
  if (digits > 0 && (rest.starts_with(". ") || rest.starts_with(") "))) return utf8::trim_start(rest.substr(2));
  return line;
}

// The overlap form of a text with its list marks dropped line by line, so a
// bulleted answer compares equal to its "· " recap.
std::string overlap_form(std::string_view text) {
  std::string joined;
  for (std::string_view line : strings::split_lines(text)) {
    joined.append(strip_list_marker(line));
    // The line break keeps the last word of one line apart from the first of the next;
    // normalize_for_overlap turns it into a space.
    joined.push_back('\n');
  }
  return normalize_for_overlap(joined);
}

std::size_t non_empty_lines(std::string_view text) {
  const auto lines = strings::split_lines(text);
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](std::string_view l) { return !utf8::trim(l).empty(); }));
}

// Looked for in the opening of the answer both as written and lowered, so "Disk-Verified" is found
// as well.
constexpr std::string_view kOwnRecapMarks[] = {
    "复盘完成", "复盘结论", "复盘 +",   "复盘+",    "本轮做了什么", "本轮完成",      "本轮交付完成",  "本轮交付",
    "交付完成", "回顾完成", "回顾结论", "本轮小结", "阶段小结",     "disk-verified", "disk verified",
};
// Compared with lowered text, so an entry with a capital would not match. Despite the name, a
// match anywhere in the first 480 characters counts, not just at the start.
constexpr std::string_view kOwnRecapLeads[] = {
    "recap:",        "retrospective", "what i did",        "what we did", "this turn:", "summary of this turn",
    "turn complete", "wrap-up:",      "delivery complete", "delivered:",  "shipped:",
};

bool contains_any_of(std::string_view s, std::span<const std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [s](std::string_view n) { return contains(s, n); });
}

// The recap of an answer, or none when the answer carries its own recap,
// is already laid out in sections, or would only be repeated.
std::optional<std::string> build_recap(std::string_view body) {
  // An answer's own recap is looked for in its first 480 characters, whereas the section tests
  // below read the whole body.
  const std::string_view head = utf8::first_chars(body, 480);
  const std::string lead = utf8::lower(head);
  const std::string low = utf8::lower(body);
  if (contains_any_of(head, kOwnRecapMarks) || contains_any_of(lead, kOwnRecapMarks)) return std::nullopt;
  if (contains_any_of(lead, kOwnRecapLeads)) return std::nullopt;

  const bool changed = contains_any(low, {"实际改动", "本轮做了", "做了什么", "what changed", "changes:"}) ||
                       section_lead_contains(body, {"改动", "changes", "files changed", "file changes"});
  const bool verified = contains_any(low, {"验证证据", "验证结果", "verification", "evidence"}) ||
                        section_lead_contains(body, {"验证", "verify", "checks", "tests"});
  const bool next = contains_any(low, {"下一步", "next step", "next:", "建议下一步", "会话累计", "remaining"}) ||
                    section_lead_contains(body, {"下一步", "next", "todo"});
  const bool conclusion = contains_any(low, {"结论", "conclusion", "status:", "当前状态", "会话累计落地"});
  // An answer that tells what changed and also how it was checked or what comes next is already a
  // summary. The rule after it covers a conclusion with a next step, but lets answers of up to
  // four lines go on.
  if (changed && (verified || next)) return std::nullopt;
  if (next && conclusion && strings::line_count(body) > 4) return std::nullopt;

  std::vector<std::string> lines;
  std::size_t total = 0;
  std::size_t shown = 0;
  bool fence = false;
  for (std::string_view line : strings::split_lines(body)) {
    const std::string_view start = utf8::trim_start(line);
    // Fenced code stays out of the recap together with its fence lines. Either fence mark toggles
    // the state, and a fence left open drops the rest of the answer.
    if ((start.starts_with("```") || start.starts_with("~~~")) && line.size() > 2) {
      fence = !fence;
      continue;
    }
    if (fence) continue;
    std::string_view t = utf8::trim(line);
    if (t.empty()) {
      // A run of blank lines shrinks to one separator, and none is placed before the first text.
      if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
      continue;
    }
    std::string item(t);
    for (std::string_view mark : {"- ", "* ", "• ", "+ "})
      if (t.starts_with(mark)) {
        item = "· " + std::string(utf8::trim(t.substr(mark.size())));
        break;
      }
    std::size_t digits = 0;
    while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
    // A numbered item becomes a "· " item like the bullets: "3. Run tests" gives "· Run tests". An
    // item already turned into "· " has no leading digits and passes by. The new string is
    // complete before it replaces `item`, so the view into the old one stays valid while it is
    // read.
    if (digits > 0 && std::string_view(item).substr(digits).starts_with(". "))
      item = "· " + std::string(utf8::trim(std::string_view(item).substr(digits + 2)));
    std::string plain = strip_markdown_for_recap(item);
    // A line that held nothing but markup, such as a pair of backticks, leaves nothing to show.
    if (plain.empty()) continue;
    const std::size_t chars = utf8::char_count(plain);
    // Stops before a line that would pass 1600 characters: at a total of 1500, a line of 100 fits
    // and one of 101 ends the recap. The first line is taken whatever its length, and the 1 added
    // below accounts for the line break.
    if (total + chars > 1600 && !lines.empty()) break;
    lines.push_back(std::move(plain));
    total += chars + 1;
    // Ends after the twentieth line with text; blank separators aren't counted.
    if (++shown > 19) break;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string recap;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) recap.push_back('\n');
    recap += lines[i];
  }
  // Drops recaps too short to be worth a block, and also the empty one left when the answer was
  // all code.
  if (utf8::char_count(recap) < 32) return std::nullopt;

  const std::string a = overlap_form(body);
  const std::string r = overlap_form(recap);
  if (!a.empty() && !r.empty()) {
    // Both sides had their list marks and punctuation removed, so a plain answer equals its recap
    // here and gets none. Containment also catches a recap that is merely the start of a longer
    // plain answer.
    if (a == r || contains(a, r) || contains(r, a)) return std::nullopt;
    if (utf8::char_count(body) >= 280 && non_empty_lines(body) >= 4) {
      const auto words = strings::split_white_space(r);
      if (words.size() >= 12) {
        const auto inside =
            std::count_if(words.begin(), words.end(), [&a](std::string_view w) { return contains(a, w); });
        // For longer answers, a recap whose words occur in the answer at a rate of 78% or more
        // adds nothing. Of 20 words, 16 inside give 1600 against 1560 and drop it, while 15 give
        // 1500 and keep it. The share is compared in whole numbers to avoid fractions.
        if (static_cast<std::size_t>(inside) * 100 >= words.size() * 78) return std::nullopt;
      }
    }
  }
  return recap;
}

}  // namespace

// Code spans and links are resolved first, while each byte is noted as code or prose; emphasis is
// then removed from the prose alone. Collapsing white space has to come last, since it shifts the
// bytes the notes refer to.
std::string strip_markdown_for_recap(std::string_view text) {
  std::string s;
  std::vector<bool> literal;
  s.reserve(text.size());
  literal.reserve(text.size());
  // Text and flags grow together through this one helper, which keeps them equal in length as
  // drop_emphasis needs.
  auto copy = [&](std::string_view piece, bool lit) {
    s.append(piece);
    literal.insert(literal.end(), piece.size(), lit);
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '`') {
      const std::size_t close = text.find('`', i + 1);
      if (close == std::string_view::npos) {
        copy(text.substr(i + 1), true);
        break;
      }
      // The backticks go but the content is marked as code, so the stars of `a*b*` survive the
      // emphasis pass.
      copy(text.substr(i + 1, close - i - 1), true);
      i = close + 1;
      continue;
    }
    if (c == '[') {
      const std::size_t close = text.find(']', i + 1);
      // A link needs "(" right after "]", so "[x] done" keeps its brackets. For a full link the
      // label alone is copied, as prose, so emphasis inside it is still removed.
      if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
        const std::size_t paren = text.find(')', close + 2);
        if (paren != std::string_view::npos) {
          copy(text.substr(i + 1, close - i - 1), false);
          i = paren + 1;
          continue;
        }
      }
    }
    // Copying byte by byte keeps UTF-8 intact, because the ASCII marks tested above can't occur
    // inside a longer sequence.
    copy(text.substr(i, 1), false);
    ++i;
  }
  return strings::collapse_white_space(drop_emphasis(s, literal));
}

std::string normalize_for_overlap(std::string_view text) {
  std::string mapped;
  mapped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // decode moves `i` past the character it read; the loop has no other step.
    const char32_t c = utf8::decode(text, i);
    if (c >= 'A' && c <= 'Z')
      mapped.push_back(static_cast<char>(c + 32));
    else if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '/' || c == '_')
      mapped.push_back(static_cast<char>(c));
    else if (is_word_char_beyond_ascii(c))
      utf8::append(mapped, c);
    else
      mapped.push_back(' ');
  }
  return strings::collapse_white_space(mapped);
}

bool section_lead_contains(std::string_view text, std::span<const std::string_view> needles) {
  std::vector<std::string> lowered;
  lowered.reserve(needles.size());
  for (std::string_view n : needles) lowered.push_back(utf8::lower(n));

  std::size_t seen = 0;
  for (std::string_view line : strings::split_lines(text)) {
    // Blank lines count towards the 60 as well.
    if (seen++ == 60) break;
    std::string_view lead = utf8::trim(line);
    // A line made entirely of these marks gives npos, and the minimum then empties the lead
    // instead of cutting past its end.
    lead.remove_prefix(std::min(lead.size(), lead.find_first_not_of(" #*->")));
    // The bullet takes several bytes and can't be part of the character set above, so it is
    // removed here, along with marks that follow it, as in "• - Next".
    while (lead.starts_with("•")) {
      lead.remove_prefix(std::string_view("•").size());
      lead.remove_prefix(std::min(lead.size(), lead.find_first_not_of(" #*->")));
    }
    const std::string l = utf8::lower(utf8::trim(lead));
    if (l.empty()) continue;
    const std::string_view head = utf8::first_chars(l, 24);
    for (const std::string& n : lowered) {
      if (l == n || head.starts_with(n)) return true;
      if (!l.starts_with(n)) continue;
      const std::string_view after = std::string_view(l).substr(n.size());
      if (strings::starts_with_any(after, {"：", ":", " ·", "·", " "})) return true;
    }
  }
  return false;
}

std::vector<std::string> format_recap_display_lines(std::string_view text, std::size_t width, std::size_t max_lines) {
  // The lower bounds also hold for a width or limit of 0: each pass of the wrapping loop then has
  // room to take text and shorten the rest.
  const std::size_t w = std::max<std::size_t>(width, 32);
  const std::size_t m = std::max<std::size_t>(max_lines, 2);
  // Lines are stripped as the recap reaches them: the text past its last
  // line costs no more than finding the line breaks.
  const std::vector<std::string_view> lines = strings::split_lines(text);
  const auto paragraph = [&](std::size_t k) { return strip_markdown_for_recap(utf8::trim_end(lines[k])); };
  const std::size_t n = lines.size();

  std::vector<std::string> out;
  std::optional<std::size_t> more;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string stripped = paragraph(k);
    std::string_view rest = stripped;
    // A blank line is kept as a separator after some output and while there is room; trailing ones
    // are removed at the end.
    if (rest.empty() && !out.empty() && out.size() < m) out.emplace_back();
    while (!rest.empty()) {
      if (out.size() >= m) {
        // The limit fell inside this paragraph, so the paragraph itself counts as left over: with
        // 5 lines, a cut at k = 2 gives 3 more.
        more = n - k;
        break;
      }
      // The head is the paragraph's own prefix: its bytes are what the line took.
      const std::string head = selection::take_by_display_width(rest, w).first;
      rest.remove_prefix(head.size());
      out.emplace_back(utf8::trim_end(head));
    }
    if (out.size() >= m) {
      // The marker promises more text, so it needs a later line that has some.
      bool text_left = false;
      for (std::size_t j = k + 1; j < n && !text_left; ++j) text_left = !paragraph(j).empty();
      // Here the paragraph ended just at the limit and isn't counted: with 5 lines and k = 2, 2
      // are left. The count takes in blank lines too, and a count already set by a cut inside the
      // paragraph is kept.
      if (!more && text_left) more = n - k - 1;
      break;
    }
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  // Comes on top of the limit, so the result can hold max_lines + 1 entries.
  if (more) out.push_back("  … +" + std::to_string(*more) + " more");
  return out;
}

void push_recap_if_useful(model::AppModel& m) {
  const model::BlockList& blocks = m.blocks;
  if (blocks.empty()) return;
  const model::Block& last = blocks.back();
  // Keeps a repeated call from stacking a second recap. Titles in both languages are tested, as
  // the block's title depends on the locale when it was made.
  if (last.id.starts_with("recap-") || contains_any(last.title, {"Recap", "回顾"})) return;
  // Searches from the newest block back and passes over answers without text.
  const auto answer = std::find_if(blocks.rbegin(), blocks.rend(), [](const model::Block& b) {
    return b.kind == model::BlockKind::Assistant && !utf8::trim(b.body).empty();
  });
  if (answer == blocks.rend()) return;
  // An answer of an earlier turn already got its recap then.
  if (std::any_of(blocks.rbegin(), answer, [](const model::Block& b) { return b.id.starts_with("recap-"); })) return;
  std::optional<std::string> recap = build_recap(utf8::trim(answer->body));
  if (!recap) return;

  model::Block b;
  // The "recap-" prefix is what the two tests above recognise, so it must change together with
  // them. The number is the block count before the push.
  b.id = "recap-" + std::to_string(m.blocks.size());
  b.title = model::locale_is_zh(m.locale) ? "◆ 回顾" : "◆ Recap";
  b.body = std::move(*recap);
  b.collapsed = false;
  b.state = 1;
  b.kind = model::BlockKind::System;
  b.tier = 1;
  // The recap owns its text by now, so nothing borrowed from the list is read once the push has
  // changed it.
  m.push_block(std::move(b));
}

}  // namespace a2p_outcome
