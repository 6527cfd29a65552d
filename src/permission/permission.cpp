// Permission requests: the active request and the queue behind it, their
// journal blocks, and bringing the permission surface up.

#include "permission/permission.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"

namespace permission {

std::string surface_status(const model::AppModel& m) {
  const PendingPermission& p = *m.pending_permission;
  const std::size_t queued = m.permission_queue.size();
  const std::string more = queued > 0 ? " · " + std::to_string(queued) + " more" : std::string();
  const std::string kind = p.is_question() ? "question" : p.is_elicitation() ? "MCP input" : "permission · " + p.tool;
  if (!m.permission_has_keys) return kind + " · " + request_focus::turn_text(m) + more;
  const std::string back = " · " + std::string(kBackKey) + " prompt";
  if (p.is_question()) return "question · ↑↓ choose · Enter answer · Esc decline" + more + back;
  if (p.is_elicitation())
    return (queued > 0 ? "MCP input · ↑↓ navigate · Enter · Esc cancel" + more
                       : std::string("MCP input · ↑↓ navigate · Enter edit/accept · Esc cancel")) +
           back;
  return kind + (p.always_allow_hint ? " · y/a/n" : " · y/n") + more + back;
}

void turn_keys(model::AppModel& m, bool to_box) {
  m.permission_has_keys = to_box;
  // The keys left the journal too: back from the box they are the prompt's.
  if (to_box) m.journal_focus = false;
  m.status = surface_status(m);
  m.rebuild_battlefield_chrome();
}

namespace {

constexpr std::string_view kQuestionHint = "choose an answer · [Esc] decline";
constexpr std::string_view kElicitationHint = "provide MCP input · [Esc] cancel";
constexpr std::string_view kSettledTitle = "◆ Permission · ";

// A request's own block, still asking or already settled here.
bool is_request_block(const model::Block& b, std::string_view id) {
  return b.id == id && (b.kind == model::BlockKind::Permission ||
                        (b.kind == model::BlockKind::System && b.title.starts_with(kSettledTitle)));
}

std::string action_hint(const PendingPermission& p) {
  if (p.is_question()) return std::string(kQuestionHint);
  if (p.is_elicitation()) return std::string(kElicitationHint);
  // Stored with the block, so true whoever has the keys: they act on the box.
  return p.always_allow_hint ? "on its box: [y] allow once · [a] always this session · [n] deny"
                             : "on its box: [y] allow once · [n] deny";
}

}  // namespace

bool PendingPermission::is_url_elicitation() const {
  const Json* mode = a2p_payload::member(*input, "mode");
  return is_elicitation() && mode && mode->is_string() && mode->get_ref<const std::string&>() == "url";
}

std::size_t PendingPermission::question_count() const {
  const Json* q = a2p_payload::member(*input, "questions");
  return q && q->is_array() ? q->size() : 0;
}

std::optional<Question> PendingPermission::question_at(std::size_t index) const {
  if (index >= question_count()) return std::nullopt;
  const Json& entry = (*input)["questions"][index];
  Question q;
  q.text = a2p_payload::string_member(entry, "question");
  if (const Json* options = a2p_payload::member(entry, "options"); options && options->is_array()) {
    for (const Json& o : *options) {
      if (auto label = a2p_payload::string_member(o, "label"))
        q.options.push_back({std::move(*label), a2p_payload::text(o, "description")});
    }
  }
  q.multi_select = a2p_payload::flag(entry, "multiSelect").value_or(false);
  return q;
}

std::size_t PendingPermission::choice_count(std::size_t question_index) const {
  if (is_elicitation()) return is_url_elicitation() ? 2 : form_fields().size() + 2;
  if (is_question()) {
    const auto q = question_at(question_index);
    return q ? q->options.size() + 1 : 0;  // and "Other"
  }
  return always_allow_hint ? 3 : 2;
}

void apply_request(model::AppModel& m, const Json& payload) {
  PendingPermission p;
  p.request_id = a2p_payload::text(payload, "requestId");
  if (p.request_id.empty()) return;
  const auto same_id = [&](const PendingPermission& q) { return q.request_id == p.request_id; };
  if (m.resolved_permission_ids.contains(p.request_id) || (m.pending_permission && same_id(*m.pending_permission)) ||
      std::any_of(m.permission_queue.begin(), m.permission_queue.end(), same_id) ||
      std::any_of(std::as_const(m.blocks).begin(), std::as_const(m.blocks).end(), [&](const model::Block& b) {
        // Only a request's own block: an id shared with any other block would
        // leave the engine waiting on an answer nobody can give.
        return b.id == p.request_id && b.kind == model::BlockKind::Permission;
      }))
    return;
  p.tool = a2p_payload::text(payload, "tool");
  p.summary = a2p_payload::text(payload, "summary");
  p.always_allow_hint = a2p_payload::flag(payload, "alwaysAllowHint").value_or(true);
  if (const Json* input = a2p_payload::member(payload, "input")) p.input = *input;

  model::Block b;
  b.id = p.request_id;
  b.title = "⚠ Decision · PERMISSION · " + p.tool;
  b.body = "request  " + p.summary + "\nscope    this tool in the current session\naction   " + action_hint(p) +
           "\nrequestId=" + p.request_id;
  b.collapsed = false;
  b.state = 2;
  b.kind = model::BlockKind::Permission;
  b.tier = 0;
  m.push_block(std::move(b));

  if (m.pending_permission) {
    m.permission_queue.push_back(std::move(p));
  } else {
    m.reset_permission_question_state();
    m.pending_permission = std::move(p);
    // Never the keys by itself: the user turns to it.
    m.release_request_keys();
    const PendingPermission& active = *m.pending_permission;
    if (active.is_form()) initialize_form_defaults(m, active);
    if (!active.is_question() && !active.is_elicitation()) m.apply_permission_sticky_for_tool(active.always_allow_hint);
  }
  m.ensure_permission_surface();
  m.rebuild_battlefield_chrome();
}

void apply_resolved(model::AppModel& m, const Json& payload) {
  const std::string id = a2p_payload::text(payload, "requestId");
  if (id.empty()) return;
  const std::string outcome = a2p_payload::text(payload, "outcome");
  const std::string reason = a2p_payload::text(payload, "reason");
  if (!m.resolved_permission_ids.insert(id).second) return;

  bool touched = false;
  if (m.pending_permission && m.pending_permission->request_id == id) {
    m.pending_permission.reset();
    m.reset_permission_question_state();
    touched = true;
  }
  touched |= std::erase_if(m.permission_queue, [&](const PendingPermission& q) { return q.request_id == id; }) > 0;
  // Settling finds the request's block; a resolution that matched nothing
  // here changes nothing else either.
  if (!settle_request_block(m, id, outcome, reason) && !touched) return;
  m.promote_next_permission();
  if (outcome == "cancelled" && !m.pending_permission)
    m.status = reason.empty() ? std::string("permission cancelled") : "permission cancelled · " + reason;
}

bool settle_request_block(model::AppModel& m, std::string_view request_id, std::string_view outcome,
                          std::string_view reason) {
  // Found through the read-only list: only the block settled takes a new version.
  const model::BlockList& blocks = m.blocks;
  const auto found = std::find_if(blocks.begin(), blocks.end(),
                                  [&](const model::Block& b) { return is_request_block(b, request_id); });
  if (found == blocks.end()) return false;
  model::Block* block = &m.blocks[static_cast<std::size_t>(found - blocks.begin())];
  constexpr std::string_view kSep = " · ";
  std::string tool = block->title;
  if (block->kind == model::BlockKind::System) {
    // Settled here first: the tool sits between the prefix and the outcome.
    tool = tool.substr(kSettledTitle.size());
    tool = tool.substr(0, tool.rfind(kSep));
  } else if (const auto sep = tool.rfind(kSep); sep != std::string::npos) {
    tool = tool.substr(sep + kSep.size());
  }
  block->title = std::string(kSettledTitle) + tool + " · " + std::string(outcome);
  model::assign_bounded(block->body, "resolution " + std::string(outcome) +
                                         (reason.empty() ? std::string() : "\nreason     " + std::string(reason)));
  block->collapsed = false;
  block->state = 2;
  block->kind = model::BlockKind::System;
  block->tier = 1;
  return true;
}

}  // namespace permission

namespace model {

void AppModel::reset_permission_question_state() {
  permission_cursor = 0;
  permission_question_index = 0;
  permission_answers.clear();
  permission_picks.clear();
  permission_form_values.clear();
  permission_form_drafts.clear();
  permission_multi_selected.clear();
  permission_custom_answer.clear();
  permission_form_editing = false;
  permission_form_seeded = false;
  permission_custom_active = false;
  permission_url_selection.reset();
}

// The cursor starts on "allow once" (row 1 with always-allow, row 0
// without); only a remembered deny moves it, never onto "always", so that a
// stray Enter cannot switch the session to always-approve.
void AppModel::apply_permission_sticky_for_tool(bool hint) {
  if (!hint) {
    permission_cursor = 0;
    return;
  }
  permission_cursor = permission_sticky_choice && *permission_sticky_choice >= 2 ? 2 : 1;
}

void AppModel::sticky_permission_choice(bool hint, std::uint8_t choice) {
  if (hint) permission_sticky_choice = std::min<std::uint8_t>(choice, 2);
}

void AppModel::ensure_permission_surface() {
  if (!pending_permission) return;
  const permission::PendingPermission& p = *pending_permission;
  const std::size_t questions = p.question_count();
  const std::size_t question = std::min(permission_question_index, questions == 0 ? 0 : questions - 1);
  if (question != permission_question_index) {
    // Out of the review step: the last question shows its answer again.
    permission_question_index = question;
    permission::show_picks(*this);
  }
  const std::size_t choices = p.choice_count(permission_question_index);
  permission_cursor = std::min(permission_cursor, choices == 0 ? 0 : choices - 1);
  // What the user has open stays open: the status says how to reach the box.
  status = permission::surface_status(*this);
}

void AppModel::promote_next_permission() {
  if (!pending_permission) {
    // The next request waits for its own turn: the keys go back to the prompt.
    release_request_keys();
    if (permission_queue.empty()) {
      open_deferred_panels();
    } else {
      pending_permission = std::move(permission_queue.front());
      permission_queue.pop_front();
      reset_permission_question_state();
      const permission::PendingPermission& p = *pending_permission;
      if (!p.is_question() && !p.is_elicitation()) apply_permission_sticky_for_tool(p.always_allow_hint);
      status = permission::surface_status(*this);
    }
  }
  // The chrome's "permission pending" line follows the request, answered or not.
  rebuild_battlefield_chrome();
}

void AppModel::release_request_keys() {
  if (permission_has_keys) journal_focus = false;
  permission_has_keys = false;
  request_focus::drop_hold(*this);
  permission_shown_at.reset();
  permission_box_rect.reset();
}

}  // namespace model
