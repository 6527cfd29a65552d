// Elicitation forms: fields from the schema, defaults, drafts committed into
// values, validation and the three replies.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using nlohmann::json;
using permission::FormField;
using permission::FormFieldKind;
using test_support::without_time_stamp;

namespace {

// Wraps the properties in the object schema that an elicitation request carries. The required list
// is passed through unchecked, so tests can put bad entries in it.
json form_input(json properties, json required = json::array()) {
  return {{"requestedSchema", {{"type", "object"}, {"properties", std::move(properties)}, {"required", required}}}};
}

// Sends the form through the normal request path instead of setting pending_permission directly,
// so defaults are seeded as they are on a real arrival. The id "e1" is the one expected in the
// replies below.
model::AppModel with_form(json properties, json required = json::array()) {
  model::AppModel m = frozen_model();
  m.apply_a2p("permission.request",
              {{"requestId", "e1"}, {"tool", "McpElicitation"}, {"input", form_input(properties, required)}});
  return m;
}

// Needs a pending request, since it is dereferenced unchecked. The field is returned by value
// because the list it is found in may not outlive the loop. An unknown name fails the test but
// does not stop it; the caller goes on with an empty field.
FormField field(const model::AppModel& m, const std::string& name) {
  for (const FormField& f : m.pending_permission->form_fields())
    if (f.name == name) return f;
  ADD_FAILURE() << "no field " << name;
  return {};
}

// Builds the exact line expected on the wire, newline included. Keys are in alphabetical order
// because that is how the JSON library writes objects, and the time stamp must be stripped from
// the real line before comparing.
std::string respond(const std::string& payload) {
  return R"({"dir":"p2a","payload":)" + payload + R"(,"type":"permission.respond","v":"ui/v1"})" + "\n";
}

}  // namespace

TEST(FormFields, BuiltFromTheSchemaInNameOrder) {
  // The entries are out of order on purpose: the JSON object sorts its keys by byte, which puts
  // "Alpha" before the lower-case names. Five of the thirteen yield no field: bareArray,
  // itemsNotObject, untyped, object and notAnObject.
  const json props = {
      {"zeta", {{"type", "boolean"}, {"title", "Zeta"}}},
      {"Alpha", {{"type", "string"}, {"description", "first"}, {"minLength", 2}, {"maxLength", -1}}},
      {"beta", {{"type", "string"}, {"enum", {"a", "b"}}, {"enumNames", {"A"}}}},
      {"count", {{"type", "integer"}, {"minimum", 1}, {"maximum", 2.5}}},
      {"ratio", {{"type", "number"}}},
      {"tags",
       {{"type", "array"}, {"items", {{"anyOf", {{{"const", "x"}, {"title", "Ex"}}, {{"title", "no const"}}}}}}}},
      {"mixed", {{"type", "string"}, {"enum", {1, "x"}}, {"enumNames", {"one", "ex"}}}},
      {"oneOfWins", {{"type", "string"}, {"oneOf", json::array()}, {"enum", {"e"}}}},
      {"bareArray", {{"type", "array"}, {"items", {{"type", "string"}}}}},
      {"itemsNotObject", {{"type", "array"}, {"items", "x"}, {"enum", {"e"}}}},
      {"untyped", {{"title", "t"}}},
      {"object", {{"type", "object"}}},
      {"notAnObject", 3},
  };
  // The 5 in the required list is not a name and must be passed over without losing "beta" before
  // it.
  model::AppModel m = with_form(props, {"beta", 5, "tags"});
  const std::vector<FormField> fields = m.pending_permission->form_fields();
  std::vector<std::string> names;
  for (const FormField& f : fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "count", "mixed", "oneOfWins", "ratio", "tags", "zeta"}));
  // Eight fields plus the accept and decline rows make ten cursor positions.
  EXPECT_EQ(m.pending_permission->choice_count(0), 10u);

  const FormField& alpha = fields[0];
  EXPECT_EQ(alpha.kind, FormFieldKind::Text);
  EXPECT_EQ(alpha.label, "Alpha");
  EXPECT_EQ(alpha.description, "first");
  EXPECT_EQ(alpha.min_length, 2u);
  // A negative length limit is dropped, leaving the field without an upper limit, while the valid
  // minimum beside it is kept.
  EXPECT_FALSE(alpha.max_length);
  EXPECT_FALSE(alpha.required);

  const FormField& beta = fields[1];
  EXPECT_EQ(beta.kind, FormFieldKind::Choice);
  EXPECT_TRUE(beta.required);
  ASSERT_EQ(beta.options.size(), 2u);
  EXPECT_EQ(beta.options[0].label, "A");
  // There are fewer names than values here, so the second option falls back to its value as the
  // label.
  EXPECT_EQ(beta.options[1].label, "b");

  EXPECT_EQ(fields[2].kind, FormFieldKind::Integer);
  EXPECT_EQ(fields[2].minimum, 1.0);
  EXPECT_EQ(fields[2].maximum, 2.5);
  // The number 1 is not a usable option and is left out. Names are then paired with the options
  // that remain, so "x" takes the first name, "one".
  ASSERT_EQ(fields[3].options.size(), 1u);
  EXPECT_EQ(fields[3].options[0].value, "x");
  EXPECT_EQ(fields[3].options[0].label, "one");
  EXPECT_EQ(fields[4].kind, FormFieldKind::Text);  // an empty "oneOf" still wins
  EXPECT_EQ(fields[5].kind, FormFieldKind::Number);
  EXPECT_EQ(fields[6].kind, FormFieldKind::MultiChoice);
  // An option without a "const" has no value to send, so only "Ex" is kept.
  ASSERT_EQ(fields[6].options.size(), 1u);
  EXPECT_EQ(fields[6].options[0].label, "Ex");
  EXPECT_EQ(fields[7].kind, FormFieldKind::Boolean);
  EXPECT_EQ(fields[7].label, "Zeta");

  EXPECT_TRUE(permission::PendingPermission{}.form_fields().empty());
}

TEST(FormFields, DefaultsSeedValuesAndDraftsOnce) {
  model::AppModel m = with_form({
      {"name", {{"type", "string"}, {"default", "Ada"}}},
      {"n", {{"type", "number"}, {"default", 2.5}}},
      {"count", {{"type", "string"}, {"default", 5}}},
      {"on", {{"type", "boolean"}, {"default", true}}},
      {"meta", {{"type", "string"}, {"default", {{"k", 1}}}}},
      {"tags", {{"type", "array"}, {"items", {{"enum", {"a", "b"}}}}, {"default", {"b", 3, "a"}}}},
      {"plain", {{"type", "string"}}},
  });
  // Seeded on arrival as the active request.
  EXPECT_EQ(m.permission_form_drafts,
            (std::unordered_map<std::string, std::string>{{"name", "Ada"}, {"n", "2.5"}, {"count", "5"}}));
  // Booleans and objects are seeded as values only; the draft map above has no entry for them
  // because they are not edited as typed text.
  EXPECT_EQ(*m.permission_form_values.at("on"), true);
  EXPECT_EQ(*m.permission_form_values.at("meta"), (json{{"k", 1}}));
  EXPECT_FALSE(m.permission_form_values.contains("plain"));

  struct Case {
    const char* name;
    const char* want;
  };
  // With its draft gone, "name" must be shown from its stored value, whereas "n" still has a
  // draft. The null put into "meta" must read as empty text, not as the word null.
  m.permission_form_drafts.erase("name");
  m.permission_form_values.at("meta") = json(nullptr);
  for (const Case& c : {Case{"name", "Ada"}, Case{"n", "2.5"}, Case{"on", "true"}, Case{"meta", ""},
                        Case{"tags", "b, a"}, Case{"plain", ""}})
    EXPECT_EQ(permission::form_field_value_text(m, field(m, c.name)), c.want) << c.name;

  // A number default in a text field fails as text until its draft is committed.
  EXPECT_FALSE(permission::submit_elicitation_form(m));
  // Fields are checked in name order, so "count" is reported before the null in "meta" is reached.
  // Its draft is the text "5", but its stored value is still the number 5.
  EXPECT_EQ(m.status, "MCP form · count must be text");
  EXPECT_TRUE(permission::commit_form_draft(m, field(m, "count")));
  EXPECT_EQ(*m.permission_form_values.at("count"), "5");

  // Removing every value does not bring the defaults back.
  m.permission_form_values.clear();
  m.permission_form_drafts.clear();
  // Both maps are empty at this point, so emptiness cannot be what decides whether to seed; a
  // second call for the same request must add nothing.
  permission::initialize_form_defaults(m, *m.pending_permission);
  EXPECT_TRUE(m.permission_form_values.empty());
}

// Committing parses a draft by the kind of its field. Success stores or removes the value and ends
// editing; failure sets a status and leaves the draft and the editing mode alone.
TEST(FormFields, CommittingDrafts) {
  struct Case {
    const char* name;
    const char* field;
    const char* draft;
    bool stored;
    json value;  // null: no value afterwards
    const char* status;
  };
  // Integers and numbers are trimmed, text is kept as typed. The overflow row is one more than the
  // largest signed 64-bit value, and "1e999" is beyond the range of a double, so it is reported as
  // not finite rather than not a number.
  const Case cases[] = {
      {"integer with spaces", "i", " 42 ", true, 42, ""},
      {"integer signed", "i", "+7", true, 7, ""},
      {"integer fraction", "i", "4.0", false, nullptr, "MCP form · Int must be an integer"},
      {"lone plus", "i", "+", false, nullptr, "MCP form · Int must be an integer"},
      {"integer overflow", "i", "9223372036854775808", false, nullptr, "MCP form · Int must be an integer"},
      {"number exponent", "n", "1e3", true, 1000.0, ""},
      {"number stored as float", "n", "3", true, 3.0, ""},
      {"number inf", "n", "inf", false, nullptr, "MCP form · Num must be finite"},
      {"number too large", "n", "1e999", false, nullptr, "MCP form · Num must be finite"},
      {"number words", "n", "12abc", false, nullptr, "MCP form · Num must be a number"},
      {"text untrimmed", "t", " hi ", true, " hi ", ""},
      {"optional empty removes", "i", "  ", true, nullptr, ""},
      {"required text empty", "rt", "", true, "", ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own form, so a status or value left by one draft cannot hide the result
    // of the next. The braces around "rt" make a one-element array, not a string.
    model::AppModel m = with_form({{"i", {{"type", "integer"}, {"title", "Int"}}},
                                   {"n", {{"type", "number"}, {"title", "Num"}}},
                                   {"t", {{"type", "string"}}},
                                   {"rt", {{"type", "string"}}}},
                                  {"rt"});
    m.status.clear();
    // Gives the "optional empty removes" case something to remove; without it, a commit that did
    // nothing would pass too.
    m.permission_form_values["i"] = json(1);  // an older value
    m.permission_form_editing = true;
    m.permission_form_drafts[c.field] = c.draft;
    EXPECT_EQ(permission::commit_form_draft(m, field(m, c.field)), c.stored) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
    EXPECT_EQ(m.permission_form_editing, !c.stored) << c.name;
    if (!c.stored) {
      // The rejected text must survive exactly as typed, so that the user can correct it instead
      // of starting again.
      EXPECT_EQ(m.permission_form_drafts.at(c.field), c.draft) << c.name;
      continue;
    }
    const auto it = m.permission_form_values.find(c.field);
    if (c.value.is_null()) {
      EXPECT_EQ(it, m.permission_form_values.end()) << c.name;
    } else {
      ASSERT_NE(it, m.permission_form_values.end()) << c.name;
      EXPECT_EQ(*it->second, c.value) << c.name;
      // The library treats 3 and 3.0 as equal, so the comparison above cannot tell whether "3" in
      // a number field was stored as a float.
      EXPECT_EQ(it->second->is_number_float(), c.value.is_number_float()) << c.name;
    }
  }
}

TEST(FormFields, ChoosingAndTickingOptions) {
  model::AppModel m = with_form({{"pick", {{"type", "string"}, {"enum", {"a", "b"}}}},
                                 {"many", {{"type", "array"}, {"items", {{"enum", {"a", "b"}}}}}}});
  m.permission_question_index = 7;  // clamped to the last option
  permission::select_form_enum(m, field(m, "pick"));
  EXPECT_EQ(*m.permission_form_values.at("pick"), "b");
  // Ticks "b", ticks "a", then unticks "b", which leaves only "a".
  for (const std::size_t option : {1, 0, 1}) {
    m.permission_question_index = option;
    permission::toggle_form_multi(m, field(m, "many"));
  }
  EXPECT_EQ(*m.permission_form_values.at("many"), json::array({"a"}));
  m.permission_question_index = 1;
  permission::toggle_form_multi(m, field(m, "many"));
  EXPECT_EQ(*m.permission_form_values.at("many"), json::array({"a", "b"}));
}

// Each case breaks one field of a valid form and expects that field's message. Name order decides
// which failure is first, and "a0_req" comes before "a_text" because a digit sorts below an
// underscore.
TEST(FormFields, ValidationStopsAtTheFirstFailingField) {
  const json props = {
      {"a_text", {{"type", "string"}, {"title", "Name"}, {"minLength", 2}, {"maxLength", 3}}},
      {"b_mail", {{"type", "string"}, {"title", "Mail"}, {"format", "email"}}},
      {"c_uri", {{"type", "string"}, {"title", "Site"}, {"format", "uri"}}},
      {"d_flag", {{"type", "boolean"}, {"title", "Flag"}}},
      {"e_pick", {{"type", "string"}, {"title", "Pick"}, {"enum", {"x", "y"}}}},
      {"f_many",
       {{"type", "array"},
        {"title", "Many"},
        {"minItems", 1},
        {"maxItems", 2},
        {"items", {{"enum", {"x", "y", "z"}}}}}},
      {"g_num", {{"type", "number"}, {"title", "Num"}, {"minimum", 1}, {"maximum", 2.5}}},
      {"h_int", {{"type", "integer"}, {"title", "Int"}}},
      {"a0_req", {{"type", "string"}, {"title", "Req"}}},
      {"z_last", {{"type", "number"}, {"title", "Last"}}},
  };
  // Several values sit on a limit to show that limits are inclusive: "abc" has the maximum length
  // of 3 and 2.5 is the maximum number. The float 3.0 passes as an integer because it has no
  // fraction.
  const json good = {{"a_text", "abc"}, {"b_mail", "a@b"}, {"c_uri", "https://x"}, {"d_flag", false}, {"e_pick", "y"},
                     {"f_many", {"z"}}, {"g_num", 2.5},    {"h_int", 3.0},         {"a0_req", "r"}};
  struct Case {
    const char* field;
    json value;  // null: the value is removed
    const char* status;
  };
  const Case cases[] = {
      {"a0_req", nullptr, "MCP form · Req is required"},
      {"a0_req", " \t ", "MCP form · Req is required"},
      {"a_text", 5, "MCP form · Name must be text"},
      {"a_text", "a", "MCP form · Name is too short"},
      {"a_text", "界界界界", "MCP form · Name is too long"},
      {"b_mail", "@b", "MCP form · Mail must be an email address"},
      {"b_mail", "a@", "MCP form · Mail must be an email address"},
      {"b_mail", "ab", "MCP form · Mail must be an email address"},
      {"c_uri", "HTTPS://x", "MCP form · Site must be an http(s) URI"},
      {"c_uri", "ftp://x", "MCP form · Site must be an http(s) URI"},
      {"d_flag", "yes", "MCP form · Flag must be true or false"},
      {"e_pick", 1, "MCP form · Pick needs a selection"},
      {"e_pick", "q", "MCP form · Pick has an invalid selection"},
      {"f_many", "x", "MCP form · Many needs selections"},
      {"f_many", json::array(), "MCP form · Many needs more selections"},
      {"f_many", {"x", "y", "z"}, "MCP form · Many has too many selections"},
      {"f_many", {"x", 2}, "MCP form · Many has an invalid selection"},
      {"g_num", "1", "MCP form · Num must be a number"},
      {"g_num", 0.5, "MCP form · Num must be at least 1"},
      {"g_num", 3, "MCP form · Num must be at most 2.5"},
      {"h_int", 3.5, "MCP form · Int must be an integer"},
  };
  for (const Case& c : cases) {
    model::AppModel m = with_form(props, {"a0_req"});
    for (const auto& [k, v] : good.items()) m.permission_form_values[k] = v;
    m.permission_form_values["z_last"] = json("also bad");  // a later failure is not reported
    if (c.value.is_null()) {
      m.permission_form_values.erase(c.field);
    } else {
      m.permission_form_values[c.field] = c.value;
    }
    // A refused form stays pending with the cursor where it was, so any non-zero position serves
    // to show that it is neither reset nor moved to the failing field.
    m.permission_cursor = 3;
    EXPECT_FALSE(permission::submit_elicitation_form(m)) << c.status;
    EXPECT_EQ(m.status, c.status);
    EXPECT_TRUE(m.pending_permission);
    EXPECT_EQ(m.permission_cursor, 3u);
  }

  // Optional fields without values pass; everything valid is accepted.
  model::AppModel m = with_form(props, {"a0_req"});
  m.permission_form_values["a0_req"] = json("r");
  // Only the required field has a value, and the content sent holds that field alone; unset
  // optional fields are left out rather than sent as null.
  const auto line = permission::submit_elicitation_form(m);
  ASSERT_TRUE(line);
  EXPECT_EQ(without_time_stamp(*line),
            respond(R"({"allow":true,"always":false,"requestId":"e1","responseAction":"accept",)"
                    R"("updatedInput":{"content":{"a0_req":"r"}}})"));
  EXPECT_EQ(m.status, "MCP elicitation accepted");
  EXPECT_FALSE(m.pending_permission);
  // Values must go with the answered request, or they could leak into the next form that has a
  // field of the same name.
  EXPECT_TRUE(m.permission_form_values.empty());
}

TEST(FormFields, DeclineAndCancelReplies) {
  // Empty braces make a null here, not an empty object, so this also covers a schema whose
  // properties are null.
  model::AppModel m = with_form({});
  // Arrives while "e1" is still active, so it waits behind it and becomes active only when the
  // form is submitted.
  m.apply_a2p("permission.request", {{"requestId", "e2"}, {"tool", "McpElicitation"}, {"input", {{"mode", "url"}}}});
  // A form without fields submits empty content.
  const auto accepted = permission::submit_elicitation_form(m);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(without_time_stamp(*accepted),
            respond(R"({"allow":true,"always":false,"requestId":"e1","responseAction":"accept",)"
                    R"("updatedInput":{"content":{}}})"));
  ASSERT_TRUE(m.pending_permission);
  EXPECT_EQ(m.pending_permission->request_id, "e2");

  // The request is taken out of the model first and the reply is built from what was taken. A
  // refusal carries no "updatedInput".
  const auto p = permission::take_active(m);
  EXPECT_EQ(without_time_stamp(permission::elicitation_response(m, *p, "decline")),
            respond(R"({"allow":false,"always":false,"requestId":"e2","responseAction":"decline"})"));
  EXPECT_EQ(m.status, "MCP elicitation declined");

  m.apply_a2p("permission.request", {{"requestId", "e3"}, {"tool", "McpElicitation"}, {"input", {{"mode", "url"}}}});
  // Unlike the decline above, this takes the active request itself, so a second call finds nothing
  // and returns no line.
  const auto cancelled = permission::cancel_elicitation(m);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(without_time_stamp(*cancelled),
            respond(R"({"allow":false,"always":false,"requestId":"e3","responseAction":"cancel"})"));
  EXPECT_EQ(m.status, "MCP elicitation canceled");
  EXPECT_FALSE(permission::cancel_elicitation(m));
}
