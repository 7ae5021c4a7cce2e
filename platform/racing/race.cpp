/*
 * Keeps the score of a race, turning car positions into line crossings, laps, knockouts, finishes,
 * ranks and news. A race type is a table row of hook functions; the common update calls them, and
 * they act back on the race through finish and knockOut. An update first moves the cars and tests
 * the line each is due at, then runs the type's tick, ranks the field and decides whether the race
 * is over. Race time stands still outside the Racing phase, and going from Countdown to Racing
 * runs the start hook.
 */
#include "platform/racing/race.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace sd {

const char* racePhaseName(RacePhase p) {
  switch (p) {
    case RacePhase::Grid: return "grid";
    case RacePhase::Countdown: return "countdown";
    case RacePhase::Racing: return "racing";
    case RacePhase::Paused: return "paused";
    case RacePhase::Finished: return "finished";
    case RacePhase::Results: return "results";
  }
  return "?";
}

// These strings are also what parseRaceType matches against, so changing one changes the names it
// accepts.
const char* raceTypeName(RaceType t) {
  switch (t) {
    case RaceType::Circuit: return "Circuit";
    case RaceType::Elimination: return "Elimination";
    case RaceType::Checkpoints: return "Checkpoints";
    case RaceType::LapKnockout: return "LapKnockout";
    case RaceType::Drift: return "Drift";
  }
  return "?";
}

std::optional<RaceType> parseRaceType(std::string_view name) {
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  // A new type has to be added to this list as well, or its name will not parse.
  for (RaceType t : {RaceType::Circuit, RaceType::Elimination, RaceType::Checkpoints, RaceType::LapKnockout,
                     RaceType::Drift})
    if (same(name, raceTypeName(t))) return t;
  return std::nullopt;
}

// --- the race types ---------------------------------------------------------------

namespace {

void lapsLine(Race& r, int car, bool lap) {
  if (lap && r.car(car).laps >= r.config().laps) r.finish(car);
}

// The knockout uses lastRunning, which sorts the field afresh, because ranks still date from the
// previous update at this point. The last car left is finished in the same tick that removes its
// final rival.
void eliminationTick(Race& r, float dt) {
  r.sinceKnockout += dt;
  if (r.sinceKnockout >= r.config().eliminationInterval && r.running() > 1) {
    // With an interval of 30, a knockout at 30.02 s leaves 0.02 on the count. At most one car goes
    // per tick; a longer backlog is worked off on the following ones.
    r.sinceKnockout -= r.config().eliminationInterval;  // no drift over the intervals
    r.knockOut(r.lastRunning());
  }
  if (r.running() == 1) r.finish(r.lastRunning());
}

// Runs at the green light, while no car has started, so each clock covers the way from its grid
// place to the first checkpoint.
void checkpointsStart(Race& r) {
  for (size_t i = 0; i < r.cars().size(); ++i) r.car(static_cast<int>(i)).clock = r.stretchSeconds(static_cast<int>(i));
}

// Update handles crossings before the tick, so a car reaching a checkpoint in this step has its
// extra time before its clock is tested.
void checkpointsTick(Race& r, float dt) {
  for (size_t i = 0; i < r.cars().size(); ++i) {
    RaceCar& c = r.car(static_cast<int>(i));
    if (c.finished || c.out) continue;
    c.clock = std::max(0.0f, c.clock - dt);
    if (c.clock <= 0) r.knockOut(static_cast<int>(i));
  }
}

void checkpointsLine(Race& r, int car, bool lap) {
  // Added, not set, so time left over carries on. The car's progress is already moved on, so this
  // is the stretch that comes next.
  r.car(car).clock += r.stretchSeconds(car);
  lapsLine(r, car, lap);
}

// With four cars running, the first to complete lap 1 leaves three behind, the second two, and the
// third leaves one, which is knocked out.
void knockoutLine(Race& r, int car, bool lap) {
  if (!lap) return;
  // The lap is over for the field once every running car but one has completed
  // it: that one is the last across the line.
  const int n = r.car(car).laps;
  int behind = -1, count = 0;
  for (size_t i = 0; i < r.cars().size(); ++i) {
    const RaceCar& c = r.cars()[i];
    if (c.finished || c.out) continue;
    if (c.laps < n) {
      behind = static_cast<int>(i);
      ++count;
    }
  }
  if (count == 1) r.knockOut(behind);
}

void lastStandingTick(Race& r, float) {
  if (r.running() == 1) r.finish(r.lastRunning());
}

const RaceRules kRules[] = {
    {RaceType::Circuit, true, true, false, nullptr, nullptr, lapsLine, nullptr},
    {RaceType::Elimination, false, true, true, nullptr, eliminationTick, nullptr, nullptr},
    {RaceType::Checkpoints, true, true, true, checkpointsStart, checkpointsTick, checkpointsLine, nullptr},
    {RaceType::LapKnockout, false, true, true, nullptr, lastStandingTick, knockoutLine, nullptr},
    {RaceType::Drift, true, false, false, nullptr, nullptr, lapsLine, nullptr},
};

}  // namespace

// Returns a reference into the static table, which is why a race can hold a pointer to it. A type
// with no row gets the Circuit rules.
const RaceRules& rulesFor(RaceType t) {
  for (const RaceRules& r : kRules)
    if (r.type == t) return r;
  return kRules[0];
}

// --- the race -----------------------------------------------------------------------

Race::Race(const RaceTrack& track, RaceConfig config, std::vector<RaceCar> cars)
    : rules_(&rulesFor(config.type)),
      config_(config),
      centre_(track.centreLine),
      halfWidth_(track.halfWidth),
      checkpoints_(track.checkpoints),
      cars_(std::move(cars)) {
  config_.laps = std::max(1, config_.laps);
  // The start line is entry 0 and checkpoint i is entry i + 1; crossLines relies on this order.
  lines_.push_back(crossLineAt(centre_, 0, halfWidth_));
  for (int c : checkpoints_) lines_.push_back(crossLineAt(centre_, c, halfWidth_));
  for (size_t i = 0; i < cars_.size(); ++i) cars_[i].rank = static_cast<int>(i) + 1;
}

int Race::playerIndex() const {
  for (size_t i = 0; i < cars_.size(); ++i)
    if (cars_[i].player) return static_cast<int>(i);
  return -1;
}

// Gives a point index on the centre line, not an index into lines_. Point 0, the start line, is
// due before the start and after the last checkpoint.
int Race::nextLineIndex(int car) const {
  const RaceCar& c = cars_[car];
  if (!c.started || c.passed >= checkpointCount()) return 0;
  return checkpoints_[c.passed];
}

float Race::pastNextLine(int car) const {
  const RaceCar& c = cars_[car];
  if (!c.started || c.finished || c.out) return 0;
  const float len = centre_.length();
  float d = c.place.along - centre_.startOf(nextLineIndex(car));
  // Takes the shorter way round the loop. With a 1000 m track and the line at 900, a car at 50
  // gives -850, which becomes 150 m past; a car at 880 gives -20 and so 0.
  if (d > len * 0.5f) d -= len;
  if (d < -len * 0.5f) d += len;
  return std::max(0.0f, d);
}

bool Race::setPhase(RacePhase p) {
  if (p == phase_) return false;
  if (p == RacePhase::Paused) return pause();
  bool wasPaused = phase_ == RacePhase::Paused;
  RacePhase before = activePhase();
  phase_ = p;
  // Going back from a pause to the interrupted phase keeps its elapsed time; another change starts
  // it from zero.
  if (!wasPaused || before != p) phaseTime_ = 0;
  if (p == RacePhase::Racing && before == RacePhase::Countdown) {
    time_ = 0;
    if (rules_->start) rules_->start(*this);
  }
  return true;
}

// Refusing a second pause protects paused_: overwritten with Paused, it would leave resume nowhere
// to return to.
bool Race::pause() {
  if (phase_ == RacePhase::Paused || phase_ == RacePhase::Finished || phase_ == RacePhase::Results) return false;
  paused_ = phase_;
  phase_ = RacePhase::Paused;
  return true;
}

bool Race::resume() {
  if (phase_ != RacePhase::Paused) return false;
  phase_ = paused_;
  return true;
}

// Also moves the point the next crossing test starts from, so the jump itself crosses no line. The
// search covers the whole centre line, with no segment to start from.
void Race::place(int car, const glm::vec3& position) {
  RaceCar& c = cars_[car];
  c.position = position;
  c.place = centre_.locate(position);
}

// For example, 300 m at a pace of 30 with 5 s to spare gives 15 s. The pace is held to at least 1
// so the division stays sound.
float Race::stretchSeconds(int car) const {
  const RaceCar& c = cars_[car];
  const float len = centre_.length();
  const int k = checkpointCount();
  float metres;
  if (!c.started) {
    // From the grid (behind the line) over the line to the first checkpoint.
    float toLine = c.place.along > len * 0.5f ? len - c.place.along : 0.0f;
    // On a 1000 m track, a car gridded at 980 with the first checkpoint at 250 has 20 + 250 = 270
    // m to go.
    metres = toLine + (k > 0 ? centre_.startOf(checkpoints_[0]) : len);
  } else {
    // From the line just passed to the next one.
    float from = c.passed == 0 ? 0.0f : centre_.startOf(checkpoints_[c.passed - 1]);
    float to = c.passed >= k ? len : centre_.startOf(checkpoints_[c.passed]);
    metres = std::max(0.0f, to - from);
  }
  return metres / std::max(1.0f, config_.checkpointPace) + config_.checkpointSpare;
}

void Race::crossLines(int car, const glm::vec3& from, const glm::vec3& to) {
  // At most one round of lines per update, whatever the speed: each line counts
  // once and only the one the car is due at counts at all.
  for (int guard = 0; guard <= checkpointCount(); ++guard) {
    RaceCar& c = cars_[car];
    if (c.finished || c.out) return;
    int line = (!c.started || c.passed >= checkpointCount()) ? 0 : c.passed + 1;
    if (!lines_[line].crossedBy(from, to)) return;
    // The first crossing only starts the car: no lap, news or hook. The loop goes on, since the
    // same move may reach the next line too.
    if (!c.started) {
      c.started = true;
      continue;
    }
    bool lap = line == 0;
    if (lap) {
      c.laps += 1;
      // Reset before the hook runs, because stretchSeconds reads it to pick the next stretch.
      c.passed = 0;
      news({RaceNews::Lap, car, c.laps});
    } else {
      news({RaceNews::Checkpoint, car, line - 1});
      c.passed += 1;
    }
    if (rules_->line) rules_->line(*this, car, lap);
  }
}

std::vector<RaceNews> Race::update(float dt, const std::vector<glm::vec3>& positions) {
  news_.clear();
  if (phase_ != RacePhase::Racing || over_) return news_;
  time_ += dt;
  phaseTime_ += dt;
  for (size_t i = 0; i < cars_.size() && i < positions.size(); ++i) {
    RaceCar& c = cars_[i];
    glm::vec3 from = c.position;
    c.position = positions[i];
    // The last known segment is the starting point for the search.
    c.place = centre_.locate(c.position, c.place.segment);
    // Far from where it was looked for (a reset onto the line): look everywhere.
    if (c.place.distance > halfWidth_ * 3) c.place = centre_.locate(c.position);
    if (!c.out && !c.finished) crossLines(static_cast<int>(i), from, c.position);
  }
  if (rules_->tick) rules_->tick(*this, dt);
  rerank();
  checkOver();
  return news_;
}

// A negative index and a car already out or finished are ignored, so hooks can pass lastRunning's
// result straight in. outOrder counts up, so a higher number means the car lasted longer.
void Race::knockOut(int car) {
  if (car < 0) return;
  RaceCar& c = cars_[car];
  if (c.out || c.finished) return;
  c.out = true;
  c.outOrder = ++outs_;
  c.outTime = time_;
  news({RaceNews::Knockout, car, c.outOrder});
  // Keeps the moment the player's race ended, from which checkOver counts its wait.
  if (c.player && playerDoneAt_ < 0) playerDoneAt_ = time_;
}

void Race::finish(int car) {
  if (car < 0) return;
  RaceCar& c = cars_[car];
  if (c.out || c.finished) return;
  c.finished = true;
  c.finishOrder = ++finishers_;
  c.finishTime = time_;
  news({RaceNews::Finish, car, c.finishOrder});
  if (c.player && playerDoneAt_ < 0) playerDoneAt_ = time_;
}

int Race::running() const {
  int n = 0;
  for (auto& c : cars_) n += (!c.finished && !c.out) ? 1 : 0;
  return n;
}

std::vector<int> Race::order() const {
  std::vector<int> idx(cars_.size());
  std::iota(idx.begin(), idx.end(), 0);
  const float len = centre_.length();
  auto progress = [&](const RaceCar& c) {
    float along = c.place.along;
    // Just over a line the projection may still sit on the segment before it.
    if ((!c.started || c.passed == 0) && along > len * 0.5f) along -= len;
    return along;
  };
  auto better = [&](int ia, int ib) {
    const RaceCar& a = cars_[ia];
    const RaceCar& b = cars_[ib];
    // Between cars not knocked out, drift score outranks even finishing first; equal scores fall
    // through to the usual order.
    if (rules_->type == RaceType::Drift && a.drift != b.drift && !a.out && !b.out) return a.drift > b.drift;
    if (a.finished != b.finished) return a.finished;
    if (a.finished) return a.finishOrder < b.finishOrder;
    if (a.out != b.out) return !a.out;
    if (a.out) return a.outOrder > b.outOrder;
    if (a.started != b.started) return a.started;
    if (a.laps != b.laps) return a.laps > b.laps;
    if (a.passed != b.passed) return a.passed > b.passed;
    float pa = progress(a), pb = progress(b);
    if (pa != pb) return pa > pb;
    // Settles exact ties by index, so the order is the same each time.
    return ia < ib;
  };
  std::stable_sort(idx.begin(), idx.end(), better);
  return idx;
}

void Race::rerank() {
  std::vector<int> o = order();
  for (size_t r = 0; r < o.size(); ++r) cars_[o[r]].rank = static_cast<int>(r) + 1;
}

int Race::lastRunning() const {
  std::vector<int> o = order();
  for (auto it = o.rbegin(); it != o.rend(); ++it)
    if (!cars_[*it].finished && !cars_[*it].out) return *it;
  return -1;
}

void Race::checkOver() {
  bool lastStanding = rules_->type == RaceType::Elimination || rules_->type == RaceType::LapKnockout;
  if (running() == 0) over_ = true;
  // Types run to the last car standing don't end early when the player is done; the others wait
  // waitAfterPlayer seconds for the rest of the field.
  if (!lastStanding && playerDoneAt_ >= 0 && time_ - playerDoneAt_ >= config_.waitAfterPlayer) over_ = true;
  if (time_ >= config_.maxRaceSeconds) over_ = true;
  if (rules_->over && rules_->over(*this)) over_ = true;
  if (over_) rerank();
}

}  // namespace sd
