/*
 * Shows one vehicle at a time and turns the displayed one into the player's choice if it is owned.
 * Opening, browsing and buying all lead to UpdatePlayerStatus, which clears the showcase, rebuilds
 * it for playerIndex and calls SelectPlayer only for an owned vehicle. So playerIndex is what is
 * on display, while selectedPlayerIndex keeps the last owned vehicle shown. Opening and browsing
 * also start a delayed effect, and each browse step cancels the one still waiting.
 */
#include "game/frontend/player_selection.h"

#include "engine/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/gfx/particle_system.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/showcase.h"
#include "game/progress/progress.h"

namespace sd {

namespace {

using menu::at;
using menu::objectAt;

// The animator sits on the camera's parent, not on the camera. Without a camera, parent or
// animator the call does nothing.
void triggerRig(const Ref<GameObject>& camera, const char* name) {
  if (!camera || !camera->parent()) return;
  if (auto* a = camera->parent()->getComponent<Animator>()) a->setTrigger(name);
}

}  // namespace

void PlayerSelection::onCreate() {
  _instance.claim(this);
  coinsPref = std::string(progress::kTotalCoins);
  // Has to be set before the first carousel() call below, because each Carousel is built with this
  // key prefix.
  pPref = std::string(progress::kUnlockPlayer);
  // The panel reopens on the last chosen vehicle.
  playerIndex = carousel().opening(selectedPlayerIndex);
  cameramy = world().findWithTag("MainCamera");
}

void PlayerSelection::onDestroy() {
  _instance.release(this);
}

void PlayerSelection::onEnable() {
  // Comes before UpdatePlayerStatus so that on a first launch vehicle 0 already counts as owned
  // and gets selected at once.
  carousel().ownFirst();
  startRoutine(playParticles(kEffectDelay));
  UpdatePlayerStatus();
  menu::updateCash();
  menu::playIn(&gameObject());
}

void PlayerSelection::setRotationEnabled(bool on) {
  if (!rotatingPlatform) return;
  if (auto* spin = rotatingPlatform->getComponent<SelectionCameraRotation>()) spin->setEnabled(on);
}

// Rebuilds the whole display from playerIndex, so it can be called again at any time, as after a
// purchase.
void PlayerSelection::UpdatePlayerStatus() {
  for (int i = 0; i < count(); ++i) menu::setActive(objectAt(players, i), false);
  menu::hide(buyButton);
  // The old copy may by now hang under the turntable instead of its slot, so hiding the slots
  // would not remove it.
  if (GameObject* old = currentplayer.get()) world().destroy(*old);
  currentplayer = nullptr;
  triggerRig(cameramy, "outcamera");
  setRotationEnabled(false);
  // With no vehicles the showcase stays empty, and no index is looked up.
  if (count() == 0) return;

  GameObject* slot = objectAt(players, playerIndex);
  menu::setActive(slot, true);
  if (const std::string* name = at(PlayerNames, playerIndex)) menu::setText(carename, *name);

  GameObject* holder = menu::childOf(slot, 0);
  GameObject* model = objectAt(PlayerCarforref, playerIndex);
  if (holder && model) {
    GameObject& copy = world().instantiate(*model, holder);
    // Child 0 is the marker, and the new copy sits behind it in the same holder. The marker must
    // stay the first child for the copy to land on its position.
    if (GameObject* marker = holder->child(0))
      copy.transform().setLocalPosition(marker->transform().localPosition());
    copy.setActive(true);
    currentplayer = &copy;
  }
  UpdateBars(playerIndex);

  // A locked vehicle skips SelectPlayer: with 1 chosen and locked 2 on display,
  // selectedPlayerIndex stays 1.
  if (carousel().showOwnership(playerIndex, at(playerPrice, playerIndex), buyButton, nextBtn)) SelectPlayer();
}

void PlayerSelection::UpdateBars(int index) {
  auto fill = [index](const Ref<Image>& bar, const std::vector<float>& values) {
    // A missing value or bar is skipped, so a bar without an entry for this index keeps its
    // previous fill.
    if (const float* v = at(values, index); bar && v) bar->setFillAmount(*v);
  };
  fill(power, powerVal);
  fill(grip, gripVal);
  fill(control, controlVal);
}

// Does not test ownership itself; UpdatePlayerStatus does that before calling. The slot's object
// name is what gets saved, so renaming a slot changes the stored value.
void PlayerSelection::SelectPlayer() {
  selectedPlayerIndex = playerIndex;
  menu::show(nextBtn);
  if (GameObject* slot = objectAt(players, playerIndex))
    store().setString(progress::kPlayerVehicle, slot->name());
}

void PlayerSelection::restartEffect() {
  // Stops every routine of this component, not just the effect. Browsing 2 s after opening thus
  // moves the effect from 3.8 s to 5.8 s.
  stopAllRoutines();
  startRoutine(playParticles(kEffectDelay));
}

void PlayerSelection::Right() {
  if (count() == 0) return;
  playerIndex = carousel().next(playerIndex);
  if (GameObject* slot = objectAt(players, playerIndex))
    if (auto* a = slot->getComponent<Animator>()) a->play("Playerin");
  UpdatePlayerStatus();
  menu::forwardClick();
  restartEffect();
}

void PlayerSelection::Left() {
  if (count() == 0) return;
  playerIndex = carousel().previous(playerIndex);
  logInfo(std::to_string(playerIndex));
  UpdatePlayerStatus();
  menu::backClick();
  restartEffect();
}

void PlayerSelection::Buy() {
  // After a purchase the callback rebuilds the display, which now finds the vehicle owned and
  // selects it.
  carousel().buy(playerIndex, at(playerPrice, playerIndex), coinsPref, [this] { UpdatePlayerStatus(); });
}

// Leaves playerIndex and the choice alone, so enabling the panel again shows the same vehicle.
void PlayerSelection::deactiveallplayers() {
  triggerRig(cameramy, "Incamera");
  if (GameObject* old = currentplayer.get()) world().destroy(*old);
  currentplayer = nullptr;
  for (int i = 0; i < count(); ++i) menu::setActive(objectAt(players, i), false);
}

Routine PlayerSelection::playParticles(double delay) {
  co_await seconds(delay);
  // Looked up only after the wait, so an effect object that has gone in the meantime is skipped.
  if (ParticleSystem* p = particles.get()) {
    p->Play();
    if (auto* sound = p->getComponent<AudioSource>()) sound->Play();
  }
}

// Methods are called through the registry by these strings, so they must stay as they are even if
// a member is renamed. Members filled at run time, such as currentplayer and cameramy, are not
// listed.
SD_COMPONENT(PlayerSelection) {
  t.field("players", &PlayerSelection::players);
  t.field("PlayerCarforref", &PlayerSelection::PlayerCarforref);
  t.field("playerPrice", &PlayerSelection::playerPrice);
  t.field("PlayerNames", &PlayerSelection::PlayerNames);
  t.field("carename", &PlayerSelection::carename);
  t.field("nextBtn", &PlayerSelection::nextBtn);
  t.field("buyButton", &PlayerSelection::buyButton);
  t.field("playerIndex", &PlayerSelection::playerIndex);
  t.field("gripVal", &PlayerSelection::gripVal);
  t.field("controlVal", &PlayerSelection::controlVal);
  t.field("powerVal", &PlayerSelection::powerVal);
  t.field("grip", &PlayerSelection::grip);
  t.field("control", &PlayerSelection::control);
  t.field("power", &PlayerSelection::power);
  t.field("rotatingPlatform", &PlayerSelection::rotatingPlatform);
  t.field("particles", &PlayerSelection::particles);
  t.method("Right", &PlayerSelection::Right);
  t.method("Left", &PlayerSelection::Left);
  t.method("Buy", &PlayerSelection::Buy);
  t.method("UpdatePlayerStatus", &PlayerSelection::UpdatePlayerStatus);
  t.method("UpdateBars", &PlayerSelection::UpdateBars);
  t.method("SelectPlayer", &PlayerSelection::SelectPlayer);
  t.method("deactiveallplayers", &PlayerSelection::deactiveallplayers);
}

}  // namespace sd
