#include "engine/value.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/event_log.h"

namespace sd {

bool Value::isInteger() const {
  return kind_ == Kind::Number && std::floor(num_) == num_ && std::abs(num_) < 2147483648.0;
}

const Value* Value::get(const std::string& key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

void Value::set(const std::string& key, Value v) {
  kind_ = Kind::Object;
  for (auto& [k, old] : members_)
    if (k == key) {
      old = std::move(v);
      return;
    }
  members_.emplace_back(key, std::move(v));
}

const char* Value::kindName(Kind k) {
  switch (k) {
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "?";
}

std::string Value::dump() const {
  std::string out;
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return bool_ ? "true" : "false";
    case Kind::Number: {
      char buf[32];
      if (isInteger())
        std::snprintf(buf, sizeof buf, "%.0f", num_);
      else
        std::snprintf(buf, sizeof buf, "%g", num_);
      return buf;
    }
    case Kind::String: appendJsonString(out, str_); return out;
    case Kind::Array:
      out = "[";
      for (size_t i = 0; i < items_.size(); ++i) out += (i ? "," : "") + items_[i].dump();
      return out + "]";
    case Kind::Object:
      out = "{";
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ",";
        appendJsonString(out, members_[i].first);
        out += ":" + members_[i].second.dump();
      }
      return out + "}";
  }
  return out;
}

namespace {

// Builds the Value tree straight from the parser's events: no tree of the
// library's own in between (a menu scene is a megabyte of text). A repeated key
// keeps its first place and takes the last value, as the library's own tree does.
class ValueBuilder {
 public:
  Value root;

  bool null() { return add(Value()); }
  bool boolean(bool b) { return add(Value(b)); }
  bool number_integer(nlohmann::json::number_integer_t i) { return add(Value(static_cast<double>(i))); }
  bool number_unsigned(nlohmann::json::number_unsigned_t u) { return add(Value(static_cast<double>(u))); }
  bool number_float(nlohmann::json::number_float_t d, const std::string&) { return add(Value(d)); }
  bool string(std::string& s) { return add(Value(std::move(s))); }
  bool binary(nlohmann::json::binary_t&) { return add(Value()); }  // never in JSON text
  bool start_object(std::size_t) { return open(Value::object()); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw std::runtime_error(e.what());
  }

 private:
  // Where a new value goes: the root, the open array's end, or the open object's key.
  Value* add(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& parent = *open_.back();
    if (parent.isArray()) {
      parent.items().push_back(std::move(v));
      return &parent.items().back();
    }
    auto& members = parent.members();
    for (auto& [k, old] : members)
      if (k == key_) {
        old = std::move(v);
        return &old;
      }
    members.emplace_back(std::move(key_), std::move(v));
    return &members.back().second;
  }
  // A container stays where it was put while it is open: only it grows meanwhile.
  bool open(Value v) {
    if (open_.size() >= static_cast<size_t>(kMaxJsonDepth))
      throw std::runtime_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    open_.push_back(add(std::move(v)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<Value*> open_;
  std::string key_;
};

}  // namespace

Value parseJson(const std::string& text) {
  ValueBuilder builder;
  nlohmann::json::sax_parse(text, &builder);
  return std::move(builder.root);
}

}  // namespace sd
