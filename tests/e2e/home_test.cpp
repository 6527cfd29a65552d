// The screens before a session in a real terminal: the home screen at start,
// the language picker, the changelog and the way into a session.

#include <algorithm>
#include <cstdio>

#include "support/tui_session.hpp"

namespace {

using nlohmann::json;
using tui_e2e::HELLO_LINE;
using tui_e2e::Session;

class HomeTest : public tui_e2e::TuiTest {};

std::vector<json> actions(const Session& s) {
  std::vector<json> out;
  for (const auto& line : s.p2a())
    if (line.value("type", "") == "ui.action") out.push_back(line["payload"]);
  return out;
}

std::string envelope(const std::string& type, const json& payload) {
  return json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

TEST_F(HomeTest, StartShowsTheHomeScreenAndAsksForTheResumeList) {
  Session s(std::string(HELLO_LINE) + "\n", "");
  ASSERT_TRUE(s.wait([&] { return s.p2a_types().size() >= 3; })) << s.screen();
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.action"}));
  EXPECT_EQ(s.p2a()[2]["payload"], (json{{"action", "resume"}}));
  ASSERT_TRUE(s.wait_screen("▌ 新建会话")) << s.screen();
  const std::string screen = s.screen();
  EXPECT_NE(screen.find("退出                   [q]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("❯ 写任务，Enter 开工"), std::string::npos) << screen;
  EXPECT_NE(screen.find("v11.2.1"), std::string::npos) << screen;
  // Esc on an empty prompt leaves the program.
  s.keys("Escape");
  s.expect_terminal_restored();
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

TEST_F(HomeTest, PickingALanguageTellsTheEngineWhichAnswersWithTexts) {
  const std::string script = std::string(HELLO_LINE) + "\n@wait ui.action\n@wait ui.action\n@wait ui.action\n" +
                             envelope("ui.locale", {{"locale", "en"}, {"i18n", {{"newSession", "New session"}}}});
  Session s(script, "");
  ASSERT_TRUE(s.wait_screen("新建会话")) << s.screen();
  s.keys("l");
  ASSERT_TRUE(s.wait_screen("Language · 言語")) << s.screen();
  EXPECT_NE(s.screen().find("▸ [1]"), std::string::npos) << s.screen();
  s.keys("Down");
  ASSERT_TRUE(s.wait_screen("▸ [2]")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("New session")) << s.screen();
  // The row used stays lit, in the language chosen: the pager's own texts switch at once.
  EXPECT_NE(s.screen().find("▌ Language / 语言"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("type a task, Enter to start"), std::string::npos) << s.screen();
  EXPECT_EQ(actions(s),
            (std::vector<json>{
                {{"action", "resume"}}, {{"action", "language"}}, {{"action", "set_locale"}, {"locale", "en"}}}));
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(HomeTest, ChangelogShowsTheEngineNotesAndGoesBack) {
  const std::string script = std::string(HELLO_LINE) + "\n@wait ui.action\n" +
                             envelope("home.meta", {{"version", "3.1.0"}, {"changelog", {"3.1.0 · quieter home"}}});
  Session s(script, "");
  ASSERT_TRUE(s.wait_screen("v3.1.0")) << s.screen();
  s.keys("c");
  ASSERT_TRUE(s.wait_screen("releases")) << s.screen();
  EXPECT_NE(s.screen().find("• 3.1.0 · quieter home"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("changelog · v3.1.0"), std::string::npos) << s.screen();
  s.keys("q");
  ASSERT_TRUE(s.wait_screen("新建会话")) << s.screen();
  EXPECT_EQ(actions(s).back(), (json{{"action", "changelog"}}));
  s.keys("Escape");
  s.expect_terminal_restored();
}

// A left press and release at the cell where `text` starts on the screen.
void click_on(const Session& s, const std::string& text) {
  const std::string screen = s.screen();
  const auto at = screen.find(text);
  ASSERT_NE(at, std::string::npos) << text << "\n" << screen;
  const auto nl = screen.rfind('\n', at);
  const std::size_t line_start = nl == std::string::npos ? 0 : nl + 1;
  const auto row = static_cast<std::size_t>(std::count(screen.begin(), screen.begin() + static_cast<long>(at), '\n'));
  std::size_t col = 0;  // every character before the text is one cell wide here
  for (std::size_t i = line_start; i < at; ++i) col += (static_cast<unsigned char>(screen[i]) & 0xc0) != 0x80;
  const std::string cell = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  std::string hex;
  for (char c : "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m") {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(c));
    hex += buf;
  }
  s.bytes(hex);
}

TEST_F(HomeTest, ClicksChooseRowsOnTheScreensBeforeASession) {
  Session s(std::string(HELLO_LINE) + "\n", "");
  ASSERT_TRUE(s.wait_screen("[c]")) << s.screen();
  click_on(s, "[c]");
  ASSERT_TRUE(s.wait_screen("releases")) << s.screen();
  click_on(s, "releases");  // anywhere on the changelog goes back
  ASSERT_TRUE(s.wait_screen("▌ 更新日志")) << s.screen();
  click_on(s, "[l]");
  ASSERT_TRUE(s.wait_screen("Language · 言語")) << s.screen();
  click_on(s, "[3]");
  ASSERT_TRUE(s.wait_screen("書いて Enter で開始")) << s.screen();
  EXPECT_EQ(actions(s).back(), (json{{"action", "set_locale"}, {"locale", "ja-JP"}}));
  s.keys("Escape");
  s.expect_terminal_restored();
}

TEST_F(HomeTest, ATypedTaskBecomesTheFirstPromptOfANewSession) {
  Session s(std::string(HELLO_LINE) + "\n", "");
  ASSERT_TRUE(s.wait_screen("新建会话")) << s.screen();
  s.keys("'hello world'");
  ASSERT_TRUE(s.wait_screen("❯ hello world")) << s.screen();
  s.keys("Enter");
  // Our folder is a scratch folder: the project picker asks first, and the
  // task waits through it.
  ASSERT_TRUE(s.wait_screen("Type a path…")) << s.screen();
  s.keys("1");
  // The session start waits for the engine or 1.2 s; then the task goes out.
  ASSERT_TRUE(s.wait([&] {
    const auto t = s.p2a_types();
    return std::find(t.begin(), t.end(), "session.prompt") != t.end();
  })) << s.screen();
  std::vector<json> sent;
  for (const auto& line : s.p2a())
    if (line["type"] == "ui.action" || line["type"] == "session.prompt") sent.push_back(line);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1]["payload"], (json{{"action", "open_project"}, {"path", s.dir().string()}}));
  EXPECT_EQ(sent[2]["payload"]["text"], "hello world");
  EXPECT_TRUE(s.wait_screen("hello world")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

}  // namespace
