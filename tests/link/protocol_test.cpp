/*
 * Exercises a line-based JSON protocol in both directions. On the way in, bytes pushed into a
 * LineBuffer come out as envelopes, one for each valid line, and finish() has to follow the last
 * push to obtain a final line without a line end; read_envelopes does the same from a descriptor
 * and hands each envelope to a sink until the input ends, the sink returns false or a read fails.
 * On the way out, encode_p2a builds one line, and P2aOut writes lines to the descriptor it has
 * been given. The last tests redirect the process's real standard output, so that state must be
 * restored before anything else prints.
 */
#include "link/protocol.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.hpp"

using protocol::Envelope;
using protocol::LineBuffer;
using protocol::MAX_LINE_BYTES;

namespace {

// Holds just the three required members and no line end, so a test can append the ending it needs
// and expect id, ts and payload to be absent.
const std::string MINIMAL = R"({"v":"ui/v1","dir":"a2p","type":"t"})";

// A valid envelope line of exactly `size` bytes, line end not included.
std::string line_of_size(std::size_t size, const std::string& type = "big") {
  // With the default type, head and tail take 51 bytes, so a size of 60 leaves room for 9 x's. A
  // size below the fixed part would make the unsigned subtraction wrap around to a huge count.
  const std::string head = R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":")";
  const std::string tail = R"("})";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// A depth of 2 gives "[[]]". A depth of 0 gives no text, which is not a JSON value.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The argument is pasted in as raw JSON, so a text payload has to bring its own quotes, and broken
// JSON breaks the whole line.
std::string with_payload(const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":"t","payload":)" + payload + "}";
}

// Reduces envelopes to their types in arrival order, which lets a test compare order and count in
// one expectation.
std::vector<std::string> types(const std::vector<Envelope>& envs) {
  std::vector<std::string> out;
  for (const auto& e : envs) out.push_back(e.type);
  return out;
}

// Feeds `input` in chunks of `chunk` bytes, then ends the input.
std::vector<Envelope> frame(const std::string& input, std::size_t chunk) {
  // One buffer serves the whole input, since a line cut by a chunk edge is completed from what the
  // earlier push left behind.
  LineBuffer buf;
  std::vector<Envelope> out;
  // The chunk size must be above zero or the loop would not advance. The last substr may ask for
  // more than is left and simply gets the rest.
  for (std::size_t p = 0; p < input.size(); p += chunk) {
    for (auto& e : buf.push_bytes(std::string_view(input).substr(p, chunk))) out.push_back(std::move(e));
  }
  // A last line without a line end is not returned by push_bytes, so leaving out this call would
  // lose it.
  if (auto e = buf.finish()) out.push_back(std::move(*e));
  return out;
}

}  // namespace

// The depth cases count the envelope itself as a level: a payload of 126 arrays makes 127 levels
// and passes, one of 127 makes 128 and fails. The array form follows the same count. A skipped
// member is exempt, as the one 500 levels deep shows. Repeating a known member is refused even
// when the values agree or one of them is null, while an unknown member such as x may repeat.
TEST(ParseLine, AcceptsAndRefusesByTheEnvelopeRules) {
  struct Case {
    // Printed when the expectation fails, because the longest lines would be useless as a label.
    const char* why;
    std::string line;
    bool accepted;
  } cases[] = {
      {"only the required members", MINIMAL, true},
      {"line end", MINIMAL + "\n", true},
      {"line end with carriage return", MINIMAL + "\r\n", true},
      {"members in any order", R"({"type":"t","payload":1,"dir":"p2a","v":"ui/v1"})", true},
      {"Unicode white space around", "\u3000\u00a0 " + MINIMAL + " \u2028", true},
      {"empty", "", false},
      {"blank", " \t\r\n", false},
      {"other members skipped", R"({"x":{"y":[1,2]},"v":"ui/v1","x":0,"dir":"a2p","type":"t","V":"no"})", true},
      {"upper-case V is another member", R"({"V":"ui/v1","dir":"a2p","type":"t"})", false},
      {"other version", R"({"v":"ui/v2","dir":"a2p","type":"t"})", false},
      {"direction in capitals", R"({"v":"ui/v1","dir":"A2P","type":"t"})", false},
      {"unknown direction", R"({"v":"ui/v1","dir":"both","type":"t"})", false},
      {"v null", R"({"v":null,"dir":"a2p","type":"t"})", false},
      {"type a number", R"({"v":"ui/v1","dir":"a2p","type":3})", false},
      {"type an object", R"({"v":"ui/v1","dir":"a2p","type":{}})", false},
      {"no type", R"({"v":"ui/v1","dir":"a2p"})", false},
      {"no dir", R"({"v":"ui/v1","type":"t"})", false},
      {"id a number", R"({"v":"ui/v1","id":7,"dir":"a2p","type":"t"})", false},
      {"ts an array", R"({"v":"ui/v1","ts":[],"dir":"a2p","type":"t"})", false},
      {"id and ts null", R"({"v":"ui/v1","id":null,"ts":null,"dir":"a2p","type":"t"})", true},
      {"duplicate type", R"({"v":"ui/v1","dir":"a2p","type":"t","type":"t"})", false},
      {"duplicate payload", R"({"v":"ui/v1","dir":"a2p","type":"t","payload":1,"payload":1})", false},
      {"duplicate id, once null", R"({"v":"ui/v1","id":null,"id":"a","dir":"a2p","type":"t"})", false},
      {"text after the object", MINIMAL + " x", false},
      {"second object", MINIMAL + "{}", false},
      {"text after a NUL after the object", MINIMAL + std::string("\0 x", 3), false},
      {"white space after the object", MINIMAL + " \t ", true},
      {"array of five", R"(["ui/v1",null,null,"a2p","t"])", true},
      {"array of six", R"(["ui/v1","id-1","2026-01-01T00:00:00Z","a2p","t",{"a":1}])", true},
      {"array of four", R"(["ui/v1",null,null,"a2p"])", false},
      {"array of seven", R"(["ui/v1",null,null,"a2p","t",1,2])", false},
      {"array with a numeric id", R"(["ui/v1",1,null,"a2p","t"])", false},
      {"array with an object version", R"([{},null,null,"a2p","t"])", false},
      {"a string", R"("ui/v1")", false},
      {"a number", "5", false},
      {"broken JSON", R"({"v":"ui/v1","dir":"a2p","type":"t")", false},
      {"invalid UTF-8 in a text", "{\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"t\xc3\"}", false},
      {"invalid UTF-8 outside texts", MINIMAL + "\xff", false},
      {"lone surrogate escape", R"({"v":"ui/v1","dir":"a2p","type":"\ud800"})", false},
      {"number too large for a double", with_payload("1e400"), false},
      {"comments are not JSON", "/*c*/" + MINIMAL, false},
      {"payload 126 levels deep", with_payload(nested_arrays(126)), true},
      {"payload 127 levels deep", with_payload(nested_arrays(127)), false},
      {"object holding arrays counts every level", with_payload("{\"a\":" + nested_arrays(125) + "}"), true},
      {"object holding arrays, one too deep", with_payload("{\"a\":" + nested_arrays(126) + "}"), false},
      {"deep array form payload", R"(["ui/v1",null,null,"a2p","t",)" + nested_arrays(127) + "]", false},
      {"deep skipped member", R"({"x":)" + nested_arrays(500) + R"(,"v":"ui/v1","dir":"a2p","type":"t"})", true},
      {"longest line", line_of_size(MAX_LINE_BYTES), true},
      {"longest line and its line end", line_of_size(MAX_LINE_BYTES) + "\r\n", true},
      {"one byte too long", line_of_size(MAX_LINE_BYTES + 1), false},
  };
  // Only acceptance is compared here; the values that end up in the fields are checked by the next
  // tests.
  for (const auto& c : cases) {
    EXPECT_EQ(Envelope::parse_line(c.line).has_value(), c.accepted) << c.why;
  }
}

TEST(ParseLine, KeepsTheFields) {
  // The members arrive in an unusual order, payload first and v last, so the fields must be filled
  // by name and not by position.
  const auto full = Envelope::parse_line(
      R"({"payload":{"b":[1,2.5,"é",null,true],"a":{}},"ts":"2026-03-05T09:07:03.042Z","id":"m1","type":"tool.start","dir":"a2p","v":"ui/v1"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->v, "ui/v1");
  EXPECT_EQ(full->id, "m1");
  EXPECT_EQ(full->ts, "2026-03-05T09:07:03.042Z");
  EXPECT_EQ(full->dir, "a2p");
  EXPECT_EQ(full->type, "tool.start");
  // JSON objects compare equal whatever the order of their keys, so "b" before "a" in the input
  // does not matter.
  EXPECT_EQ(*full->payload, nlohmann::json::parse(R"({"a":{},"b":[1,2.5,"é",null,true]})"));

  const auto minimal = Envelope::parse_line(MINIMAL);
  ASSERT_TRUE(minimal);
  // A member left out gives an empty optional for id and ts, but a missing payload gives a JSON
  // null that can still be dereferenced.
  EXPECT_FALSE(minimal->id);
  EXPECT_FALSE(minimal->ts);
  EXPECT_TRUE(minimal->payload->is_null());

  // In the array form the position decides: version, id, ts, direction, type, then the optional
  // payload. A null in the third place leaves ts empty, just like a missing member.
  const auto array = Envelope::parse_line(R"(["ui/v1","m2",null,"p2a","ui.quit",[1,{"k":"v"}]])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->id, "m2");
  EXPECT_FALSE(array->ts);
  EXPECT_EQ(array->dir, "p2a");
  EXPECT_EQ(array->type, "ui.quit");
  EXPECT_EQ(*array->payload, nlohmann::json::parse(R"([1,{"k":"v"}])"));

  // Whole envelopes are compared, so no trace of the line end may remain in any field that takes
  // part in equality.
  EXPECT_EQ(Envelope::parse_line(MINIMAL + "\r\n"), Envelope::parse_line(MINIMAL + "\n"));
}

TEST(ParseLine, PayloadOfAnyType) {
  // The last number is 2^64 - 1, the largest unsigned 64-bit value. It must stay an integer, as a
  // double could not hold it exactly.
  for (const char* payload : {"0", "-1.5e3", "\"text\"", "[]", "{}", "null", "false", "18446744073709551615"}) {
    const auto e = Envelope::parse_line(with_payload(payload));
    ASSERT_TRUE(e) << payload;
    EXPECT_EQ(*e->payload, nlohmann::json::parse(payload)) << payload;
  }
  // Inside the payload a repeated name keeps its last value.
  const auto e = Envelope::parse_line(with_payload(R"({"a":1,"a":2})"));
  ASSERT_TRUE(e);
  EXPECT_EQ(*e->payload, nlohmann::json::parse(R"({"a":2})"));
}

TEST(EncodeP2a, WritesFiveSortedMembersCompactly) {
  // Keys are added out of order on both levels, so the sorted output expected below cannot come
  // from insertion order.
  nlohmann::json payload = nlohmann::json::object();
  payload["text"] = "hi";
  payload["b"] = 1;
  payload["a"] = nlohmann::json{{"z", nlohmann::json::array({nlohmann::json{{"y", 1}, {"x", 2}}})}, {"c", nullptr}};
  const std::string line = Envelope::encode_p2a("session.prompt", payload);

  const std::string head = R"({"dir":"p2a","payload":{"a":{"c":null,"z":[{"x":2,"y":1}]},"b":1,"text":"hi"},"ts":")";
  // The expected line is split around the timestamp, the one part that changes from run to run.
  // The closing line feed belongs to the encoded line, so callers need not add it.
  const std::string tail = R"(","type":"session.prompt","v":"ui/v1"})"
                           "\n";
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  // Guards the subtractions below: a line shorter than head and tail together would make the
  // unsigned lengths wrap around.
  ASSERT_GE(line.size(), head.size() + tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  const std::string ts = line.substr(head.size(), line.size() - head.size() - tail.size());
  // Stops the test on a wrong length, because the loop below uses the same index for the
  // 24-character pattern.
  ASSERT_EQ(ts.size(), 24u) << ts;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    // In the pattern "d" stands for any digit, and every other character has to match itself,
    // including the capital T and Z.
    const char expected = std::string("dddd-dd-ddTdd:dd:dd.dddZ")[i];
    if (expected == 'd') {
      EXPECT_TRUE(ts[i] >= '0' && ts[i] <= '9') << ts;
    } else {
      EXPECT_EQ(ts[i], expected) << ts;
    }
  }
}

TEST(EncodeP2a, EscapesExactlyTheRequiredCharacters) {
  // The text with a NUL is built with an explicit length of 3, since a plain literal would end at
  // the NUL. DEL, the slash and U+2028 are expected unescaped, as JSON does not require escapes
  // for them.
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x1b[0m", R"("\u001b[0m")"},
      {"\x7f", "\"\x7f\""},
      {"a/b", R"("a/b")"},
      {"é中😀", "\"é中😀\""},
      {"\u2028", "\"\u2028\""},
      {"bad\xff", "\"bad\xEF\xBF\xBD\""},  // invalid UTF-8 is replaced, never thrown
  };
  for (const auto& c : cases) {
    const std::string line = Envelope::encode_p2a("t", c.text);
    const std::string prefix = R"({"dir":"p2a","payload":)";
    // Compares only as many bytes as the expected JSON has, starting right after the fixed
    // beginning of the line.
    EXPECT_EQ(line.substr(prefix.size(), c.json.size()), c.json) << line;
    // The next 7 bytes must open the ts member. This proves that the payload ended where expected,
    // with nothing extra written after it.
    EXPECT_EQ(line.substr(prefix.size() + c.json.size(), 7), R"(,"ts":")") << line;
  }
  // The type is written by the same rules.
  EXPECT_NE(Envelope::encode_p2a("a\"b", nullptr).find(R"("type":"a\"b")"), std::string::npos);
}

TEST(EncodeP2a, ReadsBackAsTheSameMessage) {
  // The text holds a real line feed once parsed. The encoder has to escape it again, or the
  // message would break into two lines and fail to read back.
  const auto payload = nlohmann::json::parse(R"({"text":"line\none ✓","n":-3,"f":0.1,"list":[{"k":[]}]})");
  const auto e = Envelope::parse_line(Envelope::encode_p2a("slash.command", payload));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->dir, "p2a");
  EXPECT_EQ(e->type, "slash.command");
  // An encoded message carries a timestamp but no id, so the id is empty after reading it back.
  EXPECT_FALSE(e->id);
  EXPECT_TRUE(e->ts);
  EXPECT_EQ(*e->payload, payload);
}

TEST(FormatTs, TruncatesMilliseconds) {
  using namespace std::chrono;
  // Times are given in microseconds to expose rounding: 42900 us is 42.9 ms and must print as
  // .042, not .043. With 999999 us, rounding up would carry past midnight into 1 March.
  struct Case {
    sys_time<microseconds> t;
    const char* text;
  } cases[] = {
      {sys_days{2026y / 3 / 5} + 9h + 7min + 3s + 42900us, "2026-03-05T09:07:03.042Z"},
      {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999999us, "2024-02-29T23:59:59.999Z"},
      {sys_days{1970y / 1 / 1} + 0us, "1970-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(protocol::format_ts(c.t), c.text);
}

TEST(LineBuffer, YieldsCompletedLinesInOrder) {
  LineBuffer buf;
  // An unfinished line yields nothing and is kept for the next push.
  EXPECT_TRUE(buf.push_bytes(R"({"v":"ui/v1","dir":"a2p",)").empty());
  // This push completes the first line, adds two more and leaves the start of a fourth. The empty
  // line between "two" and "three" produces no envelope and does not disturb its neighbours.
  EXPECT_EQ(types(buf.push_bytes(R"("type":"one"})"
                                 "\n"
                                 R"({"v":"ui/v1","dir":"a2p","type":"two"})"
                                 "\n\n"
                                 R"({"v":"ui/v1","dir":"p2a","type":"three"})"
                                 "\r\n"
                                 R"({"v")")),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(types(buf.push_bytes(R"(:"ui/v1","dir":"a2p","type":"four"})"
                                 "\n")),
            std::vector<std::string>{"four"});
  // The last push ended with a line feed, so nothing is left over to return.
  EXPECT_FALSE(buf.finish());
}

TEST(LineBuffer, SplitAtAnyByteGivesTheSameEnvelopes) {
  // Places a cut can hurt are all present: two-byte and three-byte characters, CR LF pairs, a
  // blank line and a last line without an end.
  const std::string input = R"({"v":"ui/v1","dir":"a2p","type":"a","payload":"é中"})"
                            "\r\n"
                            R"({"v":"ui/v1","dir":"a2p","type":"b"})"
                            "\n"
                            "\r\n"
                            R"({"v":"ui/v1","dir":"a2p","type":"c"})";
  // A chunk as long as the input means one push, which gives the reference for the split runs.
  const auto whole = frame(input, input.size());
  ASSERT_EQ(types(whole), (std::vector<std::string>{"a", "b", "c"}));
  // Runs from 1 to size - 1, so both parts hold at least one byte. Each split needs a fresh
  // buffer, or leftovers of one round would leak into the next.
  for (std::size_t split = 1; split < input.size(); ++split) {
    LineBuffer buf;
    auto got = buf.push_bytes(std::string_view(input).substr(0, split));
    for (auto& e : buf.push_bytes(std::string_view(input).substr(split))) got.push_back(std::move(e));
    if (auto e = buf.finish()) got.push_back(std::move(*e));
    EXPECT_EQ(got, whole) << "split at " << split;
  }
}

TEST(LineBuffer, LineLimitCountsBytesWithoutTheLineEnd) {
  // A valid line after the one under test shows that the buffer finds the next line start even
  // after dropping an overlong line.
  const std::string next =
      "\n"
      R"({"v":"ui/v1","dir":"a2p","type":"next"})"
      "\n";
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::string> types;
  } cases[] = {
      {"longest line", line_of_size(MAX_LINE_BYTES) + next, {"big", "next"}},
      {"longest line with CR LF", line_of_size(MAX_LINE_BYTES) + "\r" + next, {"big", "next"}},
      {"one byte more", line_of_size(MAX_LINE_BYTES + 1) + next, {"next"}},
      // Only the carriage return directly before the line feed is a line end.
      {"longest line ending in CR, then CR LF", line_of_size(MAX_LINE_BYTES - 1) + "\r\r" + next, {"big", "next"}},
      {"one byte more ending in CR, then CR LF", line_of_size(MAX_LINE_BYTES) + "\r\r" + next, {"next"}},
      {"overlong without line end, then a line", std::string(9'000'000, 'x') + next, {"next"}},
      {"input ends inside an overlong line", MINIMAL + "\n" + std::string(MAX_LINE_BYTES + 2, 'x'), {"t"}},
      {"longest last line without line end", line_of_size(MAX_LINE_BYTES), {"big"}},
  };
  for (const auto& c : cases) {
    // The second chunk size puts the edges at other places in the long lines. Both list elements
    // must have the same type for the braced list to compile in the loop.
    for (std::size_t chunk : {protocol::READ_CHUNK_BYTES, std::size_t{1'000'003}}) {
      EXPECT_EQ(types(frame(c.input, chunk)), c.types) << c.why << ", chunks of " << chunk;
    }
  }
}

TEST(LineBuffer, CarriageReturnAtAChunkEdge) {
  // The longest line ends a chunk with "\r", which may be half a line end.
  const std::string line = line_of_size(MAX_LINE_BYTES);
  {
    LineBuffer buf;
    // At this point the buffer holds one byte more than the limit. It may not give up yet, because
    // a following line feed would turn the carriage return into part of the line end.
    EXPECT_TRUE(buf.push_bytes(line + "\r").empty());
    EXPECT_EQ(types(buf.push_bytes("\n")), std::vector<std::string>{"big"});
  }
  {
    LineBuffer buf;
    EXPECT_TRUE(buf.push_bytes(line + "\r").empty());
    EXPECT_TRUE(buf.push_bytes("x\n").empty());  // the "\r" belonged to the line: too long
    // The line feed after "x" closed the overlong line, so the buffer starts afresh here and
    // accepts the next one.
    EXPECT_EQ(types(buf.push_bytes(MINIMAL + "\n")), std::vector<std::string>{"t"});
  }
}

TEST(LineBuffer, DropsLinesThatAreNotValid) {
  // The bad lines cover a three-byte character cut after two bytes, a byte that never occurs in
  // UTF-8, text that is no JSON, and a damaged last line that only finish() gets to see.
  const std::string input = MINIMAL +
                            "\n"
                            "{\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"t\",\"payload\":\"\xe2\x82\"}\n"
                            "{\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"bad\xff\"}\n"
                            "not json\n" +
                            with_payload("\"after\"") + "\n" +
                            "{\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"tail\xc0\"}";
  // Chunks of 7 bytes also make the invalid lines arrive in pieces.
  const auto got = frame(input, 7);
  // Indexing below relies on exactly two survivors, the first line and the one with the payload
  // "after".
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].payload->is_null());
  EXPECT_EQ(*got[1].payload, "after");
}

TEST(ReadEnvelopes, ReadsToTheEndOfInput) {
  test_support::Pipe pipe;
  std::string input;
  // The lines add up to about 120 KB, more than the 64 KiB a Linux pipe holds by default, so
  // reading has to go on while the writer is still busy.
  for (int i = 0; i < 3000; ++i)
    input += R"({"v":"ui/v1","dir":"a2p","type":"n)" + std::to_string(i) +
             R"("})"
             "\n";
  input += R"({"v":"ui/v1","dir":"a2p","type":"last"})";
  // Writing on the test's own thread would block once the pipe is full, with nobody reading.
  // Closing the write end afterwards is what gives the reader its end of input.
  std::thread writer([&] {
    test_support::write_all(pipe.write, input);
    pipe.close_write();
  });
  std::vector<std::string> got;
  const auto status = protocol::read_envelopes(pipe.read, [&](Envelope&& e) {
    got.push_back(e.type);
    return true;
  });
  // Joined before the first ASSERT, which may return from the test: destroying a thread that is
  // still joinable ends the process. The thread also uses pipe and input by reference.
  writer.join();
  // An empty status means that reading ended without an error.
  EXPECT_FALSE(status);
  ASSERT_EQ(got.size(), 3001u);
  EXPECT_EQ(got[0], "n0");
  EXPECT_EQ(got[2999], "n2999");
  EXPECT_EQ(got.back(), "last");
}

TEST(ReadEnvelopes, StopsWhenTheSinkStops) {
  test_support::Pipe pipe;
  // Two short lines fit into the pipe, so no writer thread is needed here.
  test_support::write_all(pipe.write, MINIMAL + "\n" + MINIMAL + "\n");
  int seen = 0;
  // The sink returns false on its first call, since 1 < 1 does not hold. The second line is
  // already waiting but must not be delivered.
  const auto status = protocol::read_envelopes(pipe.read, [&](Envelope&&) { return ++seen < 1; });
  EXPECT_FALSE(status);  // returned without waiting for the open pipe's end
  EXPECT_EQ(seen, 1);
}

TEST(ReadEnvelopes, ReturnsTheReadError) {
  // A directory can be opened for reading, but read() on it fails with EISDIR, which is 21 on
  // Linux. That gives a reliable read error without special setup.
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  const auto status = protocol::read_envelopes(dir, [](Envelope&&) { return true; });
  ::close(dir);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->chain, std::vector<std::string>{"Is a directory (os error 21)"});
}

namespace {

// Points standard output at `fd` while alive.
class StdoutTo {
 public:
  explicit StdoutTo(int fd) {
    // Text still held by stdio was meant for the old target, so it has to leave before the
    // descriptor changes.
    std::fflush(stdout);
    // The duplicate keeps the original output open while descriptor 1 is replaced. The fd passed
    // in remains the caller's to close.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutTo() {
    // Flushes while descriptor 1 still leads to the redirected target; after the dup2 below,
    // buffered text would land in the restored output.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  // Owned by this object from construction until the destructor has restored and closed it.
  int saved_;
};

}  // namespace

TEST(P2aOut, WritesWholeLinesToTheSetPipeOnly) {
  test_support::Pipe first, second;
  {
    // The inner scope matters: the destructor of out closes the write end, and without that
    // read_all would wait for more input.
    P2aOut out;
    EXPECT_TRUE(out.set(first.write));
    first.write = -1;  // owned by `out` now
    const int spare = second.write;
    EXPECT_FALSE(out.set(spare));  // set once; the later descriptor is closed
    second.write = -1;
    // F_GETFD fails on a closed descriptor. The check works because nothing in between opens a
    // file that could take over the same number.
    EXPECT_EQ(::fcntl(spare, F_GETFD), -1);
    out.write_line("one\n");
    out.write_line("two\n");
  }  // closes the pipe
  EXPECT_EQ(test_support::read_all(first.read), "one\ntwo\n");
}

TEST(P2aOut, IgnoresAClosedReader) {
  test_support::Pipe pipe;
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, writing to a pipe without a reader returns an error instead of ending
  // the process. The setting is process-wide and stays in force after this test.
  P2aOut out;
  out.set(pipe.write);
  pipe.write = -1;
  pipe.close_read();
  // There is no result to compare; the test passes when both calls return.
  out.write_line("lost\n");
  out.write_line("lost too\n");
}

TEST(P2aOut, UnsetWritesToStandardOutputUnlessATerminal) {
  {
    test_support::Pipe pipe;
    {
      StdoutTo redirect(pipe.write);
      // No descriptor has been set on the process's own output, so these lines must show up in the
      // redirected standard output.
      send_p2a("ui.ready", nlohmann::json::object());
      send_p2a("ui.quit", nlohmann::json::object());
    }
    // Descriptor 1 was a second copy of the write end until redirect went out of scope. Closing
    // the remaining one lets read_all reach the end.
    pipe.close_write();
    const std::string written = test_support::read_all(pipe.read);
    ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    // The first part keeps its line feed, which parse_line accepts as a line end.
    const auto cut = written.find('\n') + 1;
    const auto first = Envelope::parse_line(written.substr(0, cut));
    const auto second = Envelope::parse_line(written.substr(cut));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->type, "ui.ready");
    EXPECT_EQ(second->type, "ui.quit");
  }
  {
    // A pseudo-terminal makes standard output a real terminal without needing one. O_NOCTTY keeps
    // it from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // The other side can be opened only after grantpt and unlockpt have succeeded.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    {
      StdoutTo redirect(slave);
      write_p2a_bytes("{\"would\":\"garble the screen\"}\n");
    }
    ::close(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[64];
    // Bytes that had reached the terminal would be readable here and give a positive count. The
    // non-blocking mode set above keeps the read from hanging when there are none.
    EXPECT_LE(::read(master, buf, sizeof buf), 0);
    ::close(master);
  }
}

TEST(DemoSession, EveryLineIsAnAcceptedA2pEnvelope) {
  // The path is joined from adjacent string literals, so the macro has to expand to a literal
  // itself.
  const int fd = ::open(QUORLE_SOURCE_DIR "/examples/demo-session.jsonl", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string text = test_support::read_all(fd);
  ::close(fd);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  const auto envs = frame(text, protocol::READ_CHUNK_BYTES);
  // A refused or blank line makes the envelope count smaller than the number of line feeds. A last
  // line without a line feed would make it larger, so the file has to end with one.
  EXPECT_EQ(static_cast<long>(envs.size()), lines);
  for (const auto& e : envs) EXPECT_EQ(e.dir, "a2p") << e.type;
}
