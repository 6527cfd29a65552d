#pragma once
// Text typed or pasted into the surface (the "Other" answer, form drafts):
// it is sent to the engine and painted, so terminal controls never get in.

#include <string>
#include <string_view>

namespace permission {

// CR LF and lone CR become line feeds; control characters are dropped, except
// line feeds and tabs when the entry takes free text (`free_text`).
std::string entry_text(std::string_view text, bool free_text);

}  // namespace permission
