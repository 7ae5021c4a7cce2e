// Race: the rules of one race, apart from any scene. It knows the cars' places
// on the track, counts lines crossed, ranks the cars, knocks cars out and says
// when the race is over; the race manager feeds it positions and shows the rest.
//
// Phases: Grid -> Countdown -> Racing -> Finished -> Results. Paused can be
// entered from Grid, Countdown or Racing and goes back to the phase it paused.
//
// Each race type is a table of small hooks (RaceRules) over the same state:
//   Circuit      laps; the first to complete them all wins.
//   Elimination  every `eliminationInterval` seconds the last car is out; the
//                last car left wins.
//   Checkpoints  every car has a clock; each checkpoint (and the line) adds the
//                time for the next stretch; a car whose clock runs out is out.
//   LapKnockout  at the end of every lap the last car across the line is out;
//                the last car left wins.
//   Drift        laps, ranked by drift score; no win reward.
// Ranks: finished cars by finishing order, then running cars by laps, then
// checkpoints passed in the lap, then distance along the centre line, then the
// cars that are out, the last one out first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/racing/race_track.h"

namespace sd {

enum class RacePhase { Grid, Countdown, Racing, Paused, Finished, Results };
const char* racePhaseName(RacePhase p);

enum class RaceType { Circuit, Elimination, Checkpoints, LapKnockout, Drift };
// "Circuit", "Elimination", "Checkpoints", "LapKnockout", "Drift".
const char* raceTypeName(RaceType t);
std::optional<RaceType> parseRaceType(std::string_view name);  // case-insensitive

struct RaceConfig {
  RaceType type = RaceType::Circuit;
  int laps = 3;                     // Circuit, Checkpoints, Drift
  float eliminationInterval = 25;   // seconds, Elimination
  float checkpointPace = 10;        // m/s a car is given for each stretch (Checkpoints)
  float checkpointSpare = 8;        // seconds added to each stretch (Checkpoints)
  float waitAfterPlayer = 30;       // seconds the others get once the player is done
  float maxRaceSeconds = 1200;      // a race that runs this long ends
};

struct RaceCar {
  std::string name;      // driver
  std::string vehicle;   // vehicle shown in the results
  bool player = false;
  // Progress.
  bool started = false;  // crossed the start line
  int laps = 0;          // laps completed
  int passed = 0;        // checkpoints passed in the current lap
  TrackPlace place;
  glm::vec3 position{0};
  // Outcome.
  bool finished = false;
  double finishTime = 0;  // race seconds
  int finishOrder = 0;    // 1 = first to finish
  bool out = false;
  int outOrder = 0;       // 1 = first knocked out
  double outTime = 0;
  float clock = 0;        // seconds left (Checkpoints)
  float drift = 0;        // score (Drift)
  int rank = 0;           // 1-based, kept current while racing
};

// What happened during an update, for the interface and the events stream.
struct RaceNews {
  enum Kind { Lap, Checkpoint, Knockout, Finish };
  Kind kind;
  int car;
  int value;  // the lap completed, the checkpoint index (into the track's list)
};

class Race;

// One race type's hooks. Each may be empty.
struct RaceRules {
  RaceType type;
  bool usesLaps;          // laps shown and counted towards the finish
  bool payable;           // the results may pay a win reward
  bool knockouts;         // cars can be knocked out
  void (*start)(Race&);                   // the green light
  void (*tick)(Race&, float dt);          // every racing update
  void (*line)(Race&, int car, bool lap); // a car crossed its next line
  bool (*over)(const Race&);              // extra end condition
};
const RaceRules& rulesFor(RaceType t);

class Race {
 public:
  Race(const RaceTrack& track, RaceConfig config, std::vector<RaceCar> cars);

  const RaceConfig& config() const { return config_; }
  const RaceRules& rules() const { return *rules_; }
  const TrackLine& centre() const { return centre_; }
  const std::vector<RaceCar>& cars() const { return cars_; }
  RaceCar& car(int i) { return cars_[i]; }
  int playerIndex() const;
  int checkpointCount() const { return static_cast<int>(checkpoints_.size()); }
  // Centre index of the car's next line (0 = the finish line).
  int nextLineIndex(int car) const;
  // How far (m, along the road) a started car is beyond its next line without
  // having crossed it; 0 when it is not.
  float pastNextLine(int car) const;

  RacePhase phase() const { return phase_; }
  // The phase paused (the phase itself when not paused).
  RacePhase activePhase() const { return phase_ == RacePhase::Paused ? paused_ : phase_; }
  // Changes the phase; Paused remembers the phase it paused, resume() goes back.
  // Returns whether it changed.
  bool setPhase(RacePhase p);
  bool pause();
  bool resume();

  double time() const { return time_; }     // racing seconds since the green light
  double phaseTime() const { return phaseTime_; }

  // Places a car without counting anything (grid, reset onto the line).
  void place(int car, const glm::vec3& position);
  // One racing update: the cars moved to `positions` (one per car) over `dt`.
  // Lines crossed, clocks, knock-outs and the finish are reported in the news.
  std::vector<RaceNews> update(float dt, const std::vector<glm::vec3>& positions);
  // Advances phase time outside racing (grid, countdown, finished).
  void wait(float dt) { phaseTime_ += dt; }
  void addDrift(int car, float points) { cars_[car].drift += points; }

  // Cars in rank order (indices).
  std::vector<int> order() const;
  int running() const;  // cars neither finished nor out
  bool over() const { return over_; }

  // --- used by the rules ---
  void knockOut(int car);
  void finish(int car);
  void news(RaceNews n) { news_.push_back(n); }
  // The last running car by rank (-1 if none).
  int lastRunning() const;
  // Seconds given for the stretch from the car's last line to its next one.
  float stretchSeconds(int car) const;
  float sinceKnockout = 0;  // Elimination

 private:
  void crossLines(int car, const glm::vec3& from, const glm::vec3& to);
  void rerank();
  void checkOver();

  const RaceRules* rules_;
  RaceConfig config_;
  TrackLine centre_;
  float halfWidth_;
  std::vector<int> checkpoints_;
  std::vector<CrossLine> lines_;  // 0 = finish, then each checkpoint
  std::vector<RaceCar> cars_;
  std::vector<RaceNews> news_;
  RacePhase phase_ = RacePhase::Grid;
  RacePhase paused_ = RacePhase::Grid;
  double time_ = 0, phaseTime_ = 0;
  double playerDoneAt_ = -1;
  int finishers_ = 0, outs_ = 0;
  bool over_ = false;
};

}  // namespace sd
