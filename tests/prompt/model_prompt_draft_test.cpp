/*
 * Checks the editable prompt draft: how it wraps into display rows, where the cursor shows, and
 * what edits do to the text, the cursor and the attached images. The text is UTF-8, cursors and
 * row bounds count characters, and screen positions count columns, so accented letters, wide
 * characters and tabs are used to keep these units apart. An [Image #n] chip is edited as one
 * piece, and its number ties it to an entry in pending_images. The tables build a fresh model for
 * each case, run one call and compare the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model_prompt::PromptDisplayRow;

namespace {

// Sets the fields directly, since set_input_full would move the cursor to the end. The cursor is
// not checked, which lets a case start with one past the text.
AppModel with_draft(std::string text, std::size_t cursor) {
  AppModel m = frozen_model();
  m.input = std::move(text);
  m.cursor = cursor;
  return m;
}

}  // namespace

TEST(PromptRows, WrapsByDisplayWidthAndLineBreaks) {
  struct Case {
    std::string text;
    std::size_t width;
    // Each row holds its text, its first character index, the index one past its last, and whether
    // a line break ended it. In "abc\n" the break at index 3 belongs to no row, so the next row
    // starts at 4.
    std::vector<PromptDisplayRow> rows;
  };
  // A trailing break yields an empty row, so the cursor has a place to stand. At width 4, "abc"
  // uses three columns and the wide character needs two, so it moves down. At width 5, "éé" plus a
  // tab needs six columns, while the tab and z fill the next row exactly.
  const std::vector<Case> cases = {
      {"", 20, {{"", 0, 0}}},
      {"abc\n", 20, {{"abc", 0, 3, true}, {"", 4, 4}}},
      {"abcdefghij", 4, {{"abcd", 0, 4}, {"efgh", 4, 8}, {"ij", 8, 10}}},
      {"abcdefghij", 1, {{"abcd", 0, 4}, {"efgh", 4, 8}, {"ij", 8, 10}}},  // never below 4
      // A wide character that would pass the edge starts the next row.
      {"abc日x", 4, {{"abc", 0, 3}, {"日x", 3, 5}}},
      {"a\n\nb", 10, {{"a", 0, 1, true}, {"", 2, 2, true}, {"b", 3, 4}}},
      {"éé\tz", 5, {{"éé", 0, 2}, {"\tz", 2, 4}}},  // a tab is 4 columns
  };
  for (const auto& c : cases) EXPECT_EQ(AppModel::prompt_display_rows(c.text, c.width), c.rows) << c.text;
}

TEST(PromptRows, CursorRowAndColumnAtBreaksAndWraps) {
  struct Case {
    std::string text;
    std::size_t width;
    std::size_t cursor;
    std::size_t row;
    std::size_t col;
  };
  // Index 4 of "abcdefghij" at width 4 is both the end of the first row and the start of the
  // second, and the second wins. After a real break no index is shared, so 3 and 4 in "abc\n" are
  // separate places.
  const std::vector<Case> cases = {
      {"abc\n", 20, 3, 0, 3},       // end of a line
      {"abc\n", 20, 4, 1, 0},       // after the break
      {"abcdefghij", 4, 4, 1, 0},   // a soft wrap shows at the next row's start
      {"abcdefghij", 4, 10, 2, 2},  // end of the draft
      {"日本語", 20, 2, 0, 4},      // wide characters count two columns
      {"ab", 20, 99, 0, 2},         // clamped
  };
  for (const auto& c : cases) {
    const AppModel m = with_draft(c.text, c.cursor);
    // A height of ten holds every case whole, so only the mapping of the cursor is tested, not
    // scrolling.
    const auto v = m.compute_prompt_viewport(c.width, 10);
    EXPECT_EQ(v.cursor_line, c.row) << c.text << " @" << c.cursor;
    EXPECT_EQ(v.cursor_col, c.col) << c.text << " @" << c.cursor;
  }
}

TEST(PromptViewport, WindowEndsAtTheCursorRow) {
  std::string ten;
  // Each row takes three characters including its break, so row k starts at index 3k.
  for (int i = 0; i < 10; ++i) ten += "r" + std::to_string(i) + (i < 9 ? "\n" : "");
  AppModel m = with_draft(ten, 7 * 3);  // start of row 7
  // Three rows ending at row 7 are rows 5 to 7, which leaves five above and 10 - 8 = 2 below.
  auto v = m.compute_prompt_viewport(40, 3);
  EXPECT_EQ(v.rows_above, 5u);
  EXPECT_EQ(v.rows_below, 2u);
  EXPECT_EQ(v.rows, (std::vector<std::string>{"r5", "r6", "r7"}));
  // Counted from the top of the window: row 7 minus the five hidden rows. The cursor_line used in
  // the table above counts from the top of the draft.
  EXPECT_EQ(v.cursor_row, 2u);
  EXPECT_EQ(v.total_rows, 10u);
  m.cursor = 3;  // row 1: the top rows show
  v = m.compute_prompt_viewport(40, 3);
  EXPECT_EQ(v.rows_above, 0u);
  EXPECT_EQ(v.rows_below, 7u);

  const AppModel empty = frozen_model();
  // Zero sizes are raised to a width of 4 and a height of one row, and an empty draft still has
  // one row to show.
  v = empty.compute_prompt_viewport(0, 0);
  EXPECT_EQ(v.rows, std::vector<std::string>{""});
  EXPECT_EQ(v.wrap_width, 4u);
  EXPECT_FALSE(empty.prompt_draft_needs_scroll(40, 1));
  // Scrolling is needed only when the rows outnumber the height: ten do not fit in nine but do fit
  // in ten.
  EXPECT_TRUE(m.prompt_draft_needs_scroll(40, 9));
  EXPECT_FALSE(m.prompt_draft_needs_scroll(40, 10));
}

TEST(PromptRows, MovingByDisplayRowsKeepsTheColumn) {
  AppModel m = with_draft("abc\ndef\nghi", 7);  // End of the middle line
  // Index 7 is column 3 of the middle line, the place after "def". Column 3 of the first row is
  // index 3, and of the last row 8 + 3 = 11.
  EXPECT_TRUE(m.cursor_move_display_row(-1, 40));
  EXPECT_EQ(m.cursor, 3u);
  m.cursor = 7;
  EXPECT_TRUE(m.cursor_move_display_row(1, 40));
  EXPECT_EQ(m.cursor, 11u);
  EXPECT_FALSE(m.cursor_move_display_row(1, 40));      // last row
  // The arguments are direction, number of rows and width. Five rows up from the last of three
  // stops at the first and still counts as a move.
  EXPECT_TRUE(m.cursor_move_display_rows(-1, 5, 40));  // clamped to the first row
  EXPECT_EQ(m.cursor, 3u);
  EXPECT_FALSE(m.cursor_move_display_row(-1, 40));
  // A direction of 0 is no move, so it returns false like a move past the edge.
  EXPECT_FALSE(m.cursor_move_display_row(0, 40));

  // The column is kept in display columns: a wide character straddling it
  // is not entered.
  AppModel w = with_draft("日本語日本\nab", 8);
  // Index 8 is column 2 of "ab". The first wide character above covers columns 0 and 1, so column
  // 2 is the place after it, index 1.
  EXPECT_TRUE(w.cursor_move_display_row(-1, 40));
  EXPECT_EQ(w.cursor, 1u);
  w.cursor = 7;
  // Column 1 falls in the middle of the first wide character, so the cursor goes to its start.
  EXPECT_TRUE(w.cursor_move_display_row(-1, 40));
  EXPECT_EQ(w.cursor, 0u);
  // A column past a shorter row lands at its end.
  AppModel s = with_draft("ab\nlonger", 9);
  // The cursor stands at column 6 of "longer", but the row above has only two columns.
  EXPECT_TRUE(s.cursor_move_display_row(-1, 40));
  EXPECT_EQ(s.cursor, 2u);
  AppModel one = with_draft("single line", 3);
  EXPECT_FALSE(one.cursor_move_display_row(1, 40));
}

TEST(PromptEdits, TableOfEditsWithMultiByteAndChips) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cursor;
    std::function<void(AppModel&)> op;
    std::string after;
    std::size_t cursor_after;
  };
  // "[Image #3]" is ten characters long, and touching it from the edge or the inside removes all
  // ten. Words end at spaces only, so "a.b,c" goes in one kill. A chip contains a space itself, so
  // a plain word kill would leave "[Image " behind. Removing 4 to 99 stops at the text's end and
  // puts the cursor at 4, even though it began at 0.
  const std::vector<Case> cases = {
      {"insert at a character index", "héllo", 2, [](AppModel& m) { m.insert_str_at_cursor("日本"); }, "hé日本llo", 4},
      {"insert a character", "ab", 1, [](AppModel& m) { m.insert_char_at_cursor(U'ñ'); }, "añb", 2},
      {"backspace a wide character", "a日b", 2, [](AppModel& m) { m.backspace_at_cursor(); }, "ab", 1},
      {"backspace at 0", "ab", 0, [](AppModel& m) { m.backspace_at_cursor(); }, "ab", 0},
      {"backspace after a chip", "x [Image #3]", 12, [](AppModel& m) { m.backspace_at_cursor(); }, "x ", 2},
      {"backspace inside a chip", "[Image #3]z", 5, [](AppModel& m) { m.backspace_at_cursor(); }, "z", 0},
      {"delete a chip from its start", "a[Image #12]b", 1, [](AppModel& m) { m.delete_forward_at_cursor(); }, "ab", 1},
      {"delete one character", "aé", 1, [](AppModel& m) { m.delete_forward_at_cursor(); }, "a", 1},
      {"delete at the end", "ab", 2, [](AppModel& m) { m.delete_forward_at_cursor(); }, "ab", 2},
      {"kill to end spans lines", "one two\nthree\nfour", 3, [](AppModel& m) { m.kill_to_end(); }, "one", 3},
      {"kill word with punctuation", "go a.b,c", 8, [](AppModel& m) { m.kill_word_before(); }, "go ", 3},
      {"kill word over spaces", "go to  ", 7, [](AppModel& m) { m.kill_word_before(); }, "go ", 3},
      {"kill a chip and its spaces", "see [Image #2]  ", 16, [](AppModel& m) { m.kill_word_before(); }, "see ", 4},
      {"kill word of wide text", "ab 日本語", 6, [](AppModel& m) { m.kill_word_before(); }, "ab ", 3},
      {"remove a range clamps", "abcdef", 0, [](AppModel& m) { m.remove_char_range(4, 99); }, "abcd", 4},
  };
  for (const auto& c : cases) {
    // No pending images are set here, so chips are recognised by their text alone.
    AppModel m = with_draft(c.text, c.cursor);
    c.op(m);
    EXPECT_EQ(m.input, c.after) << c.name;
    EXPECT_EQ(m.cursor, c.cursor_after) << c.name;
  }
}

TEST(PromptEdits, CursorMovesStepOverChipsAndLines) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cursor;
    std::function<void(AppModel&)> op;
    std::size_t cursor_after;
  };
  // Home and end stay within the current line, while buffer end ignores breaks. The stale cursor
  // 40 is first pulled back to 2, the text's end, and then steps left to 1.
  const std::vector<Case> cases = {
      {"left into a chip lands at its start", "a[Image #1]", 11, [](AppModel& m) { m.cursor_left(); }, 1},
      {"right from a chip start lands at its end", "a[Image #1]b", 1, [](AppModel& m) { m.cursor_right(); }, 11},
      {"left over a wide character", "日本", 2, [](AppModel& m) { m.cursor_left(); }, 1},
      {"left at 0", "ab", 0, [](AppModel& m) { m.cursor_left(); }, 0},
      {"right at the end", "ab", 2, [](AppModel& m) { m.cursor_right(); }, 2},
      {"home of the second line", "ab\ncdé", 5, [](AppModel& m) { m.cursor_home(); }, 3},
      {"home of the first line", "ab\ncd", 1, [](AppModel& m) { m.cursor_home(); }, 0},
      {"end of the first line", "aé\ncd", 0, [](AppModel& m) { m.cursor_end(); }, 2},
      {"end of the last line", "ab\ncdé", 3, [](AppModel& m) { m.cursor_end(); }, 6},
      {"buffer end", "ab\ncd", 0, [](AppModel& m) { m.cursor_buffer_end(); }, 5},
      {"a stale cursor is clamped", "ab", 40, [](AppModel& m) { m.cursor_left(); }, 1},
  };
  for (const auto& c : cases) {
    AppModel m = with_draft(c.text, c.cursor);
    c.op(m);
    EXPECT_EQ(m.cursor, c.cursor_after) << c.name;
    // A move must never change the text.
    EXPECT_EQ(m.input, c.text) << c.name;
  }
}

TEST(PromptEdits, ChipEditsSyncPendingImagesAndClearingResetsTheDraft) {
  AppModel m = with_draft("[Image #3] and [Image #4]", 10);
  m.pending_images = {{"/tmp/a.png", 3}, {"/tmp/b.png", 4}};
  m.image_seq = 4;
  // The cursor is right after the first chip, so this removes the whole chip and the pending image
  // numbered 3 with it.
  m.backspace_at_cursor();
  ASSERT_EQ(m.pending_images.size(), 1u);
  // The remaining image is not renumbered, because the text still refers to it as #4.
  EXPECT_EQ(m.pending_images[0].n, 4u);
  // The numbers found in the given text select the images, so the payload depends on that text and
  // not on the draft.
  EXPECT_EQ(m.referenced_images_payload("see [Image #4]"),
            (std::vector<std::pair<std::uint32_t, std::string>>{{4, "/tmp/b.png"}}));
  ASSERT_TRUE(m.last_input_edit_at.has_value());

  // Every field set here belongs to the old draft, and one left behind would carry browsing,
  // search or completion into the next prompt.
  m.history_index = 1;
  m.history_live_draft = "kept aside";
  m.history_search_query = "q";
  m.completions = {"/help"};
  m.completion_index = 1;
  m.prompt_selection.finished = true;
  m.clear_input_draft();
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.cursor, 0u);
  EXPECT_FALSE(m.history_index || m.history_search_query);
  EXPECT_EQ(m.history_live_draft, "");
  EXPECT_TRUE(m.completions.empty());
  EXPECT_EQ(m.completion_index, 0u);
  EXPECT_TRUE(m.pending_images.empty());
  EXPECT_EQ(m.image_seq, 4u);  // numbers keep rising across prompts

  m.history_index = 0;
  m.history_live_draft = "saved";
  // Replacing the text ends browsing but keeps the draft that was set aside, unlike
  // clear_input_draft, which empties it.
  m.set_input_full("from the editor");
  EXPECT_EQ(m.cursor, 15u);
  EXPECT_FALSE(m.history_index);
  EXPECT_EQ(m.history_live_draft, "saved");
}

TEST(PromptEdits, SelectedTextOrdersAnchorAndHead) {
  AppModel m = with_draft("héllo wörld", 0);
  EXPECT_FALSE(m.prompt_selected_text());
  // The anchor at 9 lies after the head at 1. The two are swapped, and the text from 1 up to but
  // not including 9 is returned.
  m.prompt_selection = {0, 9, 0, 1, false, true};
  EXPECT_EQ(m.prompt_selected_text(), "éllo wör");
  // An end past the text is pulled back to its length, 11.
  m.prompt_selection = {0, 3, 0, 99, true, false};
  EXPECT_EQ(m.prompt_selected_text(), "lo wörld");
  // Anchor and head at the same place select nothing, which gives no value instead of an empty
  // string.
  m.prompt_selection = {0, 4, 0, 4, false, true};
  EXPECT_FALSE(m.prompt_selected_text());
  m.insert_str_at_cursor("x");  // editing drops the selection
  EXPECT_FALSE(m.prompt_selection.finished);
}

TEST(PendingImages, NoteFindAndResolve) {
  test_support::TempDir dir;
  const std::string shot = (dir.root / "shot.png").string();
  test_support::write_file(shot, "png");
  model::AppModel m = frozen_model();
  EXPECT_EQ(m.note_pending_image(""), std::nullopt);
  EXPECT_EQ(m.note_pending_image(shot), 1u);
  EXPECT_EQ(m.note_pending_image(shot), 1u);  // the same path keeps its number
  // The file does not exist and is still noted; only resolving by name looks at the disk.
  EXPECT_EQ(m.note_pending_image("/gone/other.png"), 2u);
  EXPECT_EQ(m.recent_image_names.back(), (std::pair<std::string, std::string>{"other.png", "/gone/other.png"}));
  // Two images are already noted, so these eighteen reach the limit of 20 and the next one gets no
  // number.
  for (std::uint32_t i = 0; i < 18; ++i) m.note_pending_image("/x/" + std::to_string(i) + ".png");
  EXPECT_EQ(m.note_pending_image("/x/21st.png"), std::nullopt);
  EXPECT_EQ(m.pending_images.size(), 20u);

  // Image 1 has no chip in this text but stays pending, as the lookup by number below shows. The
  // chips cover indexes 4 to 13 and 19 to 31.
  m.set_input_full("see [Image #2] and [Image #9999]");
  m.cursor = 4;  // on the chip's first character
  ASSERT_NE(m.pending_image_at_cursor(), nullptr);
  EXPECT_EQ(m.pending_image_at_cursor()->n, 2u);
  m.cursor = 14;  // right after it
  EXPECT_EQ(m.pending_image_at_cursor()->n, 2u);
  m.cursor = 26;  // a chip no pending image carries
  EXPECT_EQ(m.pending_image_at_cursor(), nullptr);
  m.cursor = 0;
  EXPECT_EQ(m.pending_image_at_cursor(), nullptr);

  // Spaces and brackets around the reference are optional, and the number may carry a plus sign. A
  // pending image is returned by number even when its file is gone.
  EXPECT_EQ(m.resolve_indexed_image_path(" [Image #1] "), shot);
  EXPECT_EQ(m.resolve_indexed_image_path("Image #+2"), "/gone/other.png");
  // From here names can be found only among the recent images, and there the file must still
  // exist. A number means nothing without a pending entry.
  m.pending_images.clear();
  EXPECT_EQ(m.resolve_indexed_image_path("shot.png"), shot);      // by its name among recent images
  EXPECT_EQ(m.resolve_indexed_image_path("other.png"), std::nullopt);  // the file is gone
  EXPECT_EQ(m.resolve_indexed_image_path("Image #1"), std::nullopt);

  model::Block chip;
  chip.kind = model::BlockKind::System;
  chip.title = "  ◇ Image · shot.png";
  EXPECT_TRUE(model::AppModel::block_is_image_chip(chip));
  // The same title in a user block does not count: both the kind and the title decide, and leading
  // spaces in the title are ignored.
  chip.kind = model::BlockKind::User;
  EXPECT_FALSE(model::AppModel::block_is_image_chip(chip));
}
