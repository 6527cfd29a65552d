/*
 * Drives the clipboard code end to end by replacing what it touches: the environment, the tools on
 * PATH, the terminal device and the home directory. A copy goes to a desktop tool or tmux when one
 * works, otherwise to the terminal as an OSC 52 sequence, and a backup file is written beside it.
 * The fixture's stub tools log what they were given, so tests compare the text that really arrived
 * as well as the returned result. A test must write its stubs and install its fake environment
 * before it copies. The last tests need no fixture and check path expansion, argument parsing and
 * the status texts.
 */
#include "input/clipboard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "base/env.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps only
// the nine permission bits, and the zeroed struct makes a missing path read as 0.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// A temporary home, a directory of stub tools that is the whole PATH, and a
// file standing in for the terminal.
struct Chain : ::testing::Test {
  // Must stay the first member: members are initialised in declaration order, and the paths below
  // are built from its root.
  TempDir tmp;
  fs::path home = tmp.root / "home";
  fs::path bin = tmp.root / "bin";
  fs::path log = tmp.root / "log";
  fs::path tty = tmp.root / "tty";
  // Comes after tty because it takes that path. The two-second limit keeps the stub that sleeps
  // for 30 seconds from holding up the run.
  clipboard::ScopedTestSeam seam{tty.string(), std::chrono::milliseconds(2000)};

  Chain() {
    fs::create_directories(home);
    fs::create_directories(bin);
    fs::create_directories(log);
    write_file(tty, "");
  }

  // Since emplace never replaces an existing key, a test that passes its own HOME or PATH keeps
  // it. A test that needs HOME unset has to build its map without this helper.
  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    extra.emplace("HOME", home.string());
    extra.emplace("PATH", bin.string());
    return extra;
  }

  // A tool that records its arguments and input under log/<name>.*, then
  // runs `then` (an exit, a sleep, ...).
  void stub(const std::string& name, const std::string& then = "exit 0") {
    const fs::path p = bin / name;
    const std::string at = (log / name).string();
    // Arguments are appended but input is overwritten, so a tool run twice leaves two argument
    // lines and only the last input. The script drains its input before running `then`, so a stub
    // that fails or sleeps has already taken the text.
    write_file(p, "#!/bin/sh\necho \"$*\" >> '" + at + ".args'\ncat > '" + at + ".in'\n" + then + "\n");
    // Without the execute bit the stub could not be run as a tool.
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string args_of(const std::string& name) const { return read_file(log / (name + ".args")); }
  std::string input_of(const std::string& name) const { return read_file(log / (name + ".in")); }
  fs::path backup() const { return home / ".quorle" / "last-copy.txt"; }
};

// TMUX is set and a working stub is present, so the missing argument log shows that empty text
// stops before any tool is tried, and before the backup is written.
TEST_F(Chain, EmptyTextDoesNothing) {
  env::ScopedFake fake(env({{"TMUX", "x"}}));
  stub("tmux");
  const auto r = clipboard::copy_text("");
  EXPECT_EQ(r.method, "none");
  EXPECT_EQ(r.note, "empty selection");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.backup);
  EXPECT_FALSE(fs::exists(backup()));
  EXPECT_FALSE(fs::exists(log / "tmux.args"));
}

TEST_F(Chain, DesktopToolsTakeTheTextByArgumentVector) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::vector<std::pair<std::string, std::string>> stubs;  // name, what it does after reading
    std::string method;
    // Left empty where the case does not check the arguments.
    std::string args;  // of the tool that took it
  };
  const std::vector<Case> cases = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {{"wl-copy", "exit 0"}}, "wl-copy", "\n"},
      {{{"DISPLAY", ":0"}}, {{"xclip", "exit 0"}}, "xclip", "-selection clipboard\n"},
      // A failing or missing tool passes the text on to the next one.
      {{{"DISPLAY", ":0"}}, {{"xclip", "exit 1"}, {"xsel", "exit 0"}}, "xsel", "--clipboard --input\n"},
      {{{"DISPLAY", ":0"}}, {{"xsel", "exit 0"}}, "xsel", "--clipboard --input\n"},
      {{{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}}, {{"wl-copy", "exit 3"}, {"xclip", "exit 0"}}, "xclip", ""},
      // Killed at the time-out, then the next tool.
      {{{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}}, {{"wl-copy", "sleep 30"}, {"xclip", "exit 0"}}, "xclip", ""},
  };
  // The quote, the substitution, the backticks and the newline would all be changed if a shell
  // interpreted the text, so an exact match at the tool shows it travelled as plain input.
  const std::string text = "it's $(not) a `shell`;\n second line";
  for (const auto& c : cases) {
    // Both directories start afresh for each case: a stub left from the case before could take the
    // text, and old argument lines would stay in the appended log.
    fs::remove_all(bin);
    fs::remove_all(log);
    fs::create_directories(bin);
    fs::create_directories(log);
    for (const auto& [name, then] : c.stubs) stub(name, then);
    env::ScopedFake fake(env(c.vars));
    const auto r = clipboard::copy_text(text);
    EXPECT_EQ(r.method, c.method) << c.method;
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.note);
    // The backup is written even when a tool took the text, and its path is reported with the home
    // shortened to "~".
    EXPECT_EQ(r.backup, "~/.quorle/last-copy.txt");
    EXPECT_EQ(input_of(c.method), text) << c.method;
    if (!c.args.empty()) {
      EXPECT_EQ(args_of(c.method), c.args);
    }
    EXPECT_EQ(read_file(tty), "") << "a desktop clipboard needs no escape sequence";
  }
}

TEST_F(Chain, TmuxBufferIsMirroredToTheTerminal) {
  // Older tmux refuses "-w": the plain load follows.
  stub("tmux", "[ \"$2\" = -w ] && exit 1; exit 0");
  env::ScopedFake fake(env({{"TMUX", "/tmp/tmux-1/default,1,0"}}));
  const auto r = clipboard::copy_text("hi");
  EXPECT_EQ(r.method, "tmux");
  EXPECT_TRUE(r.ok);
  // The first run has "-w" as its second argument and exits 1. The second has "-" there and exits
  // 0, so the log holds both lines in order.
  EXPECT_EQ(args_of("tmux"), "load-buffer -w -\nload-buffer -\n");
  // The second run rewrote this file, so the text was fed again from the start for the retry.
  EXPECT_EQ(input_of("tmux"), "hi");
  EXPECT_EQ(read_file(tty), "\x1b]52;c;aGk=\x07");
}

TEST_F(Chain, TheEscapeSequenceGoesToTheTerminalOnly) {
  {
    env::ScopedFake fake(env());
    const auto r = clipboard::copy_text("héllo\n");
    EXPECT_EQ(r.method, "osc52");
    EXPECT_TRUE(r.ok);
    // The input is 7 bytes, as é takes two in UTF-8. That makes three base64 groups, the last
    // holding one byte and therefore two padding signs.
    EXPECT_EQ(read_file(tty), "\x1b]52;c;aMOpbGxvCg==\x07");
  }
  for (const char* off : {"QUORLE_CLIPBOARD_NO_OSC52", "DIDI_CLIPBOARD_NO_OSC52"}) {
    // Empties the terminal file, which still holds the sequence from the block above.
    write_file(tty, "");
    env::ScopedFake fake(env({{off, ""}}));
    EXPECT_FALSE(clipboard::write_osc52_to_tty("x")) << off;
    EXPECT_EQ(read_file(tty), "");
  }
  // No terminal to write to: no sequence anywhere else.
  clipboard::ScopedTestSeam no_tty((tmp.root / "missing" / "tty").string(), std::chrono::milliseconds(2000));
  // Neither opt-out variable is set here, so the failure below can only come from the terminal
  // path, whose parent directory does not exist.
  env::ScopedFake fake(env());
  EXPECT_FALSE(clipboard::write_osc52_to_tty("x"));
}

// Base64 spends 4 characters on every 3 bytes begun, and the cap applies to that encoded length:
// 75,000 bytes give 25,000 groups, while one more byte starts another group and goes over. Past
// the cap there is no sequence at all, not a shortened one.
TEST(Osc52, Base64WithPaddingAndALengthCap) {
  // The last pair is not valid UTF-8 and encodes to slashes, which pins byte-wise encoding with
  // the standard alphabet, not the URL-safe one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [in, b64] : cases) EXPECT_EQ(clipboard::osc52_sequence(in), "\x1b]52;c;" + b64 + "\x07") << in;
  EXPECT_TRUE(clipboard::osc52_sequence(std::string(75000, 'a')));   // exactly 100,000
  EXPECT_FALSE(clipboard::osc52_sequence(std::string(75001, 'a')));  // 100,004
}

TEST_F(Chain, ATooLongTextStillTriesTheTools) {
  stub("tmux");
  env::ScopedFake fake(env({{"TMUX", "t"}}));
  // 80,000 bytes encode to 106,668 characters, over the sequence cap, so the terminal stays empty
  // while tmux still gets the whole text.
  const std::string big(80000, 'z');
  const auto r = clipboard::copy_text(big);
  EXPECT_EQ(r.method, "tmux");
  EXPECT_EQ(input_of("tmux"), big);
  EXPECT_EQ(read_file(tty), "");
}

TEST_F(Chain, OnlyTheBackupIsNotACopy) {
  // Takes over from the fixture's seam for this test. With no stub tools either, the backup file
  // is the only place left for the text.
  clipboard::ScopedTestSeam no_tty((tmp.root / "missing" / "tty").string(), std::chrono::milliseconds(2000));
  env::ScopedFake fake(env());
  const auto r = clipboard::copy_text("abc");
  EXPECT_EQ(r.method, "file");
  // A saved backup alone does not count as a copy: the method names the file, but ok stays false.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.note, "clipboard unreachable · recovered via last-copy backup");
  EXPECT_EQ(read_file(backup()), "abc");

  const auto d = clipboard::copy_text_or_file("abc", std::nullopt);
  ASSERT_TRUE(std::holds_alternative<clipboard::CopyDelivery::Fallback>(d.value));
  EXPECT_EQ(d.status_line(),
            "clipboard unreachable (clipboard unreachable · recovered via last-copy backup) · wrote "
            "~/.quorle/last-copy.txt");

  auto m = frozen_model();
  clipboard::toast_copied(m, "abc", r, "copied selection");
  EXPECT_EQ(m.status, "clipboard unreachable · saved to ~/.quorle/last-copy.txt · 3 chars · 1 lines");
  EXPECT_EQ(m.toast, "⚠ clipboard unreachable");
  clipboard::toast_copy_delivery(m, "abc", d);
  EXPECT_EQ(m.toast, "📋 copied");
}

TEST_F(Chain, NothingReachedAndNoHome) {
  clipboard::ScopedTestSeam no_tty((tmp.root / "missing" / "tty").string(), std::chrono::milliseconds(2000));
  // Built by hand because env() would add HOME, and without a home there is no default backup
  // path.
  env::ScopedFake fake({{"PATH", bin.string()}});
  const auto r = clipboard::copy_text("abc");
  EXPECT_EQ(r.method, "none");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.backup);
  EXPECT_EQ(r.note, "no clipboard tool (pbcopy/wl-copy/xclip) and OSC 52 failed");

  // With both routes closed, the status line carries the clipboard's reason and the file's reason.
  const auto d = clipboard::copy_text_or_file("abc", std::nullopt);
  EXPECT_TRUE(d.failed());
  EXPECT_EQ(d.status_line(),
            "copy failed · clipboard: no clipboard tool (pbcopy/wl-copy/xclip) and OSC 52 failed · file: no "
            "last-copy path (set QUORLE_COPY_FILE or ensure home)");
  auto m = frozen_model();
  clipboard::toast_copy_delivery(m, "abc", d);
  EXPECT_EQ(m.toast, "⚠ copy failed");
  // A failure stays up for three seconds, against two for the successful copy tested in CopyToast.
  // The exact comparison relies on the model's clock not moving between the calls.
  EXPECT_EQ(m.flash_until, m.clock.now() + std::chrono::seconds(3));
  // Empty text is refused with its own message, not the reasons of the two routes.
  EXPECT_EQ(clipboard::copy_text_or_file("", std::nullopt).status_line(), "copy failed · empty text");
}

TEST_F(Chain, BackupPathChoice) {
  const fs::path config = tmp.root / "config";
  struct Case {
    std::map<std::string, std::string> vars;
    fs::path expected;
  };
  // Listed in order of precedence: the QUORLE file variable, the DIDI one, the configuration
  // directory, then the home default. Values are trimmed, and a blank one counts as unset, so the
  // second case falls through to d.txt. Each case expects a different file, so no case can pass on
  // another's output.
  const std::vector<Case> cases = {
      {{{"QUORLE_COPY_FILE", "  ~/a/copy.txt "}, {"DIDI_COPY_FILE", (tmp.root / "d.txt").string()}},
       home / "a" / "copy.txt"},
      {{{"QUORLE_COPY_FILE", "  "}, {"DIDI_COPY_FILE", (tmp.root / "d.txt").string()}}, tmp.root / "d.txt"},
      {{{"QUORLE_CONFIG_DIR", config.string()}}, config / "last-copy.txt"},
      {{}, backup()},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(env(c.vars));
    const auto r = clipboard::copy_text("abc");
    EXPECT_EQ(read_file(c.expected), "abc") << c.expected;
    // Has to run while this case's fake environment is in place, since the shortened form depends
    // on HOME.
    EXPECT_EQ(r.backup, clipboard::display_copy_path(c.expected));
  }
  // The configuration directory alone is not enough: the home is required.
  fs::remove(config / "last-copy.txt");
  env::ScopedFake fake({{"PATH", bin.string()}, {"QUORLE_CONFIG_DIR", config.string()}});
  EXPECT_FALSE(clipboard::copy_text("abc").backup);
  EXPECT_FALSE(fs::exists(config / "last-copy.txt"));
}

TEST_F(Chain, BackupFileIsPrivate) {
  // Gives the "~" path further down a home to expand to.
  env::ScopedFake fake(env());
  // Missing levels are created, private; the file holds exactly the text.
  const fs::path deep = tmp.root / "x" / "y" / "copy.txt";
  const auto w = clipboard::write_text_to_copy_file("abc", deep);
  ASSERT_TRUE(w.path) << w.error;
  EXPECT_EQ(read_file(deep), "abc");
  EXPECT_EQ(mode_of(deep), 0600u);
  EXPECT_EQ(mode_of(tmp.root / "x"), 0700u);
  EXPECT_EQ(mode_of(tmp.root / "x" / "y"), 0700u);

  // Replaced, not appended; an existing file loses wider permissions.
  fs::permissions(deep, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // The mode is 0604 before this call, so the check for 0600 below shows that rewriting tightens
  // an existing file.
  EXPECT_TRUE(clipboard::write_text_to_copy_file("z", deep).path);
  EXPECT_EQ(read_file(deep), "z");
  EXPECT_EQ(mode_of(deep), 0600u);

  // A link planted at the path is never followed.
  const fs::path target = tmp.root / "target";
  // Used twice: as the link's target here, and later as a plain file standing where a directory is
  // needed.
  write_file(target, "keep");
  const fs::path link = tmp.root / "link.txt";
  fs::create_symlink(target, link);
  const auto refused = clipboard::write_text_to_copy_file("secret", link);
  EXPECT_FALSE(refused.path);
  EXPECT_NE(refused.error, "");
  EXPECT_EQ(read_file(target), "keep");

  // A file another user owns keeps its owner's text (root could write it).
  if (::geteuid() == 0) {
    // Giving a file to another user takes privilege, so this part runs only as root, whose id 0
    // differs from the new owner's. Root also bypasses permission bits, so the refusal must come
    // from an ownership check.
    const fs::path theirs = tmp.root / "theirs.txt";
    write_file(theirs, "their words");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const auto w2 = clipboard::write_text_to_copy_file("secret", theirs);
    EXPECT_FALSE(w2.path);
    EXPECT_EQ(w2.error, theirs.string() + ": owned by another user");
    EXPECT_EQ(read_file(theirs), "their words");
  }

  // "~" as the first component.
  EXPECT_EQ(clipboard::write_text_to_copy_file("h", "~/h.txt").path, home / "h.txt");
  EXPECT_EQ(read_file(home / "h.txt"), "h");

  // A file where a directory should be.
  const auto blocked = clipboard::write_text_to_copy_file("t", tmp.root / "target" / "f.txt");
  EXPECT_FALSE(blocked.path);
  EXPECT_NE(blocked.error, "");

  const auto d = clipboard::copy_text_or_file("t", tmp.root / "target" / "f.txt");
  ASSERT_TRUE(d.failed());
  // An explicit file means the clipboard is not tried, even as a fallback when the file cannot be
  // written.
  EXPECT_EQ(std::get<clipboard::CopyDelivery::Failed>(d.value).reason, "not attempted");
  const auto ok = clipboard::copy_text_or_file("t", home / "out.txt");
  EXPECT_EQ(ok.status_line(), "wrote ~/out.txt");
}

// Only a "~" that is the whole first component expands, so "~user/a" and an inner "~" stay as
// typed. Display shortens by whole components too: "/h/user" shares leading letters with the home
// "/h/u" but is not inside it.
TEST(CopyPaths, ExpandAndDisplay) {
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/h/u"}});
  EXPECT_EQ(clipboard::expand_user_path(" ~ "), fs::path("/h/u"));
  EXPECT_EQ(clipboard::expand_user_path("~/a/b"), fs::path("/h/u/a/b"));
  EXPECT_EQ(clipboard::expand_user_path("~user/a"), fs::path("~user/a"));
  EXPECT_EQ(clipboard::expand_user_path("/x/~/y"), fs::path("/x/~/y"));

  EXPECT_EQ(clipboard::display_copy_path("/h/u"), "~");
  EXPECT_EQ(clipboard::display_copy_path("/h/u/a.txt"), "~/a.txt");
  EXPECT_EQ(clipboard::display_copy_path("/h/user/a.txt"), "/h/user/a.txt");
  EXPECT_EQ(clipboard::display_copy_path("/tmp/a.txt"), "/tmp/a.txt");

  // A nested fake replaces the environment instead of adding to it, so HOME is gone and
  // USERPROFILE serves as the home.
  env::ScopedFake no_home(std::map<std::string, std::string>{{"USERPROFILE", "/w"}});
  EXPECT_EQ(clipboard::expand_user_path("~/a"), fs::path("/w/a"));
  env::ScopedFake none;
  // With no home known, paths pass through unchanged in both directions.
  EXPECT_EQ(clipboard::expand_user_path("~/a"), fs::path("~/a"));
  EXPECT_EQ(clipboard::display_copy_path("/h/u/a"), "/h/u/a");
}

TEST(CopyArgs, Parse) {
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/h"}});
  using clipboard::CopyArgs;
  const auto args = [](std::string_view s) { return clipboard::parse_copy_args(s); };
  // A usage error is held as the string alternative, for which get_if gives null, so the helper
  // returns false instead of throwing.
  const auto is = [](const std::variant<CopyArgs, std::string>& v, std::uint64_t n, std::optional<fs::path> file) {
    const auto* a = std::get_if<CopyArgs>(&v);
    return a && a->n == n && a->file == file;
  };
  EXPECT_TRUE(is(args("  "), 1, std::nullopt));
  EXPECT_TRUE(is(args("3"), 3, std::nullopt));
  // The sign, the extra spaces and the "~" are all handled in one argument: N is 2 and the file is
  // expanded against HOME.
  EXPECT_TRUE(is(args("+2  ~/notes/x.md "), 2, fs::path("/h/notes/x.md")));
  EXPECT_TRUE(is(args("out.txt"), 1, fs::path("out.txt")));
  EXPECT_TRUE(is(args("my file.txt"), 1, fs::path("my file.txt")));
  EXPECT_TRUE(is(args("18446744073709551615"), UINT64_MAX, std::nullopt));
  // Beyond the 64-bit range it is a file name.
  EXPECT_TRUE(is(args("18446744073709551616"), 1, fs::path("18446744073709551616")));
  // Zero does parse as a number, so it is rejected as N and not taken as part of a file name.
  EXPECT_EQ(std::get<std::string>(args("0 x")), "Usage: /copy [N] [file] where N is 1 (latest), 2, 3, ...");
}

TEST(CopyToast, CountsCharactersAndLines) {
  auto m = frozen_model();
  const clipboard::CopyResult r{"tmux", std::nullopt, "~/.quorle/last-copy.txt", true};
  struct Case {
    std::string text;
    std::string status;
  };
  // Characters are code points, not bytes: the Japanese text is 6 bytes but counts as 2. A final
  // newline ends the last line without starting another, so the first case has 3 lines, while the
  // blank line inside the second case does count.
  const std::vector<Case> cases = {
      {"a\nb\nc\n", "copied 6 chars · 3 lines · tmux · also ~/.quorle/last-copy.txt"},
      {"a\n\nb", "copied 4 chars · 3 lines · tmux · also ~/.quorle/last-copy.txt"},
      {"日本", "copied 2 chars · 1 lines · tmux · also ~/.quorle/last-copy.txt"},
  };
  for (const auto& c : cases) {
    clipboard::toast_copied(m, c.text, r, "copied selection");
    EXPECT_EQ(m.status, c.status);
  }
  EXPECT_EQ(m.toast, "📋 copied selection");
  EXPECT_EQ(m.flash_until, m.clock.now() + std::chrono::seconds(2));

  clipboard::toast_copy_delivery(m, "a\nb",
                                 clipboard::CopyDelivery{clipboard::CopyDelivery::Clipboard{std::nullopt, "osc52"}});
  EXPECT_EQ(m.status, "copied via osc52 · 3 chars · 2 lines");
  EXPECT_EQ(m.toast, "📋 copied");
}

}  // namespace
