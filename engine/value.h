// A small JSON-like value tree: what scene files, scripts and registered fields
// exchange. Kept free of the JSON library so that component code compiles fast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sd {

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Value() = default;
  Value(bool b) : kind_(Kind::Bool), bool_(b) {}
  Value(int i) : kind_(Kind::Number), num_(i) {}
  Value(double d) : kind_(Kind::Number), num_(d) {}
  Value(const char* s) : kind_(Kind::String), str_(s) {}
  Value(std::string s) : kind_(Kind::String), str_(std::move(s)) {}
  static Value array() {
    Value v;
    v.kind_ = Kind::Array;
    return v;
  }
  static Value object() {
    Value v;
    v.kind_ = Kind::Object;
    return v;
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isNumber() const { return kind_ == Kind::Number; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }
  bool isInteger() const;

  bool asBool() const { return bool_; }
  double asNumber() const { return num_; }
  const std::string& asString() const { return str_; }
  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }
  std::vector<std::pair<std::string, Value>>& members() { return members_; }
  // Member by key; nullptr when absent or not an object.
  const Value* get(const std::string& key) const;
  void set(const std::string& key, Value v);
  void push(Value v) { items_.push_back(std::move(v)); }

  // "number", "string", ... for error messages.
  static const char* kindName(Kind k);
  // Compact JSON text (for messages and tests).
  std::string dump() const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double num_ = 0;
  std::string str_;
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

// How deeply arrays and objects may nest in any JSON the game reads (scenes,
// prefabs, the advert settings, imported progress). The game's own files stay
// far below it; a deeper file is refused instead of exhausting the stack.
inline constexpr int kMaxJsonDepth = 128;

// Parses JSON text (uses the JSON library in one translation unit).
// Throws std::runtime_error with the library's message on bad text, and on text
// nested deeper than kMaxJsonDepth.
Value parseJson(const std::string& text);

}  // namespace sd
