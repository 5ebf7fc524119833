#pragma once
// A small JSON reader for tests (EXPECTED.json, CLI output). Not for production input.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::test {

class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }

  double num() const { return number_; }
  bool boolean() const { return boolean_; }
  const std::string& str() const { return text_; }
  // Arrays: element count; objects: member count.
  size_t size() const { return type_ == Type::Object ? members_.size() : items_.size(); }
  const Json& operator[](size_t i) const;
  // A member, or a shared null value when absent (chains stay safe).
  const Json& operator[](std::string_view key) const;
  bool has(std::string_view key) const;
  const std::vector<std::pair<std::string, Json>>& members() const { return members_; }
  const std::vector<Json>& items() const { return items_; }

  // Parses a whole document; on error `error` is set and a null value returned.
  static Json Parse(std::string_view text, std::string* error = nullptr);
  static Json ParseFile(const std::string& path, std::string* error = nullptr);

 private:
  friend class JsonParser;
  Type type_ = Type::Null;
  bool boolean_ = false;
  double number_ = 0.0;
  std::string text_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace vesk::test
