/*
 * Destroys a coroutine frame together with the Routine that owns it, logs exceptions that escape a
 * coroutine's body, and passes each timed wait to the engine's scheduler.
 */
#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/engine.h"

namespace sd {

void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    logError(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    logError("routine ended by an unknown exception");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    // Emptying the source leaves one owner, so the frame is destroyed once.
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
  engine().scheduler().wait(h, base, amount);
}

}  // namespace sd
