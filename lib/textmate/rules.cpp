/*
 * Turns raw grammar rules into a table addressed by integer ids and gives, for each rule, the
 * ordered regexes to search while it is on top of the stack. Construction walks from the root rule
 * and resolves includes to ids; regexes are compiled later, when a scanner or while pattern is
 * asked for. scanner() flattens nested pattern lists, resolves postponed includes on the way and
 * caches one result per anchor combination. These const calls grow the rule table and fill caches
 * without locking, so calls on one grammar must not overlap between threads. Rules sit on the
 * heap, so references to them survive that growth.
 */
#include "textmate/rules.hpp"

#include <algorithm>
#include <charconv>

namespace textmate {

namespace {

// Stands in for \A or \G where they may not match: U+FFFF never occurs in text.
constexpr std::string_view kNever = "\xEF\xBF\xBF";

// Dynamic patterns are dropped wholesale past this many (they hold heredoc
// and raw-string delimiters, different on every line).
constexpr std::size_t kMaxDynamic = 2048;

// Sets of one scanner kept for different texts (each a list of pointers).
constexpr std::size_t kMaxSetsPerScanner = 256;

// Every so many lines are searched the way that is slower so far, to keep
// timing it.
constexpr std::uint32_t kModeTrialEvery = 8;
// Applied at each recording, so after 23 further recordings of the same way a line counts about
// half (0.97^23 is about 0.5).
constexpr double kModeDecay = 0.97;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Runs of spaces and spaces at the ends give no empty words: " a  b " yields "a" and "b".
std::vector<std::string> split_at_spaces(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    if (j > i) out.emplace_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Entries are never erased and each Regex has its own allocation, so the reference holds for the
// cache's lifetime even when the table rehashes. RegexSource relies on this when it stores bare
// pointers.
const Regex& RegexCache::get(const std::string& pattern) {
  auto it = fixed_.find(pattern);
  if (it == fixed_.end()) it = fixed_.emplace(pattern, std::make_unique<Regex>(pattern)).first;
  return *it->second;
}

// Returns shared ownership because the table may be cleared later; a regex still in use then lives
// on with its holder.
std::shared_ptr<const Regex> RegexCache::get_dynamic(const std::string& pattern) {
  auto it = dynamic_.find(pattern);
  if (it != dynamic_.end()) return it->second;
  if (dynamic_.size() >= kMaxDynamic) dynamic_.clear();
  auto regex = std::make_shared<const Regex>(pattern);
  dynamic_.emplace(pattern, regex);
  return regex;
}

RegexSource::RegexSource(std::string_view pattern, bool dynamic) : present_(true), dynamic_(dynamic) {
  // Lines end with their line break, so \z (very end) must not match before it.
  pattern_.reserve(pattern.size());
  // Escapes are consumed as pairs, so in \\A the second backslash belongs to the first and the A
  // stays a plain letter, not an anchor.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      char n = pattern[i + 1];
      if (n == 'z') {
        // $ also matches before a line break, which the look-ahead rejects; the look-behind
        // rejects the position after one. What remains is the end of a text that has no final line
        // break.
        pattern_ += "$(?!\\n)(?<!\\n)";
      } else {
        if (n == 'A' || n == 'G') has_anchor_ = true;
        if (is_digit(n)) has_back_references_ = true;
        pattern_ += c;
        pattern_ += n;
      }
      ++i;
      continue;
    }
    pattern_ += c;
  }
}

// Works on the uncompiled pattern: with group 1 holding EOT, ^\1$ becomes ^EOT$. A group that is
// out of range or did not match is replaced by nothing. `line` must be the text the capture
// offsets refer to.
std::string RegexSource::resolve_back_references(std::string_view line,
                                                 const std::vector<CaptureRange>& captures) const {
  std::string out;
  out.reserve(pattern_.size());
  for (std::size_t i = 0; i < pattern_.size(); ++i) {
    char c = pattern_[i];
    if (c == '\\' && i + 1 < pattern_.size()) {
      if (is_digit(pattern_[i + 1])) {
        std::size_t j = i + 1;
        while (j < pattern_.size() && is_digit(pattern_[j])) ++j;
        std::size_t group = 0;
        std::from_chars(pattern_.data() + i + 1, pattern_.data() + j, group);
        if (group < captures.size() && captures[group].matched()) {
          const auto& r = captures[group];
          // Escaped so that captured punctuation is matched literally: a delimiter a.b must not
          // match axb.
          out += escape_regex(line.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length())));
        }
        i = j - 1;
        continue;
      }
      out += c;
      out += pattern_[++i];
      continue;
    }
    out += c;
  }
  return out;
}

// Picks one of four slots, two for allow_a plus one for allow_g; a pattern without anchors uses
// slot 0 for all combinations and is compiled once. A filled slot is returned without consulting
// `cache`, so every call must pass the same cache, and that cache must outlive this object.
const Regex* RegexSource::compiled(bool allow_a, bool allow_g, RegexCache& cache) const {
  if (!present_) return nullptr;
  std::size_t v = has_anchor_ ? (allow_a ? 2u : 0u) + (allow_g ? 1u : 0u) : 0u;
  if (variants_[v]) return variants_[v];
  std::string pattern;
  if (!has_anchor_) {
    pattern = pattern_;
  } else {
    pattern.reserve(pattern_.size());
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
      char c = pattern_[i];
      if (c == '\\' && i + 1 < pattern_.size()) {
        char n = pattern_[i + 1];
        if ((n == 'A' && !allow_a) || (n == 'G' && !allow_g)) {
          // The anchor is replaced, not removed, so that just its own branch fails: \Afoo|bar can
          // still match bar, while foo does not start matching everywhere.
          pattern += kNever;
        } else {
          pattern += c;
          pattern += n;
        }
        ++i;
        continue;
      }
      pattern += c;
    }
  }
  if (dynamic_) {
    // The cache may drop dynamic patterns at any time; this shared pointer keeps the target of
    // variants_ alive.
    owned_[v] = cache.get_dynamic(pattern);
    variants_[v] = owned_[v].get();
  } else {
    variants_[v] = &cache.get(pattern);
  }
  return variants_[v];
}

ScopeName::ScopeName(std::string_view text)
    : text_(text),
      parts_(split_at_spaces(text)),
      present_(true),
      has_captures_(text.find('$') != std::string_view::npos) {}

// References are replaced first and the result is split afterwards, so a capture containing spaces
// gives several scopes, and one that is empty leaves no empty scope behind.
std::vector<std::string> ScopeName::resolve(std::string_view line, const std::vector<CaptureRange>& captures) const {
  if (!has_captures_) return parts_;
  // Leading dots are stripped so that a capture such as .box put into name.$1 gives name.box,
  // without a doubled dot.
  auto captured = [&](std::size_t group) -> std::string {
    if (group >= captures.size() || !captures[group].matched()) return {};
    const auto& r = captures[group];
    std::string_view t = line.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length()));
    while (!t.empty() && t.front() == '.') t.remove_prefix(1);
    return std::string(t);
  };
  std::string out;
  const std::string& s = text_;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size()) {
      if (is_digit(s[i + 1])) {
        std::size_t j = i + 1;
        while (j < s.size() && is_digit(s[j])) ++j;
        std::size_t group = 0;
        std::from_chars(s.data() + i + 1, s.data() + j, group);
        out += captured(group);
        i = j - 1;
        continue;
      }
      if (s[i + 1] == '{') {
        std::size_t j = i + 2;
        while (j < s.size() && is_digit(s[j])) ++j;
        std::string_view rest = std::string_view(s).substr(j);
        bool down = rest.rfind(":/downcase}", 0) == 0;
        bool up = rest.rfind(":/upcase}", 0) == 0;
        // Needs at least one digit and one of the two exact suffixes; anything else falls through
        // and is copied as written, starting with the $.
        if (j > i + 2 && (down || up)) {
          std::size_t group = 0;
          std::from_chars(s.data() + i + 2, s.data() + j, group);
          std::string t = captured(group);
          for (char& c : t) {
            if (down && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          }
          out += t;
          // The suffixes are 11 and 9 characters long. For ${1:/downcase} at index 0, j is 3 and i
          // becomes 13, the closing brace, which the loop then steps past.
          i = j + (down ? 11 : 9) - 1;
          continue;
        }
      }
    }
    out += s[i];
  }
  return split_at_spaces(out);
}

// The repositories visible from a rule: its own, then the enclosing ones,
// and the grammar that $self names.
struct CompiledGrammar::RepoScope {
  const RawRepository* repository;
  // Points at a scope in a calling frame, so a RepoScope must not be kept after the compile call
  // it was made for.
  const RepoScope* parent;
  const RawGrammar* self;

  // The innermost repository wins, so a nested entry hides an outer one of the same name.
  const RawRule* find(std::string_view name) const {
    for (const RepoScope* s = this; s; s = s->parent) {
      if (!s->repository) continue;
      if (const RawRule* r = find_rule(*s->repository, name)) return r;
    }
    return nullptr;
  }
};

// `base` and `regexes` are held by reference too and must outlive the grammar; the addresses of
// raw rules also serve as keys in ids_.
CompiledGrammar::CompiledGrammar(const RawGrammar& base, const GrammarLookup& lookup, RegexCache& regexes)
    : scope_name_(base.scope_name), base_(base), lookup_(lookup), regexes_(regexes) {
  RepoScope top{base.root->repository, nullptr, &base};
  root_ = compile(*base.root, top);
}

// Each raw rule is compiled once, keyed by address. Its id is registered before its children are
// compiled, so a rule that includes itself, directly or through others, gets that id back instead
// of recursing forever. Names inside it are resolved in the scope through which it was first
// reached.
int CompiledGrammar::compile(const RawRule& raw, const RepoScope& scope) {
  if (auto it = ids_.find(&raw); it != ids_.end()) return it->second;
  const int id = static_cast<int>(rules_.size());
  rules_.push_back(std::make_unique<Rule>());
  ids_.emplace(&raw, id);
  Rule* rule = rules_.back().get();

  RepoScope local{raw.repository, &scope, scope.self};
  const RepoScope& s = raw.repository ? local : scope;

  if (raw.name) rule->name = ScopeName(*raw.name);
  if (raw.content_name) rule->content_name = ScopeName(*raw.content_name);

  if (raw.match) {
    rule->kind = RuleKind::Match;
    rule->match = RegexSource(*raw.match);
    rule->captures = compile_captures(raw.captures, s);
    return id;
  }
  // Without match or begin the rule is a container. An include counts only when there is no
  // patterns list and becomes a list of one.
  if (!raw.begin) {
    rule->kind = RuleKind::Patterns;
    std::vector<int> patterns;
    std::size_t wanted = 0;
    if (raw.patterns) {
      wanted = raw.patterns->size();
      patterns = compile_patterns(*raw.patterns, s);
    } else if (raw.include) {
      wanted = 1;
      int included = compile_include(*raw.include, s);
      if (included >= 0) patterns.push_back(included);
    }
    rule = rules_[static_cast<std::size_t>(id)].get();
    // compile_patterns() leaves out what it cannot resolve, so a shorter list than the raw one
    // shows that something is missing.
    rule->missing_patterns = patterns.size() != wanted;
    rule->patterns = std::move(patterns);
    return id;
  }

  rule->kind = raw.while_ ? RuleKind::BeginWhile : RuleKind::BeginEnd;
  rule->match = RegexSource(*raw.begin);
  if (raw.while_) {
    rule->end = RegexSource(*raw.while_);
  } else if (raw.end) {
    rule->end = RegexSource(*raw.end);
  } else {
    // With neither end nor while, the end pattern is one that cannot match, so no end match closes
    // the rule.
    rule->end = RegexSource(kNever);
  }
  rule->end_last = raw.apply_end_pattern_last;
  rule->captures = compile_captures(raw.begin_captures.empty() ? raw.captures : raw.begin_captures, s);
  const RawCaptures& closing = raw.while_ ? raw.while_captures : raw.end_captures;
  rule->end_captures = compile_captures(closing.empty() ? raw.captures : closing, s);
  if (raw.patterns) {
    auto patterns = compile_patterns(*raw.patterns, s);
    rule->missing_patterns = patterns.size() != raw.patterns->size();
    rule->patterns = std::move(patterns);
  }
  return id;
}

// The result is indexed by group, with -1 in the gaps: captures for groups 1 and 3 give four
// elements, -1, id, -1, id. The last key is taken as the highest group.
std::vector<int> CompiledGrammar::compile_captures(const RawCaptures& captures, const RepoScope& scope) {
  std::vector<int> out;
  if (captures.empty()) return out;
  const int max_group = captures.rbegin()->first;
  if (max_group > 1000) return out;  // no real pattern has that many groups
  out.assign(static_cast<std::size_t>(max_group) + 1, -1);
  for (const auto& [group, raw] : captures) {
    int retokenize = -1;
    // Must come before the capture's own id is taken from rules_.size() below, since compiling
    // appends rules.
    if (raw->patterns) retokenize = compile(*raw, scope);
    auto capture = std::make_unique<Rule>();
    capture->kind = RuleKind::Capture;
    if (raw->name) capture->name = ScopeName(*raw->name);
    if (raw->content_name) capture->content_name = ScopeName(*raw->content_name);
    capture->retokenize = retokenize;
    out[static_cast<std::size_t>(group)] = static_cast<int>(rules_.size());
    rules_.push_back(std::move(capture));
  }
  return out;
}

std::vector<int> CompiledGrammar::compile_patterns(const std::vector<const RawRule*>& patterns,
                                                   const RepoScope& scope) {
  std::vector<int> out;
  for (const auto& p : patterns) {
    int id = p->include ? compile_include(*p->include, scope) : compile(*p, scope);
    if (id < 0) continue;
    const Rule& r = *rules_[static_cast<std::size_t>(id)];
    // A container whose listed patterns all failed to resolve is dropped, begin/end rules
    // included. One still being compiled further up the call chain has missing_patterns false, so
    // a recursive reference to it is kept.
    bool empty_container = r.kind != RuleKind::Match && r.missing_patterns && r.patterns.empty();
    if (!empty_container) out.push_back(id);
  }
  return out;
}

// Returns a rule id, or -1 when the target is not found. $self is the grammar the including rule
// was written in, $base the one this table was built for; they differ inside an embedded grammar.
int CompiledGrammar::compile_include(std::string_view include, const RepoScope& scope) {
  if (include == "$self")
    return compile(*scope.self->root, RepoScope{scope.self->root->repository, nullptr, scope.self});
  if (include == "$base") return compile(*base_.root, RepoScope{base_.root->repository, nullptr, &base_});
  if (!include.empty() && include[0] == '#') {
    const RawRule* target = scope.find(include.substr(1));
    return target ? compile(*target, scope) : -1;
  }
  std::size_t hash = include.find('#');
  // A whole foreign grammar gets a placeholder rule that collect() resolves later. An include with
  // a # part is not postponed and loads its grammar now.
  if (hash == std::string::npos && include != base_.scope_name && lookup_.has(include)) {
    auto rule = std::make_unique<Rule>();
    rule->kind = RuleKind::Include;
    rule->include = std::string(include);
    rules_.push_back(std::move(rule));
    return static_cast<int>(rules_.size()) - 1;
  }
  return compile_other_grammar(include);
}

int CompiledGrammar::compile_other_grammar(std::string_view include) {
  std::size_t hash = include.find('#');
  const std::string_view scope = std::string_view(include).substr(0, hash);
  const RawGrammar* other = scope == base_.scope_name ? &base_ : lookup_.get(scope);
  if (!other) return -1;
  // The other grammar's root starts a fresh scope, so its rules see its own repository and its
  // $self, not those of the including rule.
  RepoScope top{other->root->repository, nullptr, other};
  if (hash == std::string::npos) return compile(*other->root, top);
  const RawRule* target = top.find(include.substr(hash + 1));
  return target ? compile(*target, top) : -1;
}

// Flattens containers depth first, keeping grammar order. `seen` lets each container contribute
// once, at its first place, which also ends cycles between containers.
void CompiledGrammar::collect(int id, std::vector<std::pair<const RegexSource*, int>>& out,
                              std::vector<bool>& seen) const {
  const Rule& r = rule(id);
  switch (r.kind) {
    case RuleKind::Match:
    case RuleKind::BeginEnd:
    case RuleKind::BeginWhile:
      out.emplace_back(&r.match, id);
      break;
    case RuleKind::Include: {
      // No grammar is created const: its rule table grows as scanners need.
      const int target = const_cast<CompiledGrammar*>(this)->compile_other_grammar(r.include);
      Rule& include = *rules_[static_cast<std::size_t>(id)];
      // Changing the kind makes the resolution permanent, even when nothing was found, and sends
      // the recursive call below into the Patterns case.
      include.kind = RuleKind::Patterns;
      if (target >= 0) include.patterns.push_back(target);
      // Resolving may have added rules, whose ids would lie beyond the end of `seen`.
      seen.resize(rules_.size(), false);
      collect(id, out, seen);
      break;
    }
    case RuleKind::Patterns:
      if (seen[static_cast<std::size_t>(id)]) break;
      seen[static_cast<std::size_t>(id)] = true;
      for (int p : r.patterns) collect(p, out, seen);
      break;
    case RuleKind::Capture:
      break;
  }
}

const Scanner& CompiledGrammar::scanner(int id, bool allow_a, bool allow_g) const {
  const Rule& r = rule(id);
  auto& slot = r.scanners[(allow_a ? 2u : 0u) + (allow_g ? 1u : 0u)];
  if (slot) return *slot;

  std::vector<std::pair<const RegexSource*, int>> sources;
  std::vector<bool> seen(rules_.size(), false);
  // Stops a container that reaches itself from adding its list again. A begin/end rule that
  // includes itself still gets its begin pattern in, so it can nest.
  seen[static_cast<std::size_t>(id)] = true;
  for (int p : r.patterns) collect(p, sources, seen);

  std::vector<ScanEntry> entries;
  entries.reserve(sources.size() + 1);
  // Begin/while rules get no entry here; their pattern is fetched through while_regex(). The null
  // regex tells the searcher to use the end pattern resolved for the current stack.
  auto add_end = [&] {
    if (r.kind != RuleKind::BeginEnd) return;
    entries.push_back({r.end.has_back_references() ? nullptr : r.end.compiled(allow_a, allow_g, regexes_), kEndRule});
  };
  if (!r.end_last) add_end();
  for (const auto& [src, rule_id] : sources) {
    // A null must not be added here, since in an entry it would stand for the stack's end pattern.
    if (const Regex* re = src->compiled(allow_a, allow_g, regexes_)) entries.push_back({re, rule_id});
  }
  if (r.end_last) add_end();
  slot = std::make_unique<Scanner>(std::move(entries));
  return *slot;
}

// settable_ reads the member entries_, not the moved-from parameter, which works because entries_
// is declared first.
Scanner::Scanner(std::vector<ScanEntry> entries)
    : entries_(std::move(entries)),
      settable_(std::none_of(entries_.begin(), entries_.end(), [](const ScanEntry& e) { return !e.regex; })) {}

const RegexSet* Scanner::set_for(const Subject& subject) const {
  if (!settable_) return nullptr;
  // Relies on different texts having different generations. The null test covers the first call,
  // when last_generation_ is still its initial 0.
  if (last_set_ && last_generation_ == subject.generation) return last_set_;
  // Patterns that cannot match this text stay out of its set: a set tries
  // every pattern it holds at every position.
  key_.assign(entries_.size(), '0');
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // With three entries of which the second is ruled out, the key becomes 101; texts that rule
    // out the same entries share a set.
    if (entries_[i].regex->may_match(subject)) key_[i] = '1';
  }
  auto it = sets_.find(key_);
  if (it == sets_.end()) {
    // Ruled-out entries stay as nulls, so positions in the set line up with entries_.
    std::vector<const Regex*> regexes(entries_.size(), nullptr);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (key_[i] == '1') regexes[i] = entries_[i].regex;
    }
    // This destroys sets handed out earlier, last_set_ included, which is replaced below before
    // returning. Callers must not keep a set past its subject.
    if (sets_.size() >= kMaxSetsPerScanner) sets_.clear();
    it = sets_.emplace(key_, std::make_unique<RegexSet>(regexes)).first;
  }
  last_generation_ = subject.generation;
  last_set_ = it->second.get();
  return last_set_;
}

bool SearchModeChooser::use_sets() const {
  const bool faster = nanoseconds_[1] * bytes_[0] <= nanoseconds_[0] * bytes_[1];
  return lines_ % kModeTrialEvery == 0 ? !faster : faster;
}

void SearchModeChooser::record(bool sets, std::size_t bytes, std::chrono::nanoseconds elapsed) {
  ++lines_;
  // Recent lines count most, so a change of text is followed.
  const int way = sets ? 1 : 0;
  nanoseconds_[way] = nanoseconds_[way] * kModeDecay + static_cast<double>(elapsed.count());
  // Time and bytes decay alike, so their ratio stays a weighted average: 100 bytes followed by a
  // 50-byte line give 97 + 50 + 1 = 148. The extra 1 lets empty lines count too.
  bytes_[way] = bytes_[way] * kModeDecay + static_cast<double>(bytes) + 1;
}

// compile() stores the while pattern in `end`. One with back-references must go through
// resolve_back_references() first, as this compiles it as written.
const Regex* CompiledGrammar::while_regex(int id, bool allow_a, bool allow_g) const {
  return rule(id).end.compiled(allow_a, allow_g, regexes_);
}

}  // namespace textmate
