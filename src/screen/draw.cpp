#include "screen/draw.hpp"

#include "config/theme.hpp"
#include "config/theme_quantize.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "screen/changelog_screen.hpp"
#include "screen/home_screen.hpp"
#include "screen/language_screen.hpp"
#include "screen/project_pick_screen.hpp"
#include "screen/resume_screen.hpp"
#include "screen/panel_screen.hpp"
#include "screen/session_layout.hpp"
#include "screen/viewer_screen.hpp"
#include "termui/block.hpp"

namespace screen {
namespace {

// Painters blend and pick colours of their own; every colour reaches the
// terminal only as the detected level can show it (none under NO_COLOR).
void quantize_frame(termui::Buffer& buf) {
  const std::uint8_t level = theme_quantize::color_level();
  if (level >= 3) return;
  const termui::Rect area = buf.area();
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      termui::Cell& c = buf.at(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      c.fg = theme_quantize::quantize_to(c.fg, level);
      c.bg = theme_quantize::quantize_to(c.bg, level);
    }
  }
}

}  // namespace

void draw(termui::Frame& frame, model::AppModel& m) {
  // Targets of the last frame never outlive it on another screen.
  m.panel_close_rect.reset();
  m.permission_box_rect.reset();
  m.permission_choice_rows.clear();
  m.header_context_chip_rect.reset();
  m.header_todo_chip_rect.reset();
  m.header_dashboard_chip_rect.reset();
  m.header_workers_chip_rect.reset();
  m.responding_stop_rect.reset();
  m.responding_bg_rect.reset();
  m.responding_down_rect.reset();
  m.responding_card_rect.reset();
  m.tasks_strip_toggle_rect.reset();
  m.tasks_strip_close_rect.reset();
  m.tasks_strip_text_rect.reset();
  // A request box covered by what this frame draws over it has no keys, and
  // the texts this frame paints say so.
  request_focus::before_frame(m);

  // The full-screen panel and the viewer show the status as the session
  // header does, and it fades the same way.
  if ((m.screen == Screen::Panel || m.screen == Screen::Viewer) && m.status != m.status_shown) {
    m.status_shown = m.status;
    m.status_shown_at = m.clock.now();
  }

  const auto t = theme::theme();
  termui::Block{}.with_style(termui::Style{}.with_bg(t.bg)).render(frame.area(), frame.buffer());
  if (m.screen == Screen::Session) {
    session_layout::draw_session(frame, m);
  } else if (m.screen == Screen::Home) {
    home::draw_home(frame, m);
  } else if (m.screen == Screen::Language) {
    language_screen::draw(frame, m);
  } else if (m.screen == Screen::Changelog) {
    changelog_screen::draw(frame, m);
  } else if (m.screen == Screen::ResumePicker) {
    resume_screen::draw(frame, m);
  } else if (m.screen == Screen::ProjectPick) {
    project_pick_screen::draw(frame, m);
  } else if (m.screen == Screen::Panel) {
    panel_screen::draw(frame, m);
  } else if (m.screen == Screen::Viewer) {
    viewer_screen::draw(frame, m);
  }
  quantize_frame(frame.buffer());
}

}  // namespace screen
