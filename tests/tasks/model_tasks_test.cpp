#include "tasks/model_tasks.hpp"

#include <gtest/gtest.h>

TEST(CompactTokens, WholeOrOneDecimalByScale) {
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},       {999, "999"},        {1000, "1k"},    {12500, "12.5k"},  {800, "800"},
      {1250, "1.2k"}, {999999, "1000.0k"}, {1000000, "1M"}, {2500000, "2.5M"}, {UINT64_MAX, "18446744073709.6M"},
  };
  for (const auto& c : cases) EXPECT_EQ(model_tasks::compact_tokens_u64(c.n), c.text) << c.n;
}
