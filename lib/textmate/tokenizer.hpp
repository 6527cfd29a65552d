#pragma once
// Splits lines into tokens the way TextMate does: at each position the
// earliest match of the patterns in force wins (ties go to the pattern listed
// first); begin/end and begin/while rules nest and carry over to the next
// line; every token carries the stack of scopes that applies to it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textmate/regex.hpp"
#include "textmate/rules.hpp"

namespace textmate {

std::chrono::nanoseconds monotonic_time();
std::chrono::nanoseconds thread_cpu_time();

// Bounds on the work one line may cost; past any of them the line fails and
// the caller paints it some other way.
struct Limits {
  std::size_t max_line_bytes = 4096;
  SearchLimits search;
  // Scan steps allowed per byte of the line (plus a fixed allowance).
  std::size_t steps_per_byte = 8;
  // Processor time one line may take, checked after every search (each
  // search is bounded by `search`, so on lines of ordinary length a line
  // stays within about 50 ms); compiling patterns does not count. Zero: no
  // bound.
  std::chrono::nanoseconds max_line_time = std::chrono::milliseconds(25);
  // Where time is read: a cheap clock read often, and the thread's processor
  // time, read only once a line has run for a while. Tests pass fakes.
  std::chrono::nanoseconds (*clock)() = &monotonic_time;
  std::chrono::nanoseconds (*cpu_clock)() = &thread_cpu_time;
  // Captures whose patterns run inside other captures, nested at most this deep.
  int max_capture_depth = 32;
  // Scopes nested at most this deep; styling a scope costs its depth.
  int max_scope_depth = 256;
};

// One scope of a scope stack; `parent` is -1 at the bottom.
struct ScopeNode {
  int parent;
  std::string_view scope;
  bool owned;  // text held by the tokenizer, not by a rule
  int depth;   // 1 at the bottom
};

// A token ends at byte `end` (it starts where the previous one ended) and
// carries the scope stack `scopes`.
struct Token {
  int end;
  int scopes;
};

class Tokenizer {
 public:
  Tokenizer(const CompiledGrammar& grammar, const Limits& limits);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Tokens of one line (with its line break), continuing the state the
  // previous line left. False when the line broke a limit or is not UTF-8;
  // the state then starts over.
  bool tokenize_line(std::string_view line, std::vector<Token>& tokens);

  const ScopeNode& scope(int index) const { return scopes_[static_cast<std::size_t>(index)]; }
  // Changes whenever scope indexes from earlier lines stop being valid.
  std::uint64_t scope_epoch() const { return scope_epoch_; }

 private:
  struct StackNode {
    int parent;
    int rule;
    int enter_pos;
    int anchor_pos;
    bool begin_captured_eol;
    int end_source;  // index into dynamic_ends_, -1 for the rule's own
    int name_scopes;
    int content_scopes;
  };
  enum class Scan : std::uint8_t { Found, None, Failed };
  struct Open {  // a capture's scopes, open until `end`
    int scopes;
    int end;
  };

  void reset();
  void compact();
  int push_stack(const StackNode& node);
  int push_scopes(int base, const ScopeName& name, std::string_view line, const std::vector<CaptureRange>& captures);
  int push_scope(int parent, std::string_view scope, bool owned);
  bool same_rule_on_stack(int before, int pushed) const;
  void produce(int scopes, int end);

  // False when a search failed or a limit was hit.
  bool tokenize_string(const Subject& subject, int line_pos, int& stack, bool check_while, int depth);
  bool check_while_conditions(const Subject& subject, int& line_pos, int& stack, int& anchor, int depth);
  // The earliest match of the patterns in force; its rule and groups go to
  // `rule` and `captures`.
  Scan match_rule(const Subject& subject, int line_pos, int stack, int anchor, int& rule,
                  std::vector<CaptureRange>& captures);
  // Compiles `re` if `subject` may hold a match, outside the line's time
  // budget: compiling is paid once per process, not by the line that first
  // needs the pattern.
  void compile_for(const Regex& re, const Subject& subject);
  bool handle_captures(const Subject& subject, int stack, const std::vector<int>& rules,
                       const std::vector<CaptureRange>& captures, int depth);

  const CompiledGrammar& grammar_;
  const Limits& limits_;
  std::vector<StackNode> stack_nodes_;
  std::vector<ScopeNode> scopes_;
  std::vector<std::unique_ptr<std::string>> owned_scopes_;
  std::vector<std::unique_ptr<RegexSource>> dynamic_ends_;
  int stack_ = -1;
  // \A may match only on the text's first line; it can only match at offset
  // 0, so one pattern variant serves the whole line.
  bool first_line_ = true;
  std::uint64_t scope_epoch_ = 0;

  // Per line.
  std::vector<Token>* tokens_ = nullptr;
  int last_end_ = 0;
  std::size_t steps_ = 0;
  std::size_t max_steps_ = 0;
  // Processor time of the line so far, past its limit: see expired().
  bool expired();
  std::chrono::nanoseconds started_{};
  std::chrono::nanoseconds next_check_{};
  std::chrono::nanoseconds cpu_base_{-1};
  std::chrono::nanoseconds excluded_{};
  bool too_deep_ = false;
  bool use_sets_ = true;    // search each rule's patterns as one set
  std::vector<Open> open_;  // shared by nested capture handling, each above its base
  std::vector<int> whiles_;
};

}  // namespace textmate
