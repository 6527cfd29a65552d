#pragma once
// Spans as short words for table-driven painter tests: "text|entry mods",
// where entry is the palette entry of the foreground.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/env.hpp"
#include "config/theme.hpp"
#include "config/theme_quantize.hpp"
#include "termui/text.hpp"

namespace render_test {

// The light palette at true colour, where the entries markdown uses all
// differ; an empty fake environment, so hyperlinks are off unless a test
// turns them on. The process-wide state is put back afterwards.
class LightPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    theme::ACTIVE_THEME = 1;
    theme_quantize::DETECTED = 3;
  }
  void TearDown() override {
    theme::ACTIVE_THEME = theme_;
    theme_quantize::DETECTED = level_;
  }
  static theme::Theme palette() { return theme::theme(); }

 private:
  env::ScopedFake env_;
  std::uint8_t theme_ = theme::ACTIVE_THEME;
  std::uint8_t level_ = theme_quantize::DETECTED;
};

// "text|entry" plus " bold", " dim", " italic", " underlined", " crossedout",
// " bg" when a background is set and " link=<target>"; entry "-" for no
// foreground.
inline std::string span_word(const termui::Span& s) {
  const theme::Theme t = theme::theme();
  std::string entry = "?";
  if (!s.style.fg) {
    entry = "-";
  } else {
    for (std::size_t i : {5, 6, 7, 8, 11, 12, 16, 17}) {
      if (*s.style.fg == t.slot(i)) {
        entry = std::to_string(i);
        break;
      }
    }
  }
  std::string w = s.content + "|" + entry;
  using termui::Modifier;
  const std::pair<Modifier, const char*> mods[] = {{Modifier::Bold, " bold"},
                                                   {Modifier::Dim, " dim"},
                                                   {Modifier::Italic, " italic"},
                                                   {Modifier::Underlined, " underlined"},
                                                   {Modifier::CrossedOut, " crossedout"}};
  for (const auto& [m, name] : mods) {
    if (termui::has(s.style.add_modifier, m)) w += name;
  }
  if (s.style.sub_modifier != Modifier::None) w += " removes";
  if (s.style.bg) w += " bg";
  if (!s.link.empty()) w += " link=" + s.link;
  return w;
}

inline std::vector<std::string> span_words(const std::vector<termui::Span>& spans) {
  std::vector<std::string> out;
  out.reserve(spans.size());
  for (const auto& s : spans) out.push_back(span_word(s));
  return out;
}

inline std::vector<std::string> span_words(const termui::Line& line) { return span_words(line.spans); }

}  // namespace render_test
