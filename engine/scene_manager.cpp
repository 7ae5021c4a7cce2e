/*
 * Loads scenes by name and switches the world to them, either at once or over three update calls:
 * parse, build under a staging root, switch. Both routes end in switchTo, which clears the old
 * scene only after the new one is built, so a scene that cannot be read or built leaves the
 * current one in place. loadAsync just records the request in pending_; update does the work and
 * reports through the LoadOperation shared with the caller.
 */
#include "engine/scene_manager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"

namespace sd {

struct SceneManager::Pending {
  std::shared_ptr<LoadOperation> op;
  // 0 parses, 1 builds, 2 switches; staging is null until the build begins.
  int phase = 0;
  Value parsed;
  GameObject* staging = nullptr;
};

namespace {
std::filesystem::path scenePath(const Engine& e, const std::string& name) {
  return e.contentDir() / "scenes" / (name + ".json");
}

bool validName(const std::string& name) {
  // Scene names are plain identifiers: never a path outside content/scenes.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    // The cast is needed because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw LoadError("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GameObject& makeStaging(World& w) {
  GameObject& s = w.create("__staging__", nullptr, false);
  // Without this flag, the clear in switchTo would destroy the new objects along with the old
  // scene.
  s.setSurvivesLoadFlag();
  s.setStagingRoot();
  return s;
}
}  // namespace

bool SceneManager::exists(const std::string& name) const {
  return validName(name) && std::filesystem::exists(scenePath(engine_, name));
}

std::vector<std::string> SceneManager::sceneNames() const {
  std::vector<std::string> out;
  // With an error code, a missing scenes directory gives an empty list instead of an exception.
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(engine_.contentDir() / "scenes", ec))
    if (entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<LoadOperation> SceneManager::loadAsync(const std::string& name) {
  if (!exists(name)) {
    logError("no scene named '" + name + "'");
    return nullptr;
  }
  if (pending_) {
    // Asking again for the scene being loaded returns the same operation; another name is refused
    // until this load ends.
    if (pending_->op->sceneName == name) return pending_->op;
    logError("scene '" + name + "' not loaded: '" + pending_->op->sceneName + "' is loading");
    return nullptr;
  }
  pending_ = std::make_shared<Pending>();
  pending_->op = std::make_shared<LoadOperation>();
  pending_->op->sceneName = name;
  return pending_->op;
}

void SceneManager::update() {
  if (!pending_) return;
  // Keeps the operation and the staging pointer usable after pending_ is reset below.
  std::shared_ptr<Pending> p = pending_;
  LoadOperation& op = *p->op;
  const std::string file = "scenes/" + op.sceneName + ".json";
  try {
    if (p->phase == 0) {
      try {
        p->parsed = parseJson(readText(scenePath(engine_, op.sceneName)));
      } catch (const LoadError&) {
        throw;
      } catch (const std::exception& e) {
        throw LoadError(file + ": " + e.what());
      }
      op.progress = 0.45f;
      p->phase = 1;
      return;
    }
    if (p->phase == 1) {
      p->staging = &makeStaging(engine_.world());
      SceneLoader(engine_.world(), engine_.contentDir()).build(p->parsed, file, *p->staging);
      op.progress = 0.9f;
      p->phase = 2;
      return;
    }
    GameObject* staging = p->staging;
    // Reset before the switch, so code that runs during it no longer sees a load in progress and
    // can request another.
    pending_.reset();
    switchTo(*staging, op.sceneName);
    op.progress = 1.0f;
    op.done = true;
  } catch (const std::exception& e) {
    if (p->staging) engine_.world().destroyImmediate(*p->staging);
    op.failed = true;
    op.error = e.what();
    pending_.reset();
    logError(std::string("scene load failed: ") + e.what());
  }
}

void SceneManager::switchTo(GameObject& staging, const std::string& name) {
  World& w = engine_.world();
  w.clear(/*keepSurvivors=*/true);
  engine_.scheduler().setNow(engine_.clock().time(), engine_.clock().realTime(),
                             engine_.clock().frameCount());
  // Set before the new objects are adopted, so code that runs on their activation reads the new
  // scene's name.
  active_ = name;
  ++switches_;
  w.adoptStaged(staging);
  // The children have been adopted by now; this removes the leftover root.
  w.destroyImmediate(staging);
  engine_.events().emit("scene", {{"name", name}});
}

void SceneManager::loadNow(const std::string& name) {
  if (!exists(name)) throw LoadError("no scene named '" + name + "'");
  loadFromText(readText(scenePath(engine_, name)), name);
}

void SceneManager::loadFromText(const std::string& text, const std::string& sceneName) {
  Engine::Use use(engine_);  // the scene's set-up runs in its own engine
  Value v;
  try {
    v = parseJson(text);
  } catch (const std::exception& e) {
    throw LoadError("scenes/" + sceneName + ".json: " + e.what());
  }
  GameObject& staging = makeStaging(engine_.world());
  try {
    SceneLoader(engine_.world(), engine_.contentDir())
        .build(v, "scenes/" + sceneName + ".json", staging);
  } catch (...) {
    // A failed build removes the children but leaves the staging root to its caller.
    engine_.world().destroyImmediate(staging);
    throw;
  }
  switchTo(staging, sceneName);
}

}  // namespace sd
