#pragma once
// The highlighter's entry points: a set of syntaxes, a set of themes, and a
// line highlighter that turns one line at a time into styled pieces.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textmate/theme.hpp"
#include "textmate/tokenizer.hpp"

namespace textmate {

struct RawGrammar;
class CompiledGrammar;
class RegexCache;

// Where a grammar comes from. The JSON text must outlive the registry.
struct GrammarSource {
  std::string_view json;
  std::string scope;  // empty: read from the JSON at once
  std::string name;   // empty: the JSON's display name
  std::vector<std::string> extensions;
  std::vector<std::string> aliases;
};

struct Syntax {
  std::string name;
  std::string scope;
  std::vector<std::string> file_extensions;
  std::vector<std::string> aliases;
  std::size_t index = 0;
};

// A set of syntaxes. Grammars are parsed and compiled on first use and stay
// cached; use a registry from one thread at a time.
class Registry {
 public:
  // The bundled grammars, each expecting lines that end with their line break.
  static std::unique_ptr<Registry> load_defaults(const Limits& limits = {});
  explicit Registry(std::vector<GrammarSource> sources, const Limits& limits = {});
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  std::span<const Syntax> syntaxes() const { return syntaxes_; }
  // Case-insensitive, first in set order.
  const Syntax* find_syntax_by_extension(std::string_view extension) const;
  // A file extension, else a name or alias of the syntax.
  const Syntax* find_syntax_by_token(std::string_view token) const;
  const Syntax& plain_text() const { return syntaxes_.back(); }
  const Limits& limits() const { return limits_; }

  // The syntax's grammar compiled for highlighting; null when it does not load.
  const CompiledGrammar* compiled(const Syntax& syntax) const;
  // The parsed grammar of a scope; null when there is none or it does not parse.
  const RawGrammar* raw_grammar(std::string_view scope) const;

 private:
  struct Entry;
  std::vector<Syntax> syntaxes_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::string, std::size_t> by_scope_;
  Limits limits_;
  std::unique_ptr<RegexCache> regexes_;
  GrammarLookup lookup_;
};

class ThemeSet {
 public:
  // The bundled themes.
  static ThemeSet load_defaults();
  explicit ThemeSet(std::vector<Theme> themes);

  // Ordered by name.
  std::span<const Theme> themes() const { return themes_; }
  const Theme* get(std::string_view name) const;

 private:
  std::vector<Theme> themes_;
};

// A piece of the highlighted line, pointing into the caller's text.
struct StyledPiece {
  Style style;
  std::string_view text;
};

// Highlights consecutive lines of one syntax with one theme; constructs that
// span lines carry from one call to the next.
class LineHighlighter {
 public:
  LineHighlighter(const Registry& registry, const Syntax& syntax, const Theme& theme);
  ~LineHighlighter();

  // One line with its line break, or nothing when highlighting fails (a limit
  // was hit, the text is not UTF-8 or the grammar does not load). Adjacent
  // pieces of one style are merged.
  std::optional<std::vector<StyledPiece>> highlight_line(std::string_view line);

 private:
  const Theme::Resolved& resolved(int scope);

  const Theme& theme_;
  std::unique_ptr<Tokenizer> tokenizer_;
  std::vector<Token> tokens_;
  // Per scope node of the tokenizer: its resolved style, if computed.
  std::vector<std::optional<Theme::Resolved>> resolved_;
  std::uint64_t epoch_ = 0;
  // Reused by resolved(): a scope's stack as node indexes and as names.
  std::vector<int> nodes_;
  std::vector<std::string_view> path_;
};

}  // namespace textmate
