#pragma once
// A JSON value held by pointer, so that records which carry one (permission
// inputs, question answers, form values) can be declared without pulling the
// full JSON header into every file that includes the model.

#include <memory>
#include <nlohmann/json_fwd.hpp>

// The one name for a JSON value in headers; the full header stays in .cpp files.
using Json = nlohmann::json;

namespace json_value {

class JsonValue {
 public:
  JsonValue() noexcept;  // null, nothing allocated
  JsonValue(const nlohmann::json& v);
  JsonValue(nlohmann::json&& v);
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  const nlohmann::json& get() const;
  nlohmann::json& get();
  const nlohmann::json& operator*() const { return get(); }
  nlohmann::json& operator*() { return get(); }
  const nlohmann::json* operator->() const { return &get(); }
  nlohmann::json* operator->() { return &get(); }

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  // None stands for null (default-constructed or moved-from).
  std::unique_ptr<nlohmann::json> v_;
};

}  // namespace json_value
