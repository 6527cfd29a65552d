#pragma once
// Snapshots of painted journal rows: the rows drawn into the test backend,
// kept as their text and a style dump in files under tests/<folder>/snapshots/.
// QUORLE_UPDATE_SNAPSHOTS=1 rewrites the files instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "render/journal_wrap.hpp"
#include "termui/test_backend.hpp"
#include "termui/text.hpp"

namespace test_support {

// A colour as the palette entry it equals ("e12"), else as the backend names it.
inline std::string palette_word(const termui::Color& c) {
  const theme::Theme t = theme::theme();
  for (std::size_t i = 0; i < theme::Theme::kSlots; ++i) {
    if (t.slot(i) == c) return "e" + std::to_string(i);
  }
  if (c.kind == termui::Color::Kind::Rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r(), c.g, c.b);
    return buf;
  }
  return "?";
}

// "text|e12 bold bg=e20": foreground entry ("-" when unset), modifiers, background.
inline std::string span_word(const termui::Span& s) {
  std::string w = s.content + "|" + (s.style.fg ? palette_word(*s.style.fg) : "-");
  using termui::Modifier;
  const std::pair<Modifier, const char*> mods[] = {
      {Modifier::Bold, " bold"}, {Modifier::Dim, " dim"}, {Modifier::Italic, " italic"}};
  for (const auto& [m, name] : mods) {
    if (termui::has(s.style.add_modifier, m)) w += name;
  }
  if (s.style.bg) w += " bg=" + palette_word(*s.style.bg);
  return w;
}

inline std::vector<std::string> span_words(const termui::Line& line) {
  std::vector<std::string> out;
  for (const auto& s : line.spans) out.push_back(span_word(s));
  return out;
}

// The rows drawn at `width` columns: one line of text per row, then the
// style dump with colours named by palette entry where they are one.
inline std::string rows_snapshot(const std::vector<journal_wrap::JournalVisualLine>& rows, std::uint16_t width) {
  const auto height = static_cast<std::uint16_t>(std::max<std::size_t>(rows.size(), 1));
  const auto r = termui::test_backend::render(width, height, [&](termui::Frame& f) {
    for (std::size_t y = 0; y < rows.size(); ++y)
      f.buffer().set_line(0, static_cast<std::uint16_t>(y), rows[y].line, width);
  });
  std::ostringstream out;
  for (const std::string& row : termui::test_backend::rows(r.buffer)) out << "|" << row << "|\n";
  out << "--\n";
  for (const auto& row : rows) {
    out << row.block_index << " c" << row.continuation_col << " s" << row.content_col << (row.selected ? " sel" : "")
        << ":";
    for (const auto& w : span_words(row.line)) out << " [" << w << "]";
    out << "\n";
  }
  return out.str();
}

// Compares `actual` with tests/<folder>/snapshots/<name>.txt.
inline void expect_snapshot(const std::string& folder, const std::string& name, const std::string& actual) {
  const std::filesystem::path path =
      std::filesystem::path(QUORLE_SOURCE_DIR) / "tests" / folder / "snapshots" / (name + ".txt");
  const char* update = std::getenv("QUORLE_UPDATE_SNAPSHOTS");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no snapshot " << path << " (QUORLE_UPDATE_SNAPSHOTS=1 writes it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "snapshot " << path;
}

}  // namespace test_support
