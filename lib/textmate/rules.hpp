#pragma once
// The rules of one top-level grammar, compiled: includes resolved to rule ids
// (other grammars' rules join the same table), patterns compiled on first use
// into scanners that stay cached.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textmate/raw_grammar.hpp"
#include "textmate/regex.hpp"

namespace textmate {

// The words of a text that spaces separate (scopes of a name, extensions of
// a grammar).
std::vector<std::string> split_at_spaces(std::string_view text);

// Compiled patterns shared by every grammar of a registry. Patterns that
// depend on matched text (end patterns with back-references) go to a bounded
// second table.
class RegexCache {
 public:
  const Regex& get(const std::string& pattern);
  std::shared_ptr<const Regex> get_dynamic(const std::string& pattern);

 private:
  std::unordered_map<std::string, std::unique_ptr<Regex>> fixed_;
  std::unordered_map<std::string, std::shared_ptr<const Regex>> dynamic_;
};

// A pattern as the grammar writes it, compiled once per anchor variant:
// \A may only match on the first line and \G only at the anchor position, so
// where they may not, they become a character that never occurs.
class RegexSource {
 public:
  RegexSource() = default;  // no pattern: never matches
  explicit RegexSource(std::string_view pattern, bool dynamic = false);

  bool present() const { return present_; }
  bool has_back_references() const { return has_back_references_; }
  // \N replaced by the escaped text of group N of the begin match.
  std::string resolve_back_references(std::string_view line, const std::vector<CaptureRange>& captures) const;
  const Regex* compiled(bool allow_a, bool allow_g, RegexCache& cache) const;

 private:
  std::string pattern_;
  bool present_ = false;
  bool dynamic_ = false;
  bool has_anchor_ = false;
  bool has_back_references_ = false;
  mutable std::array<const Regex*, 4> variants_{};
  mutable std::array<std::shared_ptr<const Regex>, 4> owned_{};
};

// A scope name as written, possibly with $N / ${N:/downcase} / ${N:/upcase}
// references to capture groups; a space separates several scopes.
class ScopeName {
 public:
  ScopeName() = default;
  explicit ScopeName(std::string_view text);
  bool present() const { return present_; }
  bool has_captures() const { return has_captures_; }
  // The scopes when the name refers to no capture.
  const std::vector<std::string>& parts() const { return parts_; }
  std::vector<std::string> resolve(std::string_view line, const std::vector<CaptureRange>& captures) const;

 private:
  std::string text_;
  std::vector<std::string> parts_;
  bool present_ = false;
  bool has_captures_ = false;
};

// An Include stands for another grammar's rule until a scanner first needs
// it; it then turns into Patterns holding that rule (or nothing).
enum class RuleKind : std::uint8_t { Match, Patterns, BeginEnd, BeginWhile, Capture, Include };

// Scanner entries point at a rule, or at the end pattern of the rule on top
// of the stack.
inline constexpr int kEndRule = -1;

struct ScanEntry {
  const Regex* regex;  // null: the stack's own end pattern (resolved back-references)
  int rule;
};

// The patterns in force under one rule, in order.
class Scanner {
 public:
  explicit Scanner(std::vector<ScanEntry> entries);
  const std::vector<ScanEntry>& entries() const { return entries_; }
  // Whether set_for() gives a set (no entry depends on the stack).
  bool settable() const { return settable_; }
  // The entries that may match in the subject as one set; null when an entry
  // depends on the stack (an end pattern with back-references).
  const RegexSet* set_for(const Subject& subject) const;
  // The set set_for() last gave when that was for this subject, else null:
  // costs nothing, so searches that follow need no timing.
  const RegexSet* ready_set(const Subject& subject) const {
    return last_generation_ == subject.generation ? last_set_ : nullptr;
  }

 private:
  std::vector<ScanEntry> entries_;
  bool settable_ = false;
  // Sets by which entries they hold, one character per entry; the last one
  // used is kept for the rest of its subject.
  mutable std::unordered_map<std::string, std::unique_ptr<RegexSet>> sets_;
  mutable std::uint64_t last_generation_ = 0;
  mutable const RegexSet* last_set_ = nullptr;
  mutable std::string key_;  // reused from text to text
};

struct Rule {
  RuleKind kind = RuleKind::Patterns;
  ScopeName name;
  ScopeName content_name;
  RegexSource match;  // match, or begin
  RegexSource end;    // end, or while
  bool end_last = false;
  std::vector<int> captures;      // match or begin; group -> capture rule id, -1 none
  std::vector<int> end_captures;  // end or while
  std::vector<int> patterns;
  int retokenize = -1;            // a capture rule with patterns of its own
  bool missing_patterns = false;  // some pattern resolved to nothing
  std::string include;            // Include: what it names
  mutable std::array<std::unique_ptr<Scanner>, 4> scanners;
};

// How a grammar's patterns are searched on short lines: as one set per rule
// (each search stops at the first position where any pattern matches), or
// one by one (each pattern's last result serves later positions). Both find
// the same matches; which is faster depends on the grammar and the text, so
// lines are timed and the faster way so far is taken.
class SearchModeChooser {
 public:
  bool use_sets() const;  // for the next line
  void record(bool sets, std::size_t bytes, std::chrono::nanoseconds elapsed);

 private:
  std::uint32_t lines_ = 0;
  // Time spent and bytes searched recently, one by one and as sets.
  double nanoseconds_[2] = {0, 0};
  double bytes_[2] = {0, 0};
};

// Finds other grammars for includes.
struct GrammarLookup {
  // Whether a grammar of that scope is registered (without loading it); a
  // registered grammar is taken to load.
  std::function<bool(std::string_view scope)> has;
  // The grammar, loaded; null when there is none or it does not load.
  std::function<const RawGrammar*(std::string_view scope)> get;
};

class CompiledGrammar {
 public:
  // `lookup` finds other grammars for includes; one that is not found
  // resolves to nothing, and a rule left with no patterns by that is
  // dropped. An include of a whole registered grammar is loaded when a
  // scanner first needs it (most embedded languages never occur in a text).
  // `lookup` must outlive the grammar.
  CompiledGrammar(const RawGrammar& base, const GrammarLookup& lookup, RegexCache& regexes);

  const std::string& scope_name() const { return scope_name_; }
  int root() const { return root_; }
  const Rule& rule(int id) const { return *rules_[static_cast<std::size_t>(id)]; }
  RegexCache& regexes() const { return regexes_; }

  // Patterns to search while `rule` is on top of the stack.
  const Scanner& scanner(int rule, bool allow_a, bool allow_g) const;
  // Whether that scanner is compiled already.
  bool has_scanner(int rule, bool allow_a, bool allow_g) const {
    return rules_[static_cast<std::size_t>(rule)]->scanners[(allow_a ? 2u : 0u) + (allow_g ? 1u : 0u)] != nullptr;
  }
  SearchModeChooser& search_mode() const { return search_mode_; }
  // The while pattern of a begin/while rule (without back-references).
  const Regex* while_regex(int rule, bool allow_a, bool allow_g) const;

 private:
  struct RepoScope;
  int compile(const RawRule& raw, const RepoScope& scope);
  std::vector<int> compile_captures(const RawCaptures& captures, const RepoScope& scope);
  std::vector<int> compile_patterns(const std::vector<const RawRule*>& patterns, const RepoScope& scope);
  int compile_include(std::string_view include, const RepoScope& scope);
  int compile_other_grammar(std::string_view include);
  void collect(int rule, std::vector<std::pair<const RegexSource*, int>>& out, std::vector<bool>& seen) const;

  std::string scope_name_;
  const RawGrammar& base_;
  const GrammarLookup& lookup_;
  RegexCache& regexes_;
  // Grow when an include of another grammar is first needed.
  std::vector<std::unique_ptr<Rule>> rules_;
  std::unordered_map<const RawRule*, int> ids_;
  int root_ = 0;
  mutable SearchModeChooser search_mode_;
};

}  // namespace textmate
