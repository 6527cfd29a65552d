/*
 * Pins down how the payload readers turn loosely typed JSON into optional C++ values. A member of
 * the wrong type reads as absent or as empty text and is never converted, while presence is
 * reported separately from type. The readers come in two forms, one taking a payload and a key and
 * one taking a pointer that may be null, so the result of a member lookup can be passed straight
 * on. The twin readers accept a camel-case and a snake-case key and prefer the camel-case one,
 * though text and member lookups differ in when they fall back.
 */
#include "a2p/a2p_payload.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;
namespace rd = a2p_payload;

namespace {

// Shared by the tests that look members up by key. The value of big is the largest unsigned 64-bit
// number, so it checks that a count keeps full width.
const json kPayload = json::parse(R"({
  "s": "text", "empty": "", "n": 42, "neg": -1, "frac": 2.5, "whole_float": 3.0, "big": 18446744073709551615,
  "huge32": 4294967296, "b": true, "f": false, "nul": null, "arr": [1], "obj": {"s": "inner"}, "digits": "5"
})");

}  // namespace

// The whole_float row is the subtle one: 3.0 is stored as a floating-point number and so is no
// count, even though its value is whole. The digits row shows that the text "5" is not parsed
// either.
TEST(PayloadReader, MembersOfTheWrongTypeReadAsAbsent) {
  const struct {
    const char* key;
    const char* text;
    std::optional<bool> flag;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"s", "text", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
      {"n", "", std::nullopt, 42},
      {"neg", "", std::nullopt, std::nullopt},
      {"frac", "", std::nullopt, std::nullopt},
      {"whole_float", "", std::nullopt, std::nullopt},
      {"big", "", std::nullopt, std::numeric_limits<std::uint64_t>::max()},
      {"b", "", true, std::nullopt},
      {"f", "", false, std::nullopt},
      {"nul", "", std::nullopt, std::nullopt},
      {"arr", "", std::nullopt, std::nullopt},
      {"obj", "", std::nullopt, std::nullopt},
      {"digits", "5", std::nullopt, std::nullopt},
      {"missing", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rd::text(kPayload, c.key), c.text) << c.key;
    EXPECT_EQ(rd::flag(kPayload, c.key), c.flag) << c.key;
    EXPECT_EQ(rd::count(kPayload, c.key), c.count) << c.key;
    // Presence ignores the type, so even the null member counts as present and just the key that
    // does not exist is absent.
    EXPECT_EQ(rd::present(kPayload, c.key), std::string_view(c.key) != "missing") << c.key;
  }
}

TEST(PayloadReader, NumbersReadTwoWays) {
  // count_u32: integers only, saturated; number: any finite number.
  const struct {
    // 4294967296 is one more than 32 bits hold, so count_u32 stops at 4294967295 while number
    // returns it exactly. Negative and fractional values have no count but remain valid numbers,
    // and neither reader turns text or a boolean into a number.
    json value;
    std::optional<std::uint32_t> u32;
    std::optional<double> number;
  } cases[] = {
      {json(7), 7u, 7.0},
      {json(4294967296ull), std::numeric_limits<std::uint32_t>::max(), 4294967296.0},
      {json(-3), std::nullopt, -3.0},
      {json(3.9), std::nullopt, 3.9},
      {json(1e30), std::nullopt, 1e30},
      {json("5"), std::nullopt, std::nullopt},
      {json(true), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rd::count_u32(&c.value), c.u32) << c.value.dump();
    EXPECT_EQ(rd::number(&c.value), c.number) << c.value.dump();
  }
  // A null pointer stands for a member that was not found, so callers need no check of their own
  // before reading.
  EXPECT_EQ(rd::count(nullptr), std::nullopt);
  EXPECT_EQ(rd::count_u32(nullptr), std::nullopt);
  EXPECT_EQ(rd::number(nullptr), std::nullopt);
}

TEST(PayloadReader, PayloadThatIsNotAnObjectHasNoMembers) {
  // The array holds the text "s" as an element, which must not be mistaken for a key, and "0" must
  // not work as an index into it.
  for (const json& p : {json(nullptr), json("text"), json(5), json::array({"s", "text"})}) {
    EXPECT_FALSE(rd::present(p, "s")) << p.dump();
    EXPECT_EQ(rd::text(p, "s"), "") << p.dump();
    EXPECT_EQ(rd::member(p, "0"), nullptr) << p.dump();
  }
}

TEST(PayloadReader, SnakeCaseTwins) {
  const struct {
    json payload;
    const char* text;    // text2: camel value when not empty, else snake value
    const char* member;  // member2: camel member whenever present
    bool present;
  } cases[] = {
      {json{{"pathTier", "t1"}, {"path_tier", "t2"}}, "t1", "\"t1\"", true},
      {json{{"pathTier", ""}, {"path_tier", "t2"}}, "t2", "\"\"", true},
      {json{{"pathTier", 3}, {"path_tier", "t2"}}, "t2", "3", true},
      {json{{"path_tier", "t2"}}, "t2", "\"t2\"", true},
      {json{{"pathTier", nullptr}}, "", "null", true},
      {json::object(), "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rd::text2(c.payload, "pathTier", "path_tier"), c.text) << c.payload.dump();
    const json* m = rd::member2(c.payload, "pathTier", "path_tier");
    // Dumped text keeps its quotes, so an empty string member appears as two quote characters and
    // cannot be confused with a null pointer, which becomes an empty string here.
    EXPECT_EQ(m ? m->dump() : std::string(), c.member) << c.payload.dump();
    EXPECT_EQ(rd::present2(c.payload, "pathTier", "path_tier"), c.present) << c.payload.dump();
  }
}

TEST(PayloadReader, StringMembersAndTwinFlags) {
  EXPECT_EQ(rd::string_member(kPayload, "s"), "text");
  EXPECT_EQ(rd::string_member(kPayload, "empty"), "");  // present, unlike a missing one
  // Unlike text, which gives "" for a wrong type, string_member gives no value, so a caller can
  // tell a deliberately empty string from an unusable one.
  EXPECT_EQ(rd::string_member(kPayload, "n"), std::nullopt);
  EXPECT_EQ(rd::string_member(kPayload, "missing"), std::nullopt);

  // The camel-case member wins whenever present, even with the wrong type.
  EXPECT_EQ(rd::flag2(json{{"a2pOnly", true}, {"a2p_only", false}}, "a2pOnly", "a2p_only"), true);
  EXPECT_EQ(rd::flag2(json{{"a2p_only", true}}, "a2pOnly", "a2p_only"), true);
  // The number 1 is not a boolean, and because the camel key exists the valid snake-case true is
  // not consulted.
  EXPECT_EQ(rd::flag2(json{{"a2pOnly", 1}, {"a2p_only", true}}, "a2pOnly", "a2p_only"), std::nullopt);
  EXPECT_EQ(rd::flag(nullptr), std::nullopt);
}
