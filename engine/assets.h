// Named assets (materials, audio clips, meshes, textures) shared by scenes.
//
// Each asset type has a provider that makes an asset from its name (the audio
// module synthesises clips, the material table reads content/materials.json, ...).
// Providers are code, registered once for the program at start-up; the assets
// they make are cached per engine (a service), so each engine has the assets of
// its own content folder. Assets live for the whole run; scene fields hold them
// as std::shared_ptr.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace sd {

class Engine;

class Assets {
 public:
  explicit Assets(Engine&) {}
  // The current engine's assets.
  static Assets& get();

  // Installs the provider of T for the whole program (at start-up, before any
  // engine asks for a T).
  template <class T>
  static void setProvider(std::function<std::shared_ptr<T>(const std::string& name)> provider) {
    providers()[typeid(T)] = [p = std::move(provider)](const std::string& n) -> std::shared_ptr<void> {
      return p(n);
    };
  }
  // The asset `name` of type T, made by the provider on first use. Throws
  // std::runtime_error naming the asset when there is no provider or no such asset.
  template <class T>
  std::shared_ptr<T> find(const std::string& name) {
    return std::static_pointer_cast<T>(findRaw(typeid(T), name));
  }
  template <class T>
  void put(const std::string& name, std::shared_ptr<T> asset) {
    cache_[typeid(T)][name] = std::move(asset);
  }
  // Forgets the assets of type T nothing else holds (the scenes that used them
  // are gone), those `which` picks when given; one asked for again is made again.
  template <class T>
  void dropUnused(const std::function<bool(const T&)>& which = nullptr) {
    auto it = cache_.find(typeid(T));
    if (it == cache_.end()) return;
    std::erase_if(it->second, [&](const auto& entry) {
      return entry.second.use_count() == 1 && (!which || which(*static_cast<const T*>(entry.second.get())));
    });
  }
  template <class T>
  bool has(const std::string& name) {
    try {
      find<T>(name);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  using Provider = std::function<std::shared_ptr<void>(const std::string&)>;
  static std::unordered_map<std::type_index, Provider>& providers();
  std::shared_ptr<void> findRaw(std::type_index t, const std::string& name);
  std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<void>>> cache_;
};

}  // namespace sd
