/*
 * Builds model::Block values directly, with no model or engine behind them. The builders named
 * after a kind all go through block and fix the state, fold and tier for that kind, so a test
 * states only what it cares about. numbered_lines makes bodies with a known number of lines.
 */
#pragma once
// Journal blocks for tests, built in one line each.

#include <cstdint>
#include <string>
#include <utility>

#include "model/block.hpp"

namespace journal_fixture {

inline model::Block block(model::BlockKind kind, std::string id, std::string title, std::string body = {},
                          std::uint8_t state = 1, bool collapsed = false, std::uint8_t tier = 0) {
  model::Block b;
  b.kind = kind;
  b.id = std::move(id);
  b.title = std::move(title);
  b.body = std::move(body);
  b.state = state;
  b.collapsed = collapsed;
  b.tier = tier;
  return b;
}

inline model::Block user(std::string id, std::string text) {
  // Title and body hold the same text, without the "❯ " that a submitted line's title carries. It
  // is copied twice because moving it into one argument could leave the other empty.
  return block(model::BlockKind::User, std::move(id), text, text, 2);
}
inline model::Block assistant(std::string id, std::string body) {
  return block(model::BlockKind::Assistant, std::move(id), "answer", std::move(body));
}
// Tool rows arrive at tier 1; a tier-0 tool is never folded into a group.
inline model::Block tool(std::string id, std::string title, std::string body = {}, std::uint8_t state = 1,
                         bool collapsed = true) {
  return block(model::BlockKind::Tool, std::move(id), std::move(title), std::move(body), state, collapsed, 1);
}
inline model::Block thinking(std::string id, std::string title, std::string body = {}, std::uint8_t state = 1) {
  return block(model::BlockKind::Thinking, std::move(id), std::move(title), std::move(body), state, false, 2);
}
inline model::Block system(std::string id, std::string title, std::string body = {}, std::uint8_t tier = 0) {
  return block(model::BlockKind::System, std::move(id), std::move(title), std::move(body), 1, false, tier);
}

// `n` lines "l0".."l{n-1}" joined with line feeds.
inline std::string numbered_lines(std::size_t n, std::string_view prefix = "l") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The feed goes before every line but the first: n = 3 gives "l0\nl1\nl2" with no feed at the
    // end, and n = 0 gives an empty string.
    if (i > 0) out += '\n';
    out += std::string(prefix) + std::to_string(i);
  }
  return out;
}

}  // namespace journal_fixture
