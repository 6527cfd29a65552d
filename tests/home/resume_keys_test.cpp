// Keys of the resume picker: search, filter, deletion, leaving and activation.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "a2p/a2p_resume.hpp"
#include "home/home_keys.hpp"
#include "home/resume_source_badge.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

namespace {

using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyModifiers;
using test_support::P2aCapture;

// Tests compare this text in full. It is the status the picker must show again once a search ends
// with no text left, whether by Esc or by Backspace on its last letter.
constexpr const char* kPickerStatus = "↑↓ nav · type to filter · / or Ctrl+/ search · f filter · enter · esc";

// Builds one row whose path follows from its id and whose time is fixed, so expected messages can
// be written out by hand: id "own2" gives the path "/p/own2". Rows are resumable unless a test
// says otherwise.
model::ResumeItem item(std::string id, std::string title, std::string source, bool resumable = true) {
  model::ResumeItem it;
  it.id = std::move(id);
  it.title = std::move(title);
  it.source = std::move(source);
  it.resumable = resumable;
  it.path = "/p/" + it.id;
  it.when = "2h ago";
  return it;
}

// Starts from the frozen model and puts the rows in before the picker is shown, so the picker
// opens over the finished list with its first row selected.
model::AppModel picker(std::vector<model::ResumeItem> items) {
  auto m = frozen_model();
  m.resume_items = std::move(items);
  m.show_resume_picker();
  return m;
}

// Keys given as text, through the real key dispatch: one character key
// each, "\e" Esc, "\n" Enter, "\b" Backspace, "\x7f" the Delete key.
void press(model::AppModel& m, std::string_view keys, KeyModifiers mods = KeyModifiers::None) {
  for (char c : keys) {
    // The text is walked byte by byte and each byte becomes one key event, so only ASCII keys can
    // be written in these strings.
    const KeyCode code = c == '\x1b'   ? KeyCode(Key::Esc)
                         : c == '\n'   ? KeyCode(Key::Enter)
                         : c == '\b'   ? KeyCode(Key::Backspace)
                         : c == '\x7f' ? KeyCode(Key::Delete)
                                       : KeyCode::Char(static_cast<unsigned char>(c));
    // The same modifiers go with every key of the string. A test that mixes plain keys and chords
    // needs one call for each kind.
    input::handle_key(m, termui::KeyEvent{code, mods});
  }
}

// Presses the keys and returns the messages sent meanwhile. An empty result therefore proves that
// the keys stayed local to the model.
std::vector<json> sent(model::AppModel& m, std::string_view keys) {
  std::vector<json> lines;
  {
    // The inner scope ends the capture before the collected lines are returned, so keys pressed
    // afterwards through press alone are not recorded here.
    P2aCapture capture(lines);
    press(m, keys);
  }
  return lines;
}

// Builds an expected message in the same two-field shape that typed_payloads reduces captured ones
// to, so both sides can be compared with ==.
json line(const char* type, json payload) { return json{{"type", type}, {"payload", std::move(payload)}}; }

// Compares type and payload only, whatever else the envelope carries.
std::vector<json> typed_payloads(const std::vector<json>& lines) {
  std::vector<json> out;
  // A line without a type becomes an empty type and fails the comparison instead of throwing. The
  // payload is read through a const reference, which nlohmann::json allows only when the key
  // exists.
  for (const auto& l : lines) out.push_back(json{{"type", l.value("type", "")}, {"payload", l["payload"]}});
  return out;
}

// The middle row has an empty source on purpose: it must count as an own session just as "quorle"
// does. Tests rely on the order, with "second task" at index 1 and "third task" at index 2.
std::vector<model::ResumeItem> three_own() {
  return {item("aaaa1111xyz", "first task", "quorle"), item("bbbb2222xyz", "second task", ""),
          item("cccc3333xyz", "third task", "quorle")};
}

// One press of the leaving key undoes one layer: first the armed deletion, then both filters
// together, and only then the picker itself. Esc and q must climb down in the same way.
TEST(ResumeKeys, LeavingLadderCancelsDeletionThenFiltersThenLeaves) {
  for (char leave : {'\x1b', 'q'}) {
    SCOPED_TRACE(leave == 'q' ? "q" : "Esc");
    auto m = picker(three_own());
    // The filters are set as fields, not typed, so search mode stays off. In search mode q would
    // be added to the text instead of acting as a leaving key.
    m.resume_source_filter = "quorle";
    m.resume_search_text = "task";
    press(m, "\x7f");
    ASSERT_TRUE(m.resume_pending_delete);
    const std::string keys(1, leave);
    struct Step {
      const char* status;
      Screen screen;
      bool armed;
      bool filtered;
    } steps[] = {
        {"delete cancelled · ↑↓ · Del delete · enter · esc", Screen::ResumePicker, false, true},
        {"filters cleared", Screen::ResumePicker, false, false},
        {"↑↓ select · enter · n/r/w/c/q", Screen::Home, false, false},
    };
    // All steps run on one model, so each starts from what the press before it left behind and
    // their order matters. None of the three may send a message.
    for (const Step& s : steps) {
      EXPECT_TRUE(sent(m, keys).empty());
      EXPECT_EQ(m.status, s.status);
      EXPECT_EQ(m.screen, s.screen);
      EXPECT_EQ(m.resume_pending_delete.has_value(), s.armed);
      EXPECT_EQ(!m.resume_source_filter.empty() && !m.resume_search_text.empty(), s.filtered);
      EXPECT_FALSE(m.resume_search_active);
    }
  }
}

// Enter and Esc both end search mode, but Enter keeps the text as a filter while Esc throws it
// away and brings back all three rows.
TEST(ResumeKeys, TypeAheadStartsSearchThatEnterKeepsAndEscDiscards) {
  struct Case {
    char end;
    const char* text;
    const char* status;
    std::size_t shown;
  } cases[] = {
      {'\n', "secO", "search · secO", 1},
      {'\x1b', "", kPickerStatus, 3},
  };
  for (const Case& c : cases) {
    auto m = picker(three_own());
    press(m, "s");
    EXPECT_TRUE(m.resume_search_active);
    EXPECT_EQ(m.status, "search · s");
    // q and the letters with their own meaning in normal mode are text here.
    press(m, "eqd\b\bcO");
    // Traced from "s": e, q and d make "seqd", two Backspaces leave "se", then c and O give
    // "secO". The capital is stored as typed.
    EXPECT_EQ(m.resume_search_text, "secO");
    EXPECT_EQ(m.status, "search · secO");
    press(m, std::string(1, c.end));
    EXPECT_FALSE(m.resume_search_active);
    EXPECT_EQ(m.resume_search_text, c.text);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.screen, Screen::ResumePicker);
    EXPECT_FALSE(m.resume_pending_delete);
    if (c.end == '\n') {
      // The kept text "secO" finds "second task", so matching ignores case. The result holds
      // positions in the full list, hence 1 and not 0.
      ASSERT_EQ(m.filtered_resume_item_indices(), std::vector<std::size_t>{1});
    } else {
      EXPECT_EQ(m.filtered_resume_item_indices().size(), c.shown);
    }
  }
}

TEST(ResumeKeys, SearchBackspaceAndCtrlSlash) {
  auto m = picker(three_own());
  // Capitals of j, k and q are type-ahead; Backspace to empty ends search.
  press(m, "J\b");
  EXPECT_FALSE(m.resume_search_active);
  EXPECT_EQ(m.status, kPickerStatus);
  press(m, "\b");  // empty search: nothing to remove
  EXPECT_FALSE(m.resume_search_active);

  // Text is already present while search mode is off. Ctrl+/ must reopen the search without
  // clearing it, so the following r makes "thir" out of "thi".
  m.resume_search_text = "thi";
  press(m, "/", KeyModifiers::Ctrl);
  EXPECT_TRUE(m.resume_search_active);
  EXPECT_EQ(m.status, "search · type · enter apply · esc cancel");
  press(m, "r");
  EXPECT_EQ(m.resume_search_text, "thir");
  // Ctrl or Alt with a letter is not text.
  press(m, "x", KeyModifiers::Ctrl);
  press(m, "x", KeyModifiers::Alt);
  EXPECT_EQ(m.resume_search_text, "thir");
  // The status shows only the first 48 characters of a search, while the text used for matching
  // keeps all 60. Clearing the field directly leaves search mode on, so the sixty letters simply
  // append.
  const std::string sixty(60, 'z');
  m.resume_search_text.clear();
  press(m, sixty);
  EXPECT_EQ(m.status, "search · " + std::string(48, 'z'));
  EXPECT_EQ(m.resume_search_text, sixty);
}

// Digits count rows from one and ignore the selection: in "j1" the j moves to the second row, yet
// 1 still resumes the first. With two rows, 3 and 0 name nothing, so no message goes out and the
// picker stays.
TEST(ResumeKeys, DigitsActivateOnlyEntriesThatExist) {
  struct Case {
    const char* keys;
    std::vector<json> lines;
    Screen screen;
  } cases[] = {
      {"3", {}, Screen::ResumePicker},
      {"0", {}, Screen::ResumePicker},
      {"j1", {line("ui.action", {{"action", "resume"}, {"sessionId", "aaaa1111xyz"}})}, Screen::Session},
      {"2", {line("ui.action", {{"action", "resume"}, {"sessionId", "bbbb2222xyz"}})}, Screen::Session},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto m = picker({item("aaaa1111xyz", "first task", "quorle"), item("bbbb2222xyz", "second task", "")});
    EXPECT_EQ(typed_payloads(sent(m, c.keys)), c.lines);
    EXPECT_EQ(m.screen, c.screen);
    if (c.screen == Screen::Session) {
      ASSERT_TRUE(m.resumed_session);
      // The model must remember the same id that went out in the message, and the start time must
      // be set, since the session is now awaited.
      EXPECT_EQ(*m.resumed_session, c.lines[0]["payload"]["sessionId"].get<std::string>());
      EXPECT_TRUE(m.session_starting_since);
      EXPECT_TRUE(m.status.starts_with("resuming · ")) << m.status;
    }
  }
}

// An own session is one whose source is "quorle" in any case, "DiZuZoz" or empty. Another source
// only gets an explanation and never arms. Without a title the question shows the first eight
// characters of the id, so "0123abcd-ffff" becomes «0123abcd».
TEST(ResumeKeys, DeletionArmsOnOwnSessionsOnly) {
  struct Case {
    const char* source;
    const char* title;
    bool armed;
    const char* status;
  } cases[] = {
      {"quorle", "fix login", true, "delete «fix login» permanently? press y to confirm · esc cancel"},
      {"QUORLE", "fix login", true, "delete «fix login» permanently? press y to confirm · esc cancel"},
      {"DiZuZoz", "fix login", true, "delete «fix login» permanently? press y to confirm · esc cancel"},
      {"", "", true, "delete «0123abcd» permanently? press y to confirm · esc cancel"},
      {"claude", "fix login", false, "delete: only Quorle sessions · foreign: use host app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto m = picker({item("0123abcd-ffff", c.title, c.source)});
    EXPECT_TRUE(sent(m, "\x7f").empty());
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.resume_pending_delete.has_value(), c.armed);

    // A capital Y confirms as well as a small one. When nothing is armed it is an ordinary letter
    // and must send nothing.
    const auto lines = sent(m, "Y");
    if (!c.armed) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(m.resume_items.size(), 1u);
      continue;
    }
    // The source goes out exactly as the row holds it, so "QUORLE" is not lowered, although the
    // check for own sessions ignores case.
    EXPECT_EQ(
        typed_payloads(lines),
        std::vector<json>{line("session.permanent_delete",
                               {{"sessionId", "0123abcd-ffff"}, {"source", c.source}, {"path", "/p/0123abcd-ffff"}})});
    // The row stays until the engine's next list leaves it out.
    EXPECT_EQ(m.resume_items.size(), 1u);
    EXPECT_EQ(m.status, "delete requested · 0123abcd…");
    EXPECT_FALSE(m.resume_pending_delete);
  }
}

// Every string here ends in y without a deletion being armed at that moment. In the case with 9
// the literal is split because a hex escape swallows all hex digits after it: "\x7f9" would be a
// single escape, not Delete followed by 9.
TEST(ResumeKeys, TypedLettersNeverDelete) {
  // d and y are search letters; only the Delete key arms, and any key but y
  // withdraws it: movement, search, digits past the list, Backspace, chords.
  for (const char* keys : {"y", "dy", "Dy", "\x7fjy", "\x7fky", "\x7f/y",
                           "\x7f"
                           "9y",
                           "\x7f\by"}) {
    SCOPED_TRACE(keys);
    auto m = picker(three_own());
    const auto lines = sent(m, keys);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(m.resume_items.size(), 3u);
    EXPECT_FALSE(m.resume_pending_delete);
  }
  auto typed = picker(three_own());
  press(typed, "dy");
  EXPECT_TRUE(typed.resume_search_active);
  EXPECT_EQ(typed.resume_search_text, "dy");

  // The chord needs its own call because press applies the modifiers to every key. Though Ctrl+x
  // has no text meaning, it still withdraws the armed deletion, and the later y confirms nothing.
  auto chord = picker(three_own());
  press(chord, "\x7f");
  press(chord, "x", KeyModifiers::Ctrl);
  EXPECT_FALSE(chord.resume_pending_delete);
  EXPECT_EQ(chord.status, "delete cancelled · ↑↓ · Del delete · enter · esc");
  EXPECT_TRUE(sent(chord, "y").empty());
}

// The deleted row was the last one, at index 2. After the list shrinks to two rows that index no
// longer exists, so the selection must fall back to the new last row, index 1.
TEST(ResumeKeys, TheNextListRemovesTheDeletedRowAndKeepsThePlace) {
  auto m = picker(three_own());
  press(m, "jj");
  ASSERT_EQ(m.resume_selected, 2u);
  const auto lines = sent(m, "\x7fy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["payload"]["sessionId"], "cccc3333xyz");
  EXPECT_EQ(m.resume_items.size(), 3u);

  a2p_resume::apply_resume_list(m, json{{"sessions",
                                         {{{"id", "aaaa1111xyz"}, {"title", "first task"}, {"source", "quorle"}},
                                          {{"id", "bbbb2222xyz"}, {"title", "second task"}, {"source", ""}}}}});
  EXPECT_EQ(m.screen, Screen::ResumePicker);
  EXPECT_EQ(m.resume_items.size(), 2u);
  EXPECT_EQ(m.resume_selected, 1u);
}

// The armed session "aaaa1111xyz" is still in the new list, but now in second place. The deletion
// is withdrawn all the same, so a y meant for the old list cannot confirm anything in the new one.
TEST(ResumeKeys, ANewListDisarmsTheDeletion) {
  auto m = picker(three_own());
  press(m, "\x7f");
  ASSERT_TRUE(m.resume_pending_delete);
  a2p_resume::apply_resume_list(m, json{{"sessions",
                                         {{{"id", "zzzz9999xyz"}, {"title", "new"}, {"source", "quorle"}},
                                          {{"id", "aaaa1111xyz"}, {"title", "first task"}, {"source", "quorle"}}}}});
  EXPECT_FALSE(m.resume_pending_delete);
  EXPECT_TRUE(sent(m, "y").empty());
}

// A list that arrives unasked must not pull the user out of a session. Only with the request flag
// set does it open the picker, and it uses the flag up, so one request opens the picker once.
TEST(ResumeKeys, OnlyARequestedListTakesTheUserToThePicker) {
  const json list{{"sessions", {{{"id", "aaaa1111xyz"}, {"title", "first task"}, {"source", "quorle"}}}}};
  auto m = frozen_model();
  m.enter_session();
  a2p_resume::apply_resume_list(m, list);
  EXPECT_EQ(m.screen, Screen::Session);

  m.resume_list_requested = true;
  a2p_resume::apply_resume_list(m, list);
  EXPECT_EQ(m.screen, Screen::ResumePicker);
  EXPECT_FALSE(m.resume_list_requested);
}

// Resuming needs both an own source and a resumable row. An own row that is not resumable is
// imported, and so is the "claude" row although item() marks it resumable. An import also sends
// path, title and time.
TEST(ResumeKeys, ActivationResumesOwnOrImportsTheRest) {
  struct Case {
    model::ResumeItem entry;
    const char* status;
    json payload;
    bool starting;
  } cases[] = {
      {item("own1", "fix login", "quorle"),
       "resuming · fix login",
       {{"action", "resume"}, {"sessionId", "own1"}},
       true},
      {item("own2", "old run", "quorle", false),
       "absorbing quorle… → new Quorle session (same as /resume-quorle)",
       {{"action", "import_foreign_session"},
        {"sessionId", "own2"},
        {"source", "quorle"},
        {"path", "/p/own2"},
        {"title", "old run"},
        {"when", "2h ago"}},
       false},
      {item("f1", "chat", "", false),
       "absorbing session… → new Quorle session (same as /resume-session)",
       {{"action", "import_foreign_session"},
        {"sessionId", "f1"},
        {"source", ""},
        {"path", "/p/f1"},
        {"title", "chat"},
        {"when", "2h ago"}},
       false},
      {item("c1", "refactor", "claude"),
       "absorbing claude… → new Quorle session (same as /resume-claude)",
       {{"action", "import_foreign_session"},
        {"sessionId", "c1"},
        {"source", "claude"},
        {"path", "/p/c1"},
        {"title", "refactor"},
        {"when", "2h ago"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.id);
    auto m = picker({c.entry});
    const auto lines = sent(m, "\n");
    EXPECT_EQ(typed_payloads(lines), std::vector<json>{line("ui.action", c.payload)});
    EXPECT_EQ(m.screen, Screen::Session);
    EXPECT_EQ(m.status, c.status);
    // Only a resume records a start time and a session id. An import moves to the session screen
    // too, but leaves both unset.
    EXPECT_EQ(m.session_starting_since.has_value(), c.starting);
    EXPECT_EQ(m.resumed_session.has_value(), c.starting);
  }

  auto m = picker({});
  m.status = "before";
  EXPECT_TRUE(sent(m, "\n").empty());  // an empty list: nothing to activate
  EXPECT_EQ(m.status, "before");
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    // Calling with an index directly skips the key handling. Index 5 in an empty list must be
    // caught by the function itself, which reports it in the status and keeps the picker open,
    // whereas Enter on an empty list leaves the status alone.
    home_keys::activate_resume_item(m, 5);  // a stale click target
  }
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(m.status, "no session selected");
  EXPECT_EQ(m.screen, Screen::ResumePicker);
}

// The order of the cycle is its own and not that of the rows: codex comes first in the list but
// last in the cycle. After the last source it returns to the empty filter, which means all.
TEST(ResumeKeys, FilterCycleWalksTheSourcesPresent) {
  auto m = picker({item("a", "one", "codex"), item("b", "two", "quorle"), item("c", "three", "claude")});
  const std::pair<const char*, const char*> steps[] = {
      {"quorle", "filter · Quorle"}, {"claude", "filter · Claude"}, {"codex", "filter · Codex"}, {"", "filter · All"}};
  for (const auto& [filter, status] : steps) {
    // Moves off the first row while all three are visible, so the later check for index 0 shows
    // that changing the filter resets the selection.
    press(m, "j");
    press(m, "F");
    EXPECT_EQ(m.resume_source_filter, filter);
    EXPECT_EQ(m.status, status);
    EXPECT_EQ(m.resume_selected, 0u);
  }
  // Empty sources are own sessions: the cycle goes on past them.
  auto blank = picker({item("a", "one", ""), item("c", "three", "claude")});
  // It takes two presses to reach "claude", so the row with the blank source has a stop of its own
  // before it.
  press(blank, "ff");
  EXPECT_EQ(blank.resume_source_filter, "claude");
  EXPECT_EQ(blank.filtered_resume_item_indices(), std::vector<std::size_t>{1});

  // With no rows there is no source to cycle through. A leftover filter is cleared, and the status
  // keeps its text.
  auto none = picker({});
  none.resume_source_filter = "codex";
  none.status = "before";
  press(none, "f");
  EXPECT_EQ(none.resume_source_filter, "");
  EXPECT_EQ(none.status, "before");
}

TEST(ResumeKeys, SearchNeedsEveryWordAnywhere) {
  auto m = picker({item("a", "Fix the build", "quorle"), item("b", "Fix login", "codex")});
  // For "LOGIN fix" the first row matches only by combining fields: "login" stands in its path and
  // "fix" in its title. The second row loses "login" from its title, so one word is missing and it
  // drops out.
  m.resume_items[0].path = "/src/login";
  m.resume_items[1].path = "/x";
  m.resume_items[1].title = "Fix stuff";
  m.resume_search_text = "  LOGIN fix ";
  EXPECT_EQ(m.filtered_resume_item_indices(), std::vector<std::size_t>{0});
  m.resume_search_text = "fix";
  // A filter may name several sources separated by commas, with blanks and case ignored. "fix"
  // alone matches both rows, so it is the source that leaves only the codex one.
  m.resume_source_filter = " Claude, CODEX";
  EXPECT_EQ(m.filtered_resume_item_indices(), std::vector<std::size_t>{1});
}

// A blank source, or one made of commas only, reads as Quorle. A single unknown name is cut to 8
// columns with the ellipsis, and a joined badge to 14: "Windsurf+Continue" would take 17.
TEST(ResumeKeys, SourceBadges) {
  const std::pair<const char*, const char*> cases[] = {
      {"  ", "Quorle"},
      {" CLAUDE ", "Claude"},
      {"zcode", "ZCode"},
      {"verylongsource", "verylon…"},
      {" claude , CODEX,", "Claude+Codex"},
      {",", "Quorle"},
      {"windsurf,continue", "Windsurf+Cont…"},
  };
  for (const auto& [source, badge] : cases) EXPECT_EQ(selection::resume_source_badge(source), badge) << source;
}

// The header names Ctrl+P for another project: a plain p is the start of a
// search, as every other letter.
TEST(ResumeKeys, CtrlPSwitchesProjectAndAPlainPSearches) {
  auto m = picker(three_own());
  input::handle_key(m, termui::KeyEvent{KeyCode::Char('p')});
  EXPECT_TRUE(m.resume_search_active);
  EXPECT_EQ(m.resume_search_text, "p");
  EXPECT_EQ(m.screen, Screen::ResumePicker);
  // The plain p has just opened a search, so this also shows that Ctrl+P works while search mode
  // is on and is not taken as text.
  input::handle_key(m, termui::KeyEvent{KeyCode::Char('p'), KeyModifiers::Ctrl});
  EXPECT_EQ(m.screen, Screen::ProjectPick);
}

TEST(ResumeKeys, TheScreenDispatchRoutesPickerKeys) {
  auto m = picker(three_own());
  input::handle_key(m, termui::KeyEvent{KeyCode(Key::Down)});
  EXPECT_EQ(m.resume_selected, 1u);
  // Ctrl+? must open the search just as Ctrl+/ does. The first Esc after it ends the empty search
  // and the second leaves for Home, as no filter or deletion is in the way.
  input::handle_key(m, termui::KeyEvent{KeyCode::Char('?'), KeyModifiers::Ctrl});
  EXPECT_TRUE(m.resume_search_active);
  input::handle_key(m, termui::KeyEvent{KeyCode(Key::Esc)});
  input::handle_key(m, termui::KeyEvent{KeyCode(Key::Esc)});
  EXPECT_EQ(m.screen, Screen::Home);
}

}  // namespace
