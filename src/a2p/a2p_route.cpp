/*
 * Merges partial engine reports into the model's route and tells the user about switches.
 * apply_route_status copies the old provider and models before it writes, compares against them to
 * tell a switch from a repeat, and fills derived fields after the ones they come from. Flashes are
 * raised along the way, and the chrome is rebuilt once at the end. apply_route_changed handles a
 * switch announcement: it words a notice, adds it to the journal if it is new, and writes provider
 * and model straight into the same route.
 */
#include "a2p/a2p_route.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "journal/journal_format_json.hpp"
#include "model/model.hpp"

namespace a2p_route {
namespace {

using a2p_payload::member;
using a2p_payload::member2;
using a2p_payload::present;
using a2p_payload::present2;
using a2p_payload::text;
using a2p_payload::text2;

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  // Only the bytes a to z change, so the bytes of multibyte UTF-8 characters pass through
  // untouched.
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return utf8::ascii_lower(a) == utf8::ascii_lower(b);
}

// Expects lower-case input, which the caller provides. Words it does not know pass through
// unchanged.
std::string normalize_scheme_track(std::string track) {
  if (track == "self" || track == "third_party" || track == "third-party") return "byok";
  if (track == "official" || track == "official_cloud") return "cloud";
  return track;
}

// Matches upper-case tiers, so the caller runs ascii_upper first. An unknown tier gives the empty
// text, which leaves the combo open to be derived by a later update.
std::string combo_for_path_tier(std::string_view tier) {
  if (tier == "T0") return "solo";
  if (tier == "T1") return "std";
  if (tier == "T2") return "heavy";
  return "";
}

// A present text key replaces its field, a wrong type with the empty text.
void take_text(const Json& p, std::string_view key, std::string& field) {
  if (present(p, key)) field = text(p, key);
}

// A twin text when either key is present, else none.
std::optional<std::string> given_text2(const Json& p, std::string_view camel, std::string_view snake) {
  // Callers must keep "none" apart from an empty text: none leaves the field as it is, while an
  // empty text was sent and overwrites it.
  if (!present2(p, camel, snake)) return std::nullopt;
  return text2(p, camel, snake);
}

// A present count key replaces its field; anything but a non-negative
// integer clears it. Counts beyond 32 bits saturate.
void take_count(const Json& p, std::string_view key, std::optional<std::uint32_t>& field) {
  if (const Json* v = member(p, key)) field = a2p_payload::count_u32(v);
}

// A present token or duration key: a positive integer, else none.
void take_positive(const Json& p, std::string_view key, std::optional<std::uint64_t>& field) {
  if (!present(p, key)) return;
  const auto v = a2p_payload::count(p, key);
  field = v && *v > 0 ? v : std::nullopt;
}

// Goal turns are a text such as "3/10"; a bare count is written in decimal.
std::string goal_turns_text(const Json* v) {
  // v is read without a null test, so callers must pass a member that was found.
  if (v->is_string()) return v->get<std::string>();
  if (const auto n = a2p_payload::count(v)) return std::to_string(*n);
  return "";
}

std::string route_health_message(std::string_view health) {
  if (health == "ok") return "Route health · ok";
  if (health == "warn") return "Route health · warn";
  if (health == "error") return "Route health · ERROR";
  return "Route health · " + std::string(health);
}

// Whether the payload carries a field the chrome shows.
bool shows_in_chrome(const Json& p) {
  // Both spellings of a twin key have to be listed. A chrome field missing here would be stored by
  // apply_route_status without a rebuild to show it.
  for (std::string_view key :
       {"computerUseActive", "computer_use_active", "computerUseChip", "computer_use_chip", "goalStatus", "loopStatus",
        "checkpointKind", "checkpointBlocker", "routeHealth", "workersLine", "workersNeedsInput", "mode", "model"})
    if (present(p, key)) return true;
  return false;
}

}  // namespace

void apply_route_status(model::AppModel& m, const Json& p) {
  model_route::RouteStatus& r = m.route;
  // These copies must be taken before the first write, because r is updated in place and the tests
  // below need the earlier values.
  const std::string old_provider = r.provider;
  const std::string old_profile = r.profile_name;
  const std::string old_model = r.model;
  const std::string old_primary = r.primary_model;
  bool changed = false;

  if (std::string profile = text(p, "profileName"); !profile.empty()) r.profile_name = std::move(profile);

  std::string provider = text(p, "provider");
  // A missing or "custom" provider is replaced by the profile name, which may come from an earlier
  // update. With profileName "lab" and provider "Custom" the provider becomes "lab".
  if (!r.profile_name.empty() && (provider.empty() || utf8::ascii_lower(provider) == "custom"))
    provider = r.profile_name;
  if (!provider.empty()) {
    changed = provider != old_provider;
    r.provider = std::move(provider);
  }
  // The first profile name ever reported is not a switch.
  if (!r.profile_name.empty() && r.profile_name != old_profile && !old_profile.empty()) changed = true;

  std::string primary = text(p, "primaryModel");
  const std::string model_name = primary.empty() ? text(p, "model") : primary;
  if (!model_name.empty()) {
    // A name that equals the old model or the old primary model, whatever its ASCII case, is no
    // switch. A return from another model to the primary one is therefore stored without a flash.
    const bool same =
        same_ignoring_ascii_case(model_name, old_model) || same_ignoring_ascii_case(model_name, old_primary);
    r.model = model_name;
    if (!same) {
      m.flash_route("model", "Model → " + model_name);
      changed = true;
    }
  }

  // Something must have been known before and something must be known now, so the first report
  // after an empty route leaves no anchor in the journal.
  if (changed && (!old_provider.empty() || !old_model.empty()) && (!r.provider.empty() || !r.model.empty()))
    m.push_route_journal_anchor();

  if (std::string line = text(p, "modelsLine"); !line.empty()) {
    r.models_line = std::move(line);
  } else if (r.models_line.empty() && !r.model.empty()) {
    // The model stands in only while the line is empty; a line already held is left for modelsLine
    // to replace.
    r.models_line = r.model;
  }
  if (!primary.empty()) {
    // primary is moved out here, so nothing below may read it. model_name holds its own copy.
    r.primary_model = std::move(primary);
  } else if (r.primary_model.empty() && !r.model.empty()) {
    r.primary_model = r.model;
  }

  take_text(p, "lightModel", r.light_model);
  take_text(p, "planModel", r.plan_model);
  take_text(p, "reviewModel", r.review_model);
  take_text(p, "appVersion", r.app_version);
  take_text(p, "effort", r.effort);
  take_text(p, "difficulty", r.difficulty);
  take_text(p, "speedMode", r.speed_mode);

  // Raised to upper case so that "t1" is stored as "T1" and combo_for_path_tier can recognise it
  // below.
  if (const auto tier = given_text2(p, "pathTier", "path_tier")) r.path_tier = ascii_upper(*tier);
  if (const Json* hops = member2(p, "pathTierHops", "path_tier_hops")) {
    const auto n = a2p_payload::count(hops);
    // The cap is applied before the narrowing cast: 300 becomes 9, whereas the cast alone would
    // wrap it to 44. A value that is no count clears the field.
    r.path_tier_hops =
        n ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 9))) : std::nullopt;
  }
  if (auto reason = given_text2(p, "pathTierReason", "path_tier_reason")) r.path_tier_reason = std::move(*reason);
  if (auto explain = given_text2(p, "pathTierExplain", "path_tier_explain")) r.path_tier_explain = std::move(*explain);
  if (const auto combo = given_text2(p, "comboMode", "combo_mode")) {
    // A sent combo wins, even an empty one. Without the key, a combo is derived from the tier only
    // if none is held: "T2" then gives "heavy".
    r.combo_mode = utf8::ascii_lower(*combo);
  } else if (!r.path_tier.empty() && r.combo_mode.empty()) {
    r.combo_mode = combo_for_path_tier(r.path_tier);
  }

  // Lowered first, because the aliases are matched in lower case: "Official" is stored as "cloud".
  if (const auto track = given_text2(p, "schemeTrack", "scheme_track"))
    r.scheme_track = normalize_scheme_track(utf8::ascii_lower(*track));
  if (auto label = given_text2(p, "schemeTrackLabel", "scheme_track_label")) r.scheme_track_label = std::move(*label);
  if (const auto mcp = given_text2(p, "officialMcp", "official_mcp")) r.official_mcp = utf8::ascii_lower(*mcp);

  // A flag that is present but unreadable counts as false, while an absent one leaves the state
  // alone. The chip below defaults to "mcp" only when no chip key was sent and none is held.
  if (const Json* active = member2(p, "officialMcpActive", "official_mcp_active"))
    r.official_mcp_active = a2p_payload::flag(active).value_or(false);
  if (auto chip = given_text2(p, "officialMcpChip", "official_mcp_chip")) {
    r.official_mcp_chip = std::move(*chip);
  } else if (r.official_mcp_active && r.official_mcp_chip.empty()) {
    r.official_mcp_chip = "mcp";
  }
  if (const Json* active = member2(p, "computerUseActive", "computer_use_active"))
    r.computer_use_active = a2p_payload::flag(active).value_or(false);
  if (auto chip = given_text2(p, "computerUseChip", "computer_use_chip")) {
    r.computer_use_chip = std::move(*chip);
  } else if (r.computer_use_active && r.computer_use_chip.empty()) {
    r.computer_use_chip = "CU";
  }
  if (auto label = given_text2(p, "computerUseLabel", "computer_use_label")) {
    r.computer_use_label = std::move(*label);
  } else if (r.computer_use_active && r.computer_use_label.empty()) {
    r.computer_use_label = "Computer Use active";
  }
  // Must follow the chip and label steps: texts sent along with an inactive state, or held from an
  // active one, are removed here.
  if (!r.computer_use_active) {
    r.computer_use_chip.clear();
    r.computer_use_label.clear();
  }

  take_text(p, "roleEffortSummary", r.role_effort_summary);
  // Unlike effort or speedMode above, an empty value does not clear this field.
  if (std::string tier = text(p, "qualityTier"); !tier.empty()) r.quality_tier = std::move(tier);

  if (std::string mode = text(p, "mode"); !mode.empty()) {
    // Compared before the move below, so a repeated mode stays quiet.
    if (mode != r.mode) m.flash_route("mode", "Mode → " + std::string(theme::Theme::short_mode_label(mode)));
    r.mode = std::move(mode);
  }

  // The snake-case label alone does not announce a tempo.
  if (present(p, "devTempo") || present(p, "dev_tempo") || present(p, "devTempoLabel")) {
    const std::string tempo = text2(p, "devTempo", "dev_tempo");
    const std::string label = text2(p, "devTempoLabel", "dev_tempo_label");
    // Without a tempo the held one is used, so an update that carries just a label changes the
    // label and raises no flash.
    const std::string t = tempo.empty() ? r.dev_tempo : utf8::ascii_lower(tempo);
    bool tempo_changed = false;
    if (!t.empty()) {
      tempo_changed = t != r.dev_tempo;
      r.dev_tempo = t;
    }
    if (!label.empty()) {
      r.dev_tempo_label = label;
    } else if (!r.dev_tempo.empty()) {
      // With no label sent, the tempo word replaces the old label, which may describe the previous
      // tempo. Going from "slow" to devTempo "Fast" stores "fast" as both and flashes "Tempo →
      // fast".
      r.dev_tempo_label = r.dev_tempo;
    }
    if (tempo_changed)
      m.flash_route("mode", "Tempo → " + (r.dev_tempo_label.empty() ? r.dev_tempo : r.dev_tempo_label));
  }

  if (const Json* pct = member(p, "ctxPct")) {
    const auto v = a2p_payload::number(pct);
    // Clamping comes before the cast, since a value outside the byte's range must not be
    // converted. The fraction is cut off: 87.9 is stored as 87, and 130 as 100.
    r.ctx_pct = v ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(std::clamp(*v, 0.0, 100.0))) : std::nullopt;
  }
  // Zero or unreadable sizes keep the last known ones here, whereas take_positive would clear the
  // field.
  if (const auto used = journal_format::json_u64(member(p, "ctxUsed")); used && *used > 0) r.ctx_used = used;
  if (const auto window = journal_format::json_u64(member(p, "ctxWindow")); window && *window > 0)
    r.ctx_window = window;
  if (const auto thinking = a2p_payload::flag(p, "thinking")) r.thinking = *thinking;
  const bool has_input = present(p, "inputTokens");
  const bool has_output = present(p, "outputTokens");
  take_positive(p, "inputTokens", r.input_tokens);
  take_positive(p, "outputTokens", r.output_tokens);
  // Only counts sent in this update are passed on. The route fields may still hold numbers from an
  // earlier report, which must not be handed over as new usage.
  if (has_input || has_output)
    m.absorb_turn_usage(has_input ? r.input_tokens : std::nullopt, has_output ? r.output_tokens : std::nullopt);
  take_positive(p, "durationMs", r.duration_ms);

  take_text(p, "goalStatus", r.goal_status);
  take_text(p, "goalId", r.goal_id);
  take_text(p, "goalObjective", r.goal_objective);
  if (const Json* turns = member(p, "goalTurns")) r.goal_turns = goal_turns_text(turns);
  take_count(p, "goalEvidence", r.goal_evidence);
  take_text(p, "loopStatus", r.loop_status);
  take_text(p, "loopName", r.loop_name);
  take_text(p, "loopId", r.loop_id);
  take_count(p, "loopRuns", r.loop_runs);
  take_count(p, "loopMaxRuns", r.loop_max_runs);
  take_text(p, "checkpointKind", r.checkpoint_kind);
  take_text(p, "checkpointBlocker", r.checkpoint_blocker);
  take_text(p, "checkpointGoalId", r.checkpoint_goal_id);
  if (present(p, "routeHealth")) {
    std::string health = text(p, "routeHealth");
    // The flash is decided against the old value, before it is overwritten. An empty health clears
    // the field silently.
    if (!health.empty() && health != r.route_health) m.flash_route("health", route_health_message(health));
    r.route_health = std::move(health);
  }
  take_text(p, "routeHealthSummary", r.route_health_summary);
  take_text(p, "workersLine", r.workers_line);
  take_count(p, "workersNeedsInput", r.workers_needs_input);
  take_count(p, "workersWorking", r.workers_working);
  take_count(p, "workersDone", r.workers_done);

  // Comes last so that the rebuild sees the whole update. A report with nothing but token counts,
  // for instance, skips it.
  if (shows_in_chrome(p)) m.rebuild_battlefield_chrome();
}

void apply_route_changed(model::AppModel& m, const Json& p) {
  const std::string provider = text(p, "provider");
  const std::string model_name = text(p, "model");
  const std::string session = text(p, "session");
  const std::string summary = text(p, "summary");

  std::string notice;
  if (!summary.empty()) {
    // A summary replaces the wording built from provider, model and session, and gets the prefix
    // unless it already starts with the diamond.
    notice = summary.starts_with("◆") ? summary : "◆ Route · " + summary;
  } else {
    const std::string sess = session.empty() ? std::string() : " · session " + session;
    if (!provider.empty() && !model_name.empty()) {
      // With provider "lab", model "m1" and session "s1" the notice reads "◆ Route · lab · m1 ·
      // session s1".
      notice = "◆ Route · " + provider + " · " + model_name + sess;
    } else if (!provider.empty()) {
      notice = "◆ Route · " + provider + sess;
    } else if (!model_name.empty()) {
      notice = "◆ Route · " + model_name + sess;
    } else {
      notice = "◆ Route · changed";
    }
  }

  const model::BlockList& blocks = m.blocks;
  // The search covers the whole journal, newest block first, so switching back to a route
  // announced earlier adds no second notice.
  const bool known = std::any_of(blocks.rbegin(), blocks.rend(), [&](const model::Block& b) {
    return b.kind == model::BlockKind::System && b.title.starts_with("◆ Route ·") && b.title == notice;
  });
  if (!known) {
    model::Block b;
    b.id = "route-chg-" + std::to_string(m.next_notice_number());
    b.title = std::move(notice);
    b.collapsed = false;
    b.state = 2;
    b.kind = model::BlockKind::System;
    b.tier = 1;
    m.push_block(std::move(b));
  }

  // Done even when the notice was already known. A later route.status with the same model then
  // finds it equal to the old one and does not flash it again.
  if (!provider.empty()) m.route.provider = provider;
  if (!model_name.empty()) {
    m.route.model = model_name;
    m.flash_route("model", "Model → " + model_name);
  }
}

}  // namespace a2p_route
