/*
 * Ties clock, events, store, world, scheduler, physics and scenes into one engine and drives them
 * frame by frame. A tick asks the clock how many fixed steps are due and runs those first, then
 * the frame update, due scheduler work, late update, destruction and scene update. The free log
 * and event functions at the end reach an engine only through the current-engine pointer, which
 * the constructor sets and the destructor restores.
 */
#include "engine/engine.h"

#include <cctype>
#include <cstdio>

#include "engine/instance.h"
#include "engine/store/memory_store.h"

namespace sd {

Engine* Engine::current_ = nullptr;

Engine::Engine(EngineConfig config) : config_(std::move(config)), scenes_(*this) {
  current_ = this;
  events_.setClock(&clock_);
  random_.seed(config_.seed);
  setStore(config_.store ? std::move(config_.store) : std::make_unique<MemoryStore>());
}

Engine::~Engine() {
  // The teardown runs game code (onDisable, onDestroy): it runs in this engine.
  Engine* previous = current_ == this ? nullptr : current_;
  current_ = this;
  world_.clear(false);
  scheduler_.clear();
  physics_ = nullptr;
  // Services go in reverse registration order, after the world, so component teardown above can
  // still use them and later services go before earlier ones.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  services_.clear();
  instances_.clear();
  current_ = previous;
}

void Engine::setStore(std::unique_ptr<Store> s) {
  store_ = std::move(s);
  // Each new store needs its own observer. A value that is not an int32_t must be a string, or
  // std::get throws.
  store_->setWriteObserver([this](const std::string& key, const StoreValue& v) {
    if (auto* i = std::get_if<int32_t>(&v))
      events_.emit("store", {{"key", key}, {"value", *i}});
    else
      events_.emit("store", {{"key", key}, {"value", std::get<std::string>(v)}});
  });
}

void Engine::setTimeScale(float s) {
  if (s == clock_.timeScale()) return;
  clock_.setTimeScale(s);
  markVisibleChange();
  // Reads the scale back from the clock, which clamps it: asking for -1 at scale 1 reports 0.
  events_.emit("timescale", {{"value", static_cast<double>(clock_.timeScale())}});
}

void Engine::tick(double realDt) {
  Use use(*this);
  for (auto& h : startHooks_) h();
  int steps = clock_.beginFrame(realDt, appPaused_);
  scheduler_.setNow(clock_.time(), clock_.realTime(), clock_.frameCount());
  world_.flushStarts();
  for (int i = 0; i < steps; ++i) {
    // While this flag is set, deltaTime() returns the fixed step. It is off again before
    // flushStarts, so starting components see the frame's delta.
    clock_.setInPhysicsStep(true);
    world_.runPhysicsStep();
    if (physics_) physics_->step(clock_.fixedDeltaTime());
    clock_.setInPhysicsStep(false);
    world_.flushStarts();
  }
  world_.runFrame();
  // Passes the span since the previous tick in both game and real time. The last values may move
  // on only after this call, or the span would be empty.
  scheduler_.runDue(lastGame_, clock_.time(), lastReal_, clock_.realTime(), clock_.frameCount());
  lastGame_ = clock_.time();
  lastReal_ = clock_.realTime();
  world_.flushStarts();
  world_.runLateFrame();
  world_.flushDestroyed();
  scenes_.update();
  for (auto& h : endHooks_) h();
  input_.endFrame();
}

uint64_t Engine::visibleStamp() {
  Use use(*this);
  for (auto& probe : visibleProbes_) probe();
  return visibleMarks_ + world_.latestTransformStamp();
}

void Engine::run(double seconds, double dt) {
  // The small margin absorbs rounding: from 0, ten ticks of 0.1 sum to just under 1.0, and without
  // it run(1.0, 0.1) would tick an eleventh time.
  double end = clock_.realTime() + seconds - 1e-9;
  while (clock_.realTime() < end && !quitRequested_) tick(dt);
}

void Engine::setAppPaused(bool paused) {
  if (paused == appPaused_) return;
  Use use(*this);
  appPaused_ = paused;
  clock_.resetAccumulator();
  events_.emit("app", {{"state", paused ? "background" : "foreground"}});
  world_.broadcastAppPause(paused);
}

void Engine::quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  events_.emit("app", {{"state", "quit"}});
}

bool Engine::urlAllowed(std::string_view url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;  // a scheme and nothing after it
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://") && !startsWith(kStoreScheme)) return false;
  // One address, nothing the opener could read as more: no spaces or control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

void Engine::openUrl(const std::string& url) {
  if (!urlAllowed(url)) {
    events_.error("refused to open the address \"" + url +
                  "\": only http, https and " + std::string(kStoreScheme) + " addresses are opened");
    return;
  }
  // Emitted even when no opener is set.
  events_.emit("url", {{"url", url}});
  if (urlOpener_) urlOpener_(url);
}

namespace detail {
void logDuplicateInstance(const Component& holder, const Component& other, bool replaced) {
  const std::string& name = other.typeName().empty() ? holder.typeName() : other.typeName();
  logInfo(name + (replaced ? ": a second live instance replaces the first one ('"
                           : ": a second live instance is not registered, the first one stays ('") +
          holder.gameObject().name() + "', then '" + other.gameObject().name() + "')");
}
}  // namespace detail

void logInfo(std::string_view text) {
  if (Engine* e = Engine::current()) e->events().info(text);
}

// Without a current engine, errors still reach stderr, while logInfo and emitEvent drop theirs.
void logError(std::string_view text) {
  if (Engine* e = Engine::current())
    e->events().error(text);
  else
    std::fprintf(stderr, "stuntdrive: %.*s\n", static_cast<int>(text.size()), text.data());
}

void emitEvent(std::string_view type, std::initializer_list<EventField> fields) {
  if (Engine* e = Engine::current()) e->events().emit(type, fields);
}

}  // namespace sd
