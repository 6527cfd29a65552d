/*
 * Builds a synthetic session as newline-delimited JSON text held in one string. `transcript` runs
 * the whole flow: it loops over turns, draws sizes and choices from a single `Rng`, has the text
 * helpers make tool outputs and answers, and passes each payload to a `Writer`, which numbers,
 * stamps and appends it. `take` then hands the buffer over, and `lines_of` cuts it into views for
 * a caller that parses line by line. As every helper draws from the same generator, adding,
 * dropping or moving one `next` call changes all the text that follows it.
 */
#pragma once
// A generated engine transcript shaped like a real session: every envelope
// with its id and time stamp, prompts, route updates, todo lists, thinking
// and answers streamed in many small deltas (answers in markdown with lists,
// code and tables, then the final text), tool calls with progress and
// outputs of 1 to 200 lines (file reads, test runs, searches, diffs),
// verifications and turn outcomes with their change lists. About 4.6 KB per
// journal block, as a long working session writes. Deterministic for a
// given block count.

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace realistic_transcript {

// A small linear congruential generator, so the transcript never changes.
struct Rng {
  // The fixed start value means that each default-constructed `Rng` replays the same sequence.
  std::uint64_t s = 0x9e3779b97f4a7c15ull;
  // Gives a value from 0 to `bound` - 1. `bound` must not be zero, since it is the divisor of the
  // remainder.
  std::uint32_t next(std::uint32_t bound) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // Uses the upper 31 bits of the state, because the low bits of a generator that wraps at 2^64
    // repeat after short periods.
    return static_cast<std::uint32_t>((s >> 33) % bound);
  }
};

// Envelopes numbered and stamped as the engine writes them.
class Writer {
 public:
  // Appends one envelope as one line. The outer object is put together by hand because
  // `nlohmann::json` sorts its keys by name, which would lose the member order. `type` goes in
  // unescaped, so it must hold no quotes, backslashes or control characters; the payload goes
  // through `dump`, which escapes line feeds and so keeps the envelope on one line.
  void add(const std::string& type, const nlohmann::json& payload) {
    ++seq_;
    // Each envelope moves the clock on by 40 to 739 ms, depending on its number alone, so no
    // random draw is spent on time. The first one has `seq_` 1 and is stamped 09:00:00.041.
    ms_ += 40 + seq_ % 700;
    char ts[40];
    // Splits `ms_` into clock fields counted from 09:00, with the hour kept between 09 and 22. For
    // example, 3,661,001 ms gives 10:01:01.001.
    std::snprintf(ts, sizeof ts, "2026-03-05T%02u:%02u:%02u.%03uZ", static_cast<unsigned>(9 + ms_ / 3'600'000 % 14),
                  static_cast<unsigned>(ms_ / 60'000 % 60), static_cast<unsigned>(ms_ / 1000 % 60),
                  static_cast<unsigned>(ms_ % 1000));
    // In the order the engine writes the members.
    out_ += R"({"v":"ui/v1","id":"e-)" + std::to_string(seq_) + R"(","ts":")" + ts + R"(","dir":"a2p","type":")" +
            type + R"(","payload":)" + payload.dump() + "}\n";
  }
  // `text` in deltas of 6 to 29 bytes, cut between UTF-8 sequences.
  void stream(Rng& rng, const std::string& type, const std::string& id, std::string_view text) {
    // Empty text writes no envelope at all.
    for (std::size_t at = 0; at < text.size();) {
      // Draws 6 to 29 bytes, capped at what is left, so the last delta may be shorter. The cut
      // then moves right past continuation bytes, which can add up to three: for "·" (C2 B7), a
      // cut before B7 moves behind it. A split character would make `dump` throw, as it rejects
      // invalid UTF-8 by default.
      std::size_t n = std::min<std::size_t>(6 + rng.next(24), text.size() - at);
      while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
      add(type, {{"blockId", id}, {"text", std::string(text.substr(at, n))}});
      at += n;
    }
  }
  // Moves the text out without a copy. The counters are not reset, so this is meant as the last
  // call on a writer.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  // Raised before use, so the first id is `e-1`.
  std::uint64_t seq_ = 0;
  // Milliseconds since 09:00 on the fixed day.
  std::uint64_t ms_ = 0;
};

// `N` is deduced from the array, so the index is in range whatever the table's length. An entry
// listed twice is drawn about twice as often. The view points at the table's own text, which here
// is made of string literals and stays valid.
template <std::size_t N>
std::string_view pick(Rng& rng, const std::string_view (&from)[N]) {
  return from[rng.next(N)];
}

// Makes `n` lines shaped like a numbered file listing: a number counted from 1, a tab, then a
// random code line. The empty entry in the table yields lines with nothing after the tab.
inline std::string read_output(Rng& rng, std::uint32_t n, std::string_view path) {
  static constexpr std::string_view kCode[] = {
      "    let tokens = lex(source.trim()).map_err(|e| ParseError::Lex { at: e.offset, source: e })?;",
      "pub fn parse(source: &str, options: &ParseOptions) -> Result<Ast, ParseError> {",
      "    Ok(Ast::new(tokens, options.clone()))",
      "}",
      "",
      "    // Blank lines between items are kept, so the printer can give them back.",
      "    match tok.kind {",
      "        TokenKind::Ident(name) if name == \"fn\" => self.parse_function(tok.span)?,",
      "        TokenKind::Eof => break,",
      "        _ => return Err(ParseError::Unexpected { found: tok.kind.clone(), at: tok.span }),",
      "#[derive(Debug, Clone, PartialEq, Eq)]",
      "impl<'a> Parser<'a> {",
      "    /// The next token, or end of input; never fails on white space alone.",
      "    fn bump(&mut self) -> Token<'a> { self.lexer.next().unwrap_or(Token::eof(self.pos)) }",
  };
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    out += std::to_string(i + 1) + "\t";
    out += pick(rng, kCode);
    // About one line in three gets a trailing remark, which varies the line lengths and brings
    // `path` into the text.
    if (rng.next(3) == 0) out += " // see " + std::string(path);
    out += '\n';
  }
  return out;
}

// Returns `n` + 1 lines, as the result line comes on top of the `n` random ones. `ok` decides that
// last line only; the body is drawn from the same table either way.
inline std::string test_output(Rng& rng, std::uint32_t n, bool ok) {
  static constexpr std::string_view kLines[] = {
      "test parser::tests::empty_frame ... ok",
      "test parser::tests::nested_blocks_keep_their_indent ... ok",
      "test lexer::tests::unicode_identifiers_are_words ... ok",
      "warning: unused variable: `span` --> src/parser.rs:118:13 (#[warn(unused_variables)] on by default)",
      "   Compiling quorle-parse v0.4.2 (/home/dev/src/quorle-parse)",
      "test printer::tests::round_trip_of_every_fixture ... ok",
      "    Finished `test` profile [unoptimized + debuginfo] target(s) in 4.21s",
      "     Running unittests src/lib.rs (target/debug/deps/quorle_parse-5f0c1e2a9b7d3c11)",
  };
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    out += pick(rng, kLines);
    out += '\n';
  }
  out += ok ? "test result: ok. 212 passed; 0 failed; 3 ignored; finished in 1.84s\n"
            : "test result: FAILED. 209 passed; 3 failed; 3 ignored; finished in 1.91s\n";
  return out;
}

// Each match has a file number from 0 to 39 and a line number from 1 to 900, drawn independently,
// so matches are not sorted.
inline std::string grep_output(Rng& rng, std::uint32_t n) {
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    out += "src/mod" + std::to_string(rng.next(40)) + ".rs:" + std::to_string(1 + rng.next(900)) +
           ":    let span = tokens.peek().map(|t| t.span).unwrap_or_default();\n";
  }
  return out;
}

// Paths are drawn independently, so the same one can appear more than once.
inline std::string glob_output(Rng& rng, std::uint32_t n) {
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    out += "src/parser/stage" + std::to_string(rng.next(12)) + "/mod" + std::to_string(rng.next(40)) + ".rs\n";
  }
  return out;
}

// A unified diff of `hunks` hunks; `added` and `removed` count its lines.
inline std::string diff_output(Rng& rng, std::string_view path, std::uint32_t hunks, std::uint32_t& added,
                               std::uint32_t& removed) {
  std::string out = "--- a/" + std::string(path) + "\n+++ b/" + std::string(path) + "\n";
  std::uint32_t line = 1;
  for (std::uint32_t h = 0; h < hunks; ++h) {
    // Moves the start 5 to 64 lines further down, so hunk headers rise through the diff.
    line += 5 + rng.next(60);
    const std::uint32_t minus = 1 + rng.next(6);
    const std::uint32_t plus = 1 + rng.next(9);
    out += "@@ -" + std::to_string(line) + "," + std::to_string(minus + 6) + " +" + std::to_string(line) + "," +
           std::to_string(plus + 6) + " @@ impl<'a> Parser<'a> {\n";
    out += "     fn parse_block(&mut self) -> Result<Block, ParseError> {\n";
    out += "         let open = self.expect(TokenKind::LBrace)?;\n";
    out += "         let mut items = Vec::new();\n";
    for (std::uint32_t i = 0; i < minus; ++i) out += "-        let item = self.parse_item()?;\n";
    for (std::uint32_t i = 0; i < plus; ++i) {
      out += "+        let item = self.parse_item().map_err(|e| e.within(open.span))?;\n";
    }
    out += "         items.push(item);\n";
    out += "         if self.at(TokenKind::RBrace) { break; }\n";
    out += "     }\n";
    // Adds to the caller's counters instead of setting them, so they must start at zero to hold
    // this diff's counts alone.
    added += plus;
    removed += minus;
  }
  return out;
}

inline std::string answer_text(Rng& rng, const std::string& n) {
  std::string a = "Fixed **issue " + n + "**: the lexer now gets `source.trim()`, so a trailing new line no longer ";
  a += "ends the frame early.\n\n## What changed\n\n";
  // Three to seven bullet points here and one to four table rows below make answers differ in
  // length from turn to turn.
  const std::uint32_t points = 3 + rng.next(5);
  for (std::uint32_t i = 0; i < points; ++i) {
    a += "- `src/mod" + std::to_string(rng.next(40)) + ".rs`: the parser keeps the span of the enclosing block, ";
    a += "so errors point at the brace that opened it\n";
  }
  a += "\n```rust\nlet tokens = lex(source.trim())?;\nlet ast = Parser::new(&tokens).parse()?;\n```\n\n";
  a += "| file | change | tests |\n|---|---|---|\n";
  const std::uint32_t rows = 1 + rng.next(4);
  for (std::uint32_t i = 0; i < rows; ++i) {
    a += "| src/mod" + std::to_string(rng.next(40)) + ".rs | trim input, keep spans | " + std::to_string(rng.next(30)) +
         " passed |\n";
  }
  a += "\nAll 212 tests pass; the three ignored ones need a network and were not run.";
  return a;
}

// The envelopes of about `blocks` journal blocks, one per line.
inline std::string transcript(int blocks) {
  // Both are local, so each call starts from the same seed and from envelope number 1.
  Rng rng;
  Writer w;
  w.add("ui.locale", {{"locale", "en-US"}});
  w.add("route.status", {{"provider", "anthropic"},
                         {"model", "claude-sonnet"},
                         {"modelsLine", "claude-sonnet · light claude-haiku"},
                         {"effort", "medium"},
                         {"mode", "default"},
                         {"ctxWindow", 200000},
                         {"ctxUsed", 12400},
                         {"ctxPct", 6}});
  // Read and Bash stand in the list twice, so each comes up in about two of seven calls and the
  // others in one.
  static constexpr std::string_view kTools[] = {"Read", "Bash", "Edit", "Grep", "Glob", "Read", "Bash"};
  static constexpr std::string_view kThoughts[] = {
      "Look at the parser first, then the tests that cover it. ",
      "The failing case has a trailing new line after the last brace, which the lexer turns into an empty token. ",
      "If the span of the enclosing block is kept, the error can point at the opening brace instead. ",
      "Running the whole suite afterwards, since the printer round-trips every fixture. ",
  };
  // `made` is an estimate of journal blocks, raised by hand after the steps counted as one. It is
  // tested only here and in the tool loop, so a turn once begun still writes its closing envelopes
  // and can pass the target: `blocks` = 1 ends with `made` at 5 and no tool calls. Zero or less
  // leaves just the two opening envelopes.
  for (int turn = 0, made = 0; made < blocks; ++turn) {
    const std::string n = std::to_string(turn);
    w.add("user.message", {{"promptId", "p" + n},
                           {"text", "fix issue " + n + " in the parser please, and keep the printer's tests green"}});
    w.add("agent.running", {{"running", true}});
    w.add("route.status", {{"thinking", true}});
    ++made;
    std::string thought;
    // `count` is drawn once, in the loop's initialiser. In the condition it would be drawn again
    // on each pass.
    for (std::uint32_t k = 0, count = 4 + rng.next(7); k < count; ++k) thought += pick(rng, kThoughts);
    w.stream(rng, "thinking.delta", "t" + n, thought);
    w.add("thinking.end", {{"blockId", "t" + n}, {"ms", 800 + rng.next(4000)}});
    w.add("route.status", {{"thinking", false}});
    ++made;
    const std::uint32_t calls = 3 + rng.next(6);
    std::uint32_t added = 0;
    std::uint32_t removed = 0;
    nlohmann::json changes = nlohmann::json::array();
    // Stops early once the target is reached, so the last turn may have fewer calls than were
    // drawn.
    for (std::uint32_t c = 0; c < calls && made < blocks; ++c, ++made) {
      const std::string id = "c" + n + "-" + std::to_string(c);
      const std::string tool(pick(rng, kTools));
      const std::string path = "src/mod" + std::to_string(rng.next(40)) + ".rs";
      const std::string lead = tool == "Bash" ? "cargo test -p quorle-parse" : path;
      w.add("tool.start", {{"blockId", id}, {"tool", tool}, {"displayName", tool}, {"lead", lead}});
      for (std::uint32_t k = 0, count = 1 + rng.next(3); k < count; ++k) {
        w.add("tool.progress", {{"blockId", id}, {"text", "working on " + lead + " · step " + std::to_string(k + 1)}});
      }
      // Both values are drawn before the branches, so each tool uses up these two draws, even
      // Edit, whose text does not depend on them. About one call in eight gets `ok` false.
      const std::uint32_t lines = 1 + rng.next(200);
      const bool ok = rng.next(8) != 0;
      std::string summary;
      std::string detail;
      if (tool == "Edit") {
        std::uint32_t plus = 0;
        std::uint32_t minus = 0;
        // The counters are fresh for each call because `diff_output` adds to them; the turn's
        // totals are summed separately below.
        detail = diff_output(rng, path, 1 + rng.next(6), plus, minus);
        summary = "Edit " + path + " · +" + std::to_string(plus) + " −" + std::to_string(minus);
        added += plus;
        removed += minus;
        changes.push_back({{"path", path}, {"additions", plus}, {"deletions", minus}, {"kind", "edit"}});
      } else if (tool == "Bash") {
        detail = test_output(rng, lines, ok);
        summary = ok ? "cargo test · 212 passed · 4.2s" : "Exit code 101 · 3 failed, 209 passed · 4.4s";
      } else if (tool == "Grep") {
        // Gives 1 to 67 lines: 200 / 3 + 1 is 67, and the + 1 keeps small draws from giving none.
        // The summary repeats the expression and must change along with it.
        detail = grep_output(rng, lines / 3 + 1);
        summary = std::to_string(lines / 3 + 1) + " matches";
      } else if (tool == "Glob") {
        detail = glob_output(rng, lines / 3 + 1);
        summary = std::to_string(lines / 3 + 1) + " files";
      } else {
        detail = read_output(rng, lines, path);
        summary = tool + " " + path + " · " + std::to_string(lines) + " lines";
      }
      w.add("tool.end", {{"blockId", id}, {"ok", ok}, {"summary", summary}, {"detail", detail}});
    }
    // The counts are written by hand and must match the list: two of its three lines are marked
    // `[x]`.
    w.add("todos.snapshot",
          {{"lines", {"[x] Reproduce with a failing test", "[x] Keep the block's span", "[ ] Run the whole suite"}},
           {"completed", 2},
           {"todoCount", 3}});
    w.add("verify.result",
          {{"blockId", "v" + n}, {"ok", true}, {"summary", "verify ok · 212 passed"}, {"command", "cargo test"}});
    ++made;
    const std::string answer = answer_text(rng, n);
    // The deltas joined together equal the text of the final envelope, and both carry the same
    // block id.
    w.stream(rng, "assistant.delta", "a" + n, answer);
    w.add("assistant.final", {{"blockId", "a" + n}, {"text", answer}});
    ++made;
    w.add("route.status", {{"inputTokens", 18000 + turn}, {"outputTokens", 2700}, {"ctxUsed", 31850}, {"ctxPct", 16}});
    w.add("agent.running", {{"running", false}});
    // Built after the tool loop, when the totals are complete. A turn without an Edit reads "0
    // files · +0 −0".
    const std::string change_line =
        std::to_string(changes.size()) + " files · +" + std::to_string(added) + " −" + std::to_string(removed);
    w.add("outcome.turn", {{"blockId", "o" + n},
                           {"ok", true},
                           {"summary", "Delivered · " + change_line},
                           {"changes", change_line},
                           {"verify", "cargo test · 212 passed"},
                           {"verifyStatus", "passed"},
                           {"terminalState", "completed"},
                           {"durationMs", 41200},
                           {"toolCount", calls},
                           {"changeItems", changes},
                           {"inputTokens", 18234},
                           {"outputTokens", 2710}});
    ++made;
  }
  return w.take();
}

// The transcript's lines, for feeding a model directly.
inline std::vector<std::string_view> lines_of(const std::string& text) {
  // The views point into `text`, so the string must outlive the vector and stay unchanged.
  std::vector<std::string_view> v;
  for (std::size_t at = 0; at < text.size();) {
    // Counts on each line ending in a line feed, as `Writer::add` writes it. The line feed itself
    // is left out of the view.
    const std::size_t nl = text.find('\n', at);
    v.push_back(std::string_view(text).substr(at, nl - at));
    at = nl + 1;
  }
  return v;
}

}  // namespace realistic_transcript
