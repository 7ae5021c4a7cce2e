/*
 * Turns parsed scene JSON into objects and components under a staging root, in two passes. The
 * first walks the objects depth first, expands prefabs from a per-build cache and reads component
 * fields; references met on the way are queued through deferRef. The second looks up the queued
 * paths once the objects exist, so a reference may point at something later in the file. The
 * builder keeps the current file, object, component and field as members, and errors take their
 * prefix from them. A failure in either pass removes what was built, and survivors are marked only
 * after both succeed.
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include "engine/registry.h"
#include "engine/world.h"

namespace sd {

namespace {

struct Deferred {
  std::string path;
  // Null for a reference read at scene level; "./" then starts at the staging root.
  GameObject* scope;
  std::string where;
  std::function<void(GameObject*)> apply;
};

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw LoadError("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

glm::vec3 readVec3(const Value& v, const char* what) {
  // Only scale takes a single number: 2 becomes {2, 2, 2}, while a lone number for position or
  // rotation is an error.
  if (v.isNumber() && std::string(what) == "scale") {
    float s = static_cast<float>(v.asNumber());
    return {s, s, s};
  }
  if (!v.isArray() || v.items().size() != 3)
    throw LoadError(std::string("'") + what + "' must be an array of three numbers");
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) {
    if (!v.items()[i].isNumber())
      throw LoadError(std::string("'") + what + "' must be an array of three numbers");
    out[i] = static_cast<float>(v.items()[i].asNumber());
  }
  return out;
}

class Builder : public LoadContext {
 public:
  Builder(World& w, const std::filesystem::path& content, std::string file, GameObject& staging)
      : world_(w), content_(content), file_(std::move(file)), staging_(staging) {}

  void deferRef(const std::string& path, std::function<void(GameObject*)> apply) override {
    // where() is evaluated now, while the component and field are still current; by the time the
    // path is resolved they have been cleared.
    deferred_.push_back({path, scope_, where(), std::move(apply)});
  }

  void buildAll(const Value& scene) {
    const Value* objs = scene.get("objects");
    if (!objs || !objs->isArray()) throw LoadError(file_ + ": needs an \"objects\" array");
    for (auto& o : objs->items()) buildObject(o, staging_);
    resolve();
  }

 private:
  // Leaves out the parts that are empty, so a step that sets component_ or field_ must clear it
  // when done, or later errors would name the wrong place. A full result reads "scenes/Bad.json:
  // object 'X': component 'Probe': field 'count'".
  std::string where() const {
    std::string s = file_;
    if (!objectPath_.empty()) s += ": object '" + objectPath_ + "'";
    if (!component_.empty()) s += ": component '" + component_ + "'";
    if (!field_.empty()) s += ": field '" + field_ + "'";
    return s;
  }
  [[noreturn]] void fail(const std::string& msg) const { throw LoadError(where() + ": " + msg); }

  std::string pathOf(GameObject& o) const {
    std::string p = o.name();
    // Stops below the staging root, so a Y inside X gives "X/Y" with no trace of the staging
    // object.
    for (GameObject* q = o.parent(); q && q != &staging_; q = q->parent()) p = q->name() + "/" + p;
    return p;
  }

  // Parses each prefab file once per build. Callers hold the returned reference while nested
  // prefabs are added to the map; that works because an unordered_map keeps its elements in place
  // when it rehashes.
  const Value& prefab(const std::string& name) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    std::filesystem::path p = content_ / "prefabs" / (name + ".json");
    if (!std::filesystem::exists(p)) fail("unknown prefab '" + name + "'");
    Value v;
    try {
      v = parseJson(readFile(p));
    } catch (const std::exception& e) {
      fail("prefab '" + name + "': " + e.what());
    }
    return prefabs_.emplace(name, std::move(v)).first->second;
  }

  // Serves both new components and prefab overrides. Fields that the JSON does not list are not
  // touched, so an override keeps the prefab's other values.
  void readComponentFields(Component& c, const TypeInfo& t, const Value& desc) {
    for (auto& [key, val] : desc.members()) {
      if (key == "type") continue;
      field_ = key;
      // Handled before the type's own field table, so a field registered under this name would not
      // be reached.
      if (key == "enabled") {
        if (!val.isBool()) fail("expected boolean");
        c.setEnabled(val.asBool());
        field_.clear();
        continue;
      }
      const FieldInfo* f = t.field(key);
      if (!f) fail("unknown field");
      try {
        f->read(c, val, *this);
      } catch (const LoadError& e) {
        // A field reader's message says only what is wrong with the value; fail puts the location
        // in front of it.
        fail(e.what());
      }
      field_.clear();
    }
  }

  void addComponent(GameObject& o, const Value& desc) {
    if (!desc.isObject()) fail("a component must be an object with a \"type\"");
    const Value* type = desc.get("type");
    if (!type || !type->isString()) fail("a component needs a string \"type\"");
    component_ = type->asString();
    const TypeInfo* t = Registry::get().find(type->asString());
    if (!t) fail("unknown component type");
    // Attached first and filled afterwards, so fields absent from the JSON keep the values that
    // create() gave them.
    Component& c = o.attach(t->create(), t->type);
    readComponentFields(c, *t, desc);
    component_.clear();
  }

  // An absent key leaves its part of the transform alone: an instance that gives only a position
  // keeps the prefab's rotation and scale.
  void applyTransformKeys(GameObject& o, const Value& v) {
    if (const Value* p = v.get("position")) o.transform().setLocalPosition(readVec3(*p, "position"));
    if (const Value* r = v.get("rotation"))
      o.transform().setLocalEulerAngles(readVec3(*r, "rotation"));
    if (const Value* s = v.get("scale")) o.transform().setLocalScale(readVec3(*s, "scale"));
  }

  // Runs once for a plain object, and again for the keys of a prefab instance or an override,
  // whose values replace the earlier ones.
  void applyCommonKeys(GameObject& o, const Value& v) {
    if (const Value* n = v.get("name")) {
      if (!n->isString()) fail("'name' must be a string");
      o.setName(n->asString());
    }
    if (const Value* t = v.get("tag")) {
      if (!t->isString()) fail("'tag' must be a string");
      o.setTag(t->asString());
    }
    if (const Value* a = v.get("active")) {
      if (!a->isBool()) fail("'active' must be a boolean");
      o.setActive(a->asBool());
    }
    if (const Value* s = v.get("survive")) {
      if (!s->isBool()) fail("'survive' must be a boolean");
      // Only noted here; SceneLoader::build sets the flag once the whole scene has loaded.
      if (s->asBool()) survivors_.push_back(&o);
    }
    try {
      applyTransformKeys(o, v);
    } catch (const LoadError& e) {
      fail(e.what());
    }
  }

  void checkKeys(const Value& v, std::initializer_list<const char*> allowed) {
    for (auto& [k, _] : v.members()) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || k == a;
      if (!ok) fail("unknown key '" + k + "'");
    }
  }

  // Builds a plain object or a prefab instance. For an instance the order matters: the prefab's
  // content, the instance's own keys, its overrides, then its extra components and children.
  // Overrides therefore reach what the prefab made, not what the instance adds.
  GameObject& buildObject(const Value& v, GameObject& parent) {
    if (!v.isObject()) fail("an object must be a JSON object");
    std::string savedPath = objectPath_;
    const Value* prefabName = v.get("prefab");
    GameObject* obj = nullptr;
    if (prefabName) {
      checkKeys(v, {"prefab", "name", "tag", "active", "survive", "position", "rotation", "scale",
                    "set", "components", "children"});
      if (!prefabName->isString()) fail("'prefab' must be a string");
      const std::string& name = prefabName->asString();
      // A prefab that includes itself, directly or through others, never ends.
      if (std::find(prefabChain_.begin(), prefabChain_.end(), name) != prefabChain_.end()) {
        std::string chain;
        for (const std::string& p : prefabChain_) chain += p + " -> ";
        fail("prefab include cycle: " + chain + name);
      }
      const Value& pv = prefab(name);
      prefabChain_.push_back(name);
      std::string savedFile = file_;
      GameObject* savedScope = scope_;
      // Errors raised while the prefab is built name the prefab and not the file that uses it.
      file_ = "prefab " + prefabName->asString();
      scope_ = nullptr;  // set to the instance root once it exists
      obj = &buildPlain(pv, parent, /*isPrefabRoot=*/true);
      prefabChain_.pop_back();
      file_ = savedFile;
      // Restored before the instance's own keys are read, so "./" in its "set" or "components"
      // starts from the surrounding scope and not from this instance.
      scope_ = savedScope;
      objectPath_ = pathOf(*obj);
      applyCommonKeys(*obj, v);
      // Taken again because the instance may have renamed the root, for example from "Pickup" to
      // "Star1".
      objectPath_ = pathOf(*obj);
      if (const Value* set = v.get("set")) applyOverrides(*obj, *set);
      if (const Value* comps = v.get("components")) {
        if (!comps->isArray()) fail("'components' must be an array");
        for (auto& c : comps->items()) addComponent(*obj, c);
      }
      if (const Value* kids = v.get("children")) {
        if (!kids->isArray()) fail("'children' must be an array");
        for (auto& k : kids->items()) buildObject(k, *obj);
      }
    } else {
      obj = &buildPlain(v, parent, false);
    }
    // The parent may go on reading after this child, and its errors need its own path.
    objectPath_ = savedPath;
    return *obj;
  }

  GameObject& buildPlain(const Value& v, GameObject& parent, bool isPrefabRoot) {
    if (!v.isObject()) fail("an object must be a JSON object");
    // A prefab file may itself hold an instance of another prefab; going back through buildObject
    // gives it the same include-cycle check.
    if (v.get("prefab")) return buildObject(v, parent);
    checkKeys(v, {"name", "tag", "active", "survive", "position", "rotation", "scale",
                  "components", "children"});
    const Value* n = v.get("name");
    std::string name = n && n->isString() ? n->asString() : "";
    if (name.empty()) fail("an object needs a non-empty \"name\"");
    // lookup splits paths at '/', so a name containing one could not be matched by any segment.
    if (name.find('/') != std::string::npos) fail("object names cannot contain '/'");
    GameObject& o = world_.create(name, &parent, true);
    // Must come before the components are read, since their references capture the scope.
    if (isPrefabRoot) scope_ = &o;
    objectPath_ = pathOf(o);
    applyCommonKeys(o, v);
    if (const Value* comps = v.get("components")) {
      if (!comps->isArray()) fail("'components' must be an array");
      for (auto& c : comps->items()) addComponent(o, c);
    }
    if (const Value* kids = v.get("children")) {
      if (!kids->isArray()) fail("'children' must be an array");
      for (auto& k : kids->items()) buildObject(k, o);
    }
    return o;
  }

  void applyOverrides(GameObject& root, const Value& set) {
    if (!set.isObject()) fail("'set' must be an object of paths");
    for (auto& [path, desc] : set.members()) {
      // Paths are matched against current names in file order: once an override renames an object,
      // later paths have to use the new name.
      GameObject* target = lookup(root, path == "." ? "" : path);
      if (!target) fail("'set': no object at '" + path + "' in the prefab");
      std::string saved = objectPath_;
      objectPath_ = pathOf(*target);
      if (!desc.isObject()) fail("an override must be an object");
      for (auto& [key, val] : desc.members()) {
        // Skipped here and applied by applyCommonKeys below; a key outside this list is taken as a
        // component type.
        if (key == "name" || key == "tag" || key == "active" || key == "position" ||
            key == "rotation" || key == "scale")
          continue;
        const TypeInfo* t = Registry::get().find(key);
        if (!t) fail("unknown component type '" + key + "' in an override");
        Component* c = nullptr;
        // With several components of the same type, the first one takes the override.
        for (auto& comp : target->components())
          if (comp->typeName() == key) {
            c = comp.get();
            break;
          }
        component_ = key;
        if (!c) fail("the prefab object has no such component to override");
        if (!val.isObject()) fail("expected an object of fields");
        readComponentFields(*c, *t, val);
        component_.clear();
      }
      applyCommonKeys(*target, desc);
      objectPath_ = saved;
    }
  }

  // Walks `path` below `base`; fails on an ambiguous name.
  GameObject* lookup(GameObject& base, std::string_view path) {
    GameObject* cur = &base;
    while (!path.empty()) {
      size_t slash = path.find('/');
      std::string_view seg = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      // Ignores empty and "." segments, so a path made only of those returns the base itself.
      if (seg.empty() || seg == ".") continue;
      GameObject* next = nullptr;
      for (GameObject* c : cur->children())
        if (c->name() == seg) {
          // Two matches are an error even when only one of them contains the rest of the path.
          if (next) throw LoadError("path is ambiguous: two objects named '" + std::string(seg) + "'");
          next = c;
        }
      if (!next) return nullptr;
      cur = next;
    }
    return cur;
  }

  void resolve() {
    for (Deferred& d : deferred_) {
      GameObject* target = nullptr;
      try {
        if (d.path == "." || d.path.rfind("./", 0) == 0) {
          // Dropping the dot turns "./Glow" into "/Glow" and "." into an empty path; lookup then
          // starts at the scope and skips the empty segment.
          target = lookup(d.scope ? *d.scope : staging_, d.path.substr(1));
        } else {
          // The new scene is searched first, so its objects win over world objects with the same
          // path.
          target = lookup(staging_, d.path);
          if (!target) target = world_.findByPath(d.path);  // objects that survived a load
          // An empty path ends at the staging root, which is not a scene object, so it counts as
          // not found.
          if (target == &staging_) target = nullptr;
        }
        if (!target) throw LoadError("no object at path '" + d.path + "'");
        d.apply(target);
      } catch (const LoadError& e) {
        throw LoadError(d.where + ": " + e.what());
      }
    }
  }

 public:
  std::vector<GameObject*> survivors_;

 private:
  // The builder lives only inside SceneLoader::build, so the objects it refers to outlive it.
  World& world_;
  const std::filesystem::path& content_;
  std::string file_;
  GameObject& staging_;
  GameObject* scope_ = nullptr;
  std::string objectPath_, component_, field_;
  std::vector<Deferred> deferred_;
  std::unordered_map<std::string, Value> prefabs_;
  std::vector<std::string> prefabChain_;  // prefabs being built, outermost first
};

}  // namespace

void SceneLoader::build(const Value& scene, const std::string& fileLabel,
                        GameObject& stagingRoot) {
  Builder b(world_, contentDir_, fileLabel, stagingRoot);
  try {
    b.buildAll(scene);
  } catch (...) {
    // A copy, because the root's own list changes as its children are destroyed.
    std::vector<GameObject*> kids = stagingRoot.children();
    for (GameObject* k : kids) world_.destroyImmediate(*k);
    throw;
  }
  for (GameObject* s : b.survivors_) s->setSurvivesLoadFlag();
}

}  // namespace sd
