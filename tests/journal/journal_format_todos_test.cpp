// Todo board rows and todo fractions.

#include <gtest/gtest.h>

#include "journal/journal_format.hpp"

using namespace journal_format;

namespace {

TEST(TodoBoardLine, NormalisesMarkers) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"   ", ""},
      {"  ▸ ◻ Write tests", "□ Write tests"},
      {"[x] [x] done twice", "✓ done twice"},
      {"◼ ☑ [X] ✓ nested", "✓ nested"},
      {"✓", "✓ "},
      {"✓✓ bare", "✓ bare"},
      {"- plain note", "- plain note"},
      {"Todos (2/5)", "Todos (2/5)"},
      {"  ■ Plan  ", "■ Plan"},
      {"── section", "── section"},
      {"待办 3", "待办 3"},
      {"› ▶ running step", "▶ running step"},
      {"● ▶ mixed", "▶ ▶ mixed"},  // "▶ " runs are removed before "● "
      {"→ next", "▶ next"},
      {"working on it", "▶ working on it"},
      {"task x in_progress", "▶ task x in_progress"},
      {"●busy", "▶ busy"},
      {"- [ ] todo", "□ todo"},
      {"[ ] ☐ two", "□ ☐ two"},  // "☐ " runs are removed before "[ ] "
      {"□□ open", "□ open"},
      {"▸▸", "▸▸"},
      {"[x]", "[x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_todo_board_line(c.in), c.out) << c.in;
}

// The fractions 0/0 and 5/3 are passed over for a later good one, but a slash between words ends
// the search: "docs/readme 2/5" gives nothing. Both numbers have to fit 32 bits, so 4294967296 is
// refused and not wrapped.
TEST(TodoFraction, ReadsTheFirstSaneFraction) {
  using F = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    const char* in;
    F out;
  } cases[] = {
      {"3/5 done", F{{3, 5}}},
      {"0/0 · 2/4", F{{2, 4}}},
      {"5/3 then 2/3", F{{2, 3}}},
      {"see docs/readme 2/5", std::nullopt},
      {"+2/+4", F{{2, 4}}},
      {"-1/3", std::nullopt},
      {"(3/5),", std::nullopt},
      {"3/5),", F{{3, 5}}},
      {"4294967295/4294967295", F{{4294967295u, 4294967295u}}},
      {"4294967296/4294967296", std::nullopt},
      {"no fraction", std::nullopt},
      {"", std::nullopt},
      {"3/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_todo_fraction(c.in), c.out) << c.in;
}

}  // namespace
