/*
 * Feeds JSON text to the grammar parser and checks both the rule tree it builds and the messages
 * it gives on refusal. The first test follows one large grammar from its header fields through
 * patterns and captures to the nested repositories, and shows that entries of the wrong type are
 * dropped without failing the parse. The second separates broken JSON from sound JSON without a
 * usable scope name, then parses the smallest grammar accepted.
 */
#include "textmate/raw_grammar.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace textmate;

TEST(RawGrammar, ReadsRulesAsWritten) {
  // In a raw string the backslashes reach the parser untouched, so the JSON escapes are decoded by
  // it and not by the C++ compiler.
  const std::string json = R"({
    "name": "Sample", "scopeName": "source.sample", "fileTypes": ["smp", 3, "sample"],
    "unknown": {"deep": [1, -2.5e+3, true, false, null, {"x": "\u0000"}]},
    "patterns": [
      {"include": "#word"}, 7,
      {"match": "\\d+\u00e9\ud83d\ude00\/x", "name": "constant.numeric",
       "captures": {"0": {"name": "all"}, "x": {"name": "skipped"}, "2": {"name": "two"}, "2": {"name": "last two"}}},
      {"begin": "\"", "end": "\"", "beginCaptures": [{"name": "zero"}, {"name": "one"}],
       "applyEndPatternLast": 1, "contentName": "string", "patterns": []}
    ],
    "repository": {
      "word": {"match": "first"},
      "word": {"match": "\\w+", "repository": {"inner": {"match": "i"}}},
      "flag": {"begin": "a", "while": "b", "applyEndPatternLast": true, "name": 5}
    }
  })";
  std::string error;
  const auto g = parse_raw_grammar(json, &error);
  // Must be an ASSERT: the lines below dereference g, and error tells why parsing failed.
  ASSERT_TRUE(g) << error;
  EXPECT_EQ(g->scope_name, "source.sample");
  EXPECT_EQ(g->display_name, "Sample");
  // The number 3 in the list is skipped, and the strings around it keep their order.
  EXPECT_EQ(g->file_types, (std::vector<std::string>{"smp", "sample"}));

  const auto& patterns = *g->root->patterns;
  // The JSON array has four entries; the bare 7 is no rule and is dropped, so the later rules move
  // up by one.
  ASSERT_EQ(patterns.size(), 3u);
  EXPECT_EQ(*patterns[0]->include, "#word");
  const RawRule& number = *patterns[1];
  EXPECT_EQ(*number.match, "\\d+\xC3\xA9\xF0\x9F\x98\x80/x");
  // Of the four keys, "x" is no number and is skipped, and the repeated "2" yields one entry
  // holding the later value.
  ASSERT_EQ(number.captures.size(), 2u);
  EXPECT_EQ(number.captures[0].first, 0);
  EXPECT_EQ(*number.captures[0].second->name, "all");
  EXPECT_EQ(number.captures[1].first, 2);
  EXPECT_EQ(*number.captures[1].second->name, "last two");
  const RawRule& string = *patterns[2];
  EXPECT_EQ(*string.begin, "\"");
  EXPECT_EQ(*string.content_name, "string");
  // Here the flag was written as the number 1; the "flag" rule further down uses true, and both
  // count as set.
  EXPECT_TRUE(string.apply_end_pattern_last);
  // Captures given as an array are numbered by position, so index 1 holds "one".
  ASSERT_EQ(string.begin_captures.size(), 2u);
  EXPECT_EQ(*string.begin_captures[1].second->name, "one");
  // An empty list that was written out is kept as present.
  ASSERT_TRUE(string.patterns);
  EXPECT_TRUE(string.patterns->empty());

  ASSERT_NE(g->root->repository, nullptr);
  const RawRule* word = find_rule(*g->root->repository, "word");
  ASSERT_NE(word, nullptr);
  // "word" is defined twice, and the later definition is the one found.
  EXPECT_EQ(*word->match, "\\w+");
  ASSERT_NE(word->repository, nullptr);
  EXPECT_NE(find_rule(*word->repository, "inner"), nullptr);
  const RawRule* flag = find_rule(*g->root->repository, "flag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(*flag->while_, "b");
  EXPECT_FALSE(flag->name);  // not a string
  EXPECT_TRUE(flag->apply_end_pattern_last);
  EXPECT_EQ(find_rule(*g->root->repository, "missing"), nullptr);
}

TEST(RawGrammar, RejectsWhatIsNotAGrammar) {
  struct Case {
    std::string json;
    const char* error;
  } cases[] = {
      {"", "not a JSON object"},
      {"[]", "not a JSON object"},
      {R"({"scopeName": "a")", "not a JSON object"},
      {R"({"scopeName": "a"} x)", "not a JSON object"},
      {R"({"scopeName": "a",})", "not a JSON object"},
      {R"({"scopeName": "a", "x": tru})", "not a JSON object"},
      {R"({"scopeName": "a", "x": 01})", "not a JSON object"},
      {R"({"scopeName": "a", "x": "\q"})", "not a JSON object"},
      {R"({"scopeName": "a", "x": "\ud800"})", "not a JSON object"},
      {R"({"scopeName": "a", "x": "\udc00\ud800"})", "not a JSON object"},
      {"{\"scopeName\": \"a\", \"x\": \"\t\"}", "not a JSON object"},
      {"{\"scopeName\": \"a\", \"x\": \"\xC3\"}", "not a JSON object"},
      {"{\"scopeName\": \"a\", \"x\": \"\xED\xA0\x80\"}", "not a JSON object"},
      {R"({"name": "no scope"})", "no scopeName"},
      {R"({"scopeName": ""})", "no scopeName"},
      {R"({"scopeName": 1})", "no scopeName"},
  };
  // The error string is new for each case, so a message cannot carry over from the one before.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_raw_grammar(c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
  // A grammar with nothing but its scope.
  const auto g = parse_raw_grammar(R"({"scopeName": "a"})");
  ASSERT_TRUE(g);
  // Without a "name", the scope name serves as the display name.
  EXPECT_EQ(g->display_name, "a");
  EXPECT_TRUE(g->root->patterns->empty());
}
