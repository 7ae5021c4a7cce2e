/*
 * Switches the level's panels and notices, changes the pause flag and time scale, and starts scene
 * loads. The level index lives in playState() and the coin and heart totals in the store, so
 * UpdateStats has to run after a stored change for the counters to show it. A video offer is split
 * in two: one method asks for the video, another pays on completion and then takes its own handler
 * off. The countdown is a coroutine whose local StartHold ties the car's brakes to the routine's
 * lifetime. The show, play and setText helpers skip an empty handle, so such a field may stay
 * unset in a scene.
 */
#include "game/play/ui_manager.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/play/game_manager.h"
#include "game/play_state.h"
#include "game/play/scene_loading.h"
#include "game/progress/progress.h"
#include "game/runs/level_run.h"
#include "game/services/ad_initializer.h"
#include "game/services/setting_panel.h"
#include "game/services/rewarded_video.h"
#include "game/vehicle/get_in_out_controller.h"
#include "platform/ads/ad_mediation.h"
#include "platform/vehiclephysics/vehicle_controller.h"


namespace sd {
namespace {

constexpr int kVideoPlacement = 0;
constexpr int kPausePlacement = 2;
constexpr int kRestartPlacement = 0;

void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
void play(const Ref<AudioSource>& s) {
  if (s) s->Play();
}
void setText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}
// Silences or restores both level sounds together. With mute false and isMusicStopped true, the
// water comes back while the music stays muted.
void muteLevelSounds(bool mute) {
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  // The music comes back only if the player has not switched it off.
  if (gm->bgMusicSource) gm->bgMusicSource->setMute(mute || SettingPanel::isMusicStopped);
  if (gm->oceaon_watersound) gm->oceaon_watersound->setMute(mute);
}
void requestInterstitial(int placement) {
  if (AdInitializer* ads = AdInitializer::instance.get()) ads->showInter(placement);
}
bool videoAvailable() { return rewarded::available(kVideoPlacement); }
// The handler pointer says which subscription to drop, so each paying method passes itself. Before
// a ::, C++ ignores functions in name lookup, so rewarded:: still works inside the class although
// UIManager has a method called rewarded.
void removeVideoHandler(UIManager* ui, void (UIManager::*handler)()) { rewarded::done(ui, handler); }

// The level's car stands on its brakes while the countdown runs, whatever is
// pressed; it is let go at GO's end, or when the countdown is cut short.
class StartHold {
 public:
  // The car is looked up once, here. With no manager, player or controller, car_ stays empty and
  // release() has nothing to do.
  StartHold() {
    GameManager* gm = GameManager::instance.get();
    VehicleController* car = gm && gm->player ? gm->player->getComponent<VehicleController>() : nullptr;
    if (!car) return;
    car_ = Ref<VehicleController>(car);
    car->setHeld(true);
  }
  // A copy would let go of the car when it was destroyed, while the first object still meant to
  // hold it.
  StartHold(const StartHold&) = delete;
  StartHold& operator=(const StartHold&) = delete;
  // Destroying the coroutine also destroys its locals, so this covers a countdown that never
  // reaches its last line.
  ~StartHold() { release(); }
  void release() {
    if (VehicleController* car = car_.get()) car->setHeld(false);
    // Emptying the handle makes release() act once: the destructor that runs after an explicit
    // release finds no car and leaves its hold state alone.
    car_ = {};
  }

 private:
  Ref<VehicleController> car_;
};

}  // namespace

void UIManager::onCreate() { instance.claim(this); }

// Runs whenever the HUD is switched back on, not just at load, so a pause flag left over from
// before is cleared then.
void UIManager::onEnable() {
  if (GameManager* gm = GameManager::instance.get()) gm->advance(LevelEvent::Resume);
}

void UIManager::onStart() {
  // The stored index counts from 0 and the label from 1, so index 6 reads "Level: 7". In other sub
  // modes the label keeps the text the scene gave it.
  if (playState().SingleSubModes == 0 && levlNumberObj) {
    if (GameObject* holder = levlNumberObj->child(0))
      if (Text* label = holder->getComponent<Text>())
        label->text = "Level: " + std::to_string(playState().levelIndex + 1);
  }
  UpdateStats();
}

// The pointer to member lets a caller pick the notice without holding a UIManager. Counters are
// refreshed first, so the new total is already there when the notice appears.
void UIManager::showCollected(Ref<GameObject> UIManager::*notice) {
  UIManager* ui = instance.get();
  if (!ui) return;
  ui->UpdateStats();
  if (GameObject* o = (ui->*notice).get()) o->setActive(true);
}

// Reads the store, not a cached total; a key that was never written counts as 0.
void UIManager::UpdateStats() {
  setText(healthObj, std::to_string(store().getInt(progress::kTotalHealth, 0)));
  setText(starsObj, std::to_string(store().getInt(progress::kTotalCoins, 0)));
}

void UIManager::EnableControls() { show(carControls, true); }

void UIManager::ThreeTwoOne() { startRoutine(countdown()); }

// The waits are in game time, so a pause stretches them: paused at 1.5 s for 5 s, the third beep
// comes at 7 s instead of 2 s. The hold is taken before the first beep and lives in the coroutine
// frame.
Routine UIManager::countdown() {
  StartHold hold;
  play(startSound);
  show(three, true);
  co_await seconds(1);
  play(startSound);
  show(three, false);
  show(two, true);
  co_await seconds(1);
  play(startSound);
  show(two, false);
  show(one, true);
  co_await seconds(1);
  play(startSound);
  show(one, false);
  show(Go, true);
  co_await seconds(1);
  show(Go, false);
  // Nothing suspends between this and EnableControls, so the brakes and the controls change in the
  // same frame.
  hold.release();
  EnableControls();
  // The run's clock starts with the driving.
  if (LevelRun* run = LevelRun::instance.get()) run->startRun();
}

void UIManager::onPaused() {
  // Zero scale also freezes a running countdown, since its waits count game seconds.
  engine().setTimeScale(0);
  show(pausePanel, true);
  if (GameManager* gm = GameManager::instance.get()) gm->advance(LevelEvent::Pause);
  if (GetIn_OutController* c = GetIn_OutController::instance.get()) show(c->carUI, false);
  muteLevelSounds(true);
  requestInterstitial(kPausePlacement);
}

void UIManager::onResume() {
  engine().setTimeScale(1);
  show(pausePanel, false);
  if (GameManager* gm = GameManager::instance.get()) gm->advance(LevelEvent::Resume);
  muteLevelSounds(false);
}

// The HUD may be inactive when a completion screen button is pressed. Switching it on runs
// onEnable, which clears the pause flag. The time scale is left as it is; a caller that needs it
// reset does so first.
void UIManager::leaveTo(const char* scene) {
  gameObject().setActive(true);
  show(starsEffect, false);
  showLoadingScreen(loading.get(), scene);
}

void UIManager::onRestart() {
  // Restart can be pressed while time is stopped or slowed, and the reloaded level has to run at
  // normal speed.
  engine().setTimeScale(1);
  leaveTo("RunnerScene");
  requestInterstitial(kRestartPlacement);
}

// Serves both as the next button and as the reward of SkipLevel, which is why it removes itself as
// a video handler. Without that, a later video would advance the level again.
void UIManager::onNext() {
  gameObject().setActive(true);
  show(starsEffect, false);
  // No upper limit is applied here: on the last level the index equals the level count until the
  // reloaded scene brings it back to 0.
  ++playState().levelIndex;
  showLoadingScreen(loading.get(), "RunnerScene");
  removeVideoHandler(this, &UIManager::onNext);
  setSkipInteractable(false);
}

void UIManager::onHome() { leaveTo("MainMenu"); }

void UIManager::EnablePositionSaved() { show(positionSaved, true); }

void UIManager::OnWatchVideoReset() { show(watchVideoPanelRespawn, true); }

// Without a video the level fails at once and the notice says why. With one, the outcome waits for
// RewardRespawn. The offer closes either way.
void UIManager::OnWatchVideoResetYes() {
  if (videoAvailable()) {
    rewarded::show(this, &UIManager::RewardRespawn, kVideoPlacement);
  } else {
    show(noVideoAvail, true);
    if (GameManager* gm = GameManager::instance.get()) gm->LevelFailed();
  }
  show(watchVideoPanelRespawn, false);
}

void UIManager::OnWatchVideoResetNo() {
  show(watchVideoPanelRespawn, false);
  if (GameManager* gm = GameManager::instance.get()) gm->LevelFailed();
}

void UIManager::RewardRespawn() {
  if (GameManager* gm = GameManager::instance.get()) gm->RespawnReward();
  removeVideoHandler(this, &UIManager::RewardRespawn);
}

void UIManager::DoubleRewardFunction() {
  if (!videoAvailable()) return;
  rewarded::show(this, &UIManager::DoubleReward, kVideoPlacement);
}

void UIManager::DoubleReward() {
  if (GameManager* gm = GameManager::instance.get()) gm->RewardCoins(progress::kDoubleReward);
  setText(missionRewardText, " " + std::to_string(progress::kDoubleReward) + " Coins");
  show(doubleRewardPanel, true);
  removeVideoHandler(this, &UIManager::DoubleReward);
}

// The reward is onNext itself, so the index moves only when the video completes, not on the press.
void UIManager::SkipLevel() {
  // Availability was settled when the button was made interactable.
  rewarded::show(this, &UIManager::onNext, kVideoPlacement);
}

void UIManager::SkipLevelbtn_Activator() { setSkipInteractable(true); }

void UIManager::setSkipInteractable(bool on) {
  if (!SkipLevelbtn) return;
  if (Button* b = SkipLevelbtn->getComponent<Button>()) b->interactable = on;
}

// Only picks and displays the amounts; no coins are paid here. With a draw of 700 the time label
// shows 700 and the total shows 700 plus kLevelBaseReward.
void UIManager::rewarded() {
  const int r = engine().random().range(0, static_cast<int>(coins.size()));
  // An empty list gives 0 without being indexed. Otherwise coins[r] relies on range() leaving out
  // its upper bound.
  const int t = coins.empty() ? 0 : coins[r];
  timerewardcustom = t;
  setText(missionRewardText, std::to_string(progress::kLevelBaseReward));
  setText(timeReward, std::to_string(t));
  setText(totatReward, std::to_string(t + progress::kLevelBaseReward));
}

void LevelCompleteBtns::onRestart() { showLoadingScreen(loading.get(), "RunnerScene"); }

void LevelCompleteBtns::onNext() {
  // Raised before the load starts, because the reloaded scene picks its level from this index.
  ++playState().levelIndex;
  showLoadingScreen(loading.get(), "RunnerScene");
}

void LevelCompleteBtns::onHome() { showLoadingScreen(loading.get(), "MainMenu"); }

// Scene data and by-name calls such as ThreeTwoOne find members through these strings, so each
// must match the scene's spelling, odd ones like "levlNumberObj" included. The coins list is not
// bound and keeps its built-in values.
SD_COMPONENT(UIManager) {
  t.field("pausePanel", &UIManager::pausePanel);
  t.field("failedPanel", &UIManager::failedPanel);
  t.field("SkipLevelbtn", &UIManager::SkipLevelbtn);
  t.field("starCollecter", &UIManager::starCollecter);
  t.field("heartCollecter", &UIManager::heartCollecter);
  t.field("carControls", &UIManager::carControls);
  t.field("watchVideoPanelRespawn", &UIManager::watchVideoPanelRespawn);
  t.field("doubleRewardPanel", &UIManager::doubleRewardPanel);
  t.field("loading", &UIManager::loading);
  t.field("startSound", &UIManager::startSound);
  t.field("levlNumberObj", &UIManager::levlNumberObj);
  t.field("starsEffect", &UIManager::starsEffect);
  t.field("healthObj", &UIManager::healthObj);
  t.field("starsObj", &UIManager::starsObj);
  t.field("missionRewardText", &UIManager::missionRewardText);
  t.field("timeReward", &UIManager::timeReward);
  t.field("totatReward", &UIManager::totatReward);
  t.field("three", &UIManager::three);
  t.field("two", &UIManager::two);
  t.field("one", &UIManager::one);
  t.field("Go", &UIManager::Go);
  t.field("positionSaved", &UIManager::positionSaved);
  t.field("positionRestored", &UIManager::positionRestored);
  t.field("noVideoAvail", &UIManager::noVideoAvail);
  t.field("timerewardcustom", &UIManager::timerewardcustom);
  t.method("UpdateStats", &UIManager::UpdateStats);
  t.method("EnableControls", &UIManager::EnableControls);
  t.method("ThreeTwoOne", &UIManager::ThreeTwoOne);
  t.method("onPaused", &UIManager::onPaused);
  t.method("onResume", &UIManager::onResume);
  t.method("onRestart", &UIManager::onRestart);
  t.method("onNext", &UIManager::onNext);
  t.method("onHome", &UIManager::onHome);
  t.method("EnablePositionSaved", &UIManager::EnablePositionSaved);
  t.method("OnWatchVideoReset", &UIManager::OnWatchVideoReset);
  t.method("OnWatchVideoResetYes", &UIManager::OnWatchVideoResetYes);
  t.method("OnWatchVideoResetNo", &UIManager::OnWatchVideoResetNo);
  t.method("RewardRespawn", &UIManager::RewardRespawn);
  t.method("DoubleRewardFunction", &UIManager::DoubleRewardFunction);
  t.method("DoubleReward", &UIManager::DoubleReward);
  t.method("SkipLevel", &UIManager::SkipLevel);
  t.method("SkipLevelbtn_Activator", &UIManager::SkipLevelbtn_Activator);
  t.method("rewarded", &UIManager::rewarded);
}

SD_COMPONENT(LevelCompleteBtns) {
  t.field("loading", &LevelCompleteBtns::loading);
  t.method("onRestart", &LevelCompleteBtns::onRestart);
  t.method("onNext", &LevelCompleteBtns::onNext);
  t.method("onHome", &LevelCompleteBtns::onHome);
}

}  // namespace sd
