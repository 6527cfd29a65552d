/*
 * Checks which key hints the session footer offers for a given model state, locale and width, and
 * how they are styled. The FooterSpans tests set fields on a frozen model, ask session_chrome for
 * the spans and compare the joined text, so a changed word, separator or order fails here. The
 * state table gives each case a fresh model, while the precedence test keeps adding state to one
 * model, so its steps depend on those before them. The last test also paints the spans, to check
 * colours and the point where the width limit drops a piece.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/request_box.hpp"

namespace {

using layout_metrics::ShellLayout;

// Joins the span contents and drops their styles, so the comparisons see the leading blank and the
// separators but no colours.
std::string footer_text(const model::AppModel& m) {
  std::string out;
  for (const termui::Span& s : session_chrome::footer_spans(m)) out += s.content;
  return out;
}

// Length in bytes alone does not decide: "model/tempo/effort/mode" has 23 and is a key, while the
// five words of "a plain words here ok" have 21 and are not. Three short words still pass, as "y a
// n" and "sends when ready" show.
TEST(FooterKey, ReadsKeyNames) {
  struct Case {
    const char* text;
    bool key;
  } cases[] = {
      {"", false},
      {"y a n", true},
      {"y", true},
      {"Esc×2", true},
      {"click chips", true},
      {"Restoring…", false},
      {"就绪后发送", false},
      {"Ctrl+.", true},
      {"↗", true},
      {"click", true},
      {"model/tempo/effort/mode", true},
      {"sends when ready", true},
      {"a plain words here ok", false},
      {"abcdefghijklmnopqrstuvwxyz0123", false},
      {"[Send now]", true},
      {"下一步", true},
  };
  for (const Case& c : cases) EXPECT_EQ(session_chrome::looks_like_footer_key(c.text), c.key) << c.text;
}

struct StateCase {
  const char* name;
  // Runs once on a fresh model; the locale and width are then changed on that same model, so the
  // footer has to follow them without any other update.
  std::function<void(model::AppModel&)> set;
  // Full forms in Chinese, English and Japanese, then the narrow / compact form at width 34.
  const char* zh;
  const char* en;
  const char* ja;
  // Null skips the narrow check, which the running case uses; the narrow text is compared in
  // English only.
  const char* narrow;
};

TEST(FooterSpans, StateTableInEveryLocale) {
  const StateCase cases[] = {
      {"request waiting",
       [](model::AppModel& m) {
         // The two request cases leave permission_has_keys alone and differ in how long the box
         // has been up. The permission, question and elicitation cases set that flag and get the
         // box's own keys instead.
         m.screen = Screen::Session;
         m.pending_permission.emplace();
         test_support::box_shown_a_while(m);
       },
       " Tab:回答请求  │  输入进入提示框", " Tab:answer the request  │  typing goes to the prompt",
       " Tab:リクエストに回答  │  入力はプロンプトへ", " Tab"},
      // Tab does not turn yet: no Tab hint.
      {"request just shown",
       [](model::AppModel& m) {
         m.screen = Screen::Session;
         m.pending_permission.emplace();
         // Shown at the clock's current time means no time has passed, so the footer is the same
         // as with no request at all.
         m.permission_shown_at = m.clock.now();
       },
       " Shift+Tab:权限  │  Ctrl+X:快捷键", " Shift+Tab:mode  │  Ctrl+X:shortcuts",
       " Shift+Tab:モード  │  Ctrl+X:ショートカット", " Shift+Tab:mode  │  Alt+V:tempo"},
      {"permission",
       [](model::AppModel& m) {
         m.pending_permission.emplace();
         m.permission_has_keys = true;
       },
       " y:一次  │  a:始终  │  n:拒绝", " y:once  │  a:always  │  n:deny", " y:一度  │  a:常に  │  n:拒否", " y a n"},
      {"permission without always",
       [](model::AppModel& m) {
         // emplace returns the new request, so the field can be set in the same statement. Without
         // the always choice its key leaves the narrow form too: "y n", not "y a n".
         m.pending_permission.emplace().always_allow_hint = false;
         m.permission_has_keys = true;
       },
       " y:一次  │  n:拒绝", " y:once  │  n:deny", " y:一度  │  n:拒否", " y n"},
      {"question",
       [](model::AppModel& m) {
         m.pending_permission.emplace().tool = "AskUserQuestion";
         // The nested braces build an object whose "questions" is an array holding one question
         // object.
         m.pending_permission->input = nlohmann::json{{"questions", {{{"question", "Q?"}}}}};
         m.permission_has_keys = true;
       },
       " Enter:选择  │  Esc:取消", " Enter:choose  │  Esc:cancel", " Enter:選択  │  Esc:キャンセル", " Enter Esc"},
      {"elicitation",
       [](model::AppModel& m) {
         m.pending_permission.emplace().tool = "McpElicitation";
         m.permission_has_keys = true;
       },
       " Enter:选择  │  Esc:取消", " Enter:choose  │  Esc:cancel", " Enter:選択  │  Esc:キャンセル", " Enter Esc"},
      {"panel over a running turn",
       [](model::AppModel& m) {
         // A running turn has hints of its own; setting it here proves that the panel's hints win
         // over them.
         m.running = true;
         m.panel.id = "settings";
         m.panel_overlay = true;
       },
       " F2:关闭  │  Esc:返回", " F2:close  │  Esc:back", " F2:閉じる  │  Esc:戻る", " F2 Esc"},
      {"rewind confirm",
       [](model::AppModel& m) {
         m.esc_rewind_open = true;
         // Index 0 counts as a chosen turn, so the confirm hints show; the next case leaves the
         // index unset and gets the turn list's hints.
         m.esc_rewind_confirm = 0;
       },
       " ↑↓:选项  │  Enter/y:执行  │  Esc:返回", " Up/Down:option  │  Enter/y:run  │  Esc:back",
       " ↑↓:選択  │  Enter/y:実行  │  Esc:戻る", " Enter/y Esc"},
      {"rewind", [](model::AppModel& m) { m.esc_rewind_open = true; }, " ↑↓:选择轮次  │  Enter:下一步  │  Esc:关闭",
       " Up/Down:pick turn  │  Enter:next  │  Esc:close", " ↑↓:ターン選択  │  Enter:次へ  │  Esc:閉じる",
       " Up/Down Enter Esc"},
      {"restoring", [](model::AppModel& m) { m.hydrating = true; }, " 恢复中…  │  Enter:仅排队  │  就绪后发送",
       " Restoring…  │  Enter:queue only  │  sends when ready", " 復元中…  │  Enter:キューのみ  │  完了後に送信",
       " Restoring…"},
      {"running", [](model::AppModel& m) { m.running = true; }, " Enter:排队  │  Alt+I:立即发送  │  Ctrl+C:取消",
       " Enter:queue  │  Alt+I:send now  │  Ctrl+C:cancel", " Enter:キュー  │  Alt+I:今すぐ送信  │  Ctrl+C:取消",
       nullptr},
      {"history", [](model::AppModel& m) { m.history_index = 0; }, " ↑↓:历史  │  Enter:发送  │  Esc:关闭",
       " Up/Down:history  │  Enter:send  │  Esc:close", " ↑↓:履歴  │  Enter:送信  │  Esc:閉じる", " Up/Down Enter Esc"},
      {"draft", [](model::AppModel& m) { m.input = "hi"; },
       " Enter:发送  │  Ctrl+J/Alt+Enter:换行  │  drag:复制  │  Esc×2:清空",
       " Enter:send  │  Ctrl+J/Alt+Enter:↵  │  drag:copy  │  Esc×2:clear",
       " Enter:送信  │  Ctrl+J/Alt+Enter:改行  │  drag:コピー  │  Esc×2:クリア", " Enter  │  Ctrl+J:↵  │  Esc×2"},
      {"plan", [](model::AppModel& m) { m.route.mode = "plan"; }, " Shift+Tab:mode  │  Ctrl+X:shortcuts",
       " Shift+Tab:mode  │  Ctrl+X:shortcuts", " Shift+Tab:mode  │  Ctrl+X:shortcuts", " Shift+Tab:mode"},
      {"minimal layout", [](model::AppModel&) {}, " Shift+Tab:权限  │  Ctrl+X:快捷键",
       " Shift+Tab:mode  │  Ctrl+X:shortcuts", " Shift+Tab:モード  │  Ctrl+X:ショートカット",
       " Shift+Tab:mode  │  Alt+V:tempo"},
  };
  for (const StateCase& c : cases) {
    // A new model per case keeps one state from leaking into the next, where it could win over the
    // state under test.
    model::AppModel m = frozen_model();
    m.width = 80;
    c.set(m);
    for (auto [locale, want] : {std::pair{"zh-CN", c.zh}, std::pair{"en", c.en}, std::pair{"ja-JP", c.ja}}) {
      m.locale = locale;
      EXPECT_EQ(footer_text(m), want) << c.name << " " << locale;
    }
    if (c.narrow) {
      m.locale = "en";
      m.width = 34;
      EXPECT_EQ(footer_text(m), c.narrow) << c.name;
    }
  }
}

// One model gathers state step by step and earlier fields mostly stay set, so each expected text
// also shows which state wins. Moving or removing a step changes what the later ones prove.
TEST(FooterSpans, LaterStatesAndTheirOrder) {
  model::AppModel m = frozen_model();
  m.locale = "en-US";
  m.width = 100;
  m.shell_layout = ShellLayout::Console;
  EXPECT_EQ(footer_text(m), " click chips  │  Shift+Tab:mode  │  Alt+V:tempo  │  Ctrl+B:jobs");
  m.shell_layout = ShellLayout::Standard;
  EXPECT_EQ(footer_text(m), " click chips:model/tempo/effort/mode  │  Shift+Tab  │  Alt+V");
  m.route.workers_needs_input = 1;
  EXPECT_EQ(footer_text(m), " Shift+Tab:mode  │  Enter:Needs  │  Ctrl+X:shortcuts");
  // A worker still needs input here, so multiline editing is shown to win over that hint.
  m.multiline = true;
  EXPECT_EQ(footer_text(m), " Enter:newline  │  Alt+Enter:send  │  drag:copy  │  Ctrl+Y:re-copy");
  // The journal's hints show at every width, never in a narrow form.
  m.journal_focus = true;
  // The needs-input count is still 1, which is why the journal offers Enter:Needs; once it is
  // reset below, Enter expands instead.
  m.width = 34;
  EXPECT_EQ(footer_text(m), " Enter:Needs  │  Space:prompt");
  m.route.workers_needs_input.reset();
  m.width = 100;
  EXPECT_EQ(footer_text(m), " →/e:expand  │  ←:fold  │  Enter:expand/full  │  Space:prompt  │  y:copy");
  // A working parallel worker, then the prompt queue, win over the journal.
  m.worker_rows.resize(1);
  m.worker_rows[0].phase = "Working";
  // Ctrl+G backgrounds only a running turn: idle it is not offered.
  EXPECT_EQ(footer_text(m), " click:expand  │  ↗:pane  │  ×:dismiss  │  Ctrl+B:jobs");
  m.running = true;
  EXPECT_EQ(footer_text(m), " click:expand  │  ↗:pane  │  ×:dismiss  │  Ctrl+B:jobs  │  Ctrl+G:background");
  m.prompt_queue.resize(1);
  EXPECT_EQ(footer_text(m), " click:Send/cancel  │  Alt+I:send now  │  Ctrl+H:cancel all");
  // In a draft Ctrl+H deletes a character: it cancels nothing there.
  m.set_input_full("more");
  EXPECT_EQ(footer_text(m), " click:Send/cancel  │  Alt+I:send now");
  m.set_input_full("");
  // The running turn, the queued prompt, the worker and the journal focus are all still set, so
  // the open context panel wins over the lot.
  m.context_panel_open = true;
  EXPECT_EQ(footer_text(m), " Space:prompt  │  Enter:open  │  Ctrl+X:close context");
}

TEST(FooterSpans, StylesAndWidthLimit) {
  model::AppModel m = frozen_model();
  m.locale = "en";
  m.running = true;
  m.width = 40;
  // L = 38: "Enter:queue" and "Alt+I:send now" fit (31), "Ctrl+C:cancel" does not.
  EXPECT_EQ(footer_text(m), " Enter:queue  │  Alt+I:send now");
  // The text takes columns 0 to 30, and 31 to 39 stay unpainted. A key is bold, its description is
  // not, and the separator is dim.
  const PaintSnapshot s = paint_spans(session_chrome::footer_spans(m), 40);
  EXPECT_EQ(
      s.styles,
      "0: 0-0 bg=#121214; 1-5 fg=#c4c4c4 bg=#121214 bold; 6-11 fg=#767676 bg=#121214; "
      "12-16 fg=#525252 bg=#121214 dim; 17-21 fg=#c4c4c4 bg=#121214 bold; 22-30 fg=#767676 bg=#121214; 31-39 -\n");

  // Before the first frame (width 0) the full form shows within 19 columns.
  m.width = 0;
  // The first hint ends at 12 columns; a separator of 5 and the 14 of "Alt+I:send now" would make
  // 31, well past 19.
  EXPECT_EQ(footer_text(m), " Enter:queue");
  // A plain piece: not a key, muted.
  m.running = false;
  m.hydrating = true;
  m.width = 30;
  const auto spans = session_chrome::footer_spans(m);
  // One span is the leading blank and the other the whole piece; a key with a description would
  // have been split into more.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].style.fg, theme::theme().slot(7));
  EXPECT_FALSE(termui::has(spans[1].style.add_modifier, termui::Modifier::Bold));
}

}  // namespace
