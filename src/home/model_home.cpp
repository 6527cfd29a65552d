// Home texts, the home menu rows and the model operations of the screens
// before a session.

#include "home/model_home.hpp"

#include <array>
#include <utility>

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model_home {
namespace {

using Field = std::string HomeI18n::*;

// The engine's keys in their fixed order.
constexpr std::array<std::pair<std::string_view, Field>, 36> kKeys{{
    {"homeTitle", &HomeI18n::home_title},
    {"homeQuestion", &HomeI18n::home_question},
    {"homeQuestionSetup", &HomeI18n::home_question_setup},
    {"setupBanner", &HomeI18n::setup_banner},
    {"workSection", &HomeI18n::work_section},
    {"enterHintSetup", &HomeI18n::enter_hint_setup},
    {"enterHintReady", &HomeI18n::enter_hint_ready},
    {"newSession", &HomeI18n::new_session},
    {"newSessionHint", &HomeI18n::new_session_hint},
    {"openProject", &HomeI18n::open_project},
    {"openProjectHint", &HomeI18n::open_project_hint},
    {"resume", &HomeI18n::resume},
    {"resumeHint", &HomeI18n::resume_hint},
    {"worktree", &HomeI18n::worktree},
    {"worktreeHint", &HomeI18n::worktree_hint},
    {"changelog", &HomeI18n::changelog},
    {"changelogHint", &HomeI18n::changelog_hint},
    {"dashboard", &HomeI18n::dashboard},
    {"dashboardHint", &HomeI18n::dashboard_hint},
    {"routeOfficial", &HomeI18n::route_official},
    {"routeOfficialHint", &HomeI18n::route_official_hint},
    {"routeThird", &HomeI18n::route_third},
    {"routeThirdHint", &HomeI18n::route_third_hint},
    {"account", &HomeI18n::account},
    {"accountHint", &HomeI18n::account_hint},
    {"accountLoggedIn", &HomeI18n::account_logged_in},
    {"accountLoggedInHint", &HomeI18n::account_logged_in_hint},
    {"setupSection", &HomeI18n::setup_section},
    {"language", &HomeI18n::language},
    {"languageHint", &HomeI18n::language_hint},
    {"quit", &HomeI18n::quit},
    {"quitHint", &HomeI18n::quit_hint},
    {"footer", &HomeI18n::footer},
    {"langTitle", &HomeI18n::lang_title},
    {"langHint", &HomeI18n::lang_hint},
    {"ready", &HomeI18n::ready},
}};

// The built-in texts in English and Japanese, in the order of the keys.
constexpr std::array<std::string_view, 36> kEnglish{
    "Quorle · the coding agent that proves its delivery",
    "Where do you want to start?",
    "Set up a route, then start coding",
    "No route yet · pick Official Cloud (recommended) or Third-party key",
    "② Start work",
    "Enter  ·  o Official★  ·  t BYOK  ·  a sign-in  ·  /tutorial",
    "Enter  ·  n new  ·  o/t route",
    "New session",
    "read the repo · change code · run checks · deliver honestly",
    "Open project",
    "pick a working folder · recent projects",
    "Resume session",
    "continue unfinished work · sessions from many sources",
    "New worktree",
    "real changes on an isolated branch",
    "Changelog",
    "what changed · upgrades install in the background",
    "Agent Dashboard",
    "workers/bg/goal · Ctrl+\\",
    "Official Quorle Cloud",
    "recommended to start · sign in and go · Auto · low cost · saved globally and for this session",
    "Third-party key",
    "your own API key · multi-model combos · quality first",
    "Sign in to Quorle",
    "sign in with the browser · or use a third-party key below",
    "Account · sign in again",
    "sign in again with the browser · switch routes official/third-party",
    "① Route (official or third-party first)",
    "Language / 语言",
    "中文 · English · 日本語",
    "Quit",
    "leave · an installed update takes effect on the next start",
    "↑↓ select · Enter",
    "Choose the language of the interface and the conversation",
    "↑↓ select · Enter confirm · set up a route on Home next",
    "ready · Quorle standing by",
};

// Entry i is the text for kKeys[i], so entry 7, "新規セッション", belongs to newSession. The tables are
// matched by position alone: a new text has to go in at the same place in each of them, and the
// sizes of 36 must grow together. A missing last entry would still compile and leave its field
// empty.
constexpr std::array<std::string_view, 36> kJapanese{
    "Quorle · 自ら検証して納品するコーディングエージェント",
    "どこから始めますか？",
    "ルートを設定してから作業を開始",
    "ルート未設定 · 公式 Cloud を推奨、または三方キー",
    "② 作業を開始",
    "Enter  ·  o 公式★  ·  t 三方  ·  a ログイン  ·  /tutorial",
    "Enter  ·  n 新規  ·  o/t ルート",
    "新規セッション",
    "リポジトリを読む · コードを変える · 検証する · 正直に納品",
    "プロジェクトを開く",
    "作業フォルダを選ぶ · 最近のプロジェクト",
    "セッションを再開",
    "未完了の作業を続ける · 複数ソースから再開",
    "新規 worktree",
    "分離したブランチで本当の変更",
    "更新履歴",
    "バージョンの変化 · 更新はバックグラウンドでインストール",
    "Agent Dashboard",
    "ワーカー/BG/goal · Ctrl+\\",
    "公式 Quorle Cloud",
    "初めての方に推奨 · ログインですぐ Auto · 低価格 · 全体とこのセッションに保存",
    "三方キー",
    "自分の API キー · マルチモデル構成 · 品質優先",
    "Quorle にログイン",
    "ブラウザで公式にログイン · 下の三方キーも可",
    "アカウント · 再ログイン",
    "ブラウザで再ログイン · ルートは公式/三方で切替",
    "① ルート（公式か三方を先に）",
    "言語 / Language",
    "中文 · English · 日本語",
    "終了",
    "終了 · インストール済みの更新は次回起動時に有効",
    "↑↓ 選択 · Enter",
    "画面と会話の言語を選択",
    "↑↓ 選択 · Enter 決定 · 次にホームでルートを設定",
    "準備完了 · Quorle 待機中",
};

HomeItemOwned item(std::string id, const std::string& label, const std::string& hint, std::string group, char key) {
  return {std::move(id), label, hint, std::move(group), key};
}

}  // namespace

// Goes through kKeys and asks lookup for each text. A key without an answer keeps its current
// text, so a partial set never blanks a label; an answer that is present but empty does replace
// it.
HomeI18n apply_home_i18n_from_map(const HomeI18n& current, const I18nLookup& lookup) {
  HomeI18n next;
  for (const auto& [key, field] : kKeys) {
    auto text = lookup(key);
    next.*field = text ? std::move(*text) : current.*field;
  }
  return next;
}

// Picks by prefix, so "en" and "en-US" both give the English table. For any other locale the
// default-constructed HomeI18n is returned, which means the Chinese texts have to be the defaults
// of its fields.
HomeI18n home_texts_for(std::string_view locale) {
  // The locale rule of model::t3: English, Japanese, else Chinese.
  const std::array<std::string_view, 36>* texts = locale.starts_with("en")   ? &kEnglish
                                                  : locale.starts_with("ja") ? &kJapanese
                                                                             : nullptr;
  HomeI18n out;
  if (!texts) return out;
  for (std::size_t i = 0; i < kKeys.size(); ++i) out.*kKeys[i].second = std::string((*texts)[i]);
  return out;
}

// Changes the language of built-in texts without losing those set from elsewhere. A field still
// equal to the built-in text of from is replaced by that of to; any other is kept. From "en" to
// "ja", "New session" becomes "新規セッション", while "Start here" stays as it is.
HomeI18n relocalize_home_texts(const HomeI18n& current, std::string_view from, std::string_view to) {
  const HomeI18n was = home_texts_for(from);
  const HomeI18n now = home_texts_for(to);
  HomeI18n out;
  for (const auto& [key, field] : kKeys) out.*field = current.*field == was.*field ? now.*field : current.*field;
  return out;
}

std::string short_account_local(std::string_view display) {
  const std::string_view local = utf8::trim(display.substr(0, display.find('@')));
  // Nothing but blanks ahead of the @: the full text says more than an empty name.
  if (local.empty()) return std::string(display);
  // 18 characters are shown whole; 19 become 16 and an ellipsis, 17 in all. Characters are
  // counted, not bytes.
  if (utf8::char_count(local) <= 18) return std::string(local);
  return std::string(utf8::first_chars(local, 16)) + "…";
}

// Builds one of two menus. During setup it has 8 rows, with the routes, account and language on
// top and no worktree, changelog or dashboard; otherwise 11 rows with the work first. Rows must
// therefore be found by id, not by a fixed position. Each hotkey has to be lower case and unique,
// since home_hotkey_row folds the typed letter and takes the first match.
std::vector<HomeItemOwned> home_items_for(const HomeI18n& t, bool setup_first) {
  const auto new_session = item("new_session", t.new_session, t.new_session_hint, "work", 'n');
  const auto open_project = item("open_project", t.open_project, t.open_project_hint, "work", 'p');
  const auto resume = item("resume", t.resume, t.resume_hint, "work", 'r');
  const auto route_third = item("route_third", t.route_third, t.route_third_hint, "setup", 't');
  const auto account = item("account", t.account, t.account_hint, "setup", 'a');
  const auto language = item("language", t.language, t.language_hint, "setup", 'l');
  const auto quit = item("quit", t.quit, t.quit_hint, "quit", 'q');
  if (setup_first) {
    return {item("route_official", "★ " + t.route_official, t.route_official_hint, "setup", 'o'),
            route_third,
            account,
            language,
            new_session,
            open_project,
            resume,
            quit};
  }
  return {new_session,
          open_project,
          resume,
          item("worktree", t.worktree, t.worktree_hint, "work", 'w'),
          item("changelog", t.changelog, t.changelog_hint, "work", 'c'),
          item("dashboard", t.dashboard, t.dashboard_hint, "work", 'd'),
          item("route_official", t.route_official, t.route_official_hint, "setup", 'o'),
          route_third,
          account,
          language,
          quit};
}

}  // namespace model_home

namespace model {

void AppModel::set_locale(std::string next) {
  // Needs the old locale to tell built-in texts from others, so it runs before locale is
  // overwritten.
  home_texts = model_home::relocalize_home_texts(home_texts, locale, next);
  locale = std::move(next);
}

std::vector<model_home::HomeItemOwned> AppModel::dynamic_home_items() const {
  // Rows are built anew on each call, and the loop changes labels and hints only, never order or
  // number. An index found in one call thus fits the next while home_setup_first is unchanged.
  auto items = model_home::home_items_for(home_texts, home_setup_first);
  for (auto& it : items) {
    if (it.id == "account" && account_logged_in) {
      it.label = home_texts.account_logged_in;
      it.hint = home_texts.account_logged_in_hint;
      // Narrow terminals have no header showing who is signed in.
      if (width >= 1 && width <= 47 && !account_display.empty()) {
        it.label += " · " + model_home::short_account_local(account_display);
      }
    } else if (it.id == "route_third") {
      if (!third_party_label.empty()) it.label = third_party_label;
      if (!third_party_hint.empty()) it.hint = third_party_hint;
    } else if (it.id == "route_official") {
      if (!official_label.empty()) {
        // Replacing the label loses the star home_items_for gave it, so it is added again during
        // setup, unless the supplied label has one already: "Cloud" becomes "★ Cloud", and "★
        // Cloud" stays.
        const bool star = home_setup_first && official_label.find("★") == std::string::npos;
        it.label = star ? "★ " + official_label : official_label;
      }
      if (!official_hint.empty()) it.hint = official_hint;
    }
  }
  return items;
}

std::size_t AppModel::home_recommended_idx() const {
  // Looked up by id so that the result follows the order in home_items_for, where both are row 0.
  const std::string_view want = home_setup_first ? "route_official" : "new_session";
  const auto items = dynamic_home_items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].id == want) return i;
  return 0;
}

// Call it after home_setup_first has its new value, passing the old one. Turning setup on reorders
// the menu, so the selection jumps to the official route. Turning it off grows the menu from 8
// rows to 11, and a number that was in range is kept.
void AppModel::repair_home_selection(bool was_setup_first) {
  const bool switched_on = !was_setup_first && home_setup_first;
  if (switched_on || home_selected >= dynamic_home_items().size()) home_selected = home_recommended_idx();
}

void AppModel::show_home() {
  screen = Screen::Home;
  status = "home";
}

void AppModel::show_language() {
  screen = Screen::Language;
  // The numbers are positions in kLanguageRows and must follow its order; a locale matching
  // neither name selects row 0.
  language_selected = locale == "en" ? 1 : locale == "ja-JP" ? 2 : 0;
}

std::optional<std::string> AppModel::take_home_launch_prompt() {
  // Until the session is ready nothing is consumed, so the call can be repeated until the text
  // comes out.
  if (!home_launch_pending || screen != Screen::Session || hydrating || running || session_starting_since) {
    return std::nullopt;
  }
  // Flag and text are both cleared before the blank test, so a task is handed over once at most
  // and a blank one is dropped for good.
  home_launch_pending = false;
  std::optional<std::string> text = std::exchange(home_launch_prompt, std::nullopt);
  if (!text || utf8::trim(*text).empty()) return std::nullopt;
  return text;
}

}  // namespace model
