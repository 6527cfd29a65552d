#pragma once
// The interface state: one record owned by the interface thread (or the
// headless journal). Every handler and painter reads or changes it through
// its methods and free functions that take it by reference; there is no
// lock, no dirty flag and no change notification.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "a2p/model_outcome.hpp"
#include "base/json_value.hpp"
#include "base/time_source.hpp"
#include "home/model_home.hpp"
#include "home/project_pick.hpp"
#include "input/clickable.hpp"
#include "input/request_focus.hpp"
#include "input/scroll_input.hpp"
#include "input/selection.hpp"
#include "journal/journal_memo.hpp"
#include "journal/journal_walk_key.hpp"
#include "journal/model_esc_rewind.hpp"
#include "model/block.hpp"
#include "model/locale.hpp"
#include "model/model_panel.hpp"
#include "model/model_route.hpp"
#include "permission/choice_row.hpp"
#include "permission/permission.hpp"
#include "permission/plan_workbench.hpp"
#include "permission/text_view.hpp"
#include "permission/url_request.hpp"
#include "prompt/model_prompt.hpp"
#include "render/animation.hpp"
#include "render/journal_wrap.hpp"
#include "screen/layout_metrics.hpp"
#include "screen/model_turn.hpp"
#include "scrollback/content.hpp"
#include "scrollback/row_cache.hpp"
#include "slash/complete.hpp"
#include "tasks/bg_task_rows.hpp"
#include "tasks/model_tasks.hpp"
#include "termui/events.hpp"
#include "termui/rect.hpp"

namespace child_process {
class Job;
}

// Which full screen is shown.
// Whether an engine is there to answer: waiting for its "hello" (for a
// few seconds, then missing), greeted, or gone after its stream ended.
enum class EnginePresence : std::uint8_t { Waiting, Missing, Connected, Gone };

enum class Screen : std::uint8_t {
  Language = 0,
  Home = 1,
  ResumePicker = 2,
  ProjectPick = 3,
  Session = 4,
  Changelog = 5,
  Panel = 6,  // full-screen panel, command palette, shortcuts and jump pickers
  Viewer = 7,
};

namespace model {

using Instant = time_source::Instant;
using WallTime = time_source::WallTime;

// A second quit chord within this span quits; its status lasts as long.
inline constexpr std::chrono::seconds kQuitArm{1};
inline constexpr std::string_view kQuitAgain = "Ctrl+Q again to quit";
inline constexpr std::string_view kQuitAgainEditor = "Ctrl+D again to quit";

// Next prompt id number ("pager-" pid "-" n); starts at 1.
extern std::atomic<std::uint64_t> PROMPT_ID_SEQ;
// Whether the terminal currently reports mouse events.
extern std::atomic<bool> MOUSE_CAPTURE_ACTIVE;

// A cell rectangle recorded by the last frame for mouse hits.
using Rect = termui::Rect;

// An image attached to the draft, named there by token().
struct PendingImage {
  std::string path;
  std::uint32_t n = 0;

  // "[Image #" n "]"
  std::string token() const;

  friend bool operator==(const PendingImage&, const PendingImage&) = default;
};

// One entry of the resume picker.
// Where the block viewer's last find landed: the line, its place among the
// lines that hold the search text (from 1) and their number, 0 when none
// does; counted in a text of `text_size` bytes.
struct ViewerFind {
  std::size_t line = 0;
  std::size_t rank = 0;
  std::size_t total = 0;
  std::size_t text_size = 0;

  friend bool operator==(const ViewerFind&, const ViewerFind&) = default;
};

struct ResumeItem {
  std::string id;
  std::string title;
  std::string preview;
  std::string when;
  std::string source;  // "quorle" (or empty) for the user's own sessions
  std::string ctx;
  std::string path;
  std::string search_text;
  std::string project;
  bool resumable = false;
  bool importable = false;

  friend bool operator==(const ResumeItem&, const ResumeItem&) = default;
};

// One hosted session of "host.roster".
struct HostRosterRow {
  std::string host_id;
  std::string session_id;
  std::string title;
  std::string kind;
  std::string phase;
  std::string peek;
  std::vector<std::string> peek_lines;
  bool pinned = false;
  bool killable = false;

  friend bool operator==(const HostRosterRow&, const HostRosterRow&) = default;
};

// A send held back while clipboard-image probes run.
enum class ParkedSend : std::uint8_t { Submit = 0, SendNow = 1, None = 2 };

// Character ranges [start, end) of every "[Image #N]" token, in order.
std::vector<std::pair<std::size_t, std::size_t>> image_token_char_ranges(std::string_view text);

// Whether an entry of `source` passes the resume picker's source filter.
bool resume_source_matches_filter(std::string_view filter, std::string_view source);

struct AppModel {
  AppModel();

  // --- Clock and run mode --------------------------------------------------
  time_source::Clock clock;  // every "now" of the model's operations
  bool headless = false;     // the headless journal: no child processes

  // --- Route (the engine's route status) -----------------------------------
  model_route::RouteStatus route;

  // --- Journal: blocks, selection, scrolling, folding ----------------------
  BlockList blocks;  // oldest first; at most 1,000 after push_block
  std::size_t selected = 0;
  bool follow_tail = true;
  std::uint16_t journal_scroll = 0;                            // rows up from the tail
  bool journal_focus = false;                                  // false: the prompt dock has the keys
  std::unordered_map<std::string, WallTime> block_first_seen;  // dropped when the block is pruned
  std::vector<std::string> chrome_lines;
  std::vector<std::string> overview_lines;  // engine overview, then replaced toasts
  std::unordered_set<std::string> expanded_blocks;
  std::unordered_set<std::string> expanded_groups;
  std::optional<std::string> page_flip_pin;  // user block id
  std::optional<std::size_t> pinned_top;     // wrapped row shown at the top
  // The next frame shows this block from its first row (a text asked for to read).
  std::optional<std::string> reveal_block_top;
  // Rendered rows kept between passes, the most recently used drawing width
  // first (the frame and the paging keys may ask at two widths).
  struct JournalRowsAt {
    std::uint16_t width = 0;
    journal_walk_key::WalkKey walk;  // the settings the rows were walked under
    journal_walk_key::AroundKey around;
    journal_walk_key::TaskClock tasks;
    scrollback::row_cache::RowCache rows;
  };
  mutable std::array<JournalRowsAt, 2> journal_rows_cache;
  // Prepared bodies and densified titles kept between render-list walks.
  mutable journal_memo::JournalMemo journal_memo;
  std::optional<std::size_t> sticky_header_block;
  std::uint64_t notice_seq = 0;  // numbers "sys-" and "route-" ids; never goes back

  // --- Journal search, side question, Esc-Esc rewind, block viewer ---------
  bool search_active = false;
  bool search_typing = false;
  std::string search_query;
  std::vector<std::size_t> search_hits;     // block indexes
  std::vector<std::string> search_hit_ids;  // the hits' block ids, resolved again at each step
  std::size_t search_cursor = 0;
  // The next frame scrolls the current hit's matching row into view.
  bool search_reveal = false;
  bool btw_open = false;
  bool btw_pending = false;
  std::string btw_question;
  std::string btw_answer;
  std::string btw_error;
  std::string btw_request_id;
  bool esc_rewind_open = false;
  std::vector<model_esc_rewind::EscRewindItem> esc_rewind_items;  // newest first, at most 40
  std::size_t esc_rewind_cursor = 0;
  std::optional<std::uint8_t> esc_rewind_confirm;  // option 0..4 while confirming
  std::optional<Instant> esc_pressed_at;
  std::optional<std::string> rewind_request_id;
  std::optional<BlockList> rewind_snapshot;
  std::optional<std::size_t> viewer_block;  // where the block was when the viewer opened
  std::string viewer_block_id;              // the block shown, found again by this id
  std::size_t viewer_scroll = 0;            // first line shown, at most the last line
  std::string viewer_search;
  bool viewer_search_active = false;
  std::optional<ViewerFind> viewer_found;  // the last find, until the search is typed again
  bool raw_markdown = false;  // journal `r` and the viewer; outlives the viewer

  // --- Status, toast and flash ---------------------------------------------
  std::string status;
  // The status text the session header last showed and since when: a
  // status is cleared once it has been on screen a while.
  std::string status_shown;
  std::optional<Instant> status_shown_at;
  // A fold status names keys that act on the selected block ("← to
  // collapse"): it is true only while that block stays selected in the
  // focused journal and folded as it says.
  struct FoldStatus {
    std::string text;
    std::string block_id;
    bool group = false;
    bool expanded = false;
  };
  std::optional<FoldStatus> fold_status;
  std::string toast;                   // stored trimmed
  std::string flash_kind;              // "mode", "model", "health", "outcome"
  std::optional<Instant> flash_until;  // deadline of the flash and the toast
  bool awaiting_slash = false;
  std::optional<Instant> selection_flash_until;

  // --- Screen, terminal, animation, hover ----------------------------------
  Screen screen = Screen::Home;
  std::uint16_t width = 80;  // 0 counts as unknown
  std::uint16_t height = 24;
  std::string locale = "zh-CN";
  bool quit = false;
  scroll_input::TerminalProfile terminal_profile = scroll_input::TerminalProfile::Generic;
  animation::AnimConfig anim;
  std::uint64_t anim_tick = 0;
  bool context_panel_open = false;
  std::optional<clickable::ClickTarget> hovered_target;
  bool context_meter_hovered = false;

  // --- Turn and session ----------------------------------------------------
  bool running = false;
  bool hydrating = false;   // the engine replays a resumed session
  bool agent_gone = false;  // the a2p stream ended: nothing sent arrives any more
  // Set when the link opens, cleared by the engine's "hello".
  std::optional<Instant> engine_wait_since;
  std::optional<Instant> session_starting_since;
  std::optional<std::string> resumed_session;  // id of the entry being resumed
  std::string session_id;
  std::string cwd;
  std::string project_dir;  // set once from the first working directory
  std::string git_branch;
  std::optional<Instant> git_checked_at;
  std::optional<Instant> turn_started_at;
  std::optional<Instant> last_activity_at;
  std::optional<std::uint64_t> turn_input_tokens;  // current model request
  std::optional<std::uint64_t> turn_output_tokens;
  std::uint64_t carried_turn_tokens = 0;  // earlier requests of the same turn
  std::uint64_t shown_turn_tokens = 0;    // eased count of the responding strip
  std::uint32_t turn_count = 0;
  std::string turn_prompt_label;
  std::string last_prompt_text;
  std::optional<model_outcome::LastOutcomeChrome> last_outcome;
  std::vector<std::string> todo_lines;
  std::uint32_t todo_done = 0;
  std::uint32_t todo_total = 0;

  // --- View preferences ----------------------------------------------------
  std::string density_preset = "balanced";
  bool density_verbose = false;
  bool tier_filter = true;  // hide tier 3
  bool compact = true;
  bool compact_user_set = false;
  bool minimal = false;
  layout_metrics::ShellLayout shell_layout = layout_metrics::ShellLayout::Minimal;
  // What the size rule switched on by itself, switched back when the
  // terminal grows again: the layout minimal chrome replaced, and whether
  // compact and the tier filter were its doing.
  std::optional<layout_metrics::ShellLayout> auto_minimal_from;
  bool auto_compact = false;
  bool auto_tier_filter = false;
  bool show_thinking = true;
  bool show_timestamps = true;
  bool page_flip_on_send = true;
  bool show_timeline = false;
  bool vim_mode = false;  // vim scrollback keys in journal focus
  bool sticky_user_headers = true;
  bool multiline = false;
  bool combine_queued = true;
  bool invert_scroll = false;
  bool telemetry = false;
  bool feedback = true;
  std::uint8_t scroll_speed = 50;            // 1..100
  std::optional<std::uint8_t> scroll_lines;  // 1..10 per notch
  std::string scroll_mode = "auto";
  std::uint16_t max_thoughts_width = 120;  // 40..240
  layout_metrics::LayoutOverrides layout_overrides;
  std::optional<std::string> theme_before_preview;
  bool shell_mode = false;                        // prompts run in the shell
  std::shared_ptr<child_process::Job> shell_job;  // the shell-mode command still running

  // --- Prompt dock: draft, history, images, queue, completion --------------
  std::string input;
  std::size_t cursor = 0;  // character index into `input`
  // The draft's display rows at the widths last asked for, most recent
  // first: the dock asks several times a frame.
  struct DraftRowsAt {
    std::string draft;
    std::size_t wrap = 0;
    std::vector<model_prompt::PromptDisplayRow> rows;
  };
  mutable std::array<DraftRowsAt, 2> draft_rows_cache;
  selection::TextSelection prompt_selection;
  std::optional<Instant> last_input_edit_at;
  std::optional<Instant> last_typed_at;     // the last printable key typed as text (typing_guard)
  std::vector<std::string> prompt_history;  // at most 50, oldest first
  std::optional<std::size_t> history_index;
  std::string history_live_draft;
  std::optional<std::string> history_search_query;
  std::vector<PendingImage> pending_images;  // at most 20
  std::uint32_t image_seq = 0;
  std::vector<std::pair<std::string, std::string>> recent_image_names;  // (file name, path), at most 64
  std::optional<Instant> last_image_noted_at;
  std::vector<std::pair<std::string, std::string>> path_aliases;  // (alias, absolute path), at most 80
  std::uint32_t image_probes_running = 0;
  std::uint64_t image_probe_epoch = 0;  // raised when the session is cleared: older probes' results are dropped
  // Whether the clipboard holds an image, as last probed off the paint path;
  // the dock only reads this answer, never asks the clipboard itself.
  bool clipboard_image_cached = false;
  ParkedSend parked_send = ParkedSend::None;
  std::uint64_t dropped_paste_bytes = 0;  // of a paste too large for one event, dropped so far
  std::vector<model_prompt::PromptQueueItem> prompt_queue;
  std::optional<Instant> last_queue_flush_at;
  std::optional<std::string> home_launch_prompt;
  bool home_launch_pending = false;
  std::vector<std::string> completions;  // insert texts; the popup is open when not empty
  std::vector<std::string> completion_labels;
  std::size_t completion_index = 0;
  // Whether Tab completes the draft as it was last asked (the draft, the
  // folder and the catalog it was asked for, then the answer).
  mutable std::optional<std::pair<std::string, bool>> tab_completes_memo;
  bool file_quick_open = false;
  std::string quick_open_query;  // at most 120 characters
  std::vector<complete::CompletionItem> quick_open_hits;
  std::size_t quick_open_index = 0;
  complete::SearchBounds file_search_bounds;  // how long a path completion or file search may take
  std::vector<complete::SlashCatalogEntry> slash_catalog;

  // --- Permissions, questions and forms ------------------------------------
  std::optional<permission::PendingPermission> pending_permission;
  // The user has turned to the request box: keys go to it, not the prompt.
  bool permission_has_keys = false;
  // The first frame that showed the active request's box: Tab and a click
  // turn to it only a while after that.
  std::optional<Instant> permission_shown_at;
  // Where the box and its choice rows were painted on the last frame, for
  // a click on them.
  std::optional<termui::Rect> permission_box_rect;
  std::vector<permission::ChoiceRow> permission_choice_rows;
  // The status the request last gave for where the keys are, put right in
  // the status line when the keys move.
  std::string permission_status_said;
  // An answer key pressed on the box, or a printable key no row takes,
  // waits a moment: alone it answers (or did nothing), with more keys after
  // it, it was the start of a word. The keys held (the first key, then what
  // it spelled of "yes" or "no"), when the last one came, the queued
  // requests on screen at the press, and what the first key does.
  std::vector<termui::KeyEvent> permission_held_keys;
  std::optional<Instant> permission_held_at;
  std::vector<std::string> permission_held_queue;
  request_focus::Held permission_held_as = request_focus::Held::One;
  // The last key of text typed on the box that went into the draft with
  // the keys: an Enter in the same burst sends nothing.
  std::optional<Instant> permission_typed_at;
  std::deque<permission::PendingPermission> permission_queue;
  std::unordered_set<std::string> resolved_permission_ids;  // never pruned
  std::size_t permission_cursor = 0;
  std::size_t permission_question_index = 0;
  std::map<std::string, json_value::JsonValue> permission_answers;
  std::map<std::size_t, permission::QuestionPick> permission_picks;  // by question index: what each answer was made of
  std::unordered_set<std::size_t> permission_multi_selected;
  std::string permission_custom_answer;  // at most 16,384 characters
  bool permission_custom_active = false;
  std::map<std::string, json_value::JsonValue> permission_form_values;
  std::unordered_map<std::string, std::string> permission_form_drafts;
  bool permission_form_editing = false;
  bool permission_form_seeded = false;                   // the schema defaults were applied once
  std::optional<std::uint8_t> permission_sticky_choice;  // 0 always, 1 once, 2 deny
  std::vector<std::string> permission_outbox;            // encoded p2a lines
  // The URL rows of a URL request as the last frame painted them, and a
  // drag over them.
  std::optional<permission::UrlRowsHit> permission_url_rows;
  std::optional<permission::UrlSelection> permission_url_selection;
  // The request's own text as the last frame showed it, where PgDn and PgUp
  // page through it.
  std::optional<permission::TextView> permission_text_view;

  // --- Panels --------------------------------------------------------------
  PanelState panel;
  bool panel_overlay = false;           // drawn over the session screen
  std::vector<PanelState> panel_stack;  // at most 6, oldest first
  std::optional<PanelEditState> panel_edit;
  bool panel_edit_next = false;
  std::vector<json_value::JsonValue> deferred_panel_opens;  // arrived during a permission request

  // --- Tasks, workers, hosts, dashboard and todos --------------------------
  bg_task_rows::BgTaskRows bg_tasks;                      // newest last
  std::unordered_set<std::string> dismissed_bg_task_ids;  // only grows
  std::vector<model_tasks::WorkerPaneRow> worker_rows;
  std::unordered_map<std::string, Instant> worker_first_seen;
  std::optional<std::string> parallel_flight_line;
  std::string parallel_goal;
  std::vector<HostRosterRow> host_rows;
  std::string attached_host_id;
  bool tasks_expanded = false;
  bool dashboard_open = false;
  bool todos_pane_open = false;
  bool todo_board_visible = false;
  std::size_t dashboard_selected = 0;
  bool dashboard_search_active = false;
  std::string dashboard_search_text;  // at most 48 characters
  bool dashboard_rename_active = false;
  std::string dashboard_rename_text;  // at most 64 characters
  bool dashboard_compose_active = false;
  std::optional<std::pair<std::string, Instant>> dashboard_arm;
  std::set<std::string> dashboard_pins;
  bool dashboard_group_by_name = false;

  // --- Home screen and pickers ---------------------------------------------
  model_home::HomeI18n home_texts;
  std::string home_version = "11.2.1";
  std::string home_latest_version;
  std::string home_update_status;
  std::string home_subtitle;
  std::vector<std::pair<std::string, std::string>> home_info_rows;
  bool account_logged_in = false;
  std::string account_display;
  std::string account_plan_id;
  std::string route_track;  // "official", "third_party" or other
  std::string official_label;
  std::string third_party_label;
  std::string official_hint;
  std::string third_party_hint;
  bool home_setup_first = false;
  std::string setup_banner_text;
  bool need_language = false;
  std::size_t home_selected = 0;
  std::size_t language_selected = 0;
  std::vector<std::string> changelog_lines = {
      "10.0.2 · Native pager · Home menu",
      "10.0.1 · Duplex long session · md/diff · permission bridge",
      "10.0.0 · quorle-pager Operational Journal shell (ui/v1)",
      "9.x · Provider routes · verified delivery · plan/verify",
  };
  std::vector<ResumeItem> resume_items;
  std::size_t resume_selected = 0;  // index into the filtered list
  std::string resume_source_filter;
  std::string resume_search_text;
  bool resume_search_active = false;
  std::optional<std::size_t> resume_pending_delete;  // index into resume_items
  // Id of the armed entry: a list replaced meanwhile cannot redirect the deletion.
  std::string resume_pending_delete_id;
  // A resume list was asked for (home r, "/resume", dashboard r): only its
  // answer may open the picker from another screen.
  bool resume_list_requested = false;
  project_pick::ProjectPickState project_pick;

  // --- Plan review ---------------------------------------------------------
  plan_workbench::PlanWorkbenchState plan_workbench;

  // --- Hit rectangles and geometry of the last frame -----------------------
  std::optional<Rect> header_rect;
  std::optional<Rect> header_dashboard_chip_rect;
  std::optional<Rect> header_workers_chip_rect;
  std::optional<Rect> header_context_chip_rect;
  std::optional<Rect> header_todo_chip_rect;
  std::optional<Rect> header_combo_hit;
  std::optional<Rect> sticky_header_rect;
  std::optional<Rect> responding_stop_rect;
  std::optional<Rect> responding_bg_rect;
  std::optional<Rect> responding_down_rect;
  std::optional<Rect> responding_card_rect;
  std::optional<Rect> tasks_strip_toggle_rect;
  std::optional<Rect> tasks_strip_close_rect;
  std::optional<Rect> tasks_strip_text_rect;
  std::string tasks_strip_close_item;  // id of the item whose row carries the × chip
  std::optional<Rect> queue_send_now_rect;
  std::optional<Rect> queue_cancel_rect;
  std::optional<Rect> prompt_rect;
  std::optional<Rect> route_title_rect;
  std::vector<std::pair<Rect, std::string>> composer_chip_hits;  // (chip, kind word)
  std::optional<Rect> panel_close_rect;
  std::vector<std::pair<Rect, std::size_t>> panel_row_targets;
  std::vector<std::pair<Rect, std::size_t>> home_item_rects;
  selection::JournalViewport journal_viewport;

  // --- Mouse, wheel and double-press instants ------------------------------
  selection::TextSelection journal_selection;
  bool drag_autoscroll = false;
  std::uint16_t drag_autoscroll_row = 0;
  std::optional<Instant> last_click_at;
  std::uint64_t last_click_line = 0;  // all ones: a press in the prompt
  std::uint64_t last_click_col = 0;
  std::uint8_t click_count = 0;  // 1..3; 0 after a reset
  scroll_input::ScrollAccelState scroll_accel;
  std::optional<Instant> scroll_glide_due;
  std::optional<Instant> last_ctrl_q;
  std::optional<Instant> last_ctrl_n;
  std::optional<Instant> last_ctrl_c;
  std::optional<Instant> esc_cancel_grace_until;

  // === Methods, by concern ==================================================

  // Model basics (model.cpp).
  bool panel_open() const { return !panel.id.empty(); }
  // The block at a stored index, or null when the index is stale.
  Block* block_at(std::size_t index);
  const Block* block_at(std::size_t index) const;
  const Block* block_at(std::optional<std::size_t> index) const;

  // Journal block list (model_blocks.cpp).
  void push_block(Block block);
  void push_system(std::string_view text);
  void push_route_journal_anchor();
  // Number for the next "sys-" or "route-" id: the block count, but never
  // one handed out before, so ids stay unique across pruning and clearing.
  std::uint64_t next_notice_number();

  // Flashes, toasts and the awaiting-slash state (model_flash.cpp).
  void flash_route(std::string_view kind, std::string_view message);
  void flash_outcome(std::string_view message);
  void push_transient_toast(std::string message);
  bool flash_active() const;
  bool clear_expired_flash();
  void begin_awaiting_slash(std::string_view text);
  void clear_awaiting_slash();

  // Clears a status that the session header has shown long enough; true
  // when the frame must be redrawn for that (model_header.cpp).
  bool fade_header_status();

  // Turn counters (model_turn_usage.cpp).
  void note_activity_start();
  std::string elapsed_compact() const;
  // Index of the first block of the current turn.
  std::size_t current_turn_begin() const;
  // Tool blocks of the current turn, without the progress card and todo updates.
  std::uint32_t current_turn_tool_uses() const;
  void absorb_turn_usage(std::optional<std::uint64_t> input, std::optional<std::uint64_t> output);
  std::optional<std::uint64_t> current_turn_token_total() const;

  // Version-control branch (model_git_branch.cpp).
  void refresh_git_branch();

  // Draft wrapping (prompt/model_prompt_viewport.cpp): display rows of a
  // draft at `wrap` columns (at least 4), and the window of at most `rows`
  // of them that keeps the caret in view.
  static std::vector<model_prompt::PromptDisplayRow> prompt_display_rows(std::string_view draft, std::size_t wrap);
  // `prompt_display_rows` of the draft, kept while the draft and width stay.
  const std::vector<model_prompt::PromptDisplayRow>& draft_display_rows(std::size_t wrap) const;
  model_prompt::PromptViewport compute_prompt_viewport(std::size_t wrap, std::size_t rows) const;

  // Density presets and thinking visibility (model_density.cpp).
  void apply_density_preset(std::string_view word);
  std::string cycle_density_preset();
  std::string density_product_label() const;
  bool is_density_focused() const;
  void set_show_thinking(bool on);
  std::string more_lines_tip(std::size_t hidden_lines, bool expandable) const;

  // Chrome rebuild (model_chrome.cpp).
  void rebuild_battlefield_chrome();
  void rebuild_session_overview();  // the same operation
  // The line the user must act on first (at most one; the maximum is 1..2).
  std::vector<std::string> delivery_ribbon_lines(std::size_t max_lines) const;

  // Route line (model_route.cpp).
  std::string route_line() const;

  // Session lifecycle (model_session.cpp).
  void enter_session();
  void begin_session_starting();
  // Resets everything that belongs to one conversation.
  void clear_session_state();
  // "2.3s" while a session start awaits the engine; empty otherwise.
  std::string session_starting_elapsed() const;
  EnginePresence engine_presence() const;
  // What the screen says while no engine answers; empty once greeted.
  std::string engine_presence_text() const;
  // The turn ends here, whatever the engine says later: nothing keeps
  // spinning or counting (a cancel, the engine gone).
  void stop_turn_locally();
  // The a2p stream ended: the turn stops and the journal says so.
  void engine_closed();

  // Sticky user header and intent (model_intent.cpp).
  static std::string intent_scan_text(std::string_view body, std::string_view title);
  static bool user_block_is_polluted_goal(const Block& block);
  // `top_block`: the block of the view's top row, when the journal viewport
  // asks; a running turn's header then names the prompt that row answers to.
  std::optional<std::size_t> sticky_user_block_index(std::optional<std::size_t> top_block = std::nullopt) const;
  std::optional<std::vector<std::string>> sticky_user_header_lines(
      std::size_t max_rows, std::uint16_t width, std::optional<std::size_t> top_block = std::nullopt) const;
  bool user_block_is_active_intent(std::size_t index) const;

  // Expand chips and assistant blocks (model_expand.cpp).
  bool block_has_expandable_body(std::size_t index) const;
  static bool body_worth_expand_chip(std::string_view body);
  bool block_near_focus(std::size_t index) const;
  bool is_primary_assistant(std::size_t index) const;
  // Text of the n-th newest assistant block (1 = newest).
  std::optional<std::string> nth_assistant_text(std::size_t n) const;

  // Animation tick and short timers (model_animation.cpp).
  bool tick_animation();  // true when a redraw is due
  bool has_animating_blocks() const;
  // Title line of the progress card and its (empty) body.
  std::pair<std::string, std::string> progress_summary_body() const;
  void ensure_progress_skeleton();
  void clear_progress_skeleton();
  void arm_esc_cancel_grace();
  bool in_esc_cancel_grace() const;
  void note_selection_flash();
  bool selection_flash_active() const;
  bool ime_compose_guard_active() const;  // the user typed in the last 1.2 s
  bool cursor_visible() const;            // the caret's blink phase
  void clear_stale_worker_needs_input();

  // Turn snapshot (screen/model_turn.cpp).
  model_turn::FlightSnapshot flight_snapshot() const;

  // Journal render list (journal/model_journal_content.cpp).
  std::vector<scrollback::content::JournalContent> journal_content() const;
  // The entries of blocks [from, to), where a span of `journal_spans` starts and ends.
  std::vector<scrollback::content::JournalContent> journal_content(std::size_t from, std::size_t to) const;
  // The sub-agent card of each block of `at` as the walk makes it, for the
  // blocks whose task row is among `moved`; none for the others.
  std::vector<std::optional<scrollback::content::JournalContent>> journal_cards(
      const std::vector<std::size_t>& at, const std::unordered_set<std::string>& moved) const;
  // The journal cut into spans that the render list builds on their own.
  std::vector<scrollback::row_cache::Span> journal_spans() const;
  // The text, padded with the block's clock stamp at the right when it fits.
  std::string stamp_module_spine(std::size_t index, std::string text) const;

  // Journal selection, collapse and copy (journal/model_journal_selection.cpp).
  void select_prev();
  void select_next();
  void scroll_selected_into_view();
  void toggle_selected_collapse();
  void expand_selected();
  void collapse_selected();
  bool selected_is_verb_group_anchor() const;
  bool toggle_verb_group_selected();
  // False once the fold status no longer describes the selection.
  bool fold_status_holds() const;
  void toggle_last_collapse();
  // 0 nothing done, 1 folded or unfolded, 2 viewer opened.
  std::uint8_t activate_journal_selection();
  std::optional<std::string> selected_block_copy_text(bool title_only) const;
  std::optional<std::string> journal_copy_text() const;
  std::vector<journal_wrap::JournalVisualLine> journal_visual_lines(std::uint16_t width) const;
  // The same rows, brought up to date in the cache and read from there.
  const scrollback::row_cache::RowCache& journal_rows_at(std::uint16_t width) const;
  std::string title_activity_label() const;
  void pin_selected_user_turn_to_top();
  void reapply_page_flip_pin();
  void clear_page_flip_pin();

  // Block viewer (slash/model_viewer.cpp). False when no block is selected.
  bool open_selected_viewer();
  // The block the viewer opened, wherever it is now; null once it is gone.
  const Block* viewer_shown_block() const;
  // What the viewer shows and searches: the body, or the title when it is blank.
  static std::string_view viewer_text(const Block& b);
  // The next (or previous) line after (or before) the top one that holds the
  // search text, round the ends; it becomes the top line. False when none does.
  bool viewer_find_next();
  bool viewer_find_previous();
  void close_viewer();

  // Permission requests (permission/permission.cpp).
  void reset_permission_question_state();
  void apply_permission_sticky_for_tool(bool hint);
  void sticky_permission_choice(bool hint, std::uint8_t choice);
  // Keeps the active request's answer state in range and says on the status
  // line that it waits; what the user has open stays open.
  void ensure_permission_surface();
  void promote_next_permission();
  // The active request changed or ended: keys go back to the prompt (from
  // the box), nothing stays held, and the next box arms afresh.
  void release_request_keys();

  // Side questions (journal/model_side_question.cpp).
  void open_btw(std::string_view question);
  void close_btw();
  // Stores the engine's answer or error; false when the result belongs to
  // another question (nothing is stored then).
  bool apply_btw_result(std::string_view id, std::optional<std::string> response, std::optional<std::string> error);
  void commit_btw_to_journal();

  // Journal search (journal/model_journal_search.cpp).
  void open_journal_search();
  void close_journal_search();
  void journal_search_type(char32_t ch);
  void journal_search_backspace();
  void recompute_journal_search();
  void journal_search_accept_compose();
  // Negative `direction` steps to the previous hit; both ends wrap.
  void journal_search_next(std::int32_t direction);
  // Where the block with `id` is now (it was at `hint`); pruning shifts
  // indexes, so stored positions keep the id. An empty id trusts the hint.
  std::optional<std::size_t> resolve_block_id(std::string_view id, std::size_t hint) const;

  // Jump picker and turn steps (journal/model_jump.cpp).
  void open_jump_picker();
  void jump_to_block(std::size_t index);
  // Negative `direction` selects the nearest earlier user block.
  void jump_user_turn(std::int32_t direction);

  // Rewind picker (journal/model_esc_rewind.cpp) and its result (journal/model_rewind.cpp).
  // Builds the picker from the journal; false (and closed) without a user turn.
  bool open_esc_rewind();
  void close_esc_rewind();
  void apply_esc_rewind_result(bool ok, std::optional<std::string> restored_prompt, bool truncated,
                               std::optional<std::string> error);
  // True when this Esc is the second of a pair (at most 800 whole ms apart).
  bool consume_esc_double();
  bool open_esc_rewind_confirm();
  void close_esc_rewind_confirm();
  // The block of a picker item now: by its id, else by its prompt text.
  std::optional<std::size_t> resolve_esc_rewind_item(const model_esc_rewind::EscRewindItem& item) const;
  bool restore_user_block_to_prompt_ex(std::size_t index, bool select);
  bool restore_user_block_to_prompt(std::size_t index);
  bool apply_esc_rewind_prompt_only();
  // Cuts the journal to its first `keep` blocks until the engine answers.
  void apply_local_conversation_rewind_preview(std::size_t keep, std::string_view prompt_text);

  // Prompt draft (prompt/model_prompt_draft.cpp). Positions are character
  // indexes; every operation clamps the cursor first.
  std::size_t input_len_chars() const;
  std::size_t prompt_display_row_count(std::size_t width) const;
  bool prompt_draft_needs_scroll(std::size_t width, std::size_t max_rows) const;
  std::optional<std::string> prompt_selected_text() const;
  void insert_str_at_cursor(std::string_view text);
  void insert_char_at_cursor(char32_t ch);
  void remove_char_range(std::size_t start, std::size_t end);
  void backspace_at_cursor();
  void delete_forward_at_cursor();
  void kill_to_end();
  void kill_word_before();
  void kill_line();
  void cursor_left();
  void cursor_right();
  void cursor_home();
  void cursor_end();
  void cursor_buffer_end();
  // Negative `direction` moves up; true when the cursor moved.
  bool cursor_move_display_rows(std::int32_t direction, std::size_t count, std::size_t width);
  bool cursor_move_display_row(std::int32_t direction, std::size_t width);
  void set_input_full(std::string text);
  void clear_input_draft();
  void sync_pending_images_with_draft();
  // (n, path) of the pending images whose token occurs in `text`.
  std::vector<std::pair<std::uint32_t, std::string>> referenced_images_payload(std::string_view text) const;
  // Attaches an image file to the draft: its chip number (the same for a
  // path already attached), or nothing when 20 images are attached.
  std::optional<std::uint32_t> note_pending_image(std::string_view path);
  // The pending image whose chip holds or ends at the cursor.
  const PendingImage* pending_image_at_cursor() const;
  // A chip label ("[Image #3]", "Image #3", a file name or a path's tail)
  // to an image file: pending images by number, then recent images.
  std::optional<std::string> resolve_indexed_image_path(std::string_view label) const;
  // The sent prompt's journal body: `body` plus one chip line per attached
  // image it names; those images leave the pending list.
  std::string fold_pending_images_into_user_body(std::string_view body);
  // An image-chip notice of the journal ("◇ Image ...").
  static bool block_is_image_chip(const Block& block);

  // Completion of the draft (slash/model_completion.cpp): slash commands
  // when it begins with "/", paths after its last "@".
  void refresh_slash_or_at_completions();
  // Tab would complete here: a list is shown, or the draft has a command or
  // an @path with rows to offer. The Tab handler and every text that says
  // "Tab completes" ask this.
  bool tab_completes() const;
  // Replaces the rows, keeping the selection where it was (clamped).
  void set_completions(const std::vector<complete::CompletionItem>& rows);
  void clear_completions();
  // Esc on the popup: a draft that is only "/" or "@" goes too.
  void dismiss_completions();
  // Moves the selection by `delta`, wrapping at both ends.
  void cycle_completion(std::int32_t delta);
  // Writes the selected row into the draft and closes the popup.
  void apply_completion();
  // The half-open range of rows shown in `max_rows`; the selection is
  // always inside, on the last row once the list scrolls.
  std::pair<std::size_t, std::size_t> completion_window(std::size_t max_rows) const;

  // Prompt history and reverse search (prompt/model_prompt_history.cpp).
  void push_prompt_history(std::string_view text);
  // A prompt the engine reports: recorded like a sent one, but a browse or
  // search in progress keeps its place and the draft it set aside.
  void push_prompt_history_from_engine(std::string_view text);
  bool wants_prompt_history_keys() const;
  void history_prev();
  void history_next();
  void history_search_backward();
  void history_search_type(char32_t ch);
  void history_search_backspace();
  void history_search_from(std::size_t start, bool typed);
  // Esc while browsing or searching: the saved live draft comes back.
  void history_close();
  // Typing or deleting ends browsing: the shown entry becomes the draft.
  void leave_history_browsing();

  // Home screen, language picker and the home launch (home/model_home.cpp).
  // A new interface locale; the built-in home texts follow it.
  void set_locale(std::string next);
  // The decorated menu rows every home key, click and frame works on.
  std::vector<model_home::HomeItemOwned> dynamic_home_items() const;
  std::size_t home_recommended_idx() const;
  // After "home.meta": the highlight goes to the recommended row when set-up
  // mode has just switched on or the row left the list.
  void repair_home_selection(bool was_setup_first);
  void show_home();
  void show_language();
  // The task typed on the home screen, once the session can take it.
  std::optional<std::string> take_home_launch_prompt();

  // Resume picker (home/model_resume.cpp).
  void show_resume_picker();
  // Indices into `resume_items` of the entries the filter and search keep.
  std::vector<std::size_t> filtered_resume_item_indices() const;
  void cycle_resume_source_filter();
  void begin_resume_search();
  void typeahead_resume_char(char32_t c);
  void end_resume_search(bool clear);

  // Project picker (home/model_project_pick.cpp): rebuilds its rows and shows it.
  void show_project_pick();
  // File quick-open (slash/model_quick_open.cpp).
  void open_file_quick_open();
  // Searches again for the current filter, keeping the selection in range.
  void refresh_file_quick_open();
  // Appends the selected file's @path token to the draft; false with no hit.
  bool accept_file_quick_open();
  void close_file_quick_open();

  // Panels (slash/model_panel.cpp).
  static bool panel_row_is_focusable(std::string_view kind);
  std::vector<std::size_t> panel_visible_indices() const;
  void panel_select_delta(std::int32_t delta);
  void open_panel_from_payload(const Json& payload);
  // Opens the "panel.open" payloads that arrived while a request was up.
  void open_deferred_panels();
  // Back to the previous panel (true), or closes the last one (false).
  bool panel_go_back_or_close();
  // Closes every panel at once and gives the prompt the keys.
  void close_all_panels();
  void open_prompt_queue_panel();
  // The pager's own panels (slash/model_palette.cpp).
  void open_command_palette();
  void open_shortcuts_panel();
  // Shows a panel full-screen in place of any open one, with no back stack.
  void show_pager_panel(PanelState shown);
  // In-place row edit (slash/model_panel_edit.cpp).
  void begin_panel_edit(std::string_view row_id, std::string_view label, std::string_view seed, bool secret);
  // Edits a row of the open panel, seeded from its value unless it is secret.
  void begin_panel_row_edit(const PanelRow& row);
  // A paste into the open edit; false when no edit is open.
  bool apply_panel_edit_paste(std::string_view text);

  // Tasks strip (tasks/model_tasks.cpp). The items are derived afresh on
  // every call: background tasks, live workers, goal, loop, checkpoint and
  // the prompt queue, sorted by model_tasks::task_strip_sort_key. What is
  // drawn asks task_strip for the first `limit` items only, with counts
  // that cover them all.
  std::vector<model_tasks::TaskStripItem> task_strip_items() const;
  model_tasks::TaskStrip task_strip(std::size_t limit) const;
  // Drops dismissed background rows and those finished more than 12 s ago,
  // and keeps the first-seen instants of live workers only; true when a row
  // went (the strip must be redrawn).
  bool prune_task_strip_rows();
  // Hides `task_id` for the rest of the run; true when its row was a live
  // background task (the engine must kill it).
  bool dismiss_bg_task(std::string_view task_id);
  // Background rows a task switcher may restore, in row order.
  std::vector<const model_tasks::BgTaskChrome*> task_switcher_entries() const;

  // Agent Dashboard rows and selection (tasks/model_dashboard.cpp). The rows
  // are derived afresh, filtered by the search text and sorted;
  // `dashboard_selected` indexes them as built at the moment of use. Rows
  // are ranked where they come from and built only when asked for: the
  // `count` rows from `first`, or every row until `pred` holds.
  std::vector<model_tasks::DashboardNavEntry> dashboard_nav_entries(std::size_t first = 0,
                                                                    std::size_t count = SIZE_MAX) const;
  std::size_t dashboard_row_count() const;
  // The rows but the background tasks', in order (the pane lists tasks its own way).
  std::vector<model_tasks::DashboardNavEntry> dashboard_rows_beside_tasks() const;
  std::optional<std::size_t> find_dashboard_row(
      const std::function<bool(const model_tasks::DashboardNavEntry&)>& pred) const;
  std::optional<model_tasks::DashboardNavEntry> selected_dashboard_entry() const;
  void clamp_task_switcher_selected();
  // Opens the dashboard on the attached host's row, else the primary row.
  void open_task_switcher();
  // Selects the row of `host_id` ("hs_primary" falls back to the primary row).
  void select_dashboard_host(std::string_view host_id);
  // Leaves search, rename and compose and drops an armed confirmation.
  void clear_dashboard_ui_state();
  // Where the compose box sends: "reply · primary", "worker · name", ...
  std::string dashboard_compose_target_label() const;
  // Pins or unpins the selected row by its id.
  void toggle_dashboard_pin_selected();
  // The Dashboard pane's plain lines, at most 48 (tasks/model_dashboard_pane.cpp).
  std::vector<std::string> tasks_pane_lines() const;

  // The Todos pane (tasks/model_todos.cpp): a header, the open items, the
  // done items, then the rest, at most 28 lines; a note when there is none.
  std::vector<std::string> todos_pane_lines() const;

  // Hosted sessions of "host.roster" (tasks/model_hosts.cpp).
  void apply_host_roster(const Json& payload);

  // Parallel flight line at the end of a turn (tasks/model_workers.cpp).
  void clear_turn_local_parallel_flight();
  void sync_parallel_line_from_workers();

  // Agent events (a2p_dispatch.cpp): applies one a2p message; a type the
  // pager does not know leaves the model untouched.
  void apply_a2p(std::string_view type, const nlohmann::json& payload);
};

}  // namespace model
