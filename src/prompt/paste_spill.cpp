#include "prompt/paste_spill.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "model/model.hpp"

namespace paste_spill {

std::string register_path_alias(model::AppModel& m, std::string_view abs, std::string_view base_name) {
  auto& table = m.path_aliases;
  for (const auto& [alias, path] : table)
    if (path == abs) return "@" + alias;
  const std::string base(base_name);
  const auto taken = [&](const std::string& a) {
    return std::any_of(table.begin(), table.end(), [&](const auto& p) { return p.first == a; });
  };
  std::string candidate = base;
  for (std::size_t i = 1; taken(candidate); ++i) {
    const std::size_t dot = base.rfind('.');
    candidate = dot == std::string::npos ? base + "-" + std::to_string(i)
                                         : base.substr(0, dot) + "-" + std::to_string(i) + base.substr(dot);
  }
  table.emplace_back(candidate, std::string(abs));
  if (table.size() > 80) table.erase(table.begin());
  return "@" + candidate;
}

std::string expand_path_aliases_for_send(const model::AppModel& m, std::string_view text) {
  if (m.path_aliases.empty() || text.find('@') == std::string_view::npos) return std::string(text);
  auto sorted = m.path_aliases;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out(text);
  for (const auto& [alias, path] : sorted) {
    const std::string token = "@" + alias;
    if (out.find(token) == std::string::npos) continue;
    out = strings::replace_all(out, token, "@" + strings::replace_all(path, " ", "\\ "));
  }
  return out;
}

}  // namespace paste_spill
