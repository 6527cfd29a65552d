#include "textmate/raw_grammar.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace textmate {

namespace {

using json = nlohmann::json;

std::optional<std::string> text_member(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

RawRulePtr parse_rule(const json& j);

RawCaptures parse_captures(const json& j, const char* key) {
  RawCaptures out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  auto add = [&](int group, const json& value) {
    if (group >= 0 && value.is_object()) out[group] = parse_rule(value);
  };
  if (it->is_object()) {
    for (const auto& [k, v] : it->items()) {
      int group = -1;
      auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), group);
      if (ec == std::errc() && p == k.data() + k.size()) add(group, v);
    }
  } else if (it->is_array()) {  // some grammars write captures as a list
    int group = 0;
    for (const auto& v : *it) add(group++, v);
  }
  return out;
}

std::shared_ptr<const RawRepository> parse_repository(const json& j) {
  auto it = j.find("repository");
  if (it == j.end() || !it->is_object()) return nullptr;
  auto repo = std::make_shared<RawRepository>();
  for (const auto& [k, v] : it->items()) {
    if (v.is_object()) (*repo)[k] = parse_rule(v);
  }
  return repo;
}

RawRulePtr parse_rule(const json& j) {
  auto rule = std::make_shared<RawRule>();
  rule->include = text_member(j, "include");
  rule->name = text_member(j, "name");
  rule->content_name = text_member(j, "contentName");
  rule->match = text_member(j, "match");
  rule->begin = text_member(j, "begin");
  rule->end = text_member(j, "end");
  rule->while_ = text_member(j, "while");
  rule->captures = parse_captures(j, "captures");
  rule->begin_captures = parse_captures(j, "beginCaptures");
  rule->end_captures = parse_captures(j, "endCaptures");
  rule->while_captures = parse_captures(j, "whileCaptures");
  if (auto it = j.find("patterns"); it != j.end() && it->is_array()) {
    std::vector<RawRulePtr> patterns;
    patterns.reserve(it->size());
    for (const auto& p : *it) {
      if (p.is_object()) patterns.push_back(parse_rule(p));
    }
    rule->patterns = std::move(patterns);
  }
  rule->repository = parse_repository(j);
  if (auto it = j.find("applyEndPatternLast"); it != j.end()) {
    rule->apply_end_pattern_last = (it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() != 0);
  }
  return rule;
}

}  // namespace

std::optional<RawGrammar> parse_raw_grammar(std::string_view text, std::string* error) {
  json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  auto scope = text_member(j, "scopeName");
  if (!scope || scope->empty()) {
    if (error) *error = "no scopeName";
    return std::nullopt;
  }
  RawGrammar g;
  g.scope_name = *scope;
  g.display_name = text_member(j, "displayName").value_or(text_member(j, "name").value_or(*scope));
  if (auto it = j.find("fileTypes"); it != j.end() && it->is_array()) {
    for (const auto& t : *it) {
      if (t.is_string()) g.file_types.push_back(t.get<std::string>());
    }
  }
  auto root = std::make_shared<RawRule>();
  root->patterns.emplace();
  if (auto it = j.find("patterns"); it != j.end() && it->is_array()) {
    for (const auto& p : *it) {
      if (p.is_object()) root->patterns->push_back(parse_rule(p));
    }
  }
  root->repository = parse_repository(j);
  g.root = std::move(root);
  return g;
}

}  // namespace textmate
