/*
 * Counts physics steps from the start of a run to its finish, and meanwhile either records the
 * car's poses or moves the car along a loaded ghost. onStart picks the mode by filling replay_,
 * and the other methods branch on it. The state goes one way, from idle to running_ to finished_,
 * so a second start or finish is ignored. saveRecord has an effect only after finishRun, and only
 * once.
 */
#include "game/runs/level_run.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/play/game_manager.h"
#include "game/play_state.h"
#include "game/runs/run_records.h"

namespace sd {
namespace {

GameObject* playerCar() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->player ? gm->player.get() : nullptr;
}

// Further than the car settles on its springs at the start, metres.
constexpr float kLeftStart = 0.5f;

int currentLevel() {
  return playState().levelIndex;
}

void setText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

}  // namespace

void LevelRun::onCreate() {
  instance.claim(this);
}

void LevelRun::onStart() {
  runs::RunSession& session = engine().service<runs::RunSession>();
  // Without a replay request replay_ stays empty, which is what makes this a recorded run.
  if (!session.replayBest) return;
  replay_ = runs::loadGhost(engine().dataDir(), currentLevel());
  if (!replay_) {
    session.replayMissing = true;
    logError("replay: level " + std::to_string(currentLevel()) + " has no best run to replay");
    // With no ghost to follow, a headless session has nothing to wait for.
    if (engine().headless()) engine().quit();
    return;
  }
  session.recordedSeconds = replay_->seconds();
}

double LevelRun::seconds() const {
  // Whole steps of a whole fraction of a second: exact, 730 steps at 60 a second read 12.1667.
  return steps_ / std::round(1.0 / double(engine().clock().fixedDeltaTime()));
}

void LevelRun::startRun() {
  if (running_ || finished_) return;
  running_ = true;
  steps_ = 0;
  poses_.clear();
  // A kinematic body is not moved by forces or gravity, so the poses set in onPhysicsStep are not
  // disturbed.
  if (replay_)
    if (GameObject* car = playerCar())
      if (auto* rb = car->getComponent<RigidBody>()) rb->setKinematic(true);
  emitEvent("run", {{"phase", "start"}, {"level", currentLevel()}});
}

void LevelRun::onPhysicsStep() {
  GameObject* car = playerCar();
  if (!running_ && !finished_ && car && !replay_) {
    // A level without a countdown: the run starts when the car leaves its start
    // point (a countdown holds the car on its brakes until it ends).
    const glm::vec3 p = car->transform().position();
    // Taken once, at the first step that finds a car before the run has started. The distance
    // below leaves out height, so a car dropping onto its springs does not start the clock.
    if (!startPoint_) startPoint_ = p;
    if (glm::distance(glm::vec2(p.x, p.z), glm::vec2(startPoint_->x, startPoint_->z)) > kLeftStart)
      startRun();
  }
  if (!running_) return;
  if (replay_) {
    // Steps since the start = the pose this step must end at, minus one.
    if (car) {
      const runs::Pose p = replay_->poseAt(double(steps_) + 1.0);
      // Puts the body back to kinematic if anything made it dynamic since startRun.
      if (auto* rb = car->getComponent<RigidBody>(); rb && !rb->isKinematic) rb->setKinematic(true);
      car->transform().setPosition(p.position);
      car->transform().setRotation(p.rotation);
    }
  } else if (car) {
    // Stored before steps_ is raised, so poses_[k] is the pose after k steps and poses_[0] is the
    // start.
    poses_.push_back({car->transform().position(), car->transform().rotation()});
  }
  ++steps_;
}

void LevelRun::finishRun() {
  if (!running_) return;
  running_ = false;
  finished_ = true;
  // Adds the pose at the finish, which no further step would record. With a car present
  // throughout, 730 steps thus give 731 poses, the count GhostRun::fromSteps expects.
  if (GameObject* car = playerCar(); car && !replay_)
    poses_.push_back({car->transform().position(), car->transform().rotation()});
  runs::RunSession& session = engine().service<runs::RunSession>();
  session.finishedSeconds = seconds();
  emitEvent("run", {{"phase", "finish"},
                    {"level", currentLevel()},
                    {"time", seconds()},
                    {"steps", int64_t{steps_}},
                    {"replay", replay_.has_value()}});
  showResult();
  if (replay_ && engine().headless()) engine().quit();
}

void LevelRun::showResult() {
  const int level = currentLevel();
  const double t = seconds();
  // saveRecord has not run yet at this point, so the store still holds the best time from before
  // this run.
  const auto best = runs::bestTime(store(), level);
  setText(resultTime, runs::formatTime(t));
  // Both times are compared in whole milliseconds, as the store keeps them. A run of 730 steps at
  // 60 a second rounds to 12167 ms, so against a stored 12.167 s it is a tie and not a new best.
  const bool newBest = !replay_ && (!best || std::lround(t * 1000) < std::lround(*best * 1000));
  setText(resultBest, newBest ? "NEW BEST!" : runs::formatTime(*best));
  const runs::ParTime* par = engine().service<runs::ParTimes>().find(level);
  const runs::Medal medal = par ? runs::medalFor(t, *par) : runs::Medal::None;
  setText(resultMedal, medal == runs::Medal::None ? "-" : runs::medalName(medal));
  if (resultMedal && medal != runs::Medal::None) resultMedal->color = runs::medalColor(medal);
  if (medalBadge) {
    medalBadge->color = runs::medalColor(medal);
    medalBadge->gameObject().setActive(medal != runs::Medal::None);
  }
}

void LevelRun::saveRecord() {
  if (!finished_ || saved_) return;
  // Set before the exits below, so recordSaved() also turns true for a replay and for a run that
  // was too slow to be stored.
  saved_ = true;
  if (replay_) return;
  const int level = currentLevel();
  auto entry = runs::bestTimeEntry(store(), level, seconds());
  // No entry means the run did not beat the stored time, and the old ghost must then stay as well.
  if (!entry) return;
  // The ghost first: a kill after it keeps the old best time with a faster ghost,
  // never a best time without its run.
  if (!engine().dataDir().empty()) {
    runs::GhostRun run = runs::GhostRun::fromSteps(level, playState().selectedPlayerIndex,
                                                   engine().clock().fixedDeltaTime(), poses_);
    runs::saveGhost(engine().dataDir(), run);
  }
  store().setMany({*entry});
}

void LevelRun::onFrame() {
  if (!timerText || (!running_ && !finished_)) return;
  // Cut off, not rounded: 12.1667 s gives 1216 and shows as 0:12.16. The text is set again only
  // when this number changes.
  const int centis = static_cast<int>(seconds() * 100.0);
  if (centis == shownCentis_) return;
  shownCentis_ = centis;
  char buf[32];
  // The seconds are padded to five characters, so 6123 hundredths read 1:01.23.
  std::snprintf(buf, sizeof buf, "%d:%05.2f", centis / 6000, (centis % 6000) / 100.0);
  timerText->text = buf;
}

SD_COMPONENT(LevelRun) {
  t.field("timerText", &LevelRun::timerText);
  t.field("resultTime", &LevelRun::resultTime);
  t.field("resultBest", &LevelRun::resultBest);
  t.field("resultMedal", &LevelRun::resultMedal);
  t.field("medalBadge", &LevelRun::medalBadge);
  t.method("startRun", &LevelRun::startRun);
  t.method("finishRun", &LevelRun::finishRun);
  t.method("saveRecord", &LevelRun::saveRecord);
}

}  // namespace sd
