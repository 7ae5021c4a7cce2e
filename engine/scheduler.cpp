/*
 * Runs delayed calls and resumes coroutines when their time comes. Both wait as entries in one of
 * three queues: heaps for game and real time, a plain list for frames, all numbered by one
 * counter. A record in routines_ ties a routine's id to its handle; resume() runs it until it
 * suspends or ends, and wait() queues that id again. runDue() sets the clocks, moves due entries
 * out of the queues and only then runs them.
 */
#include "engine/scheduler.h"

#include <algorithm>

namespace sd {

namespace {
Scheduler::Callback noop() { return {}; }
}  // namespace

std::vector<Scheduler::Entry>& Scheduler::queueFor(TimeBase base) {
  switch (base) {
    case TimeBase::Game: return game_;
    case TimeBase::Real: return real_;
    default: return frame_;
  }
}

// `due` is an absolute reading of the chosen clock, unlike the relative amount that wait() takes.
uint64_t Scheduler::scheduleTagged(TimeBase base, double due, HandleId owner, const void* tag,
                                   Callback fn) {
  uint64_t seq = nextSeq_++;
  if (base == TimeBase::Frame) {
    frame_.push_back({due, seq, owner, 0, tag, std::move(fn)});
    return seq;
  }
  auto& q = queueFor(base);
  q.push_back({due, seq, owner, 0, tag, std::move(fn)});
  // Later puts the earliest entry at the heap's front: of dues 5 and 2, the front is 2.
  std::push_heap(q.begin(), q.end(), Later{});
  return seq;
}

uint64_t Scheduler::schedule(TimeBase base, double due, HandleId owner, Callback fn) {
  return scheduleTagged(base, due, owner, nullptr, std::move(fn));
}

void Scheduler::cancelCalls(HandleId owner) {
  for (auto* q : {&game_, &real_, &frame_}) {
    q->erase(std::remove_if(q->begin(), q->end(),
                            [&](const Entry& e) { return e.routine == 0 && e.owner == owner; }),
             q->end());
    // Erasing breaks the heap order, so it is rebuilt; frame_ is no heap and keeps its creation
    // order.
    if (q != &frame_) std::make_heap(q->begin(), q->end(), Later{});
  }
}

void Scheduler::cancelCalls(HandleId owner, const void* tag) {
  for (auto* q : {&game_, &real_, &frame_}) {
    q->erase(std::remove_if(q->begin(), q->end(),
                            [&](const Entry& e) {
                              return e.routine == 0 && e.owner == owner && e.tag == tag;
                            }),
             q->end());
    if (q != &frame_) std::make_heap(q->begin(), q->end(), Later{});
  }
}

bool Scheduler::hasCalls(HandleId owner, const void* tag) const {
  for (auto* q : {&game_, &real_, &frame_})
    for (const Entry& e : *q)
      if (e.routine == 0 && e.owner == owner && e.tag == tag) return true;
  return false;
}

RoutineHandle Scheduler::start(Routine routine, HandleId owner) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  uint64_t id = nextRoutine_++;
  // wait() reads the id from the promise and looks up the record, so both must be in place before
  // the first resume().
  h.promise().id = id;
  routines_[id] = {h, owner};
  resume(id);
  return RoutineHandle{id};
}

void Scheduler::wait(Routine::Handle h, TimeBase base, double amount) {
  uint64_t id = h.promise().id;
  auto it = routines_.find(id);
  // A routine stopped while it runs has no record left, so its next wait queues nothing.
  if (it == routines_.end()) return;
  double due = base == TimeBase::Game   ? gameNow_ + amount
               : base == TimeBase::Real ? realNow_ + amount
                                        : static_cast<double>(frameNow_) + amount;
  if (base == TimeBase::Frame) {
    // Frame waits are made in frame order: a plain list, no heap.
    frame_.push_back({due, nextSeq_++, it->second.owner, id, nullptr, {}});
    return;
  }
  auto& q = queueFor(base);
  q.push_back({due, nextSeq_++, it->second.owner, id, nullptr, noop()});
  std::push_heap(q.begin(), q.end(), Later{});
}

void Scheduler::resume(uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  Routine::Handle h = it->second.handle;
  running_.push_back(id);
  h.resume();
  running_.pop_back();
  // The routine may have been stopped from inside itself (stop / owner disabled).
  it = routines_.find(id);
  // The second lookup is also needed because routines started during h.resume() can rehash the map
  // and invalidate the iterator.
  if (it != routines_.end() && it->second.handle.done()) destroyRoutine(id);
}

void Scheduler::destroyRoutine(uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  Routine::Handle h = it->second.handle;
  // Wake-ups already queued for this id stay there and do nothing: resume() finds no record, and
  // ids only count up.
  routines_.erase(it);
  if (std::find(running_.begin(), running_.end(), id) != running_.end()) {
    // Destroying a frame while it runs is undefined; finish it at the next run.
    zombies_.push_back(h);
  } else {
    h.destroy();
  }
}

void Scheduler::stop(RoutineHandle h) { destroyRoutine(h.id); }

void Scheduler::stopAll(HandleId owner) {
  // Ids are gathered first because destroyRoutine() erases from the map being walked.
  std::vector<uint64_t> ids;
  for (auto& [id, rec] : routines_)
    if (rec.owner == owner) ids.push_back(id);
  for (uint64_t id : ids) destroyRoutine(id);
}

void Scheduler::runDue(double gamePrev, double gameNow, double realPrev, double realNow,
                       uint64_t frame) {
  setNow(gameNow, realNow, frame);
  for (auto h : zombies_) h.destroy();
  zombies_.clear();
  const uint64_t limit = nextSeq_;  // entries made during this run wait a frame
  // Frame waits resume first, in the order they were made.
  std::vector<Entry> frameDue;
  {
    std::vector<Entry> later;
    for (Entry& e : frame_) (e.due <= static_cast<double>(frame) ? frameDue : later).push_back(std::move(e));
    frame_.swap(later);
  }
  struct Due {
    double at;  // how far into this frame's interval, 0..1
    Entry e;
  };
  std::vector<Due> due;
  auto collect = [&](std::vector<Entry>& q, double now, double prev) {
    while (!q.empty() && q.front().due <= now + 1e-9) {
      std::pop_heap(q.begin(), q.end(), Later{});
      Entry e = std::move(q.back());
      q.pop_back();
      double span = now - prev;
      // With prev 10 and now 12, a due of 11 gives 0.5 and an overdue 9 is clamped to 0. A clock
      // that did not advance gives 1.
      double at = span > 0 ? std::clamp((e.due - prev) / span, 0.0, 1.0) : 1.0;
      due.push_back({at, std::move(e)});
    }
  };
  collect(game_, gameNow, gamePrev);
  collect(real_, realNow, realPrev);
  if (due.size() > 1)
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
      // Both queues draw from the same counter, so ties resolve the same way although std::sort is
      // not stable.
      return a.at != b.at ? a.at < b.at : a.e.seq < b.e.seq;
    });
  auto runEntry = [&](Entry& e) {
    if (e.seq >= limit) return;
    if (e.routine) {
      resume(e.routine);
    } else if (SlotTable::get().resolve(e.owner) && e.fn) {
      // The owner is checked at the moment of the call: a call never reaches a dead object.
      e.fn();
    }
  };
  for (Entry& e : frameDue) runEntry(e);
  for (Due& d : due) runEntry(d.e);
}

void Scheduler::clear() {
  // destroyRoutine() erases the record before listing a zombie, so no handle is in both places and
  // destroyed twice.
  for (auto& [id, rec] : routines_) rec.handle.destroy();
  routines_.clear();
  for (auto h : zombies_) h.destroy();
  zombies_.clear();
  game_.clear();
  real_.clear();
  frame_.clear();
}

}  // namespace sd
