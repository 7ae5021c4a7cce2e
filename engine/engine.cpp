#include "engine/engine.h"

#include <cstdio>

#include "engine/store/memory_store.h"

namespace sd {

Engine* Engine::current_ = nullptr;

Engine::Engine(EngineConfig config) : config_(std::move(config)), scenes_(*this) {
  if (current_)
    std::fprintf(stderr, "stuntdrive: a second engine replaces the live one\n");
  current_ = this;
  events_.setClock(&clock_);
  random_.seed(config_.seed);
  setStore(config_.store ? std::move(config_.store) : std::make_unique<MemoryStore>());
}

Engine::~Engine() {
  world_.clear(false);
  scheduler_.clear();
  physics_ = nullptr;
  services_.clear();
  if (current_ == this) current_ = nullptr;
}

void Engine::setStore(std::unique_ptr<Store> s) {
  store_ = std::move(s);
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
  events_.emit("timescale", {{"value", static_cast<double>(clock_.timeScale())}});
}

void Engine::tick(double realDt) {
  for (auto& h : startHooks_) h();
  int steps = clock_.beginFrame(appPaused_ ? 0.0 : realDt);
  scheduler_.setNow(clock_.time(), clock_.realTime(), clock_.frameCount());
  world_.flushStarts();
  for (int i = 0; i < steps; ++i) {
    clock_.setInPhysicsStep(true);
    world_.runPhysicsStep();
    if (physics_) physics_->step(clock_.fixedDeltaTime());
    clock_.setInPhysicsStep(false);
    world_.flushStarts();
  }
  world_.runFrame();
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

void Engine::run(double seconds, double dt) {
  double end = clock_.realTime() + seconds - 1e-9;
  while (clock_.realTime() < end && !quitRequested_) tick(dt);
}

void Engine::setAppPaused(bool paused) {
  if (paused == appPaused_) return;
  appPaused_ = paused;
  clock_.resetAccumulator();
  world_.broadcastAppPause(paused);
}

void Engine::openUrl(const std::string& url) {
  events_.emit("url", {{"url", url}});
  if (urlOpener_) urlOpener_(url);
}

void logInfo(std::string_view text) {
  if (Engine* e = Engine::current()) e->events().info(text);
}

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
