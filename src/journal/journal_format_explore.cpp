// Explore calls (reads, searches, globs, listings, fetches): their kinds,
// which blocks join an explore group, the group labels and the call form.

#include <array>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

using strings::contains;
using strings::starts_with_any;

// Shared by both grouping tests, which differ only in the state they ask for: 1 for
// groupable_explore, 2 for groupable_explore_live. A tier 0 block fails whatever its label says.
bool explore_in_state(const model::Block& b, std::uint8_t state) {
  return b.kind == model::BlockKind::Tool && b.state == state && !is_tier0_visible(b);
}

bool explore_label(std::string_view d) {
  return !dense::is_task(d) && !dense::is_todos(d) && !dense::is_edit(d) && dense::explore_kind(d).has_value();
}

// Quotes already around the pattern are removed first, so foo and "foo" both give Search(pattern:
// "foo").
std::string quoted_pattern(std::string_view pattern) {
  pattern = utf8::trim(pattern);
  while (pattern.starts_with('"')) pattern.remove_prefix(1);
  while (pattern.ends_with('"')) pattern.remove_suffix(1);
  return "Search(pattern: \"" + std::string(pattern) + "\")";
}

}  // namespace

// Only the lowercased text before the first separator is examined, so words in a later segment
// cannot change the kind.
std::optional<ExploreKind> dense::explore_kind(std::string_view d) {
  const std::string lower = utf8::ascii_lower(d);
  const std::string_view head = utf8::trim(strings::split_once(lower, " · ").head);
  const bool mcp = head.size() >= 5 && head.starts_with("mcp__");
  // The verb must stand alone or be followed by a space or parenthesis, which keeps "readme" from
  // counting as a read.
  if (head == "read" || starts_with_any(head, {"read ", "read(", "reading ", "reading("})) return ExploreKind::Read;
  // Here a bare prefix is enough, so "searched foo" and "search(foo)" both match. Being tested
  // before Fetch, a name with the mcp__ prefix that holds both words is a search, as in
  // verb_for_tool_name.
  if (starts_with_any(head, {"grep", "search", "websearch"}) || contains(head, "web_search") ||
      (mcp && contains(head, "search")))
    return ExploreKind::Search;
  if (head == "glob" || starts_with_any(head, {"glob ", "glob("})) return ExploreKind::Glob;
  if (head == "list" || starts_with_any(head, {"list ", "list(", "listed ", "listing ", "ls "}))
    return ExploreKind::List;
  if (starts_with_any(head, {"fetch ", "fetch(", "fetched ", "webfetch"}) || (mcp && contains(head, "fetch")))
    return ExploreKind::Fetch;
  return std::nullopt;
}

bool dense::groupable_explore(const model::Block& b, std::string_view d) {
  return explore_in_state(b, 1) && explore_label(d);
}

bool dense::groupable_explore_live(const model::Block& b, std::string_view d) {
  return explore_in_state(b, 2) && explore_label(d);
}

std::string explore_group_label(std::span<const model::Block* const> members) {
  // The temporary holds the labels and the members together and lives until the inner call
  // returns.
  return explore_group_label(densify_members(members).members);
}

std::string explore_group_label_live(std::span<const model::Block* const> members) {
  return explore_group_label_live(densify_members(members).members);
}

std::string explore_group_label(std::span<const GroupMember> members) {
  // The size must cover every ExploreKind, since the enum value is used as the index without a
  // check.
  std::array<std::uint32_t, 5> counts{};  // indexed by ExploreKind
  for (const GroupMember& member : members) {
    if (const auto kind = dense::explore_kind(member.dense)) {
      auto& n = counts[static_cast<std::size_t>(*kind)];
      if (n != UINT32_MAX) ++n;
    }
  }
  struct Part {
    ExploreKind kind;
    const char* one;
    const char* prefix;
    const char* suffix;
  };
  // This order, not that of the members or the enum, sets the order in the label: a search
  // followed by two reads gives "Read 2 files, Searched 1 pattern". A kind without a row would be
  // counted but not shown.
  constexpr Part kParts[] = {
      {ExploreKind::Read, "Read 1 file", "Read ", " files"},
      {ExploreKind::Search, "Searched 1 pattern", "Searched ", " patterns"},
      {ExploreKind::List, "Listed 1 dir", "Listed ", " dirs"},
      {ExploreKind::Glob, "Glob 1", "Glob ", ""},
      {ExploreKind::Fetch, "Fetched 1", "Fetched ", ""},
  };
  std::string out;
  for (const Part& p : kParts) {
    const std::uint32_t n = counts[static_cast<std::size_t>(p.kind)];
    if (n == 0) continue;
    if (!out.empty()) out.append(", ");
    out.append(n == 1 ? std::string(p.one) : p.prefix + std::to_string(n) + p.suffix);
  }
  return out;
}

std::string explore_group_label_live(std::span<const GroupMember> members) {
  // Rewording the finished label works because it holds only the fixed words of kParts and
  // numbers, no file names. A verb changed there must be changed here too: "Read 2 files, Glob 1"
  // becomes "Reading 2 files, Globbing 1".
  std::string s = explore_group_label(members);
  s = strings::replace_all(s, "Read ", "Reading ");
  s = strings::replace_all(s, "Searched ", "Searching ");
  s = strings::replace_all(s, "Listed ", "Listing ");
  s = strings::replace_all(s, "Glob ", "Globbing ");
  return strings::replace_all(s, "Fetched ", "Fetching ");
}

ExploreCallParts explore_call_parts(std::string_view label) {
  // `name` and `rest` below are views into this string, so the parts returned hold copies. "Read
  // src/a.rs · 12 lines" gives the head "Read(src/a.rs)" and the detail "Read 12 lines".
  const std::string dense = densify_tool_label(label);
  const auto split = strings::split_once(dense, " · ");
  const std::string_view name = utf8::trim(split.head);
  const std::string_view rest = utf8::trim(split.rest);

  ExploreCallParts parts;
  if (!rest.empty()) {
    if (strings::contains_any(rest, {"line", "行"})) {
      // A detail that already begins with the verb does not get it twice.
      parts.detail = rest.starts_with("Read ") ? std::string(rest) : "Read " + std::string(rest);
    } else if (strings::contains_any(rest, {"file", "match", "文件"}) && rest.front() >= '0' && rest.front() <= '9') {
      parts.detail = "Found " + std::string(rest);
    } else {
      // Text such as "no match" ends here unchanged, because "Found" is put only before a detail
      // that starts with a digit.
      parts.detail = std::string(rest);
    }
  }

  if (name.starts_with("Read ")) {
    const std::string_view arg = name.substr(5);
    parts.head = utf8::ascii_lower(arg) == "todos" || arg.starts_with('(') ? std::string(name)
                                                                           : "Read(" + std::string(arg) + ")";
  } else if (name.starts_with("Searched ")) {
    const std::string_view arg = name.substr(9);
    parts.head = arg.starts_with('(') ? strings::replace_all(name, "Searched", "Search") : quoted_pattern(arg);
  } else if (name.starts_with("Search ")) {
    parts.head = quoted_pattern(name.substr(7));
  } else if (name.starts_with("Glob ")) {
    parts.head = "Glob(" + std::string(name.substr(5)) + ")";
  } else if (name.starts_with("List ")) {
    parts.head = "List(" + std::string(name.substr(5)) + ")";
  } else {
    // Fetches and names without a call form keep their densified text.
    parts.head = std::string(name);
  }
  return parts;
}

}  // namespace journal_format
