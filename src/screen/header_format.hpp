#pragma once
// Texts the chrome shares to name where the session works and which models
// serve it: the folded and shortened path, the project label with its
// branch, and the model and combo labels.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/model_route.hpp"

namespace header_format {

// The path with the home folder folded to "~", shortened to its last pieces
// ("…/a/b") when wider than max(budget, 12) columns.
std::string header_path_display(std::string_view path, std::size_t budget);
std::string short_cwd(std::string_view path);
// "⎇ branch  path", or the path alone without a named branch.
std::string header_project_label(std::string_view path, std::string_view branch, std::size_t budget);

// The route's display model, else the first model of its models line.
std::string display_primary_model(const model_route::RouteStatus& route, std::size_t width);
// The profile name, else "first · +n" for a line of several models, else the primary model.
std::string display_combo_label(const model_route::RouteStatus& route, std::size_t width);
std::string display_models_label(const model_route::RouteStatus& route, std::size_t width);
bool is_combo_route(const model_route::RouteStatus& route);

}  // namespace header_format
