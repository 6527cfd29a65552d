// Where the request box says its choice rows are, for a click on them, and
// how its frame says who has the keys.

#include "permission/choice_row.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "permission/permission_draw.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/request_box.hpp"

using nlohmann::json;

namespace {

model::AppModel with_request(const std::string& tool, const json& input) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", tool}, {"summary", "s"}, {"input", input}});
  test_support::box_shown_a_while(m);
  return m;
}

}  // namespace

// Every choice row the box reports holds the text of the choice it moves
// the cursor to, at each kind and at sizes down to a cramped box.
TEST(ChoiceRows, EachReportedRowShowsItsChoice) {
  const json question{
      {"questions",
       {{{"question", "Delete the old migration files?"},
         {"options",
          {{{"label", "Yes, delete them"}, {"description", "They are in git history anyway"}},
           {{"label", "No, keep them"}}}}}}}};
  const json form{{"message", "Who deploys?"},
                  {"requestedSchema", {{"type", "object"}, {"properties", {{"name", {{"type", "string"}}}}}}}};
  const json url{{"mode", "url"}, {"url", "https://example.com/login"}, {"message", "Sign in"}};
  struct Case {
    const char* name;
    const char* tool;
    json input;
    std::vector<std::string> choices;  // by cursor position
  };
  const Case cases[] = {
      {"tool", "Bash", {{"command", "git push --force origin main"}}, {"don't ask again", "Yes, proceed", "No, reject"}},
      {"question", "AskUserQuestion", question, {"1. Yes, delete them", "2. No, keep them", "3. Other"}},
      {"form", "McpElicitation", form, {"name", "Accept form", "Decline"}},
      {"url", "McpElicitation", url, {"Accept (open the URL", "Decline"}},
  };
  for (const Case& c : cases) {
    for (const auto& [w, h] : {std::pair<std::uint16_t, std::uint16_t>{100, 30}, {80, 24}, {80, 14}}) {
      model::AppModel m = with_request(c.tool, c.input);
      permission::Painted painted;
      const PaintSnapshot s = paint_frame(w, h, [&](termui::Frame& f) { painted = permission::draw(f, m, f.area()); });
      ASSERT_EQ(painted.choices.size(), c.choices.size()) << c.name << " " << w << "x" << h;
      for (const permission::ChoiceRow& row : painted.choices) {
        ASSERT_LT(row.cursor, c.choices.size()) << c.name;
        ASSERT_TRUE(painted.box->contains({row.rows.x, row.rows.y})) << c.name;
        EXPECT_NE(s.rows[row.rows.y].find(c.choices[row.cursor]), std::string::npos)
            << c.name << " " << w << "x" << h << " row " << row.cursor << ": " << s.rows[row.rows.y];
      }
    }
  }
}

// The frame takes the prompt dock's focus colour while the box has the
// keys, and the plain border colour while it waits for the turn.
TEST(ChoiceRows, TheFrameSaysWhoHasTheKeys) {
  for (const char* tool : {"Bash", "AskUserQuestion", "McpElicitation"}) {
    model::AppModel m = with_request(tool, nullptr);
    permission::Painted painted;
    const auto corner = [&] {
      const PaintSnapshot s = paint_frame(80, 24, [&](termui::Frame& f) { painted = permission::draw(f, m, f.area()); });
      return s.style_at(painted.box->x, painted.box->y);
    };
    const std::string waiting = corner();
    EXPECT_NE(waiting.find("fg=#2e2e32"), std::string::npos) << tool << ": " << waiting;
    m.permission_has_keys = true;
    const std::string turned = corner();
    EXPECT_NE(turned.find("fg=#5c5c66"), std::string::npos) << tool << ": " << turned;
    EXPECT_NE(turned.find("bold"), std::string::npos) << tool << ": " << turned;
  }
}
