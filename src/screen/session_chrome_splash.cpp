// The splash shown while the journal is empty.

#include <string>

#include "base/display_width.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"

namespace session_chrome {

// The first two bytes of the locale pick the language, so "zh-CN" and "zh_TW" both read as "zh";
// an empty or other locale falls back to English. The result is three lines whatever the language,
// the first one blank.
std::vector<termui::Line> empty_session_lines(const model::AppModel& m) {
  const auto t = theme::theme();
  const std::string_view lang = std::string_view(m.locale).substr(0, 2);
  const bool zh = lang == "zh";
  const bool ja = lang == "ja";
  const char* tagline = zh   ? "说清楚要什么，剩下的交给我"
                        : ja ? "やりたいことを伝えれば、あとは任せて"
                             : "Say what you need; the rest is on me";
  const char* method = zh   ? "读仓库 → 改代码 → 跑验证 → 给证据"
                       : ja ? "読む → 直す → 検証 → 証拠"
                            : "read → edit → verify → evidence";
  const termui::Style bg = termui::Style{}.with_bg(t.bg);
  return {
      termui::Line(termui::Span("", bg)),
      termui::Line(termui::Span(std::string("   ") + tagline, bg.with_fg(termui::Color::rgb(255, 200, 60)).bold())),
      termui::Line(termui::Span(std::string("   ") + method, bg.with_fg(t.dim))),
  };
}

// Returns no lines when the session was not resumed, so the dereference of the name below depends
// on this early return.
std::vector<termui::Line> resumed_session_lines(const model::AppModel& m) {
  if (!m.resumed_session) return {};
  const auto t = theme::theme();
  // An 80-column screen leaves 63 columns for the name. At 17 or fewer the room is 0, because the
  // unsigned subtraction would otherwise wrap to a huge budget.
  const std::size_t room = m.width > 17 ? m.width - 17u : 0u;
  const std::string name = selection::truncate_to_display_width(*m.resumed_session, room);
  const termui::Style st = termui::Style{}.with_bg(t.bg).with_fg(t.muted);
  return {
      termui::Line(termui::Span("   Session " + name + " - use /", st)),
      termui::Line(termui::Span("   dashboard to switch between sessions", st)),
  };
}

}  // namespace session_chrome
