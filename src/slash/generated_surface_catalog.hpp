#pragma once
// The command words the engine's command surface is generated with, each
// with its kind: the pager's own knowledge of which words start a turn.

#include <optional>
#include <string_view>

namespace generated_surface_catalog {

// "local" or "agent" for a listed word (leading "/" and ASCII case do not
// count, surrounding white space is ignored); none for any other word.
std::optional<std::string_view> surface_kind(std::string_view word);

}  // namespace generated_surface_catalog
