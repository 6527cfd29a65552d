#pragma once
// What the request box shows of a request's own text (a command, question or
// message) when the text is taller than the room left beside the box's rows,
// and whether the box can bring all of it on screen.

#include <cstddef>
#include <string>

namespace permission {

// Rows `first` to `first + shown` of the text's `total` rows, for one request
// and question. A frame records what it painted; PgDn and PgUp move `first`
// and the next frame paints from there.
struct TextView {
  std::string request_id;
  std::size_t question = 0;
  std::size_t first = 0;
  std::size_t shown = 0;
  std::size_t total = 0;
  // Why the request can be denied but not approved: its text, a label or
  // its URL runs past what the box can show. Empty when it can be approved.
  std::string refused;
};

}  // namespace permission
