#pragma once
// A TextMate grammar as written in its JSON file, before any rule is compiled.
// Its texts point into the JSON text where they are written without escapes,
// so the JSON text must outlive the grammar.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textmate {

struct RawRule;
// Sorted by name.
using RawRepository = std::vector<std::pair<std::string_view, const RawRule*>>;
// Capture group number -> the rule applied to that group's text, by group.
using RawCaptures = std::vector<std::pair<int, const RawRule*>>;

struct RawRule {
  std::optional<std::string_view> include;
  std::optional<std::string_view> name;
  std::optional<std::string_view> content_name;
  std::optional<std::string_view> match;
  std::optional<std::string_view> begin;
  std::optional<std::string_view> end;
  std::optional<std::string_view> while_;
  RawCaptures captures;
  RawCaptures begin_captures;
  RawCaptures end_captures;
  RawCaptures while_captures;
  std::optional<std::vector<const RawRule*>> patterns;
  const RawRepository* repository = nullptr;  // a rule may carry its own
  bool apply_end_pattern_last = false;
};

// The rule of `name` in a repository; null when it has none.
const RawRule* find_rule(const RawRepository& repository, std::string_view name);

struct RawGrammar {
  std::string scope_name;
  std::string display_name;
  std::vector<std::string> file_types;
  // The top-level patterns and repository, as a rule.
  const RawRule* root = nullptr;

  // What the rules and their texts live in.
  struct Storage {
    std::deque<RawRule> rules;
    std::deque<RawRepository> repositories;
    std::unique_ptr<char[]> texts;  // texts unescaped from the JSON, never longer than it
  };
  std::unique_ptr<Storage> storage;
};

// Parses the JSON text of a grammar; nothing when it is not a grammar.
std::optional<RawGrammar> parse_raw_grammar(std::string_view json, std::string* error = nullptr);

}  // namespace textmate
