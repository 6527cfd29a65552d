// The rows kept between frames never go stale: after every step of random
// event sequences the cached rows and the drawn frame equal those of a copy
// of the model painted from nothing, cell for cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/draw.hpp"
#include "scrollback/code_paint.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

namespace {

using Json = nlohmann::json;

// The theme a test changed goes back to the default afterwards.
struct ThemeReset {
  ~ThemeReset() { theme::set_theme_name("dark"); }
};

// The cached frame and rows against a copy of the model without its caches.
void expect_fresh(model::AppModel& m, const std::string& trail) {
  model::AppModel fresh = m;
  fresh.journal_rows_cache = {};
  fresh.journal_memo = {};
  const std::uint16_t w = m.width;
  ASSERT_EQ(m.journal_visual_lines(w), fresh.journal_visual_lines(w)) << trail;
  const PaintSnapshot cached = paint_frame(m.width, m.height, [&m](termui::Frame& f) { screen::draw(f, m); });
  const PaintSnapshot scratch =
      paint_frame(fresh.width, fresh.height, [&fresh](termui::Frame& f) { screen::draw(f, fresh); });
  ASSERT_EQ(cached.rows, scratch.rows) << trail;
  ASSERT_EQ(cached.styles, scratch.styles) << trail;
}

void a2p(model::AppModel& m, const std::string& type, Json payload) { m.apply_a2p(type, payload); }

std::string lines(std::mt19937& rng, int most) {
  static const char* kWords[] = {"fn", "parse", "let", "漢字", "ok", "error:", "│", "```", "| a | b |", "- item", "\t"};
  std::string out;
  const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(most));
  for (int i = 0; i < n; ++i) {
    const int words = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < words; ++k) out += std::string(kWords[rng() % std::size(kWords)]) + " ";
    out += '\n';
  }
  return out;
}

// One random event of the kinds that change rows; returns its name.
std::string step(model::AppModel& m, std::mt19937& rng, int& serial) {
  const std::string n = std::to_string(serial++);
  switch (rng() % 24) {
    case 0:
      a2p(m, "user.message", {{"promptId", "p" + n}, {"text", "fix " + n + "\nsecond line"}});
      return "user";
    case 1:
    case 2:
      a2p(m, "assistant.delta", {{"blockId", "a-live"}, {"text", lines(rng, 3)}});
      return "assistant delta";
    case 3:
      a2p(m, "assistant.final",
          {{"blockId", "a" + n}, {"text", "Done **" + n + "**\n\n| f | c |\n|---|---|\n| x | y |\n"}});
      return "assistant final";
    case 4:
      a2p(m, "thinking.delta", {{"blockId", "t-live"}, {"text", lines(rng, 2)}});
      return "thinking delta";
    case 5:
      a2p(m, "thinking.end", {{"blockId", "t-live"}, {"ms", 1200}});
      return "thinking end";
    case 6: {
      static const char* kTools[] = {"Read", "Bash", "Edit", "Grep"};
      const std::string tool = kTools[rng() % 4];
      a2p(m, "tool.start", {{"blockId", "r" + n}, {"tool", tool}, {"displayName", tool}, {"lead", "src/a.rs"}});
      if (rng() % 2)
        a2p(m, "tool.end",
            {{"blockId", "r" + n}, {"ok", rng() % 3 != 0}, {"summary", tool + " src/a.rs"}, {"detail", lines(rng, 8)}});
      return "tool " + tool;
    }
    case 7:
      a2p(m, "agent.running", {{"running", rng() % 2 == 0}});
      return "running";
    case 8:
      m.journal_focus = true;
      if (rng() % 2)
        m.select_prev();
      else
        m.select_next();
      return "select";
    case 9:
      if (rng() % 2)
        m.expand_selected();
      else
        m.collapse_selected();
      return "expand";
    case 10:
      m.width = static_cast<std::uint16_t>(30 + rng() % 140);
      m.height = static_cast<std::uint16_t>(10 + rng() % 40);
      return "resize";
    case 11:
      theme::set_theme_name(rng() % 2 ? "light" : "tokyonight");
      return "theme";
    case 12:
      m.density_verbose = !m.density_verbose;
      return "density";
    case 13:
      m.compact = !m.compact;
      return "compact";
    case 14:
      ++m.anim_tick;
      return "tick";
    case 16:
      if (!m.blocks.empty()) {
        // A body rewritten in place at the same length, as no event does it:
        // kept rows must follow the text, not its size.
        model::Block& b = m.blocks[rng() % m.blocks.size()];
        auto shift = [](char c) { return c >= 'a' && c < 'z' ? static_cast<char>(c + 1) : c; };
        std::transform(b.body.begin(), b.body.end(), b.body.begin(), shift);
        std::transform(b.title.begin(), b.title.end(), b.title.begin(), shift);
      }
      return "rewrite";
    case 15:
      a2p(m, "verify.result", {{"blockId", "v" + n}, {"ok", rng() % 2 == 0}, {"summary", "verify · 3 passed"}});
      return "verify";
    case 17:
      // Anywhere in the journal, so spans far from the tail see the selection.
      // Away from the tail for good: new blocks then leave the selection behind.
      if (!m.blocks.empty()) m.selected = rng() % m.blocks.size();
      m.journal_focus = rng() % 3 != 0;
      m.follow_tail = false;
      m.journal_scroll = static_cast<std::uint16_t>(1 + rng() % 40);
      return "select anywhere";
    case 18:
      switch (rng() % 6) {
        case 0:
          m.show_timestamps = !m.show_timestamps;
          return "timestamps";
        case 1:
          m.show_thinking = !m.show_thinking;
          return "show thinking";
        case 2:
          m.tier_filter = !m.tier_filter;
          return "tiers";
        case 3:
          m.locale = m.locale == "en-US" ? "ja-JP" : "en-US";
          return "locale";
        case 4:
          m.sticky_user_headers = !m.sticky_user_headers;
          return "sticky headers";
        default:
          m.density_preset = m.density_preset == "opencode" ? "balanced" : "opencode";
          return "preset";
      }
    case 19:
      if (!m.blocks.empty()) {
        const std::string id = std::as_const(m.blocks)[rng() % m.blocks.size()].id;
        if (!m.expanded_groups.erase(id)) m.expanded_groups.insert(id);
        if (rng() % 2 && !m.expanded_blocks.erase(id)) m.expanded_blocks.insert(id);
      }
      return "expand by id";
    case 20: {
      // Pin a prompt somewhere in the journal, or let go of it.
      const model::BlockList& blocks = m.blocks;
      m.page_flip_pin.reset();
      for (std::size_t i = rng() % (blocks.size() + 1); i < blocks.size(); ++i) {
        if (blocks[i].kind != model::BlockKind::User) continue;
        m.page_flip_pin = blocks[i].id;
        break;
      }
      return "pin";
    }
    case 21:
      a2p(m, "outcome.turn", {{"ok", rng() % 2 == 0}, {"summary", "Delivered · " + n}});
      return "outcome";
    case 22:
      // A live tool in an earlier turn and a task card follow the clock and the tick.
      a2p(m, "tool.start", {{"blockId", "task" + n}, {"tool", "Task"}, {"displayName", "Task"}, {"lead", "explore"}});
      return "task";
    default:
      a2p(m, "system.notice", {{"journal", true}, {"text", "note " + n}});
      return "notice";
  }
}

model::AppModel session(std::uint16_t width, std::uint16_t height) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.width = width;
  m.height = height;
  return m;
}

}  // namespace

// One seed per test, so the runs share the machine's cores.
class RowCacheRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(RowCacheRandom, EventsDrawTheSameFrameAsAFreshModel) {
  const ThemeReset reset;
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  model::AppModel m = session(100, 30);
  m.compact = false;
  int serial = 0;
  std::string trail = "seed " + std::to_string(seed) + ":";
  for (int i = 0; i < 200; ++i) {
    trail += " " + step(m, rng, serial);
    expect_fresh(m, trail);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RowCacheRandom, ::testing::Values(1u, 2u, 3u, 4u, 5u));

TEST(RowCache, PruningKeepsRowsInStepWithTheirBlocks) {
  const ThemeReset reset;
  std::mt19937 rng(7);
  model::AppModel m = session(90, 24);
  for (int i = 0; i < 1000; ++i) {
    model::Block b;
    b.id = "old" + std::to_string(i);
    // Turns of seven blocks, so pruning takes spans away from the front.
    b.kind = i % 7 == 0 ? model::BlockKind::User : i % 2 ? model::BlockKind::Tool : model::BlockKind::System;
    b.title = i % 2 ? "Read src/f" + std::to_string(i) + ".rs" : "note " + std::to_string(i);
    b.body = "line " + std::to_string(i);
    b.state = 1;
    m.push_block(std::move(b));
  }
  int serial = 0;
  std::string trail = "pruning:";
  for (int i = 0; i < 40; ++i) {
    // Every step prunes: a notice always adds a block to the full journal.
    a2p(m, "system.notice", {{"journal", true}, {"text", "pruning " + std::to_string(i)}});
    trail += " " + step(m, rng, serial);
    expect_fresh(m, trail);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(m.blocks.front().id, "hist-pruned");
}

TEST(RowCache, RepaintsOnlyTheEntriesThatChanged) {
  model::AppModel m = session(100, 30);
  for (int i = 0; i < 40; ++i) a2p(m, "system.notice", {{"journal", true}, {"text", "note " + std::to_string(i)}});
  a2p(m, "assistant.delta", {{"blockId", "a"}, {"text", "first words"}});
  const scrollback::row_cache::RowCache& rows = m.journal_rows_at(100);
  const std::size_t all = rows.painted();
  EXPECT_GT(all, 40u);

  a2p(m, "assistant.delta", {{"blockId", "a"}, {"text", " and more"}});
  EXPECT_EQ(m.journal_rows_at(100).painted(), 1u);
  // Another width is a pass of its own; going back finds the first one kept.
  EXPECT_EQ(m.journal_rows_at(60).painted(), all);
  EXPECT_EQ(m.journal_rows_at(100).painted(), 0u);
}

// An earlier turn shows its answer opened while it is among the newest
// blocks; blocks arriving after it fold it again, though nothing in it changed.
TEST(RowCache, AnEarlierTurnFoldsAsTheTailMovesAway) {
  model::AppModel m = session(100, 30);
  for (int t = 0; t < 20; ++t) {
    const std::string n = std::to_string(t);
    a2p(m, "user.message", {{"promptId", "p" + n}, {"text", "fix " + n}});
    a2p(m, "assistant.final", {{"blockId", "a" + n}, {"text", "Done " + n + "\nsecond\nthird\nfourth"}});
  }
  // Scrolled up, so the frame does not go back to following the tail.
  m.follow_tail = false;
  m.journal_scroll = 20;
  m.selected = 0;
  std::string trail = "tail:";
  for (int i = 0; i < 12; ++i) {
    a2p(m, "system.notice", {{"journal", true}, {"text", "note " + std::to_string(i)}});
    trail += " notice";
    expect_fresh(m, trail);
    if (HasFatalFailure()) return;
  }
}

// A delta into the newest answer walks the spans near the tail and the
// selection only, and paints the one entry it changed.
TEST(RowCache, AStreamingDeltaWalksOnlyTheSpansNearTheTail) {
  model::AppModel m = session(100, 30);
  for (int t = 0; t < 30; ++t) {
    const std::string n = std::to_string(t);
    a2p(m, "user.message", {{"promptId", "p" + n}, {"text", "fix " + n}});
    a2p(m, "tool.start", {{"blockId", "r" + n}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/a.rs"}});
    a2p(m, "tool.end", {{"blockId", "r" + n}, {"ok", true}, {"summary", "Read src/a.rs"}, {"detail", "fn a() {}\n"}});
    a2p(m, "assistant.final", {{"blockId", "a" + n}, {"text", "Done " + n}});
  }
  a2p(m, "assistant.delta", {{"blockId", "live"}, {"text", "first words"}});
  const std::size_t spans = m.journal_spans().size();
  EXPECT_EQ(m.journal_rows_at(100).walked(), spans);

  a2p(m, "assistant.delta", {{"blockId", "live"}, {"text", " and more"}});
  const scrollback::row_cache::RowCache& rows = m.journal_rows_at(100);
  EXPECT_LE(rows.walked(), 4u) << "of " << spans;
  EXPECT_EQ(rows.painted(), 1u);

  // A setting every span shows walks them all again.
  m.show_timestamps = !m.show_timestamps;
  EXPECT_EQ(m.journal_rows_at(100).walked(), spans);
}

// Forty live blocks of one kind, fed at length as an engine streams them:
// each shows as its head and a peek of a few rows. A tick of the animation
// (the spinners, the wave, and for a sub-agent the clock) paints no entry
// that did not change, and walks no span; a delta wraps only the rows of the
// entry it changed. Ending a block leaves no spinner on it. The rows equal
// a fresh model's at every step.
namespace {

struct LiveCase {
  const char* name;
  const char* prefix;  // of the blocks' ids
  // Feeds block `i` its text, `chunk` many times over where it streams.
  std::function<void(model::AppModel&, int, const std::string& chunk)> feed;
  // One more piece of text for block `i`.
  std::function<void(model::AppModel&, int)> delta;
  std::function<void(model::AppModel&, int)> end;
  std::size_t peek_rows;  // most rows of one entry
  bool delta_shows;       // the delta changes rows (a grouped read shows no output)
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

std::string tool_output(const std::string& chunk) {
  std::string out = chunk;
  for (std::size_t at = 90; at < out.size(); at += 91) out[at] = '\n';
  return out;
}

std::function<void(model::AppModel&, int, const std::string&)> run(const char* tool, const char* lead) {
  return [tool, lead](model::AppModel& m, int i, const std::string& chunk) {
    const std::string id = std::string(tool) + std::to_string(i);
    a2p(m, "tool.start", {{"blockId", id}, {"tool", tool}, {"displayName", tool}, {"lead", lead}});
    std::string output;
    for (int k = 0; k < 4; ++k) {
      output += tool_output(chunk);
      a2p(m, "tool.progress", {{"blockId", id}, {"tool", tool}, {"detail", output}, {"totalTokens", 100 * k}});
    }
  };
}

std::function<void(model::AppModel&, int)> progress(const char* tool) {
  return [tool](model::AppModel& m, int i) {
    a2p(m, "tool.progress",
        {{"blockId", std::string(tool) + std::to_string(i)}, {"tool", tool}, {"detail", "and then\nmore"}});
  };
}

std::function<void(model::AppModel&, int)> tool_end(const char* tool) {
  return [tool](model::AppModel& m, int i) {
    a2p(m, "tool.end", {{"blockId", std::string(tool) + std::to_string(i)}, {"ok", true}, {"detail", "done"}});
  };
}

}  // namespace

class RowCacheLive : public ::testing::TestWithParam<LiveCase> {};

TEST_P(RowCacheLive, ATickPaintsNothingAndADeltaOnlyItsEntry) {
  const LiveCase& c = GetParam();
  model::AppModel m = session(100, 30);
  std::string chunk;
  for (int w = 0; chunk.size() < (64u << 10); ++w) chunk += "token" + std::to_string(w % 97) + " ";
  for (int i = 0; i < 40; ++i) c.feed(m, i, chunk);
  EXPECT_LT(m.journal_rows_at(100).size(), 40u * (c.peek_rows + 4));
  expect_fresh(m, "applied");

  // The spinners turn and the wave pulses where the rows are read.
  for (int t = 0; t < 12; ++t) {
    ++m.anim_tick;
    m.clock.advance(std::chrono::milliseconds(30));
    const scrollback::row_cache::RowCache& rows = m.journal_rows_at(100);
    EXPECT_EQ(rows.painted(), 0u) << "tick " << t;
    EXPECT_EQ(rows.walked(), 0u) << "tick " << t;
    expect_fresh(m, "ticked " + std::to_string(t));
    if (HasFatalFailure()) return;
  }

  c.delta(m, 7);
  const scrollback::row_cache::RowCache& rows = m.journal_rows_at(100);
  EXPECT_LE(rows.painted(), 1u);
  EXPECT_LE(rows.wrapped(), c.peek_rows) << "the one peek that changed";
  EXPECT_EQ(rows.wrapped() > 0, c.delta_shows);
  expect_fresh(m, "one more delta");

  // A block that ended shows no spinner, and no block does once the turn ends.
  auto spinning = [&m, &c](int i) {
    const std::optional<std::size_t> block = m.blocks.find(c.prefix + std::to_string(i));
    std::string out;
    for (const auto& row : m.journal_visual_lines(100)) {
      if (row.block_index != block) continue;
      if (std::any_of(std::begin(model::SPINNER_FRAMES), std::end(model::SPINNER_FRAMES),
                      [&row](std::string_view f) { return row.text.find(f) != std::string::npos; }))
        out += row.text + "\n";
    }
    return out;
  };
  c.end(m, 7);
  expect_fresh(m, "one ended");
  EXPECT_EQ(spinning(7), "");
  // The clock moves on: a sub-agent's card shows its time.
  m.clock.advance(std::chrono::milliseconds(2500));
  expect_fresh(m, "later");
  for (int i = 0; i < 40; ++i) c.end(m, i);
  a2p(m, "agent.running", {{"running", false}});
  expect_fresh(m, "turn ended");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(spinning(i), "") << i;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RowCacheLive,
    ::testing::Values(
        LiveCase{"ReasoningSpans", "t",
                 [](model::AppModel& m, int i, const std::string& chunk) {
                   for (int k = 0; k < 16; ++k)
                     a2p(m, "thinking.delta", {{"blockId", "t" + std::to_string(i)}, {"text", chunk}});
                 },
                 [](model::AppModel& m, int i) {
                   a2p(m, "thinking.delta", {{"blockId", "t" + std::to_string(i)}, {"text", " and then"}});
                 },
                 [](model::AppModel& m, int i) {
                   a2p(m, "thinking.end", {{"blockId", "t" + std::to_string(i)}, {"ms", 1200}});
                 },
                 26, true},
        LiveCase{"Commands", "Bash", run("Bash", "make test"), progress("Bash"), tool_end("Bash"), 12, true},
        LiveCase{"Reads", "Read", run("Read", "src/main.cpp"), progress("Read"), tool_end("Read"), 12, false},
        LiveCase{"Edits", "Edit", run("Edit", "src/main.cpp"), progress("Edit"), tool_end("Edit"), 26, true},
        LiveCase{"SubAgents", "Task", run("Task", "explore"), progress("Task"), tool_end("Task"), 4, true},
        LiveCase{"SubAgentCards", "Agent", run("Agent", "explore"), progress("Agent"), tool_end("Agent"), 2, false}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

// Sub-agent cards started at their own moments each show a time that moves
// on at its own moment, every tenth of a second and later every second. As
// the clock moves, no span is walked, and exactly the cards whose text
// changed are painted again; the rows equal a fresh model's.
TEST(RowCache, SubAgentCardsFollowTheClockWithoutAWalk) {
  model::AppModel m = session(100, 30);
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    a2p(m, "tool.start", {{"blockId", "r" + n}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/a.rs"}});
    a2p(m, "tool.start", {{"blockId", "agent" + n}, {"tool", "Agent"}, {"displayName", "Agent"}, {"lead", "explore"}});
    a2p(m, "tool.progress", {{"blockId", "agent" + n}, {"tool", "Agent"}, {"totalTokens", 100 * i}});
    m.clock.advance(std::chrono::milliseconds(37));
  }
  m.select_prev();  // the journal has the focus, so each tick draws a frame
  // The text of each card's rows.
  const auto cards = [&m] {
    std::map<std::size_t, std::string> out;
    for (const auto& row : m.journal_visual_lines(100)) {
      if (std::as_const(m.blocks)[row.block_index].id.starts_with("agent")) out[row.block_index] += row.text + "\n";
    }
    return out;
  };
  std::map<std::size_t, std::string> before = cards();
  ASSERT_EQ(before.size(), 40u);
  std::size_t repainted = 0;
  for (int t = 0; t < 280; ++t) {
    ++m.anim_tick;
    m.clock.advance(std::chrono::milliseconds(42));
    const scrollback::row_cache::RowCache& rows = m.journal_rows_at(100);
    const std::size_t walked = rows.walked();
    const std::size_t painted = rows.painted();
    const std::map<std::size_t, std::string> after = cards();
    std::size_t changed = 0;
    for (const auto& [block, text] : after) {
      // The spinner turns where the rows are read; that is no change.
      std::string a = text;
      std::string b = before[block];
      for (std::string* s : {&a, &b}) {
        for (std::string_view f : model::SPINNER_FRAMES) {
          for (std::size_t at = s->find(f); at != std::string::npos; at = s->find(f, at)) s->replace(at, f.size(), "*");
        }
      }
      changed += a != b;
    }
    EXPECT_EQ(walked, 0u) << "tick " << t;
    EXPECT_EQ(painted, changed) << "tick " << t;
    repainted += painted;
    before = after;
    if (t % 20 == 0) expect_fresh(m, "tick " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
  // Each card's time moved on: 11.8 s in all, past the tenths.
  EXPECT_GT(repainted, 40u * 10);
  EXPECT_NE(cards().begin()->second.find("s)"), std::string::npos) << cards().begin()->second;
  expect_fresh(m, "ticked");
}

// With highlighting in the background, a code body's first rows are plain;
// the entry is painted again on each pass until the worker is done, then its
// rows equal those painted inline and it is kept like any other entry.
TEST(RowCache, CodeRowsPaintPlainThenHighlightedFromTheBackground) {
  struct Background {
    Background() { scrollback::code_paint::set_background_highlighting(true); }
    ~Background() { scrollback::code_paint::set_background_highlighting(false); }
  };
  model::AppModel m = session(100, 30);
  std::string body;
  for (int i = 0; i < 20; ++i) body += "int background_" + std::to_string(i) + "(int x) { return x; }\n";
  a2p(m, "tool.start", {{"blockId", "r"}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/b.cpp"}});
  a2p(m, "tool.end", {{"blockId", "r"}, {"ok", true}, {"summary", "Read src/b.cpp"}, {"detail", body}});
  m.journal_focus = true;
  m.select_prev();
  m.expand_selected();

  {
    Background on;
    std::string first;
    for (const auto& row : m.journal_visual_lines(100)) {
      for (const auto& s : row.line.spans) first += s.content + "|";
    }
    EXPECT_NE(first.find("|int background_3(int x) { return x; }|"), std::string::npos) << "one plain span\n" << first;
    EXPECT_GE(scrollback::code_paint::plain_painted_lines(), 20u);
    scrollback::code_paint::wait_for_highlight_ahead();
    EXPECT_TRUE(scrollback::code_paint::take_highlight_finished());
    EXPECT_FALSE(scrollback::code_paint::take_highlight_finished());
    EXPECT_EQ(m.journal_rows_at(100).painted(), 1u) << "the body again, now highlighted";
    EXPECT_EQ(m.journal_rows_at(100).painted(), 0u);
    EXPECT_FALSE(scrollback::code_paint::highlight_pending());
  }
  model::AppModel inline_model = m;
  inline_model.journal_rows_cache = {};
  EXPECT_EQ(m.journal_visual_lines(100), inline_model.journal_visual_lines(100));
}
