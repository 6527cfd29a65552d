// Images in a real terminal: a desktop clipboard image, offered by stub
// clipboard tools on PATH, reaches the draft as a chip and the engine as a
// path.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Images : public TuiTest {};

TEST_F(Images, CtrlVAttachesTheClipboardImageAndThePromptCarriesIt) {
  // A Wayland clipboard holding a PNG; every call's arguments are logged.
  TempDir bin;
  const std::string log = (bin.root / "calls").string();
  const std::string stub = (bin.root / "wl-paste").string();
  write_file(stub,
             "#!/bin/sh\n"
             "echo \"$*\" >> " +
                 shell_quote(log) +
                 "\n"
                 "case \"$1\" in\n"
                 "  --list-types) printf 'text/plain\\nimage/png\\n' ;;\n"
                 "  -t) printf '\\211PNG stub image' ;;\n"
                 "  *) exit 1 ;;\n"
                 "esac\n");
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  Session s(std::string(HELLO_LINE) + "\n", "--session", 80, 24,
            "WAYLAND_DISPLAY=stub PATH=" + shell_quote(bin.str()) + ":\"$PATH\"");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  // The dock learns of the image in the background.
  ASSERT_TRUE(s.wait_screen("剪贴板有图片 · Ctrl+V 粘贴")) << s.screen();  // the default locale

  s.keys("-l " + shell_quote("look at "));
  ASSERT_TRUE(s.wait_screen("look at")) << s.screen();
  s.keys("C-v");
  ASSERT_TRUE(s.wait_screen("[Image #1]")) << s.screen();
  ASSERT_TRUE(s.wait_screen("image attached · [Image #1]")) << s.screen();
  s.keys("Enter");

  std::vector<nlohmann::json> sent;
  ASSERT_TRUE(s.wait([&] {
    sent.clear();
    for (const auto& j : s.p2a())
      if (j["type"] == "session.prompt") sent.push_back(j["payload"]);
    return !sent.empty();
  })) << s.screen();
  EXPECT_EQ(sent[0]["text"], "look at [Image #1]");
  ASSERT_EQ(sent[0]["images"].size(), 1u);
  const nlohmann::json image = sent[0]["images"][0];
  EXPECT_EQ(image["n"], 1);
  EXPECT_EQ(image["mediaType"], "image/png");
  const std::string path = image["path"];
  const std::string folder = (std::filesystem::canonical(s.dir()) / ".quorle" / "attachments").string();
  EXPECT_EQ(path.rfind(folder + "/clipboard-", 0), 0u) << path;
  EXPECT_EQ(read_file(path), "\211PNG stub image");
  // The tools were asked by argument vector, never through a shell.
  EXPECT_NE(read_file(log).find("-t image/png\n"), std::string::npos) << read_file(log);
  s.quit();
  s.expect_terminal_restored();
}
