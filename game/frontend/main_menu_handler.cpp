/*
 * Runs the menu scene as a set of button handlers: a typical one hides one panel, shows another
 * and plays a click, and some also report to analytics or ask for an interstitial. Choices travel
 * through the selection fields and the store, and the flow ends by activating the loading screen,
 * so whatever the next scene needs is written before that. Coin and heart changes go to the store
 * first; UpdateCash then copies the totals into the labels. The registration at the end ties the
 * references and handlers to the names used in scene data.
 */
#include "game/frontend/main_menu_handler.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/loading_bar_script.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/player_selection.h"
#include "game/progress/progress.h"
#include "game/services/ad_initializer.h"
#include "game/services/rewarded_video.h"
#include "platform/analytics/analytics.h"

namespace sd {

using menu::hide;
using menu::show;

namespace {

// Does nothing for a null object or one without an Animator, so a scene without the camera rig
// still moves between panels.
void trigger(const Ref<GameObject>& o, const char* name) {
  if (!o) return;
  if (auto* a = o->getComponent<Animator>()) a->setTrigger(name);
}

}  // namespace

void MainMenuHandler::onCreate() {
  // A pause carried over from a gameplay scene ends here.
  engine().setTimeScale(1.0f);
  // From here on the other menu components can reach this handler through `instance`; onDestroy
  // gives it up again.
  instance.claim(this);
  UpdateCash();
}

void MainMenuHandler::onStart() {
  Analytics::initialize();
}

void MainMenuHandler::onDestroy() {
  instance.release(this);
  // Names the same object and method that onWatchVideoYes registers, so a video that ends after
  // the menu is gone does not call back into a destroyed handler.
  rewarded::done(this, &MainMenuHandler::watchVideoReward);
}

// Totals that were never saved read as 0. Labels do not follow the store by themselves, so code
// that changes either total has to call this afterwards.
void MainMenuHandler::UpdateCash() {
  for (auto& label : coinsText)
    menu::setText(label, std::to_string(store().getInt(progress::kTotalCoins, 0)));
  for (auto& label : HeartText)
    menu::setText(label, std::to_string(store().getInt(progress::kTotalHealth, 0)));
}

void MainMenuHandler::play(const Ref<AudioSource>& click) {
  if (click) click->Play();
}

// Must run before the screen is shown, because activating it starts the load with whatever name it
// holds then. Without a screen or its script the call does nothing.
void MainMenuHandler::setLoadingScene(const char* sceneName) {
  if (!loading) return;
  if (auto* bar = loading->getComponent<LoadingBarScript>()) bar->LoadingSceneName = sceneName;
}

// With no live AdInitializer the menu step simply continues without an ad.
void MainMenuHandler::interstitial() {
  if (AdInitializer* ads = AdInitializer::instance.get()) ads->showInter(0);
}

void MainMenuHandler::analyticsStart(const std::string& text) {
  Analytics::progression(ProgressionStatus::Start, text);
}

// --- forward ---------------------------------------------------------------------

void MainMenuHandler::OnPlayClicked() {
  hide(mainMenu);
  show(CharacterSelection);
  trigger(PlayerSelection_Cam, "Incamera");
  play(forwardClick);
  analyticsStart("onPlayClicked");
}

void MainMenuHandler::onCharacterNext() {
  show(carSelection);
  if (CharacterSelection) {
    // The sd:: prefix is needed because the member CharacterSelection hides the class of the same
    // name. The panel is asked to put its character models away here, since hiding the panel
    // object alone does not cover models placed elsewhere in the scene.
    if (auto* panel = CharacterSelection->getComponent<sd::CharacterSelection>())
      panel->Deactivate_AllCharater();
  }
  hide(CharacterSelection);
  play(forwardClick);
  analyticsStart("onCarNextClicked");
}

void MainMenuHandler::onCarNext() {
  show(ModeSelectionPanel);
  hide(carSelection);
  play(forwardClick);
  analyticsStart("onCarNextClicked");
}

void MainMenuHandler::OnModeSelectionNext() {
  hide(ModeSelectionPanel);
  hide(MultiPlayerTrackSelection);
  // Mode 0 is single player and goes straight to the level grid; any other value goes through the
  // sub-mode panel.
  if (ModeSelection != 0)
    show(SubModeSelectionPanel);
  else
    show(levelSelection);
  play(forwardClick);
  interstitial();
}

// Ends the mode choice in one of four ways. A nonzero ModeSelection stores the race type and loads
// the multiplayer scene: sub-mode 2, for example, stores "Checkpoints". With ModeSelection 0,
// SingleSubModes 1 opens the level grid, 0 loads at once, and any other value only logs.
void MainMenuHandler::OnSubModeSelectionNext() {
  if (ModeSelection != 0) {
    // Any other sub-mode writes nothing: the previous race type stays.
    if (const char* race = progress::raceTypeName(MultiplayerSubModes))
      store().setString(progress::kRaceType, race);
    // The name has to be set before show(loading), which starts the load.
    setLoadingScene("MultiplayerScene");
    show(loading);
    play(forwardClick);
    analyticsStart("Multiplayer mode started");
  } else if (SingleSubModes == 1) {
    show(levelSelection);
  } else if (SingleSubModes == 0) {
    // Free mode: the scene configured on the loading screen, the current levelIndex.
    show(loading);
    play(forwardClick);
    analyticsStart("Free mode started");
  } else {
    logInfo("invalid");
  }
  hide(SubModeSelectionPanel);
  play(forwardClick);
}

// Stores the index before showing the screen, so the choice is in place when the load begins. The
// scene name is left alone, so the one configured on the loading screen is used.
void MainMenuHandler::onSelectLevel(int index) {
  levelIndex = index;
  hide(levelSelection);
  show(loading);
  play(forwardClick);
  analyticsStart("Level " + std::to_string(index) + "Selected");
}

// --- back --------------------------------------------------------------------------

void MainMenuHandler::onCharcterSelectBack() {
  hide(CharacterSelection);
  show(mainMenu);
  menu::playInAll(mainMenu.get());
  play(backClick);
}

void MainMenuHandler::onCarSelectBack() {
  hide(carSelection);
  show(CharacterSelection);
  // The vehicle panel was hidden just above, but its component is still looked up there first; the
  // live PlayerSelection instance is the fallback when the panel or its component is missing.
  PlayerSelection* panel = carSelection ? carSelection->getComponent<PlayerSelection>() : nullptr;
  if (!panel) panel = PlayerSelection::_instance.get();
  if (panel) panel->deactiveallplayers();
  menu::playInAll(mainMenu.get());
  trigger(PlayerSelection_Cam, "Incamera");
  play(backClick);
}

void MainMenuHandler::OnModeSelectionBack() {
  hide(ModeSelectionPanel);
  show(carSelection);
  play(backClick);
}

void MainMenuHandler::onLevelBack() {
  hide(levelSelection);
  show(carSelection);
  interstitial();
  play(backClick);
}

void MainMenuHandler::OnSubModeSelectionBack() {
  hide(SubModeSelectionPanel);
  // The track panel may be open over the sub-mode panel, so both close on the way back.
  hide(MultiPlayerTrackSelection);
  show(ModeSelectionPanel);
  interstitial();
  play(backClick);
}

// --- coins -------------------------------------------------------------------------

void MainMenuHandler::onWatchVideo() {
  show(watchVideoPanel);
  play(forwardClick);
}

// With no video available nothing is registered, and the question just closes.
void MainMenuHandler::onWatchVideoYes() {
  if (rewarded::available()) rewarded::show(this, &MainMenuHandler::watchVideoReward);
  hide(watchVideoPanel);
  play(forwardClick);
}

void MainMenuHandler::onWatchVideoNo() {
  hide(watchVideoPanel);
  play(forwardClick);
}

void MainMenuHandler::watchVideoReward() {
  RewardStars(kVideoReward);
}

// Ends the registration after paying, so a video that finishes later, offered elsewhere, pays
// nothing here. The next offer registers again through onWatchVideoYes.
void MainMenuHandler::RewardStars(int val) {
  progress::addToCounter(store(), progress::kTotalCoins, val);
  UpdateCash();
  rewarded::done(this, &MainMenuHandler::watchVideoReward);
}

// For example, 7 hearts and 50 coins show "You have Got 700 Coins!" and leave 750 coins and 0
// hearts. The message gives the converted amount, not the new total. With no hearts the panel
// still opens and reports 0.
void MainMenuHandler::HeartToCoins() {
  show(heartToCoins);
  menu::playIn(heartToCoins.get());
  // Hearts below zero (a hand-edited save) convert to nothing rather than take coins.
  const int64_t hearts = std::max(0, store().getInt(progress::kTotalHealth, 0));
  // The product is taken in 64 bits because 21,474,837 hearts times 100 already exceeds INT32_MAX;
  // the clamp then brings it back into the range of a coin amount.
  const auto coins =
      static_cast<int32_t>(std::clamp<int64_t>(hearts * kCoinsPerHeart, INT32_MIN, INT32_MAX));
  menu::setLabel(menu::childOf(heartToCoins, 0),
                 "You have Got " + std::to_string(coins) + " Coins!");
  {
    // Hearts out and coins in as one: a kill in between must not pay twice.
    Store::Transaction pay(store());
    progress::addToCounter(store(), progress::kTotalCoins, coins);
    store().setInt(progress::kTotalHealth, 0);
  }
  UpdateCash();
}

void MainMenuHandler::AdCash(int cash) {
  progress::addToCounter(store(), progress::kTotalCoins, cash);
  UpdateCash();
}

// Despite its name, this adds to the heart total, the same counter that HeartToCoins empties.
void MainMenuHandler::Addiamonds(int diamond) {
  progress::addToCounter(store(), progress::kTotalHealth, diamond);
  UpdateCash();
}

// Scene data refers to these strings, so renaming one, even to correct a spelling such as
// "onCharcterSelectBack", means changing the scenes as well.
SD_COMPONENT(MainMenuHandler) {
  t.field("mainMenu", &MainMenuHandler::mainMenu);
  t.field("CharacterSelection", &MainMenuHandler::CharacterSelection);
  t.field("carSelection", &MainMenuHandler::carSelection);
  t.field("ModeSelectionPanel", &MainMenuHandler::ModeSelectionPanel);
  t.field("SubModeSelectionPanel", &MainMenuHandler::SubModeSelectionPanel);
  t.field("MultiPlayerTrackSelection", &MainMenuHandler::MultiPlayerTrackSelection);
  t.field("levelSelection", &MainMenuHandler::levelSelection);
  t.field("loading", &MainMenuHandler::loading);
  t.field("watchVideoPanel", &MainMenuHandler::watchVideoPanel);
  t.field("heartToCoins", &MainMenuHandler::heartToCoins);
  t.field("insufficientCoins", &MainMenuHandler::insufficientCoins);
  t.field("purchasedSuccessfully", &MainMenuHandler::purchasedSuccessfully);
  t.field("coinsText", &MainMenuHandler::coinsText);
  t.field("HeartText", &MainMenuHandler::HeartText);
  t.field("PlayerSelection_Cam", &MainMenuHandler::PlayerSelection_Cam);
  t.field("forwardClick", &MainMenuHandler::forwardClick);
  t.field("backClick", &MainMenuHandler::backClick);
  t.method("UpdateCash", &MainMenuHandler::UpdateCash);
  t.method("OnPlayClicked", &MainMenuHandler::OnPlayClicked);
  t.method("onCharacterNext", &MainMenuHandler::onCharacterNext);
  t.method("onCarNext", &MainMenuHandler::onCarNext);
  t.method("OnModeSelectionNext", &MainMenuHandler::OnModeSelectionNext);
  t.method("OnSubModeSelectionNext", &MainMenuHandler::OnSubModeSelectionNext);
  t.method("onSelectLevel", &MainMenuHandler::onSelectLevel);
  t.method("onCharcterSelectBack", &MainMenuHandler::onCharcterSelectBack);
  t.method("onCarSelectBack", &MainMenuHandler::onCarSelectBack);
  t.method("OnModeSelectionBack", &MainMenuHandler::OnModeSelectionBack);
  t.method("onLevelBack", &MainMenuHandler::onLevelBack);
  t.method("OnSubModeSelectionBack", &MainMenuHandler::OnSubModeSelectionBack);
  t.method("onWatchVideo", &MainMenuHandler::onWatchVideo);
  t.method("onWatchVideoYes", &MainMenuHandler::onWatchVideoYes);
  t.method("onWatchVideoNo", &MainMenuHandler::onWatchVideoNo);
  t.method("RewardStars", &MainMenuHandler::RewardStars);
  t.method("HeartToCoins", &MainMenuHandler::HeartToCoins);
  t.method("AdCash", &MainMenuHandler::AdCash);
  t.method("Addiamonds", &MainMenuHandler::Addiamonds);
}

}  // namespace sd
