#pragma once
// One Oniguruma pattern (UTF-8, Oniguruma's own syntax, which grammars are
// written for), searched from an offset so that \G anchors at the scan
// position, with bounded backtracking.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textmate/required_literal.hpp"

namespace textmate {

// Byte range of one capture group; start < 0 when the group did not take part.
struct CaptureRange {
  int start = -1;
  int end = -1;
  bool matched() const { return start >= 0; }
  int length() const { return end - start; }
};

// Null when nothing matched; `failed` when a search broke its limits.
struct SearchOutcome {
  const std::vector<CaptureRange>* captures = nullptr;
  bool failed = false;
  bool searched = false;  // Oniguruma ran, rather than an earlier result or a quick check answering
};

// Bounds handed to every search; exceeding one makes the search fail.
// Real grammars need up to about 100,000 retries for one match on ordinary
// lines (C++ declarations); a million retries cost about 20 ms.
// A search over a long text retries at every start position, so its bound
// grows with the text searched.
struct SearchLimits {
  unsigned long retry_limit_in_match = 400'000;
  unsigned long retry_limit_in_search = 1'000'000;
  unsigned long retry_limit_in_search_per_byte = 20'000;

  // The bound for a search over `bytes` of text.
  unsigned long in_search(std::size_t bytes) const {
    return std::max(retry_limit_in_search, retry_limit_in_search_per_byte * bytes);
  }
};

// The text being scanned and the identity that lets a pattern reuse its
// previous result on the same text.
struct Subject {
  std::string_view text;
  std::uint64_t generation = 0;
};

class Regex {
 public:
  // A pattern that fails to compile never matches; error() says why.
  // With `quick_reject`, a subject lacking text that every match needs is
  // turned down without running the pattern. Oniguruma compiles the pattern
  // when a subject first may hold a match: most of a grammar's patterns
  // never meet their keywords in a given text.
  explicit Regex(std::string_view pattern, bool quick_reject = true);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Leftmost match starting at or after `from`: one range per group, group 0
  // first, valid until this pattern is searched again. Results are cached per
  // subject generation, so searching one text again from a later offset is
  // often free. The search always runs to the end of the text: Oniguruma
  // misses some matches when the range of start positions is cut short.
  SearchOutcome search(const Subject& subject, int from, const SearchLimits& limits) const;
  // False when the pattern cannot match anywhere in the subject (it did not
  // compile, or the subject lacks text every match needs).
  bool may_match(const Subject& subject) const;
  // Whether Oniguruma has compiled the pattern (or failed to) already.
  bool compiled() const { return compiled_; }

  // Oniguruma's message when the pattern did not compile, else empty.
  const std::string& error() const;

 private:
  friend class RegexSet;
  bool compile() const;  // false when the pattern does not compile

  std::string pattern_;
  mutable bool compiled_ = false;
  mutable void* regex_ = nullptr;   // OnigRegex
  mutable void* region_ = nullptr;  // OnigRegion, reused between searches
  bool anchored_at_start_ = false;  // uses \G: results depend on the start offset
  RequiredLiterals required_;       // texts of which every match needs one in the subject
  mutable std::string error_;

  // Last search on a subject: valid for a later `from` when the match it found
  // starts at or after it (or nothing was found).
  mutable std::uint64_t cache_generation_ = 0;
  mutable int cache_from_ = -1;
  mutable bool cache_found_ = false;
  mutable std::vector<CaptureRange> cache_captures_;
  mutable std::uint64_t checked_generation_ = 0;   // the subject holds `required_`
  mutable std::uint64_t rejected_generation_ = 0;  // ...or lacks it
};

// Patterns searched together in one pass over the text, as the scanner of
// one rule needs them: the earliest match wins, and of the patterns matching
// there the one listed first. The patterns stay owned by their cache and
// must outlive the set.
class RegexSet {
 public:
  explicit RegexSet(std::span<const Regex* const> regexes);  // a pattern that did not compile never matches
  ~RegexSet();
  RegexSet(const RegexSet&) = delete;
  RegexSet& operator=(const RegexSet&) = delete;

  struct Outcome {
    int index = -1;                                       // in the list given; -1 when nothing matched
    const std::vector<CaptureRange>* captures = nullptr;  // valid until the next search
    bool failed = false;
  };
  Outcome search(const Subject& subject, int from, const SearchLimits& limits) const;

 private:
  void* set_ = nullptr;       // OnigRegSet
  std::vector<int> indexes_;  // set entry -> index in the list given
  mutable std::vector<CaptureRange> captures_;
};

// Escapes every character that has a meaning in a pattern.
std::string escape_regex(std::string_view text);

// A fresh subject generation for each distinct text scanned.
std::uint64_t next_subject_generation();

}  // namespace textmate
