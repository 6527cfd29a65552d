/*
 * Exercises saving long pastes to private files and writing paths as "@" tokens in the draft. The
 * saving tests build real folders, links and modes in a temporary directory, then check where the
 * file landed, what it holds and who may read it. When the working folder is unsuitable, the file
 * must go to the configuration folder and the result must say why. The token tests follow a path
 * into the draft, through the alias table kept in the model, and back to the full path on sending.
 */
#include "prompt/paste_spill.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. The mask leaves only the
// permission bits and drops the file type and the sticky bit.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// Rebuilds the expected file name: "p", the time in hexadecimal, the process id, an optional
// number for a taken name, and the extension. A time of 1 in process 42 gives p1-42.txt, and with
// suffix "-2" it gives p1-42-2.txt.
std::string name_at(std::uint64_t ms, const char* ext, const char* suffix = "") {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ms));
  return std::string("p") + hex + "-" + std::to_string(::getpid()) + suffix + "." + ext;
}

}  // namespace

TEST(SpillPaste, PrivateFilesNamedByTimeAndKind) {
  TempDir dir;
  // The returned path has its links resolved, so the expected one must be canonical too, or the
  // test would fail where the temporary directory is itself reached through a link.
  const fs::path pastes = fs::canonical(dir.root) / ".quorle" / "pastes";
  struct Case {
    const char* text;
    const char* ext;
  } cases[] = {
      {"plain words\nand more", "txt"},
      {"see the\nend # here", "md"},  // "# " anywhere
      {"```\ncode\n```", "md"},
      {"#hashtag", "txt"},
  };
  std::uint64_t ms = 0x18c5a2b3c4dULL;
  for (const auto& c : cases) {
    // The time moves on before each save, so no two cases compete for one name and no number is
    // added.
    const auto saved = paste_spill::spill_paste_to_file(dir.str(), c.text, ++ms);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.path, (pastes / name_at(ms, c.ext)).string());
    EXPECT_EQ(read_file(saved.path), c.text);
    EXPECT_EQ(mode_of(saved.path), 0600u);
  }
  EXPECT_EQ(mode_of(pastes), 0700u);
}

// The plain name is taken by a file and "-1" by a link, so the save has to go on to "-2". Opening
// either earlier name for writing would destroy an older paste or the file behind the link.
TEST(SpillPaste, TakenNamesAndLinksAreNeverWrittenThrough) {
  TempDir dir;
  const fs::path pastes = dir.root / ".quorle" / "pastes";
  fs::create_directories(pastes);
  fs::permissions(pastes, fs::perms::all);  // an existing open directory is closed to others
  const std::uint64_t ms = 1700000000123;
  write_file(pastes / name_at(ms, "txt"), "an earlier paste");
  const fs::path victim = dir.root / "victim.txt";
  write_file(victim, "keep me");
  fs::create_symlink(victim, pastes / name_at(ms, "txt", "-1"));

  const auto saved = paste_spill::spill_paste_to_file(dir.str(), "new paste", ms);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(fs::path(saved.path).filename(), name_at(ms, "txt", "-2"));
  EXPECT_EQ(read_file(saved.path), "new paste");
  EXPECT_EQ(read_file(pastes / name_at(ms, "txt")), "an earlier paste");
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_EQ(mode_of(pastes), 0700u);
}

TEST(SpillPaste, UnusableWorkingFoldersFallBackToThePrivateFolder) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;  // the working folder
    // Set for cases that hand a folder to another user, which an ordinary user may not do. They
    // are passed over when the test does not run as root.
    bool needs_root;
  } cases[] = {
      {"a linked pastes folder is not followed",
       [](const fs::path& d) {
         fs::create_directories(d / "elsewhere");
         fs::create_directories(d / "work" / ".quorle");
         // Following this link would put the paste in "elsewhere", which the loop below requires
         // to stay empty.
         fs::create_directory_symlink(d / "elsewhere", d / "work" / ".quorle" / "pastes");
         return d / "work";
       },
       false},
      {"a working folder that is a file",
       [](const fs::path& d) {
         write_file(d / "plain", "x");
         return d / "plain";
       },
       false},
      {"a missing working folder is never created",
       [](const fs::path& d) { return d / "missing" / "deeper"; }, false},
      {"a folder above the working folder that anyone may change",
       [](const fs::path& d) {
         fs::create_directories(d / "shared" / "work");
         // Without the sticky bit, anyone who can write to "shared" can rename "work" and put
         // another folder in its place, so the closed mode of "work" itself is not enough.
         fs::permissions(d / "shared", fs::perms::all);
         return d / "shared" / "work";
       },
       false},
      {"a working folder reached through a link in a folder anyone may change",
       [](const fs::path& d) {
         fs::create_directories(d / "real" / "work");
         fs::create_directories(d / "shared");
         fs::permissions(d / "shared", fs::perms::all);
         // The folders on the resolved path are not opened to others, but the link lies in an open
         // one and could be pointed elsewhere. Checking only the resolved path would miss this.
         fs::create_directory_symlink(d / "real" / "work", d / "shared" / "work");
         return d / "shared" / "work";
       },
       false},
      {"a working folder anyone may change",
       [](const fs::path& d) {
         fs::create_directories(d / "work");
         fs::permissions(d / "work", fs::perms::all);
         return d / "work";
       },
       false},
      {".quorle made by another user, open to all",
       [](const fs::path& d) {
         fs::create_directories(d / "work" / ".quorle" / "pastes");
         // An open .quorle of our own is simply closed, as a later test shows. One that belongs to
         // someone else has to be refused, because its owner could change the mode back.
         for (const fs::path& p : {d / "work" / ".quorle", d / "work" / ".quorle" / "pastes"}) {
           fs::permissions(p, fs::perms::all);
           EXPECT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }
         return d / "work";
       },
       true},
      {"pastes made by another user",
       [](const fs::path& d) {
         fs::create_directories(d / "work" / ".quorle" / "pastes");
         EXPECT_EQ(::chown((d / "work" / ".quorle" / "pastes").c_str(), 65534, 65534), 0);
         return d / "work";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) continue;  // only root can give a folder away
    // A new directory for each case keeps the fixed time of 1 from meeting a name already taken,
    // and keeps folders of one case out of the checks of the next.
    TempDir dir;
    const fs::path work = c.prepare(dir.root);
    // Points the fallback into the temporary directory, so the user's real configuration folder is
    // not touched.
    env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", dir.str()},
                                                            {"QUORLE_CONFIG_DIR", (dir.root / "config").string()}});
    const auto saved = paste_spill::spill_paste_to_file(work.string(), "text", 1);
    ASSERT_TRUE(saved.ok()) << saved.error;
    // The canonical call throws if the folder is missing, so it relies on the check above that the
    // save succeeded and thereby created it.
    EXPECT_EQ(saved.path, (fs::canonical(dir.root / "config") / "pastes" / name_at(1, "txt")).string());
    EXPECT_EQ(read_file(saved.path), "text");
    EXPECT_EQ(mode_of(dir.root / "config" / "pastes"), 0700u);
    EXPECT_TRUE(saved.fallback_reason.starts_with("working folder not used: ")) << saved.fallback_reason;
    EXPECT_FALSE(fs::exists(dir.root / "missing"));
    if (fs::exists(dir.root / "elsewhere")) {
      EXPECT_TRUE(fs::is_empty(dir.root / "elsewhere"));
    }
  }
}

TEST(SpillPaste, OurOwnFoldersAreClosedToOthersAndAStickyFolderIsUsed) {
  TempDir dir;
  fs::create_directories(dir.root / ".quorle");
  fs::permissions(dir.root / ".quorle", fs::perms::all);
  // Same arrangement as a system's /tmp: anyone may add entries, but the sticky bit stops others
  // from renaming or removing ours. The folder is therefore accepted, unlike the open folders
  // without that bit in the test above.
  fs::permissions(dir.root, fs::perms::all | fs::perms::sticky_bit);
  const auto saved = paste_spill::spill_paste_to_file(dir.str(), "text", 1);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(saved.path, (fs::canonical(dir.root) / ".quorle" / "pastes" / name_at(1, "txt")).string());
  EXPECT_EQ(saved.fallback_reason, "");
  // Only the write permission of others is taken away, 0777 becoming 0755. The pastes folder below
  // it is the one closed entirely.
  EXPECT_EQ(mode_of(dir.root / ".quorle"), 0755u);
}

TEST(SpillPaste, AQuorleFolderItMakesKeepsItsFilesOutOfVersionControl) {
  if (std::system("command -v git >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  TempDir dir;
  const fs::path project = dir.root / "project";
  fs::create_directories(project);
  // Error output is merged in, so a failing git command also gives a non-empty result and cannot
  // pass for a clean tree.
  const auto git_status = [&] {
    std::string out;
    const std::string cmd = "git -C '" + project.string() + "' status --porcelain --untracked-files=all 2>&1";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[512];
      while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  ASSERT_EQ(std::system(("git init -q '" + project.string() + "'").c_str()), 0);
  // The empty start matters: otherwise the same check after saving would not show that the new
  // files are ignored.
  ASSERT_EQ(git_status(), "");
  // A paste and an image, each in its own folder below the new .quorle.
  ASSERT_TRUE(paste_spill::spill_paste_to_file(project.string(), "a long paste", 1).ok());
  ASSERT_TRUE(paste_spill::save_private_file(project.string(), "attachments", "image-1", "png", "\x89PNG").ok());
  EXPECT_EQ(git_status(), "");
  // The pattern "*" also matches .gitignore itself, which is why git does not list even that file.
  EXPECT_EQ(read_file(project / ".quorle" / ".gitignore"),
            "# Pastes and images saved by quorle-pager: kept out of version control.\n*\n");

  // A .quorle the pager did not make is the project's: nothing is added to it.
  TempDir other;
  fs::create_directories(other.root / ".quorle");
  ASSERT_TRUE(paste_spill::spill_paste_to_file(other.str(), "text", 1).ok());
  EXPECT_FALSE(fs::exists(other.root / ".quorle" / ".gitignore"));
}

// Each folder fails for its own reason, the working folder because it is missing and the
// configuration folder because a file has its name. The error joins both, working folder first.
TEST(SpillPaste, FailsOnlyWhenNeitherFolderCanBeUsed) {
  TempDir dir;
  write_file(dir.root / "config", "a file");
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", dir.str()},
                                                          {"QUORLE_CONFIG_DIR", (dir.root / "config").string()}});
  const auto saved = paste_spill::spill_paste_to_file((dir.root / "missing").string(), "text", 1);
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.error, "No such file or directory; Not a directory");
}

TEST(PathToken, RelativeHomeAbsoluteAndAliases) {
  TempDir dir;
  const std::string root = fs::canonical(dir.root).string();
  fs::create_directories(dir.root / "proj" / "src");
  fs::create_directories(dir.root / "home" / "docs");
  // The slash at the end of HOME is deliberate: root/home/docs must still shorten to "~/docs".
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", root + "/home/"}});
  model::AppModel m = frozen_model();
  m.cwd = root + "/proj";

  EXPECT_EQ(paste_spill::path_to_at_token(m, "src"), "@./src");
  EXPECT_EQ(paste_spill::path_to_at_token(m, root + "/proj/.quorle/pastes/p1-2.txt"), "@.quorle/pastes/p1-2.txt");
  EXPECT_EQ(paste_spill::path_to_at_token(m, root + "/home/docs"), "@~/docs");
  EXPECT_EQ(paste_spill::path_to_at_token(m, "/usr"), "@/usr");
  // A blank is written as the engine reads a token, as the aliases expand.
  EXPECT_EQ(paste_spill::path_to_at_token(m, root + "/proj/my notes.txt"), "@./my\\ notes.txt");
  // Each path so far was short and printable, so it was written out directly and took no place in
  // the table.
  EXPECT_TRUE(m.path_aliases.empty());
  // A name no draft can carry stands behind an alias.
  EXPECT_EQ(paste_spill::path_to_at_token(m, "/tmp/a\x1b]0;x\x07.txt"), "@a-0-x-.txt");
  // Emptied so that the count of two further down covers only the long paths.
  m.path_aliases.clear();

  // 40 columns stay, 41 become an alias of the file name.
  const std::string forty = "/" + std::string(38, 'a');  // "@" + 39
  // The limit includes the "@": one sign and 39 characters make exactly 40 columns, so the path is
  // still written out. The next two paths have 43 characters and get aliases.
  EXPECT_EQ(paste_spill::path_to_at_token(m, forty), "@" + forty);
  const std::string long1 = "/" + std::string(30, 'b') + "/My File.txt";
  const std::string long2 = "/" + std::string(30, 'c') + "/My File.txt";
  EXPECT_EQ(paste_spill::path_to_at_token(m, long1), "@My-File.txt");
  // Another path with the same file name gets a number before the extension, so each alias leads
  // back to a single path.
  EXPECT_EQ(paste_spill::path_to_at_token(m, long2), "@My-File-1.txt");
  EXPECT_EQ(paste_spill::path_to_at_token(m, long1), "@My-File.txt");  // same path, same alias
  EXPECT_EQ(m.path_aliases.size(), 2u);

  // Escapes only the first blank, which is enough for these names. The path must contain one,
  // since replace throws when find returns npos.
  const auto escaped = [](std::string p) { return p.replace(p.find(' '), 1, "\\ "); };
  EXPECT_EQ(paste_spill::expand_path_aliases_for_send(m, "read @My-File.txt and @My-File-1.txt"),
            "read @" + escaped(long1) + " and @" + escaped(long2));
  EXPECT_EQ(paste_spill::expand_path_aliases_for_send(m, "no tokens"), "no tokens");
}

TEST(PathAlias, TheTableKeepsTheNewest80) {
  model::AppModel m = frozen_model();
  for (int i = 0; i < 81; ++i) {
    EXPECT_EQ(paste_spill::register_path_alias(m, "/p/" + std::to_string(i), "f" + std::to_string(i) + ".txt"),
              "@f" + std::to_string(i) + ".txt");
  }
  EXPECT_EQ(m.path_aliases.size(), 80u);
  // With 81 entries added to a table of 80, f0 has been dropped. Its token stays as typed, while
  // the newest, f80, still expands.
  EXPECT_EQ(paste_spill::expand_path_aliases_for_send(m, "@f0.txt @f80.txt"), "@f0.txt @/p/80");
  // A base of only a dot-extension numbers in front of it.
  EXPECT_EQ(paste_spill::register_path_alias(m, "/q/a", ".env"), "@.env");
  EXPECT_EQ(paste_spill::register_path_alias(m, "/q/b", ".env"), "@-1.env");
}
