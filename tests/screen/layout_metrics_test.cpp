#include "screen/layout_metrics.hpp"

#include <gtest/gtest.h>

using layout_metrics::ShellLayout;

TEST(ShellLayoutWords, TrimmedFoldedAndMatchedWhole) {
  struct Case {
    const char* word;
    std::optional<ShellLayout> layout;
  } cases[] = {
      {"minimal", ShellLayout::Minimal},
      {" MIN ", ShellLayout::Minimal},
      {"A", ShellLayout::Minimal},
      {"dense", ShellLayout::Minimal},
      {"denser", ShellLayout::Minimal},
      {"b", ShellLayout::Standard},
      {"Std", ShellLayout::Standard},
      {"default", ShellLayout::Standard},
      {"journal", ShellLayout::Standard},
      {"\u3000standard", ShellLayout::Standard},
      {"调度", ShellLayout::Standard},
      {"c", ShellLayout::Console},
      {"JOBS", ShellLayout::Console},
      {"console_mode", ShellLayout::Console},
      {"作业台", ShellLayout::Console},
      {"", std::nullopt},
      {"mini", std::nullopt},
      {"console mode", std::nullopt},
      {"d", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_metrics::parse_shell_layout(c.word), c.layout) << c.word;
}
