// The engine's one time-ordered queue of delayed calls and routine wake-ups.
//
// Entries wait on game time, real time or a frame count. Each frame, after the
// onFrame pass, everything due runs in time order: entries of the two clocks are
// merged by how far into the frame's interval they fell, ties by scheduling order.
// Entries scheduled while the queue runs wait for the next frame, so a routine
// that waits 0 seconds in a loop cannot hang a frame. Everything belongs to an
// owner (a handle); when the owner dies its entries are dropped, never called.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"

namespace sd {

class Scheduler {
 public:
  using Callback = std::function<void()>;

  // Delayed call: runs `fn` when `base`'s clock reaches `due`, if `owner` still lives.
  uint64_t schedule(TimeBase base, double due, HandleId owner, Callback fn);
  // Drops every delayed call of `owner` (not its routines).
  void cancelCalls(HandleId owner);
  // Drops the delayed calls of `owner` created with `tag` (e.g. a method's name).
  void cancelCalls(HandleId owner, const void* tag);
  uint64_t scheduleTagged(TimeBase base, double due, HandleId owner, const void* tag, Callback fn);
  bool hasCalls(HandleId owner, const void* tag) const;

  // Starts a routine owned by `owner`: runs it up to its first wait, now.
  RoutineHandle start(Routine routine, HandleId owner);
  void stop(RoutineHandle h);
  void stopAll(HandleId owner);
  bool isRunning(RoutineHandle h) const { return routines_.count(h.id) != 0; }
  size_t routineCount() const { return routines_.size(); }
  size_t pendingCount() const { return game_.size() + real_.size() + frame_.size(); }
  // Something waits on game time or on frames (a countdown, a routine at work).
  bool waitsOnGameOrFrames() const { return !game_.empty() || !frame_.empty(); }
  // Something waits on frames, or on game time that comes within `seconds`.
  bool waitsWithin(double seconds) const {
    return !frame_.empty() || (!game_.empty() && game_.front().due - gameNow_ <= seconds);
  }

  // Called by an awaiter from inside a running routine.
  void wait(Routine::Handle h, TimeBase base, double amount);

  // Runs everything due. `prev*` are the clocks at the previous run.
  void runDue(double gamePrev, double gameNow, double realPrev, double realNow, uint64_t frame);

  // Current clock readings the awaiters schedule against (set by the engine).
  void setNow(double game, double real, uint64_t frame) {
    gameNow_ = game;
    realNow_ = real;
    frameNow_ = frame;
  }

  // Destroys every routine and call (scene teardown of the whole engine).
  void clear();
  ~Scheduler() { clear(); }

 private:
  struct Entry {
    double due;
    uint64_t seq;
    HandleId owner;
    uint64_t routine;  // 0 for a delayed call
    const void* tag;
    Callback fn;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  struct RoutineRec {
    Routine::Handle handle;
    HandleId owner;
  };
  std::vector<Entry>& queueFor(TimeBase base);
  void resume(uint64_t id);
  void destroyRoutine(uint64_t id);

  std::vector<Entry> game_, real_, frame_;  // binary heaps (Later)
  std::unordered_map<uint64_t, RoutineRec> routines_;
  uint64_t nextSeq_ = 1;
  uint64_t nextRoutine_ = 1;
  double gameNow_ = 0, realNow_ = 0;
  uint64_t frameNow_ = 0;
  std::vector<uint64_t> running_;  // routines executing now (a routine may start another)
  std::vector<Routine::Handle> zombies_;  // stopped while running; destroyed later
};

}  // namespace sd
