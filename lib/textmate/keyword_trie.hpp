#pragma once
// Grammars list keywords as long alternations of plain words ("(?:alignas|
// alignof|and|...)"); Oniguruma tries each word in turn at every position it
// reaches them. Sharing their prefixes ("al(?:ign(?:as|of))|and|...") tries
// each character once and matches exactly the same texts, in the same order
// of preference.

#include <string>
#include <string_view>

namespace textmate {

// `pattern` with every alternation of plain literals factored by common
// prefixes; the pattern as given when it holds anything the rewrite does not
// model (options such as (?i) or (?x), unbalanced groups).
std::string factor_keyword_lists(std::string_view pattern);

}  // namespace textmate
