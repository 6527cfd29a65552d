// Keys on the permission surface. A tool permission has its full table; a
// question set can be declined with Esc.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"
#include "permission/permission.hpp"
#include "termui/events.hpp"

namespace permission {
namespace {

using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

bool none(const KeyEvent& k) { return k.modifiers == KeyModifiers::None; }
bool shift_only(const KeyEvent& k) { return k.modifiers == KeyModifiers::Shift; }
bool ctrl_held(const KeyEvent& k) { return termui::has(k.modifiers, KeyModifiers::Ctrl); }

// Decisions of the rows, top to bottom.
std::vector<std::string_view> tool_rows(const PendingPermission& p) {
  if (p.always_allow_hint) return {"always", "once", "deny"};
  return {"once", "deny"};
}

void key_hint(model::AppModel& m, std::size_t rows) {
  const PendingPermission& p = *m.pending_permission;
  std::string_view ending = ":select · Enter · Ctrl+c:cancel";
  if (!m.permission_queue.empty()) {
    ending = ":select · Ctrl+o:always · ! all · A always-all · Ctrl+c:cancel";
  } else if (p.always_allow_hint) {
    ending = ":select · Ctrl+o:always-approve · Ctrl+c:cancel";
  }
  m.status = "resolve permission · 1/" + std::to_string(rows) + std::string(ending);
}

std::optional<std::string> tool_key(model::AppModel& m, const KeyEvent& k) {
  const PendingPermission& p = *m.pending_permission;
  const std::vector<std::string_view> rows = tool_rows(p);
  const std::size_t last = rows.size() - 1;
  const bool queued = !m.permission_queue.empty();
  const auto always = [&]() -> std::optional<std::string> {
    if (p.always_allow_hint) return allow_tool_permission(m, true);
    key_hint(m, rows.size());
    return std::nullopt;
  };
  const auto hint = [&]() -> std::optional<std::string> {
    key_hint(m, rows.size());
    return std::nullopt;
  };
  const char32_t c = k.code.key == Key::Char ? k.code.ch : 0;

  if (none(k)) {
    switch (k.code.key) {
      case Key::Enter:
        return commit_tool_decision(m, rows[std::min(m.permission_cursor, last)]);
      case Key::Up:
        m.permission_cursor = std::min(m.permission_cursor, last);
        if (m.permission_cursor > 0) --m.permission_cursor;
        return std::nullopt;
      case Key::Down:
        m.permission_cursor = std::min(m.permission_cursor + 1, last);
        return std::nullopt;
      case Key::Esc:
        return deny_active(m);
      default:
        break;
    }
    if (c == U'k' || c == U'j') {
      return tool_key(m, KeyEvent{c == U'k' ? Key::Up : Key::Down});
    }
    if (c >= U'1' && c <= U'9') {
      const std::size_t row = c - U'1';
      if (row > last) return std::nullopt;
      m.permission_cursor = row;
      return commit_tool_decision(m, rows[row]);
    }
    if (c == U'y') return allow_tool_permission(m, false);
    if (c == U'a' || c == U'A') return always();
    if (c == U'!') return queued ? allow_all_pending(m, false) : hint();
  }
  if (shift_only(k)) {
    if (c == U'a') return queued ? hint() : always();
    if (c == U'A') {
      if (!queued) return always();
      return p.always_allow_hint ? std::optional<std::string>(allow_all_pending(m, true)) : hint();
    }
    if (c == U'Y') return queued ? allow_all_pending(m, false) : hint();
  }
  if ((none(k) || shift_only(k)) && (c == U'n' || c == U'N')) return deny_active(m);
  if (ctrl_held(k) && (c == U'o' || c == U'O')) return always();
  if (ctrl_held(k) && (c == U'c' || c == U'C')) return deny_active(m);
  return hint();
}

}  // namespace

std::optional<std::string> handle_key(model::AppModel& m, const KeyEvent& key) {
  if (!m.pending_permission) return std::nullopt;
  const PendingPermission& p = *m.pending_permission;
  if (p.is_question()) {
    if (key.code.key == Key::Esc && none(key)) return deny_active(m);
    return std::nullopt;
  }
  if (p.is_elicitation()) return std::nullopt;
  return tool_key(m, key);
}

}  // namespace permission
