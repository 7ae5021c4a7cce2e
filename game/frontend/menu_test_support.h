// Test fixture over the menu test scene: object lookups and what the events
// stream saw (clicks, analytics texts, advert requests).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/value.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/menu_test_scene.h"
#include "platform/ads/fake_ad_mediation.h"

namespace sd::testing {

struct MenuHarness {
  TestEngine eng;

  void load(const MenuSceneOptions& options = {}) {
    loadMenuScene(*eng, options);
    eng.frames(1);
  }

  GameObject* find(const std::string& path) {
    GameObject* o = eng->world().findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool active(const std::string& path) {
    GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  template <class T>
  T& get(const std::string& path) {
    GameObject* o = find(path);
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  std::string text(const std::string& path) { return get<Text>(path).text; }
  MainMenuHandler& menu() { return get<MainMenuHandler>("Menu"); }
  FakeAdMediation& ads() { return get<FakeAdMediation>("Ads"); }
  Store& store() { return eng->store(); }

  // Values of one field of the events of one type, in order.
  std::vector<std::string> eventField(const std::string& type, const std::string& field) {
    std::vector<std::string> out;
    for (auto& line : eng->events().linesOfType(type)) {
      Value v = parseJson(line);
      if (const Value* f = v.get(field)) out.push_back(f->isString() ? f->asString() : "");
    }
    return out;
  }
  std::vector<std::string> analyticsTexts() { return eventField("analytics", "text"); }
  int soundsFrom(const std::string& path) {
    int n = 0;
    for (auto& p : eventField("sound", "path")) n += p == path;
    return n;
  }
  int forwardClicks() { return soundsFrom("Sounds/Forward"); }
  int backClicks() { return soundsFrom("Sounds/Back"); }
  int interstitials() {
    int n = 0;
    for (auto& r : ads().requests) n += r == "interstitial 0";
    return n;
  }
};

struct MenuFixture : ::testing::Test, MenuHarness {};

}  // namespace sd::testing
