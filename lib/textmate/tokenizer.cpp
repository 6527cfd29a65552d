#include "textmate/tokenizer.hpp"

#include <algorithm>

namespace textmate {

namespace {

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
  stack_ = push_stack({-1, grammar_.root(), -1, -1, false, -1, root_scope, root_scope});
  first_line_ = true;
  ++scope_epoch_;
}

void Tokenizer::compact() {
  std::vector<int> chain;
  for (int s = stack_; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) chain.push_back(s);

  std::vector<ScopeNode> scopes;
  std::deque<std::string> owned;
  std::deque<RegexSource> ends;
  std::vector<int> scope_map(scopes_.size(), -1);
  auto copy_scope = [&](int old) {
    // Parents first, so each copied node finds its parent's new index.
    std::vector<int> path;
    for (int s = old; s >= 0 && scope_map[static_cast<std::size_t>(s)] < 0; s = scopes_[static_cast<std::size_t>(s)].parent) {
      path.push_back(s);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const ScopeNode& n = scopes_[static_cast<std::size_t>(*it)];
      int parent = n.parent >= 0 ? scope_map[static_cast<std::size_t>(n.parent)] : -1;
      std::string_view text = n.scope;
      if (n.owned) text = owned.emplace_back(n.scope);
      scope_map[static_cast<std::size_t>(*it)] = static_cast<int>(scopes.size());
      scopes.push_back({parent, text, n.owned});
    }
    return scope_map[static_cast<std::size_t>(old)];
  };

  std::vector<StackNode> nodes;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    StackNode n = stack_nodes_[static_cast<std::size_t>(*it)];
    n.parent = nodes.empty() ? -1 : static_cast<int>(nodes.size()) - 1;
    n.name_scopes = copy_scope(n.name_scopes);
    n.content_scopes = copy_scope(n.content_scopes);
    if (n.end_source >= 0) {
      ends.push_back(dynamic_ends_[static_cast<std::size_t>(n.end_source)]);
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
  if (owned) scope = owned_scopes_.emplace_back(scope);
  scopes_.push_back({parent, scope, owned});
  return static_cast<int>(scopes_.size()) - 1;
}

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

bool Tokenizer::same_rule_on_stack(int before, int pushed) const {
  const StackNode& p = stack_nodes_[static_cast<std::size_t>(pushed)];
  for (int s = before; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    const StackNode& n = stack_nodes_[static_cast<std::size_t>(s)];
    if (n.enter_pos != p.enter_pos) break;
    if (n.rule == p.rule) return true;
  }
  return false;
}

void Tokenizer::produce(int scopes, int end) {
  if (last_end_ >= end) return;
  tokens_->push_back({end, scopes});
  last_end_ = end;
}

bool Tokenizer::tokenize_line(std::string_view line, std::vector<Token>& tokens) {
  tokens.clear();
  if (line.size() > limits_.max_line_bytes || !valid_utf8(line)) {
    reset();
    return false;
  }
  if (stack_nodes_.size() > kCompactStackNodes || scopes_.size() > kCompactScopes) compact();
  for (int s = stack_; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    stack_nodes_[static_cast<std::size_t>(s)].enter_pos = -1;
    stack_nodes_[static_cast<std::size_t>(s)].anchor_pos = -1;
  }
  tokens_ = &tokens;
  last_end_ = 0;
  steps_ = 0;
  max_steps_ = limits_.steps_per_byte * line.size() + 64;
  Subject subject{line, next_subject_generation()};
  int stack = stack_;
  bool ok = tokenize_string(subject, first_line_, 0, stack, true, 0);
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

bool Tokenizer::check_while_conditions(const Subject& subject, bool& first_line, int& line_pos, int& stack,
                                       int& anchor, int depth) {
  anchor = stack_nodes_[static_cast<std::size_t>(stack)].begin_captured_eol ? 0 : -1;
  std::vector<int> whiles;
  for (int s = stack; s >= 0; s = stack_nodes_[static_cast<std::size_t>(s)].parent) {
    if (grammar_.rule(stack_nodes_[static_cast<std::size_t>(s)].rule).kind == RuleKind::BeginWhile) whiles.push_back(s);
  }
  // Outermost first: an inner block lives only while the outer ones do.
  for (auto it = whiles.rbegin(); it != whiles.rend(); ++it) {
    const int node = *it;
    const StackNode n = stack_nodes_[static_cast<std::size_t>(node)];
    const bool allow_g = anchor == line_pos;
    const Regex* re = n.end_source >= 0
                          ? dynamic_ends_[static_cast<std::size_t>(n.end_source)].compiled(first_line, allow_g,
                                                                                            grammar_.regexes())
                          : grammar_.while_regex(n.rule, first_line, allow_g);
    SearchResult r = re ? re->search(subject, line_pos, limits_.search, scratch_) : SearchResult::NotFound;
    if (r == SearchResult::Failed) return false;
    if (r == SearchResult::NotFound) {
      stack = n.parent;
      break;
    }
    std::vector<CaptureRange> captures = scratch_;
    produce(n.content_scopes, captures[0].start);
    if (!handle_captures(subject, first_line, node, grammar_.rule(n.rule).end_captures, captures, depth)) return false;
    produce(n.content_scopes, captures[0].end);
    anchor = captures[0].end;
    if (captures[0].end > line_pos) {
      line_pos = captures[0].end;
      first_line = false;
    }
  }
  return true;
}

bool Tokenizer::match_rule(const Subject& subject, bool first_line, int line_pos, int stack, int anchor, Found& found,
                           bool& any) {
  any = false;
  const StackNode& n = stack_nodes_[static_cast<std::size_t>(stack)];
  const bool allow_g = line_pos == anchor;
  const auto& entries = grammar_.scanner(n.rule, first_line, allow_g);
  int best_start = -1;
  for (const auto& e : entries) {
    const Regex* re = e.regex;
    if (!re) {
      if (n.end_source < 0) continue;
      re = dynamic_ends_[static_cast<std::size_t>(n.end_source)].compiled(first_line, allow_g, grammar_.regexes());
      if (!re) continue;
    }
    SearchResult r = re->search(subject, line_pos, limits_.search, scratch_);
    if (r == SearchResult::Failed) return false;
    if (r == SearchResult::NotFound) continue;
    if (!any || scratch_[0].start < best_start) {
      any = true;
      best_start = scratch_[0].start;
      found.rule = e.rule;
      found.captures.swap(scratch_);
      if (best_start == line_pos) break;  // nothing later in the list can start earlier
    }
  }
  return true;
}

bool Tokenizer::handle_captures(const Subject& subject, bool first_line, int stack, const std::vector<int>& rules,
                                const std::vector<CaptureRange>& captures, int depth) {
  if (rules.empty()) return true;
  const std::size_t count = std::min(rules.size(), captures.size());
  struct Open {
    int scopes;
    int end;
  };
  std::vector<Open> open;
  const int max_end = captures[0].end;
  const int content = stack_nodes_[static_cast<std::size_t>(stack)].content_scopes;
  for (std::size_t i = 0; i < count; ++i) {
    const int id = rules[i];
    if (id < 0) continue;
    const CaptureRange& c = captures[i];
    if (!c.matched() || c.length() == 0) continue;
    if (c.start > max_end) break;
    while (!open.empty() && open.back().end <= c.start) {
      produce(open.back().scopes, open.back().end);
      open.pop_back();
    }
    produce(open.empty() ? content : open.back().scopes, c.start);

    const Rule& rule = grammar_.rule(id);
    if (rule.retokenize >= 0) {
      if (depth + 1 > limits_.max_capture_depth) return false;
      int name_scopes = push_scopes(content, rule.name, subject.text, captures);
      int content_scopes = push_scopes(name_scopes, rule.content_name, subject.text, captures);
      int inner = push_stack({stack, rule.retokenize, c.start, -1, false, -1, name_scopes, content_scopes});
      Subject part{subject.text.substr(0, static_cast<std::size_t>(c.end)), next_subject_generation()};
      if (!tokenize_string(part, first_line && c.start == 0, c.start, inner, false, depth + 1)) return false;
      continue;
    }
    if (rule.name.present()) {
      int base = open.empty() ? content : open.back().scopes;
      open.push_back({push_scopes(base, rule.name, subject.text, captures), c.end});
    }
  }
  while (!open.empty()) {
    produce(open.back().scopes, open.back().end);
    open.pop_back();
  }
  return true;
}

bool Tokenizer::tokenize_string(const Subject& subject, bool first_line, int line_pos, int& stack, bool check_while,
                                int depth) {
  const int line_length = static_cast<int>(subject.text.size());
  int anchor = -1;
  if (check_while && !check_while_conditions(subject, first_line, line_pos, stack, anchor, depth)) return false;

  Found found;
  std::vector<CaptureRange> captures;
  while (true) {
    if (++steps_ > max_steps_) return false;
    bool any = false;
    if (!match_rule(subject, first_line, line_pos, stack, anchor, found, any)) return false;
    if (!any) {
      produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
      return true;
    }
    captures.assign(found.captures.begin(), found.captures.end());
    const int match_start = captures[0].start;
    const int match_end = captures[0].end;
    const bool advanced = match_end > line_pos;

    if (found.rule == kEndRule) {
      const int popped = stack;
      const StackNode p = stack_nodes_[static_cast<std::size_t>(popped)];
      produce(p.content_scopes, match_start);
      // End captures sit under the rule's name, outside its content name.
      StackNode closing = p;
      closing.content_scopes = p.name_scopes;
      stack = push_stack(closing);
      if (!handle_captures(subject, first_line, stack, grammar_.rule(p.rule).end_captures, captures, depth)) {
        return false;
      }
      produce(p.name_scopes, match_end);
      stack = p.parent;
      anchor = p.anchor_pos;
      if (!advanced && p.enter_pos == line_pos) {
        // Popped without advancing: keep the rule and give up on the line.
        stack = popped;
        produce(p.content_scopes, line_length);
        return true;
      }
    } else {
      const Rule& rule = grammar_.rule(found.rule);
      const StackNode& top = stack_nodes_[static_cast<std::size_t>(stack)];
      produce(top.content_scopes, match_start);
      const int before = stack;
      const int name_scopes = push_scopes(top.content_scopes, rule.name, subject.text, captures);
      stack = push_stack({before, found.rule, line_pos, anchor, match_end == line_length, -1, name_scopes, name_scopes});

      if (rule.kind == RuleKind::BeginEnd || rule.kind == RuleKind::BeginWhile) {
        if (!handle_captures(subject, first_line, stack, rule.captures, captures, depth)) return false;
        produce(name_scopes, match_end);
        anchor = match_end;
        const int content_scopes = push_scopes(name_scopes, rule.content_name, subject.text, captures);
        stack_nodes_[static_cast<std::size_t>(stack)].content_scopes = content_scopes;
        if (rule.end.has_back_references()) {
          dynamic_ends_.emplace_back(rule.end.resolve_back_references(subject.text, captures), /*dynamic=*/true);
          stack_nodes_[static_cast<std::size_t>(stack)].end_source = static_cast<int>(dynamic_ends_.size()) - 1;
        }
        if (!advanced && same_rule_on_stack(before, stack)) {
          // Pushed the same rule again without advancing: endless otherwise.
          stack = before;
          produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
          return true;
        }
      } else {
        if (!handle_captures(subject, first_line, stack, rule.captures, captures, depth)) return false;
        produce(name_scopes, match_end);
        stack = before;
        if (!advanced) {
          // A zero-length match that pushes nothing would repeat forever.
          const int parent = stack_nodes_[static_cast<std::size_t>(stack)].parent;
          if (parent >= 0) stack = parent;
          produce(stack_nodes_[static_cast<std::size_t>(stack)].content_scopes, line_length);
          return true;
        }
      }
    }
    if (match_end > line_pos) {
      line_pos = match_end;
      first_line = false;
    }
  }
}

}  // namespace textmate
