// The key table against the handlers: every key a row names, sent as a plain
// terminal sends it and read by the real input parser, does on a model in
// the row's situation what the row says. A key a plain terminal cannot send
// apart from another (Ctrl+Enter, Ctrl+;, Ctrl+M ...) has no bytes here and
// fails its row.

#include "input/key_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "entry.hpp"
#include "input/clipboard.hpp"
#include "input/handle_key.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "prompt/image_attach.hpp"
#include "screen/draw.hpp"
#include "screen/layout_metrics.hpp"
#include "slash/complete.hpp"
#include "slash/keys.hpp"
#include "support/files.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/request_box.hpp"
#include "support/tasks_fixture.hpp"
#include "termui/input_parser.hpp"
#include "termui/test_backend.hpp"

using namespace std::chrono_literals;
using model::AppModel;
using nlohmann::json;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

using Sent = std::vector<json>;

// The bytes a plain terminal sends for one key of the table (xterm's
// defaults, no keyboard enhancement); none for a chord it cannot send apart
// from another key.
std::optional<std::string> terminal_bytes(std::string_view key) {
  // Names that the rules below can't work out from their spelling. The arrows are here because
  // each is three bytes of UTF-8, so the single-character rule at the end would refuse them, and
  // Alt+Enter because the Alt rule takes a single letter.
  static const std::map<std::string_view, std::string_view> named = {
      {"Enter", "\r"},          {"Esc", "\x1b"},          {"Tab", "\t"},          {"Shift+Tab", "\x1b[Z"},
      {"Backspace", "\x7f"},    {"Delete", "\x1b[3~"},    {"Space", " "},         {"PageUp", "\x1b[5~"},
      {"PageDown", "\x1b[6~"},  {"Home", "\x1b[H"},       {"End", "\x1b[F"},      {"F2", "\x1bOQ"},
      {"↑", "\x1b[A"},          {"↓", "\x1b[B"},          {"→", "\x1b[C"},        {"←", "\x1b[D"},
      {"Shift+↑", "\x1b[1;2A"}, {"Shift+↓", "\x1b[1;2B"}, {"Alt+↑", "\x1b[1;3A"}, {"Alt+↓", "\x1b[1;3B"},
      {"Alt+Enter", "\x1b\r"},
  };
  if (const auto it = named.find(key); it != named.end()) return std::string(it->second);
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  // Six bytes means "Ctrl+" and one more ASCII character. A longer name such as Ctrl+Enter skips
  // this branch and ends at the last return, with no bytes.
  if (key.starts_with("Ctrl+") && key.size() == 6) {
    // A control letter is its place in the alphabet: Ctrl+B gives 'B' - 'A' + 1 = 2. Letters must
    // be upper case here, as the table writes them.
    const char c = key[5];
    // Ctrl with M or I is the Enter or Tab byte: no key of its own.
    if (letter(c) && c != 'M' && c != 'I') return std::string(1, static_cast<char>(c - 'A' + 1));
    if (c == '\\') return "\x1c";
    // The letter arithmetic does not reach this one: '/' comes before 'A', so its byte has to be
    // written out.
    if (c == '/') return "\x1f";
    return std::nullopt;  // Ctrl+; Ctrl+, Ctrl+. send the bare character
  }
  // Alt is sent as an ESC before the lower-case letter, so Alt+B becomes \x1b and then b.
  if (key.starts_with("Alt+") && key.size() == 5 && letter(key[4]))
    return "\x1b" + std::string(1, static_cast<char>(key[4] - 'A' + 'a'));
  // A printable character stands for itself and keeps its case, which is how "y" and "Y" stay two
  // keys. The space is left out because the table's name for it is "Space".
  if (key.size() == 1 && key[0] > ' ' && key[0] < 0x7f) return std::string(key);
  return std::nullopt;
}

std::vector<termui::KeyEvent> key_events(const std::string& bytes) {
  termui::InputParser parser;
  std::vector<termui::Event> events;
  parser.feed(bytes, events);
  // A lone \x1b is also how the arrow and Alt sequences begin, so the parser has to be told that
  // no more bytes follow before it can settle on Esc.
  parser.flush(events);
  std::vector<termui::KeyEvent> keys;
  for (const termui::Event& e : events)
    if (const auto* k = std::get_if<termui::KeyEvent>(&e)) keys.push_back(*k);
  return keys;
}

// Each key is pressed alone, with a pause after it: a request box's answer
// key answers once its moment has passed.
bool press(AppModel& m, std::string_view key) {
  const auto bytes = terminal_bytes(key);
  // Nothing reaches the model for a chord without bytes. The row test asserts on terminal_bytes
  // before it presses, because it ignores this result.
  if (!bytes) return false;
  for (const termui::KeyEvent& k : key_events(*bytes)) {
    input::handle_key(m, k);
    // The clock moves only when a key is being held. Other presses leave it where it was, so the
    // rows that press a key twice or three times do so with no time between the presses.
    if (request_focus::key_held(m)) {
      m.clock.advance(request_focus::kAnswerMoment);
      request_focus::fire_due(m);
    }
  }
  return true;
}

// Runs `f` with the p2a lines it sends kept out of the test's output.
Sent quietly(const std::function<void()>& f) {
  Sent sent;
  {
    // The capture fills `sent` by reference, so it gets a scope of its own and has ended before
    // the vector is returned.
    P2aCapture cap(sent);
    f();
  }
  return sent;
}

bool has_type(const Sent& sent, std::string_view type) {
  for (const json& j : sent)
    if (j.value("type", "") == type) return true;
  return false;
}

// Gives the payload of the first line of that type, or a null json when there is none. Calling
// value() on that null throws, which GoogleTest reports as a failure, so checks that read a field
// this way also prove that the line was sent. A matching line must have a payload, since
// operator[] on a const json does not add a missing member.
json payload_of(const Sent& sent, std::string_view type) {
  for (const json& j : sent)
    if (j.value("type", "") == type) return j["payload"];
  return nullptr;
}

model::Block block(model::BlockKind kind, std::string id, std::string title, std::string body = {}) {
  return journal_fixture::block(kind, std::move(id), std::move(title), std::move(body), 1, false, 1);
}

// Five blocks: a prompt, a tool with output, a notice, a prompt, a reply.
void five_blocks(AppModel& m) {
  // Many probes count on these positions: prompts at 0 and 3, the tool at 1, the notice at 2 and
  // the reply at 4. Inserting or moving a block changes the selections they expect.
  m.blocks = {journal_fixture::user("user:1", "first question"),
              journal_fixture::tool("t1", "Run make", "line one\nline two\nline three"),
              block(model::BlockKind::System, "s1", "notice"), journal_fixture::user("user:2", "second question"),
              journal_fixture::assistant("a1", "the answer")};
}

// Sets the fields directly, with no key pressed and no range check. Some rows use it with index 0
// and no blocks at all.
void journal_focus_on(AppModel& m, std::size_t selected) {
  m.journal_focus = true;
  m.selected = selected;
}

void dashboard_with_tasks(AppModel& m) {
  tasks_fixture::add_task(m, "bg-1", "running", "build");
  tasks_fixture::add_task(m, "bg-2", "running", "test");
  // The dashboard is opened with its real key. The row test runs setups before it starts
  // capturing, so the lines sent here are captured and dropped on the spot, and a check can't
  // mistake them for the row's own.
  quietly([&] { press(m, "Ctrl+B"); });
}

void plan_open(AppModel& m) {
  m.route.mode = "plan";
  std::string plan;
  // Thirty steps are more than the 20-row screen of the paging row can show, so there is something
  // to scroll.
  for (int i = 1; i <= 30; ++i) plan += std::to_string(i) + ". step " + std::to_string(i) + "\n";
  m.apply_a2p("plan.present", {{"content", plan}, {"toolCallId", "call-1"}});
  m.plan_workbench.engaged = true;
  // The selection starts away from both ends, so a move up to 2 and a move down to 4 are both
  // possible.
  m.plan_workbench.selected = 3;
}

// One row's test in three parts. The row test makes a fresh model, calls `setup`, presses the keys
// while capturing what is sent, then hands the model and those lines to `check`. Both functions
// get the key because the alternatives of a row may need different starting points or have
// opposite effects.
struct Probe {
  // The row's situation, for one of its keys (none: the plain session).
  std::function<void(AppModel&, std::string_view key)> setup;
  // The row's effect of that key, with the p2a lines the presses sent.
  std::function<void(const AppModel&, const Sent&, std::string_view key)> check;
  // How many times the whole run of keys is pressed: 2 for a double Esc, 3 for the Ctrl+C row,
  // which has three stages to go through.
  int presses = 1;
  // When set, the keys are pressed one after another on one model, and `setup` and `check` get the
  // last of them. Otherwise each key has a model to itself.
  bool in_order = false;  // the row's keys are one sequence
};

class KeyTable : public ::testing::Test {
 protected:
  // HOME and the config directory point into the temporary directory, and PATH names a directory
  // that is not created here, so programs can't be found through it. Copies land in a file that
  // the checks read back. The image probe says yes and counts its calls in image_probes_.
  KeyTable()
      : seam_((tmp_.root / "tty").string(), 300ms),
        fake_({{"HOME", tmp_.str()},
               {"PATH", (tmp_.root / "none").string()},
               {"QUORLE_CONFIG_DIR", tmp_.str()},
               {"QUORLE_COPY_FILE", copy_file().string()},
               {"QUORLE_CLIPBOARD_NO_OSC52", "1"}}),
        images_{[] { return true; }, [this](std::uint64_t) { ++image_probes_; }} {
    test_support::write_file(tmp_.root / "tty", "");
    // session() uses this project directory as its working directory, and the path completion row
    // looks for alpha.txt in it.
    test_support::write_file(tmp_.root / "project" / "alpha.txt", "a");
  }

  // Called from the constructor's initializer list, before the later members exist, so it may
  // depend on nothing but tmp_.
  std::filesystem::path copy_file() const { return tmp_.root / "copy.txt"; }
  std::string copied() const { return test_support::read_file(copy_file()); }

  AppModel session() const {
    AppModel m = frozen_model();
    m.screen = Screen::Session;
    m.locale = "en";
    m.width = 100;
    m.height = 30;
    m.cwd = (tmp_.root / "project").string();
    // The row test presses keys without drawing a frame first, so the journal's size has to be
    // given by hand.
    m.journal_viewport.width = 100;
    m.journal_viewport.height = 20;
    return m;
  }

  std::map<std::string_view, Probe> probes();

  test_support::TempDir tmp_;
  clipboard::ScopedTestSeam seam_;
  env::ScopedFake fake_;
  // Declared before images_, whose callback increments it. The row test sets it back to 0 before
  // each run.
  int image_probes_ = 0;
  image_attach::ScopedProbeSeam images_;
};

// Builds the probes, keyed by the row id in the key table. The small factories at the top of each
// section return lambdas that capture by value, because these outlive the factory's own arguments.
// Some checks capture `this` to read the copy file or the probe counter, so the map must not
// outlive the fixture.
std::map<std::string_view, Probe> KeyTable::probes() {
  using model::BlockKind;
  using plan_workbench::PlanFocus;
  // The cursor is set after the text so that the row's own position is the one that holds.
  const auto draft = [](std::string text, std::size_t cursor) {
    return [text, cursor](AppModel& m, std::string_view) {
      m.set_input_full(text);
      m.cursor = cursor;
    };
  };
  const auto input_is = [](std::string want) {
    return [want](const AppModel& m, const Sent&, std::string_view) { EXPECT_EQ(m.input, want); };
  };
  const auto sends = [](std::string type) {
    return [type](const AppModel&, const Sent& sent, std::string_view) {
      EXPECT_TRUE(has_type(sent, type)) << json(types_of(sent)).dump();
    };
  };
  const auto slash = [](std::string command) {
    return [command](const AppModel&, const Sent& sent, std::string_view) {
      EXPECT_EQ(payload_of(sent, "slash.command").value("command", ""), command) << json(types_of(sent)).dump();
    };
  };
  // Tells the direction for rows that offer several keys for the same move. Whatever is not listed
  // counts as down, so a new upward key in such a row has to be added here.
  const auto up = [](std::string_view key) { return key == "↑" || key == "k" || key == "Shift+↑" || key == "Ctrl+K"; };

  std::map<std::string_view, Probe> p;
  // ---- prompt focus
  p["send"] = {draft("hi", 2), sends("session.prompt")};
  p["shell"] = {{}, [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.shell_mode); }};
  p["newline"] = {draft("a", 1), input_is("a\n")};
  p["alt-enter"] = {draft("a", 1), input_is("a\n")};
  // The whole list of lines is compared, so the cancel must come before the interjection and
  // nothing else may be sent.
  p["send-now"] = {[](AppModel& m, auto) {
                     m.running = true;
                     m.set_input_full("now");
                   },
                   [](const AppModel&, const Sent& sent, auto) {
                     EXPECT_EQ(types_of(sent), (std::vector<std::string>{"session.cancel", "session.interject"}));
                   }};
  p["queue-cancel"] = {[](AppModel& m, auto) {
                         m.running = true;
                         m.prompt_queue.push_back({"q1", "later", {}, false});
                       },
                       [](const AppModel& m, const Sent& sent, auto) {
                         // The queued prompt is named by its id, and the empty input shows that
                         // its text was not put back into the draft.
                         EXPECT_EQ(payload_of(sent, "prompt.queue.remove"), (json{{"id", "q1"}}));
                         EXPECT_EQ(m.input, "");
                       }};
  // The offset grows away from the tail. PageUp starts at the tail and must raise it above 0,
  // while PageDown starts 30 lines up and must bring it below 30.
  p["page"] = {[](AppModel& m, std::string_view key) {
                 for (int i = 0; i < 60; ++i)
                   m.blocks.push_back(block(BlockKind::System, "n" + std::to_string(i), "n"));
                 m.journal_scroll = key == "PageDown" ? 30 : 0;
                 m.follow_tail = key != "PageDown";
               },
               [](const AppModel& m, const Sent&, std::string_view key) {
                 if (key == "PageUp") {
                   EXPECT_GT(m.journal_scroll, 0u);
                 }
                 if (key == "PageDown") {
                   EXPECT_LT(m.journal_scroll, 30u);
                 }
               }};
  // The prompt has the focus at the start, so one press has to move the focus to the journal and
  // the selection by one from 2.
  p["journal-step"] = {[](AppModel& m, auto) {
                         five_blocks(m);
                         m.selected = 2;
                       },
                       [](const AppModel& m, const Sent&, std::string_view key) {
                         EXPECT_TRUE(m.journal_focus);
                         EXPECT_EQ(m.selected, key == "Alt+↑" ? 1u : 3u);
                       }};
  p["copy-draft"] = {draft("copy me", 0),
                     [this](const AppModel&, const Sent&, auto) { EXPECT_EQ(copied(), "copy me"); }};
  p["caret"] = {draft("ab", 1), [](const AppModel& m, const Sent&, std::string_view key) {
                  EXPECT_EQ(m.cursor, key == "←" ? 0u : 2u);
                }};
  // In "ab\ncd" the cursor at 4 is between c and d. The line runs from 3 to 5, so an answer of 0
  // would mean that the key went to the start of the draft and not of the line.
  const auto line_ends = [](const AppModel& m, const Sent&, std::string_view key) {
    EXPECT_EQ(m.cursor, key == "Home" || key == "Ctrl+A" ? 3u : 5u);
  };
  p["line-ends"] = {draft("ab\ncd", 4), line_ends};
  p["line-ends-ctrl"] = {draft("ab\ncd", 4), line_ends};
  // The cursor stands inside the text, so clearing just one side of it would leave a letter
  // behind.
  p["clear-draft"] = {draft("abc", 1), input_is("")};
  // The expected "a" shows that the key removes everything after the cursor, past the line break
  // and not just to the end of the line.
  p["kill-end"] = {draft("abc\ndef", 1), input_is("a")};
  // From the end of "one two" the word goes and the space before it stays.
  p["kill-word"] = {draft("one two", 7), input_is("one ")};
  p["delete"] = {draft("ab", 0), input_is("b")};
  // Setting the text does not go through the key handler, so the completions are refreshed by hand
  // before the key picks one.
  p["tab"] = {[](AppModel& m, auto) {
                m.set_input_full("/hel");
                m.refresh_slash_or_at_completions();
              },
              [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.input.starts_with("/help")) << m.input; }};
  p["paste-image"] = {{}, [this](const AppModel& m, const Sent&, auto) {
                        // One call to the image probe shows that the key looked for an image, and
                        // the empty input that it typed nothing.
                        EXPECT_EQ(image_probes_, 1);
                        EXPECT_EQ(m.input, "");
                      }};
  // ---- interrupt and exit
  p["esc-running"] = {[](AppModel& m, auto) { m.running = true; },
                      [](const AppModel&, const Sent& sent, auto) {
                        EXPECT_EQ(payload_of(sent, "session.cancel"), (json{{"reason", "user_esc"}}));
                      }};
  // The first Esc, in the setup, cancels the turn. The two that follow must not open the rewind
  // picker, though the same two do so in the esc-rewind row, where no cancel came before them.
  p["esc-post-cancel"] = {[](AppModel& m, auto) {
                            five_blocks(m);
                            m.running = true;
                            quietly([&] { press(m, "Esc"); });  // the cancel
                          },
                          [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.esc_rewind_open); }, 2};
  // The cleared draft must be the newest history entry, so that it can still be recalled.
  p["esc-clear"] = {draft("draft", 5),
                    [](const AppModel& m, const Sent&, auto) {
                      EXPECT_EQ(m.input, "");
                      ASSERT_FALSE(m.prompt_history.empty());
                      EXPECT_EQ(m.prompt_history.back(), "draft");
                    },
                    2};
  p["esc-rewind"] = {[](AppModel& m, auto) { five_blocks(m); },
                     [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.esc_rewind_open); }, 2};
  p["ctrl-c"] = {[](AppModel& m, auto) {
                   m.running = true;
                   m.set_input_full("x");
                 },
                 [](const AppModel& m, const Sent& sent, auto) {
                   // Draft first, then the turn, then (once nothing is left) quit.
                   EXPECT_EQ(m.input, "");
                   EXPECT_EQ(payload_of(sent, "session.cancel"), (json{{"reason", "user_ctrl_c"}}));
                   EXPECT_TRUE(m.quit);
                 },
                 3};
  p["quit"] = {{}, [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.quit); }, 2};
  p["panel-close"] = {[](AppModel& m, auto) {
                        m.running = true;
                        m.set_input_full("draft");
                        m.apply_a2p("panel.open", {{"id", "settings"}, {"rows", json::array({{{"id", "a"}}})}});
                        // A failed ASSERT inside a lambda returns from that lambda alone, so the
                        // keys are still pressed and the check still runs.
                        ASSERT_TRUE(m.panel_overlay);
                      },
                      [](const AppModel& m, const Sent& sent, auto) {
                        // The key must stop at the panel: the draft and the running turn beneath
                        // it stay as they were.
                        EXPECT_FALSE(m.panel_open());
                        EXPECT_EQ(payload_of(sent, "panel.action")["action"], "close");
                        EXPECT_EQ(m.input, "draft");
                        EXPECT_TRUE(m.running);
                      }};
  // ---- screen and chrome
  p["shortcuts"] = {{}, [](const AppModel& m, const Sent&, auto) { EXPECT_EQ(m.panel.id, "shortcuts"); }};
  p["palette"] = {{}, [](const AppModel& m, const Sent&, auto) {
                    EXPECT_EQ(m.panel.id, "command-palette");
                    EXPECT_EQ(m.input, "");
                  }};
  const auto thinking = [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.show_thinking); };
  p["thinking-journal"] = {[](AppModel& m, auto) {
                             m.set_show_thinking(true);
                             five_blocks(m);
                             journal_focus_on(m, 1);
                           },
                           thinking};
  p["thinking"] = {[](AppModel& m, auto) { m.set_show_thinking(true); }, thinking};
  // Either the reply or the tool may be the block that opens. Both satisfy the row.
  p["fold-last"] = {[](AppModel& m, auto) { five_blocks(m); },
                    [](const AppModel& m, const Sent&, auto) {
                      EXPECT_TRUE(m.expanded_blocks.contains("a1") || m.expanded_blocks.contains("t1"));
                    }};
  // ---- history
  p["history"] = {[](AppModel& m, std::string_view key) {
                    m.push_prompt_history("older");
                    m.push_prompt_history("newer");
                    if (key == "↓") {
                      press(m, "↑");
                      press(m, "↑");
                    }
                  },
                  input_is("newer")};
  p["history-search"] = {[](AppModel& m, auto) { m.push_prompt_history("alpha"); },
                         [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.history_search_query); }};
  p["find"] = {{}, [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.search_active); }};
  p["resume"] = {{}, slash("resume")};
  // ---- journal focus
  p["focus"] = {[](AppModel& m, auto) { journal_focus_on(m, 0); },
                [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.journal_focus); }};
  p["select"] = {
      [](AppModel& m, auto) {
        five_blocks(m);
        journal_focus_on(m, 2);
      },
      [up](const AppModel& m, const Sent&, std::string_view key) { EXPECT_EQ(m.selected, up(key) ? 1u : 3u); }};
  // A page moves the selection by ten blocks, from 12 to 2 or 22. Both lie inside 0 to 24, so no
  // limit at either end can hide a wrong step.
  p["select-page"] = {
      [](AppModel& m, auto) {
        for (int i = 0; i < 25; ++i) m.blocks.push_back(block(BlockKind::System, "n" + std::to_string(i), "n", "body"));
        journal_focus_on(m, 12);
      },
      [](const AppModel& m, const Sent&, std::string_view key) { EXPECT_EQ(m.selected, key == "PageUp" ? 2u : 22u); }};
  // Prompts sit at 0 and 3. Going up from the reply at 4 and going down from the first prompt at 0
  // both arrive at 3, so one expectation serves both directions.
  p["turns"] = {[up](AppModel& m, std::string_view key) {
                  five_blocks(m);
                  journal_focus_on(m, up(key) ? 4 : 0);
                },
                [](const AppModel& m, const Sent&, auto) { EXPECT_EQ(m.selected, 3u); }};
  // An open tool is recorded twice, by its own flag and by its id in expanded_blocks, and the two
  // are set to agree. The tool ends up selected with the journal focused.
  const auto folded_tool = [](bool collapsed) {
    return [collapsed](AppModel& m, auto) {
      five_blocks(m);
      m.blocks[1].collapsed = collapsed;
      if (!collapsed) m.expanded_blocks.insert("t1");
      journal_focus_on(m, 1);
    };
  };
  // Each key starts from the state it has to change: → finds the tool folded and ← finds it open.
  // Starting both alike would let a key that does nothing pass.
  p["fold"] = {
      [](AppModel& m, std::string_view key) {
        five_blocks(m);
        m.blocks[1].collapsed = key == "→";
        if (key == "←") m.expanded_blocks.insert("t1");
        journal_focus_on(m, 1);
      },
      [](const AppModel& m, const Sent&, std::string_view key) { EXPECT_EQ(m.blocks[1].collapsed, key == "←"); }};
  p["fold-e"] = {folded_tool(true), [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.blocks[1].collapsed); }};
  p["open"] = {folded_tool(true), [](const AppModel& m, const Sent&, auto) {
                 EXPECT_TRUE(!m.blocks[1].collapsed || m.screen == Screen::Viewer);
               }};
  p["to-prompt"] = {[](AppModel& m, auto) { journal_focus_on(m, 0); },
                    [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.journal_focus); }};
  // The tool is folded, yet the copy must hold its full output and not just what a folded block
  // shows.
  p["copy-body"] = {folded_tool(true), [this](const AppModel&, const Sent&, auto) {
                      EXPECT_EQ(copied(), "line one\nline two\nline three");
                    }};
  p["copy-summary"] = {folded_tool(true),
                       [this](const AppModel&, const Sent&, auto) { EXPECT_EQ(copied(), "Run make"); }};
  // The copy file is emptied before each run, so a key that copies nothing leaves "". The "?"
  // keeps that from matching when the model has no text to give.
  p["copy-journal"] = {folded_tool(true), [this](const AppModel& m, const Sent&, auto) {
                         EXPECT_EQ(copied(), m.journal_copy_text().value_or("?"));
                       }};
  // One press has to do two things: return the focus to the prompt and edit the draft there,
  // turning "ab" into "a".
  p["type-back"] = {[](AppModel& m, auto) {
                      journal_focus_on(m, 0);
                      m.set_input_full("ab");
                    },
                    [](const AppModel& m, const Sent&, auto) {
                      EXPECT_FALSE(m.journal_focus);
                      EXPECT_EQ(m.input, "a");
                    }};
  // ---- vim scrollback
  const auto vim = [](std::function<void(AppModel&)> more) {
    return [more](AppModel& m, auto) {
      five_blocks(m);
      m.vim_mode = true;
      journal_focus_on(m, 2);
      more(m);
    };
  };
  p["vim-jk"] = {vim([](AppModel&) {}), [](const AppModel& m, const Sent&, std::string_view key) {
                   EXPECT_EQ(m.selected, key == "k" ? 1u : 3u);
                 }};
  p["vim-hl"] = {vim([](AppModel& m) { m.selected = 1; }), [](const AppModel& m, const Sent&, std::string_view key) {
                   EXPECT_EQ(m.blocks[1].collapsed, key == "h");
                 }};
  // The blocks are opened first, so each of them has to be folded by the key for the check to
  // hold.
  p["vim-all"] = {vim([](AppModel& m) {
                    for (auto& b : m.blocks) b.collapsed = false;
                  }),
                  [](const AppModel& m, const Sent&, auto) {
                    for (const auto& b : m.blocks) EXPECT_TRUE(b.collapsed) << b.id;
                  }};
  p["vim-raw"] = {vim([](AppModel&) {}), [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.raw_markdown); }};
  // Y copies the title and the other key the body. The empty input shows that the letter was taken
  // as a command and not typed.
  p["vim-copy"] = {vim([](AppModel& m) { m.selected = 1; }),
                   [this](const AppModel& m, const Sent&, std::string_view key) {
                     EXPECT_EQ(copied(), key == "Y" ? "Run make" : "line one\nline two\nline three");
                     EXPECT_EQ(m.input, "");
                   }};
  p["vim-search"] = {vim([](AppModel&) {}), [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.search_active); }};
  // ---- modes and panels
  p["new-session"] = {{},
                      [](const AppModel&, const Sent& sent, auto) {
                        EXPECT_EQ(payload_of(sent, "ui.action"), (json{{"action", "new_session"}}));
                      },
                      2};
  p["ctrl-g"] = {[](AppModel& m, auto) { m.running = true; }, sends("session.background")};
  p["mode"] = {{}, sends("permission.cycle")};
  p["tempo"] = {{}, sends("tempo.cycle")};
  // A request shown a while and turned to.
  const auto request = [](AppModel& m, auto) {
    m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "run ls"}});
    test_support::box_shown_a_while(m);
    // Turning to the request matters: the rows that answer it start from a box that already has
    // the keys.
    press(m, "Tab");
  };
  // The answer each key sends (allow, always), and the request settled.
  using Rule = std::function<bool(std::string_view)>;
  // Builds the check for a request's answer from two rules, which say for a given key whether it
  // allows and whether it does so for good. The request must also be gone afterwards.
  const auto answers = [](Rule allow, Rule always) {
    return [allow, always](const AppModel& m, const Sent& sent, std::string_view key) {
      const json reply = payload_of(sent, "permission.respond");
      // The default is the opposite of what is expected, so a reply without "allow" fails. For "n"
      // the rule gives false, and a missing field would read as true.
      EXPECT_EQ(reply.value("allow", !allow(key)), allow(key)) << reply.dump();
      EXPECT_EQ(reply.value("always", false), always(key)) << reply.dump();  // a deny says nothing of it
      EXPECT_FALSE(m.pending_permission);
      EXPECT_FALSE(has_type(sent, "permission.toggle_always")) << "the request took the key";
    };
  };
  // The view is captured without a copy. That works because the arguments are string literals,
  // which live as long as the program.
  const auto key_is = [](std::string_view want) { return [want](std::string_view key) { return key == want; }; };
  const auto key_is_not = [](std::string_view not_this) {
    return [not_this](std::string_view key) { return key != not_this; };
  };
  // Turning to the box must not count as an answer or disturb the draft, hence the check that
  // nothing was sent and "fix" is still there.
  p["request-turn"] = {[](AppModel& m, auto) {
                         m.set_input_full("fix");
                         m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "ls"}});
                         test_support::box_shown_a_while(m);
                       },
                       [](const AppModel& m, const Sent& sent, auto) {
                         EXPECT_TRUE(m.permission_has_keys);
                         EXPECT_TRUE(sent.empty());
                         EXPECT_EQ(m.input, "fix");
                       }};
  // Turning away leaves the request waiting: the keys are given up, but it is neither answered nor
  // dropped.
  p["request-back"] = {request, [](const AppModel& m, const Sent& sent, auto) {
                         EXPECT_FALSE(m.permission_has_keys);
                         EXPECT_TRUE(m.pending_permission);
                         EXPECT_TRUE(sent.empty());
                       }};
  // In this row every key but n allows, and only a allows for good.
  p["permission"] = {request, answers(key_is_not("n"), key_is("a"))};
  p["permission-always"] = {request, answers(key_is_not("n"), key_is("Ctrl+O"))};
  p["always-approve"] = {{}, sends("permission.toggle_always")};
  p["todos"] = {{},
                [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.todos_pane_open || m.todo_board_visible); }};
  p["dashboard"] = {{}, [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.dashboard_open); }};
  p["settings"] = {{}, slash("settings")};
  p["fast"] = {{}, sends("prefs.toggle_fast")};
  // ---- dashboard
  const auto dash = [](std::function<void(AppModel&)> more) {
    return [more](AppModel& m, auto) {
      dashboard_with_tasks(m);
      more(m);
    };
  };
  const auto nothing = [](AppModel&) {};
  const auto focused = [](AppModel& m) { m.journal_focus = true; };
  // Looks the task up by its key, so the probe does not depend on where the list puts it. Without
  // such an entry the selection would stay as it was. The journal gets the focus so that the row's
  // key is not pressed at the prompt.
  const auto select_task = [](AppModel& m) {
    for (std::size_t i = 0; i < m.dashboard_nav_entries().size(); ++i)
      if (m.dashboard_nav_entries()[i].key == "bg-1") m.dashboard_selected = i;
    m.journal_focus = true;
  };
  p["dash-compose"] = {dash(nothing),
                       [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.dashboard_compose_active); }};
  p["dash-enter"] = {dash(select_task), [](const AppModel& m, const Sent& sent, auto) {
                       // The task comes to the front, through its host when it has one.
                       const std::string action = payload_of(sent, "ui.action").value("action", "");
                       EXPECT_TRUE(action == "foreground_task" || action == "host_attach") << action;
                       EXPECT_FALSE(m.dashboard_open);
                     }};
  p["dash-attach"] = {dash([](AppModel& m) { m.set_input_full("go"); }),
                      [](const AppModel&, const Sent& sent, auto) { EXPECT_FALSE(sent.empty()); }};
  // Starting at 1 leaves room both ways. Reaching 2 needs at least three entries, so the list must
  // hold something besides the two tasks.
  p["dash-select"] = {dash([](AppModel& m) { m.dashboard_selected = 1; }),
                      [up](const AppModel& m, const Sent&, std::string_view key) {
                        EXPECT_EQ(m.dashboard_selected, up(key) ? 0u : 2u);
                      }};
  p["dash-peer"] = {dash(nothing), [](const AppModel&, const Sent& sent, std::string_view key) {
                      // The default of 0 is neither direction, so a missing "dir" fails for both
                      // keys.
                      EXPECT_EQ(payload_of(sent, "ui.action").value("dir", 0), key == "[" ? -1 : 1);
                    }};
  p["dash-kill"] = {dash(select_task), [](const AppModel&, const Sent& sent, auto) {
                      EXPECT_EQ(payload_of(sent, "background.task.kill"), (json{{"taskId", "bg-1"}}));
                    }};
  p["dash-cancel"] = {dash(select_task), [](const AppModel&, const Sent& sent, auto) {
                        EXPECT_EQ(payload_of(sent, "background.task.kill"), (json{{"taskId", "bg-1"}}));
                      }};
  p["dash-rename"] = {dash(select_task),
                      [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.dashboard_rename_active); }};
  p["dash-pin"] = {dash(select_task),
                   [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.dashboard_pins.empty()); }};
  p["dash-group"] = {dash(focused),
                     [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.dashboard_group_by_name); }};
  p["dash-new"] = {dash(focused), [](const AppModel&, const Sent& sent, auto) {
                     EXPECT_EQ(payload_of(sent, "ui.action"), (json{{"action", "new_session"}}));
                   }};
  p["dash-resume"] = {dash(focused), slash("resume")};
  p["dash-search"] = {dash(nothing),
                      [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.dashboard_search_active); }};
  p["dash-esc"] = {dash([](AppModel& m) { m.dashboard_selected = 0; }),
                   [](const AppModel& m, const Sent&, auto) { EXPECT_FALSE(m.dashboard_open); }};
  // ---- plan review
  const auto plan = [](std::function<void(AppModel&)> more) {
    return [more](AppModel& m, auto) {
      plan_open(m);
      more(m);
    };
  };
  // Checks that a decision was sent and the workbench closed. `want` is copied into a string,
  // since the parameter is just a view.
  const auto decision = [](std::string_view want) {
    return [want = std::string(want)](const AppModel& m, const Sent& sent, auto) {
      EXPECT_EQ(payload_of(sent, "plan.decision").value("action", ""), want) << json(types_of(sent)).dump();
      EXPECT_FALSE(m.plan_workbench.open);
    };
  };
  // Moving the focus must not decide anything, so a line sent along with it fails the row.
  const auto focus_is = [](PlanFocus f) {
    return [f](const AppModel& m, const Sent& sent, auto) {
      EXPECT_EQ(m.plan_workbench.focus, f);
      EXPECT_TRUE(sent.empty()) << json(types_of(sent)).dump();
    };
  };
  p["plan-tab"] = {plan(nothing), focus_is(PlanFocus::Decision)};
  // From 3 the selection goes to 2 or 4. The empty input matters for the letter keys, which must
  // not end up in the draft.
  const auto moved = [up](const AppModel& m, const Sent& sent, std::string_view key) {
    EXPECT_EQ(m.plan_workbench.selected, up(key) ? 2u : 4u);
    EXPECT_TRUE(sent.empty()) << json(types_of(sent)).dump();
    EXPECT_EQ(m.input, "");
  };
  p["plan-move"] = {plan(nothing), moved};
  p["plan-move-ctrl"] = {plan(nothing), moved};
  // The screen is cut to 20 rows so that the 30 steps overflow it. PageUp starts scrolled by 10,
  // because from 0 it would have nowhere to go.
  p["plan-page"] = {[](AppModel& m, std::string_view key) {
                      plan_open(m);
                      m.height = 20;
                      if (key == "PageUp") m.plan_workbench.scroll = 10;
                    },
                    [](const AppModel& m, const Sent&, std::string_view key) {
                      if (key == "PageDown") {
                        EXPECT_GT(m.plan_workbench.scroll, 0u);
                      }
                      if (key == "PageUp") {
                        EXPECT_LT(m.plan_workbench.scroll, 10u);
                      }
                    }};
  p["plan-approve"] = {plan(nothing), decision("approve")};
  p["plan-revise"] = {plan(nothing), focus_is(PlanFocus::ReviseNotes)};
  p["plan-quit"] = {plan(nothing), decision("quit")};
  p["plan-comment"] = {plan(nothing), focus_is(PlanFocus::Comment)};
  p["plan-enter"] = {plan([](AppModel& m) { m.plan_workbench.focus = PlanFocus::Decision; }), decision("approve")};
  // Esc from the decision goes back one level, to the plan's lines. It must neither close the
  // workbench with a decision nor send a line.
  p["plan-esc"] = {plan([](AppModel& m) { m.plan_workbench.focus = PlanFocus::Decision; }), focus_is(PlanFocus::Lines)};
  // ---- resume picker
  const auto picker = [](AppModel& m, auto) {
    m.screen = Screen::ResumePicker;
    model::ResumeItem it;
    it.id = "s-1";
    it.title = "old work";
    m.resume_items = {it};
  };
  // The row's keys form one sequence, so the session is deleted after the last of them. The 1 has
  // to be written out to reach the in_order field behind it.
  p["resume-delete"] = {picker,
                        [](const AppModel&, const Sent& sent, auto) {
                          EXPECT_EQ(payload_of(sent, "session.permanent_delete").value("sessionId", ""), "s-1");
                        },
                        1, true};
  p["resume-project"] = {picker, [](const AppModel& m, const Sent&, auto) {
                           EXPECT_EQ(m.screen, Screen::ProjectPick);
                           // An empty search text shows that the key was not typed into the
                           // picker's search.
                           EXPECT_EQ(m.resume_search_text, "");
                         }};
  // ---- paste and attach
  p["path-complete"] = {
      [](AppModel& m, auto) {
        m.file_search_bounds.budget = std::chrono::minutes(1);  // a loaded machine is slow
        m.set_input_full("@alp");
        m.refresh_slash_or_at_completions();
      },
      [](const AppModel& m, const Sent&, auto) { EXPECT_NE(m.input.find("alpha.txt"), std::string::npos) << m.input; }};
  // ---- home screen
  const auto home = [](AppModel& m, auto) { m.screen = Screen::Home; };
  p["home-move"] = {
      [](AppModel& m, auto) {
        m.screen = Screen::Home;
        m.home_selected = 1;
      },
      [up](const AppModel& m, const Sent&, std::string_view key) { EXPECT_EQ(m.home_selected, up(key) ? 0u : 2u); }};
  // The home list is computed from the model, so the entry is found by its id and not by a fixed
  // position.
  p["home-enter"] = {[](AppModel& m, auto) {
                       m.screen = Screen::Home;
                       const auto items = m.dynamic_home_items();
                       for (std::size_t i = 0; i < items.size(); ++i)
                         if (items[i].id == "new_session") m.home_selected = i;
                     },
                     [](const AppModel& m, const Sent&, auto) { EXPECT_NE(m.screen, Screen::Home); }};
  p["home-letters"] = {home, [](const AppModel& m, const Sent& sent, std::string_view key) {
                         // A letter missing from this map makes at() throw, so a key added to the
                         // row also needs its item here.
                         const std::map<std::string_view, std::string> item = {
                             {"n", "new_session"}, {"p", "open_project"}, {"r", "resume"}, {"w", "worktree"},
                             {"c", "changelog"},   {"d", "dashboard"},    {"q", "quit"}};
                         // The letter picked its row and acted: it left Home, quit or asked the engine.
                         EXPECT_EQ(m.dynamic_home_items()[m.home_selected].id, item.at(key));
                         EXPECT_TRUE(m.screen != Screen::Home || m.quit || !sent.empty()) << key;
                         EXPECT_EQ(m.input, "");
                       }};
  p["home-esc"] = {home, [](const AppModel& m, const Sent&, auto) { EXPECT_TRUE(m.quit); }};
  return p;
}

}  // namespace

// Runs the table and the probes against each other. A row with keys must have a probe and a probe
// must belong to a row, so adding or removing either one alone fails here.
TEST_F(KeyTable, EveryKeyDoesWhatItsRowSays) {
  // `this->` is needed because the local variable takes the method's name and hides it from its
  // own initializer.
  auto probes = this->probes();
  std::set<std::string_view> seen;
  for (const key_table::Row& row : key_table::rows()) {
    // A row with no key in its first slot has nothing to press. KeyRowsAreWhole checks it instead.
    if (row.keys[0].empty()) continue;
    SCOPED_TRACE(std::string(row.id) + " · " + std::string(row.label));
    seen.insert(row.id);
    const auto probe = probes.find(row.id);
    // Stops the whole test at the first row without a probe, because the lines below dereference
    // the iterator.
    ASSERT_NE(probe, probes.end()) << "no probe for this row";
    std::vector<std::string_view> keys;
    for (std::string_view k : row.keys)
      if (!k.empty()) keys.push_back(k);
    // Alternatives are tried one by one on a fresh model; a sequence at once.
    const std::vector<std::vector<std::string_view>> runs =
        probe->second.in_order ? std::vector<std::vector<std::string_view>>{keys} : [&] {
          std::vector<std::vector<std::string_view>> out;
          for (std::string_view k : keys) out.push_back({k});
          return out;
        }();
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(run.back()));
      for (std::string_view k : run) ASSERT_TRUE(terminal_bytes(k)) << k << ": a plain terminal cannot send it";
      // The counter and the copy file belong to the fixture, not to the model, so what an earlier
      // run left would otherwise pass for this run's result.
      image_probes_ = 0;
      test_support::write_file(copy_file(), "");
      AppModel m = session();
      // Runs outside the capture below, so lines a setup sends are not in `sent`, and checks that
      // nothing was sent see the row's own presses alone.
      if (probe->second.setup) probe->second.setup(m, run.back());
      const Sent sent = quietly([&] {
        // The whole run is repeated, not each key in turn: keys A and B pressed twice would go A B
        // A B.
        for (int i = 0; i < probe->second.presses; ++i)
          for (std::string_view k : run) press(m, k);
      });
      probe->second.check(m, sent, run.back());
    }
  }
  for (const auto& [id, probe] : probes) EXPECT_TRUE(seen.contains(id)) << id << ": a probe for no row";
}

namespace {

// The chords a text names: a modifier joined to a key ("Ctrl+B",
// "Alt+Enter", "Ctrl+\"), upper-cased letters; and F keys.
// A letter at the very end of a row may be what is left of a cut name
// ("Shift+T" of "Shift+Tab"): `rows` skips those.
std::vector<std::string> chords_in(const std::string& text, bool rows = false) {
  // Group 1 is the modifier, group 2 further modifiers joined by slashes and group 3 the key. The
  // lookahead refuses a letter followed by another letter, so the start of a word after a plus
  // sign is not read as a key.
  static const std::regex chord(
      R"((Ctrl|Alt|Shift|Opt|Cmd|Super)((?:/(?:Ctrl|Alt|Shift|Opt))*)\+(Enter|Tab|Backspace|Delete|Space|PageUp|PageDown|Home|End|↑|↓|←|→|[A-Za-z0-9](?![A-Za-z])|[!-/:-@\[-`{-~]))");
  static const std::regex fkey(R"(\bF[0-9]+\b)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), chord); it != std::sregex_iterator(); ++it) {
    const std::smatch& mt = *it;
    // "Ctrl/Shift/Alt+Enter" names three chords in one: each is written whole.
    if (mt[2].length() > 0) {
      // The added words can't match a name in the table, so the caller's check fails and its
      // message tells the writer what to change.
      out.push_back(mt.str() + " (write each chord whole)");
      continue;
    }
    std::string key = mt[3].str();
    // The byte just past the match. At the end of the text or at a line break, nothing shows that
    // a single letter was the whole name. The arrows are longer than one byte, so they are still
    // checked there.
    const auto after = static_cast<std::size_t>(mt.position(0) + mt.length(0));
    if (rows && key.size() == 1 && (after == text.size() || text[after] == '\n')) continue;
    // The table writes its letters in upper case, so "Ctrl+b" in a text has to become "Ctrl+B"
    // before it can be looked up.
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
    out.push_back(mt[1].str() + "+" + key);
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), fkey); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// Holds plain keys such as Enter as well as chords. That does no harm, since the set serves only
// to look up names that chords_in found.
std::set<std::string> table_chords() {
  std::set<std::string> out;
  for (const key_table::Row& row : key_table::rows())
    for (std::string_view k : row.keys)
      if (!k.empty()) out.insert(std::string(k));
  return out;
}

// Draws one frame off screen and joins its rows with line breaks, which chords_in relies on to see
// where a row may have been cut. The model is not const, because drawing writes geometry back to
// it.
std::string painted(AppModel& m, std::uint16_t w, std::uint16_t h) {
  const auto r = termui::test_backend::render(w, h, [&](termui::Frame& f) { screen::draw(f, m); });
  std::string out;
  for (const std::string& row : termui::test_backend::rows(r.buffer)) out += row + "\n";
  return out;
}

}  // namespace

TEST(KeyTableRows, KeyRowsAreWhole) {
  std::set<std::string_view> ids;
  // Labels and keys are compared in both directions: each key must appear in the label, and each
  // chord in the label must be among the keys. A change to one side alone fails here.
  for (const key_table::Row& row : key_table::rows()) {
    SCOPED_TRACE(std::string(row.label) + " · " + std::string(row.text));
    if (row.label.empty()) continue;
    // The key column fits its 19 columns with a space to spare.
    EXPECT_LE(selection::str_display_width(row.label), 18u);
    // A key row names its keys in its label; any other row names no chord there.
    const std::vector<std::string> chords = chords_in(std::string(row.label));
    if (row.keys[0].empty()) {
      EXPECT_TRUE(row.id.empty());
      // The message is built only when the check fails, and then there is a chord for front() to
      // return.
      EXPECT_TRUE(chords.empty()) << chords.front();
      continue;
    }
    // Probes are found by id, so two rows sharing one would be tested by the same probe.
    EXPECT_TRUE(ids.insert(row.id).second) << "a second row " << row.id;
    for (std::string_view k : row.keys)
      if (!k.empty()) {
        EXPECT_NE(row.label.find(k), std::string_view::npos) << k;
      }
    for (const std::string& c : chords) EXPECT_NE(std::find(row.keys.begin(), row.keys.end(), c), row.keys.end()) << c;
  }
}

// Every chord a key text names (/help, /keys, --help, the shortcuts panel, the
// palette, and whatever the session screen draws in its usual states, in
// three languages and three sizes) is a key of the table, which the test
// above holds to its handler.
TEST_F(KeyTable, EveryKeyTextNamesTableKeys) {
  const std::set<std::string> known = table_chords();
  // Looks up each chord of a text in the table and prints the text when one is unknown. `rows`
  // stays false for texts read in full, where a letter at the end is a real key, and is true for
  // painted frames.
  const auto expect_known = [&](const std::string& text, const std::string& where, bool rows = false) {
    for (const std::string& c : chords_in(text, rows))
      EXPECT_TRUE(known.contains(c)) << c << " in " << where << ":\n" << text;
  };
  expect_known(keys::session_keys_text(), "/keys");
  expect_known(complete::help_text(), "/help");
  expect_known(entry::usage_text(), "--help");
  {
    AppModel m = session();
    m.open_shortcuts_panel();
    for (const auto& row : m.panel.rows) expect_known(row.label + " " + row.value, "the shortcuts panel");
    // Opening the palette replaces the panel read just before, so one model serves for both.
    m.open_command_palette();
    for (const auto& row : m.panel.rows) expect_known(row.value + " " + row.hint, "the palette");
  }

  using SetUp = std::function<void(AppModel&)>;
  // The situations in which the session screen names keys. Each is set up on a fresh model for
  // each look below, so they can't affect one another. A hint that appears in some other situation
  // is checked only once that situation is listed here.
  const std::vector<std::pair<const char*, SetUp>> states = {
      {"idle", [](AppModel&) {}},
      {"minimal layout", [](AppModel& m) { m.shell_layout = layout_metrics::ShellLayout::Minimal; }},
      {"console layout", [](AppModel& m) { m.shell_layout = layout_metrics::ShellLayout::Console; }},
      {"plan mode", [](AppModel& m) { m.route.mode = "plan"; }},
      {"draft", [](AppModel& m) { m.set_input_full("fix the test"); }},
      {"multiline", [](AppModel& m) { m.multiline = true; }},
      {"running", [](AppModel& m) { m.running = true; }},
      {"running with a queue",
       [](AppModel& m) {
         m.running = true;
         m.prompt_queue.push_back({"q1", "later", {}, false});
       }},
      {"queue and a draft",
       [](AppModel& m) {
         m.running = true;
         m.prompt_queue.push_back({"q1", "later", {}, false});
         m.set_input_full("now");
       }},
      {"background task", [](AppModel& m) { tasks_fixture::add_task(m, "bg-1", "running", "build"); }},
      {"background task while running",
       [](AppModel& m) {
         m.running = true;
         tasks_fixture::add_task(m, "bg-1", "running", "build");
       }},
      {"journal focus",
       [](AppModel& m) {
         five_blocks(m);
         journal_focus_on(m, 1);
       }},
      {"needs input", [](AppModel& m) { m.route.workers_needs_input = 2; }},
      {"history",
       [](AppModel& m) {
         m.push_prompt_history("older");
         // Recalls an entry with a real key, so the screen is drawn as it looks while browsing the
         // history.
         press(m, "↑");
       }},
      {"context panel", [](AppModel& m) { m.context_panel_open = true; }},
      {"panel over a running turn",
       [](AppModel& m) {
         m.running = true;
         m.apply_a2p("panel.open", {{"id", "settings"}, {"rows", json::array({{{"id", "a"}, {"label", "A"}}})}});
       }},
      {"rewind picker",
       [](AppModel& m) {
         five_blocks(m);
         m.open_esc_rewind();
       }},
      {"hydrating", [](AppModel& m) { m.hydrating = true; }},
      {"permission",
       [](AppModel& m) {
         m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "ls"}});
       }},
      {"permission, shown a while",
       [](AppModel& m) {
         // A request is drawn in three stages: just arrived, shown for a while, and turned to.
         // They are separate entries, so the key names drawn at each stage are all checked.
         m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "ls"}});
         test_support::box_shown_a_while(m);
       }},
      {"permission, turned to",
       [](AppModel& m) {
         m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", "Bash"}, {"summary", "ls"}});
         test_support::box_shown_a_while(m);
         // Gives the box the keys directly and not through Tab, so this state does not depend on
         // the key it helps to check.
         permission::turn_keys(m, true);
       }},
      {"clipboard image", [](AppModel& m) { m.clipboard_image_cached = true; }},
      {"prompt selection",
       [](AppModel& m) {
         m.set_input_full("select me");
         m.prompt_selection = {0, 0, 0, 4, false, true};
       }},
      {"dashboard", [](AppModel& m) { dashboard_with_tasks(m); }},
      {"dashboard, a multiline draft",
       [](AppModel& m) {
         m.multiline = true;
         dashboard_with_tasks(m);
         m.set_input_full("go on");
       }},
      {"todos pane", [](AppModel& m) { m.todos_pane_open = true; }},
      {"plan workbench", [](AppModel& m) { plan_open(m); }},
      {"scrolled up",
       [](AppModel& m) {
         // Eighty blocks leave room for an offset of 20, and following is turned off so that the
         // offset counts.
         for (int i = 0; i < 80; ++i) m.blocks.push_back(block(model::BlockKind::System, "n" + std::to_string(i), "n"));
         m.running = true;
         m.follow_tail = false;
         m.journal_scroll = 20;
       }},
  };
  // Every locale at a common size; the narrow and the wide forms in English.
  struct Look {
    const char* locale;
    std::uint16_t w, h;
  };
  const Look looks[] = {{"en-US", 70, 24}, {"zh-CN", 70, 24}, {"ja-JP", 70, 24}, {"en-US", 38, 20}, {"en-US", 140, 40}};
  for (const auto& [name, setup] : states) {
    for (const Look& look : looks) {
      // The locale and size are set before the setup runs, so keys pressed by a setup already meet
      // the final screen.
      AppModel m = session();
      m.locale = look.locale;
      m.width = look.w;
      m.height = look.h;
      // Some setups press keys that may send lines. They are captured to keep them out of the
      // test's output, and the result is dropped, because this test looks only at text.
      quietly([&] { setup(m); });
      // Twice: the second frame sees the geometry the first wrote.
      painted(m, look.w, look.h);
      // Passes true for `rows`, since a narrow screen may cut a key name at its edge and leave a
      // shorter one that looks whole.
      expect_known(
          painted(m, look.w, look.h),
          std::string(name) + " · " + look.locale + " · " + std::to_string(look.w) + "x" + std::to_string(look.h),
          true);
    }
  }
}
