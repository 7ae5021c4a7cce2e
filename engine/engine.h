// The engine: one instance per run (or per test) holding the world, the clock,
// the queue of routines and delayed calls, scenes, input, the store, the events
// stream and the random generator, and stepping one frame at a time.
//
// Game code reaches it through sd::engine() (the current engine) or the shortcuts
// below. Several engines may live in one process (tests, tools): the current one
// is the engine whose frame, load or teardown is running (an engine is current
// from its construction until another one is made current; Engine::Use makes one
// current for a scope).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/clock.h"
#include "engine/content_dir.h"
#include "engine/handle.h"
#include "engine/event_log.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/world.h"
#include "engine/store/store.h"

namespace sd {

// The physics world, seen from the frame loop (implemented in engine/physics).
class PhysicsStepper {
 public:
  virtual ~PhysicsStepper() = default;
  // Steps the simulation by `dt` and dispatches the contact events it buffered.
  virtual void step(float dt) = 0;
  // Dynamic bodies still moving (not asleep): the scene is in motion.
  virtual int awakeBodies() const { return 0; }
};

struct EngineConfig {
  std::filesystem::path contentDir = defaultContentDir();
  std::filesystem::path dataDir;      // where the store and logs live ("" = none)
  std::unique_ptr<Store> store;       // defaults to a MemoryStore
  uint64_t seed = 1;
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current() { return current_; }
  // Makes this engine the current one (until another is).
  void makeCurrent() { current_ = this; }
  // Makes `e` current for the scope and restores the previous one after.
  class Use {
   public:
    explicit Use(Engine& e) : previous_(current_) { current_ = &e; }
    ~Use() { current_ = previous_; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Engine* previous_;
  };

  // Runs one frame that took `realDt` seconds of real time. Order (README.md):
  // frame-start hooks, start flush, due physics steps (onPhysicsStep for all,
  // world step, contact events), onFrame, due delayed calls and routines,
  // onLateFrame, destruction flush, scene switch, frame-end hooks, input edges.
  void tick(double realDt);
  // Runs frames of `dt` until `seconds` of real time have passed.
  void run(double seconds, double dt = 1.0 / 60.0);
  // The application went to the background (true: minimised, focus lost) or
  // came back (false). Game time stands still in the background while real time
  // goes on; components hear it through onAppPause and the events stream gets
  // {"type":"app","state":"background"|"foreground"}.
  void setAppPaused(bool paused);

  void setTimeScale(float s);

  // Whether anything a player can see may have changed, for the window to decide
  // whether a frame is worth drawing. The stamp changes whenever a transform is
  // created, moved or re-parented, an object is shown or hidden, a component is
  // enabled or disabled, the time scale changes, or the UI's layout or graphics
  // change (the UI system looks when asked); so new components that move things
  // are seen with no extra work. Components whose look changes by other means
  // (waves and particles moving with game time) call markVisibleChange().
  // Looks that cost work to watch (the UI's) are taken when the stamp is asked
  // for, so a run nobody draws (headless) never pays for them.
  uint64_t visibleStamp();
  void markVisibleChange() { ++visibleMarks_; }
  // A look taken by visibleStamp() before it answers (it calls markVisibleChange
  // when what it watches changed since it last looked).
  void addVisibleProbe(std::function<void()> probe) { visibleProbes_.push_back(std::move(probe)); }

  Clock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }
  World& world() { return world_; }
  SceneManager& scenes() { return scenes_; }
  Input& input() { return input_; }
  EventLog& events() { return events_; }
  Random& random() { return random_; }
  Store& store() { return *store_; }
  void setStore(std::unique_ptr<Store> s);
  const std::filesystem::path& contentDir() const { return config_.contentDir; }
  const std::filesystem::path& dataDir() const { return config_.dataDir; }
  bool headless() const { return config_.headless; }

  // A per-engine service of type T (the physics world, the mixer, the play
  // state, ...), made on first use with T(Engine&) and destroyed with the engine,
  // after the world's objects (so components can unregister from it in
  // onDestroy), in reverse order of creation (a service may use the ones that
  // existed before it until its own end).
  template <class T>
  T& service() {
    auto it = services_.find(typeid(T));
    if (it == services_.end()) {
      it = services_.emplace(typeid(T), std::shared_ptr<void>(std::make_shared<T>(*this))).first;
      serviceOrder_.push_back(typeid(T));
    }
    return *static_cast<T*>(it->second.get());
  }
  // A weak handle to service<T>() (made if need be): it expires when the engine
  // destroys the service, so a holder that may outlive it can test it.
  template <class T>
  std::weak_ptr<T> weakService() {
    service<T>();
    return std::static_pointer_cast<T>(services_.at(typeid(T)));
  }
  template <class T>
  T* findService() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The slot of a class's live instance (engine/instance.h); null id when none.
  HandleId& instanceSlot(std::type_index type) { return instances_[type]; }
  HandleId* findInstanceSlot(std::type_index type) {
    auto it = instances_.find(type);
    return it == instances_.end() ? nullptr : &it->second;
  }

  void setPhysics(PhysicsStepper* p) { physics_ = p; }
  PhysicsStepper* physics() const { return physics_; }

  // Hooks run at the start / end of every frame (script runner, autopilot, tools).
  void addFrameStartHook(std::function<void()> fn) { startHooks_.push_back(std::move(fn)); }
  void addFrameEndHook(std::function<void()> fn) { endHooks_.push_back(std::move(fn)); }

  // Screen size in pixels (the window sets it; headless runs use 1280x720).
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  void setScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
  }
  // Whether the device has a network (for features that need one).
  bool internetReachable() const { return internet_; }
  void setInternetReachable(bool v) { internet_ = v; }
  // Asks the application to quit at the end of the frame (the window closes, the
  // store is closed after its last write, the exit code is 0). Emits
  // {"type":"app","state":"quit"} once.
  void quit();
  bool quitRequested() const { return quitRequested_; }
  // Whether the application is in the background (minimised or without focus).
  bool appPaused() const { return appPaused_; }

  // The application's own identifier (the store page is found by it) and the
  // name it shows.
  static constexpr const char* kApplicationId = "io.stuntdrive.StuntDrive";
  static constexpr const char* kProductName = "stuntdrive";
  // The address form of the desktop's software centre: kStoreScheme + the id.
  static constexpr const char* kStoreScheme = "appstream://";
  // Opens an address in the user's browser or software centre (the app layer
  // installs the opener). Only http://, https:// and kStoreScheme addresses
  // without spaces or control characters are opened; anything else is refused
  // with an error log line. An opened one emits {"type":"url","url":...}.
  void openUrl(const std::string& url);
  static bool urlAllowed(std::string_view url);
  void setUrlOpener(std::function<void(const std::string&)> fn) { urlOpener_ = std::move(fn); }

 private:
  // The one process-level pointer: which engine game code is running in (main
  // thread only, like the engines themselves).
  static Engine* current_;
  EngineConfig config_;
  Clock clock_;
  EventLog events_;
  Scheduler scheduler_;
  World world_;
  SceneManager scenes_;
  Input input_;
  Random random_;
  std::unique_ptr<Store> store_;
  PhysicsStepper* physics_ = nullptr;
  std::vector<std::function<void()>> startHooks_, endHooks_, visibleProbes_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::type_index> serviceOrder_;
  std::unordered_map<std::type_index, HandleId> instances_;
  double lastGame_ = 0, lastReal_ = 0;
  uint64_t visibleMarks_ = 0;
  int screenW_ = 1280, screenH_ = 720;
  bool internet_ = true;
  bool quitRequested_ = false;
  bool appPaused_ = false;
  std::function<void(const std::string&)> urlOpener_;
};

// The live engine. Calling game code without one is a programming error.
inline Engine& engine() { return *Engine::current(); }

// Shortcuts used all over the game code.
inline Store& store() { return engine().store(); }
inline Input& input() { return engine().input(); }
inline float deltaTime() { return engine().clock().deltaTime(); }
inline double gameTime() { return engine().clock().time(); }
void logInfo(std::string_view text);
void logError(std::string_view text);
// Emits a game event to the events stream: emitEvent("boarding", {{"phase", "Sit"}}).
void emitEvent(std::string_view type, std::initializer_list<EventField> fields);

}  // namespace sd
