// Highlights one file as the journal paints a file read: the bundled
// grammars and theme loaded at start, then every line with a fresh line
// highlighter, written to standard output with 24-bit colour escapes.
// textmate_bench runs it as a whole process beside batcat.
//
//   textmate_highlight_file <language token> <file>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "textmate/registry.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <language token> <file>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  auto registry = textmate::Registry::load_defaults();
  const auto themes = textmate::ThemeSet::load_defaults();
  const textmate::Theme& theme = *themes.get("base16-ocean.dark");
  const textmate::Syntax* syntax = registry->find_syntax_by_token(argv[1]);
  if (!syntax) syntax = &registry->plain_text();

  std::string out;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    line.assign(text, start, end - start);
    if (line.back() != '\n') line += '\n';
    start = end;
    textmate::LineHighlighter highlighter(*registry, *syntax, theme);
    if (auto pieces = highlighter.highlight_line(line)) {
      for (const auto& p : *pieces) {
        const auto& c = p.style.foreground;
        out += "\x1b[38;2;" + std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b) + 'm';
        out += p.text;
      }
      out += "\x1b[0m";
    } else {
      out += line;
    }
    if (out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
