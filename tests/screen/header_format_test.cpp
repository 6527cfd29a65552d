/*
 * Checks how the header shortens a project path, joins it with the branch and names the model or
 * combination in use. Each function takes a width budget, and the tests probe both sides of its
 * limits. The path tests replace the environment, because folding the home folder depends on HOME.
 */
#include "screen/header_format.hpp"

#include <gtest/gtest.h>

#include <map>

#include "base/env.hpp"

namespace {

TEST(HeaderPathDisplay, FoldsHomeOnlyAtAFolderBoundary) {
  // The trailing slashes on HOME must be ignored for "/home/ann" to match it. "/home/anna" shares
  // the same letters but goes on without a slash, so it stays whole.
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/home/ann//"}});
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/home/ann", "~"}, {"  /home/ann/src/app ", "~/src/app"}, {"/home/anna", "/home/anna"}, {"/srv/x", "/srv/x"},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(header_format::header_path_display(c.path, 44), c.shown) << c.path;
}

TEST(HeaderPathDisplay, ShortensToTheLastPiecesThatFit) {
  // No HOME is set, so nothing folds to "~" and only the shortening is at work.
  env::ScopedFake fake;
  const std::string deep = "/very/long/prefix/of/many/folders/alpha/beta/gamma/delta";
  struct Case {
    std::string path;
    std::size_t budget;
    std::string shown;
  } cases[] = {
      // Budget 44 (< 56): at most three pieces.
      {deep, 44, "…/beta/gamma/delta"},
      // Budget 39 (< 40): at most two pieces.
      {deep, 39, "…/gamma/delta"},
      // Budget 60: four pieces.
      {"/a234567890/b234567890/c234567890/d234567890/e234567890/f234567890", 60,
       "…/c234567890/d234567890/e234567890/f234567890"},
      // Fewer pieces fit, then only the last.
      {"/x/" + std::string(10, 'a') + "/" + std::string(10, 'b'), 12, "…/bbbbbbbbbb"},
      // The last piece alone is too wide: cut with "…" (budget raised to 12).
      {"/x/" + std::string(30, 'z'), 4, std::string(11, 'z') + "…"},
      // Backslash paths are one piece.
      {"C:\\Users\\ann\\projects\\quorle\\pager", 16, "C:\\Users\\ann\\pr…"},
  };
  for (const Case& c : cases) EXPECT_EQ(header_format::header_path_display(c.path, c.budget), c.shown) << c.path;
}

TEST(HeaderProjectLabel, NamesTheBranchUnlessDetached) {
  env::ScopedFake fake;
  const std::string path = "/work/projects/quorle/pager/src/screen/deep/folder";
  // "⎇ main" and two blanks take 8 of the 30 columns. The path gets the remaining 22, a budget
  // under 40, so it shows two pieces at most.
  EXPECT_EQ(header_format::header_project_label(path, " main ", 30), "⎇ main  …/deep/folder");
  for (const char* detached : {"", "HEAD", "DETACHED", "@abc123"})
    EXPECT_EQ(header_format::header_project_label(path, detached, 30), "…/deep/folder") << detached;
  // The path keeps at least 12 columns next to a long branch.
  EXPECT_EQ(header_format::header_project_label(path, "feature/a-very-long-branch-name", 30),
            "⎇ feature/a-very-long-branch-name  …/folder");
}

TEST(ModelLabels, PrimaryComboAndComboTest) {
  // One status is changed step by step, so each check builds on the fields set before it.
  model_route::RouteStatus r;
  EXPECT_EQ(header_format::display_primary_model(r, 20), "");
  // With no `model` set, the first entry of this list is the primary one and the others are only
  // counted.
  r.models_line = "m-one · eye:m-two · m-three";
  EXPECT_EQ(header_format::display_primary_model(r, 20), "m-one");
  EXPECT_EQ(header_format::display_combo_label(r, 40), "m-one · +2");
  EXPECT_EQ(header_format::display_combo_label(r, 6), "m-one…");
  EXPECT_TRUE(header_format::is_combo_route(r));

  r.model = "  big-model  ";
  EXPECT_EQ(header_format::display_primary_model(r, 5), "big-…");
  r.models_line = "big-model";
  EXPECT_EQ(header_format::display_combo_label(r, 40), "big-model");
  EXPECT_FALSE(header_format::is_combo_route(r));
  // A profile name replaces the model in the label, and makes the route a combo even with a single
  // model.
  r.profile_name = " work ";
  EXPECT_EQ(header_format::display_combo_label(r, 40), "work");
  EXPECT_EQ(header_format::display_models_label(r, 40), "work");
  EXPECT_TRUE(header_format::is_combo_route(r));
}

}  // namespace
