// Bytes and time of the frame writer on a 200x60 screen laid out like the
// pager's session screen: a header row, a journal of styled rows, a
// bordered prompt dock and a footer, all in 24-bit colour on a themed
// background.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"
#include "termui/terminal.hpp"

using namespace termui;

namespace {

constexpr Size kSize{200, 60};
const Color kBackground = Color::rgb(18, 18, 20);
const Color kText = Color::rgb(228, 228, 228);
const Color kMuted = Color::rgb(118, 118, 118);
const Color kAccent = Color::rgb(187, 154, 247);
const Color kBorder = Color::rgb(92, 92, 102);

// What `paint` draws from. The benchmarks change it between draws to cause a chosen difference
// between frames.
struct Session {
  std::vector<std::string> journal;
  std::string prompt;
};

// `i` picks one of five texts and also ends the line, so neighbouring rows differ: 7 gives "Ran
// the tests: 51 passed · step 7". The last text mixes in wide characters and an emoji.
std::string journal_text(int i) {
  static const char* kWords[] = {"Read src/render.cpp (212 lines)", "Edited the frame writer to skip unchanged cells",
                                 "Ran the tests: 51 passed", "Searching for callers of draw", "漢字 and emoji 😀 in a row"};
  return std::string(kWords[i % 5]) + " · step " + std::to_string(i);
}

Line journal_line(const std::string& text) {
  return Line({Span("  ● ", Style{}.with_fg(kAccent)), Span(text, Style{}.with_fg(kText))});
}

void paint(Frame& f, const Session& s) {
  const Rect area = f.area();
  // Laid down before the widgets, whose styles set only a foreground, apart from the header with
  // its own background.
  f.buffer().set_style(area, Style{}.with_bg(kBackground));
  // The fixed rows take 1 + 5 + 1 = 7, which leaves 53 of the 60 for the journal.
  const auto rows = split_rows(area, {Constraint::Length(1), Constraint::Min(0), Constraint::Length(5),
                                      Constraint::Length(1)});
  f.render_widget(Paragraph(std::vector<Line>{Line({Span(" quorle ", Style{}.with_fg(kAccent).bold()),
                                                    Span("~/project · main", Style{}.with_fg(kMuted))})})
                      .with_style(Style{}.with_bg(Color::rgb(34, 34, 34))),
                  rows[0]);
  // The journal follows its tail: the newest rows at the bottom.
  std::vector<Line> lines;
  const std::size_t h = rows[1].height;
  const std::size_t first = s.journal.size() > h ? s.journal.size() - h : 0;
  for (std::size_t i = first; i < s.journal.size(); ++i) lines.push_back(journal_line(s.journal[i]));
  f.render_widget(Paragraph(lines), rows[1]);

  const Block dock = Block::bordered()
                         .with_border_type(BorderType::Rounded)
                         .with_border_style(Style{}.with_fg(kBorder))
                         .title(Line(Span(" enter send · ctrl+j newline ", Style{}.with_fg(kMuted))))
                         .title_bottom(Line(Span(" sonnet · fast · plan ", Style{}.with_fg(kMuted))), Alignment::Right);
  f.render_widget(Paragraph(std::vector<Line>{Line({Span(" › ", Style{}.with_fg(kAccent)),
                                                    Span(s.prompt, Style{}.with_fg(kText))})})
                      .with_block(dock),
                  rows[2]);
  // The 4 is one column of border plus the three of " › ", and the + 1 steps below the top border.
  // `size()` counts bytes, which equals columns for the ASCII prompts used here: the 33-byte
  // starting prompt puts the cursor at column 37.
  f.set_cursor({static_cast<std::uint16_t>(rows[2].x + 4 + s.prompt.size()), static_cast<std::uint16_t>(rows[2].y + 1)});
  f.render_widget(Paragraph(std::vector<Line>{Line(Span(" ctrl+q quit · ctrl+t todos · ? help", Style{}.with_fg(kMuted)))}),
                  rows[3]);
}

// 200 lines are more than the journal area holds, so each added line moves the visible rows up.
Session full_session() {
  Session s;
  for (int i = 0; i < 200; ++i) s.journal.push_back(journal_text(i));
  s.prompt = "refactor the frame writer so that";
  return s;
}

// A terminal whose output lands in a string, so that a frame can be measured in bytes. The
// callback holds `this`, so a `Recorder` must stay where it was built and not be copied or moved.
struct Recorder {
  std::string last;
  Terminal term{[this](std::string_view b) {
                  last.assign(b);
                  return std::error_code{};
                },
                kSize};
  std::size_t draw(const Session& s) {
    // Cleared first, so a draw that writes nothing counts as 0 and not as the size of the frame
    // before.
    last.clear();
    (void)term.draw([&](Frame& f) { paint(f, s); });
    return last.size();
  }
};

void BM_KeystrokeEcho(benchmark::State& state) {
  Session s = full_session();
  Recorder r;
  // Drawn once before timing, so the loop measures changes to a filled screen and not the first
  // paint.
  r.draw(s);
  // Typing and erasing one character in turn keeps the prompt's length.
  const std::string typed = s.prompt + 'x';
  const std::string erased = s.prompt;
  std::size_t bytes = 0;
  for (auto _ : state) {
    s.prompt = typed;
    // Each iteration draws two frames, so the time covers both, while `bytes` is taken from the
    // typing frame alone.
    bytes = r.draw(s);
    s.prompt = erased;
    r.draw(s);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_NewJournalLine(benchmark::State& state) {
  Session s = full_session();
  Recorder r;
  r.draw(s);
  std::size_t bytes = 0;
  std::size_t text = 0;
  // Starts beyond the steps 0 to 199 already in the journal, so each new line is one not seen
  // before.
  int i = 1000;
  for (auto _ : state) {
    s.journal.push_back(journal_text(i++));
    bytes = r.draw(s);
    text = journal_line(s.journal.back()).text().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["text_bytes"] = static_cast<double>(text);
  // Bytes written beyond the line's own text. Both sides are converted before subtracting, so a
  // frame smaller than its text gives a negative number and does not wrap.
  state.counters["overhead"] = static_cast<double>(bytes) - static_cast<double>(text);
}

// The same while the journal does not fill its rows yet: nothing scrolls.
void BM_NewJournalLineBelowTheLast(benchmark::State& state) {
  Session s = full_session();
  s.journal.resize(10);
  Recorder r;
  r.draw(s);
  std::size_t bytes = 0;
  std::size_t text = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the journal back to ten lines and draws that outside the timing, so each timed draw
    // adds the same eleventh row. Without the reset, the 53 rows would be full after 43 iterations
    // and the journal would start to scroll.
    s.journal.resize(10);
    r.draw(s);
    state.ResumeTiming();
    s.journal.push_back(journal_text(10));
    bytes = r.draw(s);
    text = journal_line(s.journal.back()).text().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["text_bytes"] = static_cast<double>(text);
  state.counters["overhead"] = static_cast<double>(bytes) - static_cast<double>(text);
}

void BM_FullRepaint(benchmark::State& state) {
  const Session s = full_session();
  Recorder r;
  r.draw(s);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The session never changes here, so it is the clear that gives each draw a whole screen to
    // write. It is part of the measured time.
    r.term.clear();
    bytes = r.draw(s);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Diff and encoding alone, between two prepared frames: a journal line and a
// keystroke (the common frame) or two unrelated screens (the worst case).
void diff_and_encode(benchmark::State& state, bool unrelated) {
  Session a = full_session();
  Session b = a;
  if (unrelated) {
    for (auto& line : b.journal) line = "other " + line;
    b.prompt = "something else entirely";
  } else {
    // One more line moves every visible journal row up by one, so this small edit still touches
    // the whole journal area.
    b.journal.push_back(journal_text(999));
    b.prompt += 'y';
  }
  Buffer frame_a(Rect{0, 0, kSize.width, kSize.height});
  Buffer frame_b = frame_a;
  Frame fa(frame_a);
  paint(fa, a);
  Frame fb(frame_b);
  paint(fb, b);

  ScreenState st;
  std::string out;
  Buffer screen = frame_a;
  // Encodes the first frame once, untimed, so that `st` holds the state that follows it. The timed
  // calls start from a copy of that state.
  encode_frame(screen, frame_a, fa.cursor(), true, st, {}, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Screen, state and output are put back with the clock stopped, so each round encodes the same
    // step from `frame_a` to `frame_b`.
    screen = frame_a;
    ScreenState copy = st;
    out.clear();
    state.ResumeTiming();
    encode_frame(screen, frame_b, fb.cursor(), false, copy, {}, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DiffEncodeTypicalFrame(benchmark::State& state) { diff_and_encode(state, false); }
void BM_DiffEncodeUnrelatedFrame(benchmark::State& state) { diff_and_encode(state, true); }

// Painting, diffing, encoding and swapping, as the main loop pays per frame.
void BM_DrawJournalLine(benchmark::State& state) {
  Session s = full_session();
  Recorder r;
  r.draw(s);
  int i = 2000;
  for (auto _ : state) {
    s.journal.push_back(journal_text(i++));
    benchmark::DoNotOptimize(r.draw(s));
  }
}

// A screen where every cell is its own hyperlink (12,000 targets, as a
// listing of many files can come close to): interning them must not grow
// with the number already interned.
void BM_DrawManyLinks(benchmark::State& state) {
  Recorder r;
  std::vector<std::string> targets;
  // One target for each cell: 200 x 60 = 12,000.
  for (int i = 0; i < kSize.width * kSize.height; ++i) targets.push_back("file:///project/src/file_" + std::to_string(i));
  int shift = 0;
  for (auto _ : state) {
    (void)r.term.draw([&](Frame& f) {
      for (std::uint16_t y = 0; y < kSize.height; ++y) {
        for (std::uint16_t x = 0; x < kSize.width; ++x) {
          // Numbers the cells row by row and moves all links on by one per frame, so each cell's
          // target differs from the one it had before while the set of targets stays the same. Row
          // 1, column 0 has target 200 in the first frame and 201 in the next; the last cell goes
          // from 11,999 round to 0.
          const std::size_t i = (std::size_t{y} * kSize.width + x + static_cast<std::size_t>(shift)) % targets.size();
          Span s("x");
          s.link = targets[i];
          f.buffer().set_span(x, y, s, 1);
        }
      }
    });
    ++shift;
  }
  state.counters["links"] = static_cast<double>(targets.size());
}

}  // namespace

// Benchmarks registered without a `Unit` report in nanoseconds, the library's default.
BENCHMARK(BM_KeystrokeEcho);
BENCHMARK(BM_NewJournalLine);
BENCHMARK(BM_NewJournalLineBelowTheLast);
BENCHMARK(BM_FullRepaint);
BENCHMARK(BM_DiffEncodeTypicalFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiffEncodeUnrelatedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawJournalLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawManyLinks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
