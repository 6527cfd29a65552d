#pragma once
// File paths in pasted or dropped text: recognising them, normalising and
// resolving them, short names and display forms, and when a paste is too
// long for the draft. Pure text and file-system reads; nothing reports an
// error, each gives a value, an empty result or nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace path_tokens {

// Whether the text looks like one file path (quoted, file URL, existing
// entry, path prefix or a known file extension).
bool is_path_like(std::string_view text);

// The path names an image by its extension (".png", ".jpg", ".jpeg", ".gif",
// ".webp", ".heic", ".bmp", ".svg", in any case).
bool is_image_path(std::string_view path);

// The path a token denotes: quotes dropped, file URLs percent-decoded.
std::optional<std::string> normalize_path_token(std::string_view token);

// The normalised paths of a paste that is nothing but paths (one per line,
// tab- or space-separated, or a single one); empty otherwise.
std::vector<std::string> extract_path_tokens(std::string_view text);

// The absolute path of a token: "~/" by HOME, others canonicalised against
// `cwd` (the process's directory when empty) where they exist.
std::string resolve_abs_path(std::string_view cwd, std::string_view token);

// The path below `cwd` with "/" separators ("" when they are the same), or
// nothing when it lies outside.
std::optional<std::string> path_relative_to_cwd(std::string_view cwd, std::string_view path);

// What follows `home` in `path` (from its separator on), or nothing.
std::optional<std::string> strip_home_prefix(std::string_view path, std::string_view home);

// The path shortened to `budget` columns, keeping its last segments.
std::string compact_path_display(std::string_view path, std::size_t budget);

// An @token's path as the draft writes it: each white space after a
// backslash ("my\ notes.txt"), since the engine ends a token at white space.
std::string escape_white_space(std::string_view path);
// The same, or none for a path a draft cannot carry: one holding a control
// character or a line or paragraph separator.
std::optional<std::string> quote_token_path(std::string_view path);
// The path an @token's text names: "\" before white space removed.
std::string unquote_token_path(std::string_view text);
// White space in `text` not escaped by a backslash: where a token ends.
bool has_bare_white_space(std::string_view text);

// A short name of safe characters ([A-Za-z0-9_.-]) for an alias.
std::string sanitize_alias_base(std::string_view text);

// Whether a paste goes to a file rather than into a draft of
// `draft_chars` characters.
bool should_spill_paste(std::string_view text, std::size_t draft_chars);

// "3 lines · 120 chars" or "250 lines · 12.3k chars".
std::string paste_size_label(std::string_view text);

}  // namespace path_tokens
