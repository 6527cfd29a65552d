// Carrying out a rewind on the pager's side: prompts back into the draft,
// the local cut with its snapshot, and items that outlive pruning.

#include <gtest/gtest.h>

#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using namespace journal_fixture;
using model::AppModel;

namespace {

// The picker gathers its items when it opens here, so blocks that a test erases or renames
// afterwards are still described by those items.
AppModel picked(model::BlockList blocks) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.blocks = std::move(blocks);
  EXPECT_TRUE(m.open_esc_rewind());
  return m;
}

}  // namespace

TEST(RewindRestore, UserBlockPromptIntoTheDraft) {
  const struct {
    model::Block block;
    bool restored;
    std::string draft;
  } cases[] = {
      {user("u", "  fix it  "), true, "fix it"},
      {block(model::BlockKind::User, "u", "❯ from title", ""), true, "from title"},
      {user("u", "go <system-reminder>x</system-reminder>"), true, "go"},
      {user("u", "[delivery-auto-continue]\nreal line\n[meta]\n"), true, "real line"},
      {user("u", "<system-reminder>only</system-reminder>"), false, "before"},
      {assistant("a", "not a prompt"), false, "before"},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.blocks = {c.block};
    // An old draft tells the outcomes apart: a refused restore must leave "before" in place, while
    // a successful one replaces it rather than adding to it.
    m.set_input_full("before");
    EXPECT_EQ(m.restore_user_block_to_prompt(0), c.restored) << c.block.body;
    EXPECT_EQ(m.input, c.draft);
    if (c.restored) {
      EXPECT_EQ(m.status, "prompt restored · edit & Enter to re-send");
    }
  }
  AppModel m = frozen_model();
  m.blocks = {user("u", "x")};
  EXPECT_FALSE(m.restore_user_block_to_prompt(1));
  // Passing false still reports success but changes the status, which then says that only the
  // input box was refilled and the journal was not rolled back.
  EXPECT_TRUE(m.restore_user_block_to_prompt_ex(0, false));
  EXPECT_EQ(m.status, "只重填输入框 · 日记未回滚 · Enter 重新发送");
}

TEST(RewindRestore, PromptOnlyFallsBackToTheItemText) {
  AppModel m = picked({user("u0", "first prompt"), assistant("a1", "x"), user("u2", "second prompt")});
  m.esc_rewind_cursor = 1;  // "first prompt"
  m.journal_focus = true;
  // u0 is pruned and a new user block now sits at its old index.
  m.blocks.erase(m.blocks.begin());
  // u9 takes over index 0, so trusting the stored position would put "someone else" in the draft.
  // With neither the id nor the prompt found among the blocks, the text kept in the item is used.
  m.blocks.insert(m.blocks.begin(), user("u9", "someone else"));
  EXPECT_TRUE(m.apply_esc_rewind_prompt_only());
  EXPECT_EQ(m.input, "first prompt");
  EXPECT_FALSE(m.esc_rewind_open);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.blocks.size(), 3u);

  AppModel out = picked({user("u0", "p")});
  // With one item, 0 is the last valid cursor. Out of range, the call fails but still closes the
  // picker.
  out.esc_rewind_cursor = 5;
  EXPECT_FALSE(out.apply_esc_rewind_prompt_only());
  EXPECT_EQ(out.status, "no message selected");
  EXPECT_FALSE(out.esc_rewind_open);
}

TEST(RewindPreview, CutsKeepsASnapshotAndFailureRestoresIt) {
  AppModel m = picked({user("u0", "one"), assistant("a1", "x"), user("u2", "two"), assistant("a3", "y")});
  const model::BlockList before = m.blocks;
  m.running = true;
  m.todo_lines = {"t"};
  m.journal_focus = true;
  m.apply_local_conversation_rewind_preview(2, "two <system-reminder>r</system-reminder>");
  ASSERT_EQ(m.blocks.size(), 2u);
  // Cutting at index 2 keeps blocks 0 and 1, and the selection moves to the last one kept, 2 - 1 =
  // 1.
  EXPECT_EQ(m.selected, 1u);
  EXPECT_EQ(m.input, "two");
  EXPECT_FALSE(m.running);
  EXPECT_TRUE(m.todo_lines.empty());
  EXPECT_FALSE(m.esc_rewind_open);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "正在回滚会话… · 草稿已恢复 · 可编辑后 Enter");
  ASSERT_TRUE(m.rewind_snapshot);

  m.rewind_request_id = "rw-1";
  // A failure puts the four blocks back and selects the last, index 3. With no error text given,
  // the status falls back to "unknown error".
  m.apply_esc_rewind_result(false, std::nullopt, false, std::nullopt);
  EXPECT_EQ(m.blocks, before);
  EXPECT_EQ(m.selected, 3u);
  EXPECT_EQ(m.status, "rewind failed · unknown error");

  AppModel blank = picked({user("u0", "one")});
  blank.set_input_full("draft");
  blank.apply_local_conversation_rewind_preview(0, "<system-reminder>r</system-reminder>");
  EXPECT_TRUE(blank.blocks.empty());
  // With nothing kept there is no last block, so the selection must stop at 0 instead of going one
  // below.
  EXPECT_EQ(blank.selected, 0u);
  EXPECT_EQ(blank.input, "draft");  // only reminders: the draft stays
}

TEST(RewindItems, FoundAgainAfterPruning) {
  AppModel m = picked({user("u0", "same"), user("u1", "other"), user("u2", "same")});
  // Items newest first: u2 (same, 0), u1, u0 (same, occurrence 1).
  ASSERT_EQ(m.esc_rewind_items.size(), 3u);
  EXPECT_EQ(m.esc_rewind_items[2].block_id, "u0");
  m.blocks.erase(m.blocks.begin());
  EXPECT_EQ(m.resolve_esc_rewind_item(m.esc_rewind_items[0]), 1u);
  EXPECT_EQ(m.resolve_esc_rewind_item(m.esc_rewind_items[1]), 0u);
  // u0 is gone; the remaining "same" is the newer one, not this occurrence.
  EXPECT_FALSE(m.resolve_esc_rewind_item(m.esc_rewind_items[2]));
  // A block whose id changed is matched by its prompt and occurrence.
  m.blocks[1].id = "renamed";
  // Occurrences count from the newest, so item 0, occurrence 0 of "same", is the last block with
  // that prompt, now at index 1.
  EXPECT_EQ(m.resolve_esc_rewind_item(m.esc_rewind_items[0]), 1u);
}

TEST(RewindPicker, DoublePressTimingAndConfirmTexts) {
  AppModel m = frozen_model();
  EXPECT_FALSE(m.consume_esc_double());
  // The limit sits between 800.999 and 801 ms, as when elapsed time is cut to whole milliseconds
  // and 800 still counts.
  m.clock.advance(std::chrono::microseconds(800'999));
  EXPECT_TRUE(m.consume_esc_double());
  EXPECT_FALSE(m.consume_esc_double());  // a third press starts a new pair
  m.clock.advance(std::chrono::milliseconds(801));
  EXPECT_FALSE(m.consume_esc_double());

  using model_esc_rewind::EscRewindConfirmOption;
  // A locale without texts of its own gets the English ones, "fr-FR" here and "z" below.
  EXPECT_EQ(EscRewindConfirmOption::label_for(0, "fr-FR"),
            "★ Truncate conversation only (recommended · no file restore)");
  EXPECT_EQ(EscRewindConfirmOption::label_for(4, "zh-TW"), "取消");
  EXPECT_EQ(EscRewindConfirmOption::label_for(3, "ja"), "プロンプトのみ再編集（切り捨てなし · 最も安全）");
  EXPECT_EQ(EscRewindConfirmOption::label_for(1, "z"), "⚠ Truncate chat + restore code (writes workspace)");
  EXPECT_EQ(EscRewindConfirmOption::mode_for(2), "code");
  EXPECT_EQ(EscRewindConfirmOption::mode_for(3), "");

  AppModel p = picked({user("u0", "one")});
  p.locale = "fr";
  EXPECT_TRUE(p.open_esc_rewind_confirm());
  EXPECT_EQ(p.esc_rewind_confirm, 0);
  EXPECT_EQ(p.status, "★ default: conversation only · ↑↓ for code restore · Enter/y · Esc back");
  p.locale = "ja";
  p.close_esc_rewind_confirm();
  EXPECT_FALSE(p.esc_rewind_confirm);
  EXPECT_EQ(p.status, "Esc×2 timeline · ↑↓ pick · Enter confirm · Esc close");
  p.close_esc_rewind();
  // Confirming needs an open picker, so this fails once it is closed.
  EXPECT_FALSE(p.open_esc_rewind_confirm());
}
