/*
 * Splits lines into scoped tokens by running a compiled grammar over them, carrying the open rules
 * from line to line. tokenize_line validates the line, clears the per-line state and calls
 * tokenize_string, which repeatedly asks match_rule for the next match, pushes or pops the rule
 * stack and emits tokens through produce. handle_captures may re-enter tokenize_string for a
 * captured range. Stack and scope nodes sit in growing vectors and link by index until compact or
 * reset replaces them. Lines must come in order, as each starts from the stack the previous one
 * left.
 */
#include "textmate/tokenizer.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace textmate {

std::chrono::nanoseconds monotonic_time() { return std::chrono::steady_clock::now().time_since_epoch(); }

// Counts only the time the calling thread was running, so waiting for a processor adds nothing.
std::chrono::nanoseconds thread_cpu_time() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

namespace {

// Besides malformed sequences this rejects overlong forms, surrogates and values above 0x10FFFF.
// For example, C0 80 has the two-byte shape but decodes to 0, below its minimum of 0x80.
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t min;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which reads len - 1 bytes past i.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Arenas are rebuilt from the live stack once they grow past these.
constexpr std::size_t kCompactStackNodes = 1024;
constexpr std::size_t kCompactScopes = 4096;

// Lines shorter than this in time never read the processor clock.
constexpr std::chrono::nanoseconds kFirstTimeCheck = std::chrono::milliseconds(2);

// Shorter texts search a rule's patterns as one set; on longer ones each
// pattern's earlier result is worth keeping, so they are searched one by one.
constexpr std::size_t kSetSearchMaxBytes = 1000;

}  // namespace

Tokenizer::Tokenizer(const CompiledGrammar& grammar, const Limits& limits) : grammar_(grammar), limits_(limits) {
  reset();
}

void Tokenizer::reset() {
  stack_nodes_.clear();
  scopes_.clear();
  owned_scopes_.clear();
  dynamic_ends_.clear();
  int root_scope = push_scope(-1, grammar_.scope_name(), false);
  // The root scope and the root rule both have parent -1, which is what ends the upward walks over
  // either vector.
  stack_ = push_stack({-1, grammar_.root(), -1, -1, false, -1, root_scope, root_scope});
  first_line_ = true;
  // Tokens hold indexes into scopes_, which has just been rebuilt; the changed epoch marks indexes
  // from before as stale.
  ++scope_epoch_;
}

// Copies the live stack, and the scopes it refers to, into fresh vectors and drops the rest. It
// runs between lines, when stack_ is the one way into the nodes. A chain 900 -> 40 -> 0 becomes 2
// -> 1 -> 0.
void Tokenizer::compact() {
  std::vector<int> chain;
  for (int s = stack_; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) chain.push_back(s);

  std::vector<ScopeNode> scopes;
  std::vector<std::unique_ptr<std::string>> owned;
  std::vector<std::unique_ptr<RegexSource>> ends;
  // Old scope index to new, -1 while not yet copied; ancestors shared by several nodes are thus
  // copied once.
  std::vector<int> scope_map(scopes_.size(), -1);
  auto copy_scope = [&](int old) {
    // Parents first, so each copied node finds its parent's new index.
    std::vector<int> path;
    for (int s = old; s >= 0 && scope_map[static_cast<std::size_t>(s)] < 0;
         s = scopes_[static_cast<std::size_t>(s)].parent) {
      path.push_back(s);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const ScopeNode& n = scopes_[static_cast<std::size_t>(*it)];
      int parent = n.parent >= 0 ? scope_map[static_cast<std::size_t>(n.parent)] : -1;
      std::string_view text = n.scope;
      // Owned text needs a new string because the old ones go away with owned_scopes_; other text
      // is carried over as a view.
      if (n.owned) text = *owned.emplace_back(std::make_unique<std::string>(n.scope));
      scope_map[static_cast<std::size_t>(*it)] = static_cast<int>(scopes.size());
      scopes.push_back({parent, text, n.owned, n.depth});
    }
    return scope_map[static_cast<std::size_t>(old)];
  };

  std::vector<StackNode> nodes;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    StackNode n = stack_nodes_[static_cast<std::size_t>(*it)];
    // The chain is walked outermost first, so a node's parent is the one copied just before it.
    n.parent = nodes.empty() ? -1 : static_cast<int>(nodes.size()) - 1;
    n.name_scopes = copy_scope(n.name_scopes);
    n.content_scopes = copy_scope(n.content_scopes);
    if (n.end_source >= 0) {
      // Moving out is possible because no two nodes on the chain share an end_source: the closing
      // copy made in tokenize_string does share one, but is never left on the stack.
      ends.push_back(std::move(dynamic_ends_[static_cast<std::size_t>(n.end_source)]));
      n.end_source = static_cast<int>(ends.size()) - 1;
    }
    nodes.push_back(n);
  }
  stack_nodes_ = std::move(nodes);
  scopes_ = std::move(scopes);
  owned_scopes_ = std::move(owned);
  dynamic_ends_ = std::move(ends);
  stack_ = static_cast<int>(stack_nodes_.size()) - 1;
  ++scope_epoch_;
}

int Tokenizer::push_stack(const StackNode& node) {
  stack_nodes_.push_back(node);
  return static_cast<int>(stack_nodes_.size()) - 1;
}

int Tokenizer::push_scope(int parent, std::string_view scope, bool owned) {
  // The string sits behind a unique_ptr so that its address, and the view taken here, survive
  // growth of the vector.
  if (owned) scope = *owned_scopes_.emplace_back(std::make_unique<std::string>(scope));
  const int depth = parent >= 0 ? scopes_[static_cast<std::size_t>(parent)].depth + 1 : 1;
  // Sticky for the rest of the line: the node is still made, and tokenize_string gives up when it
  // next looks at the flag.
  too_deep_ = too_deep_ || depth > limits_.max_scope_depth;
  scopes_.push_back({parent, scope, owned, depth});
  return static_cast<int>(scopes_.size()) - 1;
}

// Chains the parts of a name below `base`, one scope for each, and returns the innermost; an
// absent name returns `base` itself. A name with captures depends on the text of this line, so its
// parts are stored as owned copies.
int Tokenizer::push_scopes(int base, const ScopeName& name, std::string_view line,
                           const std::vector<CaptureRange>& captures) {
  if (!name.present()) return base;
  if (!name.has_captures()) {
    for (const auto& part : name.parts()) base = push_scope(base, part, false);
    return base;
  }
  for (const auto& part : name.resolve(line, captures)) base = push_scope(base, part, true);
  return base;
}

// Walks down from `before` through the nodes entered at the same position as the one just pushed.
// Finding its rule there means a cycle, such as A, B, A all entered at 5. Nodes from earlier lines
// have enter_pos -1 and end the walk.
bool Tokenizer::same_rule_on_stack(int before, int pushed) const {
  const StackNode& p = stack_nodes_[static_cast<std::size_t>(pushed)];
  for (int s = before; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    const StackNode& n = stack_nodes_[static_cast<std::size_t>(s)];
    if (n.enter_pos != p.enter_pos) break;
    if (n.rule == p.rule) return true;
  }
  return false;
}

// A token stores just its end and starts where the last one stopped, so calls have to run left to
// right. With last_end_ at 4, an end of 4 adds nothing and an end of 7 adds 4 to 7. Callers can
// therefore call it without testing for empty gaps.
void Tokenizer::produce(int scopes, int end) {
  if (last_end_ >= end) return;
  tokens_->push_back({end, scopes});
  last_end_ = end;
}

bool Tokenizer::tokenize_line(std::string_view line, std::vector<Token>& tokens) {
  tokens.clear();
  // A refused line also drops the carried stack, so the next line is treated as a first line.
  if (line.size() > limits_.max_line_bytes || !valid_utf8(line)) {
    reset();
    return false;
  }
  if (stack_nodes_.size() > kCompactStackNodes || scopes_.size() > kCompactScopes) compact();
  for (int s = stack_; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    // Positions belong to the line that set them. Left in place, a rule entered at 0 on an earlier
    // line would look as if it had been entered at 0 on this one.
    stack_nodes_[static_cast<std::size_t>(s)].enter_pos = -1;
    stack_nodes_[static_cast<std::size_t>(s)].anchor_pos = -1;
  }
  tokens_ = &tokens;
  last_end_ = 0;
  steps_ = 0;
  too_deep_ = false;
  // Budget for passes of the loop in tokenize_string, shared by nested calls. The constant leaves
  // even an empty line some passes.
  max_steps_ = limits_.steps_per_byte * line.size() + 64;
  Subject subject{line, next_subject_generation()};
  int stack = stack_;
  SearchModeChooser& mode = grammar_.search_mode();
  use_sets_ = mode.use_sets();
  started_ = limits_.clock();
  next_check_ = started_ + kFirstTimeCheck;
  // Negative means that expired() has not read the processor clock for this line yet.
  cpu_base_ = std::chrono::nanoseconds(-1);
  excluded_ = {};
  bool ok = tokenize_string(subject, 0, stack, true, 0);
  // Recorded for failed lines too, with compile time taken out. use_sets_ was fixed before the
  // line began, so the time belongs to one mode.
  mode.record(use_sets_, line.size(), limits_.clock() - started_ - excluded_);
  tokens_ = nullptr;
  if (!ok) {
    tokens.clear();
    reset();
    return false;
  }
  stack_ = stack;
  first_line_ = false;
  return true;
}

bool Tokenizer::expired() {
  // A limit of zero or less turns the time check off.
  if (limits_.max_line_time.count() <= 0) return false;
  const auto now = limits_.clock();
  if (now < next_check_) return false;
  // Time on the cheap clock may include time the thread did not run; only
  // processor time counts. Before the first check the thread is taken to
  // have run the whole while the first check waits, a small error either way.
  const auto cpu = limits_.cpu_clock();
  if (cpu_base_.count() < 0) cpu_base_ = cpu - kFirstTimeCheck;
  const auto spent = cpu - cpu_base_ - excluded_;
  if (spent > limits_.max_line_time) return true;
  // A thread cannot use processor time faster than real time passes, so with 30 ms of budget left
  // nothing can expire for another 30 ms. The lower bound keeps checks from crowding together near
  // the limit.
  next_check_ = now + std::max<std::chrono::nanoseconds>(limits_.max_line_time - spent, kFirstTimeCheck);
  return false;
}

// Tests the open BeginWhile rules again at the start of a line. One that matches consumes its text
// and moves line_pos and anchor on; the first that does not is popped with everything above it.
// False reports a failed search or capture, not a block that has ended.
bool Tokenizer::check_while_conditions(const Subject& subject, int& line_pos, int& stack, int& anchor, int depth) {
  // If the top rule's begin match ran to the end of its line, the start of this one counts as the
  // spot where it ended, so allow_g holds at 0. -1 equals no position.
  anchor = stack_nodes_[static_cast<std::size_t>(stack)].begin_captured_eol ? 0 : -1;
  // A shared member is enough: nested tokenize_string calls pass check_while as false and do not
  // refill the list during the walk below.
  whiles_.clear();
  for (int s = stack; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    if (grammar_.rule(stack_nodes_[static_cast<std::size_t>(s)].rule).kind == RuleKind::BeginWhile)
      whiles_.push_back(s);
  }
  std::vector<CaptureRange> captures;
  // Outermost first: an inner block lives only while the outer ones do.
  for (auto it = whiles_.rbegin(); it != whiles_.rend(); ++it) {
    const int node = *it;
    // A copy, as handle_captures can push stack nodes and move the vector's storage.
    const StackNode n = stack_nodes_[static_cast<std::size_t>(node)];
    const bool allow_g = anchor == line_pos;
    const Regex* re = n.end_source >= 0 ? dynamic_ends_[static_cast<std::size_t>(n.end_source)]->compiled(
                                              first_line_, allow_g, grammar_.regexes())
                                        : grammar_.while_regex(n.rule, first_line_, allow_g);
    if (re) compile_for(*re, subject);
    SearchOutcome r = re ? re->search(subject, line_pos, limits_.search) : SearchOutcome{};
    if (r.failed) return false;
    if (!r.captures) {
      stack = n.parent;
      break;
    }
    captures = *r.captures;
    produce(n.content_scopes, captures[0].start);
    if (!handle_captures(subject, node, grammar_.rule(n.rule).end_captures, captures, depth)) return false;
    produce(n.content_scopes, captures[0].end);
    anchor = captures[0].end;
    line_pos = std::max(line_pos, captures[0].end);
  }
  return true;
}

// Looks for the next match among the patterns of the top rule. When they are searched one by one,
// the leftmost start wins and list order breaks ties: starts 7, 4, 4 pick the second pattern.
// `rule` and `captures` are meaningful only when the result is Found.
Tokenizer::Scan Tokenizer::match_rule(const Subject& subject, int line_pos, int stack, int anchor, int& rule,
                                      std::vector<CaptureRange>& captures) {
  const StackNode& n = stack_nodes_[static_cast<std::size_t>(stack)];
  const bool allow_g = line_pos == anchor;
  if (!grammar_.has_scanner(n.rule, first_line_, allow_g)) {
    // Compiling a rule's patterns is paid once per process, not by this line.
    const auto before = limits_.clock();
    grammar_.scanner(n.rule, first_line_, allow_g);
    excluded_ += limits_.clock() - before;
  }
  const Scanner& scanner = grammar_.scanner(n.rule, first_line_, allow_g);
  if (use_sets_ && subject.text.size() < kSetSearchMaxBytes && scanner.settable()) {
    const RegexSet* set = scanner.ready_set(subject);
    if (!set) {
      const auto before = limits_.clock();
      set = scanner.set_for(subject);  // compiles what the subject needs
      excluded_ += limits_.clock() - before;
    }
    RegexSet::Outcome r = set->search(subject, line_pos, limits_.search);
    if (r.failed) return Scan::Failed;
    if (!r.captures) return Scan::None;
    captures = *r.captures;
    rule = scanner.entries()[static_cast<std::size_t>(r.index)].rule;
    return Scan::Found;
  }
  const std::vector<CaptureRange>* best = nullptr;
  for (const auto& e : scanner.entries()) {
    const Regex* re = e.regex;
    if (!re) {
      // An entry without a regex of its own uses the pattern built for this stack node when its
      // rule was pushed; a node that has none skips the entry.
      if (n.end_source < 0) continue;
      re = dynamic_ends_[static_cast<std::size_t>(n.end_source)]->compiled(first_line_, allow_g, grammar_.regexes());
      if (!re) continue;
    }
    compile_for(*re, subject);
    SearchOutcome r = re->search(subject, line_pos, limits_.search);
    if (r.failed || (r.searched && expired())) return Scan::Failed;
    if (!r.captures) continue;
    if (!best || (*r.captures)[0].start < (*best)[0].start) {
      // A pattern listed twice is one Regex: copy before it could be searched again.
      captures = *r.captures;
      best = &captures;
      rule = e.rule;
      if (captures[0].start == line_pos) break;  // nothing later in the list can start earlier
    }
  }
  return best ? Scan::Found : Scan::None;
}

// The answer of may_match is ignored. The call is made here so that first-use compiling falls
// inside the timed span and lands in excluded_, which expired() and the mode record both subtract.
void Tokenizer::compile_for(const Regex& re, const Subject& subject) {
  if (re.compiled()) return;
  const auto before = limits_.clock();
  re.may_match(subject);
  excluded_ += limits_.clock() - before;
}

// Emits tokens for the captures of a match, nesting them by range. With named captures 0 to 10 and
// 3 to 5, the tokens are 0 to 3 under the first, 3 to 5 under both and 5 to 10 under the first
// again. open_ holds the captures not yet closed; `base` marks where this call's share begins,
// because a retokenized capture can lead back here.
bool Tokenizer::handle_captures(const Subject& subject, int stack, const std::vector<int>& rules,
                                const std::vector<CaptureRange>& captures, int depth) {
  if (rules.empty()) return true;
  const std::size_t count = std::min(rules.size(), captures.size());
  const std::size_t base = open_.size();
  const int max_end = captures[0].end;
  const int content = stack_nodes_[static_cast<std::size_t>(stack)].content_scopes;
  auto close_until = [&](int pos) {
    while (open_.size() > base && open_.back().end <= pos) {
      produce(open_.back().scopes, open_.back().end);
      open_.pop_back();
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    const int id = rules[i];
    if (id < 0) continue;
    const CaptureRange& c = captures[i];
    if (!c.matched() || c.length() == 0) continue;
    // A group inside a lookahead can start beyond the end of the whole match; that text is left to
    // later matches.
    if (c.start > max_end) break;
    close_until(c.start);
    produce(open_.size() > base ? open_.back().scopes : content, c.start);

    const Rule& rule = grammar_.rule(id);
    if (rule.retokenize >= 0) {
      // Bounds the recursion between this method and tokenize_string.
      if (depth + 1 > limits_.max_capture_depth) return false;
      int name_scopes = push_scopes(content, rule.name, subject.text, captures);
      int content_scopes = push_scopes(name_scopes, rule.content_name, subject.text, captures);
      int inner = push_stack({stack, rule.retokenize, c.start, -1, false, -1, name_scopes, content_scopes});
      // Cut at the capture's end but not at its start, so positions still count from the beginning
      // of the line. The shortened text is a subject of its own and gets its own generation.
      Subject part{subject.text.substr(0, static_cast<std::size_t>(c.end)), next_subject_generation()};
      if (!tokenize_string(part, c.start, inner, false, depth + 1)) return false;
      // `inner` is local, so rules still open at the end of the capture are dropped with it.
      continue;
    }
    if (rule.name.present()) {
      int parent = open_.size() > base ? open_.back().scopes : content;
      open_.push_back({push_scopes(parent, rule.name, subject.text, captures), c.end});
    }
  }
  // No end exceeds the largest int, so this closes all that the call still has open, innermost
  // first.
  close_until(std::numeric_limits<int>::max());
  return true;
}

// Applies rules from line_pos on until none matches or a match without progress gives up the rest
// of the text. `stack` is both input and result: on return it is the top rule left open. False
// means a failed search or a limit reached, and tokenize_line then discards the tokens.
bool Tokenizer::tokenize_string(const Subject& subject, int line_pos, int& stack, bool check_while, int depth) {
  const int line_length = static_cast<int>(subject.text.size());
  int anchor = -1;
  if (check_while && !check_while_conditions(subject, line_pos, stack, anchor, depth)) return false;

  std::vector<CaptureRange> captures;
  int matched = 0;
  while (true) {
    if (++steps_ > max_steps_) return false;
    Scan scan = match_rule(subject, line_pos, stack, anchor, matched, captures);
    if (scan == Scan::Failed || too_deep_ || expired()) return false;
    if (scan == Scan::None) {
      produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
      return true;
    }
    const int match_start = captures[0].start;
    const int match_end = captures[0].end;
    const bool advanced = match_end > line_pos;

    if (matched == kEndRule) {
      const int popped = stack;
      // A copy, since push_stack and handle_captures can move the vector while p is still in use.
      const StackNode p = stack_nodes_[static_cast<std::size_t>(popped)];
      produce(p.content_scopes, match_start);
      // End captures sit under the rule's name, outside its content name.
      StackNode closing = p;
      closing.content_scopes = p.name_scopes;
      // Pushed as a new node instead of changing the old one, which keeps its content scopes in
      // case it is put back on the stack below.
      stack = push_stack(closing);
      if (!handle_captures(subject, stack, grammar_.rule(p.rule).end_captures, captures, depth)) {
        return false;
      }
      produce(p.name_scopes, match_end);
      stack = p.parent;
      // Brings back the anchor that held when the popped rule was pushed.
      anchor = p.anchor_pos;
      // A rule whose begin and end both match empty text at 5 would be pushed and popped there
      // forever.
      if (!advanced && p.enter_pos == line_pos) {
        // Popped without advancing: keep the rule and give up on the line.
        stack = popped;
        produce(p.content_scopes, line_length);
        return true;
      }
    } else {
      const Rule& rule = grammar_.rule(matched);
      // This reference is good only until push_stack below, which may move the nodes; push_scopes
      // grows scopes_ alone.
      const StackNode& top = stack_nodes_[static_cast<std::size_t>(stack)];
      produce(top.content_scopes, match_start);
      const int before = stack;
      const int name_scopes = push_scopes(top.content_scopes, rule.name, subject.text, captures);
      stack = push_stack({before, matched, line_pos, anchor, match_end == line_length, -1, name_scopes, name_scopes});

      if (rule.kind == RuleKind::BeginEnd || rule.kind == RuleKind::BeginWhile) {
        if (!handle_captures(subject, stack, rule.captures, captures, depth)) return false;
        produce(name_scopes, match_end);
        anchor = match_end;
        // Set only after the begin captures are handled, so the begin match carries the rule's
        // name but not its content name.
        const int content_scopes = push_scopes(name_scopes, rule.content_name, subject.text, captures);
        stack_nodes_[static_cast<std::size_t>(stack)].content_scopes = content_scopes;
        // The closing pattern depends on what this begin match captured: a begin that captured EOT
        // needs an end that looks for EOT. The pattern is therefore built for this node, and
        // check_while_conditions reads it from the same field for BeginWhile rules.
        if (rule.end.has_back_references()) {
          dynamic_ends_.push_back(std::make_unique<RegexSource>(
              rule.end.resolve_back_references(subject.text, captures), /*dynamic=*/true));
          stack_nodes_[static_cast<std::size_t>(stack)].end_source = static_cast<int>(dynamic_ends_.size()) - 1;
        }
        if (!advanced && same_rule_on_stack(before, stack)) {
          // Pushed the same rule again without advancing: endless otherwise.
          stack = before;
          produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
          return true;
        }
      } else {
        if (!handle_captures(subject, stack, rule.captures, captures, depth)) return false;
        produce(name_scopes, match_end);
        // The node of a plain match rule exists just to give its captures a parent, so it is
        // dropped at once.
        stack = before;
        if (!advanced) {
          // A zero-length match that pushes nothing would repeat forever.
          const int parent = stack_nodes_[static_cast<std::size_t>(stack)].parent;
          // Leaves the enclosing rule as well, except at the root, whose parent is -1.
          if (parent >= 0) stack = parent;
          produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
          return true;
        }
      }
    }
    // A pass that gets here without progress has either pushed a rule not yet entered at this
    // position or popped one entered elsewhere; the other cases without progress have returned
    // above.
    line_pos = std::max(line_pos, match_end);
  }
}

}  // namespace textmate
