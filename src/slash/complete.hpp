#pragma once
// Completion rows, the engine's slash-command catalog, and what the pager
// knows of command words: their kind (who runs them), the built-in command
// table and the "/help" text.

#include <span>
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

// One row of the built-in command table.
struct BuiltinCommand {
  std::string_view name;  // with its leading "/"
  std::string_view description;
  std::string_view kind;  // "local" or "agent"
};

// The built-in table in its fixed order, each kind as the generated
// command surface has it where that lists the word.
std::span<const BuiltinCommand> builtin_commands();

// The generated surface's kind of the word, else `fallback`.
std::string_view kind_with_surface(std::string_view word, std::string_view fallback);

// The tag glyph of a kind: "·" local, "▸" cli (or "ink"), "→" anything else.
std::string_view kind_tag(std::string_view kind);

// Who runs a typed command word: "local", "agent" or "cli". The engine's
// catalog is asked first, then the generated surface, then the built-in
// table; a word nobody knows is "agent".
std::string_view command_kind_resolved(std::string_view input, const std::vector<SlashCatalogEntry>& catalog);

// Whether completing this bare word (no "/") waits for arguments instead
// of running the command at once.
bool command_takes_arguments(std::string_view bare_word);

// The "/help" text: legend, one line per built-in command, footer.
std::string help_text();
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
