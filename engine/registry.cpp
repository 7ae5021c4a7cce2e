/*
 * Keeps one description per component type, indexed by name and by C++ type, and uses it to bind
 * and call methods named in data. Registration fills both indexes. Loading a binding stores its
 * method and argument at once, then finds the target component in a deferred step. Calling the
 * binding later goes through the type index to the registered method. Bad data is reported by
 * throwing LoadError, which only the final binding call turns into a log line.
 */
#include "engine/registry.h"

#include <algorithm>

#include "engine/engine.h"

namespace sd {

namespace detail {
void wrongType(const Value& v, const char* expected) {
  throw LoadError(std::string("expected ") + expected + ", got " + Value::kindName(v.kind()) +
                  " " + v.dump());
}
void outOfRange(double d, const std::string& range) {
  char buf[32];
  // A huge number is shown short ("1e+20"), not with its hundreds of digits.
  std::snprintf(buf, sizeof buf, "%.6g", d);
  throw LoadError(std::string(buf) + " is out of range (" + range + ")");
}
}  // namespace detail

// Linear search; the result points into the vector, so it holds only while no field is added.
const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Built on first use, so static registrations in different source files can run in any order.
Registry& Registry::get() {
  static Registry r;
  return r;
}

// Takes ownership of the description. Both lookups come before either index is written, so a
// refusal leaves no half-made entry.
bool Registry::addInfo(std::unique_ptr<TypeInfo> info) {
  // A second registration is refused whole: the first one's TypeInfo stays
  // valid, with both of its indexes pointing at it.
  if (auto it = byName_.find(info->name); it != byName_.end()) {
    logError("component registry: the name '" + info->name +
             "' is registered twice; the second registration is refused");
    return false;
  }
  if (auto it = byType_.find(info->type); it != byType_.end()) {
    logError("component registry: '" + info->name + "' names a type already registered as '" +
             it->second->name + "'; the second registration is refused");
    return false;
  }
  // The raw pointer is taken first because the move below empties `info`; the TypeInfo itself
  // stays at the same address.
  TypeInfo* p = info.get();
  byType_[p->type] = p;
  byName_[p->name] = std::move(info);
  return true;
}

const TypeInfo* Registry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : byName_) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

void Registry::call(Component& c, const std::string& name, const Value* arg) {
  // typeid gives the object's dynamic type, so a derived component needs its own registration; its
  // base's is not used.
  const TypeInfo* t = Registry::get().find(typeid(c));
  if (!t) throw LoadError("component type is not registered");
  const MethodInfo* m = t->method(name);
  if (!m) throw LoadError(t->name + " has no method '" + name + "'");
  m->call(c, arg);
}

void FieldCodec<Callback>::read(Callback& out, const Value& v, LoadContext& ctx) {
  if (!v.isObject()) detail::wrongType(v, "object {target, component, method[, arg]}");
  const Value* target = v.get("target");
  const Value* comp = v.get("component");
  const Value* method = v.get("method");
  if (!target || !target->isString() || !comp || !comp->isString() || !method ||
      !method->isString())
    throw LoadError("a binding needs string 'target', 'component' and 'method'");
  out.method = method->asString();
  if (const Value* a = v.get("arg")) out.arg = *a;
  std::string typeName = comp->asString();
  std::string methodName = out.method;
  std::string path = target->asString();
  // The lambda holds `out` by reference, so the Callback must stay at its address until the loader
  // runs it. The vector codec resizes before reading its items for that to hold.
  ctx.deferRef(path, [&out, typeName, methodName, path](GameObject* o) {
    const TypeInfo* t = Registry::get().find(typeName);
    if (!t) throw LoadError("binding: unknown component type '" + typeName + "'");
    // Checked while loading, so a misspelt method fails there and not when the binding is first
    // called.
    if (!t->method(methodName))
      throw LoadError("binding: " + typeName + " has no method '" + methodName + "'");
    // The first component with exactly this type name wins when the object has several.
    for (auto& c : o->components())
      if (c->typeName() == typeName) {
        out.target = c.get();
        return;
      }
    throw LoadError("binding: object '" + path + "' has no " + typeName);
  });
}

bool Callback::call() const {
  Component* c = target.get();
  if (!c) {
    logError("binding to " + method + ": target is gone");
    return false;
  }
  try {
    // A missing argument goes on as null, which an int method receives as 0 and a string method as
    // empty text. Only LoadError is caught; other exceptions from the method reach the caller.
    Registry::call(*c, method, arg ? &*arg : nullptr);
  } catch (const LoadError& e) {
    logError(std::string("binding: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace sd
