#pragma once
// One Oniguruma pattern (UTF-8, Oniguruma's own syntax, which grammars are
// written for), searched from an offset so that \G anchors at the scan
// position, with bounded backtracking.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
};

// Bounds handed to every search; exceeding one makes the search fail.
struct SearchLimits {
  unsigned long retry_limit_in_match = 50'000;
  unsigned long retry_limit_in_search = 500'000;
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
  // turned down without running the pattern.
  explicit Regex(std::string_view pattern, bool quick_reject = true);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Leftmost match starting at or after `from`: one range per group, group 0
  // first, valid until this pattern is searched again. Results are cached per
  // subject generation, so searching one text again from a later offset is
  // often free.
  SearchOutcome search(const Subject& subject, int from, const SearchLimits& limits) const;

  // Oniguruma's message when the pattern did not compile, else empty.
  const std::string& error() const { return error_; }

 private:
  void* regex_ = nullptr;   // OnigRegex
  void* region_ = nullptr;  // OnigRegion, reused between searches
  bool anchored_at_start_ = false;  // uses \G: results depend on the start offset
  std::string required_;            // text every match needs in the subject
  std::string error_;

  // Last search on a subject: valid for a later `from` when the match it found
  // starts at or after it (or nothing was found).
  mutable std::uint64_t cache_generation_ = 0;
  mutable int cache_from_ = -1;
  mutable bool cache_found_ = false;
  mutable std::vector<CaptureRange> cache_captures_;
  mutable std::uint64_t checked_generation_ = 0;  // the subject holds `required_`
};

// Escapes every character that has a meaning in a pattern.
std::string escape_regex(std::string_view text);

// A fresh subject generation for each distinct text scanned.
std::uint64_t next_subject_generation();

}  // namespace textmate
