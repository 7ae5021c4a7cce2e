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
  const char* models;     // model path prefix (the displayed one is active)
  int PlayState::*selected;  // the run's choice
  std::vector<int> prices;
};

Panel vehicles() {
  return {"vehicles",          "Canvas/CarPanel",     "PlayerSelection",
          "UnlockPlayer",      "Showcase/Slots/Slot", &PlayState::selectedPlayerIndex,
          {0, 500, 1000, 2000}};
}
Panel characters() {
  return {"characters",         "Canvas/CharacterPanel",
          "CharacterSelection", "UnlockCharacter",
          "Drivers/Driver",     &PlayState::selectedCharacterIndex,
          {0, 300, 800}};
}

struct SelectionTest : MenuFixture {
  SelectionTest() { load(); }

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
    for (size_t i = 0; i < p.prices.size(); ++i)
      if (active(p.models + std::to_string(i))) shown = static_cast<int>(i), ++count;
    return count == 1 ? shown : -1;  // exactly one model shows
  }
  std::string priceLabel(const Panel& p) { return text(std::string(p.path) + "/Buy/Price"); }
  bool nextShown(const Panel& p) { return active(std::string(p.path) + "/Next"); }
  bool buyShown(const Panel& p) { return active(std::string(p.path) + "/Buy"); }
  std::vector<StoreEntry> entries() { return store().entries(); }
};

TEST_F(SelectionTest, FirstOpeningOwnsTheFirstItemAndSelectsIt) {
  for (const Panel& p : {vehicles(), characters()}) {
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
  EXPECT_EQ(store().getString("PlayerVehicle"), "Slot0");
  EXPECT_EQ(text("Canvas/CarPanel/Name"), "Vehicle 0");
  EXPECT_EQ(text("Canvas/CharacterPanel/Name"), "Driver 0");
  // The driver stands on the stand.
  GameObject* driver = find("Drivers/Driver0");
  EXPECT_EQ(driver->transform().position(), find("Stand")->transform().position());
  EXPECT_LT(angleBetween(driver->transform().rotation(), find("Stand")->transform().rotation()),
            1e-3f);
}

TEST_F(SelectionTest, BuyingAtThePriceOwnsAndSelectsOneCoinShortChangesNothing) {
  for (const Panel& p : {vehicles(), characters()}) {
    for (int shortBy : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << p.name << " short by " << shortBy);
      Component& panel = open(p);
      call(panel, "Right");  // item 1, locked
      EXPECT_EQ(displayed(p), 1);
      EXPECT_TRUE(buyShown(p));
      EXPECT_FALSE(nextShown(p));
      EXPECT_EQ(priceLabel(p), std::to_string(p.prices[1]));
      find("Canvas/NoCoins")->setActive(false);
      find("Canvas/Bought")->setActive(false);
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
        EXPECT_TRUE(active("Canvas/Bought"));
        EXPECT_FALSE(active("Canvas/NoCoins"));
        EXPECT_EQ(text("Canvas/Coins"), "0");
        EXPECT_EQ(text("Canvas/CoinsToo"), "0");
        ASSERT_EQ(analyticsTexts().size(), texts + 1);
        EXPECT_EQ(analyticsTexts().back(), "Unlocked Car 2");  // the 1-based number
      } else {
        EXPECT_EQ(entries().size(), before.size());
        EXPECT_EQ(store().getInt("TotalCoins"), p.prices[1] - 1);
        EXPECT_FALSE(store().has(key));
        EXPECT_EQ(playState().*p.selected, 0);
        EXPECT_TRUE(active("Canvas/NoCoins"));
        EXPECT_FALSE(active("Canvas/Bought"));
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
  EXPECT_EQ(store().getString("PlayerVehicle"), "Slot0");
}

TEST_F(SelectionTest, LockedItemsKeepTheEarlierChoiceAndOnlyExactlyOneCounts) {
  for (const Panel& p : {vehicles(), characters()}) {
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
  EXPECT_EQ(store().getString("PlayerVehicle"), "Slot1");
}

TEST_F(SelectionTest, BrowsingWrapsAtBothEnds) {
  for (const Panel& p : {vehicles(), characters()}) {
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
    auto& anim = *find(std::string(p.models) + "0")->getComponent<Animator>();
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
  EXPECT_TRUE(h.active("Showcase/Slots/Slot3"));
  EXPECT_FLOAT_EQ(h.get<Image>("Canvas/CarPanel/Grip").fillAmount, 0.4f);
  EXPECT_FLOAT_EQ(h.get<Image>("Canvas/CarPanel/Power").fillAmount, 0.4f);
  EXPECT_FLOAT_EQ(h.get<Image>("Canvas/CarPanel/Control").fillAmount, 0.4f);
  EXPECT_EQ(h.store().getString("PlayerVehicle"), "Slot3");
  EXPECT_TRUE(h.active("Drivers/Driver2"));
  EXPECT_EQ(CharacterSelectionFields::selectedCharacterIndex, 2);  // kept while locked
}

TEST_F(SelectionTest, OneShowcaseCopySitsOnTheMarkerOfTheDisplayedSlot) {
  Component& panel = open(vehicles());
  auto holderKids = [&](int i) {
    return find("Showcase/Slots/Slot" + std::to_string(i) + "/Holder")->children().size();
  };
  EXPECT_EQ(holderKids(0), 2u);  // marker + copy
  auto& sel = static_cast<PlayerSelection&>(panel);
  GameObject* copy = sel.currentplayer.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->transform().localPosition(), glm::vec3(0, 0.5f, 0));
  call(panel, "Right");
  eng.frames(1);
  EXPECT_EQ(holderKids(0), 1u);
  EXPECT_EQ(holderKids(1), 2u);
  EXPECT_EQ(sel.currentplayer->parent(), find("Showcase/Slots/Slot1/Holder"));
}

TEST_F(SelectionTest, TheEffectPlaysOnlyAfterTheLastBrowseStep) {
  Component& panel = open(vehicles());
  auto& effect = get<ParticleSystem>("Showcase/Effect");
  eng.run(2.0);
  call(panel, "Right");
  eng.run(3.0);  // 5 s after opening: the opening's effect was stopped by the browse
  EXPECT_FALSE(effect.isPlaying());
  call(panel, "Left");
  eng.run(3.7);
  EXPECT_FALSE(effect.isPlaying());
  EXPECT_EQ(soundsFrom("Showcase/Effect"), 0);
  eng.run(0.2);
  EXPECT_TRUE(effect.isPlaying());
  EXPECT_EQ(soundsFrom("Showcase/Effect"), 1);
}

TEST_F(SelectionTest, ReleasingTheCopyPutsItOnTheSpinningTurntable) {
  Component& panel = open(vehicles());
  auto& sel = static_cast<PlayerSelection&>(panel);
  auto& spin = get<SelectionCameraRotation>("Showcase/Turntable");
  EXPECT_FALSE(spin.enabled());
  GameObject* copy = sel.currentplayer.get();
  const glm::vec3 where = copy->transform().position();
  eng.frames(2);  // the drop-in plays; the camera rig has gone out
  EXPECT_EQ(get<Animator>("CamRig").currentStateName(), "Out");

  get<unParent>("Showcase/Slots/Slot0").UnParent();
  EXPECT_EQ(copy->parent(), find("Showcase/Turntable"));
  EXPECT_LT(glm::length(copy->transform().position() - where), 1e-5f);
  EXPECT_TRUE(spin.enabled());
  EXPECT_EQ(get<Animator>("Showcase/Slots/Slot0").currentStateName(), "Playerout");
  eng.frames(2);
  EXPECT_EQ(get<Animator>("CamRig").currentStateName(), "In");

  // The next display change destroys the released copy and stops the spin.
  call(panel, "Right");
  eng.frames(1);
  EXPECT_FALSE(spin.enabled());
  EXPECT_EQ(find("Showcase/Turntable")->children().size(), 0u);
}

TEST_F(SelectionTest, ASlotCanReleaseItsCopyByItself) {
  for (int i = 0; i < 4; ++i)
    get<unParent>("Showcase/Slots/Slot" + std::to_string(i)).releaseAfter = 1.5f;
  Component& panel = open(vehicles());
  auto& sel = static_cast<PlayerSelection&>(panel);
  eng.run(1.0);
  call(panel, "Right");  // slot 0 hidden before its time: it releases nothing
  eng.run(1.0);
  EXPECT_EQ(sel.currentplayer->parent(), find("Showcase/Slots/Slot1/Holder"));
  eng.run(0.6);
  EXPECT_EQ(sel.currentplayer->parent(), find("Showcase/Turntable"));
  EXPECT_TRUE(get<SelectionCameraRotation>("Showcase/Turntable").enabled());
}

TEST_F(SelectionTest, TurntableIdlesSlowlyAndFollowsOneDraggingFinger) {
  auto& spin = get<SelectionCameraRotation>("Showcase/Turntable");
  auto heading = [&] { return find("Showcase/Turntable")->transform().eulerAngles().y; };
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

}  // namespace
}  // namespace sd
