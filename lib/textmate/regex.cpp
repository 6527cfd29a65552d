/*
 * Runs Oniguruma patterns over a subject, singly or as a set, and avoids that work where a cheaper
 * answer exists. A single search first tries the result it kept for the subject's generation, then
 * the literal check, and only then compiles and runs the pattern. Whatever is remembered about a
 * text is keyed by its generation, with 0 meaning nothing remembered, so a changed text needs a
 * new nonzero generation. The const methods write mutable members without a lock, so one Regex or
 * RegexSet must not be searched by two threads at once.
 */
#include "textmate/regex.hpp"
#include "textmate/keyword_trie.hpp"

#include <oniguruma.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace textmate {

namespace {

// Patterns compile lazily and possibly on several threads; call_once makes late arrivals wait
// until the library is ready.
void initialize_oniguruma() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

// Whether the pattern holds an unescaped \G.
bool uses_start_anchor(std::string_view pattern) {
  // Steps over both characters of an escape, so in \\G the second backslash goes with the first
  // and G is a plain letter.
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    if (pattern[i + 1] == 'G') return true;
    ++i;  // skip the escaped character
  }
  return false;
}

// Which bytes and byte pairs a text holds, hashed into bits: a literal
// with a byte or pair the text lacks is not in it, known without searching.
class PairBits {
 public:
  void assign(std::string_view text) {
    pairs_.fill(0);
    bytes_.fill(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      set(bytes_, static_cast<unsigned char>(text[i]));
      if (i + 1 < text.size()) set(pairs_, pair(text[i], text[i + 1]));
    }
  }

  // False is certain, but true may come from a hash collision, so the caller still has to search.
  // The byte test decides for one-byte literals, which have no pair.
  bool may_hold(std::string_view literal) const {
    for (std::size_t i = 0; i + 1 < literal.size(); ++i) {
      if (!test(pairs_, pair(literal[i], literal[i + 1]))) return false;
    }
    return literal.empty() || test(bytes_, static_cast<unsigned char>(literal[0]));
  }

 private:
  static unsigned pair(char a, char b) {
    // "ab" gives 97 * 67 + 98 = 6597, and 6597 % 4096 = 2501, which is bit 5 of word 39. The
    // modulus must equal the bits in pairs_, 64 * 64.
    return (static_cast<unsigned char>(a) * 67u + static_cast<unsigned char>(b)) % 4096u;
  }
  template <std::size_t N>
  static bool test(const std::array<std::uint64_t, N>& bits, unsigned i) {
    return (bits[i / 64] >> (i % 64)) & 1u;
  }
  template <std::size_t N>
  static void set(std::array<std::uint64_t, N>& bits, unsigned i) {
    bits[i / 64] |= std::uint64_t{1} << (i % 64);
  }

  std::array<std::uint64_t, 64> pairs_{};
  std::array<std::uint64_t, 4> bytes_{};
};

// One subject as literals are looked for in it: as written, and lower-cased
// for literals matched ignoring case, each prepared on first use.
class SubjectIndex {
 public:
  static SubjectIndex& of(const Subject& subject) {
    // One index per thread serves all patterns, so a text is hashed once however many patterns ask
    // about it. It keeps only a view, so the text must stay alive and unchanged while its
    // generation is in use.
    thread_local SubjectIndex index;
    if (index.generation_ != subject.generation) {
      index.generation_ = subject.generation;
      index.text_ = subject.text;
      index.exact_ready_ = false;
      index.lowered_ready_ = false;
    }
    return index;
  }

  bool holds_any(const RequiredLiterals& required) {
    if (required.ignore_case) {
      prepare_lowered();
      if (!ascii_) return true;  // other characters may fold to ASCII letters
      return holds_any(required.any_of, lowered_, lowered_bits_);
    }
    if (!exact_ready_) {
      exact_bits_.assign(text_);
      exact_ready_ = true;
    }
    return holds_any(required.any_of, text_, exact_bits_);
  }

 private:
  static bool holds_any(const std::vector<std::string>& literals, std::string_view text, const PairBits& bits) {
    for (const auto& literal : literals) {
      // The bits turn down most absent literals cheaply; find() then settles whether a hit was a
      // collision.
      if (bits.may_hold(literal) && text.find(literal) != std::string_view::npos) return true;
    }
    return false;
  }

  void prepare_lowered() {
    if (lowered_ready_) return;
    lowered_.assign(text_);
    ascii_ = true;
    for (char& c : lowered_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
    }
    lowered_bits_.assign(lowered_);
    lowered_ready_ = true;
  }

  std::uint64_t generation_ = 0;
  std::string_view text_;
  PairBits exact_bits_;
  bool exact_ready_ = false;
  std::string lowered_;
  PairBits lowered_bits_;
  bool ascii_ = true;
  bool lowered_ready_ = false;
};

// Frees the parameters at the end of the thread when held in a thread_local, as both searches do.
struct MatchParam {
  OnigMatchParam* param = onig_new_match_param();
  ~MatchParam() { onig_free_match_param(param); }
};

}  // namespace

Regex::Regex(std::string_view pattern, bool quick_reject)
    : pattern_(pattern),
      anchored_at_start_(uses_start_anchor(pattern)),
      required_(quick_reject ? required_literals(pattern) : RequiredLiterals{}) {}

// Only the first call does the work. compiled_ is set before the attempt, so a failure is
// remembered as a null regex_ and not tried again.
bool Regex::compile() const {
  if (compiled_) return regex_ != nullptr;
  compiled_ = true;
  initialize_oniguruma();
  OnigRegex reg = nullptr;
  OnigErrorInfo info;
  // The rewritten pattern must match the same texts with the same groups, since required_ and
  // anchored_at_start_ were derived from the original.
  const std::string pattern = factor_keyword_lists(pattern_);
  const auto* begin = reinterpret_cast<const OnigUChar*>(pattern.data());
  // CAPTURE_GROUP keeps plain parentheses capturing even beside named groups; without it their
  // group numbers would be lost.
  int rc = onig_new(&reg, begin, begin + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                    ONIG_SYNTAX_ONIGURUMA, &info);
  if (rc != ONIG_NORMAL) {
    OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    int n = onig_error_code_to_str(message, rc, &info);
    error_.assign(reinterpret_cast<const char*>(message), n > 0 ? static_cast<std::size_t>(n) : 0);
    // Callers read an empty error_ as success, so a failure without a message still gets a text.
    if (error_.empty()) error_ = "error " + std::to_string(rc);
    return false;
  }
  regex_ = reg;
  region_ = onig_region_new();
  return true;
}

// Compiles first, as a pattern not yet used would otherwise report no error.
const std::string& Regex::error() const {
  compile();
  return error_;
}

Regex::~Regex() {
  if (region_) onig_region_free(static_cast<OnigRegion*>(region_), 1);
  if (regex_) onig_free(static_cast<OnigRegex>(regex_));
}

// The literals are sought in the whole text, not from an offset, so one verdict holds for every
// later search of that generation. Without known literals the answer rests on compile() alone.
bool Regex::may_match(const Subject& subject) const {
  if (required_.any_of.empty() || checked_generation_ == subject.generation) return compile();
  if (rejected_generation_ == subject.generation) return false;
  if (!SubjectIndex::of(subject).holds_any(required_)) {
    rejected_generation_ = subject.generation;
    return false;
  }
  checked_generation_ = subject.generation;
  return compile();
}

SearchOutcome Regex::search(const Subject& subject, int from, const SearchLimits& limits) const {
  const int size = static_cast<int>(subject.text.size());
  // An offset equal to the size goes on, because an empty match or an end anchor can still succeed
  // there.
  if (from > size) return {};

  // If a search from 3 found a match at 10, one from 7 reuses it, but one from 11 or from 2 must
  // run. A miss from 3 answers every offset after it. Patterns with \G are left out because their
  // result changes with the offset.
  if (!anchored_at_start_ && cache_generation_ == subject.generation && cache_from_ >= 0 && cache_from_ <= from &&
      (!cache_found_ || cache_captures_[0].start >= from)) {
    return {cache_found_ ? &cache_captures_ : nullptr, false};
  }

  if (!may_match(subject)) return {};

  thread_local MatchParam mp;
  // The parameters are shared by all patterns on this thread, so both limits are set before each
  // search. With the default limits, 100 bytes left allow 2,000,000 retries, and 50 or fewer allow
  // 1,000,000.
  onig_set_retry_limit_in_match_of_match_param(mp.param, limits.retry_limit_in_match);
  onig_set_retry_limit_in_search_of_match_param(mp.param, limits.in_search(static_cast<std::size_t>(size - from)));

  auto* region = static_cast<OnigRegion*>(region_);
  const auto* str = reinterpret_cast<const OnigUChar*>(subject.text.data());
  const OnigUChar* end = str + size;
  // The text is passed from its beginning with the offset as a separate start, so look-behind and
  // line anchors see what precedes it.
  const int rc = onig_search_with_param(static_cast<OnigRegex>(regex_), str, end, str + from, end, region,
                                        ONIG_OPTION_NONE, mp.param);
  // ONIG_MISMATCH is negative too, so it must be told apart from real errors. After an error the
  // generation is cleared, which makes the next call run again.
  if (rc < 0 && rc != ONIG_MISMATCH) {
    cache_generation_ = 0;
    return {nullptr, true, true};
  }
  cache_generation_ = subject.generation;
  cache_from_ = from;
  cache_found_ = rc != ONIG_MISMATCH;
  if (!cache_found_) return {nullptr, false, true};
  cache_captures_.resize(static_cast<std::size_t>(region->num_regs));
  // Groups that took no part carry -1 in the region, which is what CaptureRange::matched() tests
  // for.
  for (int i = 0; i < region->num_regs; ++i)
    cache_captures_[static_cast<std::size_t>(i)] = {region->beg[i], region->end[i]};
  return {&cache_captures_, false, true};
}

// Compiles every pattern at once, without the literal check. Those that fail are skipped, and
// indexes_ maps back: if the second of three fails, it holds {0, 2} and set entry 1 is reported as
// 2.
RegexSet::RegexSet(std::span<const Regex* const> regexes) {
  std::vector<OnigRegex> compiled;
  for (std::size_t i = 0; i < regexes.size(); ++i) {
    if (!regexes[i] || !regexes[i]->compile()) continue;
    compiled.push_back(static_cast<OnigRegex>(regexes[i]->regex_));
    indexes_.push_back(static_cast<int>(i));
  }
  OnigRegSet* set = nullptr;
  if (!compiled.empty() && onig_regset_new(&set, static_cast<int>(compiled.size()), compiled.data()) == ONIG_NORMAL) {
    set_ = set;
  } else {
    indexes_.clear();
  }
}

RegexSet::~RegexSet() {
  if (!set_) return;
  // The set frees the patterns it holds; they belong to the cache, so they
  // leave the set first.
  auto* set = static_cast<OnigRegSet*>(set_);
  // Replacing an entry with null removes it and closes the gap, so the loop runs from the last
  // entry down.
  for (int n = onig_regset_number_of_regex(set); n > 0; --n) onig_regset_replace(set, n - 1, nullptr);
  onig_regset_free(set);
}

RegexSet::Outcome RegexSet::search(const Subject& subject, int from, const SearchLimits& limits) const {
  if (!set_) return {};
  const int size = static_cast<int>(subject.text.size());
  if (from > size) return {};
  thread_local MatchParam mp;
  thread_local std::vector<OnigMatchParam*> params;
  onig_set_retry_limit_in_match_of_match_param(mp.param, limits.retry_limit_in_match);
  onig_set_retry_limit_in_search_of_match_param(mp.param, limits.in_search(static_cast<std::size_t>(size - from)));
  // The set wants one parameter pointer per pattern; all point to the same object because the
  // limits are the same.
  params.assign(indexes_.size(), mp.param);

  auto* set = static_cast<OnigRegSet*>(set_);
  const auto* str = reinterpret_cast<const OnigUChar*>(subject.text.data());
  const OnigUChar* end = str + size;
  int match_pos = 0;
  // POSITION_LEAD tries the patterns at each position before moving on, which gives the earliest
  // match and, on a tie, the one listed first.
  const int rc = onig_regset_search_with_param(set, str, end, str + from, end, ONIG_REGSET_POSITION_LEAD,
                                               ONIG_OPTION_NONE, params.data(), &match_pos);
  if (rc == ONIG_MISMATCH) return {};
  if (rc < 0) return {-1, nullptr, true};
  const OnigRegion* region = onig_regset_get_region(set, rc);
  // The region belongs to the set and is overwritten by its next search, so the ranges are copied
  // out.
  captures_.resize(static_cast<std::size_t>(region->num_regs));
  for (int i = 0; i < region->num_regs; ++i) captures_[static_cast<std::size_t>(i)] = {region->beg[i], region->end[i]};
  return {indexes_[static_cast<std::size_t>(rc)], &captures_, false};
}

std::string escape_regex(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
      case '|':
      case '-':
      case '*':
      case '+':
      case '?':
      case '.':
      case ',':
      case '^':
      case '$':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
      // These matter in extended mode, where blanks are ignored and # starts a comment.
      case '#':
      case ' ':
      case '\t':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

// The first value is 1, which keeps 0 free to mean no generation. The counter is atomic so that
// two threads never get the same number.
std::uint64_t next_subject_generation() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace textmate
