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
Value fromJson(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return Value();
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value v = Value::array();
      for (auto& x : j) v.push(fromJson(x));
      return v;
    }
    case nlohmann::json::value_t::object: {
      Value v = Value::object();
      for (auto it = j.begin(); it != j.end(); ++it) v.members().emplace_back(it.key(), fromJson(*it));
      return v;
    }
    default: return Value();
  }
}
}  // namespace

Value parseJson(const std::string& text) {
  // The library parses without recursing; the depth is checked as it goes, so
  // that fromJson (which recurses once per level) only sees bounded trees.
  auto limit = [](int depth, nlohmann::ordered_json::parse_event_t event,
                  nlohmann::ordered_json&) {
    if ((event == nlohmann::ordered_json::parse_event_t::object_start ||
         event == nlohmann::ordered_json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      throw std::runtime_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return true;
  };
  try {
    return fromJson(nlohmann::ordered_json::parse(text, limit));
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace sd
