/*
 * Pins down how rectangles clip and how split() divides an area along one direction into one
 * rectangle per constraint. A table gives exact sizes for chosen constraint lists, run in both
 * directions. A seeded random run then checks what needs no expected sizes: the count, staying
 * inside the area, and the same answer on a second call.
 */
#include "termui/layout.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace termui;
using C = Constraint;

namespace {

// Keeps only the lengths along the split direction, so one expected list serves both directions.
std::vector<std::uint16_t> sizes(const std::vector<Rect>& rs, Direction d) {
  std::vector<std::uint16_t> out;
  for (const auto& r : rs) out.push_back(d == Direction::Vertical ? r.height : r.width);
  return out;
}

}  // namespace

TEST(Rect, ArithmeticSaturatesAtTheEdge) {
  // 65530 + 100 does not fit in 16 bits, so both far edges stop at 65535 instead of wrapping to a
  // small number.
  const Rect edge{65530, 65530, 100, 100};
  EXPECT_EQ(edge.right(), 65535);
  EXPECT_EQ(edge.bottom(), 65535);
  // The far edge is exclusive: x 65535 equals right() and is outside, while 65534 is the last
  // column inside.
  EXPECT_FALSE(edge.contains({65535, 65531}));
  EXPECT_TRUE(edge.contains({65534, 65534}));
  EXPECT_EQ(Rect::clamped(65530, 10, 100, 5), (Rect{65530, 10, 5, 5}));

  EXPECT_EQ((Rect{0, 0, 10, 10}.intersection({5, 5, 10, 10})), (Rect{5, 5, 5, 5}));
  EXPECT_TRUE((Rect{0, 0, 10, 10}.intersection({20, 20, 5, 5})).is_empty());
  // The margin comes off both sides: width 10 - 2 = 8, height 6 - 4 = 2.
  EXPECT_EQ((Rect{2, 3, 10, 6}.inner({1, 2})), (Rect{3, 5, 8, 2}));
  EXPECT_TRUE((Rect{2, 3, 1, 6}.inner({1, 0})).is_empty());
}

// Where demands exceed the total, the order of giving back matters: half of 8 is 4, plus a length
// of 6 makes 10, so the share gives up 2 and ends at 2.
TEST(Layout, SplitsByConstraints) {
  struct Case {
    const char* name;
    std::uint16_t total;
    std::vector<Constraint> cs;
    std::vector<std::uint16_t> expect;
  } cases[] = {
      {"header, journal taking the rest, dock", 20, {C::Length(1), C::Min(0), C::Length(3)}, {1, 16, 3}},
      {"halves of an odd size leave no gap", 41, {C::Percentage(50), C::Percentage(50)}, {20, 21}},
      {"thirds by ratio", 10, {C::Ratio(1, 3), C::Ratio(1, 3), C::Ratio(1, 3)}, {3, 3, 4}},
      {"a share alone does not grow", 10, {C::Percentage(30)}, {3}},
      {"max keeps its bound, min takes the rest", 12, {C::Max(5), C::Min(0)}, {5, 7}},
      {"spare space split over the mins", 7, {C::Min(1), C::Length(0), C::Min(1)}, {4, 0, 3}},
      {"lengths alone leave the rest unused", 10, {C::Length(3), C::Length(3)}, {3, 3}},
      {"over-constrained: the last length gives back", 8, {C::Length(5), C::Min(3), C::Length(5)}, {5, 3, 0}},
      {"over-constrained: shares give back before lengths", 8, {C::Percentage(50), C::Length(6)}, {2, 6}},
      {"over-constrained: mins give back last", 3, {C::Min(2), C::Length(2), C::Min(2)}, {2, 0, 1}},
      {"zero denominator and percentages past 100", 10, {C::Ratio(1, 0), C::Percentage(250)}, {0, 10}},
      {"nothing to split", 0, {C::Length(2), C::Min(1)}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (Direction d : {Direction::Vertical, Direction::Horizontal}) {
      const Rect area = d == Direction::Vertical ? Rect{4, 2, 30, c.total} : Rect{4, 2, c.total, 30};
      const auto rs = split(area, d, c.cs);
      EXPECT_EQ(sizes(rs, d), c.expect);
      // Packed from the area's start, in order, across its whole other side.
      std::uint32_t pos = d == Direction::Vertical ? area.y : area.x;
      for (const auto& r : rs) {
        EXPECT_EQ(d == Direction::Vertical ? r.y : r.x, pos);
        EXPECT_EQ(d == Direction::Vertical ? r.width : r.height, 30);
        pos += d == Direction::Vertical ? r.height : r.width;
      }
    }
  }
}

TEST(Layout, AnySplitStaysInsideItsAreaAndRepeatsItself) {
  std::mt19937 rng(99);
  for (int round = 0; round < 2000; ++round) {
    const auto r16 = [&](unsigned n) { return static_cast<std::uint16_t>(rng() % n); };
    // About half the areas start at x 65500 to 65535 with widths up to 299, so many run into the
    // 16-bit limit.
    const Rect area{r16(2) ? r16(100) : static_cast<std::uint16_t>(65500 + r16(36)), r16(100), r16(300), r16(300)};
    std::vector<Constraint> cs;
    for (unsigned i = r16(7); i > 0; --i) {
      switch (r16(5)) {
        case 0: cs.push_back(C::Length(r16(200))); break;
        case 1: cs.push_back(C::Min(r16(200))); break;
        case 2: cs.push_back(C::Max(r16(200))); break;
        case 3: cs.push_back(C::Percentage(r16(150))); break;
        default: cs.push_back(C::Ratio(r16(5), r16(5))); break;
      }
    }
    for (Direction d : {Direction::Vertical, Direction::Horizontal}) {
      const auto rs = split(area, d, cs);
      ASSERT_EQ(rs.size(), cs.size());
      for (const auto& r : rs) {
        // An area that contains r leaves it unchanged by the intersection; empty results are
        // exempt from this.
        ASSERT_TRUE(r.is_empty() || area.intersection(r) == r) << "round " << round;
      }
      ASSERT_EQ(split(area, d, cs), rs);
    }
  }
}
