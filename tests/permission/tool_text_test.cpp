// What the surface says about a tool call: the command text and the intent
// line, with the engine's stock sentences left out.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "permission/permission.hpp"

using nlohmann::json;
using permission::PendingPermission;

namespace {

PendingPermission call(json input, std::string summary = "") {
  return PendingPermission{"r", "Bash", std::move(summary), std::move(input), true};
}

}  // namespace

TEST(ToolText, BoilerplateSentences) {
  EXPECT_TRUE(permission::is_permission_boilerplate("  Claude REQUESTED PERMISSIONS TO USE Bash  "));
  EXPECT_TRUE(permission::is_permission_boilerplate("but you haven't granted it yet."));
  EXPECT_TRUE(permission::is_permission_boilerplate("you have not granted it yet"));
  EXPECT_TRUE(permission::is_permission_boilerplate("This command requires approval for this project"));
  EXPECT_FALSE(permission::is_permission_boilerplate("run the tests"));
  EXPECT_FALSE(permission::is_permission_boilerplate(""));
}

TEST(ToolText, CommandTextTakesTheFirstUsefulSource) {
  struct Case {
    const char* name;
    json input;
    const char* summary;
    const char* want;
  };
  const Case cases[] = {
      {"command trimmed", {{"command", "  ls -la \n"}}, "", "ls -la"},
      {"blank command skipped", {{"command", "   "}, {"file_path", "/a/b.rs"}}, "", "/a/b.rs"},
      {"path keys before url", {{"url", "https://x"}, {"notebook_path", "n.ipynb"}}, "", "n.ipynb"},
      {"boilerplate url skipped", {{"url", "it requires approval for this"}, {"query", "q"}}, "", "q"},
      {"boilerplate command taken",
       {{"command", "it requires approval for this"}},
       "",
       "it requires approval for this"},
      {"not a string", {{"command", 3}, {"pattern", "*.md"}}, "", "*.md"},
      {"summary line", json::object(), "\r\nBash requested permissions to use it\r\n  fetch the docs \r\nmore",
       "fetch the docs"},
      {"nothing", nullptr, "you haven't granted it yet", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(permission::tool_command_text(call(c.input, c.summary)), c.want) << c.name;
}

TEST(ToolText, IntentLineSaysWhatTheCommandDoesNot) {
  struct Case {
    const char* name;
    json input;
    const char* summary;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"empty summary", {{"command", "ls"}}, "  ", std::nullopt},
      {"only boilerplate",
       {{"command", "ls"}},
       "X requested permissions to use Bash\nhaven't granted it yet",
       std::nullopt},
      {"summary is the command: next line", json::object(), "list files\nsecond", "second"},
      {"repeats skipped",
       {{"command", "cargo test --workspace --all-features"}},
       "cargo test\ncargo test --workspace --all-features --quiet\nrun the whole suite",
       "run the whole suite"},
      {"all repeats", {{"command", "make"}}, "make", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(permission::tool_intent_line(call(c.input, c.summary)), c.want) << c.name;

  // Cut by display width: 60 wide characters are 120 columns.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "界";
  const auto line = permission::tool_intent_line(call({{"command", "x"}}, wide));
  ASSERT_TRUE(line);
  std::string want;
  for (int i = 0; i < 47; ++i) want += "界";
  EXPECT_EQ(*line, want + "…");
}
