/*
 * Sets up the interface state and answers small questions that other code asks of it: which block
 * an index names, which text suits a locale, where image tokens lie in a draft. Apart from the
 * constructor and the two atomics, nothing here changes state.
 */
#include "model/model.hpp"

#include "base/env.hpp"
#include "base/utf8.hpp"

namespace model {

std::atomic<std::uint64_t> PROMPT_ID_SEQ{1};
std::atomic<bool> MOUSE_CAPTURE_ACTIVE{true};

AppModel::AppModel()
    : terminal_profile(scroll_input::detect_terminal_profile(env::var("TERM_PROGRAM"))),
      anim(animation::AnimConfig::from_env()) {
  scroll_accel.last_flush = clock.now();
}

Block* AppModel::block_at(std::size_t index) { return index < blocks.size() ? &blocks[index] : nullptr; }

const Block* AppModel::block_at(std::size_t index) const { return index < blocks.size() ? &blocks[index] : nullptr; }

// An absent index gives null just as a stale one does, so callers need a single check.
const Block* AppModel::block_at(std::optional<std::size_t> index) const { return index ? block_at(*index) : nullptr; }

namespace {
bool locale_starts(std::string_view locale, std::string_view two) {
  return locale.size() >= 2 && locale.substr(0, 2) == two;
}
}  // namespace

bool locale_is_zh(std::string_view locale) { return locale_starts(locale, "zh"); }
bool locale_is_ja(std::string_view locale) { return locale_starts(locale, "ja"); }

// Chinese is the fallback, not a match: "fr" or an empty locale gets `zh` although locale_is_zh is
// false for it.
std::string t3(std::string_view locale, std::string_view zh, std::string_view en, std::string_view ja) {
  if (locale_starts(locale, "ja")) return std::string(ja);
  if (locale_starts(locale, "en")) return std::string(en);
  return std::string(zh);
}

std::string PendingImage::token() const { return "[Image #" + std::to_string(n) + "]"; }

std::vector<std::pair<std::size_t, std::size_t>> image_token_char_ranges(std::string_view text) {
  // Decoding first makes the ranges count characters, not bytes: "é[Image #1]" gives [1, 11),
  // though the token starts at byte 2.
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < text.size();) chars.push_back(utf8::decode(text, i));

  static constexpr char32_t kHead[] = {U'[', U'I', U'm', U'a', U'g', U'e', U' ', U'#'};
  constexpr std::size_t kHeadLen = std::size(kHead);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = 0;
  while (i < chars.size()) {
    bool head = chars.size() - i >= kHeadLen;
    for (std::size_t k = 0; head && k < kHeadLen; ++k) head = chars[i + k] == kHead[k];
    if (head) {
      std::size_t j = i + kHeadLen;
      while (j < chars.size() && chars[j] >= U'0' && chars[j] <= U'9') ++j;
      // Needs at least one digit and the closing bracket, so "[Image #]" and an unfinished "[Image
      // #12" are no tokens.
      if (j > i + kHeadLen && j < chars.size() && chars[j] == U']') {
        out.emplace_back(i, j + 1);
        i = j + 1;
        continue;
      }
    }
    // Moves one character only, so in "[Image #[Image #2]" the inner token is still found, at [8,
    // 18).
    ++i;
  }
  return out;
}

std::string_view spinner_glyph(std::uint64_t frame) { return SPINNER_FRAMES[frame % std::size(SPINNER_FRAMES)]; }

}  // namespace model
