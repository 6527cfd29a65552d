/*
 * Paints the home screen and records where its menu rows landed. Each frame first derives a
 * context (layout class, padding, version tag) from the model and the frame size, then splits the
 * area into a main region, a middle band and a one-row status bar. The left column is built as a
 * plain list of lines along with the line index of each menu item; those indexes then drive both
 * the scrolling and the row rectangles stored in the model. The helpers only read the model, while
 * the final painter also updates the item rectangles and the shown-status stamp.
 */
#include "screen/home_screen.hpp"

#include <algorithm>
#include <optional>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "home/sarvik.hpp"
#include "home/sarvik_art.hpp"
#include "model/model.hpp"
#include "screen/header_format.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace home {
namespace {

using sarvik::kCyan;
using sarvik::kGold;
using sarvik::kSand;
using termui::Color;
using termui::Constraint;
using termui::Line;
using termui::Span;
using termui::Style;

constexpr Color kSteel = Color::rgb(72, 108, 168);

// Wide has the banner, prompt box and three-part status bar; Medium and Small stack everything in
// one column. Small is also the fallback for frames that are wide but too short.
enum class Layout { Wide, Medium, Small };

// Subtraction that stops at zero. Widths here are unsigned, so a plain minus in a tiny frame would
// wrap to a huge count of columns.
std::size_t sub(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }
std::size_t width_of(std::string_view s) { return selection::str_display_width(s); }
std::string cut(std::string_view s, std::size_t n) { return selection::truncate_to_display_width(s, n); }
Style fg(Color c) { return Style{}.with_fg(c); }

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Drops one leading v, so callers can add their own without doubling it.
std::string_view strip_v(std::string_view s) { return s.starts_with('v') ? s.substr(1) : s; }

// Everything one frame derives from the model and the frame size.
struct Ctx {
  // A reference, so a context must not outlive the model it was derived from.
  const model::AppModel& m;
  theme::Theme t;
  std::uint16_t w;
  std::uint16_t h;
  std::uint16_t pad;
  Layout layout;
  // Fewer than 48 columns: the tagline, the route line and the setup banner are left out.
  bool narrow;
  // Medium with at least 56 columns: adds the accent rule, the info panel, item hints and a
  // three-line middle band.
  bool rich;
  std::string tag;

  bool wide() const { return layout == Layout::Wide; }
  // The order of the texts is Chinese, English, Japanese; swapping two still compiles and shows
  // the wrong language.
  std::string t3(std::string_view zh, std::string_view en, std::string_view ja) const {
    return model::t3(m.locale, zh, en, ja);
  }
  Span pad_span() const { return Span(std::string(pad, ' '), fg(t.dim)); }
  std::string padded(std::string_view text) const { return std::string(pad, ' ') + std::string(text); }
};

Ctx derive(const model::AppModel& m, termui::Rect area) {
  Ctx c{m, theme::theme(), area.width, area.height, 1, Layout::Small, false, false, {}};
  const bool tight = m.compact || m.minimal;
  // The configured left padding of the session screen pads the home screen too.
  if (const auto configured = m.layout_overrides.hpad_left) {
    // A configured padding wins over the size rules below, even in compact or minimal mode, but is
    // capped at 8 columns.
    c.pad = std::min<std::uint16_t>(*configured, 8);
  } else {
    c.pad = c.w < 40 || tight ? 1 : c.w >= 60 ? 2 : 1;
  }
  // Wide ignores the compact and minimal flags; Medium does not. A 100x15 frame is too short for
  // Wide and too broad for Medium, so it stays Small without being narrow.
  if (c.w >= 72 && c.h >= 18) {
    c.layout = Layout::Wide;
  } else if (c.w >= 40 && c.w < 72 && c.h >= 22 && !tight) {
    c.layout = Layout::Medium;
  }
  c.narrow = c.w < 48 && !c.wide();
  c.rich = c.layout == Layout::Medium && c.w >= 56;
  c.tag = "v" + std::string(strip_v(m.home_version));
  return c;
}

std::string workspace_path(const model::AppModel& m) { return m.home_subtitle.empty() ? m.cwd : m.home_subtitle; }

// The one-line version state of the wide status bar (English only).
std::string version_summary(const Ctx& c) {
  const model::AppModel& m = c.m;
  if (m.home_version.empty()) return {};
  const std::string l(strip_v(m.home_latest_version));
  const bool has_l = !m.home_latest_version.empty();
  const std::string& s = m.home_update_status;
  const std::string& tag = c.tag;
  // An empty status counts as current: there is nothing to report beyond the running version.
  if (s.empty() || s == "current") return tag;
  if (s == "ready") return has_l ? tag + "  ·  " + l + " ready · next start" : tag + "  ·  ready · next start";
  if (s == "checking") return tag + "  ·  …";
  if (s == "installing") return has_l ? tag + "  ·  installing " + l + "…" : tag + "  ·  installing…";
  // The states below all name the latest version, so without one only the tag remains. The states
  // above have a wording for either case.
  if (!has_l) return tag;
  if (s == "failed") return tag + "  ·  " + l + " install failed";
  if (s == "unknown") return tag + "  ·  npm " + l;
  if (s == "disabled") return tag + "  ·  " + l + " · auto-update off";
  if (s == "available") return tag + "  ·  latest " + l + " ↑";
  // A status not listed above still shows the latest version, without a claim about it.
  return tag + "  ·  " + l;
}

// Strips status marks from the front until a pass finds none, because they may be stacked in any
// order. "●◆ Cloud" becomes "Cloud", but in "◆ ● Cloud" the space stops the loop and "● Cloud" is
// left.
std::string route_label_text(std::string_view label) {
  std::string_view rest = label;
  while (true) {
    bool stripped = false;
    for (std::string_view mark : {"◆", "◇", "○", "●"}) {
      if (rest.starts_with(mark)) {
        rest.remove_prefix(mark.size());
        stripped = true;
      }
    }
    if (!stripped) break;
  }
  return std::string(utf8::trim_start(rest));
}

// The route and account line under the brand.
std::string route_line_text(const Ctx& c) {
  const model::AppModel& m = c.m;
  std::string r;
  // The track decides which label is used; the "no route" text appears only when neither track is
  // set and setup is still pending.
  if (m.route_track == "third_party") {
    r = m.third_party_label.empty() ? c.t3("第三方密钥", "third-party key", "三方キー")
                                    : route_label_text(m.third_party_label);
  } else if (m.route_track == "official") {
    r = m.official_label.empty() ? c.t3("官方 Cloud", "Official Cloud", "公式 Cloud")
                                 : route_label_text(m.official_label);
  } else if (m.home_setup_first) {
    r = c.t3("尚未配置线路", "no route", "ルート未設定");
  }
  std::string a;
  std::string s;
  if (m.account_logged_in) {
    a = m.account_display.empty() ? c.t3("已登录", "signed in", "ログイン済") : m.account_display;
    // The plan is attached to the account and never shown without one.
    if (!m.account_plan_id.empty()) s = " · " + m.account_plan_id;
  }
  if (!r.empty() && !a.empty()) return r + " · " + a + s;
  if (!r.empty()) return r;
  // The word "account" is added only when no route text stands before the name, as the name alone
  // would be unclear.
  if (!a.empty()) return c.t3("账号 ", "account ", "アカウント ") + a + s;
  return {};
}

// "X · Y" of two route texts, or whichever is there.
std::string joined(const std::string& x, const std::string& y) {
  if (!x.empty() && !y.empty()) return x + " · " + y;
  return x.empty() ? y : x;
}

// Appends a framed table of label and value rows. Rows supplied by the model replace the built-in
// set entirely; the built-in version, route and workspace rows are made only when there are none.
void info_panel(const Ctx& c, std::vector<Line>& lines) {
  const model::AppModel& m = c.m;
  std::vector<std::pair<std::string, std::string>> rows = m.home_info_rows;
  if (rows.empty()) {
    const std::string& s = m.home_update_status;
    // A known latest version is shown even while a check runs; "…" means it is still awaited and
    // "—" that it is not known.
    std::string v = !m.home_latest_version.empty() ? "v" + std::string(strip_v(m.home_latest_version))
                    : s == "checking"              ? "…"
                                                   : "—";
    std::string word = s == "ready"
                           ? c.t3("已装好 · 下次启动生效", "installed · next launch", "導入済 · 次回起動で反映")
                       : s == "failed"    ? c.t3("安装失败", "install failed", "導入失敗")
                       : s == "current"   ? c.t3("已是最新", "up to date", "最新")
                       : s == "available" ? c.t3("有更新", "update available", "更新あり")
                       : s == "installing" ? c.t3("自动安装中…", "auto-installing…", "自動インストール中…")
                       : s == "disabled" ? c.t3("自动更新关闭", "auto-update off", "自動更新オフ")
                       : s == "checking" ? c.t3("检测中…", "checking…", "確認中…")
                                         : c.t3("未检测", "unknown", "不明");
    rows.emplace_back(c.t3("版本", "Version", "バージョン"),
                      c.tag + "  ·  " + c.t3("最新", "Latest", "最新") + " " + v + "  ·  " + word);
    // The profile name is preferred and the provider stands in for it; either is then joined with
    // the model, and the row is dropped if all are empty.
    std::string x(utf8::trim(m.route.profile_name));
    if (x.empty()) x = std::string(utf8::trim(m.route.provider));
    const std::string route = joined(x, std::string(utf8::trim(m.route.model)));
    if (!route.empty()) rows.emplace_back(c.t3("路由", "Route", "ルート"), route);
    const std::string path = workspace_path(m);
    if (!path.empty()) {
      rows.emplace_back(c.t3("工作区", "Workspace", "作業領域"), header_format::header_path_display(path, 36));
    }
  }
  const Line rule(Span(c.padded(repeat("─", 48)), fg(c.t.border)));
  lines.push_back(rule);
  for (const auto& [label, value] : rows) {
    // Labels are cut and filled to 8 columns by display width. "版本" takes 4 columns and gets 4
    // spaces; counting bytes would misalign the values.
    std::string l = cut(label, 8);
    l += std::string(sub(8, width_of(l)), ' ');
    Line line;
    line.push(Span(std::string(c.pad, ' '), fg(c.t.dim)));
    line.push(Span(std::move(l), fg(c.t.dim)));
    line.push(Span(" · ", fg(c.t.border)));
    line.push(Span(cut(value, 52), fg(c.t.fg)));
    lines.push_back(std::move(line));
  }
  lines.push_back(rule);
}

// Colour of a row that is not selected. The route in use is gold, while the other route and a
// signed-out account are sand-coloured.
Color row_label_colour(const Ctx& c, const std::string& id) {
  const model::AppModel& m = c.m;
  if (id == "worktree" || id == "changelog" || id == "dashboard") return c.t.muted;
  if (id == "account" && !m.account_logged_in) return kSand;
  if (id == "route_official") return m.route_track == "official" ? kGold : kSand;
  if (id == "route_third") return m.route_track == "third_party" ? kGold : kSand;
  return c.t.fg;
}

// The menu with its section lines; `marks` gets (row index, line index).
void menu_lines(const Ctx& c, std::size_t left_w, std::size_t cw, std::vector<Line>& lines,
                std::vector<std::pair<std::size_t, std::size_t>>& marks) {
  const model::AppModel& m = c.m;
  const auto items = m.dynamic_home_items();
  // Label columns per layout. Every label is cut and filled to this width so that the hotkeys line
  // up.
  const std::size_t k = c.narrow ? 18 : c.wide() ? 22 : 28;
  // Without sections the menu is a bare list of items, with neither dividers nor headings.
  const bool sections = c.wide() || c.rich;
  const std::size_t text_w = sub(cw, c.pad);
  const auto header = [&](std::string_view text) {
    lines.emplace_back(Span(c.padded(cut(text, text_w)), fg(c.t.dim)));
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    // The first item has no group before it to compare with, so it gets no divider, only a heading
    // if it belongs to setup.
    if (i == 0) {
      if (it.group == "setup" && sections && !m.home_texts.setup_section.empty()) header(m.home_texts.setup_section);
    } else if (it.group != items[i - 1].group && sections && it.group != "quit") {
      // The divider follows the column width but stays between 8 and 22 columns.
      const std::size_t n = std::clamp<std::size_t>(sub(left_w, c.pad), 8, 22);
      lines.emplace_back(Span(c.padded(repeat(c.wide() ? "─" : "·", n)), fg(c.t.border)));
      if (it.group == "work" && m.home_setup_first) {
        header(m.home_texts.work_section.empty() ? model_home::home_texts_for(m.locale).work_section
                                                 : m.home_texts.work_section);
      }
      // In the wide layout the setup heading appears only while setup comes first; otherwise the
      // divider alone marks the group.
      if (it.group == "setup" && !m.home_texts.setup_section.empty() && (!c.wide() || m.home_setup_first)) {
        header(m.home_texts.setup_section);
      }
    }
    // Taken after the dividers and headings and just before the row itself is added, so
    // lines.size() is the index the row will get. Moving this would shift the scrolling and the
    // item rectangles.
    marks.emplace_back(i, lines.size());
    const bool on = i == m.home_selected;
    const std::string label = cut(it.label, k);
    // Fills the label to k columns plus one gap: a 10-column label with k = 28 gets 19 spaces. The
    // min keeps the unsigned subtraction from wrapping.
    const std::string fill(k - std::min(k, width_of(label)) + 1, ' ');
    // A zero hotkey means none. The field is filled to 4 columns either way, so rows with and
    // without a key are equally long.
    std::string key = it.hotkey ? "[" + std::string(1, it.hotkey) + "]" : "";
    key += std::string(sub(4, width_of(key)), ' ');
    const Style base = on ? Style{}.with_bg(c.t.surface_hover).bold() : Style{};
    Line line;
    line.push(Span(std::string(c.pad, ' '), base.patch(fg(c.t.fg))));
    line.push(Span(on ? "▌ " : "  ", base.patch(fg(on ? kGold : c.t.dim))));
    line.push(Span(label, base.patch(fg(on ? c.t.fg : row_label_colour(c, it.id)))));
    line.push(Span(fill, base.patch(fg(c.t.fg))));
    line.push(Span(key, base.patch(fg(on ? kCyan : c.t.dim))));
    const std::size_t total = line.width();
    // Extends the highlight to the right by at most 24 columns, keeping 2 free at the edge. In the
    // wide layout with padding 2 a row is 2+2+23+4 = 31 columns, so a 50-column left side adds 17.
    if (on && left_w > total + 2) {
      line.push(
          Span(std::string(std::min<std::size_t>(left_w - total - 2, 24), ' '), Style{}.with_bg(c.t.surface_hover)));
    }
    lines.push_back(std::move(line));
    // The hint adds a line below the selected row, so the positions of later items depend on the
    // selection.
    if (on && c.rich && !it.hint.empty()) lines.emplace_back(Span(c.padded("  " + it.hint), fg(c.t.dim)));
  }
}

// Builds the whole column from top to bottom and fills marks with (item index, line index) pairs.
// The result may be taller than the region; the caller scrolls it.
std::vector<Line> left_column(const Ctx& c, termui::Rect left,
                              std::vector<std::pair<std::size_t, std::size_t>>& marks) {
  const model::AppModel& m = c.m;
  const std::size_t lw = left.width;
  // One column at the right edge stays free, and text_w also takes off the left padding.
  const std::size_t cw = sub(lw, 1);
  const std::size_t text_w = sub(cw, c.pad);
  std::vector<Line> lines;

  if (c.wide()) {
    for (Line row : sarvik_art::quorle_banner_lines(static_cast<std::uint16_t>(sub(lw, c.pad)), left.height)) {
      row.spans.insert(row.spans.begin(), c.pad_span());
      lines.push_back(std::move(row));
    }
  }
  // Covers the smaller layouts and also a wide one whose banner came back with no lines.
  if (lines.empty()) {
    Line brand;
    brand.push(c.pad_span());
    brand.push(Span(std::string(sarvik::kBrandGlyph), fg(kGold).bold()));
    brand.push(Span("  ", fg(c.t.dim)));
    for (Span& s : sarvik::wordmark_hud_spans(!c.narrow)) brand.push(std::move(s));
    lines.push_back(std::move(brand));
  }

  const std::string& status = m.home_update_status;
  // The wide layout has the version in its status bar. Narrow frames always show it here, the
  // others only when the update status is worth noting.
  if (!c.wide() &&
      (c.narrow || !(status.empty() || status == "current" || status == "unknown" || status == "checking"))) {
    lines.push_back(Line({c.pad_span(), Span(c.tag, fg(c.t.accent).bold())}));
  }
  // Stays empty for the quiet states, so no blank line is left in its place.
  std::optional<Span> update;
  if (status == "ready") {
    update = Span(c.t3("  · 下次启动最新", "  · next start latest", "  · 次回起動で最新"), fg(c.t.ok).bold());
  } else if (status == "available" && !m.home_latest_version.empty()) {
    update = Span("  ↑ v" + std::string(strip_v(m.home_latest_version)), fg(c.t.warn).bold());
  } else if (status == "failed") {
    update = Span(c.t3("  · 升级失败", "  · update failed", "  · 更新失敗"), fg(c.t.warn));
  } else if (status == "installing") {
    update = Span(c.t3("  · 安装中…", "  · installing…", "  · 導入中…"), fg(c.t.accent));
  }
  if (update) lines.push_back(Line({c.pad_span(), *update}));

  if (!c.narrow) {
    // The padding is already part of the text being cut, so it is added back to the limit.
    lines.emplace_back(Span(cut(c.padded(sarvik::tagline_for_locale(m.locale)), text_w + c.pad), fg(kSand).bold()));
  }
  if (c.rich) {
    const std::size_t room = sub(lw, c.pad);
    // The gold part is at most 8 columns and the whole rule at most 32. heavy never exceeds either
    // limit, so the subtraction below can't wrap: 58 free columns give 8 heavy and 24 light.
    const std::size_t heavy = std::min<std::size_t>(room, 8);
    lines.push_back(Line({c.pad_span(), Span(repeat("━", heavy), fg(kGold)),
                          Span(repeat("─", std::min<std::size_t>(room, 32) - heavy), fg(kSteel))}));
  }
  // Outside the wide layout the line is shown only for a signed-in account.
  if (!c.narrow && (c.wide() || m.account_logged_in)) {
    if (c.wide()) lines.emplace_back();
    const std::string route = route_line_text(c);
    if (!route.empty()) {
      // The bullet and its space take 2 columns of the text width.
      lines.push_back(Line({c.pad_span(), Span("● ", fg(kCyan)), Span(cut(route, sub(text_w, 2)), fg(c.t.muted))}));
    }
  }
  lines.emplace_back();

  // A banner text set directly on the model wins over the one from the home texts.
  const std::string& banner = m.setup_banner_text.empty() ? m.home_texts.setup_banner : m.setup_banner_text;
  if (m.home_setup_first && !c.narrow && !banner.empty()) {
    lines.push_back(Line({c.pad_span(), Span("▸ ", fg(kGold)), Span(cut(banner, sub(text_w, 2)), fg(kSand).bold())}));
    lines.emplace_back();
  }
  // The panel needs a region of 18 rows or more and gives way to the banner and question during
  // setup.
  if (c.rich && left.height >= 18 && !m.home_setup_first) {
    info_panel(c, lines);
    lines.emplace_back();
  }
  // The wide layout asks its question only during setup. An empty configured text falls back to
  // the built-in one for the locale.
  if (!c.wide() || m.home_setup_first) {
    std::string q = m.home_setup_first ? m.home_texts.home_question_setup : m.home_texts.home_question;
    if (q.empty()) {
      const model_home::HomeI18n built_in = model_home::home_texts_for(m.locale);
      q = m.home_setup_first ? built_in.home_question_setup : built_in.home_question;
    }
    lines.push_back(Line({c.pad_span(), Span("▸ ", fg(kCyan)), Span(cut(q, sub(text_w, 2)), fg(c.t.muted))}));
    lines.emplace_back();
  }
  // Everything above the menu must already be in lines, because marks hold absolute indexes; a
  // line inserted earlier afterwards would make them point at the wrong rows.
  menu_lines(c, lw, cw, lines, marks);
  lines.emplace_back();
  if (c.rich) {
    std::string hint = m.home_setup_first ? m.home_texts.enter_hint_setup : m.home_texts.enter_hint_ready;
    if (hint.empty()) {
      const model_home::HomeI18n built_in = model_home::home_texts_for(m.locale);
      hint = m.home_setup_first ? built_in.enter_hint_setup : built_in.enter_hint_ready;
    }
    lines.emplace_back(Span(c.padded(hint), fg(c.t.dim)));
  }
  return lines;
}

// The one-line task prompt of the wide layout.
void prompt_box(termui::Frame& f, const Ctx& c, termui::Rect region) {
  const model::AppModel& m = c.m;
  // The side gap is the padding, but never more than a quarter of the region on each side.
  const std::uint16_t g = std::min<std::uint16_t>(c.pad, region.width / 4);
  // Between 8 and 96 columns: a 72-column region with a gap of 2 gives a 68-column box. The lower
  // bound can exceed a tiny region, hence the clip to the buffer below.
  const auto bw = static_cast<std::uint16_t>(std::clamp<std::size_t>(sub(region.width, 2u * g), 8, 96));
  const termui::Rect box =
      termui::Rect{termui::sat_add(region.x, g), region.y, bw, std::min<std::uint16_t>(region.height, 3)}.intersection(
          f.buffer().area());
  const termui::Block block =
      termui::Block::bordered().with_border_type(termui::BorderType::Rounded).with_border_style(fg(kSteel));
  block.render(box, f.buffer());
  const termui::Rect inner = block.inner(box);
  if (inner.is_empty()) return;
  Line line;
  line.push(Span(" ❯ ", fg(kGold).bold()));
  if (m.input.empty()) {
    line.push(Span(c.t3("写任务，Enter 开工", "type a task, Enter to start", "書いて Enter で開始"), fg(c.t.dim)));
    const auto items = m.dynamic_home_items();
    // With nothing typed, the prompt names the selected menu item next to Enter. The index is
    // checked because the item list is built anew and may be shorter than the stored selection.
    if (m.home_selected < items.size() && !items[m.home_selected].label.empty()) {
      line.push(Span("  ·  ", fg(c.t.dim)));
      line.push(Span("Enter ", fg(kGold).bold()));
      line.push(Span(items[m.home_selected].label, fg(c.t.muted)));
    }
    const std::string hint =
        m.home_setup_first
            ? c.t3("o 官方  ·  t 三方  ·  a 登录  ·  /help", "o official  ·  t BYOK  ·  a sign-in  ·  /help",
                   "o 公式  ·  t 三方  ·  a ログイン  ·  /help")
            : c.t3("n 新建  ·  r 恢复  ·  o/t 线路", "n new  ·  r resume  ·  o/t route",
                   "n 新規  ·  r 再開  ·  o/t ルート");
    // The key hint is pushed to the right and dropped if it doesn't fit. With 66 inner columns, 40
    // used and a 20-column hint, the gap is 5 and one column stays free before the border.
    const std::size_t used = line.width() + 1 + width_of(hint);
    if (inner.width > used) {
      line.push(Span(std::string(inner.width - used, ' ')));
      line.push(Span(hint, fg(c.t.dim)));
    }
  } else {
    // A window of the text that keeps the cursor in view.
    std::vector<std::string_view> chars;
    // Splits the input into whole code points, as decode moves i past each one. The cursor counts
    // these, not bytes, so cutting by byte could split a character.
    for (std::size_t i = 0; i < m.input.size();) {
      const std::size_t start = i;
      utf8::decode(m.input, i);
      chars.push_back(std::string_view(m.input).substr(start, i - start));
    }
    // A cursor beyond the text is treated as standing at its end.
    const std::size_t cur = std::min(m.cursor, chars.size());
    // Three columns go to the prompt mark with its spaces, and one is kept for the cursor after
    // the last character.
    const std::size_t room = sub(inner.width, 4);
    // Walks back from the cursor while the characters fit, so j is where the window starts and
    // before is the cursor's distance from it. With 25 one-column characters, room 10 and the
    // cursor at the end, j is 15 and before is 10.
    std::size_t j = cur;
    std::size_t before = 0;
    while (j > 0 && before + width_of(chars[j - 1]) <= room) before += width_of(chars[--j]);
    std::string shown;
    std::size_t used = 0;
    for (std::size_t k = j; k < chars.size(); ++k) {
      const std::size_t cwid = width_of(chars[k]);
      // A two-column character that would only half fit ends the window.
      if (used + cwid > room) break;
      used += cwid;
      shown += chars[k];
    }
    line.push(Span(std::move(shown), fg(c.t.fg)));
    // The 3 is the width of the prompt mark; it must change along with that text or the cursor
    // drifts from the character it belongs to.
    const std::size_t x = inner.x + 3 + before;
    if (x < inner.right()) f.set_cursor({static_cast<std::uint16_t>(x), inner.y});
  }
  f.buffer().set_line(inner.x, inner.y, line, inner.width);
}

// Fills the band between the menu and the status bar: the prompt box when wide, otherwise fixed
// text. The rich branch writes three lines and the others one, which must match the height
// reserved by draw_home.
void middle(termui::Frame& f, const Ctx& c, termui::Rect region) {
  const model::AppModel& m = c.m;
  if (c.wide()) {
    prompt_box(f, c, region);
    return;
  }
  std::vector<Line> lines;
  if (c.rich) {
    lines.emplace_back(
        Span(c.padded(repeat("─", std::clamp<std::size_t>(sub(region.width, c.pad), 8, 56))), fg(c.t.border)));
    lines.push_back(Line(
        {c.pad_span(), Span("◆ ", fg(c.t.detail)), Span(c.t3("直接工具", "direct tools", "直接ツール"), fg(c.t.muted)),
         Span("  ·  ", fg(c.t.dim)), Span("◇ ", fg(c.t.accent)), Span(c.t3("可验证", "verify", "検証"), fg(c.t.muted)),
         Span("  ·  ", fg(c.t.dim)), Span("■ ", fg(c.t.ok)),
         Span(c.t3("诚实交付", "honest delivery", "誠実な成果"), fg(c.t.muted))}));
    lines.emplace_back(Span(
        c.padded(m.home_setup_first ? c.t3("双轨：官方=性价比 Auto · 第三方=组合质量 — 选一条即可开工",
                                           "Dual-track: Official thrift Auto · BYOK combo quality — pick one",
                                           "二路線：公式=コスパ · 三方=品質 — どちらか一つ")
                                    : c.t3("四槽 手·工·脑·眼 · Path Tier 省 hop — 不表演，只建造",
                                           "Four slots hand·worker·brain·eye · Path Tier thrift — build, don't perform",
                                           "四枠 手·工·脳·眼 · Path Tier — 演じず、造る")),
        fg(c.t.dim)));
  } else if (m.home_setup_first) {
    lines.emplace_back(Span(c.padded(c.t3("官方 Cloud 性价比 · 第三方组合更高质量",
                                          "Official thrift · BYOK combo quality", "公式はコスパ · 三方は品質")),
                            fg(c.t.dim)));
  } else {
    lines.push_back(Line({c.pad_span(), Span("◆ ", fg(kGold)), Span(c.t3("工具", "tools", "ツール"), fg(c.t.muted)),
                          Span("  ", fg(c.t.dim)), Span("◆ ", fg(kCyan)),
                          Span(c.t3("验证", "verify", "検証"), fg(c.t.muted)), Span("  ", fg(c.t.dim)),
                          Span("◆ ", fg(c.t.ok)), Span(c.t3("交付", "execution-first", "成果"), fg(c.t.muted))}));
  }
  termui::Paragraph(std::move(lines)).render(region, f.buffer());
}

// Paints the last row. Wide frames get the path, a centred state and the version; the others get a
// single line of key help, which a status message replaces while there is one.
void bottom(termui::Frame& f, const Ctx& c, termui::Rect row) {
  const model::AppModel& m = c.m;
  Line line;
  if (c.wide()) {
    const std::string left = c.padded(header_format::header_path_display(workspace_path(m), 36));
    std::string mid;
    Style mid_style = fg(c.t.muted);
    // Answers to keys ("Ctrl+Q again to quit", refusals) take the middle
    // while they last.
    if (!m.status.empty()) {
      // The order is a priority: a status message, then the engine presence text, then the missing
      // route, then the route itself.
      mid = m.status;
    } else if (const std::string presence = m.engine_presence_text(); !presence.empty()) {
      mid = presence;
      mid_style = fg(c.t.warn);
    } else if (m.home_setup_first) {
      mid = c.t3("尚未配置线路", "no route (see /login)", "ルート未設定");
      mid_style = fg(c.t.warn);
    } else {
      mid = joined(std::string(utf8::trim(m.route.profile_name)), std::string(utf8::trim(m.route.model)));
      if (mid.empty()) mid = c.t3("已就绪", "ready", "準備完了");
    }
    const std::string right = version_summary(c) + " ";
    // Only a status message is shortened to fit; other middle texts are dropped whole further
    // down. With 80 columns and 20 on each side, it keeps 38. The 2 is the same pair of gaps the
    // check below asks for.
    if (!m.status.empty()) mid = cut(mid, sub(row.width, width_of(left) + width_of(right) + 2));
    const std::size_t a = width_of(left);
    const std::size_t b = width_of(mid);
    const std::size_t r = width_of(right);
    line.push(Span(left, fg(c.t.dim)));
    if (a + b + r + 2 <= row.width) {
      // Centres the middle text in the space between the two sides. In 100 columns with sides of
      // 20 and a text of 10, e is 60 and q is 25, leaving 25 on the other side too. An odd column
      // goes to the right.
      const std::size_t e = sub(sub(row.width, a), r);
      const std::size_t q = sub(e, b) / 2;
      line.push(Span(std::string(std::max<std::size_t>(q, 1), ' ')));
      line.push(Span(mid, mid_style));
      line.push(Span(std::string(std::max<std::size_t>(sub(sub(e, b), q), 1), ' ')));
      line.push(Span(right, fg(kCyan).bold()));
    } else {
      // Too tight for the middle text: it is left out and the version follows the path after two
      // spaces.
      line.push(Span("  "));
      line.push(Span(right, fg(kCyan)));
    }
  } else {
    line.push(c.pad_span());
    line.push(Span("◈ ", fg(kCyan)));
    const std::string hint =
        !m.status.empty() ? m.status
        : c.rich          ? c.t3("↑↓ 选择 · Enter", "↑↓ move · enter", "↑↓ 選択 · Enter")
        : m.home_setup_first
            ? c.t3("↑↓ · Enter · o 官方 · t 三方 · a 登录", "↑↓ · Enter · o official · t BYOK · a sign-in",
                   "↑↓ · Enter · o 公式 · t 三方 · a ログイン")
            : c.t3("↑↓ · Enter · n 新建 · o/t 线路", "↑↓ · Enter · n new · o/t route",
                   "↑↓ · Enter · n 新規 · o/t ルート");
    line.push(Span(hint, fg(c.t.muted)));
  }
  termui::Paragraph(std::vector<Line>{std::move(line)}).render(row, f.buffer());
}

}  // namespace

void draw_home(termui::Frame& f, model::AppModel& m) {
  const termui::Rect area = f.area();
  // Rectangles of the previous frame must go before new ones are added, or old rows would stay
  // listed beside the current ones.
  m.home_item_rects.clear();
  const Ctx c = derive(m, area);
  // The prompt box needs three rows for its two borders and the text line; the rich text also
  // fills three.
  const std::uint16_t mid_h = c.wide() || c.rich ? 3 : 1;
  const auto regions =
      termui::split_rows(area, {Constraint::Min(10), Constraint::Length(mid_h), Constraint::Length(1)});
  const termui::Rect top = regions[0];

  termui::Rect left = top;
  std::optional<termui::Rect> portrait;
  std::uint16_t pw = 0;
  // The portrait needs a wide layout and a main region of at least 32 rows, which means a frame of
  // 36 once the 3 + 1 rows below are taken.
  if (c.wide() && top.height >= 32 && top.width >= c.pad + 83) {
    const std::size_t cap = top.height > 35 && top.width >= c.pad + 87 ? 38 : 35;
    // The portrait gets what is left beyond the padding and 60 columns, within 27 and the cap.
    // With padding 2, a width of 85 gives 27 and leaves 58 for the menu; 120 gives 38 and leaves
    // 82.
    pw = static_cast<std::uint16_t>(std::clamp<std::size_t>(sub(top.width, c.pad + 60u), 27, cap));
    const auto cols = termui::split_columns(top, {Constraint::Min(40), Constraint::Length(pw)});
    left = cols[0];
    portrait = cols[1];
  }

  std::vector<std::pair<std::size_t, std::size_t>> marks;
  const std::vector<Line> lines = left_column(c, left, marks);
  const std::size_t n = lines.size();
  const std::size_t lh = left.height;
  // Smaller layouts limit the text to 44 or 64 columns. This also sets the width of the item
  // rectangles below.
  std::size_t para_w = c.wide() ? left.width : std::min<std::size_t>(left.width, c.narrow ? 44 : 64);
  para_w = std::min<std::size_t>(std::max<std::size_t>(para_w, 1), left.width);
  std::uint16_t para_y = left.y;
  std::size_t para_h = 0;
  std::size_t offset = 0;
  if (n <= lh) {
    para_h = std::max<std::size_t>(n, 1);
    // One empty row above the column, taken only when there is a spare one, so the last line is
    // not pushed out.
    if (c.wide() && n < lh) para_y = termui::sat_add(para_y, 1);
  } else {
    para_h = std::max<std::size_t>(lh, 1);
    const auto mark =
        std::find_if(marks.begin(), marks.end(), [&](const auto& p) { return p.first == m.home_selected; });
    // With no row for the selection, the end of the column is shown.
    if (mark == marks.end()) {
      offset = n - lh;
    } else if (mark->second + 1 < lh) {
      offset = 0;
    } else {
      const std::size_t s = mark->second;
      // Scrolls just far enough to leave one line below the selected row, where its hint may be.
      // With 20 rows, 30 lines and the row at 22 the offset is 4, placing it next to last. The
      // other two limits keep the row itself visible in a one-row region and stop at the end of
      // the text.
      offset = std::min({s + 2 - lh, s, n - lh});
    }
  }
  const termui::Rect para{left.x, para_y, static_cast<std::uint16_t>(para_w), static_cast<std::uint16_t>(para_h)};
  termui::Paragraph(lines).with_scroll(static_cast<std::uint16_t>(offset)).render(para, f.buffer());
  for (const auto& [index, line] : marks) {
    // Rows scrolled off the top are skipped before the subtraction, which would wrap for them.
    if (line < offset) continue;
    const std::size_t r = line - offset;
    const std::uint16_t y = termui::sat_add(para.y, static_cast<std::uint32_t>(r));
    if (r >= lh || y >= para.bottom()) continue;
    // Each visible row is stored with its menu index, across the paragraph's full width rather
    // than just the label. An item that is scrolled out has no rectangle.
    m.home_item_rects.emplace_back(termui::Rect{para.x, y, para.width, 1}, index);
  }

  if (portrait) {
    // The portrait column is at least 27 wide, so the margin comes out as 3. If no art comes back
    // for the reduced width, the full column is tried without a margin.
    std::uint16_t margin = static_cast<std::uint16_t>(std::min<std::size_t>(sub(pw, 8), 3));
    auto art = sarvik_art::sarvik_portrait_lines(static_cast<std::uint16_t>(pw - margin), portrait->height);
    if (art.empty()) {
      art = sarvik_art::sarvik_portrait_lines(pw, portrait->height);
      margin = 0;
    }
    // Starts level with the text column, including the row it may have been moved down, which is
    // why the available height is worked out again.
    const std::uint16_t art_top = std::max(para.y, portrait->y);
    const std::size_t avail = sub(portrait->bottom(), art_top);
    if (avail > 0 && !art.empty()) {
      // The height is read from art before the next line moves the lines out of it.
      const termui::Rect at{termui::sat_add(portrait->x, margin), art_top, static_cast<std::uint16_t>(pw - margin),
                            static_cast<std::uint16_t>(std::min(avail, art.size()))};
      termui::Paragraph(std::move(art)).render(at, f.buffer());
    }
  }

  middle(f, c, regions[1]);
  bottom(f, c, regions[2]);
  // The status fades like the session header's.
  if (m.status != m.status_shown) {
    // Stamped only when the text changes, so redrawing the same status does not make it look new.
    m.status_shown = m.status;
    m.status_shown_at = m.clock.now();
  }
}

}  // namespace home
