/*
 * Holds a JSON value through a pointer that copies deeply and moves by handing over ownership; the
 * destructor is defined here because deleting the value needs its complete type.
 */
#include "base/json_value.hpp"

#include <nlohmann/json.hpp>

namespace json_value {

JsonValue::JsonValue() noexcept = default;
JsonValue::JsonValue(const nlohmann::json& v) : v_(std::make_unique<nlohmann::json>(v)) {}
JsonValue::JsonValue(nlohmann::json&& v) : v_(std::make_unique<nlohmann::json>(std::move(v))) {}
JsonValue::JsonValue(const JsonValue& other) : v_(other.v_ ? std::make_unique<nlohmann::json>(*other.v_) : nullptr) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) v_ = other.v_ ? std::make_unique<nlohmann::json>(*other.v_) : nullptr;
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

const nlohmann::json& JsonValue::get() const {
  // Shared by all empty holders, so reading one allocates nothing.
  static const nlohmann::json null_value;
  return v_ ? *v_ : null_value;
}

nlohmann::json& JsonValue::get() {
  // A writable reference needs a value of its own, so an empty holder allocates a null first.
  if (!v_) v_ = std::make_unique<nlohmann::json>();
  return *v_;
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.get() == b.get(); }

}  // namespace json_value
