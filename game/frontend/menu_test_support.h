// Test fixture over the game's own MainMenu scene (content/scenes/MainMenu.json,
// made by tools/content/main_menu.py), so the front end's tests always run on
// the menu a player gets. The one change: the house adverts become a
// FakeAdMediation, so a test decides when a video is available and when it
// ends. Prices, names and counts come from the loaded panels, not from copies
// here. Also object lookups and what the events stream saw (clicks, analytics
// texts, advert requests).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/value.h"
#include "game/frontend/main_menu_handler.h"
#include "platform/ads/fake_ad_mediation.h"

namespace sd::testing {

// The MainMenu scene's text with its advert provider replaced by a
// FakeAdMediation that initialises at once.
inline std::string menuSceneText(const Engine& e) {
  const auto path = e.contentDir() / "scenes" / "MainMenu.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  auto scene = nlohmann::ordered_json::parse(text.str());
  for (auto& o : scene["objects"]) {
    if (!o.contains("components")) continue;
    for (auto& c : o["components"]) {
      if (c.value("type", "") == "HouseAdMediation") {
        c = {{"type", "FakeAdMediation"}, {"succeedOnInitialize", true}};
        return scene.dump();
      }
    }
  }
  throw std::runtime_error(path.string() + ": no HouseAdMediation to replace");
}

inline void loadMenuScene(Engine& e) {
  e.scenes().loadFromText(menuSceneText(e), "MainMenu");
}

struct MenuHarness {
  TestEngine eng;

  void load() {
    loadMenuScene(*eng);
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
  FakeAdMediation& ads() {
    auto* fake = dynamic_cast<FakeAdMediation*>(AdMediation::instance());
    if (!fake) throw std::runtime_error("the menu's advert provider is not the fake one");
    return *fake;
  }
  Store& store() { return eng->store(); }

  // What the menu's coin labels, and its heart labels, show. Every label of the
  // kind must agree; "<disagree>" when they do not.
  static std::string shown(const std::vector<Ref<Text>>& labels) {
    std::string out;
    for (auto& label : labels) {
      if (!label) return "<missing label>";
      if (!out.empty() && label->text != out) return "<disagree>";
      out = label->text;
    }
    return out;
  }
  std::string coins() { return shown(menu().coinsText); }
  std::string hearts() { return shown(menu().HeartText); }
  bool noCoinsShown() { return menu().insufficientCoins->activeInHierarchy(); }
  bool boughtShown() { return menu().purchasedSuccessfully->activeInHierarchy(); }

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
