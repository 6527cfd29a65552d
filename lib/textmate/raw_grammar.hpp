#pragma once
// A TextMate grammar as written in its JSON file, before any rule is compiled.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace textmate {

struct RawRule;
using RawRulePtr = std::shared_ptr<const RawRule>;
using RawRepository = std::unordered_map<std::string, RawRulePtr>;
// Capture group number -> the rule applied to that group's text.
using RawCaptures = std::map<int, RawRulePtr>;

struct RawRule {
  std::optional<std::string> include;
  std::optional<std::string> name;
  std::optional<std::string> content_name;
  std::optional<std::string> match;
  std::optional<std::string> begin;
  std::optional<std::string> end;
  std::optional<std::string> while_;
  RawCaptures captures;
  RawCaptures begin_captures;
  RawCaptures end_captures;
  RawCaptures while_captures;
  std::optional<std::vector<RawRulePtr>> patterns;
  std::shared_ptr<const RawRepository> repository;  // a rule may carry its own
  bool apply_end_pattern_last = false;
};

struct RawGrammar {
  std::string scope_name;
  std::string display_name;
  std::vector<std::string> file_types;
  // The top-level patterns and repository, as a rule.
  RawRulePtr root;
};

// Parses the JSON text of a grammar; nothing when it is not a grammar.
std::optional<RawGrammar> parse_raw_grammar(std::string_view json, std::string* error = nullptr);

}  // namespace textmate
