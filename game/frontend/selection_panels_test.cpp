// The vehicle and character panels: first launch, browsing with wrap, buying,
// the choice that leaves the menu, and the vehicle showcase.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/animator.h"
#include "engine/gfx/particle_system.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/menu_test_support.h"
#include "game/frontend/player_selection.h"
#include "game/frontend/showcase.h"

namespace sd {
namespace {

using testing::MenuFixture;

// What differs between the two panels, so one table drives both.
struct Panel {
  const char* name;
  const char* path;       // panel object
  const char* component;  // registered type
  const char* ownership;  // key prefix
  int PlayState::*selected;  // the run's choice
  // Filled from the loaded panel: its models (the displayed one is active), prices
  // and the label that names the displayed item.
  std::vector<GameObject*> models;
  std::vector<int> prices;
  Text* label = nullptr;
};

Panel vehicles() {
  return {"vehicles", "Canvas/CarPanel", "PlayerSelection", "UnlockPlayer",
          &PlayState::selectedPlayerIndex};
}
Panel characters() {
  return {"characters", "Canvas/CharacterPanel", "CharacterSelection", "UnlockCharacter",
          &PlayState::selectedCharacterIndex};
}

template <class Refs>
std::vector<GameObject*> objects(const Refs& refs) {
  std::vector<GameObject*> out;
  for (const auto& r : refs) out.push_back(r.get());
  return out;
}

struct SelectionTest : MenuFixture {
  SelectionTest() { load(); }

  PlayerSelection& cars() { return get<PlayerSelection>("Canvas/CarPanel"); }
  CharacterSelection& drivers() { return get<CharacterSelection>("Canvas/CharacterPanel"); }
  // The panel's table entry with what the scene gives it.
  Panel filled(Panel p) {
    if (std::string(p.component) == "PlayerSelection") {
      p.models = objects(cars().players);
      p.prices = cars().playerPrice;
      p.label = cars().carename.get();
    } else {
      p.models = objects(drivers().Characters);
      p.prices = drivers().CharacterPrice;
      p.label = drivers().carename.get();
    }
    return p;
  }
  std::vector<Panel> panels() { return {filled(vehicles()), filled(characters())}; }
  std::string slotName(int i) { return cars().players[i]->name(); }

  Component& open(const Panel& p) {
    find("Canvas/MainMenu")->setActive(false);
    find(p.path)->setActive(true);
    for (auto& c : find(p.path)->components())
      if (c->typeName() == p.component) return *c;
    throw std::runtime_error("no panel component");
  }
  void call(Component& c, const char* method) { Registry::call(c, method); }
  int displayed(const Panel& p) {
    int shown = -1, count = 0;
    for (size_t i = 0; i < p.models.size(); ++i)
      if (p.models[i]->activeInHierarchy()) shown = static_cast<int>(i), ++count;
    return count == 1 ? shown : -1;  // exactly one model shows
  }
  std::string priceLabel(const Panel& p) { return text(std::string(p.path) + "/Buy/Price"); }
  bool nextShown(const Panel& p) { return active(std::string(p.path) + "/Next"); }
  bool buyShown(const Panel& p) { return active(std::string(p.path) + "/Buy"); }
  std::vector<StoreEntry> entries() { return store().entries(); }
};

TEST_F(SelectionTest, FirstOpeningOwnsTheFirstItemAndSelectsIt) {
  for (const Panel& p : panels()) {
    SCOPED_TRACE(p.name);
    playState().*p.selected = 0;
    EXPECT_FALSE(store().has(std::string(p.ownership) + "0"));
    open(p);
    EXPECT_EQ(store().getInt(std::string(p.ownership) + "0"), 1);
    EXPECT_EQ(playState().*p.selected, 0);
    EXPECT_EQ(displayed(p), 0);
    EXPECT_TRUE(nextShown(p));
    EXPECT_FALSE(buyShown(p));
  }
  EXPECT_EQ(store().getString("PlayerVehicle"), slotName(0));
  EXPECT_EQ(cars().carename->text, cars().PlayerNames[0]);
  EXPECT_EQ(drivers().carename->text, drivers().CharacterNames[0]);
  // The driver stands on the stand.
  GameObject* driver = drivers().Characters[0].get();
  GameObject* stand = drivers().CharacterPos.get();
  EXPECT_EQ(driver->transform().position(), stand->transform().position());
  EXPECT_LT(angleBetween(driver->transform().rotation(), stand->transform().rotation()), 1e-3f);
}

TEST_F(SelectionTest, BuyingAtThePriceOwnsAndSelectsOneCoinShortChangesNothing) {
  for (const Panel& p : panels()) {
    for (int shortBy : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << p.name << " short by " << shortBy);
      Component& panel = open(p);
      call(panel, "Right");  // item 1, locked
      EXPECT_EQ(displayed(p), 1);
      EXPECT_TRUE(buyShown(p));
      EXPECT_FALSE(nextShown(p));
      EXPECT_EQ(priceLabel(p), std::to_string(p.prices[1]));
      menu().insufficientCoins->setActive(false);
      menu().purchasedSuccessfully->setActive(false);
      store().setInt("TotalCoins", p.prices[1] - shortBy);
      const auto before = entries();
      const auto texts = analyticsTexts().size();

      call(panel, "Buy");
      const std::string key = std::string(p.ownership) + "1";
      if (shortBy == 0) {
        EXPECT_EQ(store().getInt("TotalCoins"), 0);
        EXPECT_EQ(store().getInt(key), 1);
        EXPECT_EQ(playState().*p.selected, 1);
        EXPECT_TRUE(nextShown(p));
        EXPECT_FALSE(buyShown(p));
        EXPECT_TRUE(boughtShown());
        EXPECT_FALSE(noCoinsShown());
        EXPECT_EQ(coins(), "0");
        ASSERT_EQ(analyticsTexts().size(), texts + 1);
        EXPECT_EQ(analyticsTexts().back(), "Unlocked Car 2");  // the 1-based number
      } else {
        EXPECT_EQ(entries().size(), before.size());
        EXPECT_EQ(store().getInt("TotalCoins"), p.prices[1] - 1);
        EXPECT_FALSE(store().has(key));
        EXPECT_EQ(playState().*p.selected, 0);
        EXPECT_TRUE(noCoinsShown());
        EXPECT_FALSE(boughtShown());
        EXPECT_TRUE(buyShown(p));
        EXPECT_EQ(analyticsTexts().size(), texts);
      }
      // Back to a clean slate for the next case.
      store().remove(key);
      playState().*p.selected = 0;
      call(panel, "Left");
      find(p.path)->setActive(false);
    }
  }
  EXPECT_EQ(store().getString("PlayerVehicle"), slotName(0));
}

TEST_F(SelectionTest, LockedItemsKeepTheEarlierChoiceAndOnlyExactlyOneCounts) {
  for (const Panel& p : panels()) {
    SCOPED_TRACE(p.name);
    store().setInt(std::string(p.ownership) + "1", 1);
    store().setInt(std::string(p.ownership) + "2", 2);  // not 1: locked
    Component& panel = open(p);
    call(panel, "Right");
    EXPECT_EQ(playState().*p.selected, 1);
    call(panel, "Right");
    EXPECT_EQ(displayed(p), 2);
    EXPECT_EQ(playState().*p.selected, 1);
    EXPECT_FALSE(nextShown(p));
    EXPECT_TRUE(buyShown(p));
    EXPECT_EQ(priceLabel(p), std::to_string(p.prices[2]));
  }
  EXPECT_EQ(store().getString("PlayerVehicle"), slotName(1));
}

TEST_F(SelectionTest, BrowsingWrapsAtBothEnds) {
  for (const Panel& p : panels()) {
    SCOPED_TRACE(p.name);
    Component& panel = open(p);
    const int last = static_cast<int>(p.prices.size()) - 1;
    const int forward = forwardClicks(), back = backClicks();
    call(panel, "Left");
    EXPECT_EQ(displayed(p), last);
    for (int i = 0; i <= last; ++i) call(panel, "Right");
    EXPECT_EQ(displayed(p), last);  // round once
    call(panel, "Right");
    EXPECT_EQ(displayed(p), 0);
    EXPECT_EQ(forwardClicks() - forward, last + 2);
    EXPECT_EQ(backClicks() - back, 1);
    // Right plays the drop-in of the item it lands on; Left does not.
    auto& anim = *p.models[0]->getComponent<Animator>();
    EXPECT_EQ(anim.currentStateName(), "Playerin");
    find(p.path)->setActive(false);
  }
}

TEST(SelectionReopen, PanelsReopenOnTheLastChoiceOfTheRun) {
  testing::MenuHarness h;
  h.load();
  h.store().setInt("UnlockPlayer3", 1);
  PlayerSelectionFields::selectedPlayerIndex = 3;
  CharacterSelectionFields::selectedCharacterIndex = 2;  // owned or not, it opens there
  h.find("Canvas/CarPanel")->setActive(true);
  h.find("Canvas/CharacterPanel")->setActive(true);
  auto& cars = h.get<PlayerSelection>("Canvas/CarPanel");
  EXPECT_TRUE(cars.players[3]->activeInHierarchy());
  // The bars show vehicle 3's own stats (which differ from vehicle 0's).
  ASSERT_NE(cars.gripVal[3], cars.gripVal[0]);
  EXPECT_FLOAT_EQ(cars.grip->fillAmount, cars.gripVal[3]);
  EXPECT_FLOAT_EQ(cars.power->fillAmount, cars.powerVal[3]);
  EXPECT_FLOAT_EQ(cars.control->fillAmount, cars.controlVal[3]);
  EXPECT_EQ(h.store().getString("PlayerVehicle"), cars.players[3]->name());
  EXPECT_TRUE(h.get<CharacterSelection>("Canvas/CharacterPanel").Characters[2]->activeInHierarchy());
  EXPECT_EQ(CharacterSelectionFields::selectedCharacterIndex, 2);  // kept while locked
}

TEST_F(SelectionTest, OneShowcaseCopySitsOnTheMarkerOfTheDisplayedSlot) {
  Component& panel = open(vehicles());
  auto holder = [&](int i) { return cars().players[i]->find("Holder"); };
  auto holderKids = [&](int i) { return holder(i)->children().size(); };
  EXPECT_EQ(holderKids(0), 2u);  // marker + copy
  auto& sel = static_cast<PlayerSelection&>(panel);
  GameObject* copy = sel.currentplayer.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->transform().localPosition(), holder(0)->find("Marker")->transform().localPosition());
  call(panel, "Right");
  eng.frames(1);
  EXPECT_EQ(holderKids(0), 1u);
  EXPECT_EQ(holderKids(1), 2u);
  EXPECT_EQ(sel.currentplayer->parent(), holder(1));
}

TEST_F(SelectionTest, TheEffectPlaysOnlyAfterTheLastBrowseStep) {
  Component& panel = open(vehicles());
  auto& effect = *cars().particles;
  const std::string effectPath = "Showcase/Sparkle";
  ASSERT_EQ(find(effectPath), &effect.gameObject());
  eng.run(2.0);
  call(panel, "Right");
  eng.run(3.0);  // 5 s after opening: the opening's effect was stopped by the browse
  EXPECT_FALSE(effect.isPlaying());
  call(panel, "Left");
  eng.run(3.7);
  EXPECT_FALSE(effect.isPlaying());
  EXPECT_EQ(soundsFrom(effectPath), 0);
  eng.run(0.2);
  EXPECT_TRUE(effect.isPlaying());
  EXPECT_EQ(soundsFrom(effectPath), 1);
}

TEST_F(SelectionTest, ReleasingTheCopyPutsItOnTheSpinningTurntable) {
  Component& panel = open(vehicles());
  auto& sel = static_cast<PlayerSelection&>(panel);
  GameObject* turntable = sel.rotatingPlatform.get();
  auto& spin = *turntable->getComponent<SelectionCameraRotation>();
  const size_t turntableParts = turntable->children().size();
  EXPECT_FALSE(spin.enabled());
  GameObject* copy = sel.currentplayer.get();
  eng.frames(2);  // the drop-in plays; the camera rig has gone out
  EXPECT_EQ(get<Animator>("CameraRig").currentStateName(), "Out");

  GameObject* slot = sel.players[0].get();
  const glm::vec3 where = copy->transform().position();
  slot->getComponent<unParent>()->UnParent();
  EXPECT_EQ(copy->parent(), turntable);
  EXPECT_LT(glm::length(copy->transform().position() - where), 1e-5f);
  EXPECT_TRUE(spin.enabled());
  EXPECT_EQ(slot->getComponent<Animator>()->currentStateName(), "Playerout");
  eng.frames(2);
  EXPECT_EQ(get<Animator>("CameraRig").currentStateName(), "In");

  // The next display change destroys the released copy and stops the spin.
  call(panel, "Right");
  eng.frames(1);
  EXPECT_FALSE(spin.enabled());
  EXPECT_EQ(turntable->children().size(), turntableParts);
}

TEST_F(SelectionTest, ASlotCanReleaseItsCopyByItself) {
  for (auto& slot : cars().players) slot->getComponent<unParent>()->releaseAfter = 1.5f;
  Component& panel = open(vehicles());
  auto& sel = static_cast<PlayerSelection&>(panel);
  eng.run(1.0);
  call(panel, "Right");  // slot 0 hidden before its time: it releases nothing
  eng.run(1.0);
  EXPECT_EQ(sel.currentplayer->parent(), sel.players[1]->find("Holder"));
  eng.run(0.6);
  EXPECT_EQ(sel.currentplayer->parent(), sel.rotatingPlatform.get());
  EXPECT_TRUE(sel.rotatingPlatform->getComponent<SelectionCameraRotation>()->enabled());
}

TEST_F(SelectionTest, TurntableIdlesSlowlyAndFollowsOneDraggingFinger) {
  auto& spin = get<SelectionCameraRotation>("Showroom/Turntable");
  auto heading = [&] { return find("Showroom/Turntable")->transform().eulerAngles().y; };
  eng.run(5.0);
  EXPECT_GT(spin.x, 0.09f);  // settles at 5 * 0.02 = 0.1 degrees a frame
  EXPECT_LT(spin.x, 0.1f);
  EXPECT_GT(heading(), 0.0f);

  // One finger dragging right 10 px a frame: the step heads for 2 (clamped) * 5.
  for (int f = 0; f < 120; ++f) {
    eng->input().setTouch(1, {100.0f + 10 * f, 300}, true);
    eng.frames(1);
  }
  EXPECT_GT(spin.x, 9.5f);
  EXPECT_LE(spin.x, 10.0f);
  // A finger held still keeps the step.
  const float held = spin.x;
  eng.frames(10);
  EXPECT_FLOAT_EQ(spin.x, held);
  // A second finger: back toward the idle spin.
  eng->input().setTouch(2, {500, 300}, true);
  eng.run(5.0);
  EXPECT_LT(spin.x, 0.2f);
}

// A menu left alone draws 30 frames a second: the idle spin must keep its speed.
TEST_F(SelectionTest, TurntableIdleSpinKeepsItsSpeedAtThirtyFramesASecond) {
  auto heading = [&] { return find("Showroom/Turntable")->transform().eulerAngles().y; };
  eng->run(6.0, 1.0 / 60.0);  // settled
  float before = heading();
  eng->run(2.0, 1.0 / 60.0);
  const float at60 = heading() - before;
  eng->run(6.0, 1.0 / 30.0);  // settles again at the slower rate
  before = heading();
  eng->run(2.0, 1.0 / 30.0);
  const float at30 = heading() - before;
  EXPECT_GT(at60, 10.0f);  // about 6 degrees a second
  EXPECT_NEAR(at30, at60, 0.05f * at60);
}

}  // namespace
}  // namespace sd
