#pragma once
// The grammars and themes compiled into the binary (generated at build time).

#include <span>
#include <string_view>

namespace textmate::bundle {

struct BundledGrammar {
  std::string_view name;        // the grammar's short name, e.g. "cpp"
  std::string_view scope;       // e.g. "source.cpp"
  std::string_view display_name;
  std::string_view extensions;  // file extensions it declares, space-separated
  std::string_view aliases;     // other names it answers to, space-separated
  std::string_view json;
};

struct BundledTheme {
  std::string_view name;
  std::string_view json;
};

std::span<const BundledGrammar> grammars();
std::span<const BundledTheme> themes();

}  // namespace textmate::bundle
