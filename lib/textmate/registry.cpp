/*
 * Turns grammar sources into a searchable list of syntaxes, loads each grammar when it is first
 * needed, and cuts lines into styled pieces. In the registry, syntaxes_ and entries_ run in
 * parallel and by_scope_ holds positions in both, so they must grow together. A LineHighlighter
 * takes a compiled grammar from the registry, tokenizes each line and resolves the tokens' scope
 * stacks against a theme. It holds that theme by reference, so the theme must outlive it.
 */
#include "textmate/registry.hpp"

#include <algorithm>

#include "textmate/bundle.hpp"
#include "textmate/raw_grammar.hpp"
#include "textmate/rules.hpp"

namespace textmate {

namespace {

constexpr std::string_view kPlainText = R"({"name":"Plain Text","scopeName":"text.plain","patterns":[]})";

// Folds ASCII letters only; other bytes must be identical.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The two flags record that an attempt was made, not that it worked. A set flag beside an empty
// raw or grammar means a failure, which is not retried.
struct Registry::Entry {
  GrammarSource source;
  bool parsed = false;
  std::optional<RawGrammar> raw;
  bool compiled = false;
  std::unique_ptr<CompiledGrammar> grammar;
};

std::unique_ptr<Registry> Registry::load_defaults(const Limits& limits) {
  std::vector<GrammarSource> sources;
  for (const auto& g : bundle::grammars()) {
    // The short name goes in front of the aliases, so a token lookup finds it as well as the
    // display name.
    sources.push_back({g.json, std::string(g.scope), std::string(g.display_name), split_at_spaces(g.extensions),
                       split_at_spaces(std::string(g.name) + " " + std::string(g.aliases))});
  }
  return std::make_unique<Registry>(std::move(sources), limits);
}

Registry::Registry(std::vector<GrammarSource> sources, const Limits& limits)
    : limits_(limits), regexes_(std::make_unique<RegexCache>()) {
  // Added last because plain_text() returns the last syntax; this also keeps the list from ever
  // being empty.
  sources.push_back({kPlainText, "text.plain", "Plain Text", {"txt"}, {}});
  for (auto& src : sources) {
    auto entry = std::make_unique<Entry>();
    // Without a scope the source can't be indexed, so its JSON is parsed now. One that fails is
    // dropped before anything is pushed, which keeps the positions aligned. Values given by the
    // caller win over those in the JSON.
    if (src.scope.empty()) {
      entry->parsed = true;
      entry->raw = parse_raw_grammar(src.json);
      if (!entry->raw) continue;
      src.scope = entry->raw->scope_name;
      if (src.name.empty()) src.name = entry->raw->display_name;
      if (src.extensions.empty()) src.extensions = entry->raw->file_types;
    }
    if (src.name.empty()) src.name = src.scope;
    Syntax syntax{src.name, src.scope, src.extensions, src.aliases, syntaxes_.size()};
    // emplace keeps the first source of a scope. A later one with the same scope is still listed,
    // but compiles to the first one's grammar.
    by_scope_.emplace(src.scope, syntaxes_.size());
    syntaxes_.push_back(std::move(syntax));
    entry->source = std::move(src);
    entries_.push_back(std::move(entry));
  }
  // Answers without parsing, so a scope reported here can still give null from get. Both lambdas
  // capture this, which is sound because a registry can't be copied or moved.
  lookup_.has = [this](std::string_view scope) { return by_scope_.count(std::string(scope)) > 0; };
  lookup_.get = [this](std::string_view scope) { return raw_grammar(scope); };
}

// Defined here because unique_ptr needs the complete Entry to destroy it.
Registry::~Registry() = default;

const Syntax* Registry::find_syntax_by_extension(std::string_view extension) const {
  for (const auto& s : syntaxes_) {
    for (const auto& e : s.file_extensions) {
      if (equal_ignoring_case(e, extension)) return &s;
    }
  }
  return nullptr;
}

// Extensions of all syntaxes are tried before any name. After that an earlier syntax's alias beats
// a later one's name.
const Syntax* Registry::find_syntax_by_token(std::string_view token) const {
  if (const Syntax* s = find_syntax_by_extension(token)) return s;
  for (const auto& s : syntaxes_) {
    if (equal_ignoring_case(s.name, token)) return &s;
    for (const auto& a : s.aliases) {
      if (equal_ignoring_case(a, token)) return &s;
    }
  }
  return nullptr;
}

const RawGrammar* Registry::raw_grammar(std::string_view scope) const {
  auto it = by_scope_.find(std::string(scope));
  if (it == by_scope_.end()) return nullptr;
  Entry& e = *entries_[it->second];
  if (!e.parsed) {
    e.parsed = true;
    e.raw = parse_raw_grammar(e.source.json);
  }
  return e.raw ? &*e.raw : nullptr;
}

// The index is only checked for range, so the syntax must come from this registry.
const CompiledGrammar* Registry::compiled(const Syntax& syntax) const {
  if (syntax.index >= entries_.size()) return nullptr;
  Entry& e = *entries_[syntax.index];
  if (!e.compiled) {
    e.compiled = true;
    if (const RawGrammar* raw = raw_grammar(syntax.scope)) {
      e.grammar = std::make_unique<CompiledGrammar>(*raw, lookup_, *regexes_);
    }
  }
  return e.grammar.get();
}

ThemeSet ThemeSet::load_defaults() {
  std::vector<Theme> themes;
  for (const auto& t : bundle::themes()) {
    if (auto theme = Theme::parse(t.json)) themes.push_back(std::move(*theme));
  }
  return ThemeSet(std::move(themes));
}

ThemeSet::ThemeSet(std::vector<Theme> themes) : themes_(std::move(themes)) {
  // A stable sort keeps themes of equal name in the order given, so get() returns the first of
  // them.
  std::stable_sort(themes_.begin(), themes_.end(), [](const Theme& a, const Theme& b) { return a.name() < b.name(); });
}

const Theme* ThemeSet::get(std::string_view name) const {
  for (const auto& t : themes_) {
    if (t.name() == name) return &t;
  }
  return nullptr;
}

LineHighlighter::LineHighlighter(const Registry& registry, const Syntax& syntax, const Theme& theme) : theme_(theme) {
  if (const CompiledGrammar* grammar = registry.compiled(syntax)) {
    tokenizer_ = std::make_unique<Tokenizer>(*grammar, registry.limits());
  }
}

LineHighlighter::~LineHighlighter() = default;

// Needs a tokenizer and a scope of at least 0. Styles are cached by node number for one scope
// epoch and dropped when it changes.
const Theme::Resolved& LineHighlighter::resolved(int scope) {
  if (tokenizer_->scope_epoch() != epoch_) {
    resolved_.clear();
    epoch_ = tokenizer_->scope_epoch();
  }
  // Grown once, up front: the loop below keeps a pointer into the vector and indexes ancestors
  // unchecked, so it relies on parents having lower numbers than their children.
  if (resolved_.size() <= static_cast<std::size_t>(scope)) resolved_.resize(static_cast<std::size_t>(scope) + 1);
  if (resolved_[static_cast<std::size_t>(scope)]) return *resolved_[static_cast<std::size_t>(scope)];

  // The scope's stack, outermost first, and which of its nodes still need a style.
  nodes_.clear();
  // If node 7 has parent 3 and that has parent 0, this collects 7, 3, 0, and the reversal gives 0,
  // 3, 7.
  for (int s = scope; s >= 0; s = tokenizer_->scope(s).parent) nodes_.push_back(s);
  std::reverse(nodes_.begin(), nodes_.end());
  path_.clear();
  for (int n : nodes_) path_.push_back(tokenizer_->scope(n).scope);

  const Theme::Resolved* parent = nullptr;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    auto& slot = resolved_[static_cast<std::size_t>(nodes_[i])];
    // Each node is resolved from the path down to itself and its parent's result, so ancestors
    // shared with other scopes are computed once.
    if (!slot) slot = theme_.resolve(std::span(path_).first(i + 1), parent);
    parent = &*slot;
  }
  return *parent;
}

std::optional<std::vector<StyledPiece>> LineHighlighter::highlight_line(std::string_view line) {
  if (!tokenizer_ || !tokenizer_->tokenize_line(line, tokens_)) return std::nullopt;
  std::vector<StyledPiece> out;
  out.reserve(tokens_.size());
  std::size_t start = 0;
  for (const Token& t : tokens_) {
    const auto end = static_cast<std::size_t>(t.end);
    // A token stores only its end and starts where the previous one stopped; empty ones add no
    // piece.
    if (end <= start) continue;
    Style style = resolved(t.scopes).style;
    if (!out.empty() && out.back().style == style) {
      // Pieces adjoin, so the last one can be widened in place: covering 2 to 5, with a token
      // ending at 9, it becomes substr(2, 7).
      out.back().text = line.substr(start - out.back().text.size(), out.back().text.size() + end - start);
    } else {
      out.push_back({style, line.substr(start, end - start)});
    }
    start = end;
  }
  // Text after the last token gets the default style, so the pieces together cover the whole line.
  if (start < line.size()) out.push_back({theme_.default_style(), line.substr(start)});
  return out;
}

}  // namespace textmate
