/*
 * Runs the slash commands that the pager handles in its own process by changing the model it is
 * given. run_local_command compares the token with a table of words and calls the matching
 * handler. The handlers share one signature; some push text into the journal, some open pickers or
 * screens, and a few also send a message with send_p2a. A true result means that a handler ran,
 * not that it succeeded: failures are reported to the user through the status or the journal.
 */
#include "slash/local_commands.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "input/clipboard.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_editor.hpp"
#include "slash/complete.hpp"
#include "slash/keys.hpp"

#include <nlohmann/json.hpp>

namespace local_commands {
namespace {

using slash_dispatch::SlashLine;

constexpr std::string_view kHandbookWeb = "https://quorle.dev/docs";
constexpr std::string_view kRemoteWrapper = "quorle-remote";

// Puts line feeds between the lines and none at the end. {"a", "", "b"} gives a blank line in the
// middle, but an empty string in first place leaves no trace, because the line feed is added only
// once there is text.
std::string joined(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const std::string_view l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// The line after its leading command word, trimmed; empty when the line
// does not begin with the word.
std::string_view rest_after(std::string_view line, std::string_view word) {
  // This is a plain prefix test: "/copyfile" with "/copy" would give "file". The handlers call it
  // after the whole token has matched, so what follows is the argument text.
  if (!line.starts_with(word)) return {};
  return utf8::trim(line.substr(word.size()));
}

// A command typed through the prompt arrives with the draft already
// cleared; from a palette row the user's draft stays where it is.
void clear_prompt_popup(model::AppModel& m) { m.clear_completions(); }

// A text the user asked to read shows whole, from its first line.
void push_reading(model::AppModel& m, std::string_view text) {
  // The block must be pushed first, since the next two lines take its id from the back of the
  // list; a push in between would expand and reveal the wrong block.
  m.push_system(text);
  m.expanded_blocks.insert(m.blocks.back().id);
  m.reveal_block_top = m.blocks.back().id;
}

void help(model::AppModel& m, const SlashLine&) {
  push_reading(m, complete::help_text());
  m.status = "help";
}

void key_help(model::AppModel& m, const SlashLine&) {
  push_reading(m, keys::session_keys_text());
  m.status = "keys";
}

void docs(model::AppModel& m, const SlashLine& s) {
  const std::string web = "Web: " + std::string(kHandbookWeb) + " · Interaction: /keys";
  // The topic is only echoed in the text; no handbook page is opened for it.
  const std::string requested = s.args.empty() ? "Pick a number/topic or leave blank." : "Requested: " + s.args;
  push_reading(
      m, joined({"── /docs ──", "Quorle handbook (study/):", "1. Getting started     study/01-getting-started.md",
                 "2. Provider routing   study/02-provider-profiles-and-routing.md",
                 "3. Daily workflows    study/03-daily-workflows.md", "4. Memory             study/04-memory-system.md",
                 "5. Advanced           study/05-advanced-workflows.md",
                 "6. Troubleshooting    study/06-troubleshooting.md",
                 "7. Command cheatsheet study/07-command-cheatsheet.md", "", web, requested,
                 "Tip: open files with your editor or ask the agent to explain a section."}));
  m.status = "/docs · see journal";
}

void tutorial(model::AppModel& m, const SlashLine&) {
  // The three texts are built on the first call, whatever the locale, and reused after that.
  static const std::string en = joined({
      "── /tutorial · first-run ──",
      "0) Route first (Home)",
      "· Official cloud — log in, no keys to manage (recommended)",
      "· Third-party key — your API + multi-model combo quality",
      "· Keys: o / t / a · or /route · /provider",
      "1) First prompt — type a coding task, Enter",
      "2) Four slots — hand/worker/brain/eye · Path Tier thrifts hops",
      "3) Attach — paste paths, @files, images",
      "4) Navigate — Tab scrollback · Esc×2 timeline · Ctrl+R history",
      "5) Slash — / · /model · /status · /foreign-cli",
      "6) Plan — /plan then approve a/s/q",
      "7) Resume — /resume · absorb foreign via /absorb",
      "8) Permissions — Shift+Tab · Ctrl+O always-approve",
      "",
      "Full map: /keys · /docs · /wizard",
  });
  static const std::string zh = joined({
      "── /tutorial · 首启引导 ──",
      "0) 先选路线（首页）",
      "· 官方云 — 登录即用，无需管理密钥（推荐）",
      "· 第三方密钥 — 自带 API + 多模型组合质量",
      "· 按键: o / t / a · 或 /route · /provider",
      "1) 第一条消息 — 输入编码任务，回车",
      "2) 四个槽位 — hand/worker/brain/eye · Path Tier 节省跳数",
      "3) 附件 — 粘贴路径、@文件、图片",
      "4) 导航 — Tab 回看 · Esc×2 时间线 · Ctrl+R 历史",
      "5) 斜杠命令 — / · /model · /status · /foreign-cli",
      "6) 计划 — /plan 后用 a/s/q 审批",
      "7) 恢复 — /resume · 用 /absorb 吸收外部会话",
      "8) 权限 — Shift+Tab · Ctrl+O 始终批准",
      "",
      "完整地图: /keys · /docs · /wizard",
  });
  static const std::string ja = joined({
      "── /tutorial · 初回ガイド ──",
      "0) まずルートを選ぶ（ホーム）",
      "· 公式クラウド — ログインだけ、鍵の管理は不要（推奨）",
      "· サードパーティ鍵 — 自分の API + マルチモデル構成の品質",
      "· キー: o / t / a · または /route · /provider",
      "1) 最初のプロンプト — コーディング課題を入力して Enter",
      "2) 4 つのスロット — hand/worker/brain/eye · Path Tier でホップ節約",
      "3) 添付 — パス、@ファイル、画像を貼り付け",
      "4) 移動 — Tab でスクロールバック · Esc×2 タイムライン · Ctrl+R 履歴",
      "5) スラッシュ — / · /model · /status · /foreign-cli",
      "6) プラン — /plan のあと a/s/q で承認",
      "7) 再開 — /resume · 外部セッションは /absorb で取り込み",
      "8) 権限 — Shift+Tab · Ctrl+O 常に承認",
      "",
      "全体図: /keys · /docs · /wizard",
  });
  // t3 takes the texts in the order Chinese, English, Japanese, which is not the order in which
  // they are defined above.
  push_reading(m, model::t3(m.locale, zh, en, ja));
  m.status = model::t3(m.locale, "/tutorial · 见日志区", "/tutorial · see journal", "/tutorial · ジャーナルを参照");
}

void ink(model::AppModel& m, const SlashLine&) {
  // push_system alone adds the block without the expanding and scrolling that push_reading does.
  m.push_system(
      joined({"── Native pager only ──", "The interactive Quorle interface is this native pager (protocol ui/v1).",
              "--ui=ink / QUORLE_UI=ink are removed.", "",
              "Engine, tools and models run in the engine's own process; presentation is the pager's.",
              "Deep config: /settings · /provider · /wizard · quorle CLI subcommands.", "Scrollback: /vim"}));
  m.status = "pager only · see journal";
}

void terminal(model::AppModel& m, const SlashLine&) {
  m.push_system(
      joined({"/terminal · native pager", "Use /settings · /keys · /vim for shell prefs.", "No classic Ink shell."}));
}

void version(model::AppModel& m, const SlashLine&) {
  m.push_system("quorle " + m.home_version + " · pager ui/v1\n" + m.route_line());
}

void edit_prompt(model::AppModel& m, const SlashLine&) {
  // An empty optional means success. The edited draft is not sent; the user still has to press
  // Enter.
  const std::optional<std::string> error = prompt_editor::open_external_prompt_editor(m);
  if (!error) {
    m.status = "draft from external editor · Enter to send";
    return;
  }
  // The reason goes into both the short status and the journal, where it remains after the status
  // has been replaced.
  m.status = "edit-prompt failed (" + *error + ") · set $VISUAL/$EDITOR";
  m.push_system(joined({"── /edit-prompt ──", "Opens draft in $VISUAL / $EDITOR (default vi).",
                        "Save & quit to return; empty file clears draft.", "Error: " + *error}));
}

void history(model::AppModel& m, const SlashLine&) {
  clear_prompt_popup(m);
  m.history_search_backward();
  // Chosen after the call above, because the query being set or not is what shows whether a search
  // was opened.
  m.status = m.history_search_query ? "history · type to refine · Ctrl+R again older · Esc"
                                    : "no prompt history yet · send a prompt first";
}

void rewind(model::AppModel& m, const SlashLine&) {
  clear_prompt_popup(m);
  // When no rewind can be opened, the status is left as it stands and the picker's key hints are
  // not shown.
  if (!m.open_esc_rewind()) return;
  m.status = model::locale_is_zh(m.locale)
                 ? "/rewind · ↑↓ 选 turn · Enter 确认（默认⚠截断）· 「只重填」更安全"
                 : "/rewind · ↑↓ pick · Enter confirm (default ⚠ truncates) · Prompt-only safer";
}

void jump(model::AppModel& m, const SlashLine&) {
  clear_prompt_popup(m);
  m.open_jump_picker();
}

void find(model::AppModel& m, const SlashLine& s) {
  clear_prompt_popup(m);
  m.open_journal_search();
  // Without words the search stays open for typing. With words the query is put in directly, so
  // the matches have to be recomputed before the compose step is accepted.
  if (s.args.empty()) return;
  m.search_query = s.args;
  m.recompute_journal_search();
  m.journal_search_accept_compose();
}

void btw(model::AppModel& m, const SlashLine& s) {
  const std::string question(rest_after(s.line, "/btw"));
  clear_prompt_popup(m);
  m.open_btw(question);
  // A bare "/btw" still opens the side question, but only the usage text follows and nothing is
  // sent to the engine.
  if (question.empty()) {
    m.push_system(joined({"── /btw ──", "Usage: /btw <side question>", "Asks without cancelling the current turn.",
                          "Esc closes · answer commits to journal."}));
    return;
  }
  // The id is read after open_btw has run, so the request carries the id the model holds for the
  // question just opened.
  send_p2a("session.side_question", Json{{"id", m.btw_request_id}, {"question", question}, {"source", "pager"}});
}

void copy(model::AppModel& m, const SlashLine& s) {
  // Each early exit goes through this, so the same message reaches the journal and the status
  // line.
  const auto report = [&](const std::string& message) {
    m.push_system("── /copy ──\n" + message);
    m.status = message;
  };
  const auto parsed = clipboard::parse_copy_args(rest_after(s.line, "/copy"));
  // The parser returns either an error text or the arguments. Once the error is ruled out here,
  // the std::get below cannot throw.
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    report(*error);
    return;
  }
  const auto& args = std::get<clipboard::CopyArgs>(parsed);
  const std::optional<std::string> text = m.nth_assistant_text(args.n);
  if (!text) {
    const model::BlockList& blocks = m.blocks;
    // Counted only to word the failure: with two replies, asking for the fifth reports "Only 2
    // assistant message(s) · asked for #5", and with none it says there is nothing to copy yet.
    const auto count = std::count_if(blocks.begin(), blocks.end(),
                                     [](const model::Block& b) { return b.kind == model::BlockKind::Assistant; });
    report(count == 0
               ? std::string("No assistant message to copy yet.")
               : "Only " + std::to_string(count) + " assistant message(s) · asked for #" + std::to_string(args.n));
    return;
  }
  const clipboard::CopyDelivery delivery = clipboard::copy_text_or_file(*text, args.file);
  // The toast is raised whether the delivery worked or not; only a failure adds the journal block
  // with the tip about remote shells.
  clipboard::toast_copy_delivery(m, *text, delivery);
  if (delivery.failed()) {
    m.push_system(joined({"── /copy ──", delivery.status_line(), "",
                          "Tip: over SSH run the remote shell through " + std::string(kRemoteWrapper) +
                              " so the OSC 52 sequence reaches your local clipboard."}));
  }
}

void view_plan(model::AppModel& m, const SlashLine&) {
  // Only the request goes out here. The status tells the user that the workbench is on its way.
  send_p2a("plan.view", Json{{"source", "slash"}});
  m.status = model::locale_is_zh(m.locale) ? "打开计划工作台…" : "opening plan workbench…";
}

void home(model::AppModel& m, const SlashLine&) { m.show_home(); }

void language(model::AppModel& m, const SlashLine&) {
  // The screen is shown at once, without waiting for an answer to the message that follows.
  m.show_language();
  send_p2a("ui.action", Json{{"action", "language"}});
}

// Only raises a flag, so the handler returns like the others and tears nothing down itself.
void quit(model::AppModel& m, const SlashLine&) { m.quit = true; }

// "/files" alone lists the project's top files; with words it filters by them.
void files(model::AppModel& m, const SlashLine& s) {
  m.open_file_quick_open();
  if (!s.args.empty()) {
    // At most 120 characters of the words become the query. The quick-open was opened before the
    // query was set, so the list has to be refreshed afterwards.
    m.quick_open_query = std::string(utf8::first_chars(s.args, 120));
    m.refresh_file_quick_open();
  }
}

// Opens the dashboard as the tasks strip's toggle does: the selection stays
// where it was (kept inside the list) and no roster is asked for.
void dashboard(model::AppModel& m, const SlashLine&) {
  m.dashboard_open = true;
  m.tasks_expanded = true;
  m.todos_pane_open = false;
  // The tasks may have become fewer since the selection was last used, so it is brought back into
  // range before the list shows.
  m.clamp_task_switcher_selected();
  m.status = model::locale_is_zh(m.locale) ? "Agent Dashboard · 工人/后台/goal · j/k · Enter · x · Ctrl+\\"
                                           : "Agent Dashboard · workers/bg/goal · j/k · Enter · x · Ctrl+\\";
}

// `words` holds every spelling of one command, slash included. `run` is a plain function pointer,
// so a handler cannot carry state of its own and works only on the model and the line.
struct Command {
  std::vector<std::string_view> words;
  void (*run)(model::AppModel&, const SlashLine&);
};

// Built on first use and kept. Rows are tried from the top and the first match wins, so a word
// added to a second row would never reach that row's handler.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {{"/help", "/?"}, help},
      {{"/keys", "/keybindings"}, key_help},
      {{"/docs", "/howto", "/guides"}, docs},
      {{"/tutorial", "/tour", "/onboarding"}, tutorial},
      {{"/ink"}, ink},
      {{"/terminal"}, terminal},
      {{"/version"}, version},
      {{"/edit-prompt", "/edit_prompt"}, edit_prompt},
      {{"/history", "/prompt-history"}, history},
      {{"/rewind", "/undo"}, rewind},
      {{"/jump", "/j"}, jump},
      {{"/find", "/search", "/journal-search"}, find},
      {{"/files", "/open", "/file", "/quick-open", "/quickopen"}, files},
      {{"/btw"}, btw},
      {{"/copy"}, copy},
      {{"/view-plan", "/show-plan", "/plan-view"}, view_plan},
      {{"/dashboard", "/agents-dashboard", "/sessions-dashboard"}, dashboard},
      {{"/home", "/menu"}, home},
      {{"/language"}, language},
      {{"/quit", "/exit"}, quit},
  };
  return table;
}

}  // namespace

bool run_local_command(model::AppModel& m, const SlashLine& s) {
  // "/sessions" with arguments is the engine's session list.
  if (s.token == "/sessions") {
    // False here hands the line back to the caller although the word is known: "/sessions" opens
    // the dashboard, "/sessions" with a word after it does not. The table cannot express that, as
    // it looks at the token alone.
    if (s.arg_words > 0) return false;
    dashboard(m, s);
    return true;
  }
  for (const Command& c : commands()) {
    // Words are compared exactly, so "/Help" and "//help" match no row and end in the false below.
    if (std::find(c.words.begin(), c.words.end(), s.token) == c.words.end()) continue;
    c.run(m, s);
    return true;
  }
  return false;
}

}  // namespace local_commands
