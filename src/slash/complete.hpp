#pragma once
// Completion rows, the engine's slash-command catalog, and what the pager
// knows of command words: their kind (who runs them), the built-in command
// table and the "/help" text.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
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
// Slash rows: the built-in commands whose names begin with the draft's
// first word (every command for a lone "/"), in table order. None unless the
// trimmed draft begins with "/".
std::vector<CompletionItem> complete_slash(std::string_view draft);
// The same from the engine's catalog, in its order; names beginning
// "resume-" or "resume_" are never offered.
std::vector<CompletionItem> complete_slash_from_catalog(std::string_view draft,
                                                        const std::vector<SlashCatalogEntry>& catalog);
// The draft after accepting a command row: the command, one space, and the
// arguments typed after the old first word.
std::string accept_slash_completion(std::string_view draft, std::string_view insert);
// Whether Enter on the completed command sends it at once (false for the
// words that wait for arguments).
bool slash_auto_execute_on_enter(std::string_view text);
// A command line with something after its name.
bool slash_line_ready_to_submit(std::string_view draft);

// A keystroke never waits on the file system: a search visits at most
// `max_folders` folders and stops at `budget`, with the rows found so far.
struct SearchBounds {
  std::size_t max_folders = 2000;
  std::chrono::milliseconds budget{20};
};

// What is left of a search's bounds while it runs.
struct SearchBudget {
  explicit SearchBudget(const SearchBounds& bounds);
  bool out_of_time() const;

  std::size_t folders_left;
  std::chrono::steady_clock::time_point deadline;
};

// A row while rows are collected: 0 the name begins with the prefix, 1 it
// contains it (directory listing), 2 it contains it (project walk).
struct RankedItem {
  int rank = 0;
  CompletionItem item;
};

// Rows for an "@" token: the folder its path points into, listed and
// ranked; a short bare prefix also walks the project two levels. At most 48
// rows. Hidden entries only when the prefix itself begins with ".". A
// folder part that names no folder gives no rows.
std::vector<CompletionItem> complete_at(std::string_view token, std::string_view root, const SearchBounds& bounds = {});
// Appends the files under `dir` (`rel` inside the project; empty at the
// root) whose names match `prefix` (ASCII lower-cased), walking down to
// `max_depth`, skipping hidden names and build or dependency folders, never
// repeating a row, and stopping at 48 rows or when the budget is spent.
void walk_complete_at(const std::filesystem::path& dir, std::string_view prefix, const std::string& rel,
                      std::size_t depth, std::size_t max_depth, std::vector<RankedItem>& rows, SearchBudget& budget);
// The draft after accepting a path row: the row replaces the last "@"
// token; a file is followed by a space, a folder ("/") is not.
std::string accept_at_completion(std::string_view draft, std::string_view insert);

// Project files for the file quick-open: with a query, files up to three
// folders deep whose names begin with it (or, from two characters on,
// contain it; ASCII case folded), prefix matches first; without one, the
// top-level files. At most `limit` rows (clamped to 1..64). Hidden names
// and build or dependency folders are never entered. An empty root is ".".
std::vector<CompletionItem> search_project_files(std::string_view root, std::string_view query, std::size_t limit,
                                                 const SearchBounds& bounds = {});

}  // namespace complete
