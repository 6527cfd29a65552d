#pragma once
// Completion rows and the engine's slash-command catalog.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace complete {

// One candidate row of a completion list or of the file quick-open.
struct CompletionItem {
  std::string insert;  // what accepting the row puts into the draft
  std::string label;   // what the row shows
  std::string kind;    // command kind, or "path" / "dir"

  friend bool operator==(const CompletionItem&, const CompletionItem&) = default;
};

// One entry of "slash.catalog".
struct SlashCatalogEntry {
  std::string name;
  std::string description;
  std::string kind;  // "local", "agent" or "cli"

  friend bool operator==(const SlashCatalogEntry&, const SlashCatalogEntry&) = default;
};

// A keystroke never waits on the file system: a search visits at most
// `max_folders` folders and stops at `budget`, with the rows found so far.
struct SearchBounds {
  std::size_t max_folders = 2000;
  std::chrono::milliseconds budget{20};
};

// Project files for the file quick-open: with a query, files up to three
// folders deep whose names begin with it (or, from two characters on,
// contain it; ASCII case folded), prefix matches first; without one, the
// top-level files. At most `limit` rows (clamped to 1..64). Hidden names
// and build or dependency folders are never entered. An empty root is ".".
std::vector<CompletionItem> search_project_files(std::string_view root, std::string_view query, std::size_t limit,
                                                 const SearchBounds& bounds = {});

}  // namespace complete
