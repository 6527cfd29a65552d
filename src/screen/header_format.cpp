/*
 * Turns a working path, a branch and a route's model fields into one-line labels for a given
 * column budget. Paths are trimmed, folded at the home folder and, when too wide, cut down to
 * their last folders; the project label puts the branch in front of that same path text. Model
 * labels fall back from the profile name to the models line to a single model. Widths count
 * terminal columns, not bytes, and nothing is kept between calls.
 */
#include "screen/header_format.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace header_format {
namespace {

constexpr std::string_view kModelSep = " · ";

bool fits(std::string_view s, std::size_t budget) { return selection::str_display_width(s) <= budget; }

// The path with $HOME folded to "~"; other paths, and a prefix that stops
// inside a folder name (/home/anna for /home/ann), stay as they are.
std::string fold_home(std::string_view path) {
  const std::optional<std::string> home = env::var("HOME");
  if (!home || home->empty()) return std::string(path);
  // Trailing separators go first so that HOME=/home/ann/ still matches /home/ann. With HOME=/
  // nothing is left of it, and /etc becomes ~/etc.
  std::string_view h = *home;
  while (!h.empty() && (h.back() == '/' || h.back() == '\\')) h.remove_suffix(1);
  if (!path.starts_with(h)) return std::string(path);
  // Equal sizes must return here, since the next line would read past the end of the view.
  if (path.size() == h.size()) return "~";
  const char next = path[h.size()];
  if (next == '/' || next == '\\') return "~" + std::string(path.substr(h.size()));
  return std::string(path);
}

// k must not exceed pieces.size(), or the unsigned start index wraps. With ~, work, app and k = 2
// the result is "…/work/app".
std::string join_tail(const std::vector<std::string_view>& pieces, std::size_t k) {
  std::string out = "…";
  for (std::size_t i = pieces.size() - k; i < pieces.size(); ++i) {
    out += '/';
    out += pieces[i];
  }
  return out;
}

// The pieces are views into the caller's text and must not outlive it. Empty pieces are dropped,
// so they don't count as models.
std::vector<std::string_view> split_models_line(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t at = line.find(kModelSep);
    const std::string_view piece = line.substr(0, at);
    if (!piece.empty()) out.push_back(piece);
    if (at == std::string_view::npos) break;
    line.remove_prefix(at + kModelSep.size());
  }
  return out;
}

}  // namespace

std::string header_path_display(std::string_view path, std::size_t budget) {
  const std::string_view trimmed = utf8::trim(path);
  if (trimmed.empty()) return "";
  const std::size_t cols = std::max<std::size_t>(budget, 12);
  const std::string folded = fold_home(trimmed);
  if (fits(folded, cols)) return folded;

  std::vector<std::string_view> pieces;
  for (std::string_view rest = folded; !rest.empty();) {
    const std::size_t at = rest.find('/');
    const std::string_view piece = rest.substr(0, at);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  // Reached only when the path is nothing but slashes and still too wide.
  if (pieces.empty()) return selection::truncate_to_display_width(folded, cols);
  if (pieces.size() > 1) {
    // Tries the longest tail first: a budget of 36 starts at two folders, 40 at three, 56 at four.
    const std::size_t most = budget < 40 ? 2 : budget < 56 ? 3 : 4;
    for (std::size_t k = std::min(pieces.size(), most); k >= 2; --k) {
      std::string candidate = join_tail(pieces, k);
      if (fits(candidate, cols)) return candidate;
    }
  }
  std::string last = join_tail(pieces, 1);
  if (fits(last, cols)) return last;
  return selection::truncate_to_display_width(pieces.back(), cols);
}

std::string short_cwd(std::string_view path) { return header_path_display(path, 36); }

std::string header_project_label(std::string_view path, std::string_view branch, std::size_t budget) {
  const std::size_t cols = std::max<std::size_t>(budget, 16);
  const std::string_view b = utf8::trim(branch);
  if (b.empty() || b == "HEAD" || b == "DETACHED" || b.starts_with('@')) return header_path_display(path, cols);
  // The 4 covers the branch sign, the space after it and the two spaces before the path. Branch
  // "main" in 36 columns leaves 28 for the path.
  const std::size_t used = selection::str_display_width(b) + 4;
  // The path keeps at least 12 columns and the branch is not cut, so a long branch makes the label
  // wider than the budget.
  const std::size_t path_cols = std::max<std::size_t>(cols > used ? cols - used : 0, 12);
  return "⎇ " + std::string(b) + "  " + header_path_display(path, path_cols);
}

std::string display_primary_model(const model_route::RouteStatus& route, std::size_t width) {
  std::string_view name = utf8::trim(route.model);
  if (name.empty()) {
    const std::string_view line = route.models_line;
    name = utf8::trim(line.substr(0, line.find(kModelSep)));
  }
  return selection::truncate_to_display_width(name, width);
}

std::string display_combo_label(const model_route::RouteStatus& route, std::size_t width) {
  if (const std::string_view profile = utf8::trim(route.profile_name); !profile.empty())
    return selection::truncate_to_display_width(profile, width);
  const std::string_view line = utf8::trim(route.models_line);
  if (strings::contains(line, kModelSep)) {
    const std::vector<std::string_view> models = split_models_line(line);
    if (models.size() > 1) {
      // Three models a, b and c read "a · +2".
      const std::string label = std::string(models.front()) + " · +" + std::to_string(models.size() - 1);
      return selection::truncate_to_display_width(label, width);
    }
  }
  return display_primary_model(route, width);
}

std::string display_models_label(const model_route::RouteStatus& route, std::size_t width) {
  return display_combo_label(route, width);
}

bool is_combo_route(const model_route::RouteStatus& route) {
  const std::string_view profile = utf8::trim(route.profile_name);
  const std::string_view model = utf8::trim(route.model);
  if (!profile.empty() && !model.empty() && profile != model) return true;
  return strings::contains(route.models_line, kModelSep);
}

}  // namespace header_format
