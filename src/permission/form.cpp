// Elicitation forms: fields built from the requested JSON schema, defaults,
// drafts committed into typed values, options chosen and ticked, validation,
// and the accept, decline and cancel replies.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/utf8.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

// Options from "oneOf", else "anyOf" (entries with a string "const"), else
// "enum" with its "enumNames"; the first of these that is an array decides.
std::vector<FormOption> read_options(const Json& source) {
  std::vector<FormOption> out;
  for (const std::string_view key : {"oneOf", "anyOf"}) {
    const Json* list = a2p_payload::member(source, key);
    if (!list || !list->is_array()) continue;
    for (const Json& entry : *list) {
      if (auto value = a2p_payload::string_member(entry, "const")) {
        // The fallback label copies *value here, before the next line moves the string away.
        std::string label = a2p_payload::string_member(entry, "title").value_or(*value);
        out.push_back({std::move(*value), std::move(label)});
      }
    }
    // An array without a usable entry still ends the search: "enum" is not consulted, and a string
    // property then becomes a Text field.
    return out;
  }
  const Json* list = a2p_payload::member(source, "enum");
  if (!list || !list->is_array()) return out;
  const Json* names = a2p_payload::member(source, "enumNames");
  std::size_t n = 0;
  for (const Json& entry : *list) {
    if (!entry.is_string()) continue;  // and it does not count for the names
    const std::string& value = entry.get_ref<const std::string&>();
    const bool named = names && names->is_array() && n < names->size() && (*names)[n].is_string();
    out.push_back({value, named ? (*names)[n].get<std::string>() : value});
    // Only string entries advance n: "enum" ["a", 1, "b"] with "enumNames" ["A", "B"] labels b as
    // "B".
    ++n;
  }
  return out;
}

// Turns one schema property into a field, or nothing when the form cannot offer it; build_form
// then leaves the property out.
std::optional<FormField> build_field(const std::string& name, const Json& prop, bool required) {
  if (!prop.is_object()) return std::nullopt;
  const std::optional<std::string> type = a2p_payload::string_member(prop, "type");
  if (!type) return std::nullopt;
  FormField f;
  if (*type == "string") {
    f.options = read_options(prop);
    f.kind = f.options.empty() ? FormFieldKind::Text : FormFieldKind::Choice;
  } else if (*type == "number") {
    f.kind = FormFieldKind::Number;
  } else if (*type == "integer") {
    f.kind = FormFieldKind::Integer;
  } else if (*type == "boolean") {
    f.kind = FormFieldKind::Boolean;
  } else if (*type == "array") {
    const Json* items = a2p_payload::member(prop, "items");
    if (!items || !items->is_object()) return std::nullopt;
    f.options = read_options(*items);
    // Without options there would be no row to tick, so such an array gives no field.
    if (f.options.empty()) return std::nullopt;
    f.kind = FormFieldKind::MultiChoice;
  } else {
    return std::nullopt;
  }
  f.name = name;
  f.label = a2p_payload::string_member(prop, "title").value_or(name);
  f.description = a2p_payload::text(prop, "description");
  f.required = required;
  // Kept as sent, whatever its type: a default of "abc" on a Number field is seeded like any other
  // and refused by check_field at submit.
  if (const Json* d = a2p_payload::member(prop, "default")) f.default_value = *d;
  f.minimum = a2p_payload::number(a2p_payload::member(prop, "minimum"));
  f.maximum = a2p_payload::number(a2p_payload::member(prop, "maximum"));
  f.min_length = a2p_payload::count(prop, "minLength");
  f.max_length = a2p_payload::count(prop, "maxLength");
  f.min_items = a2p_payload::count(prop, "minItems");
  f.max_items = a2p_payload::count(prop, "maxItems");
  f.format = a2p_payload::string_member(prop, "format");
  return f;
}

// A value as the form shows it; none for null and objects.
std::optional<std::string> value_text(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return v.dump();
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_array()) return std::nullopt;
  // Entries that are not strings are left out, so ["a", 1, "b"] reads "a, b". An empty array gives
  // an empty text rather than none, which keeps form_field_value_text from falling back to the
  // default.
  std::string out;
  for (const Json& e : v)
    if (e.is_string()) out += (out.empty() ? "" : ", ") + e.get<std::string>();
  return out;
}

// Accepts one optional sign and then decimal digits only; "+-5", "1.0" and "" give none.
std::optional<std::int64_t> parse_integer(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // std::from_chars takes no plus sign, so "+42" is parsed as "42". The minus goes back before
  // parsing because the lowest 64-bit value has no positive counterpart: -9223372036854775808
  // fits, 9223372036854775808 is out of range and gives none.
  const std::string digits = (negative ? "-" : "") + std::string(s);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// A decimal number in the usual forms; infinities and NaN parse (and are
// refused by the caller). Out-of-range magnitudes read as the C library does.
std::optional<double> parse_number(std::string_view s) {
  // std::from_chars refuses a leading plus, so one is skipped, but not before another sign: "+5"
  // reads 5, while "+-5" keeps its plus and fails.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Checked before the range error, so "1e999x" is refused as malformed, while "1e999" goes on to
  // strtod and comes back as infinity.
  if (end != s.data() + s.size() || s.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(s).c_str(), nullptr);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

// The shortest text that reads back as the same double, for limits in messages: 5.0 gives "5" and
// 0.1 gives "0.1". It needs at most 24 characters, so the buffer cannot run out.
std::string shortest(double d) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, end);
}

bool is_option(const FormField& f, const Json& v) {
  return v.is_string() && std::any_of(f.options.begin(), f.options.end(),
                                      [&](const FormOption& o) { return o.value == v.get_ref<const std::string&>(); });
}

// The first failed check of one field, as the text after its label.
std::optional<std::string> check_field(const FormField& f, const model::AppModel& m) {
  // A field without a value is only checked for being required; lengths, limits and options apply
  // once there is a value.
  const auto it = m.permission_form_values.find(f.name);
  if (it == m.permission_form_values.end())
    return f.required ? std::optional<std::string>(" is required") : std::nullopt;
  const Json& v = *it->second;
  switch (f.kind) {
    case FormFieldKind::Text: {
      if (!v.is_string()) return " must be text";
      const std::string& s = v.get_ref<const std::string&>();
      // Only white space is no answer to a question that needs one.
      if (f.required && utf8::trim(s).empty()) return " is required";
      const std::size_t n = utf8::char_count(s);
      if (f.min_length && n < *f.min_length) return " is too short";
      if (f.max_length && n > *f.max_length) return " is too long";
      // The search for '@' comes first, so front() and back() are not reached on an empty string.
      // "a@b" passes, "@b" and "a@" do not.
      if (f.format == "email" && (s.find('@') == std::string::npos || s.front() == '@' || s.back() == '@'))
        return " must be an email address";
      if (f.format == "uri" && !s.starts_with("http://") && !s.starts_with("https://"))
        return " must be an http(s) URI";
      return std::nullopt;
    }
    case FormFieldKind::Boolean:
      return v.is_boolean() ? std::nullopt : std::optional<std::string>(" must be true or false");
    case FormFieldKind::Choice:
      if (!v.is_string()) return " needs a selection";
      return is_option(f, v) ? std::nullopt : std::optional<std::string>(" has an invalid selection");
    case FormFieldKind::MultiChoice:
      if (!v.is_array()) return " needs selections";
      // Both counts are inclusive: with minItems 2 and maxItems 3, two or three ticks pass.
      if (f.min_items && v.size() < *f.min_items) return " needs more selections";
      if (f.max_items && v.size() > *f.max_items) return " has too many selections";
      for (const Json& e : v)
        if (!is_option(f, e)) return " has an invalid selection";
      return std::nullopt;
    case FormFieldKind::Number:
    case FormFieldKind::Integer: {
      if (!v.is_number()) return " must be a number";
      const double d = v.get<double>();
      // Compares the number and not its JSON type, so a default of 3.0 passes as an integer and
      // 3.5 does not.
      if (f.kind == FormFieldKind::Integer && d != std::trunc(d)) return " must be an integer";
      if (f.minimum && d < *f.minimum) return " must be at least " + shortest(*f.minimum);
      if (f.maximum && d > *f.maximum) return " must be at most " + shortest(*f.maximum);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<FormField> build_form(const Json& input) {
  std::vector<FormField> out;
  const Json* schema = a2p_payload::member(input, "requestedSchema");
  if (!schema || !schema->is_object()) return out;
  // The views point into the strings of `input`, which outlives this set; nothing is copied.
  std::unordered_set<std::string_view> required;
  if (const Json* list = a2p_payload::member(*schema, "required"); list && list->is_array()) {
    for (const Json& e : *list)
      if (e.is_string()) required.insert(e.get_ref<const std::string&>());
  }
  const Json* props = a2p_payload::member(*schema, "properties");
  if (!props || !props->is_object()) return out;
  // The JSON object keeps its keys in byte order: that is the form's order.
  for (const auto& [name, prop] : props->items()) {
    if (auto f = build_field(name, prop, required.contains(name))) out.push_back(std::move(*f));
  }
  return out;
}

// Wording for the status line and the journal block. An unknown action comes back as the caller's
// own view, so it must outlive the result.
std::string_view past_tense(std::string_view action) {
  if (action == "accept") return "accepted";
  if (action == "decline") return "declined";
  if (action == "cancel") return "canceled";
  return action;
}

}  // namespace

const std::vector<FormField>& PendingPermission::form_fields() const {
  // A copy of the request made after this shares the built fields; one made earlier builds its
  // own. The returned reference lives as long as some copy holds the cache.
  if (!form_fields_cache) form_fields_cache = std::make_shared<const std::vector<FormField>>(build_form(*input));
  return *form_fields_cache;
}

void initialize_form_defaults(model::AppModel& m, const PendingPermission& p) {
  // Once per request: a value the user removed must not come back.
  if (!p.is_form() || m.permission_form_seeded || !m.permission_form_values.empty()) return;
  // Set even when no field has a default, and cleared by reset_permission_question_state, so each
  // request starts unseeded.
  m.permission_form_seeded = true;
  for (const FormField& f : p.form_fields()) {
    if (!f.default_value) continue;
    const Json& d = **f.default_value;
    // Drafts hold the text to edit and values the typed JSON: a default of 5 gives the draft "5"
    // and the value 5. Booleans and arrays get a value only.
    if (d.is_string()) {
      m.permission_form_drafts[f.name] = d.get<std::string>();
    } else if (d.is_number()) {
      m.permission_form_drafts[f.name] = d.dump();
    }
    m.permission_form_values[f.name] = d;
  }
}

std::string form_field_value_text(const model::AppModel& m, const FormField& field) {
  // The draft goes first, so refused typing such as "12x" stays visible. An emptied draft counts
  // too: it shows as empty and does not bring the default back.
  if (const auto draft = m.permission_form_drafts.find(field.name); draft != m.permission_form_drafts.end())
    return draft->second;
  if (const auto value = m.permission_form_values.find(field.name); value != m.permission_form_values.end()) {
    if (auto text = value_text(*value->second)) return *text;
  }
  if (field.default_value) {
    if (auto text = value_text(**field.default_value)) return *text;
  }
  return {};
}

bool commit_form_draft(model::AppModel& m, const FormField& field) {
  if (!field.has_draft()) return false;
  const auto draft_it = m.permission_form_drafts.find(field.name);
  const std::string draft = draft_it == m.permission_form_drafts.end() ? std::string() : draft_it->second;
  // A view into `draft`, the local copy, which has to stay alive and unchanged while `trimmed` is
  // in use.
  const std::string_view trimmed = utf8::trim(draft);
  // Blank text removes an optional value. A required field goes on: blank Text is stored and
  // check_field reports it at submit, while a blank number fails to parse below.
  if (trimmed.empty() && !field.required) {
    m.permission_form_values.erase(field.name);
    m.permission_form_editing = false;
    return true;
  }
  Json value;
  if (field.kind == FormFieldKind::Text) {
    // Stored untrimmed, so surrounding spaces are sent and count toward the length limits; only
    // the numeric kinds parse the trimmed text.
    value = draft;
  } else if (field.kind == FormFieldKind::Integer) {
    const auto n = parse_integer(trimmed);
    if (!n) {
      m.status = "MCP form · " + field.label + " must be an integer";
      return false;
    }
    // Stays a 64-bit integer in the JSON, so "7" is sent as 7; the Number branch stores a double,
    // written as 7.0.
    value = *n;
  } else {
    const auto d = parse_number(trimmed);
    if (!d) {
      m.status = "MCP form · " + field.label + " must be a number";
      return false;
    }
    // JSON has no infinity or NaN, and the library would write null in their place. "inf", "nan"
    // and "1e999" all end here.
    if (!std::isfinite(*d)) {
      m.status = "MCP form · " + field.label + " must be finite";
      return false;
    }
    value = *d;
  }
  // Every refusal above returns before this, leaving the earlier value in place and the field
  // still being edited.
  m.permission_form_values[field.name] = std::move(value);
  m.permission_form_editing = false;
  return true;
}

std::optional<std::size_t> chosen_form_option(const model::AppModel& m, const FormField& field) {
  const auto it = m.permission_form_values.find(field.name);
  if (it == m.permission_form_values.end() || !it->second->is_string()) return std::nullopt;
  const std::string& value = it->second->get_ref<const std::string&>();
  // The first match wins when options share a value. A default that names no option gives none
  // here and is refused by check_field.
  for (std::size_t i = 0; i < field.options.size(); ++i)
    if (field.options[i].value == value) return i;
  return std::nullopt;
}

void select_form_enum(model::AppModel& m, const FormField& field) {
  if (field.options.empty()) return;
  // permission_question_index serves as the option row here and is clamped: row 7 of three options
  // picks the last. The empty check above matters, since size() - 1 would wrap around on an empty
  // list.
  const FormOption& o = field.options[std::min(m.permission_question_index, field.options.size() - 1)];
  m.permission_form_values[field.name] = Json(o.value);
}

void toggle_form_multi(model::AppModel& m, const FormField& field) {
  if (field.options.empty()) return;
  const std::string& value = field.options[std::min(m.permission_question_index, field.options.size() - 1)].value;
  std::vector<std::string> ticked;
  if (const auto it = m.permission_form_values.find(field.name); it != m.permission_form_values.end()) {
    if (it->second->is_array()) {
      for (const Json& e : *it->second)
        if (e.is_string()) ticked.push_back(e.get<std::string>());
    }
  }
  // std::erase returns how many it removed, so zero means the option was not ticked. Ticks keep
  // the order they were made in: "a" toggled twice on ["a", "b"] gives ["b"], then ["b", "a"].
  if (std::erase(ticked, value) == 0) ticked.push_back(value);
  // Unticking the last option leaves an empty array, not a missing value, so check_field goes on
  // to the minItems check instead of reporting the field as required.
  m.permission_form_values[field.name] = Json(ticked);
}

std::optional<std::string> submit_elicitation_form(model::AppModel& m) {
  if (!m.pending_permission) return std::nullopt;
  // Checks committed values, not drafts, in form order and stops at the first failure. Nothing has
  // been moved yet, so a refused submit keeps all the user entered.
  for (const FormField& f : m.pending_permission->form_fields()) {
    if (const auto failure = check_field(f, m)) {
      m.status = "MCP form · " + f.label + *failure;
      return std::nullopt;
    }
  }
  Json content = Json::object();
  // Moving empties the stored values, which is fine only because no step after this can refuse;
  // elicitation_response clears the map.
  for (auto& [name, value] : m.permission_form_values) content[name] = std::move(*value);
  // There is a request to take, as checked at the top. The fields read above belong to it, so they
  // are not used past this point.
  const PendingPermission p = *take_active(m);
  return elicitation_response(m, p, "accept", json_value::JsonValue(std::move(content)));
}

// Encodes the reply first, then clears the answer state, settles the journal block and moves on to
// the next request. `p` must already be out of m.pending_permission, or promote_next_permission
// would find a request still active and leave the queue waiting.
std::string elicitation_response(model::AppModel& m, const PendingPermission& p, std::string_view action,
                                 std::optional<json_value::JsonValue> content) {
  Json payload{{"requestId", p.request_id},
               {"allow", action == "accept"},
               {"always", false},
               {"responseAction", std::string(action)}};
  if (content) payload["updatedInput"] = Json{{"content", std::move(**content)}};
  std::string line = protocol::Envelope::encode_p2a("permission.respond", payload);
  m.reset_permission_question_state();
  settle_request_block(m, p.request_id, past_tense(action));
  // Set before the promotion, so that a queued request can replace it with its own status.
  m.status = "MCP elicitation " + std::string(past_tense(action));
  m.promote_next_permission();
  return line;
}

std::optional<std::string> cancel_elicitation(model::AppModel& m) {
  // Holds the request in a local, so the reference passed on stays valid while the next one takes
  // its place in the model.
  const auto p = take_active(m);
  if (!p) return std::nullopt;
  return elicitation_response(m, *p, "cancel");
}

}  // namespace permission
