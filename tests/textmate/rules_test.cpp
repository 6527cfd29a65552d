/*
 * Exercises the regex layer beneath grammar rules. One test pins where a few Oniguruma constructs
 * match; the other walks the bundled grammars and compiles their patterns in the variants the
 * tokenizer may ask for. Regexes come from a RegexCache that stays alive while they are used, and
 * a pattern that fails to compile reports this through error(), not by throwing.
 */
#include "textmate/rules.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "textmate/bundle.hpp"
#include "textmate/regex.hpp"

using namespace textmate;

TEST(Rules, PatternsUseOnigurumasOwnSyntax) {
  // Constructs grammars rely on that other syntaxes reject or read otherwise.
  struct Case {
    const char* pattern;
    const char* line;
    int start;  // of the first match, -1 none
    int end;
  } cases[] = {
      {"(?<=ab|c)d", "abd cd\n", 2, 3},  // look-behind alternatives of different lengths
      {"(?<=^|\\s)x", "x\n", 0, 1},      // ...one of them empty-width
      {"(?<!\\w|::)foo", "::foo foo\n", 6, 9},
      {"a\\N+", "abc\nd", 0, 3},  // \N: any character but a line break
      {"(?<=\\b(?:if|while))\\s", "while x\n", 5, 6},
  };
  RegexCache cache;
  for (const auto& c : cases) {
    const Regex& re = cache.get(c.pattern);
    // Checked before the search, because a pattern that did not compile would say nothing about
    // how its syntax is read.
    ASSERT_EQ(re.error(), "") << c.pattern;
    Subject subject{c.line, next_subject_generation()};
    auto found = re.search(subject, 0, {});
    ASSERT_FALSE(found.failed) << c.pattern;
    if (c.start < 0) {
      EXPECT_EQ(found.captures, nullptr) << c.pattern;
      continue;
    }
    ASSERT_NE(found.captures, nullptr) << c.pattern;
    // Entry 0 is the whole match, in offsets into the line. In "::foo foo" the look-behind refuses
    // the foo at 2, so the match runs from 6 to 9.
    EXPECT_EQ((*found.captures)[0].start, c.start) << c.pattern;
    EXPECT_EQ((*found.captures)[0].end, c.end) << c.pattern;
  }
  EXPECT_NE(RegexCache().get("(unclosed").error(), "") << "a broken pattern says why";
}

TEST(Rules, EveryBundledPatternCompiles) {
  // Each pattern as the tokenizer compiles it: every \A and \G variant, and
  // back-references of end and while patterns filled with a sample capture.
  const std::string line = "abc\n";
  // A hundred captures, each covering the "abc" of the line, so back-references from \0 to \99
  // find a text.
  const std::vector<CaptureRange> sample(100, CaptureRange{0, 3});
  std::size_t checked = 0;
  RegexCache cache;
  for (const auto& g : bundle::grammars()) {
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                              const std::string& path) {
      if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) walk(j[i], path + "/" + std::to_string(i));
        return;
      }
      if (!j.is_object()) return;
      for (const auto& [key, value] : j.items()) {
        const bool pattern = key == "match" || key == "begin" || key == "end" || key == "while";
        // A member with one of these names but no string value is walked like any other. The path
        // is carried along just to name the place in a failure message.
        if (!pattern || !value.is_string()) {
          walk(value, path + "/" + key);
          continue;
        }
        RegexSource source(value.get<std::string>());
        std::vector<RegexSource> variants;
        // An end or while pattern may refer to what its begin captured, so it needs that text
        // before it can compile. In match and begin patterns a back-reference means a group of the
        // same pattern and stays as it is.
        if ((key == "end" || key == "while") && source.has_back_references()) {
          variants.emplace_back(source.resolve_back_references(line, sample), /*dynamic=*/true);
        } else {
          variants.push_back(source);
        }
        for (const auto& v : variants) {
          // The two bits give all combinations of the two flags: 0 sets neither, 1 the second
          // argument, 2 the first, 3 both.
          for (int anchors = 0; anchors < 4; ++anchors) {
            const Regex* re = v.compiled(anchors & 2, anchors & 1, cache);
            ASSERT_NE(re, nullptr);
            EXPECT_EQ(re->error(), "") << g.name << " " << path << "/" << key << ": " << value.get<std::string>();
          }
        }
        ++checked;
      }
    };
    walk(nlohmann::json::parse(g.json), "");
  }
  // Counts patterns, not variants, and fails if the walk stops reaching them.
  EXPECT_GT(checked, 5000u);
}
