// Painting the permission surface: the geometry of the box, then the lines of
// the tool, elicitation (form or URL) or question layout. Every outside text
// reaches the cells through the buffer's control-character filter, behind the
// quote mark that tells it from the box's own rows. Only the rows of the
// request's text that the box shows become lines, so a frame costs what it
// shows; nothing is kept between frames but what the frame showed of it.

#include "permission/permission_draw.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "config/theme_quantize.hpp"
#include "model/model.hpp"
#include "permission/command_rows.hpp"
#include "permission/text_rows.hpp"
#include "permission/key_line.hpp"
#include "permission/permission.hpp"
#include "permission/url_request.hpp"
#include "screen/layout_metrics.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/paragraph.hpp"

namespace permission {
namespace {

using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

constexpr std::size_t kFormWindow = 8;
constexpr std::size_t kShownOptions = 8;
constexpr std::size_t kReviewedQuestions = 6;

std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }
std::size_t width_of(std::string_view s) { return selection::str_display_width(s); }
std::string cut(std::string_view s, std::size_t columns) { return selection::truncate_to_display_width(s, columns); }
std::string one_line(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Colors {
  theme::Theme t = theme::theme();
  // The question layout's own accent, the same in every theme.
  termui::Color accent = theme_quantize::quantize(termui::Color::rgb(0x7D, 0xB8, 0xFF));

  Style fg(std::size_t entry) const { return Style{}.with_fg(t.slot(entry)); }
  Style bright() const { return Style{}.with_fg(accent).bold(); }
  // Outside text sits on the screen's own ground behind a mark of its own.
  termui::Color quote_ground() const { return t.slot(0); }
  Style quote_mark() const { return Style{}.with_fg(t.slot(4)).with_bg(quote_ground()); }
};

// One row: a line feed in outside text reads as a space, not as nothing.
Line text_line(std::string text, Style s) { return Line(Span(one_line(text), s)); }

// A row of outside text: after `lead`, a mark and a ground of its own, so
// nothing in it can pass for the box's rows, cursor marks or key line.
Line quoted(std::vector<Span> text, const Colors& c, std::size_t inside, std::string_view lead = " ") {
  std::vector<Span> spans{Span(std::string(lead)), Span("┃ ", c.quote_mark())};
  std::size_t used = width_of(lead) + 2;
  for (Span& span : text) {
    used += width_of(span.content);
    span.style = span.style.with_bg(c.quote_ground());
    spans.push_back(std::move(span));
  }
  // The ground runs to one column short of the frame.
  if (used + 1 < inside) spans.emplace_back(std::string(inside - 1 - used, ' '), Style{}.with_bg(c.quote_ground()));
  return Line(std::move(spans));
}

// A run of `n` blank rows, after `lead`.
Line blank_run_line(std::size_t n, const Colors& c, std::string_view lead = " ") {
  return text_line(std::string(lead) + "⋯ " + std::to_string(n) + " blank lines", c.fg(7));
}

// One row of the request's text: quoted, a command coloured as a shell line.
Line text_row_line(const TextRow& row, bool command, Style style, const Colors& c, std::size_t inside,
                   std::string_view lead = " ") {
  if (row.blank > 0) return blank_run_line(row.blank, c, lead);
  if (command) return quoted(highlight_command_row(row.text), c, inside, lead);
  return quoted({Span(row.text, style)}, c, inside, lead);
}

// Outside text that the box's own rows hold (a heading, a description) as
// quoted rows, up to `bound` of them; false when it runs past them.
bool push_quoted(std::vector<Line>& lines, std::string_view text, std::size_t width, Style style, const Colors& c,
                 std::size_t inside, std::size_t bound, std::string_view lead = " ") {
  const TextRows t = text_rows(text, width, Break::AtSpace, bound);
  for (const TextRow& row : t.rows) lines.push_back(text_row_line(row, false, style, c, inside, lead));
  return t.lines_past == 0;
}

// Why a request can be denied but not approved.
constexpr std::string_view kTooLong = "too long to show whole here · it can only be denied";
constexpr std::string_view kNoRoom = "too little room to show it · enlarge the terminal, or deny it";

// The request's own text (a command, question or message), in rows.
struct Text {
  TextRows rows;
  bool command = false;
  Style style;
  // Rows with the one that counts the lines past the bound.
  std::size_t total() const { return rows.rows.size() + (rows.lines_past > 0 ? 1 : 0); }
};

// What the key line says: whether the text is cut, and why nothing can be
// approved (empty when it can).
struct Keys {
  bool cut = false;
  std::string_view refused;
  bool operator==(const Keys&) const = default;
};

// What the box holds: its lines, frame colour, title and desired height.
struct Surface {
  std::vector<Line> lines;
  // The request's text goes in before line `text_at`. Above it is the
  // heading; below it the rows and the key line, which always stay.
  std::size_t text_at = 0;
  // Lines of padding (separators, empty rows): they give way first.
  std::vector<std::size_t> pads;
  // False when a label, description or URL runs past what the box holds.
  bool rows_whole = true;
  // Lines that are choice rows, and the cursor position each stands for.
  std::vector<std::pair<std::size_t, std::size_t>> choices;
  Line title;
  std::size_t height = 0;
  // URL mode: the line of the first URL row and the URL's bytes shown.
  std::size_t url_first_line = 0;
  std::vector<std::size_t> url_starts;
  std::size_t url_end = 0;

  void pad() {
    pads.push_back(lines.size());
    lines.emplace_back();
  }
};

// The reason nothing can be approved, then the layout's key line.
void push_keys(std::vector<Line>& lines, const model::AppModel& m, const Keys& keys, Line own, const Colors& c) {
  if (!keys.refused.empty()) lines.push_back(text_line(" ⚠ " + std::string(keys.refused), c.fg(13).bold()));
  lines.push_back(key_line(m, std::move(own)));
}

// Tool layout.

Surface tool_surface(const model::AppModel& m, const Colors& c, std::size_t tw, std::size_t S, std::size_t bound,
                     const Keys& keys, const Text& text) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t waiting = m.permission_queue.size();
  const std::size_t inside = sub0(S, 2);
  const std::optional<std::string> intent = tool_intent_line(p);
  // "Always" allows this tool for the rest of the session, as the journal
  // block says; no row invites typing, since the replies carry no text.
  const std::string_view tool = utf8::trim(p.tool);
  const std::string always =
      "Yes, and don't ask again for " + (tool.empty() ? std::string("this tool") : std::string(tool)) + " this session";
  const std::vector<std::string_view> labels = p.always_allow_hint
                                                   ? std::vector<std::string_view>{always, "Yes, proceed", "No, reject"}
                                                   : std::vector<std::string_view>{"Yes, proceed", "No, reject"};
  const std::size_t K = labels.size();

  Surface s;
  s.title = text_line(waiting == 0 ? " permission " : " permission · 1/" + std::to_string(waiting + 1) + " ", c.fg(7));
  s.height = K + 5 + std::max<std::size_t>(text.total(), 1) + (intent ? 1 : 0) + (waiting > 0);

  if (intent || !tool.empty()) {
    push_quoted(s.lines, intent ? *intent : std::string(tool), sub0(inside, 3), c.fg(5).bold(), c, inside, bound);
  } else {
    s.lines.push_back(text_line(" Permission", c.fg(5).bold()));
  }
  s.text_at = s.lines.size();
  if (text.total() == 0) s.lines.push_back(text_line(" (no command detail)", c.fg(7)));
  s.pads.push_back(s.lines.size());
  s.lines.push_back(text_line(" " + repeat("─", std::max<std::size_t>(std::min(tw + 2, sub0(S, 4)), 12)), c.fg(3)));

  const std::size_t selected = std::min(m.permission_cursor, K - 1);
  for (std::size_t k = 0; k < K; ++k) {
    const bool on = k == selected;
    const std::string number = std::to_string(k + 1);
    const std::string mark = on ? "(●)" : "(○)";
    const std::size_t w = width_of(number + " " + mark + " ");
    const std::string label = cut(labels[k], std::max<std::size_t>(sub0(S, w + 3), 8));
    const Style base = on ? Style{}.with_bg(c.t.slot(19)).bold() : Style{};
    std::vector<Span> spans{Span(" " + number + " ", base.with_fg(c.t.slot(15))),
                            Span(mark, base.with_fg(c.t.slot(on ? 5 : 7))), Span(" ", base),
                            Span(label, base.with_fg(c.t.slot(5)))};
    if (on) spans.emplace_back(std::string(sub0(inside, width_of(" " + number + " " + mark + " " + label)), ' '), base);
    s.choices.emplace_back(s.lines.size(), k);
    s.lines.emplace_back(std::move(spans));
  }
  const std::string scroll = keys.cut ? "PgDn/PgUp:scroll | " : "";
  const std::string count = std::to_string(selected + 1) + "/" + std::to_string(K) + ":select | " + scroll;
  // Only the keys that answer: with the text out of reach, the denials.
  const std::string own = !keys.refused.empty() ? " " + scroll + "n · Esc:deny | Ctrl+c:cancel "
                          : p.always_allow_hint ? " " + count + "Ctrl+o:always this session | Ctrl+c:cancel "
                                                : " " + count + "Enter · y:yes · n:no | Ctrl+c:cancel ";
  push_keys(s.lines, m, keys, text_line(own, c.fg(8)), c);
  // The allow-all keys only where they act: on the box.
  if (waiting > 0)
    s.lines.push_back(text_line(" +" + std::to_string(waiting) + " more waiting" +
                                    (m.permission_has_keys && keys.refused.empty() ? " · ! allow-all once · A always-all "
                                                                                    : " "),
                                c.fg(7)));
  return s;
}

// Elicitation layout.

Line elicitation_title(std::size_t waiting, const Colors& c) {
  return text_line(waiting == 0 ? " MCP input " : " MCP input  1/" + std::to_string(waiting + 1) + " ",
                   Style{}.with_fg(c.t.slot(10)).bold());
}

Line choice_row(std::string text, bool on, const Colors& c) {
  return text_line(std::move(text), on ? c.fg(5).with_bg(c.t.slot(2)).bold() : c.fg(5));
}

// Blank is not a value: the row says whether one is needed.
std::string blank_or(const FormField& f, std::string value, bool editing) {
  if (utf8::trim(value).empty() && !editing) return f.required ? "<required>" : "<not set>";
  return value;
}

std::string field_value(const model::AppModel& m, const FormField& f, bool cursor_row) {
  std::string value;
  if (cursor_row && !f.options.empty()) {
    const FormOption& o = f.options[std::min(m.permission_question_index, f.options.size() - 1)];
    if (f.kind == FormFieldKind::MultiChoice) {
      const auto it = m.permission_form_values.find(f.name);
      bool ticked = false;
      if (it != m.permission_form_values.end() && it->second->is_array()) {
        for (const Json& v : *it->second)
          ticked = ticked || (v.is_string() && v.get_ref<const std::string&>() == o.value);
      }
      value = std::string(ticked ? "[x]" : "[ ]") + " " + o.label;
    } else {
      // The value itself, never an option that is not chosen.
      const std::optional<std::size_t> chosen = chosen_form_option(m, f);
      value = chosen ? f.options[*chosen].label : form_field_value_text(m, f);
      return blank_or(f, cut(one_line(value), 42), false) + " · ←→ choose";
    }
  } else {
    value = form_field_value_text(m, f);
  }
  // The caret shows what is being typed.
  return blank_or(f, cut(one_line(value), 42), cursor_row && m.permission_form_editing);
}

void form_rows(const model::AppModel& m, const Colors& c, const Keys& keys, Surface& s) {
  std::vector<Line>& lines = s.lines;
  const std::vector<FormField>& fields = m.pending_permission->form_fields();
  const std::size_t F = fields.size();
  const std::size_t cursor = m.permission_cursor;
  const std::size_t start = cursor < F ? std::min(sub0(cursor, 4), sub0(F, kFormWindow)) : sub0(F, kFormWindow);
  for (std::size_t i = start; i < std::min(start + kFormWindow, F); ++i) {
    const FormField& f = fields[i];
    const bool on = i == cursor;
    std::string row = std::string(" ") + (on ? "▸" : " ") + " " + f.label + (f.required ? " *" : "") + ": " +
                      field_value(m, f, on) + (on && m.permission_form_editing ? "▌" : "");
    if (!f.description.empty()) row += " · " + cut(f.description, 32);
    s.choices.emplace_back(lines.size(), i);
    lines.push_back(choice_row(std::move(row), on, c));
  }
  s.choices.emplace_back(lines.size(), F);
  lines.push_back(choice_row(std::string(" ") + (cursor == F ? "▸" : " ") + " Accept form", cursor == F, c));
  s.choices.emplace_back(lines.size(), F + 1);
  lines.push_back(choice_row(std::string(" ") + (cursor > F ? "▸" : " ") + " Decline", cursor > F, c));
  const std::string scroll = keys.cut ? "PgDn/PgUp scroll   " : "";
  const std::string own = m.permission_form_editing ? " Type value   Enter save   " + scroll + "Esc stop editing "
                          : !keys.refused.empty()   ? " ↑↓ navigate   Enter edit   " + scroll + "Esc cancel "
                                                    : " ↑↓ navigate   Enter edit/toggle/accept   " + scroll + "Esc cancel ";
  push_keys(lines, m, keys, text_line(own, c.fg(7)), c);
}

// URL mode: the site the URL leads to on its own rows, whole; then the URL
// broken over rows with nothing added, as many as the box holds, and a
// note for the rest, which the copy key and a click copy whole.
void url_rows(const model::AppModel& m, const Colors& c, std::size_t S, std::size_t room, const Keys& keys,
              std::size_t message, Surface& s) {
  const std::size_t width = std::max<std::size_t>(sub0(S, 3), 1);
  const std::optional<std::string> url = request_url(*m.pending_permission);
  if (const std::optional<std::string> site = request_site(*m.pending_permission)) {
    constexpr std::string_view kLabel = "Site: ";
    const std::vector<std::size_t> starts = url_row_starts(*site, sub0(width, kLabel.size()));
    for (std::size_t r = 0; r < starts.size(); ++r) {
      const std::size_t end = r + 1 < starts.size() ? starts[r + 1] : site->size();
      s.lines.push_back(text_line(
          " " + std::string(r == 0 ? kLabel : "      ") + site->substr(starts[r], end - starts[r]), c.fg(5).bold()));
    }
  }

  const std::string text = url.value_or("<invalid URL>");
  // The URL is outside text: its rows are quoted.
  const std::vector<std::size_t> starts = url_row_starts(text, std::max<std::size_t>(sub0(width, 2), 1));
  // Rows left inside the frame for the URL after the rows around it; a long
  // message above gives way to the URL, down to three rows.
  const std::size_t around = s.lines.size() + std::min<std::size_t>(message, 3) + 3;
  std::size_t shown = std::max<std::size_t>(sub0(sub0(room, 2), around), 1);
  if (starts.size() > shown) shown = std::max<std::size_t>(shown - 1, 1);
  shown = std::min(shown, starts.size());
  const std::size_t end = shown < starts.size() ? starts[shown] : text.size();

  std::optional<std::pair<std::size_t, std::size_t>> marked;
  if (url && m.permission_url_selection) {
    const UrlSelection& sel = *m.permission_url_selection;
    if (sel.anchor != sel.head) marked = std::minmax(sel.anchor, sel.head);
  }
  const Style plain = c.fg(11);
  s.url_first_line = s.lines.size();
  for (std::size_t r = 0; r < shown; ++r) {
    const std::size_t from = starts[r];
    const std::size_t to = r + 1 < starts.size() ? starts[r + 1] : text.size();
    std::vector<Span> spans;
    // The selected bytes of the row in reverse video.
    const std::size_t a = marked ? std::clamp(marked->first, from, to) : to;
    const std::size_t b = marked ? std::clamp(marked->second, from, to) : to;
    spans.emplace_back(text.substr(from, a - from), plain);
    if (b > a) spans.emplace_back(text.substr(a, b - a), plain.reversed());
    if (to > b) spans.emplace_back(text.substr(b, to - b), plain);
    s.lines.push_back(quoted(std::move(spans), c, sub0(S, 2)));
  }
  if (url) s.url_starts.assign(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(shown));
  s.url_end = end;
  s.rows_whole = end >= text.size();
  if (end < text.size()) {
    s.lines.push_back(text_line(" … " + std::to_string(utf8::char_count(std::string_view(text).substr(end))) +
                                    " more characters · y copies all",
                                c.fg(7)));
  }

  const bool first = m.permission_cursor == 0;
  s.choices.emplace_back(s.lines.size(), 0);
  s.lines.push_back(choice_row(std::string(" ") + (first ? "▸" : " ") + " Accept (open the URL yourself)", first, c));
  s.choices.emplace_back(s.lines.size(), 1);
  s.lines.push_back(choice_row(std::string(" ") + (first ? " " : "▸") + " Decline", !first, c));
  const std::string scroll = keys.cut ? "PgDn/PgUp scroll · " : "";
  push_keys(s.lines, m, keys,
            text_line(keys.refused.empty() ? " Enter choose · y copy URL · " + scroll + "Esc cancel "
                                           : " y copy URL · " + scroll + "Esc cancel ",
                      c.fg(7)),
            c);
  s.height = s.lines.size() + message + 2;
}

Surface elicitation_surface(const model::AppModel& m, const Colors& c, std::size_t S, std::size_t room,
                            std::size_t bound, const Keys& keys, const Text& text) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t inside = sub0(S, 2);
  Surface s;
  s.title = elicitation_title(m.permission_queue.size(), c);
  const Style head = Style{}.with_fg(c.t.slot(10)).bold();
  // The box's own heading: no quote mark, which belongs to outside text.
  s.lines.push_back(text_line(" MCP Input ", head));
  const std::optional<std::string> server = a2p_payload::string_member(*p.input, "serverName");
  if (server) {
    push_quoted(s.lines, one_line(*server), sub0(inside, 3), c.fg(5).bold(), c, inside, bound);
  } else {
    s.lines.push_back(text_line(" MCP server", c.fg(5).bold()));
  }
  s.text_at = s.lines.size();
  s.pad();
  if (p.is_url_elicitation()) {
    url_rows(m, c, S, room, keys, text.total(), s);
  } else {
    form_rows(m, c, keys, s);
    s.height = std::max(std::min(p.form_fields().size(), kFormWindow) + 9, s.lines.size() + text.total() + 2);
  }
  return s;
}

// Question layout.

// The question's text on one line, for the tabs.
std::string tab_text(const std::optional<std::string>& text) {
  std::string out;
  if (text) {
    std::size_t i = 0;
    while (i < text->size()) {
      std::size_t start = i;
      if (utf8::is_white_space(utf8::decode(*text, i))) continue;
      while (i < text->size()) {
        std::size_t next = i;
        if (utf8::is_white_space(utf8::decode(*text, next))) break;
        i = next;
      }
      if (!out.empty()) out += ' ';
      out.append(*text, start, i - start);
    }
  }
  return out.empty() ? std::string("?") : out;
}

// The tab texts cut to share the row, so that the submit tab stays in sight:
// short texts keep their width and give the rest to the long ones; none is
// cut below 8 columns. A tab is its text and four columns; the row has the
// border, a lead and the submit tab.
std::vector<std::string> fitted_tab_texts(std::vector<std::string> texts, std::size_t surface_width) {
  std::size_t room = sub0(surface_width, 2 + 1 + 10 + 4 * texts.size());
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return selection::str_display_width(texts[a]) < selection::str_display_width(texts[b]);
  });
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::string& t = texts[order[k]];
    const std::size_t cols = std::max<std::size_t>(room / (order.size() - k), 8);
    t = cut(t, cols);
    room = sub0(room, selection::str_display_width(t));
  }
  return texts;
}

bool answered(const model::AppModel& m, const std::optional<std::string>& text) {
  return text && m.permission_answers.contains(*text);
}

bool recommended(const QuestionOption& o) {
  return utf8::ascii_lower(o.label).find("recommend") != std::string::npos ||
         utf8::ascii_lower(o.description).find("recommend") != std::string::npos;
}

void answering_rows(const model::AppModel& m, const Colors& c, std::size_t S, std::size_t bound, Surface& s) {
  const PendingPermission& p = *m.pending_permission;
  std::vector<Line>& lines = s.lines;
  const std::optional<Question> q = p.question_at(m.permission_question_index);
  const std::size_t n = q ? q->options.size() : 0;
  const std::size_t cursor = std::min(m.permission_cursor, n);
  const std::size_t inside = sub0(S, 2);
  s.text_at = lines.size();
  s.pad();
  for (std::size_t j = 0; j < std::min(n, kShownOptions); ++j) {
    const QuestionOption& o = q->options[j];
    const std::string tick = !q->multi_select ? "" : m.permission_multi_selected.contains(j) ? "☑ " : "□ ";
    const std::string head = std::string(" ") + (j == cursor ? ">" : " ") + " " + tick + std::to_string(j + 1) + ". ";
    const std::size_t lead = width_of(head);
    // A label goes on behind a mark no option row starts with.
    const std::string more = std::string(sub0(lead, 2), ' ') + "↳ ";
    const Style style = j == cursor || recommended(o) ? c.bright() : c.fg(5);
    const TextRows label = text_rows(o.label, std::max<std::size_t>(sub0(inside, lead + 1), 1), Break::AtSpace, bound);
    for (std::size_t k = 0; k < label.rows.size(); ++k) {
      const TextRow& row = label.rows[k];
      const std::string start = k == 0 ? head : more;
      s.choices.emplace_back(lines.size(), j);
      lines.push_back(row.blank > 0 ? blank_run_line(row.blank, c, start) : text_line(start + row.text, style));
    }
    if (label.rows.empty()) {
      s.choices.emplace_back(lines.size(), j);
      lines.push_back(text_line(head, style));
    }
    s.rows_whole = s.rows_whole && label.lines_past == 0;
    if (!o.description.empty())
      s.rows_whole = push_quoted(lines, o.description, sub0(inside, 8), c.fg(8), c, inside, bound, "     ") && s.rows_whole;
  }
  const std::string& custom = m.permission_custom_answer;
  // The row names the key that opens it: letters typed on it are not taken
  // as its text (digits there pick rows).
  const std::string other = custom.empty() ? std::string("Other · Enter to type")
                                           : cut(one_line(custom), 48) + (m.permission_custom_active ? "▌" : "");
  s.choices.emplace_back(lines.size(), n);
  lines.push_back(text_line(std::string(" ") + (cursor == n ? ">" : " ") + " " + std::to_string(n + 1) + ". " + other,
                            cursor == n ? c.bright() : c.fg(7)));
}

void review_rows(const model::AppModel& m, const Colors& c, Surface& s) {
  std::vector<Line>& lines = s.lines;
  const PendingPermission& p = *m.pending_permission;
  const std::size_t count = p.question_count();
  lines.push_back(text_line(" Review your answers", c.fg(5).bold()));
  std::size_t open = 0;
  for (std::size_t i = 0; i < count; ++i) open += answered(m, p.question_at(i)->text) ? 0 : 1;
  if (open > 0)
    lines.push_back(
        text_line(" ⚠ You have not answered all questions (" + std::to_string(open) + " open)", c.fg(13).bold()));
  for (std::size_t i = 0; i < std::min(count, kReviewedQuestions); ++i) {
    const std::optional<std::string> text = p.question_at(i)->text;
    lines.push_back(text_line(" ● " + (text ? cut(*text, 42) : std::string("?")), c.fg(7)));
    std::string answer = "—";
    if (text) {
      if (const auto it = m.permission_answers.find(*text); it != m.permission_answers.end() && it->second->is_string())
        answer = cut(it->second->get_ref<const std::string&>(), 48);
    }
    lines.push_back(text_line("   → " + answer, Style{}.with_fg(c.accent)));
  }
  lines.emplace_back();
  lines.push_back(text_line(" Ready to submit your answers?", c.fg(7)));
  const bool submit = m.permission_cursor == 0;
  s.choices.emplace_back(lines.size(), 0);
  lines.push_back(
      text_line(std::string(" ") + (submit ? ">" : " ") + " 1. Submit answers", submit ? c.bright() : c.fg(5)));
  lines.push_back(text_line("      Send choices and continue", c.fg(8)));
  s.choices.emplace_back(lines.size(), 1);
  lines.push_back(text_line(std::string(" ") + (submit ? " " : ">") + " 2. Cancel", submit ? c.fg(5) : c.bright()));
  lines.push_back(text_line("      Dismiss without answering", c.fg(8)));
}

Surface question_surface(const model::AppModel& m, const Colors& c, std::size_t S, std::size_t bound, const Keys& keys,
                         const Text& text) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t count = p.question_count();
  const std::size_t index = m.permission_question_index;
  const std::size_t waiting = m.permission_queue.size();
  const bool review = count >= 2 && index >= count;

  Surface s;
  // The review step has no current question: the title names the step.
  const std::string position = review ? std::string("review") : std::to_string(index + 1) + "/" + std::to_string(count);
  std::string title = " question ";
  if (count >= 2) {
    title = " question  " + position + (waiting > 0 ? " · +" + std::to_string(waiting) + " request(s) " : " ");
  } else if (waiting > 0) {
    title = " question  1/" + std::to_string(waiting + 1) + " ";
  }
  s.title = text_line(std::move(title), Style{}.with_fg(c.t.slot(10)).bold());

  if (count >= 2) {
    std::vector<Span> tabs{Span(" ")};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) texts.push_back(tab_text(p.question_at(i)->text));
    texts = fitted_tab_texts(std::move(texts), S);
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<std::string> text = p.question_at(i)->text;
      const std::string label = " " + texts[i] + " ";
      if (!review && i == index) {
        tabs.emplace_back(" ■" + label, c.bright());
      } else if (answered(m, text)) {
        tabs.emplace_back(" ☑" + label, c.fg(12));
      } else {
        tabs.emplace_back(" □" + label, c.fg(7));
      }
    }
    tabs.push_back(review ? Span(" ✓ Submit ", c.bright()) : Span(" □ Submit ", c.fg(7)));
    s.lines.emplace_back(std::move(tabs));
    s.lines.push_back(text_line(" " + repeat("─", std::max<std::size_t>(sub0(S, 4), 8)), c.fg(3)));
  }

  if (review) {
    s.text_at = s.lines.size();
    review_rows(m, c, s);
    std::size_t open = 0;
    for (std::size_t i = 0; i < count; ++i) open += answered(m, p.question_at(i)->text) ? 0 : 1;
    s.height = 13 + 2 * std::min(count, kReviewedQuestions) + (open > 0) + (waiting > 0);
  } else {
    answering_rows(m, c, S, bound, s);
    const std::optional<Question> q = p.question_at(index);
    s.height = 10 + 2 * std::min(q ? q->options.size() : 0, kShownOptions);
  }
  const std::string scroll = keys.cut ? " · PgDn/PgUp scroll" : "";

  s.pad();
  const std::optional<Question> q = review ? std::nullopt : p.question_at(index);
  // With the text out of reach, Enter answers nothing and is not named.
  const std::string enter = keys.refused.empty() ? " Enter to select ·" : "";
  push_keys(s.lines, m, keys,
            text_line(m.permission_custom_active
                          ? " Type answer" + std::string(keys.refused.empty() ? " · Enter submit" : "") + scroll +
                                " · Esc back"
                      : q && q->multi_select ? enter + " Space toggle · Tab/Arrow" + scroll + " · Esc to cancel"
                                             : enter + " Tab/Arrow keys to navigate" + scroll + " · Esc to cancel",
                      c.fg(8)),
            c);
  // No allow-all here: "!" answers only tool requests. No quote mark
  // either: the line is the box's own.
  if (waiting > 0) s.lines.push_back(text_line(" +" + std::to_string(waiting) + " more waiting ", c.fg(7)));
  s.height = std::max(s.height, s.lines.size() + text.total() + 2);
  return s;
}

// A one-span line wider than the inside (a hint, a key line, a label) goes on
// in rows of its own, indented, so nothing the box says is cut unseen.
void wrap_into(std::vector<Line>& out, Line line, std::size_t inside) {
  if (line.spans.size() != 1 || width_of(utf8::trim_end(line.spans[0].content)) <= inside || inside < 8) {
    out.push_back(std::move(line));
    return;
  }
  const Style style = line.spans[0].style;
  const std::string text(utf8::trim_end(line.spans[0].content));
  const std::string indent(std::min<std::size_t>(text.find_first_not_of(' '), 4) + 2, ' ');
  std::string_view rest = text;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t room = first ? inside : inside - indent.size();
    auto [row, chars] = selection::take_by_display_width(rest, room);
    std::size_t taken = utf8::first_chars(rest, std::max<std::size_t>(chars, 1)).size();
    // A key line breaks between its parts, not inside one.
    if (taken < rest.size()) {
      const std::string_view next = utf8::trim_start(rest.substr(taken));
      const std::string_view kept = utf8::trim_end(row);
      const bool at_part = next.starts_with("· ") || next.starts_with("| ") || kept.ends_with(" ·") ||
                           kept.ends_with(" |");
      const std::size_t dot = row.rfind(" · ");
      const std::size_t bar = row.rfind(" | ");
      const std::size_t sep = dot == std::string::npos ? bar : bar == std::string::npos ? dot : std::max(dot, bar);
      if (at_part) {
        const std::size_t mark = kept.ends_with(" ·") ? std::string_view(" ·").size()
                                 : kept.ends_with(" |") ? std::string_view(" |").size()
                                                        : 0;
        row.resize(kept.size() - mark);
      } else if (sep != std::string::npos && sep > 0) {
        taken = sep;
        row.resize(sep);
      }
    }
    out.push_back(text_line((first ? "" : indent) + row, style));
    rest.remove_prefix(taken);
    rest = utf8::trim_start(rest);
    for (const std::string_view mark : {"· ", "| "})
      if (rest.starts_with(mark)) rest.remove_prefix(mark.size());
    first = false;
  }
}

// The surface's lines fitted to `room` inside rows: the box's own lines
// wrapped, then the request's text in the rows left, from the row the user
// paged to, with a row that counts what is not shown.
struct Fitted {
  std::vector<Line> lines;
  TextView view;
  bool cut = false;
  std::optional<std::size_t> url_first_line;
  // For each row after the text, the surface line it was wrapped from, and
  // the index in `lines` of the first of them (negative where rows were
  // dropped off the top of a short box).
  std::vector<std::size_t> tail_from;
  std::ptrdiff_t tail_at = 0;
};

std::string cut_note(std::size_t above, std::size_t below, bool keys) {
  const std::string lead = keys ? "" : "Tab, then ";
  if (above == 0) return " … " + std::to_string(below) + " more rows · " + lead + "PgDn shows them";
  if (below == 0) return " … " + std::to_string(above) + " rows above · " + lead + "PgUp shows them";
  return " … " + std::to_string(above) + " rows above, " + std::to_string(below) + " below · " + lead + "PgUp/PgDn";
}

Fitted fit(const model::AppModel& m, const Surface& s, const Text& text, std::size_t inside, std::size_t room,
           const Colors& c) {
  std::vector<Line> head;
  for (std::size_t i = 0; i < s.text_at; ++i) wrap_into(head, s.lines[i], inside);
  std::vector<Line> tail;
  std::vector<std::size_t> from;
  std::vector<bool> pad;
  std::optional<std::size_t> url_in_tail;
  for (std::size_t i = s.text_at; i < s.lines.size(); ++i) {
    if (!s.url_starts.empty() && i == s.url_first_line) url_in_tail = tail.size();
    wrap_into(tail, s.lines[i], inside);
    from.resize(tail.size(), i);
    pad.resize(tail.size(), std::find(s.pads.begin(), s.pads.end(), i) != s.pads.end());
  }
  const std::size_t total = text.total();
  // The text keeps three rows and the row that counts the rest, or all of
  // it where it is shorter: the padding gives way first, then the heading.
  const std::size_t least = total <= 3 ? total : 4;
  const auto over = [&] { return head.size() + tail.size() + least > room; };
  for (std::size_t i = tail.size(); i-- > 0 && over();) {
    if (!pad[i]) continue;
    tail.erase(tail.begin() + static_cast<std::ptrdiff_t>(i));
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
    if (url_in_tail && *url_in_tail > i) --*url_in_tail;
  }
  while (!head.empty() && over()) head.erase(head.begin());

  Fitted out;
  out.lines = std::move(head);
  const std::size_t avail = sub0(room, out.lines.size() + tail.size());
  const PendingPermission& p = *m.pending_permission;
  out.view = TextView{p.request_id, m.permission_question_index, 0, total, total, {}};
  TextView& view = out.view;
  if (total > avail) {
    out.cut = true;
    // One row says what is not shown; a single row is left to the key line,
    // which names PgDn.
    view.shown = avail >= 2 ? avail - 1 : avail;
    const TextView* asked = m.permission_text_view ? &*m.permission_text_view : nullptr;
    if (asked && view.shown > 0 && asked->request_id == view.request_id && asked->question == view.question)
      view.first = std::min(asked->first, total - view.shown);
  }
  const std::vector<TextRow>& rows = text.rows.rows;
  for (std::size_t i = view.first; i < view.first + view.shown; ++i) {
    out.lines.push_back(i < rows.size() ? text_row_line(rows[i], text.command, text.style, c, inside)
                                        : text_line(" … " + std::to_string(text.rows.lines_past) +
                                                        " more lines of the request not shown",
                                                    c.fg(13)));
  }
  if (out.cut && avail >= 2) {
    const std::size_t below = total - view.first - view.shown;
    out.lines.push_back(text_line(view.shown == 0 ? " … " + std::to_string(total) + " rows not shown"
                                                  : cut_note(view.first, below, m.permission_has_keys),
                                  c.fg(13).bold()));
  }
  if (url_in_tail) out.url_first_line = out.lines.size() + *url_in_tail;
  out.tail_at = static_cast<std::ptrdiff_t>(out.lines.size());
  out.tail_from = std::move(from);
  for (Line& l : tail) out.lines.push_back(std::move(l));
  // Smaller still: the rows and the key line at the bottom stay.
  bool whole = s.rows_whole && (total == 0 || view.shown > 0);
  if (out.lines.size() > room) {
    whole = false;
    const std::size_t drop = out.lines.size() - room;
    out.lines.erase(out.lines.begin(), out.lines.begin() + static_cast<std::ptrdiff_t>(drop));
    out.tail_at -= static_cast<std::ptrdiff_t>(drop);
    if (out.url_first_line) out.url_first_line = *out.url_first_line >= drop ? std::optional(*out.url_first_line - drop) : std::nullopt;
  }
  if (text.rows.lines_past > 0) {
    view.refused = std::string(kTooLong);
  } else if (!whole) {
    view.refused = std::string(kNoRoom);
  }
  return out;
}

// The area the box is centred in, and the width of the text of a command.
struct Geometry {
  Rect area;
  std::size_t tw = 0;
  std::uint16_t percent = 78;
  std::size_t S = 0;
};

Geometry geometry(Rect frame, const PendingPermission& p, Rect area) {
  if (area.height < 4) {
    const std::uint16_t h = frame.height >= 8 ? static_cast<std::uint16_t>(frame.height - 4) : 3;
    area = Rect{frame.x, static_cast<std::uint16_t>(frame.y + 1), frame.width, h};
  }
  Geometry g;
  g.area = area.intersection(frame);
  g.tw = std::max<std::size_t>(sub0(78 * std::size_t{g.area.width} / 100, 6), 40);
  // The width comes first: the rows are broken to fit it.
  g.percent = p.is_elicitation() || p.is_question() ? 62 : 78;
  g.S = layout_metrics::centered_rect(g.percent, g.area.height, g.area).width;
  return g;
}

// The request's own text in rows of the box's width, up to `bound` rows.
Text request_text(const model::AppModel& m, const Colors& c, const Geometry& g, std::size_t bound) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t width = sub0(sub0(g.S, 2), 3);
  Text t;
  if (p.is_elicitation()) {
    const std::optional<std::string> message = a2p_payload::string_member(*p.input, "message");
    t.rows = text_rows(message.value_or(p.summary), width, Break::AtSpace, bound);
    t.style = c.fg(7);
  } else if (p.is_question()) {
    // The review step has no question of its own.
    if (p.question_count() >= 2 && m.permission_question_index >= p.question_count()) return t;
    const std::optional<Question> q = p.question_at(m.permission_question_index);
    t.rows = text_rows(q && q->text ? *q->text : p.summary, width, Break::AtSpace, bound);
    t.style = c.fg(5).bold();
  } else if (const std::string command = tool_command_text(p); !command.empty()) {
    // Rows fit the quote's room even where the box is narrower than tw.
    t.rows = text_rows(command, std::min(g.tw, width), Break::Anywhere, bound);
    t.command = true;
  } else {
    const std::string_view first = utf8::trim(std::string_view(p.summary).substr(0, p.summary.find('\n')));
    if (!first.empty() && !is_permission_boilerplate(first))
      t.rows = text_rows(utf8::trim(p.summary), width, Break::AtSpace, bound);
    t.style = c.fg(7);
  }
  return t;
}

// `room` is the area's height, which a URL's rows fill; `bound` the most
// rows a label or heading is broken into.
Surface build(const model::AppModel& m, const Colors& c, const Geometry& g, std::size_t room, std::size_t bound,
              const Keys& keys, const Text& text) {
  const PendingPermission& p = *m.pending_permission;
  return p.is_elicitation() ? elicitation_surface(m, c, g.S, room, bound, keys, text)
         : p.is_question()  ? question_surface(m, c, g.S, bound, keys, text)
                            : tool_surface(m, c, g.tw, g.S, bound, keys, text);
}

// The frame says who has the keys: the focus style of the prompt dock while
// the box has them, its plain border otherwise.
Style frame_style(const model::AppModel& m, const Style& surface, const Colors& c) {
  return m.permission_has_keys ? surface.with_fg(c.t.slot(4)).bold() : surface.with_fg(c.t.slot(3));
}

// Where the choice rows were painted: the rows the fit kept of each.
std::vector<ChoiceRow> choice_rows(const Surface& s, const Fitted& fitted, Rect inner) {
  std::vector<ChoiceRow> out;
  for (const auto& choice : s.choices) {
    const std::size_t line = choice.first;
    const std::size_t cursor = choice.second;
    const auto at = std::find(fitted.tail_from.begin(), fitted.tail_from.end(), line);
    if (at == fitted.tail_from.end()) continue;
    std::ptrdiff_t first = fitted.tail_at + (at - fitted.tail_from.begin());
    std::ptrdiff_t count = std::find_if(at, fitted.tail_from.end(), [&](std::size_t l) { return l != line; }) - at;
    if (first < 0) count += first, first = 0;  // dropped off the top
    if (count <= 0) continue;
    const Rect r = Rect{inner.x, termui::sat_add(inner.y, static_cast<std::uint32_t>(first)), inner.width,
                        static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(count, 0xffff))}
                       .intersection(inner);
    if (!r.is_empty()) out.push_back({r, cursor});
  }
  return out;
}

}  // namespace

std::size_t least_height(const model::AppModel& m, std::uint16_t width, std::uint16_t height) {
  if (!m.pending_permission) return 0;
  const Colors c;
  // Hardly any height: a URL shows its first row, as in the least box.
  const Rect area{0, 0, width, 4};
  const Geometry g = geometry(area, *m.pending_permission, area);
  // Four rows of the text are all it can keep.
  const Text text = request_text(m, c, g, 4);
  const Surface s = build(m, c, g, 4, height, Keys{text.total() > 3, {}}, text);
  std::vector<Line> lines;
  for (const Line& l : s.lines) wrap_into(lines, l, sub0(g.S, 2));
  return lines.size() + std::min<std::size_t>(text.total(), 4) + 2;
}

Painted draw(termui::Frame& f, const model::AppModel& m, Rect area) {
  if (!m.pending_permission) return {};
  const Rect frame = f.area();
  const Colors c;
  const Geometry g = geometry(frame, *m.pending_permission, area);
  const std::size_t inside = sub0(g.S, 2);
  const std::size_t room = sub0(g.area.height, 2);

  const Text text = request_text(m, c, g, kMaxTextRows);
  // The key line names the keys that show the rest, and only the keys that
  // answer: a pass or two settles what it says.
  Keys keys;
  Surface s;
  Fitted fitted;
  for (int pass = 0; pass < 3; ++pass) {
    s = build(m, c, g, g.area.height, std::max<std::size_t>(room, 1), keys, text);
    fitted = fit(m, s, text, inside, room, c);
    // Once refused, refused: the reason only takes rows.
    const std::string_view refused = fitted.view.refused.empty()   ? std::string_view()
                                     : fitted.view.refused == kTooLong ? kTooLong
                                                                       : kNoRoom;
    const Keys next{fitted.cut, keys.refused.empty() ? refused : keys.refused};
    if (next == keys) break;
    keys = next;
  }
  if (!keys.refused.empty()) fitted.view.refused = std::string(keys.refused);
  const std::size_t wanted = std::max(s.height, fitted.lines.size() + 2);
  const auto height = static_cast<std::uint16_t>(std::min<std::size_t>(wanted, g.area.height));
  const Rect box = layout_metrics::centered_rect(g.percent, height, g.area).intersection(frame);
  if (box.is_empty()) return {};
  termui::Clear{}.render(box, f.buffer());
  const Style surface = Style{}.with_bg(c.t.slot(2));
  termui::Paragraph(fitted.lines)
      .with_block(termui::Block::bordered()
                      .with_border_style(frame_style(m, surface, c))
                      .with_style(surface)
                      .title(s.title))
      .with_style(surface)
      .render(box, f.buffer());

  Painted painted;
  painted.box = box;
  painted.text = fitted.view;
  painted.choices = choice_rows(s, fitted, box.inner({1, 1}));
  if (s.url_starts.empty() || !fitted.url_first_line) return painted;
  // The URL's cells: right of the frame and the quote's lead and mark.
  const Rect inner = box.inner({1, 1});
  const Rect rows = Rect{termui::sat_add(inner.x, 3), termui::sat_add(inner.y, *fitted.url_first_line),
                         termui::sat_sub(inner.width, 3), static_cast<std::uint16_t>(s.url_starts.size())}
                        .intersection(inner);
  if (rows.is_empty()) return painted;
  UrlRowsHit hit{rows, s.url_starts, s.url_end};
  if (hit.starts.size() > rows.height) {
    hit.end = hit.starts[rows.height];
    hit.starts.resize(rows.height);
  }
  painted.url_rows = std::move(hit);
  return painted;
}

}  // namespace permission
