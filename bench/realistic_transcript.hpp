#pragma once
// A generated engine transcript shaped like a real session: prompts,
// streamed thinking and answers (many small deltas), tool calls with
// progress and outputs of 1 to 200 lines, verifications and turn outcomes.
// Deterministic for a given block count.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace realistic_transcript {

inline std::string envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// A small linear congruential generator, so the transcript never changes.
struct Rng {
  std::uint64_t s = 0x9e3779b97f4a7c15ull;
  std::uint32_t next(std::uint32_t bound) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((s >> 33) % bound);
  }
};

inline std::string output_lines(Rng& rng, std::uint32_t n, std::string_view stem) {
  static constexpr std::string_view kCode[] = {
      "    let t = lex(s.trim())?;", "fn parse(s: &str) -> Result<Ast> {", "    Ok(Ast::new(t))", "}",
      "test parser::tests::empty_frame ... ok", "warning: unused variable `x`", "src/parser.rs:42:  match tok {",
      "+    if line.is_empty() { continue; }", "-    let n = 0;", "| name | value |"};
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    out += std::to_string(i + 1) + "| ";
    out += kCode[rng.next(std::size(kCode))];
    if (rng.next(4) == 0) out += " // " + std::string(stem);
    out += '\n';
  }
  return out;
}

// The envelopes of about `blocks` journal blocks, one per line.
inline std::string transcript(int blocks) {
  Rng rng;
  std::string out = envelope("ui.locale", {{"locale", "en-US"}});
  static constexpr std::string_view kTools[] = {"Read", "Bash", "Edit", "Grep", "Glob"};
  for (int turn = 0, made = 0; made < blocks; ++turn) {
    const std::string n = std::to_string(turn);
    out += envelope("user.message", {{"promptId", "p" + n}, {"text", "fix issue " + n + " in the parser please"}});
    out += envelope("agent.running", {{"running", true}});
    ++made;
    for (int k = 0; k < 4; ++k)
      out += envelope("thinking.delta", {{"blockId", "t" + n}, {"text", "Look at the parser first, then the tests. "}});
    out += envelope("thinking.end", {{"blockId", "t" + n}, {"ms", 1200}});
    ++made;
    const std::uint32_t calls = 3 + rng.next(6);
    for (std::uint32_t c = 0; c < calls && made < blocks; ++c, ++made) {
      const std::string id = "c" + n + "-" + std::to_string(c);
      const std::string tool(kTools[rng.next(std::size(kTools))]);
      const std::string path = "src/mod" + std::to_string(rng.next(40)) + ".rs";
      out += envelope("tool.start", {{"blockId", id}, {"tool", tool}, {"displayName", tool}, {"lead", path}});
      out += envelope("tool.progress", {{"blockId", id}, {"text", "working on " + path}});
      const std::uint32_t lines = 1 + rng.next(200);
      out += envelope("tool.end", {{"blockId", id},
                                   {"ok", rng.next(8) != 0},
                                   {"summary", tool + " " + path + " · " + std::to_string(lines) + " lines"},
                                   {"detail", output_lines(rng, lines, path)}});
    }
    out += envelope("verify.result", {{"blockId", "v" + n}, {"ok", true}, {"summary", "verify ok · 12 passed"}});
    ++made;
    const std::string answer = "Fixed **issue " + n +
                               "**: the lexer now gets `s.trim()`.\n\n```rust\nlet t = lex(s.trim())?;\n```\n\n"
                               "| file | change |\n|---|---|\n| src/parser.rs | trim input |\n\nAll tests pass.";
    for (std::size_t at = 0; at < answer.size(); at += 24)
      out += envelope("assistant.delta", {{"blockId", "a" + n}, {"text", answer.substr(at, 24)}});
    ++made;
    out += envelope("agent.running", {{"running", false}});
    out += envelope("outcome.turn", {{"ok", true}, {"summary", "Delivered · 2 files"}});
    ++made;
  }
  return out;
}

// The transcript's lines, for feeding a model directly.
inline std::vector<std::string_view> lines_of(const std::string& text) {
  std::vector<std::string_view> v;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    v.push_back(std::string_view(text).substr(at, nl - at));
    at = nl + 1;
  }
  return v;
}

}  // namespace realistic_transcript
