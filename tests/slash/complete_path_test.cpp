#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "slash/complete.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

// A loaded machine must not cut these small searches short.
const complete::SearchBounds kPatient{2000, std::chrono::minutes(1)};

std::vector<std::string> inserts(const std::vector<complete::CompletionItem>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.insert);
  return out;
}

void tree(const fs::path& root) {
  for (const char* f : {"main.cpp", "Makefile", "README.md", ".env", "src/main.hpp", "src/domain.cpp",
                        "src/a/b/deep_main.c", "src/a/b/c/too_deep_main.c", "node_modules/main.js", "build/main.o",
                        ".git/main", ".hidden/main.txt", "tests/maintest.cpp"})
    write_file(root / f, "x");
  fs::create_directories(root / "docs");
}

}  // namespace

TEST(SearchProjectFiles, RanksPrefixMatchesFirstAndSkipsHiddenAndBuildFolders) {
  TempDir d;
  tree(d.root);
  const auto rows = complete::search_project_files(d.str(), " MAIN ", 24, kPatient);
  EXPECT_EQ(inserts(rows), (std::vector<std::string>{"@main.cpp", "@src/main.hpp", "@tests/maintest.cpp",
                                                     "@src/a/b/deep_main.c", "@src/domain.cpp"}));
  EXPECT_EQ(rows[0].label, "@main.cpp");
  EXPECT_EQ(rows[0].kind, "path");
  // One letter matches only at the start of a name.
  EXPECT_EQ(inserts(complete::search_project_files(d.str(), "d", 24, kPatient)),
            (std::vector<std::string>{"@src/a/b/deep_main.c", "@src/domain.cpp"}));
}

TEST(SearchProjectFiles, WithoutAQueryListsTopLevelFilesOnly) {
  TempDir d;
  tree(d.root);
  fs::create_directory_symlink(d.root / "src", d.root / "linked");
  const auto rows = complete::search_project_files(d.str(), "", 24, kPatient);
  EXPECT_EQ(inserts(rows), (std::vector<std::string>{"@Makefile", "@README.md", "@linked", "@main.cpp"}));
  EXPECT_EQ(rows[0].label, "Makefile");  // the bare name
  EXPECT_EQ(complete::search_project_files(d.str(), "", 0, kPatient).size(), 1u);

  TempDir many;
  for (int i = 0; i < 100; ++i) write_file(many.root / ("f" + std::to_string(i)), "x");
  EXPECT_EQ(complete::search_project_files(many.str(), "", 100, kPatient).size(), 64u);
  EXPECT_EQ(complete::search_project_files(many.str(), "f", 100, kPatient).size(), 48u);  // the walk's own bound
}

TEST(SearchProjectFiles, StopsAtItsFolderBound) {
  TempDir d;
  write_file(d.root / "x1.txt", "x");
  write_file(d.root / "a/x2.txt", "x");
  write_file(d.root / "b/x3.txt", "x");
  EXPECT_EQ(complete::search_project_files(d.str(), "x", 24, kPatient).size(), 3u);
  // The root alone: the rows found there, nothing below.
  EXPECT_EQ(inserts(complete::search_project_files(d.str(), "x", 24, {1, std::chrono::minutes(1)})),
            std::vector<std::string>{"@x1.txt"});
  // No time left: whatever was found, here nothing.
  EXPECT_TRUE(complete::search_project_files(d.str(), "x", 24, {2000, std::chrono::milliseconds(0)}).empty());
}

namespace {

std::vector<std::string> labels(const std::vector<complete::CompletionItem>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.label);
  return out;
}

}  // namespace

TEST(CompleteAt, ListsTheTokensFolderRankedWithTheHiddenRules) {
  using V = std::vector<std::string>;
  TempDir d;
  tree(d.root);
  write_file(d.root / "domain.txt", "x");
  struct Case {
    const char* token;
    V rows;
  } cases[] = {
      // A bare "@": the root, folders closed with "/", hidden names left out.
      {"@",
       {"@Makefile", "@README.md", "@build/", "@docs/", "@domain.txt", "@main.cpp", "@node_modules/", "@src/",
        "@tests/"}},
      // One letter matches at the start only; the walk finds files one folder down.
      {"@d", {"@docs/", "@domain.txt", "@src/domain.cpp"}},
      // Two letters also match inside a name, after the prefix matches.
      {"@ma", {"@Makefile", "@main.cpp", "@src/main.hpp", "@tests/maintest.cpp", "@domain.txt", "@src/domain.cpp"}},
      {"@.", {"@.env", "@.git/", "@.hidden/"}},
      {"@.E", {"@.env"}},
      // A folder part lists that folder only, without a walk.
      {"@src/", {"@src/a/", "@src/domain.cpp", "@src/main.hpp"}},
      {"@src/a/b/", {"@src/a/b/c/", "@src/a/b/deep_main.c"}},
      {"@src/ma", {"@src/main.hpp", "@src/domain.cpp"}},
      // No rows: white space in the token, an "@" inside a word, a missing folder.
      {"@ma in", {}},
      {"me@ma", {}},
      {"@nowhere/x", {}},
      {"@~/x", {}},
      {"no token", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(inserts(complete::complete_at(c.token, d.str(), kPatient)), c.rows) << c.token;

  EXPECT_EQ(labels(complete::complete_at("@s", d.str(), kPatient)), (V{"@src/  dir"}));
  EXPECT_EQ(complete::complete_at("@s", d.str(), kPatient)[0].kind, "dir");
  // After white space an "@" starts a token; an absolute folder part replaces the root.
  EXPECT_EQ(inserts(complete::complete_at("see @READ", d.str(), kPatient)), (V{"@README.md"}));
  const std::string abs = "@" + (d.root / "src").string() + "/ma";
  EXPECT_EQ(inserts(complete::complete_at(abs, "/nonexistent", kPatient)),
            (V{abs.substr(0, abs.size() - 2) + "main.hpp", abs.substr(0, abs.size() - 2) + "domain.cpp"}));
}

TEST(CompleteAt, RowsAndTimeAreBounded) {
  TempDir d;
  // Many matches in the root: the 48 best by name.
  for (int i = 0; i < 60; ++i) write_file(d.root / ("f" + std::to_string(100 + i)), "x");
  const auto rows = complete::complete_at("@f", d.str(), kPatient);
  ASSERT_EQ(rows.size(), 48u);
  EXPECT_EQ(rows.front().insert, "@f100");
  EXPECT_EQ(rows.back().insert, "@f147");
  // A walk stops at its folder bound; a spent time budget stops the listing.
  TempDir w;
  write_file(w.root / "sub/x1.txt", "x");
  EXPECT_EQ(inserts(complete::complete_at("@x", w.str(), kPatient)), std::vector<std::string>{"@sub/x1.txt"});
  EXPECT_TRUE(complete::complete_at("@x", w.str(), {1, std::chrono::minutes(1)}).empty());
  EXPECT_TRUE(complete::complete_at("@", d.str(), {2000, std::chrono::milliseconds(0)}).empty());
}

TEST(CompleteAt, AFolderOfFiftyThousandFilesStaysWithinItsBounds) {
  TempDir d;
  for (int i = 0; i < 50000; ++i) std::ofstream(d.root / ("n" + std::to_string(i)));
  // The default bounds cut the listing short; whatever was found is ranked and capped.
  EXPECT_LE(complete::complete_at("@", d.str()).size(), 48u);
  EXPECT_LE(complete::complete_at("@n4", d.str()).size(), 48u);
  const auto all = complete::complete_at("@n4999", d.str(), kPatient);
  EXPECT_EQ(inserts(all), (std::vector<std::string>{"@n4999", "@n49990", "@n49991", "@n49992", "@n49993", "@n49994",
                                                    "@n49995", "@n49996", "@n49997", "@n49998", "@n49999"}));
}

TEST(AcceptAtCompletion, ReplacesTheLastTokenAndEndsFilesWithASpace) {
  struct Case {
    const char* draft;
    const char* insert;
    const char* result;
  } cases[] = {
      {"look at @sr", "@src/", "look at @src/"},
      {"look at @src/ma", "@src/main.cpp", "look at @src/main.cpp "},
      {"@", "@a.txt", "@a.txt "},
      {"me@ex", "@example.txt", "me@example.txt "},
      {"@a b", "@c.txt", "@a b@c.txt"},  // white space after the "@": appended as it is
      {"no token ", "@c.txt", "no token @c.txt"},
      {"@x", "@done ", "@done "},
      {"@x", "", " "},
      {"see @my\\ no", "@my\\ notes.txt", "see @my\\ notes.txt "},  // an escaped blank stays in the token
  };
  for (const auto& c : cases) EXPECT_EQ(complete::accept_at_completion(c.draft, c.insert), c.result) << c.draft;
}

// Names come out as the engine reads an @token, blanks escaped; a name no
// draft can carry is never offered. A typed token with escaped blanks lists
// the folder it names.
TEST(CompleteAt, NamesAreWrittenAsTheEngineReadsThem) {
  TempDir d;
  for (const char* f : {"my notes.txt", "my dir/inner notes.md", "my\nfeed.txt", "my\rreturn.txt",
                        "my\x1b]0;title\x07.txt", "my\u2028line.txt", "sub/my report.md"})
    write_file(d.root / f, "x");
  EXPECT_EQ(inserts(complete::complete_at("@my", d.str(), kPatient)),
            (std::vector<std::string>{"@my\\ dir/", "@my\\ notes.txt", "@sub/my\\ report.md"}));
  EXPECT_EQ(inserts(complete::complete_at("@my\\ dir/in", d.str(), kPatient)),
            (std::vector<std::string>{"@my\\ dir/inner\\ notes.md"}));
  EXPECT_EQ(inserts(complete::complete_at("@my\\ n", d.str(), kPatient)),
            (std::vector<std::string>{"@my\\ notes.txt"}));
  EXPECT_TRUE(complete::complete_at("@my notes", d.str(), kPatient).empty());  // a bare blank ends the token
  EXPECT_EQ(inserts(complete::search_project_files(d.str(), "", 24, kPatient)),
            (std::vector<std::string>{"@my\\ notes.txt"}));
}
