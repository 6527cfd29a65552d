#include "screen/draw.hpp"

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/changelog_screen.hpp"
#include "screen/chrome_minimal.hpp"
#include "screen/home_screen.hpp"
#include "screen/language_screen.hpp"
#include "screen/project_pick_screen.hpp"
#include "screen/resume_screen.hpp"
#include "screen/panel_screen.hpp"
#include "screen/session_layout.hpp"
#include "screen/viewer_screen.hpp"
#include "termui/block.hpp"

namespace screen {

void draw(termui::Frame& frame, model::AppModel& m) {
  // A request waiting on another screen brings the session screen up.
  if (m.pending_permission && m.screen != Screen::Session) m.ensure_permission_surface();

  // Targets of the last frame never outlive it on another screen.
  m.panel_close_rect.reset();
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
  } else {
    chrome_minimal::draw_other_screen(frame, m);
  }
}

}  // namespace screen
