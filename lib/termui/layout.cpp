/*
 * Divides a rectangle into consecutive rows or columns. split first gives each constraint a wished
 * size, then takes cells back through give_back if the wishes exceed the extent, or shares spare
 * cells among the Min constraints. Only then are the sizes laid end to end as rectangles, one for
 * each constraint and in the same order.
 */
#include "termui/layout.hpp"

#include <cmath>
#include <cstddef>

namespace termui {
namespace {

bool is_soft(Constraint::Kind k) {
  return k == Constraint::Kind::Max || k == Constraint::Kind::Percentage || k == Constraint::Kind::Ratio;
}

// Expects only Percentage or Ratio. The result lies between 0 and 1, and a zero denominator is
// caught before the division.
double share(const Constraint& c) {
  if (c.kind == Constraint::Kind::Percentage) return std::min<double>(c.a, 100) / 100.0;
  if (c.b == 0) return 0;
  return std::min(1.0, static_cast<double>(c.a) / c.b);
}

// Takes up to `deficit` cells from the constraints selected by `pick`, last first.
template <class Pick>
void give_back(std::vector<std::uint32_t>& sizes, const std::vector<Constraint>& cs, std::uint64_t& deficit,
               Pick pick) {
  // Counts down from the last constraint and stops once nothing more is owed.
  for (std::size_t i = cs.size(); i-- > 0 && deficit > 0;) {
    if (!pick(cs[i])) continue;
    const std::uint64_t take = std::min<std::uint64_t>(sizes[i], deficit);
    sizes[i] -= static_cast<std::uint32_t>(take);
    deficit -= take;
  }
}

}  // namespace

std::vector<Rect> split(Rect area, Direction direction, const std::vector<Constraint>& cs) {
  const bool vertical = direction == Direction::Vertical;
  // The extent that fits below 65535, so positions never wrap.
  const std::uint32_t total = vertical ? area.bottom() - area.y : area.right() - area.x;

  std::vector<std::uint32_t> sizes(cs.size(), 0);
  double cumulative = 0;
  std::uint32_t cumulative_cells = 0;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const Constraint& c = cs[i];
    switch (c.kind) {
      case Constraint::Kind::Length:
      case Constraint::Kind::Min:
      case Constraint::Kind::Max:
        sizes[i] = c.a;
        break;
      case Constraint::Kind::Percentage:
      case Constraint::Kind::Ratio: {
        // Rounding the running sum keeps 50% + 50% of an odd size whole.
        cumulative += share(c);
        // The small addend keeps a product just under a whole number from losing a cell. With 5
        // cells and 50% twice, the running ends are 2 and 5, so the sizes are 2 and 3.
        const auto upto = static_cast<std::uint32_t>(std::floor(total * cumulative + 1e-9));
        sizes[i] = upto > cumulative_cells ? upto - cumulative_cells : 0;
        cumulative_cells = std::max(cumulative_cells, upto);
        break;
      }
    }
  }

  std::uint64_t asked = 0;
  for (auto s : sizes) asked += s;
  if (asked > total) {
    std::uint64_t deficit = asked - total;
    // The three calls cover every kind, so the deficit always reaches 0. With 10 cells, Length 6
    // and Max 8 owe 4, and Max drops to 4.
    give_back(sizes, cs, deficit, [](const Constraint& c) { return is_soft(c.kind); });
    give_back(sizes, cs, deficit, [](const Constraint& c) { return c.kind == Constraint::Kind::Length; });
    give_back(sizes, cs, deficit, [](const Constraint& c) { return c.kind == Constraint::Kind::Min; });
  } else if (asked < total) {
    std::size_t mins = 0;
    for (const auto& c : cs) mins += c.kind == Constraint::Kind::Min;
    if (mins > 0) {
      const std::uint64_t extra = total - asked;
      // With 10 cells, Length 3 and two Min 0 leave 7: each is 3 and the rest is 1, so they get 4
      // and 3.
      std::uint64_t each = extra / mins;
      std::uint64_t rest = extra % mins;
      for (std::size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].kind != Constraint::Kind::Min) continue;
        sizes[i] += static_cast<std::uint32_t>(each + (rest > 0 ? 1 : 0));
        if (rest > 0) --rest;
      }
    }
  }

  std::vector<Rect> out;
  out.reserve(cs.size());
  // The sizes now sum to at most the total, so the narrowing casts below lose nothing.
  std::uint32_t offset = 0;
  for (auto s : sizes) {
    const auto start = static_cast<std::uint16_t>(offset);
    const auto len = static_cast<std::uint16_t>(s);
    if (vertical) {
      out.push_back({area.x, static_cast<std::uint16_t>(area.y + start), static_cast<std::uint16_t>(area.right() - area.x), len});
    } else {
      out.push_back({static_cast<std::uint16_t>(area.x + start), area.y, len, static_cast<std::uint16_t>(area.bottom() - area.y)});
    }
    offset += s;
  }
  return out;
}

}  // namespace termui
