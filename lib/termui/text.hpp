#pragma once
// Styled text: spans make lines, lines make a text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/style.hpp"

namespace termui {

enum class Alignment : std::uint8_t { Left, Center, Right };

// A run of text in one style. A hyperlink target travels as an attribute and
// becomes OSC 8 only when the frame is written, never as bytes in `content`.
struct Span {
  std::string content;
  Style style;
  std::string link;

  Span() = default;
  Span(std::string text) : content(std::move(text)) {}  // NOLINT: implicit by design
  Span(const char* text) : content(text) {}             // NOLINT
  Span(std::string text, Style s) : content(std::move(text)), style(s) {}

  static Span raw(std::string text) { return Span(std::move(text)); }
  static Span styled(std::string text, Style s) { return Span(std::move(text), s); }

  // Display columns of the content, by the installed character-width function.
  std::size_t width() const;

  friend bool operator==(const Span&, const Span&) = default;
};

struct Line {
  std::vector<Span> spans;
  Style style;
  std::optional<Alignment> alignment;

  Line() = default;
  Line(std::vector<Span> s) : spans(std::move(s)) {}  // NOLINT
  Line(Span s) { spans.push_back(std::move(s)); }     // NOLINT
  Line(std::string text) { spans.emplace_back(std::move(text)); }  // NOLINT
  Line(const char* text) { spans.emplace_back(text); }             // NOLINT
  Line(std::vector<Span> s, Style st) : spans(std::move(s)), style(st) {}

  Line& push(Span s) {
    spans.push_back(std::move(s));
    return *this;
  }
  Line aligned(Alignment a) const {
    Line l = *this;
    l.alignment = a;
    return l;
  }
  Line styled(Style s) const {
    Line l = *this;
    l.style = s;
    return l;
  }

  std::size_t width() const;
  // The plain text of all spans.
  std::string text() const;

  friend bool operator==(const Line&, const Line&) = default;
};

struct Text {
  std::vector<Line> lines;
  Style style;
  std::optional<Alignment> alignment;

  Text() = default;
  Text(std::vector<Line> l) : lines(std::move(l)) {}  // NOLINT

  std::size_t width() const;  // widest line
  std::size_t height() const { return lines.size(); }

  friend bool operator==(const Text&, const Text&) = default;
};

}  // namespace termui
