// The project picker: its rows, when it is offered, its files, keys and commit.

#include "home/project_pick.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "home/home_keys.hpp"
#include "home/project_pick_keys.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyModifiers;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A home with a configuration folder; every test works inside it.
struct Home {
  // Member order matters: home is built from dir, and fake from home. Destruction runs in reverse,
  // so the faked HOME is gone before the folder it names.
  TempDir dir;
  std::string home = dir.str() + "/home/ann";
  env::ScopedFake fake{{{"HOME", home}}};

  Home() { fs::create_directories(home + "/.quorle"); }
  // Creates missing parents and accepts a folder that already exists, so tests can call it inline
  // and use the returned full path.
  std::string mkdir(const std::string& rel) {
    const std::string p = dir.str() + "/" + rel;
    fs::create_directories(p);
    return p;
  }
  fs::path recents() const { return fs::path(home) / ".quorle" / "recent-projects.json"; }
  fs::path prefs() const { return fs::path(home) / ".quorle" / "pager-ui.json"; }
};

// Joins label and hint so one comparison covers both; a row without a hint ends in " | ".
std::vector<std::string> labels(const project_pick::ProjectPickState& s) {
  std::vector<std::string> out;
  for (const auto& r : s.rows) out.push_back(r.label + " | " + r.hint);
  return out;
}

TEST(ProjectPick, PathForms) {
  EXPECT_EQ(project_pick::short_home("/home/ann", "/home/ann"), "~");
  EXPECT_EQ(project_pick::short_home("/home/ann/src/app", "/home/ann"), "~/src/app");
  // The home prefix must end at a path separator. "/home/anna" begins with "/home/ann" but is
  // another user's folder, so it stays as it is.
  EXPECT_EQ(project_pick::short_home("/home/anna/x", "/home/ann"), "/home/anna/x");
  // An empty home shortens nothing, but the length limit still applies: 63 characters come out as
  // the first 47 and an ellipsis.
  EXPECT_EQ(project_pick::short_home("/x/" + std::string(60, 'a'), ""), "/x/" + std::string(44, 'a') + "…");
  for (auto [in, out] :
       std::vector<std::pair<std::string, std::string>>{{"///", "/"}, {"a//", "a"}, {"/p/app/", "/p/app"}})
    EXPECT_EQ(project_pick::normalize_path(in), out);
  // The ages sit on both sides of each unit change and round down: 3599 seconds is 59 minutes and
  // 59 seconds, shown as "59m ago".
  const std::uint64_t now = 1'000'000;
  for (auto [d, text] : std::vector<std::pair<std::uint64_t, const char*>>{{59, "just now"},
                                                                           {60, "1m ago"},
                                                                           {3599, "59m ago"},
                                                                           {3600, "1h ago"},
                                                                           {86399, "23h ago"},
                                                                           {86400, "1d ago"}})
    EXPECT_EQ(project_pick::age_text(now - d, now), text) << d;
  // A time of zero and one later than now give no text. The values are unsigned, so subtracting a
  // future time would wrap round to an enormous age.
  EXPECT_EQ(project_pick::age_text(0, now), "");
  EXPECT_EQ(project_pick::age_text(now + 1, now), "");
}

TEST(ProjectPick, OfferedOutsideProjects) {
  Home h;
  // Scratch folders are offered whatever they hold, so these two are named
  // through /proc/self/root, a path no scratch rule covers: their markers
  // decide wherever the temporary folder (or the checkout) lives.
  const std::string marked = "/proc/self/root" + h.mkdir("proj");  // has ".git"
  write_file(marked + "/.git", "");
  // The parent folder holds ".git" and this one does not, yet the picker is offered here: the
  // marker is looked for in the working directory itself, not further up. The skip flag overrides
  // everything, as the "/" case with true shows.
  const std::string bare = "/proc/self/root" + h.mkdir("proj/src");  // no marker
  struct Case {
    std::string cwd;
    bool skip;
    bool offered;
  } cases[] = {
      {"", false, true},           {h.home, false, true},
      {h.home + "/", false, true}, {"/", false, true},
      {"/tmp/x", false, true},     {"/a/Desktop", false, true},
      {marked, false, false},      {bare, false, true},
      {"/", true, false},          {h.mkdir("work/x"), false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(project_pick::should_prompt_project_pick(c.cwd, c.skip), c.offered) << c.cwd;
}

TEST(ProjectPick, RowsFromCwdRecentsAndResumeRoots) {
  Home h;
  const std::string app = h.mkdir("p/app");
  const std::string lib = h.mkdir("p/lib");
  const std::string root = h.mkdir("r");
  h.mkdir("r/a/b");
  // Unlike the offer above, a session's folder is traced upwards: its file lies in r/a/b, and the
  // row shown is r, where the marker is.
  write_file(root + "/.git", "");
  write_file(h.recents(), json{{"projects",
                                {{{"path", app + "/"}, {"ts", 0}},  // same key as the cwd
                                 {{"path", h.dir.str() + "/gone"}, {"ts", 5}},
                                 {{"path", lib}, {"ts", "17"}}}}}
                              .dump());
  model::ResumeItem session;
  session.path = root + "/a/b/s.jsonl";
  session.when = "2h ago";
  model::ResumeItem tokens;
  // Words starting with "/" or "~/" are taken as paths, the latter under HOME, and "relative/x" is
  // passed over. The lib folder is already listed from the recent projects, so it gets no second
  // row.
  tokens.search_text = "see ~/src " + lib + " relative/x";
  h.mkdir("home/ann/src");

  project_pick::ProjectPickState s;
  // Leftovers from an earlier visit, set so the checks after reset_from prove that it clears them.
  s.selected = 4;
  s.typing = true;
  s.reset_from(app, {session, tokens});
  // The working directory comes first, then recent projects, then folders found in sessions, then
  // the two fixed rows. The missing folder is dropped, and lib has no age because its time is a
  // string, not a number.
  EXPECT_EQ(labels(s), (std::vector<std::string>{
                           app + "  (current) | ",
                           "lib  " + lib + " | ",
                           "r  " + root + " | 2h ago",
                           "src  ~/src | ",
                           "Don't ask me again | Always start in the current directory (reset in pager-ui.json)",
                           "Type a path… | ",
                       }));
  EXPECT_EQ(s.selected, 0u);
  EXPECT_FALSE(s.typing);

  s.reset_from(h.home, {});
  EXPECT_EQ(s.rows[0].label, "~ (current)");
  s.reset_from("", {});
  EXPECT_EQ(s.rows[0].label, "~ (current)");
  // An empty working directory is displayed as "~", but its path stays empty, so label and path
  // cannot stand in for each other.
  EXPECT_EQ(s.rows[0].path, "");
}

TEST(ProjectPick, AResumeListFullOfPathsIsCheckedOnlySoFar) {
  Home h;
  const std::string app = h.mkdir("app");
  const std::string early = h.mkdir("early");
  const std::string late = h.mkdir("late");
  const std::string last = h.mkdir("last");
  // Sessions whose content names more paths than are checked, none of them there.
  const auto missing = [&](int session) {
    std::string text;
    // Session and index are both in the name, so every path is a new one to check and none is
    // saved by having been seen before.
    for (int i = 0; i < 300; ++i)
      text += h.dir.str() + "/gone-" + std::to_string(session) + "-" + std::to_string(i) + " ";
    return text;
  };
  model::AppModel m = frozen_model();
  m.cwd = app;
  m.resume_items.resize(20);
  m.resume_items[0].search_text = early + " " + missing(0) + late;  // late is past this session's share
  for (int i = 1; i < 19; ++i) m.resume_items[i].search_text = missing(i);
  // This session names a single path, so its own share cannot be what leaves it out; the total for
  // all sessions was used up before it.
  m.resume_items[19].search_text = last;  // after the whole budget
  m.show_project_pick();
  EXPECT_EQ(labels(m.project_pick),
            (std::vector<std::string>{
                app + "  (current) | ",
                "early  " + early + " | ",
                "Don't ask me again | Always start in the current directory (reset in pager-ui.json)",
                "Type a path… | ",
            }));
  EXPECT_EQ(m.status,
            std::string(project_pick::kListKeys) + " · too many paths in the sessions: not all checked");

  // A path named again and again is one question; a list within the budget says nothing.
  m.resume_items.assign(1, {});
  // A thousand mentions of one missing folder count once, which leaves room to reach the path
  // after them. Row 0 is the working directory, so that path lands in row 1.
  for (int i = 0; i < 1000; ++i) m.resume_items[0].search_text += h.dir.str() + "/gone ";
  m.resume_items[0].search_text += late;
  m.show_project_pick();
  EXPECT_EQ(m.project_pick.rows[1].path, late);
  EXPECT_EQ(m.status, project_pick::kListKeys);
}

TEST(ProjectPick, RecentFileKeepsTwelveNewestFirstAndNeverReplacesWhatItCannotRead) {
  Home h;
  json projects = json::array();
  // The times rise with the index, so d19 has the latest, yet it is among those dropped. Position
  // in the file decides: the new folder goes in front, and d0 to d10 fill the other eleven places.
  for (int i = 0; i < 20; ++i) projects.push_back({{"path", h.mkdir("d" + std::to_string(i))}, {"ts", 100 + i}});
  write_file(h.recents(), json{{"projects", projects}}.dump());
  const std::string fresh = h.mkdir("fresh");
  EXPECT_FALSE(project_pick::note_recent_project(fresh));
  const auto list = project_pick::load_recent_projects();
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].path, fresh);
  EXPECT_EQ(list[1].path, h.dir.str() + "/d0");
  EXPECT_EQ(list[11].path, h.dir.str() + "/d10");
  const std::string text = read_file(h.recents());
  EXPECT_TRUE(text.starts_with("{\n  \"projects\": [\n    {\n      \"path\": ")) << text;

  // A file, not a directory, is not recorded; a damaged list is left alone.
  write_file(h.dir.root / "plain", "x");
  // The result tests as false here too, so skipping a non-directory is not reported as a failure.
  // It tests as true below, where the list cannot be parsed.
  EXPECT_FALSE(project_pick::note_recent_project((h.dir.root / "plain").string()));
  // The outer brace is never closed, so this is not valid JSON. Writing a new list over it would
  // lose whatever the user had there, hence the comparison of the exact text.
  write_file(h.recents(), "{\"projects\": {\"path\": 1}");
  EXPECT_TRUE(project_pick::note_recent_project(fresh));
  EXPECT_EQ(read_file(h.recents()), "{\"projects\": {\"path\": 1}");
}

TEST(ProjectPick, SkipFlag) {
  Home h;
  // Both spellings of the flag are read, but the camel-case one decides whenever it is present:
  // with "yes" there, the true under the other name is not consulted. A file that is no object, or
  // no JSON, means do not skip.
  struct Case {
    const char* file;
    bool skip;
  } cases[] = {
      {"{\"skipProjectPick\": true}", true},
      {"{\"skip_project_pick\": true}", true},
      {"{\"skipProjectPick\": \"yes\", \"skip_project_pick\": true}", false},
      {"[true]", false},
      {"not json", false},
  };
  for (const Case& c : cases) {
    write_file(h.prefs(), c.file);
    EXPECT_EQ(project_pick::load_skip_project_pick(), c.skip) << c.file;
  }
  // Saving must merge into the existing settings, since the file also holds unrelated ones. Both
  // spellings are written, so whichever a reader looks up agrees.
  write_file(h.prefs(), "{\"theme\": \"light\", \"vimMode\": true}");
  EXPECT_FALSE(project_pick::save_skip_project_pick(true));
  const json saved = json::parse(read_file(h.prefs()));
  EXPECT_EQ(saved,
            (json{{"theme", "light"}, {"vimMode", true}, {"skipProjectPick", true}, {"skip_project_pick", true}}));
  EXPECT_TRUE(project_pick::load_skip_project_pick());
}

// Sends one key per byte straight to the picker's handler, whatever screen is showing, so only
// ASCII text can be typed this way. The modifiers apply to every key in the string.
void press(model::AppModel& m, std::string_view keys, KeyModifiers mods = KeyModifiers::None) {
  for (char c : keys) {
    const KeyCode code = c == '\x1b' ? KeyCode(Key::Esc)
                         : c == '\n' ? KeyCode(Key::Enter)
                         : c == '\b' ? KeyCode(Key::Backspace)
                                     : KeyCode::Char(static_cast<unsigned char>(c));
    project_pick_keys::handle_project_pick_key(m, code, mods);
  }
}

TEST(ProjectPickKeys, ListKeysAndActions) {
  Home h;
  auto m = frozen_model();
  m.cwd = h.mkdir("cwd");
  write_file(h.recents(), json{{"projects", {{{"path", h.mkdir("a")}}, {{"path", h.mkdir("b")}}}}}.dump());
  m.show_project_pick();
  ASSERT_EQ(m.project_pick.rows.size(), 5u);
  EXPECT_EQ(m.screen, Screen::ProjectPick);
  EXPECT_EQ(m.status, "↑/↓ navigate · y/Enter submit · z type path · Esc back");

  // Six steps down from row 0 stop at the last of the five rows instead of wrapping to the top.
  press(m, "jjjjjj");
  EXPECT_EQ(m.project_pick.selected, 4u);
  press(m, "k");
  EXPECT_EQ(m.project_pick.selected, 3u);
  press(m, "9");  // no ninth row
  EXPECT_EQ(m.screen, Screen::ProjectPick);
  press(m, "Z", KeyModifiers::Shift);  // only without modifiers
  EXPECT_FALSE(m.project_pick.typing);
  // Digits count from one and activate the row at once, without Enter: "5" is the row at index 4,
  // which starts typing.
  press(m, "5");
  EXPECT_TRUE(m.project_pick.typing);
  EXPECT_EQ(m.status, "type absolute path · Enter open · Esc cancel");
  press(m, "\x1b");
  EXPECT_FALSE(m.project_pick.typing);

  std::vector<json> lines;
  {
    // The braces end the capture before its lines are examined. This choice is stored locally and
    // sends the engine nothing.
    test_support::P2aCapture capture(lines);
    press(m, "4");  // don't ask again
  }
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "won't ask project dir · start New session in current cwd");
  EXPECT_TRUE(project_pick::load_skip_project_pick());

  // The stored flag does not keep the picker from being shown on an explicit call; it is
  // should_prompt_project_pick that takes the flag into account.
  m.show_project_pick();
  press(m, "q");
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "↑↓ select · enter · n/p/r/w/c/q");
}

TEST(ProjectPickKeys, TypedPathsAreResolvedCheckedAndCommitted) {
  Home h;
  const std::string app = h.mkdir("home/ann/src/app");
  auto m = frozen_model();
  m.cwd = h.mkdir("cwd");
  m.show_project_pick();
  press(m, "z");
  // Typing stops at 512 characters and the rest is dropped. One backspace then leaves 511, which
  // shows that no surplus was kept behind the limit.
  press(m, std::string(600, 'x'));
  EXPECT_EQ(m.project_pick.typed_path.size(), 512u);
  press(m, "\b");
  EXPECT_EQ(m.project_pick.typed_path.size(), 511u);
  press(m, "\x1b");
  EXPECT_TRUE(m.project_pick.typed_path.empty());

  press(m, "z   \n");  // blank: leaves typing, sends nothing
  EXPECT_FALSE(m.project_pick.typing);

  write_file(h.dir.root / "file", "x");
  // A rejected path leaves typing on so it can be corrected. The Esc that follows is therefore
  // needed: without it the next "z" would be added to the text instead of starting anew.
  press(m, "z" + (h.dir.root / "file").string() + "\n");
  EXPECT_EQ(m.status, "not a directory · " + (h.dir.root / "file").string());
  EXPECT_TRUE(m.project_pick.typing);
  press(m, "\x1b");

  std::vector<json> lines;
  {
    test_support::P2aCapture capture(lines);
    // Outer spaces are trimmed, "~" becomes HOME, and the "." and the final slash disappear,
    // giving exactly the app folder. Engine, model and recent list must all receive this resolved
    // form, not the typed one.
    press(m, "z  ~/src/./app/  \n");
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "ui.action");
  EXPECT_EQ(lines[0]["payload"], (json{{"action", "open_project"}, {"path", app}}));
  EXPECT_EQ(m.cwd, app);
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.status, "opening " + app);
  EXPECT_EQ(project_pick::load_recent_projects().at(0).path, app);

  // A relative name is taken against our working directory and stored whole.
  EXPECT_EQ(project_pick_keys::resolve_typed_path("sub/../x/"), (fs::current_path() / "x").string());
}

TEST(ProjectPickKeys, HomeOffersThePickerOutsideAProject) {
  Home h;
  auto m = frozen_model();
  m.cwd = h.home;
  std::vector<json> lines;
  {
    test_support::P2aCapture capture(lines);
    home_keys::handle_home_key(m, KeyCode::Char('p'));
  }
  EXPECT_EQ(m.screen, Screen::ProjectPick);
  // The "p" key has already opened the picker, so the screen is set back by hand; otherwise the
  // next check would pass even if "n" did nothing.
  m.screen = Screen::Home;
  {
    test_support::P2aCapture capture(lines);
    home_keys::handle_home_key(m, KeyCode::Char('n'));
  }
  EXPECT_EQ(m.screen, Screen::ProjectPick);  // the home folder is no project
  EXPECT_TRUE(lines.empty());

  // A click on a painted row activates it like Enter.
  m.home_item_rects = {{termui::Rect{0, 5, 40, 1}, 0}};
  {
    test_support::P2aCapture capture(lines);
    EXPECT_TRUE(home_keys::click(m, 3, 5));
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["payload"]["path"], h.home);
}

}  // namespace
