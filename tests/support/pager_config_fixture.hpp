#pragma once
// Expected preference records for the settings-file and preferences-file
// tables: a row names only the fields it expects set.

#include <functional>

#include "config/pager_config.hpp"

namespace pager_config_test {

using Expect = std::function<void(pager_config::UiPrefs&)>;

inline pager_config::UiPrefs expected(const Expect& set) {
  pager_config::UiPrefs p;
  if (set) set(p);
  return p;
}

}  // namespace pager_config_test
