/*
 * Looks a command word up in a fixed table and returns the kind stored beside it. surface_kind
 * first brings the word into the table's form, without outer white space, leading slashes or ASCII
 * capitals, and then runs a binary search. The search relies on the table's order, which is
 * checked when the code is built. Nothing changes at run time, and the returned views point to
 * string literals, so they stay valid for the whole run.
 */
#include "slash/generated_surface_catalog.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.hpp"

namespace generated_surface_catalog {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

constexpr std::string_view L = "local";
constexpr std::string_view A = "agent";

// Sorted by word, for the binary search.
constexpr std::array<Entry, 113> kWords{{
    {"ablation", L},        {"absorb", L},          {"account", L},          {"add-dir", L},
    {"agents", L},          {"autonomous", L},      {"bigdaddy", L},         {"boy", L},
    {"branch", A},          {"branches", A},        {"bridge", A},           {"btw", L},
    {"clear", L},           {"color", L},           {"commit", A},           {"compact", A},
    {"composition", L},     {"config", L},          {"config-agents", L},    {"context", L},
    {"context-files", A},   {"continue", L},        {"copy", L},             {"cost", L},
    {"diff", L},            {"discovery", L},       {"doctor", L},           {"durable", L},
    {"effort", L},          {"exit", L},            {"export", L},           {"feedback", L},
    {"files", L},           {"find", L},            {"girl", L},             {"goal", L},
    {"help", L},            {"home", L},            {"hooks", L},            {"ide", L},
    {"init", A},            {"inspect", L},         {"jump", L},             {"keybindings", L},
    {"keys", L},            {"language", L},        {"ledger", L},           {"login", L},
    {"logout", L},          {"loop", L},            {"loops", L},            {"mcp", L},
    {"memory", L},          {"menu", L},            {"mobile", L},           {"mode", L},
    {"model", L},           {"new", L},             {"open", L},             {"page-flip", L},
    {"parallel", L},        {"passes", L},          {"permissions", L},      {"personas", L},
    {"plan", A},            {"plugin", L},          {"plugins", L},          {"provider", L},
    {"quit", L},            {"release-notes", L},   {"reload-plugins", A},   {"rename", L},
    {"repair", A},          {"resume", L},          {"resume-claude", L},    {"resume-codex", L},
    {"resume-continue", L}, {"resume-cursor", L},   {"resume-didi", L},      {"resume-imux", L},
    {"resume-windsurf", L}, {"resume-zcode", L},    {"retro", A},            {"review", A},
    {"rewind", L},          {"route", L},           {"sandbox", L},          {"search", L},
    {"settings", L},        {"skills", L},          {"stats", L},            {"status", L},
    {"statusline", L},      {"stickers", L},        {"supervisor", L},       {"tasks", L},
    {"team", L},            {"teams", L},           {"terminal-setup", L},   {"theme", L},
    {"timeline", L},        {"tl", L},              {"todo", L},             {"todos", L},
    {"track", L},           {"usage", L},           {"verbose", L},          {"version", L},
    {"vim", L},             {"voice", A},           {"whats-new", L},        {"wizard", L},
    {"workers", L},
}};

// Words compare by byte, so "-" comes before letters and "config-agents" stands before "context".
// A misplaced word stops the build, and so does an array size larger than the list, because the
// empty entries at the end would sort before "workers". A word listed twice can pass, and the
// search then finds its first entry.
static_assert(std::is_sorted(kWords.begin(), kWords.end()));

}  // namespace

// " /Plan " is trimmed, loses its slash, is lowered to "plan" and yields "agent".
std::optional<std::string_view> surface_kind(std::string_view word) {
  // Trimming happens once, before the slashes go, so "/ plan" keeps its inner space and finds
  // nothing.
  std::string_view w = utf8::trim(word);
  while (w.starts_with('/')) w.remove_prefix(1);
  const std::string key = utf8::ascii_lower(w);
  const auto it = std::lower_bound(kWords.begin(), kWords.end(), key,
                                   [](const Entry& e, const std::string& k) { return e.first < k; });
  // lower_bound gives the first word not less than the key: "plam" lands on "plan" and needs the
  // equality test, while "zoom" lands on the end, which must be ruled out before it is read.
  if (it == kWords.end() || it->first != key) return std::nullopt;
  return it->second;
}

}  // namespace generated_surface_catalog
