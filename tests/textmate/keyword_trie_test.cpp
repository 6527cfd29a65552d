#include "textmate/keyword_trie.hpp"

#include <gtest/gtest.h>

#include "textmate/regex.hpp"
#include "textmate/rules.hpp"

using namespace textmate;

TEST(KeywordTrie, SharesPrefixesOfPlainWordListsOnly) {
  struct Case {
    const char* pattern;
    const char* factored;
  } cases[] = {
      {"(?:alignas|alignof|and)\\b", "(?:a(?:lign(?:as|of)|nd))\\b"},
      // A word that is a prefix of another stays ahead of it.
      {"\\b(in|int|if)\\b", "\\b(i(?:n(?:|t)|f))\\b"},
      {"(?:|a|ab)", "(?:|a(?:|b))"},
      {"(?:ab|x|ac)", "(?:a(?:b|c)|x)"},
      // Escaped characters keep how they are written; multi-byte ones stay whole.
      {"(?:a\\-b|a\\-c)", "(?:a\\-(?:b|c))"},
      {"(?:éa|éb)", "(?:é(?:a|b))"},
      {"x(?:foo|fob)y|(?:bar|baz)", "x(?:fo(?:o|b))y|(?:ba(?:r|z))"},
      // Nothing to share, or not plain words: as written.
      {"(?:for|while)", "(?:for|while)"},
      {"(?:ab+|ac)", "(?:ab+|ac)"},
      {"(?:[ab]c|ad)", "(?:[ab]c|ad)"},
      {"(?:a.|ab)", "(?:a.|ab)"},
      {"(?:a\\d|ab)", "(?:a\\d|ab)"},
      {"(?<=an|and)x", "(?<=an|and)x"},
      // What the rewrite does not model leaves the whole pattern alone.
      {"(?i:abc|abd)|(?:ef|eg)", "(?i:abc|abd)|(?:ef|eg)"},
      {"(?x) ab | ac", "(?x) ab | ac"},
      {"\\Qab|ac\\E", "\\Qab|ac\\E"},
      {"(?:ab|ac", "(?:ab|ac"},
      {"[ab", "[ab"},
      {"ab\\", "ab\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(factor_keyword_lists(c.pattern), c.factored) << c.pattern;
}

TEST(KeywordTrie, FactoredPatternsMatchWhatTheirListsMatch) {
  struct Case {
    const char* pattern;
    const char* line;
    int start;
    int end;
  } cases[] = {
      {"(?:in|int)", "int\n", 0, 2},        // the first word listed wins...
      {"(?:int|in)", "int\n", 0, 3},        // ...whichever is longer
      {"\\b(?:in|int)\\b", "int\n", 0, 3},  // and backtracking still reaches the next
      {"(?:alignas|alignof|and)\\b", "x alignof\n", 2, 9},
      {"(?:ab|ac)(?=\\()", "ab ac(\n", 3, 5},
  };
  RegexCache cache;
  for (const auto& c : cases) {
    const Regex& re = cache.get(c.pattern);
    Subject subject{c.line, next_subject_generation()};
    auto found = re.search(subject, 0, {});
    ASSERT_NE(found.captures, nullptr) << c.pattern;
    EXPECT_EQ((*found.captures)[0].start, c.start) << c.pattern;
    EXPECT_EQ((*found.captures)[0].end, c.end) << c.pattern;
  }
}
