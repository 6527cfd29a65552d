// Journal density presets, the show-thinking switch and the tip under a
// folded entry.

#include <unordered_map>

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// The stored word for a density word or one of its aliases.
std::string_view normalize_density(std::string_view word) {
  // Case and outer blanks don't matter: " Full " becomes "full" and maps to "verbose". Empty and
  // unknown words end up as "balanced", so callers get one of three stored words.
  const std::string w = utf8::ascii_lower(utf8::trim(word));
  for (std::string_view v : {"max", "full", "debug", "verbose"})
    if (w == v) return "verbose";
  for (std::string_view f : {"min", "open", "focus", "minimal", "focused", "compact", "opencode"})
    if (w == f) return "opencode";
  return "balanced";
}

}  // namespace

// Sets the preset and its three switches together, so they must not be changed one by one. Verbose
// turns the tier filter off; the other two turn it on, and only "opencode" is compact as well.
void AppModel::apply_density_preset(std::string_view word) {
  const std::string_view stored = normalize_density(word);
  density_preset = std::string(stored);
  density_verbose = stored == "verbose";
  tier_filter = stored != "verbose";
  compact = stored == "opencode";
}

std::string AppModel::cycle_density_preset() {
  const std::string current = utf8::ascii_lower(density_preset);
  // The cycle runs verbose, opencode, balanced and back to verbose. Any word other than the first
  // two also leads to verbose.
  const char* next = current == "verbose" ? "opencode" : current == "opencode" ? "balanced" : "verbose";
  apply_density_preset(next);
  return density_preset;
}

std::string AppModel::density_product_label() const {
  const std::string current = utf8::ascii_lower(density_preset);
  if (current == "verbose") return t3(locale, "详尽", "Verbose", "詳細");
  if (current == "opencode") return t3(locale, "聚焦", "Focused", "フォーカス");
  return t3(locale, "阅读", "Reading", "読書");
}

// Normalizing first lets an alias such as "focus" in the field count as focused.
bool AppModel::is_density_focused() const { return normalize_density(density_preset) == "opencode"; }

// Folding happens for both values of `on`, so switching thinking on shows the blocks folded, not
// open.
void AppModel::set_show_thinking(bool on) {
  show_thinking = on;
  // Fold every thinking block; an id shared by several blocks folds its first one.
  const BlockList& read = blocks;
  for (const Block& b : read) {
    if (b.kind != BlockKind::Thinking) continue;
    // The lookup goes through the const view, and the mutable access is made only when the flag
    // really changes.
    if (const auto first = read.find(b.id); first && !read[*first].collapsed) blocks[*first].collapsed = true;
    expanded_blocks.erase(b.id);
  }
  status = on ? t3(locale, "思考已显示 · Ctrl+E / Alt+T 隐藏", "thinking shown · Ctrl+E / Alt+T hide",
                   "思考を表示 · Ctrl+E / Alt+T で非表示")
              : t3(locale, "思考已隐藏 · Ctrl+E / Alt+T 显示", "thinking hidden · Ctrl+E / Alt+T show",
                   "思考を非表示 · Ctrl+E / Alt+T で表示");
}

// Only the wording depends on `expandable`: rows that can't unfold offer copying instead.
std::string AppModel::more_lines_tip(std::size_t hidden_lines, bool expandable) const {
  const std::string n = std::to_string(hidden_lines);
  if (expandable) return t3(locale, "  … 还有 " + n + " 行 ›", "  … " + n + " more lines ›", "  … あと " + n + " 行 ›");
  return t3(locale, "  … 还有 " + n + " 行 · y 复制全文", "  … " + n + " more lines · y copies full",
            "  … あと " + n + " 行 · y で全文コピー");
}

}  // namespace model
