/*
 * Runs the slash commands that change display and input preferences. The command word is looked up
 * in a table, and the function found there changes the model, sets the status line and sends the
 * new values as "session.prefs"; several also write the value to the pager's configuration. The
 * model is changed first because the status and the message are built from its new state. A failed
 * write does not undo the change.
 */
#include "slash/preference_commands.hpp"

#include <algorithm>
#include <vector>

#include "base/json_value.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"
#include "input/key_table.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

#include <nlohmann/json.hpp>

namespace preference_commands {
namespace {

using layout_metrics::ShellLayout;
using slash_dispatch::SlashLine;

// Takes the message by value and moves it on, so callers can pass a temporary built on the spot.
void announce(Json prefs) { send_p2a("session.prefs", std::move(prefs)); }

// Words after the first are ignored, and no arguments give an empty string, which callers treat as
// "no choice made": "Minimal now" yields "minimal".
std::string first_word_lower(const SlashLine& s) {
  const std::vector<std::string_view> words = strings::split_white_space(s.args);
  return words.empty() ? std::string() : utf8::ascii_lower(words.front());
}

// A layout picked while the size rule holds minimal chrome is the one the
// terminal returns to when it grows.
void choose_layout(model::AppModel& m, ShellLayout layout) {
  m.shell_layout = layout;
  // Only a value already held is replaced. Filling an empty one here would claim that the size
  // rule had switched the layout when it had not.
  if (m.auto_minimal_from) m.auto_minimal_from = layout;
}

// Shared by the commands that name one fixed layout; `source` tells the receiver which command it
// was. The outcome of the write is not reported, and the layout applies to the running session
// either way.
void set_layout(model::AppModel& m, ShellLayout layout, const char* source) {
  choose_layout(m, layout);
  (void)pager_config::persist_shell_layout(layout);
  const std::string word(layout_metrics::layout_word(layout));
  announce(Json{{"shellLayout", word}, {"source", source}});
  m.status = "shell layout → " + word;
}

// Full chrome: the key-hint footer and the strips come back with the layout.
void fullscreen(model::AppModel& m, const SlashLine&) {
  m.minimal = false;
  set_layout(m, ShellLayout::Standard, "/fullscreen");
}

// Changes the layout only; the separate m.minimal flag, which `fullscreen` clears, is left as it
// was.
void minimal(model::AppModel& m, const SlashLine&) { set_layout(m, ShellLayout::Minimal, "/minimal"); }

// Without an argument it steps from minimal to standard to console and back to minimal; with one
// it goes straight to the named layout.
void shell_layout(model::AppModel& m, const SlashLine& s) {
  const std::string mode = first_word_lower(s);
  ShellLayout layout;
  if (mode.empty()) {
    layout = m.shell_layout == ShellLayout::Minimal    ? ShellLayout::Standard
             : m.shell_layout == ShellLayout::Standard ? ShellLayout::Console
                                                       : ShellLayout::Minimal;
  } else if (const auto parsed = layout_metrics::parse_shell_layout(mode)) {
    layout = *parsed;
  } else {
    // An unknown word shows the choices and returns before anything is changed, saved or sent.
    m.status = "shell layout · standard | minimal | console";
    return;
  }
  choose_layout(m, layout);
  const std::string word(layout_metrics::layout_word(layout));
  const std::string shown = std::string(layout_metrics::product_label(layout, m.locale)) + " (" + word + ")";
  m.status = model::t3(m.locale, "界面密度 · " + shown + " · 设置可改", "layout · " + shown + " · change in settings",
                       "レイアウト · " + shown + " · 設定で変更可");
  // Comes after the normal status so that a failure overwrites it. The layout stays in force and
  // is still announced.
  if (const auto r = pager_config::persist_shell_layout(layout); !r.ok)
    m.status = "shell layout set · persist failed: " + r.error;
  announce(Json{{"shellLayout", word}, {"source", "/shell-layout"}});
}

// Does two things: it sets the timeline flag, then opens the jump picker, even after "off". An
// unrecognised word skips the first part, so nothing is saved or sent, but the picker still opens.
void timeline(model::AppModel& m, const SlashLine& s) {
  const std::string word = first_word_lower(s);
  if (word == "on" || word == "off" || word == "toggle" || word.empty()) {
    // "on" gives true and "off" gives false whatever the flag was; "toggle" and no word invert it.
    m.show_timeline = word == "on" || (word != "off" && !m.show_timeline);
    (void)pager_config::persist_show_timeline(m.show_timeline);
    announce(Json{{"showTimeline", m.show_timeline}, {"source", "/timeline"}});
  }
  m.clear_completions();
  m.open_jump_picker();
  // Whether the picker opened is read from the state it leaves behind: the panel screen with the
  // id "jump". Otherwise the status says that there are no turns yet.
  const bool opened = m.screen == Screen::Panel && m.panel.id == "jump";
  if (opened) {
    m.status = m.show_timeline ? "timeline · jump picker · rail hint on" : "timeline · jump picker · rail hint off";
  } else {
    m.status = m.show_timeline ? "timeline on · no turns yet" : "timeline off · no turns yet";
  }
}

// The flag is flipped before the text is chosen, so the status describes the state now in force.
void page_flip(model::AppModel& m, const SlashLine&) {
  m.page_flip_on_send = !m.page_flip_on_send;
  m.status =
      m.page_flip_on_send ? "page flip on · send snaps prompt to top" : "page flip off · send keeps scroll position";
  (void)pager_config::persist_page_flip_on_send(m.page_flip_on_send);
  announce(Json{{"pageFlipOnSend", m.page_flip_on_send}, {"source", "/page-flip"}});
}

void timestamps(model::AppModel& m, const SlashLine&) {
  m.show_timestamps = !m.show_timestamps;
  m.status = m.show_timestamps ? "timestamps on · HH:MM on message rows" : "timestamps off";
  // As with the layout, a failed write replaces the status text but leaves the new setting active.
  if (const auto r = pager_config::persist_show_timestamps(m.show_timestamps); !r.ok)
    m.status = "timestamps toggled · persist failed: " + r.error;
  announce(Json{{"showTimestamps", m.show_timestamps}, {"source", "/timestamps"}});
}

// Turning verbose off always selects "balanced"; the preset that was active before verbose is not
// remembered here.
void verbose(model::AppModel& m, const SlashLine&) {
  const bool on = !m.density_verbose;
  m.apply_density_preset(on ? "verbose" : "balanced");
  // The product's names only: the stored preset word is the engine's.
  m.status = std::string(on ? "verbose on · " : "verbose off · ") + m.density_product_label();
  // The values are read back from the model after the preset was applied, so the message carries
  // what the preset really set.
  announce(Json{{"verbose", m.density_verbose},
                {"compact", m.compact},
                {"densityPreset", m.density_preset},
                {"source", "/verbose"}});
}

void density(model::AppModel& m, const SlashLine&) {
  // The step to the next preset happens in this call, so the label and both flags used below
  // already belong to the new one.
  const std::string word = m.cycle_density_preset();
  m.status = "density · " + m.density_product_label() + " · /density cycles Focused→Reading→Verbose";
  announce(
      Json{{"densityPreset", word}, {"compact", m.compact}, {"verbose", m.density_verbose}, {"source", "/density"}});
}

void compact_mode(model::AppModel& m, const SlashLine&) {
  m.compact = !m.compact;
  // Set when compact is switched off as well as on: either way the value is now the user's own
  // choice.
  m.compact_user_set = true;
  m.status = m.compact ? "compact mode on · denser chrome · less padding" : "compact mode off";
  if (const auto r = pager_config::persist_compact_toggle(m.compact); !r.ok)
    m.status = "compact toggled · persist failed: " + r.error;
  // The preset word is derived from the new flag, "balanced" for on and "verbose" for off, not
  // read from m.density_preset.
  announce(
      Json{{"compact", m.compact}, {"densityPreset", m.compact ? "balanced" : "verbose"}, {"source", "/compact-mode"}});
}

void vim(model::AppModel& m, const SlashLine&) {
  m.vim_mode = !m.vim_mode;
  m.status = m.vim_mode ? "Vim scrollback on · j/k h/l e r" : "Simple scrollback on · arrows · type to prompt";
  (void)pager_config::persist_vim_toggle(m.vim_mode);
  announce(Json{{"vimMode", m.vim_mode}});
}

void multiline(model::AppModel& m, const SlashLine&) {
  m.multiline = !m.multiline;
  // The text passes through key_table::fill because the "on" variant holds the {alt-enter}
  // placeholder.
  m.status =
      key_table::fill(m.multiline ? "multiline on · Enter newline · {alt-enter} send" : "multiline off · Enter send");
  announce(Json{{"multiline", m.multiline}});
}

// One command: all its spellings and the function they share. The words are views, so they must
// refer to text that outlives the table, as string literals do.
struct Command {
  std::vector<std::string_view> words;
  void (*run)(model::AppModel&, const SlashLine&);
};

// Built once, on the first call, and shared after that. A new command needs only an entry here;
// its words should not occur in an earlier entry, because the first match wins.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {{"/fullscreen", "/full"}, fullscreen},
      {{"/minimal"}, minimal},
      {{"/shell-layout", "/shell_layout", "/layout-mode", "/界面密度"}, shell_layout},
      {{"/timeline", "/tl"}, timeline},
      {{"/page-flip", "/page_flip", "/snap-prompt", "/snap_prompt"}, page_flip},
      {{"/timestamps", "/timestamp"}, timestamps},
      {{"/verbose"}, verbose},
      {{"/density", "/journal-density", "/reading-mode"}, density},
      {{"/compact-mode", "/compact_mode", "/layout-compact"}, compact_mode},
      {{"/vim", "/vim-mode"}, vim},
      {{"/multiline", "/ml"}, multiline},
  };
  return table;
}

}  // namespace

// Compares the token exactly, slash and letter case included. False means that no command matched
// and the model is untouched; true means that one ran, even if it rejected its argument, as
// /shell-layout does with an unknown word.
bool run_preference_command(model::AppModel& m, const SlashLine& s) {
  for (const Command& c : commands()) {
    if (std::find(c.words.begin(), c.words.end(), s.token) == c.words.end()) continue;
    c.run(m, s);
    return true;
  }
  return false;
}

}  // namespace preference_commands
