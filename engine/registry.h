// The component registry: every component type registers once, by name, its
// fields (what a scene file may set) and its public operations (what buttons,
// scripts and delayed calls may call by name).
//
//   SD_COMPONENT(UIManager) {
//     t.field("pausePanel", &UIManager::pausePanel);   // Ref<GameObject>: a path
//     t.field("coins", &UIManager::coins);             // std::vector<int>
//     t.method("onPaused", &UIManager::onPaused);      // void(), void(int), void(std::string)...
//   }
//
// Field kinds: bool, int, float, double, std::string, glm vectors (arrays),
// Ref<GameObject> / Ref<Transform> / Ref<AnyComponent> (paths), std::shared_ptr
// to an asset type (names, see assets.h), Callbacks (button bindings), scoped
// enums (the ints of their named values) and std::vector of any of these.
// Numbers are checked: an integer field refuses fractions and values outside its
// type, an enum field values without a name, a float infinities; so does an int
// or float argument of a method call.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/value.h"

namespace sd {

// A bad value in a scene file or a script; the loader adds file/object/component.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Resolves paths for reference fields while a scene (or prefab) is being built.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Queues `apply` to run once every object exists, with the object at `path`
  // (see scene_loader.h for path rules). The loader reports unknown paths.
  virtual void deferRef(const std::string& path, std::function<void(GameObject*)> apply) = 0;
};

// A method call bound in data: a button listener, a toggle handler.
struct Callback {
  Ref<Component> target;
  std::string method;
  std::optional<Value> arg;
  // Calls it; false (and an error log line) when the target is gone or the
  // method is unknown.
  bool call() const;
};
using Callbacks = std::vector<Callback>;

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Value&, LoadContext&)> read;
  // Redirects references into a copied tree (nullptr for plain values).
  std::function<void(Component&, const std::function<HandleTarget*(HandleId)>&)> remap;
};

struct MethodInfo {
  enum class Arg { None, Int, Float, Bool, String };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(Component&, const Value*)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  const FieldInfo* field(const std::string& n) const;
  const MethodInfo* method(const std::string& n) const;
};

template <class T>
struct FieldCodec;

// --- codecs -----------------------------------------------------------------

namespace detail {
[[noreturn]] void wrongType(const Value& v, const char* expected);
[[noreturn]] void outOfRange(double d, const std::string& range);

// True when V names an enumerator: a value without a name prints as a cast,
// "(Type)7", in the function's signature (GCC and Clang alike).
template <auto V>
constexpr bool namedEnumerator() {
  std::string_view f = __PRETTY_FUNCTION__;
  const size_t eq = f.rfind("= ");
  if (eq == std::string_view::npos || eq + 2 >= f.size()) return false;
  const char c = f[eq + 2];
  return c != '(' && c != '-' && (c < '0' || c > '9');
}

// Enum fields take the values -16 to 255 that have a name.
inline constexpr int kEnumScanFirst = -16;
inline constexpr int kEnumScanLast = 255;

template <class E, int... I>
constexpr std::array<bool, sizeof...(I)> namedEnumerators(std::integer_sequence<int, I...>) {
  return {namedEnumerator<static_cast<E>(I + kEnumScanFirst)>()...};
}

template <class E>
bool isEnumerator(int64_t v) {
  static_assert(!std::is_convertible_v<E, int>, "enum fields must be scoped (enum class)");
  static constexpr auto named = namedEnumerators<E>(
      std::make_integer_sequence<int, kEnumScanLast - kEnumScanFirst + 1>{});
  if (v < kEnumScanFirst || v > kEnumScanLast) return false;
  return named[static_cast<size_t>(v - kEnumScanFirst)];
}

// `d` as a T, or a LoadError: integers must be whole and within T's range, enums
// one of their named values, floating-point numbers finite and within range.
template <class T>
T checkedNumber(double d) {
  if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    const U u = checkedNumber<U>(d);
    if (!isEnumerator<T>(static_cast<int64_t>(u)))
      throw LoadError("no enum value " + std::to_string(static_cast<int64_t>(u)));
    return static_cast<T>(u);
  } else if constexpr (std::is_integral_v<T>) {
    using L = std::numeric_limits<T>;
    if (!std::isfinite(d) || std::floor(d) != d)
      throw LoadError("expected integer, got number " + Value(d).dump());
    // max() + 1 is a power of two, exact as a double even where max() is not.
    if (d < static_cast<double>(L::min()) || !(d < static_cast<double>(L::max()) + 1.0))
      outOfRange(d, std::to_string(L::min()) + " to " + std::to_string(L::max()));
    return static_cast<T>(d);
  } else {
    if (!std::isfinite(d)) throw LoadError("expected a finite number");
    if constexpr (sizeof(T) < sizeof(double)) {
      if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        outOfRange(d, "a float");
    }
    return static_cast<T>(d);
  }
}
template <class>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void read(bool& out, const Value& v, LoadContext&) {
    if (!v.isBool()) detail::wrongType(v, "boolean");
    out = v.asBool();
  }
};
template <>
struct FieldCodec<std::string> {
  static void read(std::string& out, const Value& v, LoadContext&) {
    if (!v.isString()) detail::wrongType(v, "string");
    out = v.asString();
  }
};
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>
struct FieldCodec<T> {
  static void read(T& out, const Value& v, LoadContext&) {
    if (!v.isNumber()) detail::wrongType(v, "number");
    out = detail::checkedNumber<T>(v.asNumber());
  }
};
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static void read(glm::vec<N, float, glm::defaultp>& out, const Value& v, LoadContext&) {
    if (!v.isArray() || v.items().size() != N) detail::wrongType(v, "array of numbers");
    for (int i = 0; i < N; ++i) {
      if (!v.items()[i].isNumber()) detail::wrongType(v, "array of numbers");
      out[i] = static_cast<float>(v.items()[i].asNumber());
    }
  }
};
template <class T>
struct FieldCodec<Ref<T>> {
  static void read(Ref<T>& out, const Value& v, LoadContext& ctx) {
    if (v.isNull()) {
      out = nullptr;
      return;
    }
    if (!v.isString()) detail::wrongType(v, "path string");
    ctx.deferRef(v.asString(), [&out, path = v.asString()](GameObject* o) {
      if constexpr (std::is_same_v<T, GameObject>) {
        out = o;
      } else if constexpr (std::is_same_v<T, Transform>) {
        out = &o->transform();
      } else {
        T* c = o->getComponent<T>();
        if (!c) throw LoadError("object '" + path + "' has no component of the required type");
        out = c;
      }
    });
  }
  static void remap(Ref<T>& r, const std::function<HandleTarget*(HandleId)>& map) {
    if (HandleTarget* n = map(r.id())) r = Ref<T>(static_cast<T*>(n));
  }
};
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static void read(std::shared_ptr<T>& out, const Value& v, LoadContext&) {
    if (v.isNull()) {
      out = nullptr;
      return;
    }
    if (!v.isString()) detail::wrongType(v, "asset name");
    try {
      out = Assets::get().find<T>(v.asString());
    } catch (const std::exception& e) {
      throw LoadError(e.what());
    }
  }
};
template <>
struct FieldCodec<Callback> {
  static void read(Callback& out, const Value& v, LoadContext& ctx);
  static void remap(Callback& c, const std::function<HandleTarget*(HandleId)>& map) {
    if (HandleTarget* n = map(c.target.id())) c.target = Ref<Component>(static_cast<Component*>(n));
  }
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(std::vector<T>& out, const Value& v, LoadContext& ctx) {
    if (!v.isArray()) detail::wrongType(v, "array");
    out.clear();
    out.resize(v.items().size());
    for (size_t i = 0; i < v.items().size(); ++i) {
      try {
        FieldCodec<T>::read(out[i], v.items()[i], ctx);
      } catch (const LoadError& e) {
        throw LoadError("item " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static void remap(std::vector<T>& vec, const std::function<HandleTarget*(HandleId)>& map) {
    if constexpr (requires(T & x) { FieldCodec<T>::remap(x, map); })
      for (auto& x : vec) FieldCodec<T>::remap(x, map);
  }
};

// --- registration ------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A field of T or of one of its bases.
  template <class F, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& field(const char* name, F B::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](Component& c, const Value& v, LoadContext& ctx) {
      FieldCodec<F>::read(static_cast<T&>(c).*member, v, ctx);
    };
    if constexpr (requires(F & x, const std::function<HandleTarget*(HandleId)>& m) {
                    FieldCodec<F>::remap(x, m);
                  }) {
      f.remap = [member](Component& c, const std::function<HandleTarget*(HandleId)>& m) {
        FieldCodec<F>::remap(static_cast<T&>(c).*member, m);
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& method(const char* name, void (T::*m)()) {
    return add(name, MethodInfo::Arg::None,
               [m](Component& c, const Value*) { (static_cast<T&>(c).*m)(); });
  }
  TypeBuilder& method(const char* name, void (T::*m)(int)) {
    return add(name, MethodInfo::Arg::Int, [m](Component& c, const Value* a) {
      (static_cast<T&>(c).*m)(a && a->isNumber() ? detail::checkedNumber<int>(a->asNumber()) : 0);
    });
  }
  TypeBuilder& method(const char* name, void (T::*m)(float)) {
    return add(name, MethodInfo::Arg::Float, [m](Component& c, const Value* a) {
      (static_cast<T&>(c).*m)(a && a->isNumber() ? detail::checkedNumber<float>(a->asNumber())
                                                 : 0.0f);
    });
  }
  TypeBuilder& method(const char* name, void (T::*m)(bool)) {
    return add(name, MethodInfo::Arg::Bool, [m](Component& c, const Value* a) {
      (static_cast<T&>(c).*m)(a && a->isBool() ? a->asBool() : false);
    });
  }
  TypeBuilder& method(const char* name, void (T::*m)(std::string)) {
    return add(name, MethodInfo::Arg::String, [m](Component& c, const Value* a) {
      (static_cast<T&>(c).*m)(a && a->isString() ? a->asString() : std::string());
    });
  }
  TypeBuilder& method(const char* name, void (T::*m)(const std::string&)) {
    return add(name, MethodInfo::Arg::String, [m](Component& c, const Value* a) {
      (static_cast<T&>(c).*m)(a && a->isString() ? a->asString() : std::string());
    });
  }

 private:
  TypeBuilder& add(const char* name, MethodInfo::Arg arg,
                   std::function<void(Component&, const Value*)> fn) {
    info_.methods.push_back({name, arg, std::move(fn)});
    return *this;
  }
  TypeInfo& info_;
};

class Registry {
 public:
  static Registry& get();

  // Registers T under `name`. A name or a type registered before is refused
  // (false, an error log line; the first registration stays as it was).
  template <class T>
  bool add(const char* name, void (*describe)(TypeBuilder<T>&)) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    info->create = [] {
      auto c = std::make_unique<T>();
      c->setHooks(detail::hooksOf<T>());
      return c;
    };
    if constexpr (std::is_copy_constructible_v<T>) {
      info->clone = [](const Component& c) {
        auto copy = std::make_unique<T>(static_cast<const T&>(c));
        copy->setHooks(detail::hooksOf<T>());
        return copy;
      };
    }
    TypeBuilder<T> b(*info);
    describe(b);
    return addInfo(std::move(info));
  }
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index t) const;
  std::vector<std::string> names() const;

  // Calls the registered method `name` on `c` with an optional argument. Throws
  // LoadError when the type is unregistered or has no such method.
  static void call(Component& c, const std::string& name, const Value* arg = nullptr);

 private:
  bool addInfo(std::unique_ptr<TypeInfo> info);
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace sd

// Registers component type `T` under its own name; the braces that follow are
// the body of its describe function, with `t` the TypeBuilder<T>.
#define SD_COMPONENT(T) SD_COMPONENT_NAMED(T, #T)
#define SD_COMPONENT_NAMED(T, NAME)                                                   \
  static void sdDescribe_##T(::sd::TypeBuilder<T>& t);                                \
  [[maybe_unused]] static const bool sdRegistered_##T =                               \
      ::sd::Registry::get().add<T>(NAME, &sdDescribe_##T);                            \
  static void sdDescribe_##T([[maybe_unused]] ::sd::TypeBuilder<T>& t)
