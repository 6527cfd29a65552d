/*
 * Runs small grammars through a registry and a tokenizer and compares the tokens, as text with
 * scope names, against expected lists. The Tokenize helper builds the registry from JSON, feeds
 * lines in turn to one tokenizer so that open blocks carry over, and spells out the scope chain of
 * each token without the grammar's own scope. A refused line becomes a single "<failed>" entry.
 * Lines are passed with their newline, which is why it shows up in the expected tokens.
 */
#include "textmate/tokenizer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "textmate/registry.hpp"
#include "textmate/rules.hpp"

using namespace textmate;

namespace {

// (text, scopes below the grammar's own, space-separated) per token.
using Tokens = std::vector<std::pair<std::string, std::string>>;

struct Fixture {
  std::vector<std::string> grammars;  // JSON texts, kept alive for the registry
  Limits limits;
};

// Owns the grammar texts and the registry built from them, so one object can serve several calls.
// Each call of lines() or line() makes its own tokenizer and so begins as at the start of a text.
class Tokenize {
 public:
  explicit Tokenize(std::vector<std::string> grammars, Limits limits = {})
      : json_(std::move(grammars)), registry_(sources(json_), limits) {}

  // Tokens of each line in turn, the state carrying from line to line.
  std::vector<Tokens> lines(const std::vector<std::string>& lines) {
    const Syntax& syntax = registry_.syntaxes().front();
    const CompiledGrammar* grammar = registry_.compiled(syntax);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_NE(grammar, nullptr);
    // Shared by all lines of this call, as it holds the open rules between them.
    Tokenizer tokenizer(*grammar, registry_.limits());
    std::vector<Tokens> out;
    for (const auto& line : lines) {
      std::vector<Token> tokens;
      Tokens named;
      // A refused line still adds an entry, so the indices of the result match those of the input,
      // and the lines after it are tokenized as usual.
      if (!tokenizer.tokenize_line(line, tokens)) {
        out.push_back({{"<failed>", ""}});
        continue;
      }
      // A token is read by its end alone; it starts where the one before it ended.
      int start = 0;
      for (const Token& t : tokens) {
        std::string scopes;
        // Follows the parent links from the innermost scope outwards and stops at the one without
        // a parent, the grammar's own, which is left out. Each name goes in front of those found
        // before, so the text reads from outermost to innermost, as in "assign pair key".
        for (int s = t.scopes; tokenizer.scope(s).parent >= 0; s = tokenizer.scope(s).parent) {
          scopes = std::string(tokenizer.scope(s).scope) + (scopes.empty() ? "" : " " + scopes);
        }
        named.emplace_back(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(t.end - start)),
                           scopes);
        start = t.end;
      }
      // As each token starts where the last one ended, it is enough to check that the final end is
      // the length of the line.
      EXPECT_EQ(static_cast<std::size_t>(start), line.size()) << "tokens must cover the line: " << line;
      out.push_back(std::move(named));
    }
    return out;
  }
  Tokens line(const std::string& text) { return lines({text}).front(); }

 private:
  // Static, since it runs in the constructor's initialiser list, before registry_ exists. The
  // other fields stay empty, so these grammars are described by their JSON alone.
  static std::vector<GrammarSource> sources(const std::vector<std::string>& json) {
    std::vector<GrammarSource> out;
    for (const auto& j : json) out.push_back({j, "", "", {}, {}});
    return out;
  }
  // Must be declared before registry_: members are initialised in the order of declaration, and
  // the registry is built from these texts. They are also destroyed after it, so anything in it
  // that refers to them stays valid.
  std::vector<std::string> json_;
  Registry registry_;
};

// Has to equal the entry that lines() pushes for a refused line, empty scopes included.
const Tokens kFailed = {{"<failed>", ""}};

}  // namespace

// At offset 1 both "a" and "a+" match, and the one listed first wins though the other is longer,
// so "aa" gives two tokens. "b+" stands before both but matches at 3 and loses to the earlier
// start.
TEST(Tokenizer, EarliestMatchWinsAndTiesGoToTheFirstPattern) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"match": "b+", "name": "bs"},
    {"match": "a", "name": "one"},
    {"match": "a+", "name": "many"}]})j"});
  EXPECT_EQ(t.line("xaab\n"), (Tokens{{"x", ""}, {"a", "one"}, {"a", "one"}, {"b", "bs"}, {"\n", ""}}));
}

// Nesting follows the ranges: group 1 encloses groups 2 and 3, so key and value lie below pair,
// while group 4 is outside and sits right below assign. In "ab=12" group 4 takes no part and adds
// no token.
TEST(Tokenizer, CapturesNestWithinTheMatch) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"match": "((\\w+)=(\\d+))(;)?", "name": "assign",
     "captures": {"1": {"name": "pair"}, "2": {"name": "key"}, "3": {"name": "value"}, "4": {"name": "end"}}}]})j"});
  EXPECT_EQ(t.line("ab=12 c=3;\n"), (Tokens{
                                        {"ab", "assign pair key"},
                                        {"=", "assign pair"},
                                        {"12", "assign pair value"},
                                        {" ", ""},
                                        {"c", "assign pair key"},
                                        {"=", "assign pair"},
                                        {"3", "assign pair value"},
                                        {";", "assign end"},
                                        {"\n", ""},
                                    }));
}

// A captured text with patterns of its own is tokenized like a small line. What the inner patterns
// match gets their name on top of "list items", and what lies between, such as a space, keeps
// "list items".
TEST(Tokenizer, CaptureWithPatternsTokenizesTheCapturedText) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"match": "\\[([^\\]]*)\\]", "name": "list",
     "captures": {"1": {"name": "items", "patterns": [
       {"match": "\\d+", "name": "num"}, {"match": "x.", "name": "pair"}]}}}]})j"});
  // The inner patterns see only the captured text: "x]" cannot match across the bracket.
  EXPECT_EQ(t.line("[1 x2 3x]\n"), (Tokens{
                                       {"[", "list"},
                                       {"1", "list items num"},
                                       {" ", "list items"},
                                       {"x2", "list items pair"},
                                       {" ", "list items"},
                                       {"3", "list items num"},
                                       {"x", "list items"},
                                       {"]", "list"},
                                       {"\n", ""},
                                   }));
}

// Scope names can depend on the matched text: $1 inserts the capture as it is and ${1:/downcase}
// in lower case, so "<Div>" gives "tag.Div.div".
TEST(Tokenizer, ScopeNamesTakeCapturedText) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"match": "<(\\w+)>", "name": "tag.$1.${1:/downcase}"}]})j"});
  EXPECT_EQ(t.line("<Div>\n"), (Tokens{{"<Div>", "tag.Div.div"}, {"\n", ""}}));
}

// The end pattern is completed when the begin matches, with the captured text put in for \1. The
// content name starts right after the begin match, so it covers the newline of the first line, and
// it stops before the end match, whose own line therefore shows the delimiter without "body".
TEST(Tokenizer, BeginEndWithBackReferenceEndsOnlyAtTheSameDelimiter) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"begin": "<<(\\S+)", "end": "^\\1$", "name": "heredoc", "contentName": "body",
     "beginCaptures": {"1": {"name": "delim"}}, "endCaptures": {"0": {"name": "delim"}}}]})j"});
  // The delimiter "a.b" is matched literally: "axb" does not end the block.
  auto lines = t.lines({"x <<a.b\n", "axb\n", "a.b\n", "y\n"});
  EXPECT_EQ(lines[0], (Tokens{{"x ", ""}, {"<<", "heredoc"}, {"a.b", "heredoc delim"}, {"\n", "heredoc body"}}));
  EXPECT_EQ(lines[1], (Tokens{{"axb\n", "heredoc body"}}));
  EXPECT_EQ(lines[2], (Tokens{{"a.b", "heredoc delim"}, {"\n", ""}}));
  EXPECT_EQ(lines[3], (Tokens{{"y\n", ""}}));
}

TEST(Tokenizer, StateSurvivesManyLines) {
  // Enough lines for the tokenizer to rebuild its arenas several times while
  // a block with a captured delimiter stays open.
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc.$1", "patterns": [
      {"match": "(\\w)(\\w*)", "name": "word.$1", "captures": {"2": {"name": "rest.$2"}}}]}]})j"});
  std::vector<std::string> lines = {"<<EOF\n"};
  // Puts the body at indices 1 to 3000, with the opening line at 0, the closing one at 3001 and a
  // line outside the block at 3002.
  for (int i = 0; i < 3000; ++i) lines.push_back("ab cd ef\n");
  lines.push_back("EOF\n");
  lines.push_back("ab\n");
  auto out = t.lines(lines);
  EXPECT_EQ(out[1], (Tokens{{"a", "heredoc.EOF word.a"},
                            {"b", "heredoc.EOF word.a rest.b"},
                            {" ", "heredoc.EOF"},
                            {"c", "heredoc.EOF word.c"},
                            {"d", "heredoc.EOF word.c rest.d"},
                            {" ", "heredoc.EOF"},
                            {"e", "heredoc.EOF word.e"},
                            {"f", "heredoc.EOF word.e rest.f"},
                            {"\n", "heredoc.EOF"}}));
  // The last body line must equal the first: names made from captured text, such as "heredoc.EOF",
  // and the open rule have to come through each rebuild unchanged.
  EXPECT_EQ(out[3000], out[1]);
  // The word pattern would match at the same place, but the end pattern is tried before the inner
  // ones. That it matches at all shows that the captured delimiter was kept.
  EXPECT_EQ(out[3001], (Tokens{{"EOF", "heredoc.EOF"}, {"\n", ""}}));
  EXPECT_EQ(out[3002], (Tokens{{"ab\n", ""}}));
}

// Both quotes get "string" without "inner". The escaped quote does not close the string: the
// escape pattern matches from the backslash, one byte before the place where the end pattern could
// match.
TEST(Tokenizer, ContentNameCoversOnlyWhatLiesBetweenBeginAndEnd) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"begin": "\"", "end": "\"", "name": "string", "contentName": "inner",
     "patterns": [{"match": "\\\\.", "name": "escape"}]}]})j"});
  EXPECT_EQ(t.line("\"a\\\"b\"\n"), (Tokens{
                                        {"\"", "string"},
                                        {"a", "string inner"},
                                        {"\\\"", "string inner escape"},
                                        {"b", "string inner"},
                                        {"\"", "string"},
                                        {"\n", ""},
                                    }));
}

TEST(Tokenizer, EndPatternFirstUnlessAppliedLast) {
  // Splices one JSON member into the grammar, so the two runs differ in that flag alone. The
  // argument is the whole member, without a comma.
  auto grammar = [](const char* last) {
    return std::string(R"j({"scopeName": "source.t", "patterns": [
      {"begin": "\\(", "end": "(?=\\))|\\)", )j") +
           last + R"j(, "name": "group", "patterns": [{"match": "\\)\\)", "name": "double"}]}]})j";
  };
  // Both the end and the inner pattern match at the first ")": the end wins
  // unless it is applied last.
  EXPECT_EQ(Tokenize({grammar("\"applyEndPatternLast\": false")}).line("(x))\n"),
            (Tokens{{"(", "group"}, {"x", "group"}, {"))\n", ""}}));
  // Here "double" takes both brackets at offset 2. No ")" is left for the end, so the group stays
  // open and covers the newline.
  EXPECT_EQ(Tokenize({grammar("\"applyEndPatternLast\": true")}).line("(x))\n"),
            (Tokens{{"(", "group"}, {"x", "group"}, {"))", "group double"}, {"\n", "group"}}));
}

// Right after "@" the anchor holds, so "ab" goes to the first pattern. The space then lies between
// the anchor and "cd", which falls to the second. The end is a look-ahead, so ";" stays outside.
TEST(Tokenizer, BackslashGAnchorsWhereTheLastMatchEnded) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"begin": "@", "end": "(?=;)", "name": "at", "patterns": [
      {"match": "\\G\\w+", "name": "first"}, {"match": "\\w+", "name": "later"}]}]})j"});
  EXPECT_EQ(t.line("@ab cd;\n"), (Tokens{
                                     {"@", "at"},
                                     {"ab", "at first"},
                                     {" ", "at"},
                                     {"cd", "at later"},
                                     {";\n", ""},
                                 }));
}

// Both lines begin with "#!" at offset 0 of their own string, so the string alone cannot tell them
// apart. The tokenizer must know which line opens the text, and so both go in through one call of
// lines().
TEST(Tokenizer, BackslashAMatchesOnlyOnTheFirstLine) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [{"match": "\\A#!.*", "name": "shebang"}]})j"});
  auto lines = t.lines({"#!/bin/sh\n", "#!again\n"});
  EXPECT_EQ(lines[0], (Tokens{{"#!/bin/sh", "shebang"}, {"\n", ""}}));
  EXPECT_EQ(lines[1], (Tokens{{"#!again\n", ""}}));
}

// The condition is tried at the start of each further line, before the inner patterns. When it
// fails on the third line the rule is closed and the outer patterns read that line from its start,
// so "*e*" gets no "em". The mark on the first line comes from beginCaptures, on the second from
// whileCaptures.
TEST(Tokenizer, BeginWhileLastsWhileItsConditionHolds) {
  Tokenize t({R"j({"scopeName": "source.t", "patterns": [
    {"begin": "^>", "while": "^>", "name": "quote",
     "beginCaptures": {"0": {"name": "mark"}}, "whileCaptures": {"0": {"name": "mark"}},
     "patterns": [{"match": "\\*\\w+\\*", "name": "em"}]}]})j"});
  auto lines = t.lines({"> a *b*\n", "> c\n", "d *e*\n"});
  EXPECT_EQ(lines[0], (Tokens{{">", "quote mark"}, {" a ", "quote"}, {"*b*", "quote em"}, {"\n", "quote"}}));
  EXPECT_EQ(lines[1], (Tokens{{">", "quote mark"}, {" c\n", "quote"}}));
  EXPECT_EQ(lines[2], (Tokens{{"d *e*\n", ""}}));
}

// The pattern list of source.other names word and angle but not digit, so "1" is matched through
// the include of a single repository entry. The include of a grammar that is not registered drops
// out and leaves its neighbours working.
TEST(Tokenizer, IncludesResolveEveryForm) {
  const std::string other = R"j({"scopeName": "source.other", "patterns": [{"include": "#word"}, {"include": "#angle"}],
    "repository": {"word": {"match": "w", "name": "other.word"}, "digit": {"match": "\\d", "name": "other.digit"},
                   "angle": {"begin": "<", "end": ">", "name": "other.angle", "patterns": [{"include": "$self"}]}}})j";
  const std::string main = R"j({"scopeName": "source.main", "patterns": [
    {"include": "#local"},
    {"include": "source.other"},
    {"include": "source.other#digit"},
    {"include": "source.missing"},
    {"include": "#nested"}],
    "repository": {
      "local": {"match": "l", "name": "main.local"},
      "nested": {"begin": "\\(", "end": "\\)", "name": "main.paren", "patterns": [
        {"include": "#inner"}, {"include": "$self"}],
        "repository": {"inner": {"match": "i", "name": "main.inner"}}}}})j";
  // The first registered grammar is the one tokenized. Inside <...> $self is
  // the other grammar, which knows "w" but not "l"; "i" is known only inside
  // the rule whose own repository holds it.
  Tokenize t({main, other});
  // The inner "(" is matched through $self, which stands for the main grammar here, so parentheses
  // nest and "w" is still found two levels down.
  EXPECT_EQ(t.line("1 <w l> i (i l (w))\n"), (Tokens{
                                                 {"1", "other.digit"},
                                                 {" ", ""},
                                                 {"<", "other.angle"},
                                                 {"w", "other.angle other.word"},
                                                 {" l", "other.angle"},
                                                 {">", "other.angle"},
                                                 {" i ", ""},
                                                 {"(", "main.paren"},
                                                 {"i", "main.paren main.inner"},
                                                 {" ", "main.paren"},
                                                 {"l", "main.paren main.local"},
                                                 {" ", "main.paren"},
                                                 {"(", "main.paren main.paren"},
                                                 {"w", "main.paren main.paren other.word"},
                                                 {")", "main.paren main.paren"},
                                                 {")", "main.paren"},
                                                 {"\n", ""},
                                             }));
}

// The rule with the missing grammar stands before "/e" and begins at the same offset, so it would
// win the tie if it were kept. That "/e" matches as a whole shows it is gone.
TEST(Tokenizer, RulesLeftEmptyByMissingGrammarsAreDropped) {
  // As the reference engine does: a begin/end rule whose only patterns name
  // a grammar that is not there never matches, while one embedding a
  // registered grammar (loaded once needed) does.
  const std::string embedded = R"j({"scopeName": "source.embedded", "patterns": [{"match": "e", "name": "emb.e"}]})j";
  const std::string main = R"j({"scopeName": "source.main", "patterns": [
    {"begin": "/", "end": "/", "name": "main.missing", "patterns": [{"include": "source.missing"}]},
    {"begin": "<", "end": ">", "name": "main.embedded", "patterns": [{"include": "source.embedded"}]},
    {"match": "/e", "name": "main.slash"}]})j";
  EXPECT_EQ(Tokenize({main, embedded}).line("/e <e>\n"), (Tokens{
                                                             {"/e", "main.slash"},
                                                             {" ", ""},
                                                             {"<", "main.embedded"},
                                                             {"e", "main.embedded emb.e"},
                                                             {">", "main.embedded"},
                                                             {"\n", ""},
                                                         }));
}

// The include is written in source.inner but leads to source.outer, where tokenizing began, so "o"
// is matched inside the braces. $self would stay in source.inner, which has no pattern for it.
TEST(Tokenizer, BaseRefersToTheGrammarBeingHighlighted) {
  const std::string embedded = R"j({"scopeName": "source.inner", "patterns": [
    {"begin": "\\{", "end": "\\}", "name": "inner.block", "patterns": [{"include": "$base"}]}]})j";
  const std::string outer = R"j({"scopeName": "source.outer", "patterns": [
    {"include": "source.inner"}, {"match": "o", "name": "outer.o"}]})j";
  EXPECT_EQ(Tokenize({outer, embedded}).line("{o}\n"), (Tokens{
                                                           {"{", "inner.block"},
                                                           {"o", "inner.block outer.o"},
                                                           {"}", "inner.block"},
                                                           {"\n", ""},
                                                       }));
}

// Each of these grammars can match without moving on, so the scan would stay at one offset if
// nothing stopped it. In "ab a" the first "a" is taken, then the look-ahead matches at 1 with no
// width, and the rest becomes one plain token, including an "a" that would otherwise match. In the
// other two the rule is pushed once and covers the whole line.
TEST(Tokenizer, ZeroLengthMatchesDoNotLoop) {
  struct Case {
    const char* what;
    std::string grammar;
    std::string line;
    Tokens expected;
  } cases[] = {
      {"a match that consumes nothing gives up on the rest of the line",
       R"j({"scopeName": "source.t", "patterns": [{"match": "(?=b)", "name": "look"}, {"match": "a", "name": "a"}]})j",
       "ab a\n",
       {{"a", "a"}, {"b a\n", ""}}},
      {"a rule pushed again at the same place stops the line",
       R"j({"scopeName": "source.t", "patterns": [{"include": "#r"}],
           "repository": {"r": {"begin": "(?=x)", "end": "y", "name": "r", "patterns": [{"include": "#r"}]}}})j",
       "xx\n",
       {{"xx\n", "r"}}},
      {"an end that matches where its rule began keeps the rule",
       R"j({"scopeName": "source.t", "patterns": [{"begin": "(?=x)", "end": "(?=x)", "name": "r"}]})j",
       "xz\n",
       {{"xz\n", "r"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokenize({c.grammar}).line(c.line), c.expected) << c.what;
}

TEST(Tokenizer, WorkBeyondTheLimitsFailsTheLine) {
  // A run of a's can be split into "a" and "aa" in a number of ways that grows exponentially with
  // its length. When $ cannot hold because of a final "b", the engine backtracks through them.
  const std::string backtracking = R"j({"scopeName": "source.t", "patterns": [{"match": "(a|aa)+$", "name": "a"}]})j";
  Limits tight;
  // In Oniguruma the first limit counts the retries of a match attempt at one position, the second
  // those of the whole search over all positions.
  tight.search.retry_limit_in_match = 1000;
  tight.search.retry_limit_in_search = 10'000;
  Tokenize strict({backtracking}, tight);
  EXPECT_EQ(strict.line(std::string(40, 'a') + "b\n"), kFailed);
  // The state starts over and a harmless line still highlights.
  EXPECT_EQ(strict.line("aa\n"), (Tokens{{"aa", "a"}, {"\n", ""}}));

  Limits short_lines;
  // The newline counts: seven letters make 8 bytes and pass, eight make 9 and fail.
  short_lines.max_line_bytes = 8;
  Tokenize capped({backtracking}, short_lines);
  EXPECT_EQ(capped.line("aaaaaaa\n"), (Tokens{{"aaaaaaa", "a"}, {"\n", ""}}));
  EXPECT_EQ(capped.line("aaaaaaaa\n"), kFailed);

  // The byte 0xff cannot occur in UTF-8, and one such byte fails the whole line, not just the part
  // around it.
  EXPECT_EQ(Tokenize({backtracking}).line("a\xff\n"), kFailed) << "not UTF-8";
}

namespace {

// A clock that moves on a millisecond every time it is read.
std::chrono::nanoseconds ticking_clock() {
  // Static, so the time goes forward across calls and tokenizers. A plain function can be set as
  // the clock by its address, and used for both clocks it makes each reading move the other on as
  // well.
  static std::chrono::nanoseconds now{};
  now += std::chrono::milliseconds(1);
  return now;
}

}  // namespace

TEST(Tokenizer, LinesThatTakeTooLongOrNestTooDeepFail) {
  // One scan step a character, and the clock moves on with every look.
  const std::string words = R"j({"scopeName": "source.t", "patterns": [{"match": "\\w", "name": "w"}]})j";
  Limits timed;
  // Both clocks are replaced, so the outcome depends on how often they are read and not on the
  // speed of the machine.
  timed.clock = &ticking_clock;
  timed.cpu_clock = &ticking_clock;
  // At a millisecond per reading this allows about twenty of them: enough for the three characters
  // of "ab\n", too few for a line of a hundred.
  timed.max_line_time = std::chrono::milliseconds(20);
  Tokenize bounded({words}, timed);
  EXPECT_NE(bounded.line("ab\n"), kFailed);
  EXPECT_EQ(bounded.line(std::string(100, 'a') + "\n"), kFailed);
  // Tokenize took its limits by value, so this changes the next object and not the one made above.
  timed.max_line_time = {};
  EXPECT_NE(Tokenize({words}, timed).line(std::string(100, 'a') + "\n"), kFailed) << "no bound";

  const std::string parens = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "\\(", "end": "\\)", "name": "p", "patterns": [{"include": "$self"}]}]})j";
  Limits shallow;
  shallow.max_scope_depth = 11;  // the grammar's own scope and ten nested
  Tokenize nesting({parens}, shallow);
  // Ten open brackets make eleven scopes with the grammar's own and just fit; one more exceeds the
  // limit. The brackets left open here do not count towards the next line, as each call of line()
  // starts with a new tokenizer.
  EXPECT_NE(nesting.line("((((((((((\n"), kFailed);
  EXPECT_EQ(nesting.line("(((((((((((\n"), kFailed);
}

// A broken pattern does not take the grammar down: "(" stays plain text and the pattern listed
// after it still matches "a".
TEST(Tokenizer, PatternsThatDoNotCompileNeverMatch) {
  Tokenize t(
      {R"j({"scopeName": "source.t", "patterns": [{"match": "(", "name": "bad"}, {"match": "a", "name": "a"}]})j"});
  EXPECT_EQ(t.line("(a\n"), (Tokens{{"(", ""}, {"a", "a"}, {"\n", ""}}));
}
