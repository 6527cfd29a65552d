#pragma once
// Texts of the screens before a session, replaceable by the engine's "i18n"
// object. The built-in texts follow the locale until the engine sends its own.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model_home {

// Fields in the fixed order of the engine's keys ("homeTitle" … "ready").
struct HomeI18n {
  std::string home_title = "阔尔勒 · 会自证交付的编码智能体";
  std::string home_question = "从哪里开始？";
  std::string home_question_setup = "先配置线路，再开始写代码";
  std::string setup_banner = "尚未配置线路 · 推荐「官方 Cloud」登录即用，或「第三方密钥」";
  std::string work_section = "② 开始工作";
  std::string enter_hint_setup = "Enter 确认  ·  o 官方(推荐)  ·  t 三方  ·  a 登录  ·  /tutorial";
  std::string enter_hint_ready = "Enter 确认  ·  n 新建  ·  o/t 切线路";
  std::string new_session = "新建会话";
  std::string new_session_hint = "读仓库 · 改代码 · 跑验证 · 诚实交付";
  std::string open_project = "打开项目";
  std::string open_project_hint = "选工作目录 · 最近项目";
  std::string resume = "恢复会话";
  std::string resume_hint = "继续未完成的工程上下文 · 多源 resume";
  std::string worktree = "新建 worktree";
  std::string worktree_hint = "隔离分支上的真实改动";
  std::string changelog = "更新日志";
  std::string changelog_hint = "版本变化 · 升级默认后台安装";
  std::string dashboard = "Agent Dashboard";
  std::string dashboard_hint = "工人/后台/goal · Ctrl+\\";
  std::string route_official = "官方 Quorle Cloud";
  std::string route_official_hint = "推荐新手 · 登录即用 Auto · 低价高效 · 写入全局+本会话";
  std::string route_third = "第三方密钥";
  std::string route_third_hint = "自带 API Key · 多模型组合 · 质量优先";
  std::string account = "登录 Quorle";
  std::string account_hint = "浏览器登录官方 · 也可下方用第三方密钥";
  std::string account_logged_in = "账号 · 重新登录";
  std::string account_logged_in_hint = "浏览器重新登录 · 线路用官方/三方切换";
  std::string setup_section = "① 线路（先选官方或第三方）";
  std::string language = "语言 / Language";
  std::string language_hint = "中文 · English · 日本語";
  std::string quit = "退出";
  std::string quit_hint = "离开 · 若已自动安装将在下次启动生效";
  std::string footer = "↑↓ 选择 · Enter";
  std::string lang_title = "选择界面与对话语言";
  std::string lang_hint = "↑↓ 选择 · Enter 确认 · 下一步在主页配置线路";
  std::string ready = "就绪 · 阔尔勒随时待命";  // the status set on entering the session

  friend bool operator==(const HomeI18n&, const HomeI18n&) = default;
};

// The built-in texts for a locale: English for "en…", Japanese for "ja…",
// else Chinese (the record's defaults).
HomeI18n home_texts_for(std::string_view locale);
// `current` with every text still built in for locale `from` replaced by the
// built-in text for `to`; texts the engine sent stay.
HomeI18n relocalize_home_texts(const HomeI18n& current, std::string_view from, std::string_view to);

// One engine key, e.g. "homeQuestion", to its text, when the engine sent one.
using I18nLookup = std::function<std::optional<std::string>(std::string_view key)>;

// A new record: each text the lookup knows replaces the current one, taken
// exactly as received; the rest are copied.
HomeI18n apply_home_i18n_from_map(const HomeI18n& current, const I18nLookup& lookup);

// The short account label: the part before the first "@", trimmed, at most
// 18 characters (longer ones keep 16 and "…"); the display text itself when
// that part is empty.
std::string short_account_local(std::string_view display);

// One row of the home menu.
struct HomeItemOwned {
  std::string id;
  std::string label;
  std::string hint;
  std::string group;  // "work", "setup" or "quit"
  char hotkey = 0;    // a lower-case letter

  friend bool operator==(const HomeItemOwned&, const HomeItemOwned&) = default;
};

// The menu rows in their order, undecorated: eleven when a route is ready,
// eight (route rows first) while set-up comes first.
std::vector<HomeItemOwned> home_items_for(const HomeI18n& texts, bool setup_first);

// The language picker's rows: the locale chosen, the label, the hotkey.
struct LanguageRow {
  std::string_view locale;
  std::string_view label;
  char hotkey;
};
inline constexpr std::array<LanguageRow, 3> kLanguageRows{{
    {"zh-CN", "🇨🇳  中文  · 完整适配", '1'},
    {"en", "🇺🇸  English  · full support", '2'},
    {"ja-JP", "🇯🇵  日本語  · フル対応", '3'},
}};

}  // namespace model_home
