#include "termui/input_parser.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace termui;

namespace {

struct Case {
  std::string bytes;
  std::vector<std::string> events;  // describe() of each event
};

std::vector<std::string> parse(std::string_view bytes, bool flush = false) {
  InputParser p;
  std::vector<Event> events;
  p.feed(bytes, events);
  if (flush) p.flush(events);
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    std::string shown;
    for (unsigned char ch : c.bytes) shown += ch < 0x20 || ch >= 0x7f ? "\\x" + std::to_string(ch) : std::string(1, ch);
    SCOPED_TRACE(shown);
    EXPECT_EQ(parse(c.bytes), c.events);
  }
}

}  // namespace

TEST(InputParser, LegacyBytes) {
  check({
      {"a", {"Char(a)"}},
      {"A", {"Shift+Char(A)"}},
      {"\r", {"Enter"}},
      {"\t", {"Tab"}},
      {"\x7f", {"Backspace"}},
      {"\x08", {"Ctrl+Backspace"}},
      {"\n", {"Ctrl+Char(j)"}},
      {"\x01\x03\x1a", {"Ctrl+Char(a)", "Ctrl+Char(c)", "Ctrl+Char(z)"}},
      {"\x1c\x1d\x1e\x1f", {"Ctrl+Char(\\)", "Ctrl+Char(])", "Ctrl+Char(^)", "Ctrl+Char(/)"}},
      {std::string("\0", 1), {"Ctrl+Char( )"}},
      {"\x1bx", {"Alt+Char(x)"}},
      {"\x1b\x7f", {"Alt+Backspace"}},
      {"\x1b\x03", {"Ctrl+Alt+Char(c)"}},
      {"\x1b\xc3\xa9", {"Alt+Char(é)"}},
      {"\x1b\x1b\x1b[A", {"Esc", "Esc", "Up"}},  // Esc Esc arriving in one read stays two presses
      {"漢😀", {"Char(漢)", "Char(😀)"}},
      {"\xff\xc3(", {"Char(\uFFFD)", "Char(\uFFFD)", "Char(()"}},
      {"\xed\xa0\x80", {"Char(\uFFFD)", "Char(\uFFFD)", "Char(\uFFFD)"}},  // an encoded surrogate
  });
}

TEST(InputParser, CsiAndSs3Keys) {
  check({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
      {"\x1b[H\x1b[F\x1b[E", {"Home", "End", "KeypadBegin"}},
      {"\x1bOA\x1bOH\x1bOP\x1bOS", {"Up", "Home", "F1", "F4"}},
      {"\x1bOM\x1bOp\x1bOj", {"Enter", "Char(0)", "Char(*)"}},
      {"\x1b[1;5A\x1b[1;2D\x1b[1;3H\x1b[1;9C", {"Ctrl+Up", "Shift+Left", "Alt+Home", "Super+Right"}},
      {"\x1b[1;8P", {"Ctrl+Alt+Shift+F1"}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {"Insert", "Delete", "PageUp", "PageDown", "Home", "End", "Home", "End"}},
      {"\x1b[15~\x1b[17~\x1b[24~\x1b[34~", {"F5", "F6", "F12", "F20"}},
      {"\x1b[3;5~", {"Ctrl+Delete"}},
      {"\x1b[Z\x1b[1;3Z", {"Shift+BackTab", "Alt+Shift+BackTab"}},
      {"\x1b[[A\x1b[[E", {"F1", "F5"}},
      {"\x1bOx", {"Char(8)"}},
      {"\x1bOz", {"Alt+Shift+Char(O)", "Char(z)"}},  // not a key: Alt+O, then z
  });
}

TEST(InputParser, KeyboardProtocolAndModifyOtherKeys) {
  check({
      {"\x1b[97u\x1b[97;5u", {"Char(a)", "Ctrl+Char(a)"}},
      {"\x1b[99;6u", {"Ctrl+Shift+Char(C)"}},  // Shift shows in the character
      {"\x1b[97:65;2u", {"Shift+Char(A)"}},    // the shifted key given by the terminal
      {"\x1b[49:33;2u", {"Shift+Char(!)"}},
      {"\x1b[13u\x1b[9u\x1b[27u\x1b[127u", {"Enter", "Tab", "Esc", "Backspace"}},
      {"\x1b[9;2u", {"Shift+BackTab"}},
      {"\x1b[13;3u", {"Alt+Enter"}},
      {"\x1b[97;1:2u\x1b[97;1:3u", {"Char(a) repeat", "Char(a) release"}},
      {"\x1b[1;5:3A\x1b[3;1:2~", {"Ctrl+Up release", "Delete repeat"}},
      {"\x1b[57358u\x1b[57376u\x1b[57399u\x1b[57414u\x1b[57419u", {"CapsLock", "F13", "Char(0)", "Enter", "Up"}},
      {"\x1b[57441u\x1b[57428u", {}},           // a lone modifier key, a media key
      {"\x1b[0u\x1b[55296u\x1b[1114112u", {}},  // no character: dropped
      {"\x1b[27;5;106~\x1b[27;2;13~\x1b[27;3;97~", {"Ctrl+Char(j)", "Shift+Enter", "Alt+Char(a)"}},
      {"\x1b[?1u", {}},  // a reply to a flags query
  });
}

TEST(InputParser, Mouse) {
  check({
      {"\x1b[<0;3;4M\x1b[<0;3;4m", {"mouse down left 2,3", "mouse up left 2,3"}},
      {"\x1b[<2;1;1M\x1b[<1;10;20M", {"mouse down right 0,0", "mouse down middle 9,19"}},
      {"\x1b[<32;5;5M\x1b[<35;6;5M", {"mouse drag left 4,4", "mouse moved 5,4"}},
      {"\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<66;1;1M\x1b[<67;1;1M",
       {"mouse scroll up 0,0", "mouse scroll down 0,0", "mouse scroll left 0,0", "mouse scroll right 0,0"}},
      {"\x1b[<20;2;2M\x1b[<72;2;2M", {"mouse down left 1,1 Ctrl+Shift", "mouse scroll up 1,1 Alt"}},
      {"\x1b[<0;300;70000M", {"mouse down left 299,65535"}},
      {"\x1b[<128;1;1M\x1b[<0;1M", {}},  // an extra button; too few numbers
      {"\x1b[M !!\x1b[M#!!", {"mouse down left 0,0", "mouse up left 0,0"}},
      {"\x1b[M`+,\x1b[M@\xff\xff", {"mouse scroll up 10,11", "mouse drag left 222,222"}},
  });
}

TEST(InputParser, PasteFocusAndJunk) {
  check({
      {"\x1b[200~hello\r\nworld\x1b[201~", {"paste 12 bytes"}},
      {"\x1b[200~\x1b[A\x03\x1b[201~x", {"paste 4 bytes", "Char(x)"}},  // keys inside a paste are text
      {"\x1b[200~\xff\x1b[201~", {"paste 3 bytes"}},
      {"\x1b[201~", {}},
      {"\x1b[I\x1b[O", {"focus gained", "focus lost"}},
      {"\x1b[99X\x1b[?25h", {}},  // unknown and private sequences are dropped
      {"\x1b[1;5\x01"
       "A",
       {"Ctrl+Char(a)", "Shift+Char(A)"}},  // broken off by a control byte
  });
  InputParser p;
  std::vector<Event> events;
  p.feed("\x1b[200~\xff\x1b[201~", events);
  EXPECT_EQ(std::get<PasteEvent>(events.at(0)).text, "\uFFFD");
  // Whole characters are kept; every byte of a surrogate, an overlong form
  // or a cut sequence becomes one U+FFFD.
  p.feed(
      "\x1b[200~a\xc3\xa9"
      "b\xe2\x82\xac\xf0\x9f\x98\x80\xed\xa0\x80\xc0\xafz\xe2\x82\x1b[201~",
      events);
  EXPECT_EQ(std::get<PasteEvent>(events.at(1)).text,
            "a\u00e9b\u20ac\U0001F600\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz\uFFFD\uFFFD");
}

TEST(InputParser, HeldBytesWaitForMoreOrForFlush) {
  struct FlushCase {
    std::string bytes;
    std::vector<std::string> events;
  } cases[] = {
      {"\x1b", {"Esc"}},
      {"\x1b[", {"Alt+Char([)"}},
      {"\x1bO", {"Alt+Shift+Char(O)"}},
      {"\x1b[1;5", {}},  // an unfinished sequence is dropped
      {"\xe6\xbc", {"Char(\uFFFD)"}},
      {"\x1b\xe6", {"Alt+Char(\uFFFD)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(Event(KeyEvent{})) + " " + std::to_string(c.bytes.size()));
    InputParser p;
    std::vector<Event> events;
    EXPECT_EQ(p.feed(c.bytes, events), InputParser::Status::NeedMore);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(p.has_pending());
    EXPECT_EQ(parse(c.bytes, true), c.events);
  }
  // A paste is never cut by an idle moment.
  InputParser p;
  std::vector<Event> events;
  EXPECT_EQ(p.feed("\x1b[200~part", events), InputParser::Status::NeedMore);
  p.flush(events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(p.in_paste());
  EXPECT_EQ(p.feed(" two\x1b[201~", events), InputParser::Status::Complete);
  EXPECT_EQ(std::get<PasteEvent>(events.at(0)).text, "part two");
}

TEST(InputParser, APasteWithoutItsEndMarkerEndsWhenTheCallerSays) {
  InputParser p;
  std::vector<Event> events;
  p.feed("\x1b[200~lost end\x1b[20", events);
  EXPECT_TRUE(events.empty());
  p.end_paste(events);
  EXPECT_FALSE(p.in_paste());
  p.feed("q\x1b[201~", events);  // keys again; a late end marker is dropped
  std::vector<std::string> got;
  for (const auto& e : events) got.push_back(describe(e));
  EXPECT_EQ(got, (std::vector<std::string>{"paste 12 bytes", "Char(q)"}));
  EXPECT_EQ(std::get<PasteEvent>(events.at(0)).text, "lost end\x1b[20");
  p.end_paste(events);  // nothing open: nothing happens
  EXPECT_EQ(events.size(), 2u);
}

TEST(InputParser, EveryByteInsideAPasteIsTextNeverAKey) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<std::string> events;
    std::string pasted;
  } cases[] = {
      // Text copied from a log with Ctrl+Q bytes: two of them are not a quit.
      {{"\x1b[200~ab\x11\x11" "cd\x1b[201~"}, {"paste 6 bytes"}, "ab\x11\x11" "cd"},
      // Split across reads, the byte alone in a read.
      {{"\x1b[200~ab", "\x11", "cd\x1b[201~x"}, {"paste 5 bytes", "Char(x)"}, "ab\x11" "cd"},
      // Every other control byte, ESC and a lone CSI too, stays text.
      {{"\x1b[200~a\x03\x04\r\x7f\x1b[A\x1b\x1b[201~"}, {"paste 9 bytes"}, "a\x03\x04\r\x7f\x1b[A\x1b"},
      // An end marker cut by a read still ends the paste; the bytes after are keys.
      {{"\x1b[200~\x11\x1b[20", "1~\x11"}, {"paste 1 bytes", "Ctrl+Char(q)"}, "\x11"},
      // A paste that lost its end marker holds what is typed after it.
      {{"\x1b[200~half a paste", "\x11\x11"}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads.front());
    InputParser p;
    std::vector<Event> events;
    for (const std::string& r : c.reads) p.feed(r, events);
    std::vector<std::string> got;
    for (const auto& e : events) got.push_back(describe(e));
    EXPECT_EQ(got, c.events);
    for (const auto& e : events) {
      if (const auto* paste = std::get_if<PasteEvent>(&e)) {
        EXPECT_EQ(paste->text, c.pasted);
      }
    }
  }
}

TEST(InputParser, AnEndlessPasteIsHandedOnInBoundedParts) {
  InputParser p;
  std::vector<Event> events;
  p.feed("\x1b[200~", events);
  const std::string chunk(1 << 20, 'x');
  std::size_t total = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    p.feed(chunk, events);
    total += chunk.size();
  }
  p.feed("\x1b[201~k", events);
  std::size_t pasted = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    const auto& paste = std::get<PasteEvent>(events[i]);
    EXPECT_LE(paste.text.size(), InputParser::kMaxPastePart);
    // Every part says whether the paste goes on, so the last one is known.
    EXPECT_EQ(paste.more, i + 2 < events.size()) << "part " << i;
    pasted += paste.text.size();
  }
  EXPECT_EQ(pasted, total);
  EXPECT_EQ(describe(events.back()), "Char(k)");
}

TEST(InputParser, OverlongSequencesAreSkippedToTheirEnd) {
  const std::string junk = "\x1b[" + std::string(5000, '1') + "mq";
  EXPECT_EQ(parse(junk), (std::vector<std::string>{"Char(q)"}));
}

// Input cut at any point, in any number of pieces, gives the same events.
TEST(InputParser, PiecesGiveTheSameEventsAsTheWhole) {
  std::string all;
  for (const char* s : {"a\x1b[1;5A", "\x1b\x1b", "漢", "\x1b[<35;6;5M", "\x1b[M !!", "\x1b[200~big paste ", "\x1b[20",
                        "0~ inside\x1b[201~", "\x1b[97;5:3u", "\x1bOP", "\x1b\xc3\xa9", "\xff", "\x1b[I"}) {
    all += s;
  }
  all += "\x1b[" + std::string(300, '1') + "!1m";  // past the length cap, broken inside
  const auto whole = parse(all);
  ASSERT_EQ(whole.size(), 12u);  // the second ESC makes Alt+漢
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    InputParser p;
    std::vector<Event> events;
    for (std::size_t i = 0; i < all.size();) {
      const std::size_t n = std::min<std::size_t>(all.size() - i, 1 + rng() % 7);
      p.feed(std::string_view(all).substr(i, n), events);
      i += n;
    }
    std::vector<std::string> got;
    for (const auto& e : events) got.push_back(describe(e));
    ASSERT_EQ(got, whole) << "round " << round;
  }
}

TEST(InputParser, PasteOfAnySizeAcrossManyReads) {
  InputParser p;
  std::vector<Event> events;
  p.feed("\x1b[200~", events);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string chunk = "line " + std::to_string(i) + "\r\n\x1b[20";  // looks like the start of the end marker
    expected += chunk;
    p.feed(chunk, events);
  }
  p.feed("\x1b[201~", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<PasteEvent>(events[0]).text, expected);
}
