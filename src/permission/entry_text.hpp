#pragma once
// Text typed or pasted into the surface (the "Other" answer, form drafts):
// it is sent to the engine and painted, so terminal controls never get in.

#include <cstddef>
#include <string>
#include <string_view>

namespace permission {

// Characters an "Other" answer or a form draft may hold.
inline constexpr std::size_t kEntryCap = 16384;

// CR LF and lone CR become line feeds; control characters are dropped, except
// line feeds and tabs when the entry takes free text (`free_text`).
std::string entry_text(std::string_view text, bool free_text);

// Appends `text`, cleaned, while `entry` holds fewer than `kEntryCap`
// characters; false when some of it did not fit.
bool append_entry(std::string& entry, std::string_view text, bool free_text);

}  // namespace permission
