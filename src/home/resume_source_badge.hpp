#pragma once
// The short name of a resume entry's source tool, shown on picker rows and in
// the filter status.

#include <string>
#include <string_view>

namespace selection {

// A comma list of sources gives the badges joined with "+".
std::string resume_source_badge(std::string_view source);

}  // namespace selection
