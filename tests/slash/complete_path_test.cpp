#include <gtest/gtest.h>

#include <filesystem>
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
  const auto rows = complete::search_project_files(d.str(), "", 24);
  EXPECT_EQ(inserts(rows), (std::vector<std::string>{"@Makefile", "@README.md", "@linked", "@main.cpp"}));
  EXPECT_EQ(rows[0].label, "Makefile");  // the bare name
  EXPECT_EQ(complete::search_project_files(d.str(), "", 0).size(), 1u);

  TempDir many;
  for (int i = 0; i < 100; ++i) write_file(many.root / ("f" + std::to_string(i)), "x");
  EXPECT_EQ(complete::search_project_files(many.str(), "", 100).size(), 64u);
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
