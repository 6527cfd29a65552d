/*
 * Pins the wording, order and styling of the composer's route chips. The chip tests set route
 * fields and a terminal width on a fixture model, then read the returned vector as one kind=label
 * string. The title test takes the same kind of model one step further, into a right-aligned line
 * that is painted, so spacing and hover styling can be checked column by column. Colours are
 * compared with theme slots, except in the painted snapshot, which spells them out.
 */
#include <gtest/gtest.h>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

namespace {

using session_chrome::ComposerRouteChip;

// Joins the chips in vector order, so one string comparison catches a missing, extra or reordered
// chip as well as a wrong label.
std::string chip_labels(const std::vector<ComposerRouteChip>& chips) {
  std::string out;
  for (const ComposerRouteChip& c : chips) out += (out.empty() ? "" : "|") + c.kind + "=" + c.label;
  return out;
}

// A name that fits is only trimmed. A longer one keeps the whole tail pieces that fit: at 14,
// "2025-turbo" takes 10 columns and "coder-" would make it 16. At 8 the name is cut to seven
// characters and an ellipsis, although "turbo" alone would fit. Slash and underscore split pieces
// too, which are rejoined with a hyphen.
TEST(ShortModelToken, KeepsTheTailPiecesOrCuts) {
  struct Case {
    const char* name;
    std::size_t budget;
    const char* token;
  } cases[] = {
      {"  acmeai-coder-2025-turbo ", 30, "acmeai-coder-2025-turbo"},
      {"acmeai-coder-2025-turbo", 14, "2025-turbo"},
      {"acmeai-coder-2025-turbo", 8, "acmeai-…"},
      {"vendor/model_v2", 9, "model-v2"},
      {"   ", 9, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(session_chrome::short_model_token(c.name, c.budget), c.token) << c.name;
}

TEST(ComposerRouteChips, ComboLabelByTerminalWidth) {
  model::AppModel m = frozen_model();
  m.route.profile_name = "work";
  m.route.primary_model = "m1";
  m.route.model = "m1";
  m.route.review_model = "m2";
  struct Case {
    std::uint16_t width;
    const char* combo;
  } cases[] = {{100, "work · m1 · eye:m2"}, {50, "work · m1"}, {40, "work · …"}};
  // At 50 columns the review model is dropped; at 40 even "work · m1", 9 columns, is one too wide
  // and ends as 8 columns with the ellipsis.
  for (const Case& c : cases) {
    m.width = c.width;
    EXPECT_EQ(session_chrome::composer_route_chips(m, "").front().label, c.combo) << c.width;
  }

  // A review model equal but for case is ignored; an "eye:" entry serves instead.
  m.width = 100;
  m.route.review_model = "M1";
  m.route.models_line = "m1 · eye:gazer";
  EXPECT_EQ(session_chrome::composer_route_chips(m, "").front().label, "work · m1 · eye:gazer");

  // Nothing but a models line: the line itself, cut to the budget.
  model::AppModel bare = frozen_model();
  bare.width = 50;
  bare.route.models_line = "alpha-model · beta-model";
  EXPECT_EQ(chip_labels(session_chrome::composer_route_chips(bare, "")), "combo=alpha-mod…|mode=normal");
  // The fallback model counts as the main model.
  bare.route.models_line.clear();
  EXPECT_EQ(chip_labels(session_chrome::composer_route_chips(bare, "fallback")), "combo=fallback|mode=normal");
}

TEST(ComposerRouteChips, TempoEffortTrackAndModeChips) {
  const theme::Theme t = theme::theme();
  model::AppModel m = frozen_model();
  m.width = 100;
  m.route.dev_tempo = "ship";
  m.route.effort = "X-High";
  m.route.scheme_track = "third-party";
  m.route.mode = "bypassPermissions";
  // No profile, model or track label is set, so there is no combo chip and the tempo chip comes
  // first; the indexes below rely on that.
  auto chips = session_chrome::composer_route_chips(m, "");
  EXPECT_EQ(chip_labels(chips), "tempo=@ship|effort=@xhigh|track=byok|mode=always-approve");
  EXPECT_EQ(chips[0].style, termui::Style{}.with_bg(t.slot(0)).with_fg(t.slot(13)).bold());
  EXPECT_EQ(chips[1].style.fg, t.slot(11));
  EXPECT_EQ(chips[2].style.fg, t.slot(8));
  EXPECT_EQ(chips[3].style, termui::Style{}.with_bg(t.slot(0)).with_fg(t.slot(13)).bold());

  m.route.dev_tempo = "vibe";
  m.route.dev_tempo_label = "@chill";
  // An effort of "auto" makes no chip, which leaves the mode chip at index 2.
  m.route.effort = "auto";
  m.route.scheme_track.clear();
  m.route.scheme_track_label = "官方 Cloud";
  m.route.mode = "somethingNew";
  chips = session_chrome::composer_route_chips(m, "");
  // The track label became the combo source, so no track chip repeats it.
  EXPECT_EQ(chip_labels(chips), "combo=官方 Cloud|tempo=@chill|mode=custom");
  EXPECT_EQ(chips[1].style.fg, t.slot(12));
  EXPECT_EQ(chips[2].style.fg, t.slot(7));
  m.route.mode = "plan";
  EXPECT_EQ(session_chrome::composer_route_chips(m, "").back().style.fg, t.slot(13));
  m.route.mode = "acceptEdits";
  EXPECT_EQ(session_chrome::composer_route_chips(m, "").back().style.fg, t.slot(12));
}

TEST(ComposerRouteTitle, SpacedChipsHoverAndVerbose) {
  model::AppModel m = frozen_model();
  m.width = 100;
  m.route.profile_name = "work";
  m.route.effort = "low";
  // The hover target names the chip's kind, not its label "@low".
  m.hovered_target = clickable::ClickTarget{clickable::ClickTargetKind::TextChip, "effort"};
  m.density_verbose = true;
  const termui::Line title = session_chrome::composer_route_title(m, "");
  EXPECT_EQ(title.text(), " work @low normal · verbose ");
  EXPECT_EQ(title.alignment, termui::Alignment::Right);
  const PaintSnapshot s = paint_lines({title}, 28);
  EXPECT_EQ(s.styles,
            "0: 0-0 bg=#121214; 1-4 fg=#9d7cd8 bg=#121214; 5-5 fg=#525252; 6-9 fg=#9d7cd8 bg=#121214 bold underlined; "
            "10-10 fg=#525252; 11-16 fg=#767676 bg=#121214; 17-26 fg=#525252; 27-27 bg=#121214\n");
}

}  // namespace
