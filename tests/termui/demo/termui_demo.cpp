// A tiny full-screen program on the toolkit: a bordered box with styled text
// and the last events received. q quits, t throws an exception.

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>

#include "termui/block.hpp"
#include "termui/event_reader.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "termui/terminal.hpp"
#include "termui/tty.hpp"

namespace {

using namespace termui;

// Builds the whole picture anew from the frame's size and the events on each call and keeps
// nothing between frames.
void paint(Frame& f, const std::deque<std::string>& received) {
  const Style accent = Style{}.with_fg(Color::rgb(187, 154, 247)).bold();
  const Rect area = f.area();
  // Seven rows are the five intro lines plus the top and bottom border; another intro line needs
  // an eighth. Three rows leave one line inside the lower border.
  const auto rows = split_rows(area, {Constraint::Length(7), Constraint::Min(3)});

  std::vector<Line> intro = {
      Line({Span("bold", Style{}.bold()), Span(" · "), Span("italic", Style{}.italic()), Span(" · "),
            Span("underlined", Style{}.underlined()), Span(" · "), Span("reversed", Style{}.reversed())}),
      Line({Span("red", Style{}.with_fg(colors::Red)), Span(" · "), Span("green", Style{}.with_fg(colors::Green)),
            Span(" · "), Span("indexed 208", Style{}.with_fg(Color::indexed(208))), Span(" · "),
            Span("rgb", Style{}.with_fg(Color::rgb(90, 170, 255)))}),
      Line({Span("wide: "), Span("漢字かな", Style{}.with_fg(colors::Yellow)), Span(" and 😀")}),
      Line(Span("centred", Style{}.dim())).aligned(Alignment::Center),
      Line(Span("size " + std::to_string(area.width) + "x" + std::to_string(area.height), Style{}.dim()))
          .aligned(Alignment::Right),
  };
  f.render_widget(Paragraph(intro).with_block(Block::bordered()
                                                  .with_border_type(BorderType::Rounded)
                                                  .with_border_style(Style{}.with_fg(colors::Cyan))
                                                  .title(Line(Span(" termui demo ", accent)))
                                                  .title_bottom(" q quit · t throw ", Alignment::Right)),
                  rows[0]);

  std::vector<Line> keys;
  // Newest first, so the latest event is at the top of the box however few rows it has.
  for (auto it = received.rbegin(); it != received.rend(); ++it) keys.emplace_back(*it);
  f.render_widget(Paragraph(keys).with_block(Block::bordered().title(" received ")), rows[1]);
}

int run() {
  // Declared first, so it is destroyed last, after the reader and the terminal, on a return as
  // well as on an exception.
  TerminalGuard guard(STDIN_FILENO, STDOUT_FILENO);
  if (auto ec = guard.enable_raw_mode()) {
    std::fprintf(stderr, "termui_demo: raw mode: %s\n", ec.message().c_str());
    return 1;
  }
  // These steps share one signature, so they run in this order through member pointers, after raw
  // mode, and the first failure ends the program.
  for (auto enter : {&TerminalGuard::enter_alternate_screen, &TerminalGuard::enable_bracketed_paste,
                     &TerminalGuard::enable_mouse_capture, &TerminalGuard::enable_focus_reporting}) {
    if (auto ec = (guard.*enter)()) {
      std::fprintf(stderr, "termui_demo: %s\n", ec.message().c_str());
      return 1;
    }
  }
  // Without a known size the first frame is laid out for 80x24.
  Terminal term(STDOUT_FILENO, terminal_size(STDOUT_FILENO).value_or(Size{80, 24}));
  EventReader reader(STDIN_FILENO);
  std::deque<std::string> received;
  for (;;) {
    // Drawing comes before the blocking read, so the first frame appears without any input and
    // each event is shown before the next wait.
    if (auto ec = term.draw([&](Frame& f) { paint(f, received); })) {
      std::fprintf(stderr, "termui_demo: draw: %s\n", ec.message().c_str());
      return 1;
    }
    std::error_code ec;
    const auto event = reader.read(ec);
    if (!event) {
      std::fprintf(stderr, "termui_demo: read: %s\n", ec.message().c_str());
      return 1;
    }
    if (const auto* k = std::get_if<KeyEvent>(&*event)) {
      // The modifiers must be None, so Ctrl+q is listed like other keys and does not quit.
      if (k->code.is_char('q') && k->modifiers == KeyModifiers::None) return 0;
      if (k->code.is_char('t') && k->modifiers == KeyModifiers::None) throw std::runtime_error("thrown on request");
    }
    received.push_back(describe(*event));
    // The 51st event pushes out the oldest, which bounds both the memory and the lines built per
    // frame.
    if (received.size() > 50) received.pop_front();
  }
}

}  // namespace

int main() {
  try {
    // The exception has to be caught: without a handler the program may terminate without
    // unwinding, and the guard in run() would not be destroyed.
    return run();
  } catch (const std::exception& e) {
    // Unwinding is over by now, so the guard is already gone when this is printed. Status 3 tells
    // an exception from the failures that return 1.
    std::fprintf(stderr, "termui_demo: %s\n", e.what());
    return 3;
  }
}
