/*
 * Checks the analysis that derives from a regex a set of texts, at least one of which must occur
 * wherever the regex matches, so that a search can be skipped when none is there. One table pins
 * exact answers, and a list of patterns pins where the answer must be empty. The last test holds
 * the analysis against the bundled grammars by running patterns on lines that lack their literals
 * and expecting no match. An empty set means that nothing is known, not that nothing can match.
 */
#include "textmate/required_literal.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "textmate/bundle.hpp"
#include "textmate/regex.hpp"

using textmate::required_literals;

// Shows how the text is chosen. An optional part breaks a run, so "ab?c" keeps just "a", while
// anchors take no width and "a^b$c" gives "abc". Of several runs the longer one is kept: "a+bc"
// gives "bc". A single text that is needed in any case is preferred to a set of alternatives, so
// "(?:ab|c)x" gives "x". An alternative that can be empty leaves nothing to require, as in
// "(?:ab|)".
TEST(RequiredLiteral, FindsTextEveryMatchNeeds) {
  struct Case {
    const char* pattern;
    // Compared in order, and a set of alternatives comes sorted: "(?:throw|catch|try)" gives
    // catch, throw, try.
    std::vector<std::string> any_of;
    // When set, the texts are in lower case and must be sought in lower-cased text. One part that
    // ignores case sets it for the whole pattern: "(?i)Ab(?-i)Cd" gives "abcd". Letters outside
    // ASCII are then left out, so "été" keeps just "t".
    bool ignore_case = false;
  } cases[] = {
      {"abc", {"abc"}},
      {"\\bfoo\\b", {"foo"}},
      {"[abc]def", {"def"}},
      {"\\d+px", {"px"}},
      {"\\.\\(", {".("}},
      {"(?:foo)ba", {"foo"}},
      {"x(?=yz)", {"yz"}},
      {"(?<=\\.)x", {"."}},
      {"(?!abc)x", {"x"}},
      {"(?<!abc)", {}},
      {"ab?c", {"a"}},
      {"a+bc", {"bc"}},
      {"a{2}bc", {"bc"}},
      {"a{0,3}bc", {"bc"}},
      {"a{,1}bc", {"bc"}},
      {"(a|b)cd", {"cd"}},
      {"a|b", {"a", "b"}},
      {"(?:ab|cd)", {"ab", "cd"}},
      {"a(?#note)b", {"ab"}},
      {"a^b$c", {"abc"}},
      {"\\p{Alpha}bc", {"bc"}},
      {"[[:alpha:]]_", {"_"}},
      {"[]a]b", {"b"}},
      {"[a[^b]c]d", {"d"}},
      {"\\x41b\\u0041c", {"b"}},
      {"é+x", {"é"}},
      {"\\t=\\n", {"\t=\n"}},
      {"a{b", {"a{b"}},
      {"(?<name>ab)c", {"ab"}},
      {"(abc)?d", {"d"}},
      {"(?=abc)?d", {"d"}},
      {"a\\1b", {"a"}},
      {"a\\k<n>b", {"a"}},
      {"a.b", {"a"}},
      {"\xEF\xBF\xBF|x", {"x", "\xEF\xBF\xBF"}},
      {"x\xEF\xBF\xBF", {"x\xEF\xBF\xBF"}},
      {"(?:throw|catch|try)\\b", {"catch", "throw", "try"}},
      {"(?:ab|c)x", {"x"}},
      {"(?:ab|)x", {"x"}},
      {"(?:ab|)", {}},
      {"(?i:Select|FROM)\\s", {"from", "select"}, true},
      {"(?i)Ab(?-i)Cd", {"abcd"}, true},
      {"Ab(?i:x)", {"ab"}, true},
      {"(?im:ab)", {"ab"}, true},
      {"(?i:\xC3\xA9t\xC3\xA9)", {"t"}, true},
  };
  for (const auto& c : cases) {
    const auto found = required_literals(c.pattern);
    EXPECT_EQ(found.any_of, c.any_of) << c.pattern;
    // Checked for the rows that respect case too, where the field keeps its default of false.
    EXPECT_EQ(found.ignore_case, c.ignore_case) << c.pattern;
  }
}

// Giving up costs a skipped search at worst, while a wrong literal would hide real matches. The
// list holds extended mode, a conditional, an absent group, control and quoting escapes,
// unbalanced brackets, and quantifiers that are stacked or have nothing to repeat.
TEST(RequiredLiteral, GivesUpOnWhatItDoesNotModel) {
  for (const char* p : {"(?x) a b", "(?ix:abc)", "(?(1)a|b)c", "(?~abc)", "\\cAb", "\\Qab\\E", "ab(", "a)b", "[ab",
                        "a**", "a{2}{3}b", "*a"}) {
    EXPECT_EQ(required_literals(p).any_of, std::vector<std::string>{}) << p;
  }
}

namespace {

// Lines of the bundled languages, for checking the analysis against the real
// patterns: a pattern that matches a line must find its literal there.
const char* kCorpus[] = {
    "fn main() -> Result<(), Box<dyn Error>> { let v: Vec<u8> = vec![1, 2]; } // done",
    "#[derive(Debug)] pub struct S<'a> { r#type: &'a str, x: f64 } impl S<'_> {}",
    "export default async function f<T extends object>(x?: T): Promise<T | null> { return x ?? null; }",
    "const el = <Foo bar={1} {...rest}>text {`t ${a}`}</Foo>; /* c */ const re = /a(b)?/gi;",
    "import { a as b } from './x.js'; class A extends B { #p = 1; static get q() { return this.#p; } }",
    "{\"key\": [1.5e3, true, null, \"s\\n\"], \"o\": {}}",
    "@decorator\ndef f(self, *args, **kw) -> dict[str, int]:  # comment",
    "x = f'{a!r:>10}' + r'\\d+' + b\"bytes\" if not y else lambda z: z ** 2",
    "func (s *Server) Serve(ctx context.Context) error { go func() { ch <- 1 }(); return nil }",
    "public static <T> List<T> of(T... items) throws IOException { return new ArrayList<>(); }",
    "fun <T> List<T>.second(): T? = if (size > 1) this[1] else null // k",
    "guard let x = y as? Int else { return } ; @objc func f(_ a: Int) -> String { \"\\(a)\" }",
    "def method_missing(name, *args, &block) = @items.each { |i| puts \"#{i}\" } # c",
    "<?php namespace App; $x = fn($a) => $a?->b ?? 'c'; echo <<<EOT\n",
    "template <typename T, std::size_t N> constexpr auto f(const T (&a)[N]) noexcept -> decltype(a[0]) { return a[0]; "
    "}",
    "#include <vector>\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#pragma once",
    "static inline int *p = (int *)malloc(sizeof(int) * 4); /* c */ char c = '\\0';",
    "public async Task<IActionResult> Get([FromQuery] int id) { var x = $\"{id}\"; return Ok(x); }",
    "@media (max-width: 600px) { .a > b::before, #id:hover { color: #fff !important; margin: 0 1px; } }",
    "$map: (key: value); @mixin m($a: 1px) { &:hover { width: calc(100% - #{$a}); } } @include m;",
    "<!DOCTYPE html><html lang=\"en\"><head><style>a { color: red }</style><script>let x = 1;</script>",
    "# Heading\n- item with `code` and **bold** and [link](http://x.y) > quote ```js",
    "[table.sub]\nkey = \"value\" # comment\narr = [1, 2.0, true, 1979-05-27T07:32:00Z]",
    "key: &anchor { a: 1, b: [x, y] } # c\n- !!str value\n--- |\n  block",
    "for f in *.txt; do echo \"${f%.txt}\" | grep -E '^a' > /dev/null 2>&1 && break; done",
    "case \"$1\" in start) [[ -n $x ]] && exec \"$@\" ;; esac; function g() { local a=$((1 + 2)); }",
    "SELECT a.id, COUNT(*) AS n FROM t a LEFT JOIN u ON a.id = u.id WHERE x LIKE '%y' GROUP BY 1;",
    "query Q($id: ID!) { user(id: $id) { ...F @include(if: $b) } } fragment F on User { name }",
    "local t = { x = 1, [\"y\"] = 2 } -- comment\nfunction m.f(...) return #t end",
    "%div#id.class{ data: { a: 1 } }= link_to 'x', y",
    "square = (x) -> x * x ### block ###\nclass A extends B then @method: -> super()",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><a:b xmlns:a=\"u\"><![CDATA[x]]></a:b>",
    "(?P<name>[a-z]+)\\d{2,3}(?=x)|(?<!y)\\b",
    "    indented line with   tabs\tand trailing spaces   ",
    "",
};

}  // namespace

TEST(RequiredLiteral, HoldsForEveryBundledPattern) {
  // A set, so a pattern that occurs in several places is compiled and run once.
  std::set<std::string> patterns;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      // Takes the four keys whose string values are regexes and then descends into every member,
      // so patterns inside captures and repositories are reached without naming those. Strings and
      // numbers end the descent.
      for (const char* key : {"match", "begin", "end", "while"}) {
        if (auto it = j.find(key); it != j.end() && it->is_string()) patterns.insert(it->get<std::string>());
      }
      for (const auto& [k, v] : j.items()) walk(v);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v);
    }
  };
  for (const auto& g : textmate::bundle::grammars()) walk(nlohmann::json::parse(g.json));
  // Keeps the test from passing on nothing, should the walk no longer find the patterns.
  ASSERT_GT(patterns.size(), 1000u);

  std::vector<std::string> lines;
  for (const char* text : kCorpus) {
    std::string_view t(text);
    std::size_t start = 0;
    // With <=, an empty corpus entry still gives the line "\n". For "a\nb", of size 3, start goes
    // 0, 2, 4 and two lines come out; a text that ends in a newline adds an empty line at the end.
    while (start <= t.size()) {
      std::size_t nl = t.find('\n', start);
      if (nl == std::string_view::npos) nl = t.size();
      // The newline is put back because grammar patterns are run on lines that have one.
      lines.push_back(std::string(t.substr(start, nl - start)) + "\n");
      start = nl + 1;
    }
  }
  std::size_t with_literal = 0;
  std::size_t ignoring_case = 0;
  for (const auto& p : patterns) {
    const auto required = required_literals(p);
    // An empty set makes no promise, so there is nothing to check.
    if (required.any_of.empty()) continue;
    ++with_literal;
    ignoring_case += required.ignore_case ? 1 : 0;
    // With the quick reject on, the search could refuse a line by the very literals under test,
    // and the check would prove nothing. This way the engine decides alone.
    textmate::Regex plain(p, /*quick_reject=*/false);
    for (const auto& line : lines) {
      std::string text = line;
      if (required.ignore_case) {
        // tolower works byte by byte and cannot follow Unicode case folding, where the Kelvin
        // sign, for one, equals "k". On such lines a literal could seem absent though the regex
        // may rightly match, so they are passed over.
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
          continue;
        // The cast comes first because tolower is undefined for negative values other than EOF.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      // A line that holds one of the texts may match or not; the promise is about lines that hold
      // none.
      if (std::any_of(required.any_of.begin(), required.any_of.end(),
                      [&](const std::string& l) { return text.find(l) != std::string::npos; }))
        continue;
      textmate::Subject subject{line, textmate::next_subject_generation()};
      // Searches the line as it was, not the lower-cased copy, since the regex applies its own
      // case rules.
      auto found = plain.search(subject, 0, {});
      EXPECT_EQ(found.captures, nullptr) << "pattern " << p << " matched " << line << " without any of its literals";
    }
  }
  // Guards the use of the analysis, not its truth: if it gave up on nearly everything, the loop
  // above would pass with little to check.
  EXPECT_GT(with_literal, patterns.size() / 3) << "the analysis should serve many patterns";
  EXPECT_GT(ignoring_case, 100u) << "and patterns that ignore case";
}
