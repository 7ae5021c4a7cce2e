// Routines: cooperative timed sequences written as C++20 coroutines.
//
//   Routine Countdown::run() {
//     beep();
//     co_await seconds(1);      // game time: follows the time scale, stops at 0
//     co_await realSeconds(2);  // real time: ignores the time scale
//     co_await nextFrame();
//   }
//   startRoutine(run());
//
// A routine belongs to the component that started it and ends when that component
// is disabled, its object deactivated, or it is destroyed. Its wake-ups go through
// the engine's one time-ordered queue (see scheduler.h), shared with delayed calls.
#pragma once

#include <coroutine>
#include <cstdint>

namespace sd {

class Routine {
 public:
  struct promise_type {
    uint64_t id = 0;  // set by the scheduler when the routine is started
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine frame to the caller (the scheduler), which then owns it.
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

// Identifies a started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

enum class TimeBase { Game, Real, Frame };

struct WaitAwaiter {
  TimeBase base;
  double amount;  // seconds for Game/Real, frames for Frame
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits `s` seconds of game time (scaled; never ends while the time scale is 0).
inline WaitAwaiter seconds(double s) { return {TimeBase::Game, s}; }
// Waits `s` seconds of real time, whatever the time scale.
inline WaitAwaiter realSeconds(double s) { return {TimeBase::Real, s}; }
// Resumes in the next frame, after that frame's onFrame pass.
inline WaitAwaiter nextFrame() { return {TimeBase::Frame, 1}; }

}  // namespace sd
