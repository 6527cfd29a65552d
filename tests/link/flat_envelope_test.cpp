/*
 * Checks a narrow, flat reader of protocol lines against the general parser, whose verdict is the
 * reference. Each line of a table goes through the general parser, the flat reader and the
 * combined parse_line, and the results are compared. An empty result from the flat reader is no
 * verdict on the line, which the general parser may still accept. What must not happen is that the
 * flat reader takes a line the general parser refuses, or reads it differently.
 */
#include "link/flat_envelope.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

using protocol::Envelope;

namespace {

// The argument is pasted in as raw JSON, its quotes included, so a case can carry broken escapes
// or invalid bytes that a JSON writer would not produce.
std::string delta(const std::string& text_json) {
  return R"({"v":"ui/v1","dir":"a2p","type":"assistant.delta","payload":{"blockId":"a","text":)" + text_json + "}}";
}

// Pasted in raw as well, which lets a case reach beyond the payload: {}, "payload":{} closes the
// first one and adds a second member of the same name.
std::string with_payload(const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":"t","payload":)" + payload + "}";
}

}  // namespace

// The flat reader either agrees with the general parser or leaves the line
// to it; the general parser's verdict is the reference.
TEST(FlatEnvelope, AgreesWithTheGeneralParserOrLeavesTheLine) {
  enum Flat { Reads, Leaves };
  struct Case {
    const char* why;
    // The invalid UTF-8 rows sit right at the edges: ed a0 80 would decode to U+D800, the first
    // surrogate, f4 90 80 80 to U+110000, one past the last code point, and e0 80 af to U+002F,
    // which fits in one byte.
    std::string line;
    // Leaving a valid line is allowed, and the table pins where that happens. An 18-digit integer
    // is read and a 19-digit one left; 18 digits fit in a signed 64-bit integer whatever they are,
    // while 19 may not.
    Flat flat;
    // The general parser's expected verdict, kept apart from the flat one: Leaves occurs with both
    // true and false, but Reads with false would contradict the rule and has no row.
    bool accepted;
  } cases[] = {
      {"text delta", delta(R"("hello")"), Reads, true},
      {"every short escape", delta(R"("\" \\ \/ \b \f \n \r \t")"), Reads, true},
      {"\\u escapes, lower and upper hex", delta(R"("\u0041\u00e9\u4E2D")"), Reads, true},
      {"escaped NUL", delta(R"("a\u0000b")"), Reads, true},
      {"surrogate pair", delta(R"("\ud83d\ude00")"), Reads, true},
      {"lone high surrogate", delta(R"("\ud800")"), Leaves, false},
      {"lone low surrogate", delta(R"("\udc00")"), Leaves, false},
      {"high surrogate before a letter", delta(R"("\ud800\u0041")"), Leaves, false},
      {"high surrogate at the text's end", delta(R"("\ud800")"), Leaves, false},
      {"bad hex digit", delta(R"("\u00g0")"), Leaves, false},
      {"short \\u", delta(R"("\u00")"), Leaves, false},
      {"unknown escape", delta(R"("\x41")"), Leaves, false},
      {"raw UTF-8 of every length", delta("\"é中😀\""), Reads, true},
      {"truncated UTF-8", delta("\"\xc3\""), Leaves, false},
      {"overlong UTF-8", delta("\"\xc0\xaf\""), Leaves, false},
      {"overlong three bytes", delta("\"\xe0\x80\xaf\""), Leaves, false},
      {"surrogate in UTF-8", delta("\"\xed\xa0\x80\""), Leaves, false},
      {"past U+10FFFF", delta("\"\xf4\x90\x80\x80\""), Leaves, false},
      {"stray continuation byte", delta("\"\x80\""), Leaves, false},
      {"raw control character", delta("\"a\x01\""), Leaves, false},
      {"raw tab", delta("\"a\tb\""), Leaves, false},
      {"raw DEL is text", delta("\"a\x7f\""), Reads, true},
      {"unterminated text", R"({"v":"ui/v1","dir":"a2p","type":"t","payload":{"text":"abc)", Leaves, false},
      {"repeated payload name keeps the last", with_payload(R"({"text":"a","text":"b"})"), Leaves, true},
      {"repeated envelope name", R"({"v":"ui/v1","dir":"a2p","type":"t","type":"t"})", Leaves, false},
      {"repeated payload", with_payload(R"({}, "payload":{})"), Leaves, false},
      {"type a number", R"({"v":"ui/v1","dir":"a2p","type":3})", Leaves, false},
      {"v null", R"({"v":null,"dir":"a2p","type":"t"})", Leaves, false},
      {"id a number", R"({"v":"ui/v1","id":1,"dir":"a2p","type":"t"})", Leaves, false},
      {"id and ts null", R"({"v":"ui/v1","id":null,"ts":null,"dir":"a2p","type":"t"})", Reads, true},
      {"id and ts", R"({"id":"m1","ts":"2026-01-01T00:00:00.000Z","v":"ui/v1","dir":"p2a","type":"t"})", Reads, true},
      {"other version", R"({"v":"ui/v2","dir":"a2p","type":"t"})", Leaves, false},
      {"other direction", R"({"v":"ui/v1","dir":"up","type":"t"})", Leaves, false},
      {"no type", R"({"v":"ui/v1","dir":"a2p"})", Leaves, false},
      {"no payload", R"({"v":"ui/v1","dir":"a2p","type":"t"})", Reads, true},
      {"other envelope member", R"({"v":"ui/v1","x":1,"dir":"a2p","type":"t"})", Leaves, true},
      {"other payload members", with_payload(R"({"blockId":"a","text":"b","seq":3,"final":false})"), Reads, true},
      {"scalar values", with_payload(R"({"a":true,"b":false,"c":null,"d":0,"e":-7,"f":123456789012345678})"), Reads,
       true},
      {"negative zero", with_payload(R"({"a":-0})"), Reads, true},
      {"integer too long for the flat reader", with_payload(R"({"a":1234567890123456789})"), Leaves, true},
      {"fraction", with_payload(R"({"a":1.5})"), Leaves, true},
      {"exponent", with_payload(R"({"a":1e3})"), Leaves, true},
      {"leading zero", with_payload(R"({"a":01})"), Leaves, false},
      {"lone minus", with_payload(R"({"a":-})"), Leaves, false},
      {"word run on", with_payload(R"({"a":truex})"), Leaves, false},
      {"nested payload", with_payload(R"({"a":{"b":1}})"), Leaves, true},
      {"array in payload", with_payload(R"({"a":[1]})"), Leaves, true},
      {"payload a string", with_payload(R"("text")"), Leaves, true},
      {"payload a number", with_payload("5"), Leaves, true},
      {"empty payload", with_payload("{}"), Reads, true},
      {"white space between every token",
       " {\t\"v\" :\"ui/v1\" ,\r\n\"dir\": \"a2p\",\"type\"\n:\"t\" , \"payload\" : { \"a\" : 1 , \"b\" : \"c\" } } ",
       Reads, true},
      {"Unicode space between tokens", "{\"v\":\"ui/v1\",\xe3\x80\x80\"dir\":\"a2p\",\"type\":\"t\"}", Leaves, false},
      {"trailing comma", with_payload(R"({"a":1,})"), Leaves, false},
      {"trailing comma in the envelope", R"({"v":"ui/v1","dir":"a2p","type":"t",})", Leaves, false},
      {"missing colon", R"({"v" "ui/v1","dir":"a2p","type":"t"})", Leaves, false},
      {"text after the object", with_payload("{}") + "x", Leaves, false},
      {"escaped member name", R"({"\u0076":"ui/v1","dir":"a2p","type":"t"})", Reads, true},
      {"array form", R"(["ui/v1",null,null,"a2p","t"])", Leaves, true},
      {"empty object", "{}", Leaves, false},
  };
  for (const auto& c : cases) {
    const auto general = Envelope::parse_line_general(c.line);
    // Pins the reference itself, so that a change in the general parser shows up here even if the
    // flat reader changes along with it.
    EXPECT_EQ(general.has_value(), c.accepted) << c.why;
    const auto flat = flat_envelope::parse(c.line);
    EXPECT_EQ(flat.has_value(), c.flat == Reads) << c.why;
    if (flat) {
      EXPECT_EQ(flat, general) << c.why;
      // Same value and same number type: unsigned stays unsigned.
      EXPECT_EQ(flat->payload->dump(), general->payload->dump()) << c.why;
      if (flat->payload->is_object()) {
        for (const auto& [name, value] : flat->payload->items()) {
          // Comparing values is not enough, because nlohmann::json treats a signed 1 and an
          // unsigned 1 as equal and prints both as "1". Only the type tells them apart.
          EXPECT_EQ(value.type(), (*general->payload)[name].type()) << c.why << " " << name;
        }
      }
    }
    // Callers must not be able to tell which reader handled a line, so this holds for lines read,
    // left and refused alike; two empty results compare equal.
    EXPECT_EQ(Envelope::parse_line(c.line), general) << c.why;
  }
}

TEST(FlatEnvelope, KeepsEveryField) {
  // The payload comes first and the version last, so a reader that counted on the usual member
  // order would fail here. The raw string hands over \n and \" as JSON escapes, which must arrive
  // decoded.
  const auto e = flat_envelope::parse(
      R"({"payload":{"blockId":"asst-1","text":"line\n\"quoted\" é"},"ts":"2026-03-05T09:07:03.042Z","id":"m1","type":"assistant.delta","dir":"a2p","v":"ui/v1"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->v, "ui/v1");
  EXPECT_EQ(e->id, "m1");
  EXPECT_EQ(e->ts, "2026-03-05T09:07:03.042Z");
  EXPECT_EQ(e->dir, "a2p");
  EXPECT_EQ(e->type, "assistant.delta");
  EXPECT_EQ(*e->payload, (nlohmann::json{{"blockId", "asst-1"}, {"text", "line\n\"quoted\" é"}}));
}
