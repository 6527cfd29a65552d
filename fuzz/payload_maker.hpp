/*
 * Turns fuzzer bytes into JSON payloads by recursive descent. Choices of member name, value kind,
 * length and number are draws from one FuzzedDataProvider, which the caller keeps drawing from
 * between payloads, so the same input bytes rebuild the same sequence of payloads. Objects and
 * arrays call back into the value builder with a depth that shrinks at each level, and strings
 * come from fixed tables or from assembled text. Adding, removing or reordering a draw changes
 * what saved inputs decode to.
 */
#pragma once
// Payloads of any shape for agent events, for the fuzz targets: member names
// and values the engine really sends, a few shared ids so that events meet
// the blocks of earlier ones, and text with the characters that trip text
// handling up.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_payload {

using json = nlohmann::json;

// Payload keys and values the engine sends, used both as member names and
// as string values.
inline constexpr std::string_view kWords = R"(
Actions Active Agent All Bash Blocked Build Cancel Changes Commands Compacting Completion Console Continue
Create Decline Details Doctor Done Edit Empty Enter Err Error Extensions Failed Fetch Grep Idle Image
Incomplete Interrupted Key Latest Left Local Minimal Needs Next None Number Ok Other Permission Present Queued
Quit Quorle Read Ready Recap Responding Restoring Resumed Route Run Running Search Self Send Settings Skill
Some Space Stalled Standard Tab Task Tasks Thinking Thought Todo Todos Traceback Unverified Update Verify
Version Warning Working Workspace Write Yes __turn_progress__ a2p ab ablation aborted absorb accept
acceptEdits accepted account accountHint accountLoggedIn accountLoggedInHint action activate active add added
additions agent agentCompletions agentId agentMessage agents agentsFinished alias allow allowed alpha always
alwaysAllowHint am and animation answer answers anyOf api api_error api_rate_limit apikey apiurl appVersion
approve armed array as ask assistant async attach attachedId attaching attachments attention authentication
auto autonomous available await back background balanced baseurl bash beta bg bind blob block blockId blocked
blocker blockers bold boolean boot both branch branches break bridge btw budget build builtin busy byok
bypassPermissions caller cancel canceled cancelled case catch cd chan changeCount changeItems changed
changelog changelogHint changes check checking checkpoint checkpointBlocker checkpointGoalId checkpointKind
checks class clear cli close cloud cmd code color comboChrome command commands comment comments commit compact
compactUserSet compacting compatNote compgen complete completed compos compose composition conclusion config
confirm console console_mode const contains content context context_overflow continue coproc copy cost costUsd
counts cpp crashed credential cs css ctx ctxPct ctxUsed ctxWindow current cursor custom cwd cycle cycle_prev
dark dashboard dashboardHint dashboard_ctrl_x dashboard_dispatch dashboard_open dashboard_peek
dashboard_peek_bg dashboard_peek_worker dashboard_x decision declare decline def default defer degraded delete
deleted deletions delta denied dense denser densityLine densityPreset deny description detail details dev diff
dim_accent dir direction dirs disabled discovery dismissed disown dispatch display displayName dist do doctor
done dontAsk durable durationMs eacces echo econnreset edit editCount editValue edit_value effort elif else
email empty en enable enoent enterHintReady enterHintSetup enum enumNames eperm error error_during_execution
esac eval evidence evidenceMode exec exit expandDefault export extends extensions fail failed failureKind
failureReason false fatal fc feedback fg fi file filePath file_not_read file_path files filter final find
firstPrompt fish fix flush fn foldPriorFail folder footer for force force_verify foreground_task foreign
format fps fr from full func function getopts gif glob go goal goalEvidence goalId goalObjective goalStatus
goalTurns goals grep group hard_reject hasPlan hash header headline health heavy hello help hint history hold
home homeQuestion homeQuestionSetup homeTitle honesty honestyAllowSuccess honestyClaimed honestyGuidance
honestyStatus hooks hostId host_attach host_cycle host_dispatch host_roster host_stop hs_idle_fold hs_primary
html i18n id ide idle idle_fold if images impl import importReason import_foreign_session importable imux in
incomplete info infoRows infrastructure infrastructure_fail inherit init inline input inputTokens inspect
installing integer interface interrupt interrupte interrupted is items ja java jobs journal journalSummary jpg
js json jsx jump kB key keybindings keys kill killable killed kind kt label langHint langTitle language
languageHint lastActivity latestVersion launched laziness lead ledger let level light lightModel line lineEnd
lineStart lines linesAdded linesRemoved list listed local locale loggedIn login logout loop loopId loopMaxRuns
loopName loopRuns loopStatus loops mapfile match maxItems maxLength maximum maybe mcp md mediaType medium
memory menu message min minItems minLength minimal minimum mobile mod mode model modelsLine monitor more ms
multiSelect multiline mut name nav need needLanguage needsYou needs_input new newSession newSessionHint
new_session next next_safe_boundary no node_modules none normal not note notebook_path notice now npm null
numTurns number off official officialHint officialLabel officialReady official_cloud ok on once oneOf open
openProject openProjectHint open_project optional options or oscura other outcome output outputBytes
outputLines outputTokens p2a package pageFlipOnSend pager palette panel panelId panic parallel pass passed
passes paste pastes path pathTier pattern pause paused payload peek peekLines pending permission permissions
personas phase php pinned plan planId planning plugin plugins pm png popd powershell preview primary
primaryModel printf profileName progressDone progressTotal progress_bar project projectPath projects
promoted_bg prompt promptId properties proved provider ps1 pub pushd pwd py python quantity query question
questions queue queued quit quitHint quorle rate_limit raw rb read reading readonly ready reason recommend
recoveryActions rejected remaining rename repair reply requestId requestedSchema required respond
responseAction restor restored resumable resume resumeHint retro retrospective return review reviewGateLine
revise rewind route routeOfficial routeOfficialHint routeThird routeThirdHint routeTrack route_official
route_third rowId rows rs run runId running sameModelReviewWarn sandbox scheduled script scss search
searchText searched secret select selectedIndex self send send_now_ctrl_enter send_now_double_enter serverName
server_error session sessionId sessions set set_locale settings setup setupBanner setupSection sh shell
shellLayout shift shortcuts showTimeline showTimestamps sign_in silent_first silent_first_token skill skills
skip skipHome skipProjectPick skip_project_pick skipped slash soft solo source sourceFilter spawn sql
stagnation stall stalled standard start starting static stats status statusLabel statusline std step stepCount
step_down step_up stopped stream streaming string struct subagents subtitle success summary supervisor swift
switch synthetic system tab_progress tag target task taskId taskPacketWrapped tasks team teams terminal
terminalState test tests testsFailed testsPassed text theme then think thinking thinkingMs thirdPartyHint
thirdPartyLabel thirdPartyReady third_party this throw tier time timeline timeout times tip title title_bar
title_spinner tl tmux todo todoCount todo_write todos toggle token tokens tokyonight toml tool toolCallId
toolCount toolFailed toolName tools total totalTokens total_tokens track trackpad trait trap true trustedOps
try ts tsx turn turnLabel turns txt type typed typeset ui ulimit ultrareview umask unauthorized undefined
unknown unset until unverified updateStatus updatedAt updatedInput upstream uri url usage use value var
verbose verdictLine verification verify verifyStatus verifySummary version vi vim vimMode voice wait waiting
wallClockLabel warn wave_rows webp wheel when while with wizard work workSection worker workers workersDone
workersLine workersNeedsInput workersWorking working worktree worktreeHint worktreePath write writing yaml yes
yield yolo you zh zsh
)";

// A few ids, so that events meet the blocks of earlier ones.
inline constexpr std::string_view kIds[] = {"",
                                            "a",
                                            "b",
                                            "t1",
                                            "asst-1",
                                            "think-1",
                                            "__turn_progress__",
                                            "sys-0",
                                            "api-fail-turn",
                                            "needs-input-1",
                                            "stall-heartbeat",
                                            "user:p1",
                                            "r1"};

// Pieces of text with the characters that trip text handling up.
inline constexpr std::string_view kPieces[] = {"x",    " ",  "\n", "\r\n",     "\t",         "·",     "…",
                                               "中文", "é",  "😀",  "\x1b[31m", "◆ Route · ", "1/3",   "—",
                                               "`",    "**", "#",  "  ",       "\u00a0",     "\u200b"};

// The views point into kWords, which has static storage, so they stay valid for the whole run and
// no word is copied. The split happens on the first call only; later calls return the same vector.
inline const std::vector<std::string_view>& words() {
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> out;
    std::string_view rest = kWords;
    while (!rest.empty()) {
      // A last word with no separator after it makes the search return npos, which the minimum
      // turns into the rest of the text.
      const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
      // A separator at the very front gives an empty word, which is dropped. The table opens with
      // a line break, so the first pass finds end 0 and adds nothing; the next finds "Actions"
      // with end 7.
      if (end > 0) out.push_back(rest.substr(0, end));
      // Drops the word together with its separator: 8 characters for "Actions ". Without the extra
      // one the separator would stay in front and the loop would not end. The minimum keeps the
      // count within the view, as removing more than its size is undefined.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return out;
  }();
  return all;
}

// Holds no state but the provider, so one maker can build many payloads in a row. Once the bytes
// run out, each ranged draw returns its lower bound: counts become 0, objects and texts come out
// empty, and a value becomes null, so building ends by itself.
class PayloadMaker {
 public:
  explicit PayloadMaker(FuzzedDataProvider& in) : in_(in) {}

  // Takes arrays and vectors alike through std::size. The list must not be empty: size minus one
  // would wrap round to a huge upper bound and the index would run past the end.
  template <typename List>
  std::string_view pick(const List& list) {
    return list[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(list) - 1)];
  }

  std::string_view word() { return pick(words()); }

  // Draws up to six members. A repeated key overwrites the earlier member, so the result can hold
  // fewer than were drawn. The depth is passed on unchanged, as it is the value builder that
  // lowers it: object(3) can nest four containers, itself included, before only scalars remain.
  json object(int depth) {
    json out = json::object();
    const int n = in_.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < n; ++i) {
      // About one key in sixteen is free text, possibly empty, so that names outside the word
      // table occur too. The word is copied into a string because both branches need one type.
      const std::string key(in_.ConsumeIntegralInRange(0, 15) == 0 ? text() : std::string(word()));
      // Matches "id" and names such as "taskId" or "toolCallId", but not a bare "Id", which the
      // size test excludes.
      const bool id_like = key == "id" || (key.size() > 2 && key.ends_with("Id"));
      // The extra bool is drawn only for id-like keys. When it is true the member gets a shared
      // id; otherwise it gets an ordinary value, so ids of the wrong type, such as null or an
      // array, are covered as well.
      out[key] = id_like && in_.ConsumeBool() ? json(std::string(pick(kIds))) : value(depth);
    }
    return out;
  }

  // The upper bound of the draw is what ends the recursion: at depth 0 only cases 0 to 7 can be
  // chosen, and none of them nests. A new scalar case must therefore stay below the container
  // cases, with both bounds moved to match.
  json value(int depth) {
    switch (in_.ConsumeIntegralInRange(0, depth > 0 ? 10 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return in_.ConsumeBool();
      case 2:
        // Small numbers around zero, with a few negatives, suit members used as counts, indexes or
        // percentages.
        return in_.ConsumeIntegralInRange<std::int64_t>(-2, 300);
      case 3:
        // Full 64-bit range. The unsigned branch can exceed what a signed 64-bit integer holds,
        // and the signed one reaches its minimum, so conversions to narrower types are exercised.
        return in_.ConsumeBool() ? json(in_.ConsumeIntegral<std::uint64_t>())
                                 : json(in_.ConsumeIntegral<std::int64_t>());
      case 4:
        // The bounds keep the result finite; JSON has no spelling for NaN or infinity.
        return in_.ConsumeFloatingPointInRange<double>(-1e9, 1e9);
      case 5:
        return std::string(word());
      case 6:
        return std::string(pick(kIds));
      case 7:
        return text();
      case 8: {
        json out = json::array();
        const int n = in_.ConsumeIntegralInRange(0, 4);
        // Elements get one level less, so an array made at depth 1 holds scalars only.
        for (int i = 0; i < n; ++i) out.push_back(value(depth - 1));
        return out;
      }
      // Catches 9 and 10, which gives objects two of the eleven choices and arrays one.
      default:
        return object(depth - 1);
    }
  }

  // Valid UTF-8, as every parsed payload is.
  std::string text() {
    // Joins up to eight parts, each valid UTF-8 by itself, so the joined text is valid too. This
    // matters to the model checks: broken text found there was cut by the model and did not arrive
    // broken.
    std::string out;
    const int n = in_.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < n; ++i) {
      switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0:
          out += word();
          break;
        case 1:
          // Pieces are added whole, so a multi-byte character is not split here.
          out += pick(kPieces);
          break;
        case 2:
          // A run of up to 300 letters without a break gives wrapping and truncation something to
          // work on; eight such parts make 2,400 bytes.
          out.append(in_.ConsumeIntegralInRange<std::size_t>(0, 300), 'w');
          break;
        default:
          // Raw bytes keep ASCII, control characters and NUL included, and turn the rest into '?':
          // 41 E4 00 becomes 'A', '?', NUL. The cast is needed because char may be signed, where
          // E4 would be negative and pass the comparison. Fewer bytes than asked for may come back
          // near the end of the input.
          for (char c : in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange(0, 8)))
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
      }
    }
    return out;
  }

 private:
  // Borrowed, so the provider must outlive the maker. Being a reference, it shares its position
  // with the caller, and no bytes are used twice.
  FuzzedDataProvider& in_;
};

}  // namespace fuzz_payload
