#include "prompt/handle_paste.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using nlohmann::json;
using test_support::P2aCapture;
using test_support::read_file;
using test_support::TempDir;
using test_support::types_of;
namespace fs = std::filesystem;

namespace {

struct Paste : ::testing::Test {
  TempDir dir;
  AppModel m = frozen_model();
  std::string root = fs::canonical(dir.root).string();

  Paste() {
    m.screen = Screen::Session;
    m.cwd = root;
  }

  std::vector<json> paste(std::string text) {
    std::vector<json> sent;
    {
      P2aCapture cap(sent);
      prompt::handle_paste(m, std::move(text));
    }
    return sent;
  }

  // The spilled file named by the draft's single token.
  fs::path spilled_file() const {
    const std::string prefix = "@.quorle/pastes/";
    EXPECT_EQ(m.input.rfind(prefix, 0), 0u) << m.input;
    return fs::path(root) / m.input.substr(1, m.input.size() - 2);
  }
};

std::string lines(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

}  // namespace

TEST_F(Paste, PlainTextGoesIntoTheDraftAtTheCaret) {
  struct Case {
    std::string text;
    std::string draft;
    std::string status;
  } cases[] = {
      {"hello", "[hello]", "pasted 1 lines · 5 chars"},
      {"a\r\nb\rc", "[a\nb\nc]", "pasted 3 lines · 5 chars"},  // terminals' line breaks become line feeds
      {lines(8), "[" + lines(8) + "]", "pasted 8 lines · 56 chars"},
      {lines(9), "[" + lines(9) + "]", "pasted 9 lines · 63 chars · dock shows last lines · Enter to send"},
      {"日本 ✓", "[日本 ✓]", "pasted 1 lines · 4 chars"},
  };
  for (const auto& c : cases) {
    m.set_input_full("[]");
    m.cursor = 1;
    m.journal_focus = true;
    m.history_index = 0;
    m.prompt_history = {"old"};
    m.status.clear();
    EXPECT_TRUE(paste(c.text).empty());
    EXPECT_EQ(m.input, c.draft);
    EXPECT_EQ(m.cursor, 1 + utf8::char_count(c.draft) - 2);
    EXPECT_EQ(m.status, c.status);
    EXPECT_FALSE(m.journal_focus);
    EXPECT_FALSE(m.history_index);
  }
}

TEST_F(Paste, BlankBinaryAndPermissionPastesInsertNothing) {
  m.set_input_full("keep");
  paste(" \n\t\r\n ");
  EXPECT_EQ(m.input, "keep");
  paste("\xEF\xBF\xBD\x01garbage");
  EXPECT_EQ(m.input, "keep");
  EXPECT_EQ(m.status, "binary clipboard data is not a supported image");
  // A request box the user has turned to keeps pastes from the draft; one
  // waiting while the prompt has the keys lets them in.
  m.pending_permission = permission::PendingPermission{};
  m.permission_has_keys = true;
  paste("typed while asked");
  EXPECT_EQ(m.input, "keep");
  m.permission_has_keys = false;
  paste(" and more");
  EXPECT_EQ(m.input, "keep and more");
}

TEST_F(Paste, LongPastesAreSpilledToAPrivateFile) {
  const std::string big = std::string(12000, 'x');
  paste(big);
  const fs::path file = spilled_file();
  EXPECT_EQ(read_file(file), big);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(
      m.status.rfind("long paste → " + m.input.substr(0, m.input.size() - 1) + " (1 lines · 12.0k chars) · …/", 0), 0u)
      << m.status;

  // A bracketed paste of 20,000 lines arrives whole in its file.
  m.clear_input_draft();
  const std::string huge = lines(20000);
  paste(huge);
  EXPECT_EQ(read_file(spilled_file()), huge);
  EXPECT_NE(m.status.find("(20000 lines · 208.9k chars)"), std::string::npos) << m.status;

  // What the draft holds counts: a medium paste spills into a full draft.
  m.set_input_full(std::string(20000, 'd'));
  paste(std::string(4001, 'y'));
  EXPECT_EQ(m.input.find('y'), std::string::npos);
  EXPECT_NE(m.input.find("@.quorle/pastes/"), std::string::npos);
}

TEST_F(Paste, AFailedSpillKeepsTheWholePasteInTheDraft) {
  test_support::write_file(dir.root / "file-not-dir", "x");
  m.cwd = (dir.root / "file-not-dir").string();
  // Nor can the private folder be used.
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", root}, {"QUORLE_CONFIG_DIR", m.cwd}});
  const std::string big = lines(300);
  paste(big);
  EXPECT_EQ(m.input, big);
  EXPECT_EQ(m.status.rfind("long paste · file save failed (", 0), 0u) << m.status;
  EXPECT_NE(m.status.find(") · kept in the draft (300 lines · 2.6k chars)"), std::string::npos) << m.status;
}

TEST_F(Paste, DroppedFilesBecomeTokensAndImageChips) {
  fs::create_directories(dir.root / "assets");
  test_support::write_file(dir.root / "shot.PNG", "png");
  test_support::write_file(dir.root / "notes.md", "md");
  paste("'" + root + "/assets' " + root + "/shot.PNG");
  EXPECT_EQ(m.input, "@./assets [Image #1] ");
  ASSERT_EQ(m.pending_images.size(), 1u);
  EXPECT_EQ(m.pending_images[0].path, root + "/shot.PNG");
  ASSERT_LE(root.size() + 10, 48u) << "the temporary directory is too long to show whole";
  EXPECT_EQ(m.status, "attached 2 · folder @./assets → " + root + "/assets · image [Image #1] → " + root + "/shot.PNG");

  m.clear_input_draft();
  paste("@notes.md");
  EXPECT_EQ(m.input, "@./notes.md ");
  EXPECT_EQ(m.status.rfind("attached · file @./notes.md → ", 0), 0u) << m.status;

  // With 20 images attached, a dropped image is named by its path.
  m.clear_input_draft();
  for (std::uint32_t i = 0; i < 20; ++i) m.pending_images.push_back({"/i/" + std::to_string(i) + ".png", 100 + i});
  paste(root + "/shot.PNG");
  EXPECT_EQ(m.input, "@./shot.PNG ");
  EXPECT_EQ(m.status.rfind("attached · image (limit) @./shot.PNG → ", 0), 0u) << m.status;
}

TEST_F(Paste, HomeScreenTakesTextWithLineFeeds) {
  m.screen = Screen::Home;
  paste("one\r\ntwo");
  EXPECT_EQ(m.input, "one\n\ntwo");
  paste("\x01\x02\x7f");
  EXPECT_EQ(m.input, "one\n\ntwo");
  m.screen = Screen::ResumePicker;
  paste("ignored");
  EXPECT_EQ(m.input, "one\n\ntwo");
}

TEST_F(Paste, PanelsTakeConfigBlocksAndRowValues) {
  const auto row = [](std::string id, std::string kind, std::string label) {
    model::PanelRow r;
    r.id = std::move(id);
    r.kind = std::move(kind);
    r.label = std::move(label);
    return r;
  };
  m.panel.id = "provider-form:openai";
  m.panel.rows = {row("info:a", "info", "About"), row("edit:apiKey", "edit", "API key")};
  m.panel.selected = 0;

  // A configuration block goes to the engine whole, untrimmed.
  auto sent = paste("  base_url=https://x\napi_key=sk\n");
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"], json({{"panelId", "provider-form:openai"},
                                      {"rowId", "edit:batch:paste"},
                                      {"action", "set"},
                                      {"value", "  base_url=https://x\napi_key=sk\n"}}));
  EXPECT_EQ(m.status, "pasted config block · applying…");

  // One plain word onto a shown row that is not editable: trimmed, as config.
  sent = paste("  sk-123  ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["value"], "sk-123");
  EXPECT_EQ(m.status, "pasted config · applying…");

  // On another panel the selected editable row takes the first line; a
  // "Key" is a secret in any letter case.
  m.panel.id = "settings";
  m.panel.rows = {row("edit:apiKey", "", "Key row"), row("set:block", "", "Block"), row("nav:x", "nav", "Nav")};
  m.panel.selected = 0;
  EXPECT_TRUE(paste("   first line\r\nsecond").empty());
  ASSERT_TRUE(m.panel_edit);
  EXPECT_EQ(*m.panel_edit, (model::PanelEditState{"edit:apiKey", "Key row", "first line", true, false}));
  EXPECT_EQ(m.status, "pasted into Key row · Enter next · Esc cancel");

  // While the edit is open, a paste goes into it.
  paste("replacement\nignored");
  EXPECT_EQ(m.panel_edit->buffer, "replacement");
  m.panel_edit.reset();

  m.panel.selected = 1;
  paste("   first line\r\nsecond");
  EXPECT_EQ(m.panel_edit->buffer, "   first line\nsecond");
  m.panel_edit.reset();

  // A hidden selection: the first shown editable row.
  m.panel.rows.push_back(row("edit:token", "", "Token"));
  m.panel.filter = "tok";
  m.panel.selected = 0;
  paste("abc");
  EXPECT_EQ(*m.panel_edit, (model::PanelEditState{"edit:token", "Token", "abc", true, false}));
  EXPECT_EQ(m.panel.selected, 3u);
  m.panel_edit.reset();

  // A shown row that is not editable on an overlay: the draft takes it.
  m.panel.filter.clear();
  m.panel.selected = 2;
  paste("to the draft");
  EXPECT_FALSE(m.panel_edit);
  EXPECT_EQ(m.input, "to the draft");
  // ... but not on the full-screen panel.
  m.screen = Screen::Panel;
  paste(" more");
  EXPECT_EQ(m.input, "to the draft");
}
