#include "a2p/a2p_outcome.hpp"

#include <charconv>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "model/model_attention.hpp"

namespace a2p_outcome {
namespace {

using model::BlockKind;
using strings::contains;
using strings::contains_any;

bool should_fold(const model::Block& b) {
  // Only notices and outcomes fold; the text tests below are for them alone.
  if (b.kind != BlockKind::Outcome && b.kind != BlockKind::System) return false;
  if (contains_any(b.title, {"INTERRUPTED", "已中断", "未验证", "Unverified", "Incomplete", "未完成", "FAILED", "失败",
                             "stall", "无工具", "无输出"}))
    return true;
  // This word in the body settles the case for both kinds: the block folds at state 0 and
  // otherwise stays. Without it, a System block is left open.
  if (contains(b.body, "interrupted")) return b.state == 0;
  return b.kind == BlockKind::Outcome && b.state == 0;
}

}  // namespace

void scrub_prior_failure_chrome_for_clean_success(model::AppModel& m) {
  // Blocks folded already are left alone (and keep their rows).
  m.blocks.write_if([](const model::Block& b) { return should_fold(b) && (!b.collapsed || b.tier < 2); },
                    [](model::Block& b) {
                      b.collapsed = true;
                      // Raised, not lowered; afterwards the condition above is false, so the next
                      // call does not write the block again.
                      if (b.tier < 2) b.tier = 2;
                    });

  if (contains_any(utf8::ascii_lower(m.toast),
                   {"incomplete", "未完成", "unverified", "未验证", "turn failed", "失败"})) {
    m.toast.clear();
    m.flash_kind.clear();
    m.flash_until.reset();
  }

  if (contains_any(utf8::ascii_lower(m.status),
                   {"incomplete", "未完成", "turn incomplete", "checks incomplete", "本轮未完成"}))
    m.status.clear();
}

// The chrome's test plus the two connection failures it does not list.
bool is_transport_or_auth_attention(std::string_view text) {
  if (model::attention_looks_like_transport_auth(text)) return true;
  const std::string t = utf8::ascii_lower(utf8::trim(text));
  return contains_any(t, {"econnreset", "fetch failed"});
}

std::optional<std::uint32_t> parse_open_todo_count(std::string_view text) {
  const std::string lower = utf8::ascii_lower(text);
  const std::string_view s = lower;
  for (std::size_t at = s.find("todo"); at != std::string_view::npos; at = s.find("todo", at + 1)) {
    const std::string_view before = utf8::trim_end(s.substr(0, at));
    std::size_t start = before.size();
    while (start > 0 && before[start - 1] >= '0' && before[start - 1] <= '9') --start;
    const std::string_view digits = before.substr(start);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && n > 0) return n;
  }
  return std::nullopt;
}

}  // namespace a2p_outcome
