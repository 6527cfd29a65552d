/*
 * Covers the text rules for paths that are pasted or typed: recognising them, cleaning them up,
 * resolving them and shortening them for display. It also covers the size limits that decide when
 * a paste goes to a file. Most cases are plain strings in tables, but recognition also looks at
 * the disk, and "~" depends on HOME. Those tests therefore switch the current directory or fake
 * the environment for a limited scope.
 */
#include "prompt/path_tokens.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "support/files.hpp"

using test_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs the test body from inside `dir`, so "exists on disk" looks there.
struct InDir {
  // Initialised before the constructor body runs, so it holds the old directory. The current
  // directory belongs to the whole process and has to be restored for later tests.
  fs::path previous = fs::current_path();
  explicit InDir(const fs::path& dir) { fs::current_path(dir); }
  ~InDir() { fs::current_path(previous); }
};

}  // namespace

TEST(PathTokens, IsPathLike) {
  TempDir dir;
  fs::create_directories(dir.root / "src dir");
  fs::create_directories(dir.root / "assets");
  // Declared after the TempDir and so destroyed before it, which means the process has left the
  // directory by the time it is removed.
  InDir in(dir.root);
  struct Case {
    const char* text;
    bool like;
  } cases[] = {
      {"assets", true},            // exists, no slash
      {"nothing-here", false},     // neither exists nor has a known extension
      {"notes.MD", true},          // known extension, any case
      {".png", true},              // the extension alone
      {"src dir", true},           // a space, but it exists
      {"my notes.md", false},      // a space and missing
      {"'/no such/place'", true},  // quoted path prefix, missing
      {"\"./a b/c\"", true},       //
      {"'a b c'", false},          // quoted, no prefix, missing
      {"/usr/x", true},            //
      {"~/x", true},               //
      {"~", false},                //
      {"../up", true},             //
      {"file:///tmp/a%20b.txt", true},
      {"https://example.com/logo.png", false},  // a link stays text
      {"two\nlines.md", false},
      {"  ", false},
      {"''", false},
      {"hello world", false},
  };
  // A blank normally rules a bare name out, even with a known extension, as in "my notes.md".
  // Existing on disk overrides that, so "src dir" passes.
  for (const auto& c : cases) EXPECT_EQ(path_tokens::is_path_like(c.text), c.like) << c.text;
}

TEST(PathTokens, NormalizeAndExtract) {
  EXPECT_EQ(path_tokens::normalize_path_token("file:///tmp/a%20b.txt"), "/tmp/a b.txt");
  // The host is dropped, %4a decodes to J, and %zz stays because it is not a hexadecimal pair.
  EXPECT_EQ(path_tokens::normalize_path_token("file://host/share/x%zz%4a"), "/share/x%zzJ");
  EXPECT_EQ(path_tokens::normalize_path_token("file://nohost"), "nohost");
  // The byte FF cannot occur in UTF-8, so it becomes the replacement character U+FFFD, written
  // here as its three bytes.
  EXPECT_EQ(path_tokens::normalize_path_token("file:///bad%ff"), "/bad\xEF\xBF\xBD");
  // Blanks and both nested pairs of quotes are removed. The next case but one has nothing left
  // after this and gives no path at all.
  EXPECT_EQ(path_tokens::normalize_path_token(" '\"/x y\"' "), "/x y");
  EXPECT_EQ(path_tokens::normalize_path_token("a%20b"), "a%20b");  // only file URLs are decoded
  EXPECT_EQ(path_tokens::normalize_path_token("''"), std::nullopt);

  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V paths;
  } cases[] = {
      {"/a/one.txt\r\n#\n/b/two.txt\n\n/c/three.txt\n", V{"/a/one.txt", "/b/two.txt", "/c/three.txt"}},
      {"/a/one.txt\nnot a path\n/c/three.txt", V{}},  // one line that is no path spoils the split
      {"/a/x.png\t/b/y.png", V{"/a/x.png", "/b/y.png"}},
      {"'/a b/x.png' \"/c d/y.png\"", V{"/a b/x.png", "/c d/y.png"}},
      {"file:///tmp/a%20b.txt", V{"/tmp/a b.txt"}},
      {"  report.pdf  ", V{"report.pdf"}},
      {"please read /a/x.md", V{}},
      {"", V{}},
  };
  // It is all or nothing: ordinary text mixed with paths gives an empty list, so a sentence that
  // mentions a file stays a sentence. Empty lines and a lone "#" between paths do not count
  // against it.
  for (const auto& c : cases) EXPECT_EQ(path_tokens::extract_path_tokens(c.text), c.paths) << c.text;
}

TEST(PathTokens, ResolveRelativeAndHome) {
  TempDir dir;
  fs::create_directories(dir.root / "proj" / "src");
  const std::string root = fs::canonical(dir.root).string();
  {
    env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/home/ann"}});
    // The file does not exist, so resolving must also work for paths the disk knows nothing about.
    EXPECT_EQ(path_tokens::resolve_abs_path("", "~/missing/x.txt"), "/home/ann/missing/x.txt");
  }
  {
    env::ScopedFake fake;  // no HOME: "~/" is a relative name
    EXPECT_EQ(path_tokens::resolve_abs_path(root, "~/x"), root + "/~/x");
  }
  EXPECT_EQ(path_tokens::resolve_abs_path(root, "proj/src/../src"), root + "/proj/src");
  EXPECT_EQ(path_tokens::resolve_abs_path(root, "proj/missing.txt"), root + "/proj/missing.txt");
  EXPECT_EQ(path_tokens::resolve_abs_path(root, "/no/such/file"), "/no/such/file");
  EXPECT_EQ(path_tokens::resolve_abs_path(root, "  "), "");

  EXPECT_EQ(path_tokens::path_relative_to_cwd(root + "/proj", root + "/proj/src"), "src");
  // An empty string means the folder itself, while no value means outside it. Callers have to keep
  // the two apart.
  EXPECT_EQ(path_tokens::path_relative_to_cwd(root + "/proj/", root + "/proj"), "");
  EXPECT_EQ(path_tokens::path_relative_to_cwd(root + "/pro", root + "/proj/src"), std::nullopt);  // whole components
  EXPECT_EQ(path_tokens::path_relative_to_cwd("", root), std::nullopt);

  struct Case {
    const char* path;
    const char* home;
    std::optional<std::string> rest;
  } cases[] = {
      {"/home/ann/x", "/home/ann/", "/x"}, {"/home/ann", "/home/ann", ""}, {"/home/anna/x", "/home/ann", std::nullopt},
      {"/home/x", "//", std::nullopt},     {"/home/x", "", std::nullopt},
  };
  // The rest keeps its leading slash. A home of "//" matches nothing; if it were cut down to an
  // empty prefix and still compared, every absolute path would seem to lie under it.
  for (const auto& c : cases) EXPECT_EQ(path_tokens::strip_home_prefix(c.path, c.home), c.rest) << c.path;
}

TEST(PathTokens, CompactDisplayAndAliasBase) {
  struct Display {
    const char* path;
    std::size_t budget;
    const char* shown;
  } displays[] = {
      {"C:\\work\\a.txt", 40, "C:/work/a.txt"},
      {"/very/long/directory/name/src/main.cpp", 20, "…/src/main.cpp"},
      {"/very/long/directory/name/src/main.cpp", 12, "…/main.cpp"},
      {"/very/long/directory/name/src/main_module.cpp", 10, "…/main_mo…"},
      {"averyveryverylongname.txt", 10, "averyvery…"},
      {"////", 2, "/…"},
  };
  // At most the last two parts are shown: "…/name/src/main.cpp" would fit in 20 columns with its
  // 19, yet "name" is left out. At 12, "…/src/main.cpp" needs 14, so only the file name remains.
  // At 10 the name itself is cut, and both ellipses count towards the budget.
  for (const auto& d : displays) {
    const std::string shown = path_tokens::compact_path_display(d.path, d.budget);
    EXPECT_EQ(shown, d.shown) << d.path;
  }

  struct Alias {
    const char* text;
    const char* base;
  } aliases[] = {
      {"My Report (final).PDF", "My-Report-final-.PDF"},
      {"()[]", "file"},
      {"--a--b--", "a-b"},
      {"日本語.txt", ".txt"},  // the hyphens before the dot go
      {"abcdefghijklmnopqrstuvwxyz0123456789.tar", "abcdefghijklmnopqrstuvwx.tar"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01"},
      {"ab.cdefghijklmnopqrstuvwxyz0123456789", "ab.cdefghijklmnopqrstuvwxyz0123456789"},
  };
  // Runs of unsuitable characters become one hyphen, so " (" gives a single one. Long names are
  // cut to 28 characters with the extension kept: 24 letters and ".tar", or 28 characters when
  // there is no extension.
  for (const auto& a : aliases) EXPECT_EQ(path_tokens::sanitize_alias_base(a.text), a.base) << a.text;
}

TEST(PathTokens, SpillThresholdsAndSizeLabels) {
  // Has 59 lines and 11999 characters, one short of both the 60 lines and the 12000 characters
  // used below. Only the length of the draft can then tip it over: 11999 + 12001 = 24000 stays in
  // the draft, and one more character spills.
  const std::string lines59 = std::string(58, '\n') + std::string(11999 - 58, 'x');
  struct Case {
    std::string text;
    std::size_t draft;
    bool spill;
  } cases[] = {
      {std::string(12000, 'x'), 0, true},
      {lines59, 0, false},
      {lines59, 12001, false},
      {lines59, 12002, true},
      {std::string(199, '\n'), 0, false},
      {std::string(200, '\n'), 0, true},
      {std::string(59, '\n') + std::string(4000, 'x'), 0, true},  // 60 lines
      {std::string(59, '\n') + std::string(3940, 'x'), 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_tokens::should_spill_paste(c.text, c.draft), c.spill) << c.text.size() << " + " << c.draft;
  }
  EXPECT_EQ(path_tokens::paste_size_label(""), "1 lines · 0 chars");
  // The final line feed counts as a character but does not start a third line.
  EXPECT_EQ(path_tokens::paste_size_label("a\nb\n"), "2 lines · 4 chars");
  EXPECT_EQ(path_tokens::paste_size_label(std::string(999, 'x')), "1 lines · 999 chars");
  // There are 12347 characters with the line feed and the z, shown as 12.3k. The short form starts
  // at exactly 1000.
  EXPECT_EQ(path_tokens::paste_size_label(std::string(12345, 'x') + "\nz"), "2 lines · 12.3k chars");
  EXPECT_EQ(path_tokens::paste_size_label(std::string(1000, 'x')), "1 lines · 1.0k chars");
}
