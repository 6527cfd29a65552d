#pragma once
// Interface texts chosen by the interface locale.

#include <string>
#include <string_view>

namespace model {

// Texts chosen by locale: English for a locale beginning "en", Japanese for
// "ja", Chinese otherwise (case-sensitive, first two bytes).
std::string t3(std::string_view locale, std::string_view zh, std::string_view en, std::string_view ja);
bool locale_is_zh(std::string_view locale);
bool locale_is_ja(std::string_view locale);

}  // namespace model
