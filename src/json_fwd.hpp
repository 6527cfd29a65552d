#pragma once
// Headers name JSON values through the library's forward declarations only;
// the full library is included by the .cpp files that read or build values.

#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::json;

// An owned JSON value that a record declared in a header can hold as a
// member. Reads as null until given something else (a moved-from box too).
class JsonBox {
 public:
  JsonBox() noexcept = default;
  JsonBox(Json value);  // implicit: a Json converts wherever a box is expected
  JsonBox(const JsonBox& other);
  JsonBox(JsonBox&& other) noexcept;
  JsonBox& operator=(const JsonBox& other);
  JsonBox& operator=(JsonBox&& other) noexcept;
  ~JsonBox();

  Json& operator*();
  const Json& operator*() const;
  Json* operator->() { return &**this; }
  const Json* operator->() const { return &**this; }

  friend bool operator==(const JsonBox& a, const JsonBox& b);

 private:
  std::unique_ptr<Json> value_;  // none stands for null
};
