// The rows by task id stay right through every change of the list.

#include "tasks/bg_task_rows.hpp"

#include <gtest/gtest.h>

#include <string>

using bg_task_rows::BgTaskRows;
using model_tasks::BgTaskChrome;

namespace {

BgTaskChrome row(std::string id, std::string title) {
  BgTaskChrome r;
  r.task_id = std::move(id);
  r.title = std::move(title);
  return r;
}

// The title of `id`'s row, "-" when there is none.
std::string title_of(const BgTaskRows& rows, std::string_view id) {
  const BgTaskChrome* r = rows.find(id);
  return r ? r->title : "-";
}

}  // namespace

TEST(BgTaskRows, FindsEachRowAfterEveryChange) {
  BgTaskRows rows;
  for (int i = 0; i < 5; ++i) rows.emplace_back(row("t" + std::to_string(i), "first " + std::to_string(i)));
  rows.push_back(row("t2", "again"));  // a second row of one id: the first one answers
  EXPECT_EQ(title_of(rows, "t2"), "first 2");
  EXPECT_EQ(title_of(rows, "t9"), "-");

  // Rows after the ones removed move up: they are found where they are now.
  EXPECT_EQ(rows.erase_if([](const BgTaskChrome& r) { return r.task_id == "t1" || r.title == "first 2"; }), 2u);
  EXPECT_EQ(title_of(rows, "t1"), "-");
  EXPECT_EQ(title_of(rows, "t2"), "again");
  EXPECT_EQ(title_of(rows, "t4"), "first 4");
  rows.emplace_back(row("t5", "new"));
  EXPECT_EQ(title_of(rows, "t5"), "new");
  rows.find("t4")->title = "renamed";
  EXPECT_EQ(rows[2].title, "renamed");

  rows.resize(2);
  EXPECT_EQ(title_of(rows, "t4"), "-");
  EXPECT_EQ(title_of(rows, "t3"), "first 3");
  rows.resize(3);  // a row without an id
  EXPECT_EQ(rows.find("")->title, "");
  rows.clear();
  EXPECT_EQ(title_of(rows, "t0"), "-");
  EXPECT_TRUE(rows.empty());
}
