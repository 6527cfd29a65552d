// Footer key hints: one hint text for the session's state, in the locale
// and width at hand, split into key and description spans.

#include <algorithm>
#include <cctype>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"

namespace session_chrome {
namespace {

using termui::Span;
using termui::Style;

// Hints name the chords every terminal can send: Ctrl+X for the shortcuts,
// Alt+I for send-now, Alt+Enter for send and Ctrl+H for Ctrl+Backspace.
// Their twins Ctrl+., Ctrl+Enter, Ctrl+I and Ctrl+Backspace reach the pager
// only through a keyboard enhancement that it never asks for (legacy
// terminals send Enter and Tab for two of them, and tmux drops the others).
std::string hint_text(const model::AppModel& m) {
  // The first matching state returns, so the order of the tests is the priority: a request that
  // holds the keys outranks an open panel, a queue outranks a running turn, and a draft comes near
  // the end. Moving a branch changes which keys are advertised when two states hold at once.
  const std::string_view loc = m.locale;
  auto t3 = [loc](std::string_view zh, std::string_view en, std::string_view ja) { return model::t3(loc, zh, en, ja); };
  // A width of 0 counts as not narrow and gets the full hints. Every narrow width is also compact:
  // 39 is both, 40 to 59 only compact.
  const bool narrow = m.width > 0 && m.width < 40;
  const bool compact = m.width > 0 && m.width < 60;
  const bool needs_input = m.route.workers_needs_input.value_or(0) > 0;

  // A pending request matches here or in the next test only if the keys belong to the prompt or to
  // the request; otherwise the hint follows the later states.
  if (m.pending_permission && request_focus::keys_now(m) == request_focus::Keys::Prompt) {
    // The prompt keeps the keys: the one that turns to the request (not
    // while Tab completes or the box has only just come up).
    if (narrow) return "Tab";
    return t3("Tab:回答请求  |  输入进入提示框", "Tab:answer the request  |  typing goes to the prompt",
              "Tab:リクエストに回答  |  入力はプロンプトへ");
  }
  if (m.pending_permission && m.permission_has_keys) {
    // Only the keys the request's surface answers to.
    const permission::PendingPermission& p = *m.pending_permission;
    if (p.is_question() || p.is_elicitation()) {
      if (narrow) return "Enter Esc";
      return t3("Enter:选择  |  Esc:取消", "Enter:choose  |  Esc:cancel", "Enter:選択  |  Esc:キャンセル");
    }
    // The key for a lasting grant is named only when the request carries always_allow_hint.
    if (!p.always_allow_hint) {
      if (narrow) return "y n";
      return t3("y:一次  |  n:拒绝", "y:once  |  n:deny", "y:一度  |  n:拒否");
    }
    if (narrow) return "y a n";
    return t3("y:一次  |  a:始终  |  n:拒绝", "y:once  |  a:always  |  n:deny", "y:一度  |  a:常に  |  n:拒否");
  }
  // Both conditions are needed: an open panel that is not an overlay leaves the session's own
  // hints in place.
  if (m.panel_overlay && m.panel_open()) {
    // The panel over the session takes every key but its own; its legend
    // names those.
    if (narrow) return "F2 Esc";
    return t3("F2:关闭  |  Esc:返回", "F2:close  |  Esc:back", "F2:閉じる  |  Esc:戻る");
  }
  // Rewinding has two stages, picking a turn and then confirming an option, and Enter means
  // something different in each.
  if (m.esc_rewind_open) {
    if (m.esc_rewind_confirm) {
      if (narrow) return "Enter/y Esc";
      return t3("↑↓:选项  |  Enter/y:执行  |  Esc:返回", "Up/Down:option  |  Enter/y:run  |  Esc:back",
                "↑↓:選択  |  Enter/y:実行  |  Esc:戻る");
    }
    if (narrow) return "Up/Down Enter Esc";
    return t3("↑↓:选择轮次  |  Enter:下一步  |  Esc:关闭", "Up/Down:pick turn  |  Enter:next  |  Esc:close",
              "↑↓:ターン選択  |  Enter:次へ  |  Esc:閉じる");
  }
  // Tested before the queue, so a message queued during the restore does not replace the notice
  // that sending has to wait.
  if (m.hydrating) {
    if (narrow) return "Restoring…";
    return t3("恢复中…  |  Enter:仅排队  |  就绪后发送", "Restoring…  |  Enter:queue only  |  sends when ready",
              "復元中…  |  Enter:キューのみ  |  完了後に送信");
  }
  if (m.context_panel_open) {
    if (narrow) return "Ctrl+X:close";
    return t3("Space:输入  |  Enter:打开  |  Ctrl+X:关闭上下文", "Space:prompt  |  Enter:open  |  Ctrl+X:close context",
              "Space:入力  |  Enter:開く  |  Ctrl+X:コンテキスト閉じる");
  }
  // Outranks jobs and a running turn, because queued messages can be sent or cancelled in either
  // state.
  if (!m.prompt_queue.empty()) {
    if (narrow) return "click:Send/cancel";
    // Ctrl+H cancels the queue only from an empty draft; in a draft it deletes.
    if (!utf8::trim(m.input).empty())
      return t3("click:Send/cancel  |  Alt+I:立即", "click:Send/cancel  |  Alt+I:send now",
                "click:Send/cancel  |  Alt+I:送信");
    // Reached only with an empty or blank draft, as the test above trims the input before it
    // looks.
    return t3("click:Send/cancel  |  Alt+I:立即  |  Ctrl+H:全部取消",
              "click:Send/cancel  |  Alt+I:send now  |  Ctrl+H:cancel all",
              "click:Send/cancel  |  Alt+I:送信  |  Ctrl+H:全て取消");
  }
  // Phases are folded to lower case first; one outside this list, such as a finished worker's,
  // does not count as busy.
  const bool worker_busy = std::any_of(m.worker_rows.begin(), m.worker_rows.end(), [](const auto& w) {
    return strings::equals_any(utf8::ascii_lower(w.phase),
                               {"queued", "working", "running", "pending", "blocked", "starting", "needs_input"});
  });
  // Comes before the plain running test, so a turn with background jobs shows the job keys instead
  // of the ones for queueing and cancelling.
  if (!m.bg_tasks.empty() || worker_busy) {
    if (narrow)
      return t3("↗:展开  |  ×:关闭  |  Ctrl+B", "↗:expand  |  ×:dismiss  |  Ctrl+B", "↗:展開  |  ×:閉じる  |  Ctrl+B");
    // Ctrl+G backgrounds only a running turn; idle it opens the editor.
    if (!m.running)
      return t3("click:展开  |  ↗:侧栏  |  ×:关闭  |  Ctrl+B:作业",
                "click:expand  |  ↗:pane  |  ×:dismiss  |  Ctrl+B:jobs",
                "click:展開  |  ↗:パネル  |  ×:閉じる  |  Ctrl+B:作業");
    return t3("click:展开  |  ↗:侧栏  |  ×:关闭  |  Ctrl+B:作业  |  Ctrl+G:后台",
              "click:expand  |  ↗:pane  |  ×:dismiss  |  Ctrl+B:jobs  |  Ctrl+G:background",
              "click:展開  |  ↗:パネル  |  ×:閉じる  |  Ctrl+B:作業  |  Ctrl+G:BG");
  }
  if (m.running) {
    if (narrow)
      return t3("Enter:排队  |  Ctrl+C:取消", "Enter:queue  |  Ctrl+C:cancel", "Enter:キュー  |  Ctrl+C:取消");
    return t3("Enter:排队  |  Alt+I:立即发送  |  Ctrl+C:取消", "Enter:queue  |  Alt+I:send now  |  Ctrl+C:cancel",
              "Enter:キュー  |  Alt+I:今すぐ送信  |  Ctrl+C:取消");
  }
  // Tested before the draft, so browsing keeps its own keys even when the prompt holds text. The
  // short form already applies below 60 columns.
  if (m.history_index) {
    if (compact) return "Up/Down Enter Esc";
    return t3("↑↓:历史  |  Enter:发送  |  Esc:关闭", "Up/Down:history  |  Enter:send  |  Esc:close",
              "↑↓:履歴  |  Enter:送信  |  Esc:閉じる");
  }
  // While a worker waits for input, Enter is advertised as the way to it instead of as expanding a
  // block.
  if (m.journal_focus) {
    if (needs_input)
      return t3("Enter:待输入  |  Space:输入框", "Enter:Needs  |  Space:prompt", "Enter:入力待ち  |  Space:プロンプト");
    return t3("→/e:展开  |  ←:折叠  |  Enter:展开/全文  |  Space:输入  |  y:复制",
              "→/e:expand  |  ←:fold  |  Enter:expand/full  |  Space:prompt  |  y:copy",
              "→/e:展開  |  ←:折る  |  Enter:展開/全文  |  Space:入力  |  y:コピー");
  }
  // Enter and Alt+Enter swap roles here compared with the single-line draft below, so this test
  // must stay ahead of that one.
  if (m.multiline) {
    if (compact) return "Enter:↵  |  Alt+Enter:send";
    return t3("Enter:换行  |  Alt+Enter:发送  |  drag:复制  |  Ctrl+Y:再复制",
              "Enter:newline  |  Alt+Enter:send  |  drag:copy  |  Ctrl+Y:re-copy",
              "Enter:改行  |  Alt+Enter:送信  |  drag:コピー  |  Ctrl+Y:再コピー");
  }
  // Looks at the raw input, unlike the queue branch: a draft of blanks only still counts as a
  // draft here.
  if (!m.input.empty()) {
    if (compact) return "Enter  |  Ctrl+J:↵  |  Esc×2";
    return t3("Enter:发送  |  Ctrl+J/Alt+Enter:换行  |  drag:复制  |  Esc×2:清空",
              "Enter:send  |  Ctrl+J/Alt+Enter:↵  |  drag:copy  |  Esc×2:clear",
              "Enter:送信  |  Ctrl+J/Alt+Enter:改行  |  drag:コピー  |  Esc×2:クリア");
  }
  if (needs_input) {
    if (compact) return t3("Enter:待输入", "Enter:Needs", "Enter:入力待ち");
    return t3("Shift+Tab:模式  |  Enter:待输入  |  Ctrl+X:快捷键",
              "Shift+Tab:mode  |  Enter:Needs  |  Ctrl+X:shortcuts",
              "Shift+Tab:モード  |  Enter:入力待ち  |  Ctrl+X:ショートカット");
  }
  // Plan mode skips the layout switch, so its hint is the same in each shell layout and locale.
  if (m.route.mode == "plan") return compact ? "Shift+Tab:mode" : "Shift+Tab:mode  |  Ctrl+X:shortcuts";
  if (narrow) return "Shift+Tab:mode  |  Alt+V:tempo";
  // Two layouts return their own hint; Console leaves the switch for the one after it, which adds
  // the jobs key.
  switch (m.shell_layout) {
    case layout_metrics::ShellLayout::Minimal:
      return t3("Shift+Tab:权限  |  Ctrl+X:快捷键", "Shift+Tab:mode  |  Ctrl+X:shortcuts",
                "Shift+Tab:モード  |  Ctrl+X:ショートカット");
    case layout_metrics::ShellLayout::Standard:
      return t3("点击芯片:模型/节奏/强度/权限  |  Shift+Tab  |  Alt+V",
                "click chips:model/tempo/effort/mode  |  Shift+Tab  |  Alt+V",
                "チップ:モデル/テンポ/強度/権限  |  Shift+Tab  |  Alt+V");
    case layout_metrics::ShellLayout::Console:
      break;
  }
  return t3("点击芯片  |  Shift+Tab:权限  |  Alt+V:节奏  |  Ctrl+B:作业",
            "click chips  |  Shift+Tab:mode  |  Alt+V:tempo  |  Ctrl+B:jobs",
            "チップ  |  Shift+Tab:モード  |  Alt+V:テンポ  |  Ctrl+B:作業");
}

}  // namespace

// Guesses from its form whether a piece of hint text is a key, to be painted bold. The tests go
// from cheap to strict: length, known key names, key punctuation, then a check of each character.
bool looks_like_footer_key(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  if (t.empty()) return false;
  // Counts characters, not bytes, since an arrow takes three bytes in UTF-8 and would distort the
  // limits.
  const std::size_t chars = utf8::char_count(t);
  if (chars > 28) return false;
  // Text under four characters passes whatever it holds, which covers "y", "F2" and "Del".
  if (chars < 4) return true;
  // Names match anywhere in the lowered text, so "Shift+Tab" and "Esc×2" both pass; a new entry
  // must be written in lower case.
  if (strings::contains_any(utf8::ascii_lower(t),
                            {"ctrl", "shift", "alt", "enter", "space", "esc", "tab", "up/down", "↑", "↓", "←", "→"}))
    return true;
  if (strings::contains_any(t, {"+", "/", "×"}) || t.starts_with('[')) return true;
  // The loop has no step of its own because decode moves i past the character it read. The ASCII
  // test precedes isalnum, which is defined only for values an unsigned char can hold.
  for (std::size_t i = 0; i < t.size();) {
    const char32_t c = utf8::decode(t, i);
    const bool ascii_ok = c < 0x80 && (std::isalnum(static_cast<unsigned char>(c)) || c == U' ' || c == U'+' ||
                                       c == U'-' || c == U'.' || c == U'/' || c == U'[' || c == U']');
    const bool glyph_ok = c == U'←' || c == U'↑' || c == U'→' || c == U'↓' || c == U'↗' || c == U'↵' || c == U'×';
    if (!ascii_ok && !glyph_ok) return false;
  }
  // Longer plain text reads as prose: "drag" passes with 4 characters, while "typing goes to the
  // prompt" has 25 and does not.
  return chars < 19;
}

std::vector<Span> footer_spans(const model::AppModel& m) {
  const theme::Theme t = theme::theme();
  const Style base = Style{}.with_bg(t.slot(0));
  const Style key = base.with_fg(t.slot(6)).bold();
  const Style desc = base.with_fg(t.slot(7));
  const Style sep = base.with_fg(t.slot(8)).dim();

  // This leading blank is the 1 that running starts with.
  std::vector<Span> out{Span(" ", base)};
  const std::string text(utf8::trim(hint_text(m)));
  if (text.empty()) return out;

  // Brings both bar characters to one separator, so a single search splits the hint. Extra blanks
  // around the bar are trimmed from each piece.
  const std::string normalized = strings::replace_all(text, " │ ", " | ");
  // At width 80 this gives 78. A width of 0, or one up to 21, gives 19, so a short first hint
  // still appears.
  const std::size_t limit = std::max<std::size_t>(m.width > 0 ? m.width - 1u : 0u, 20) - 1;
  std::size_t running = 1;
  bool first = true;
  std::string_view rest = normalized;
  while (true) {
    const std::size_t at = rest.find(" | ");
    const std::string_view piece = utf8::trim(rest.substr(0, at));
    if (!piece.empty()) {
      std::vector<Span> spans;
      std::size_t w = 0;
      // The separator belongs to the piece that follows it, so a piece that does not fit takes its
      // separator along and no bar is left dangling.
      if (!first) {
        spans.emplace_back("  │  ", sep);
        w += 5;
      }
      // Splits at the first colon only. Without one, k stays empty and the whole piece is judged
      // as key or description.
      const std::size_t colon = piece.find(':');
      const std::string_view k =
          colon == std::string_view::npos ? std::string_view() : utf8::trim(piece.substr(0, colon));
      if (!k.empty() && looks_like_footer_key(k)) {
        const std::string_view d = utf8::trim(piece.substr(colon + 1));
        spans.emplace_back(std::string(k), key);
        spans.emplace_back(":", desc);
        if (!d.empty()) spans.emplace_back(std::string(d), desc);
        w += selection::str_display_width(k) + 1 + selection::str_display_width(d);
      } else {
        spans.emplace_back(std::string(piece), looks_like_footer_key(piece) ? key : desc);
        w += selection::str_display_width(piece);
      }
      // For "y:once | n:deny" running goes from 1 to 7, then adds 5 for the bar and 6 for the text
      // to reach 18, within even the smallest limit of 19.
      running += w;
      // Stops for good instead of skipping on, so a later, shorter hint cannot take the place of a
      // more important one. The spans built for this piece are discarded.
      if (running > limit) break;
      for (Span& s : spans) out.push_back(std::move(s));
      first = false;
    }
    if (at == std::string_view::npos) break;
    // Skips the three bytes of the separator.
    rest.remove_prefix(at + 3);
  }
  return out;
}

}  // namespace session_chrome
