#pragma once
// Completion rows and the engine's slash-command catalog.

#include <string>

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

}  // namespace complete
