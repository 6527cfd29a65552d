// Composer route chips: the profile and models, tempo, effort, track and
// permission mode that the next prompt goes out with.

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"

namespace session_chrome {
namespace {

using termui::Span;
using termui::Style;

// Measures terminal columns, not bytes, so multi-byte text is judged by the room it takes on
// screen.
bool fits(std::string_view s, std::size_t cols) { return selection::str_display_width(s) <= cols; }

// The separator goes in only once there is text before it: "a" and "b" give "a · b", and a single
// part comes back unchanged.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

// The route's own review model counts only when a main model is known and the two differ, ignoring
// ASCII case. Otherwise the models line is searched piece by piece for an "eye:" or "review:"
// prefix: "a · eye:b" yields "b". A name found that way is not compared with the main model.
std::optional<std::string> review_model(const model_route::RouteStatus& r, std::string_view main_model) {
  const std::string_view rv = utf8::trim(r.review_model);
  if (!rv.empty() && !main_model.empty() && utf8::ascii_lower(rv) != utf8::ascii_lower(main_model))
    return std::string(rv);
  std::string_view line = r.models_line;
  while (true) {
    const std::size_t at = line.find(" · ");
    // On the last piece the separator is not found, and substr with npos takes the whole rest.
    const std::string_view piece = utf8::trim(line.substr(0, at));
    for (std::string_view prefix : {"eye:", "review:"}) {
      if (piece.starts_with(prefix)) return std::string(piece.substr(prefix.size()));
    }
    if (at == std::string_view::npos) return std::nullopt;
    // Three bytes cover the leading space and the two-byte dot; the closing space stays behind and
    // the trim drops it on the next pass.
    line.remove_prefix(at + 3);
  }
}

// Builds the profile, main model and review model into one label within a column limit set by the
// screen width, or returns nothing when the route names none of them.
std::optional<std::string> combo_label(const model::AppModel& m, std::string_view fallback) {
  const model_route::RouteStatus& r = m.route;
  // The limit grows in steps: a 47-column screen allows 8 columns, 59 allows 10, 80 allows 32, 119
  // allows 48, and 120 or more allows 60.
  const std::size_t cb = m.width < 48 ? 8 : m.width < 60 ? 10 : m.width < 90 ? 32 : m.width < 120 ? 48 : 60;

  std::optional<std::string> profile;
  if (const std::string_view p = utf8::trim(r.profile_name); !p.empty()) {
    // Without a profile name, an official or cloud track label stands in for it.
    // composer_route_chips later drops the separate track chip if this label already shows it.
    profile = std::string(p);
  } else if (const std::string_view track = utf8::trim(r.scheme_track_label); strings::contains(track, "官") ||
                                                                              utf8::ascii_lower(track) == "official" ||
                                                                              utf8::ascii_lower(track) == "cloud") {
    profile = std::string(track);
  }
  std::optional<std::string> main_model;
  // The first candidate that is not blank wins, so the caller's fallback is used only when the
  // route names no model itself.
  for (std::string_view candidate : {std::string_view(r.primary_model), std::string_view(r.model), fallback}) {
    if (const std::string_view c = utf8::trim(candidate); !c.empty()) {
      main_model = std::string(c);
      break;
    }
  }
  const std::optional<std::string> rv = review_model(r, main_model.value_or(""));

  // With neither name known, the raw models line is better than no label, cut to the limit.
  if (!profile && !main_model) {
    if (const std::string_view line = utf8::trim(r.models_line); !line.empty())
      return selection::truncate_to_display_width(line, cb);
  }
  std::vector<std::string> parts;
  if (profile) parts.push_back(short_model_token(*profile, 14));
  if (main_model) parts.push_back(short_model_token(*main_model, 18));
  if (parts.empty() && !rv) return std::nullopt;
  if (rv) {
    // The review model is shown whole or not at all. At their longest the three parts take 14 + 3
    // + 18 + 3 + 4 + 12 = 54 columns, which fits a limit of 60 but not 48; then only profile and
    // main model remain.
    std::vector<std::string> with_review = parts;
    with_review.push_back("eye:" + short_model_token(*rv, 12));
    std::string candidate = joined(with_review);
    if (fits(candidate, cb)) return candidate;
  }
  std::string label = selection::truncate_to_display_width(joined(parts), cb);
  if (label.empty()) return std::nullopt;
  return label;
}

}  // namespace

// Prefers the end of a long name, where the parts that tell models apart tend to be. With a budget
// of 18, "vendor/some-long-model-pro" is 26 columns wide and becomes "model-pro". The two last
// pieces are joined with "-" whichever separator stood between them; if even they are too wide,
// the name is cut to the budget instead.
std::string short_model_token(std::string_view name, std::size_t budget) {
  const std::string_view trimmed = utf8::trim(name);
  if (trimmed.empty()) return "";
  if (fits(trimmed, budget)) return std::string(trimmed);
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  // The index runs one past the end so that the last piece is closed too; the size test must stay
  // first, before the character is read.
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i == trimmed.size() || trimmed[i] == '-' || trimmed[i] == '/' || trimmed[i] == '_') {
      // Doubled or leading separators would give empty pieces, which are skipped.
      if (i > from) pieces.push_back(trimmed.substr(from, i - from));
      from = i + 1;
    }
  }
  if (pieces.size() >= 2) {
    std::string tail = std::string(pieces[pieces.size() - 2]) + "-" + std::string(pieces.back());
    if (fits(tail, budget)) return tail;
  }
  return selection::truncate_to_display_width(trimmed, budget);
}

// The kind string of each chip is what composer_route_title compares with the hovered target's
// action, so renaming one here breaks its hover style. The mode chip is always added; the others
// depend on the route.
std::vector<ComposerRouteChip> composer_route_chips(const model::AppModel& m, std::string_view fallback_model) {
  const theme::Theme t = theme::theme();
  const model_route::RouteStatus& r = m.route;
  const Style base = Style{}.with_bg(t.slot(0));
  std::vector<ComposerRouteChip> chips;

  if (std::optional<std::string> combo = combo_label(m, fallback_model))
    chips.push_back({std::move(*combo), base.with_fg(t.slot(11)), "combo"});

  const std::string tempo = utf8::ascii_lower(utf8::trim(r.dev_tempo));
  const bool easy = strings::equals_any(tempo, {"vibe", "fast", "light"});
  const bool strict = strings::equals_any(tempo, {"ship", "strict", "deliver"});
  // A tempo outside the two groups gets no chip.
  if (easy || strict) {
    const std::string_view label_src = utf8::trim(r.dev_tempo_label);
    const std::string source = label_src.empty() ? tempo : std::string(label_src);
    Style style = base.with_fg(t.slot(strict ? 13 : 12));
    if (strict) style = style.bold();
    // The "@" is added only when the source lacks it, so "vibe" and "@vibe" both show as "@vibe".
    chips.push_back({source.starts_with('@') ? source : "@" + source, style, "tempo"});
  }

  const std::string effort = utf8::ascii_lower(utf8::trim(r.effort));
  std::string effort_label;
  if (effort == "low") effort_label = "@low";
  if (effort == "med" || effort == "medium") effort_label = "@med";
  if (effort == "max") effort_label = "@max";
  if (effort == "high") effort_label = "@high";
  if (effort == "xhigh" || effort == "x-high" || effort == "x_high") effort_label = "@xhigh";
  if (effort == "ultra") effort_label = "@ultra";
  // An unknown effort left the label empty and shows nothing.
  if (!effort_label.empty()) chips.push_back({effort_label, base.with_fg(t.slot(11)), "effort"});

  std::string track(utf8::trim(r.scheme_track_label));
  if (track.empty()) {
    const std::string word = utf8::ascii_lower(utf8::trim(r.scheme_track));
    if (strings::equals_any(word, {"byok", "self", "third_party", "third-party"})) track = "byok";
    if (strings::equals_any(word, {"cloud", "official", "official_cloud"})) track = "cloud";
  }
  // When there is a combo it is the front chip, and it may already carry the track as its profile;
  // the test keeps the word from appearing twice.
  if (!track.empty() && (chips.empty() || !strings::contains(chips.front().label, track)))
    chips.push_back({track, base.with_fg(t.slot(8)), "track"});

  // Unlike tempo and effort, the mode is compared exactly, with no trimming or lowercasing. A name
  // outside the lists keeps the default colour.
  const std::string_view mode = r.mode;
  Style mode_style = base.with_fg(t.slot(7));
  if (mode == "plan") mode_style = base.with_fg(t.slot(13));
  if (strings::equals_any(mode, {"yolo", "dontAsk", "always-approve", "bypassPermissions"}))
    mode_style = base.with_fg(t.slot(13)).bold();
  if (strings::equals_any(mode, {"auto", "auto-local", "trustedOps", "acceptEdits"}))
    mode_style = base.with_fg(t.slot(12));
  chips.push_back({std::string(theme::Theme::short_mode_label(mode)), mode_style, "mode"});
  return chips;
}

termui::Line composer_route_title(const model::AppModel& m, std::string_view fallback_model) {
  const theme::Theme t = theme::theme();
  const Style edge = Style{}.with_bg(t.slot(0));
  termui::Line line;
  line.push(Span(" ", edge));
  bool first = true;
  // The chips are taken by mutable reference because their labels are moved into the line.
  for (ComposerRouteChip& chip : composer_route_chips(m, fallback_model)) {
    if (!first) line.push(Span(" ", Style{}.with_fg(t.slot(8))));
    first = false;
    Style style = chip.style;
    if (m.hovered_target && m.hovered_target->kind == clickable::ClickTargetKind::TextChip &&
        m.hovered_target->action == chip.kind)
      style = style.bold().underlined();
    line.push(Span(std::move(chip.label), style));
  }
  if (m.density_verbose) line.push(Span(" · verbose", Style{}.with_fg(t.slot(8))));
  line.push(Span(" ", edge));
  return line.aligned(termui::Alignment::Right);
}

}  // namespace session_chrome
