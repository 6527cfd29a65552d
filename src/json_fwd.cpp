/*
 * Gives the box value semantics: copies duplicate the JSON, moves hand over the pointer, and const
 * reads of an empty box share one static null.
 */
#include "json_fwd.hpp"

#include <nlohmann/json.hpp>

namespace {
const Json& null_json() {
  static const Json null;
  return null;
}
}  // namespace

JsonBox::JsonBox(Json value) : value_(std::make_unique<Json>(std::move(value))) {}
JsonBox::JsonBox(const JsonBox& other) : value_(other.value_ ? std::make_unique<Json>(*other.value_) : nullptr) {}
JsonBox& JsonBox::operator=(const JsonBox& other) {
  if (this != &other) value_ = other.value_ ? std::make_unique<Json>(*other.value_) : nullptr;
  return *this;
}
JsonBox::JsonBox(JsonBox&& other) noexcept = default;
JsonBox& JsonBox::operator=(JsonBox&& other) noexcept = default;
JsonBox::~JsonBox() = default;

// Mutable access allocates a null first, because the caller may write through the reference.
Json& JsonBox::operator*() {
  if (!value_) value_ = std::make_unique<Json>();
  return *value_;
}

const Json& JsonBox::operator*() const { return value_ ? *value_ : null_json(); }

// Both reads are const, so an empty box equals an explicit null.
bool operator==(const JsonBox& a, const JsonBox& b) { return *a == *b; }
