// A small menu scene for the front end's tests: the menu handler with all its
// panels, a four-vehicle showcase, three characters, a 50-button level grid over
// five pages, four race tracks, a seven-day reward calendar and a fake advert
// component. Paths below are what the tests look objects up by.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/value.h"

namespace sd::testing {

using Json = nlohmann::ordered_json;

// Sizes the scene. The length of each vector decides how many vehicles, characters, tracks or
// calendar days are built, so adding a price also adds an object and its path. levels and
// levelsPerPage shape the grid; levelsPerPage must be positive, because page numbers come from
// dividing by it.
struct MenuSceneOptions {
  std::vector<int> vehiclePrices{0, 500, 1000, 2000};
  std::vector<int> characterPrices{0, 300, 800};
  int levels = 50;
  int levelsPerPage = 10;
  std::vector<int> trackPrices{0, 700, 900, 1200};
  std::vector<int> dailyRewards{500, 0, 1000, 0, 1500, 0, 3000};
};

// Builds one scene object and writes only the keys that are needed, so obj("Lock") gives just
// {"name":"Lock"}. Children nest as given, which makes an object's path the chain of names from
// its root object down.
inline Json obj(const std::string& name, Json components = Json::array(),
                Json children = Json::array(), bool active = true) {
  // nlohmann turns a braced list whose entries are all pairs led by a string into an object, so
  // the doubled braces give an object with a name key and not an array.
  Json o{{"name", name}};
  // A missing key stands for an active object, so only the inactive case is written.
  if (!active) o["active"] = false;
  if (!components.empty()) o["components"] = components;
  if (!children.empty()) o["children"] = children;
  return o;
}
inline Json text(const std::string& name, bool active = true) {
  // Json::array keeps the outer list an array, while the inner braces hold one key and value pair
  // and so become the component object.
  return obj(name, Json::array({{{"type", "Text"}}}), Json::array(), active);
}
// The two flags act on different things: active belongs to the object, interactable to its Button
// component. The Double button starts inactive but interactable; the level buttons start active
// but not interactable.
inline Json button(const std::string& name, Json children = Json::array(), bool active = true,
                   bool interactable = true) {
  return obj(name, Json::array({{{"type", "Button"}, {"interactable", interactable}}}), children,
             active);
}
// A choice button: a glow child and a disabled pulse.
inline Json choice(const std::string& name) {
  // Glow has to stay the first child, since highlighting a choice shows child 0 and enables the UI
  // animation. Both start off, so no choice looks selected until a panel's code highlights one.
  return obj(name,
             Json::array({{{"type", "UiAnimation"}, {"enabled", false}, {"loopEffect", "pulse"}},
                          {{"type", "Button"}}}),
             Json::array({obj("Glow", Json::array(), Json::array(), false)}));
}
// Lists the paths of numbered objects: paths("Drivers/Driver", 3) gives Drivers/Driver0,
// Drivers/Driver1 and Drivers/Driver2, and a count of 0 gives an empty array. The numbers must
// match the names made by the loops in menuSceneText.
inline Json paths(const std::string& prefix, int n, const std::string& suffix = "") {
  Json a = Json::array();
  for (int i = 0; i < n; ++i) a.push_back(prefix + std::to_string(i) + suffix);
  return a;
}

// Builds the repeated parts first (vehicles, characters, level pages, tracks, days), then nests
// them in the canvas and the root list and returns the whole as text. Components point at other
// objects by full path, so renaming or moving an object here means changing each field that holds
// its path.
inline std::string menuSceneText(const MenuSceneOptions& s = {}) {
  const int nv = static_cast<int>(s.vehiclePrices.size());
  const int nc = static_cast<int>(s.characterPrices.size());
  const int nt = static_cast<int>(s.trackPrices.size());
  const int nd = static_cast<int>(s.dailyRewards.size());

  // Vehicle showcase: slots with holder and marker, model templates, turntable, effect.
  Json slots = Json::array(), models = Json::array(), names = Json::array(), bars = Json::array();
  // Each pass adds one entry to all four arrays, which keeps slot, model, name and bar value of
  // vehicle i at the same index. PlayerSelection receives them as parallel lists next to
  // vehiclePrices.
  for (int i = 0; i < nv; ++i) {
    // Slots start inactive. Marker sits two levels down, at Showcase/Slots/Slot0/Holder/Marker for
    // the first vehicle, raised by 0.5 from its holder.
    slots.push_back(
        obj("Slot" + std::to_string(i),
            Json::array({{{"type", "Animator"}},
                         {{"type", "unParent"}, {"rotatingplatform", "Showcase/Turntable"}}}),
            Json::array({obj("Holder", Json::array(),
                             Json::array({{{"name", "Marker"}, {"position", {0, 0.5, 0}}}}))}),
            false));
    // Models live apart from the slots and start inactive too; the car panel gets them through
    // PlayerCarforref.
    models.push_back(obj("Car" + std::to_string(i), Json::array(), Json::array(), false));
    names.push_back("Vehicle " + std::to_string(i));
    // Vehicle 0 gets 0.1 and vehicle 3 gets 0.4. The same list feeds grip, control and power, so
    // the value differs between vehicles but not between the three bars of one vehicle.
    bars.push_back(0.1 * (i + 1));
  }
  // The child names here are fixed by the paths used elsewhere: Turntable by the slots and the car
  // panel, Effect by the car panel's particles field. The particle system has playOnAwake off, so
  // it waits to be played.
  Json showcase = obj(
      "Showcase", Json::array(),
      Json::array({obj("Slots", Json::array(), slots), obj("Models", Json::array(), models),
                   obj("Turntable", Json::array({{{"type", "SelectionCameraRotation"},
                                                  {"GunRootPos", "Showcase/Turntable"}}})),
                   obj("Effect", Json::array({{{"type", "ParticleSystem"}, {"playOnAwake", false}},
                                              {{"type", "AudioSource"}, {"clip", "coins"}}}))}));

  // Characters on a stand.
  Json drivers = Json::array(), charNames = Json::array();
  // Characters start inactive, each with its own Animator, and lie under Drivers, away from the
  // Stand that the character panel is given as CharacterPos.
  for (int i = 0; i < nc; ++i) {
    drivers.push_back(obj("Driver" + std::to_string(i), Json::array({{{"type", "Animator"}}}),
                          Json::array(), false));
    // The display name has a space, "Driver 0", while the object's name, "Driver0", has none. A
    // lookup by path needs the second form.
    charNames.push_back("Driver " + std::to_string(i));
  }
  // Position and rotation are both non-zero, so a character placed on the stand can be told from
  // one left at the origin.
  Json stand = {{"name", "Stand"}, {"position", {5, 0, 2}}, {"rotation", {0, 90, 0}}};

  // Level grid: pages of buttons, each locked with marker / lock / completed marks.
  Json pages = Json::array();
  // Rounds the page count up: 50 levels at 10 per page stop at p = 5, since 50 < 50 is false,
  // giving five pages, while 23 levels give three. No levels give no pages.
  for (int p = 0; p * s.levelsPerPage < s.levels; ++p) {
    Json buttons = Json::array();
    // The smaller bound cuts the last page short. With 23 levels and 10 per page, page 2 holds
    // levels 20 to 22. Button names carry the level's index over the whole grid, not its place on
    // the page.
    for (int i = p * s.levelsPerPage; i < std::min(s.levels, (p + 1) * s.levelsPerPage); ++i) {
      // Each level starts locked: the button is shown but not interactable, and of its three marks
      // only Lock is active.
      Json b = button("Level" + std::to_string(i),
                      Json::array({obj("Marker", Json::array(), Json::array(), false), obj("Lock"),
                                   obj("Done", Json::array(), Json::array(), false)}),
                      true, false);
      // button() puts its Button component first, so components[0] is the one to extend. The click
      // calls onSelectLevel on the Menu object with the level's grid-wide index: Level12 on Page1
      // passes 12, not 2.
      b["components"][0]["onClick"] = Json::array({{{"target", "Menu"},
                                                    {"component", "MainMenuHandler"},
                                                    {"method", "onSelectLevel"},
                                                    {"arg", i}}});
      // push_back stores a copy of b, so the click handler has to be in place before this step.
      buttons.push_back(b);
    }
    // Every page starts inactive, the first one included.
    pages.push_back(obj("Page" + std::to_string(p), Json::array(), buttons, false));
  }
  // Flat list in level order, so entry i is level i whatever page it is on. Integer division finds
  // the page: level 12 at 10 per page is Canvas/LevelPanel/Page1/Level12. This must agree with the
  // nesting built above.
  Json levelButtons = Json::array();
  for (int i = 0; i < s.levels; ++i)
    levelButtons.push_back("Canvas/LevelPanel/Page" + std::to_string(i / s.levelsPerPage) +
                           "/Level" + std::to_string(i));

  // Tracks.
  Json tracks = Json::array(), frames = Json::array();
  for (int i = 0; i < nt; ++i) {
    // Child order matters: SubModeSelection shows or hides child 1 of a track button as its lock
    // mark, so Icon has to come before Lock.
    tracks.push_back(button("Track" + std::to_string(i), Json::array({obj("Icon"), obj("Lock")})));
    // The highlight of a track is a separate choice object, not part of its button. Frame i must
    // pair with Track i, because TrackSelect uses one index for both.
    frames.push_back(choice("Frame" + std::to_string(i)));
  }

  // Calendar entries (Day1 ..), the claim button and the countdown.
  Json days = Json::array(), dayPaths = Json::array();
  // Builds one calendar entry per reward, with the claimed mark and the next-day highlight both
  // hidden at first.
  for (int i = 0; i < nd; ++i) {
    // Names count from 1 while the rewards count from 0: Day3 comes from i = 2, where the default
    // rewards hold 1000.
    const std::string name = "Day" + std::to_string(i + 1);
    dayPaths.push_back("Canvas/Daily/Calendar/" + name);
    // claimedSprit repeats the entry's full path down to its Claimed child, so it has to change
    // along with the calendar's place in the canvas.
    days.push_back(
        obj(name,
            Json::array({{{"type", "DailyRewardUI"},
                          {"claimedSprit", "Canvas/Daily/Calendar/" + name + "/Claimed"}},
                         {{"type", "UiAnimation"}, {"enabled", false}}}),
            Json::array({obj("Claimed", Json::array(), Json::array(), false), text("Label"),
                         obj("NextHighlight", Json::array(), Json::array(), false)})));
  }
  // Claim and TimeDue join the calendar's children after the days, so Day1 remains child 0. They
  // are left out of dayPaths, which lists only reward entries.
  days.push_back(button("Claim"));
  days.push_back(text("TimeDue"));

  // Of the panels, only MainMenu starts active, along with the coin and heart labels. Daily is
  // active as well, but its Calendar and Reward children are not, so its interface component sits
  // on an active object while both of its views are hidden.
  Json canvas = obj(
      "Canvas", Json::array(),
      Json::array({
          obj("MainMenu", Json::array(),
              Json::array(
                  {obj("Play", Json::array({{{"type", "UiAnimation"}, {"playInOnEnable", false}}})),
                   obj("DailyButton", Json::array(), Json::array({text("Time")}))})),
          obj("CharacterPanel",
              Json::array({{{"type", "CharacterSelection"},
                            {"Characters", paths("Drivers/Driver", nc)},
                            {"CharacterPos", "Stand"},
                            {"CharacterPrice", s.characterPrices},
                            {"CharacterNames", charNames},
                            {"carename", "Canvas/CharacterPanel/Name"},
                            {"nextBtn", "Canvas/CharacterPanel/Next"},
                            {"buyButton", "Canvas/CharacterPanel/Buy"}},
                           {{"type", "UiAnimation"}}}),
              Json::array(
                  {text("Name"), button("Next"), button("Buy", Json::array({text("Price")}))}),
              false),
          obj("CarPanel",
              Json::array({{{"type", "PlayerSelection"},
                            {"players", paths("Showcase/Slots/Slot", nv)},
                            {"PlayerCarforref", paths("Showcase/Models/Car", nv)},
                            {"playerPrice", s.vehiclePrices},
                            {"PlayerNames", names},
                            {"carename", "Canvas/CarPanel/Name"},
                            {"nextBtn", "Canvas/CarPanel/Next"},
                            {"buyButton", "Canvas/CarPanel/Buy"},
                            {"gripVal", bars},
                            {"controlVal", bars},
                            {"powerVal", bars},
                            {"grip", "Canvas/CarPanel/Grip"},
                            {"control", "Canvas/CarPanel/Control"},
                            {"power", "Canvas/CarPanel/Power"},
                            {"rotatingPlatform", "Showcase/Turntable"},
                            {"particles", "Showcase/Effect"}},
                           {{"type", "UiAnimation"}}}),
              Json::array({text("Name"), button("Next"),
                           button("Buy", Json::array({text("Price")})),
                           obj("Grip", Json::array({{{"type", "Image"}}})),
                           obj("Control", Json::array({{{"type", "Image"}}})),
                           obj("Power", Json::array({{{"type", "Image"}}}))}),
              false),
          obj("ModePanel",
              Json::array({{{"type", "ModeSelectionScript"},
                            {"SinglePlayerMode", "Canvas/ModePanel/Single"},
                            {"MultiplayerMode", "Canvas/ModePanel/Multi"}}}),
              Json::array({choice("Single"), choice("Multi")}), false),
          obj("SubModePanel",
              Json::array(
                  {{{"type", "SubModeSelection"},
                    {"modePanels",
                     {"Canvas/SubModePanel/SinglePart", "Canvas/SubModePanel/MultiPart"}},
                    {"singleModes",
                     {"Canvas/SubModePanel/SinglePart/Free",
                      "Canvas/SubModePanel/SinglePart/Grid"}},
                    {"MultiModes", paths("Canvas/SubModePanel/MultiPart/Race", 4)},
                    {"MultiPlayerTracks", paths("Canvas/SubModePanel/Frames/Frame", nt)},
                    {"DescriptionText", "Canvas/SubModePanel/Description"},
                    {"descriptionsSingleMode", {"Drive freely", "Pick a level"}},
                    {"DescriptionsMultiMode",
                     {"Race three laps", "Last one out", "Reach the gates", "Lap knockout"}},
                    {"Trackbtns", paths("Canvas/SubModePanel/Tracks/Track", nt)},
                    {"TrackPrice", s.trackPrices},
                    {"buyButton", "Canvas/SubModePanel/Buy"},
                    {"Nextbtn", "Canvas/SubModePanel/Next"},
                    {"priceText", "Canvas/SubModePanel/PriceTag/Price"}}}),
              Json::array(
                  {obj("SinglePart", Json::array(), Json::array({choice("Free"), choice("Grid")})),
                   obj("MultiPart", Json::array(),
                       Json::array(
                           {choice("Race0"), choice("Race1"), choice("Race2"), choice("Race3")})),
                   obj("Frames", Json::array(), frames), obj("Tracks", Json::array(), tracks),
                   text("Description"), button("Buy"), button("Next"),
                   obj("PriceTag", Json::array(), Json::array({text("Price")}))}),
              false),
          obj("TrackPanel", Json::array(), Json::array(), false),
          obj("LevelPanel",
              Json::array({{{"type", "LevelSelectionHandler"},
                            {"levelSheets",
                             paths("Canvas/LevelPanel/Page", static_cast<int>(pages.size()))},
                            {"levelButtons", levelButtons}}}),
              pages, false),
          obj("Loading",
              Json::array({{{"type", "LoadingBarScript"}, {"LoadingSceneName", "RunnerScene"}}}),
              Json::array(), false),
          obj("WatchVideo", Json::array(), Json::array(), false),
          obj("HeartToCoins", Json::array({{{"type", "UiAnimation"}}}),
              Json::array({text("Label")}), false),
          obj("NoCoins", Json::array(), Json::array(), false),
          obj("Bought", Json::array(), Json::array(), false),
          text("Coins"),
          text("CoinsToo"),
          text("Hearts"),
          obj("Daily",
              Json::array({{{"type", "DailyRewardsInterface"},
                            {"dailyRewardEntries", dayPaths},
                            {"dailyRewardsPanel", "Canvas/Daily/Calendar"},
                            {"doubleRewardBtn", "Canvas/Daily/Reward/Double"},
                            {"panelReward", "Canvas/Daily/Reward"},
                            {"txtReward", "Canvas/Daily/Reward/Coins"},
                            {"btnClaim", "Canvas/Daily/Calendar/Claim"},
                            {"txtTimeDue", "Canvas/Daily/Calendar/TimeDue"},
                            {"DailyRewardBtnText", "Canvas/MainMenu/DailyButton/Time"}}}),
              Json::array({obj("Calendar", Json::array(), days, false),
                           obj("Reward", Json::array(),
                               Json::array({text("Message"), text("Coins"),
                                            button("Double", Json::array(), false)}),
                               false)})),
      }));
  // Menu is a root object beside the canvas, which is why the level buttons can target it simply
  // as "Menu". It gets every panel by path, and two coin labels, so a test can check that both are
  // updated.
  Json menu = obj("Menu", Json::array({{{"type", "MainMenuHandler"},
                                        {"mainMenu", "Canvas/MainMenu"},
                                        {"CharacterSelection", "Canvas/CharacterPanel"},
                                        {"carSelection", "Canvas/CarPanel"},
                                        {"ModeSelectionPanel", "Canvas/ModePanel"},
                                        {"SubModeSelectionPanel", "Canvas/SubModePanel"},
                                        {"MultiPlayerTrackSelection", "Canvas/TrackPanel"},
                                        {"levelSelection", "Canvas/LevelPanel"},
                                        {"loading", "Canvas/Loading"},
                                        {"watchVideoPanel", "Canvas/WatchVideo"},
                                        {"heartToCoins", "Canvas/HeartToCoins"},
                                        {"insufficientCoins", "Canvas/NoCoins"},
                                        {"purchasedSuccessfully", "Canvas/Bought"},
                                        {"coinsText", {"Canvas/Coins", "Canvas/CoinsToo"}},
                                        {"HeartText", {"Canvas/Hearts"}},
                                        {"PlayerSelection_Cam", "CamRig"},
                                        {"forwardClick", "Sounds/Forward"},
                                        {"backClick", "Sounds/Back"}}}));

  // Gathers the root objects; the first name in each path used above is one of these. The reward
  // data sits on DailyRewards, apart from the interface under Canvas/Daily. The advert component
  // is set to succeed when it initialises.
  Json scene = {
      {"name", "MainMenu"},
      {"objects",
       Json::array(
           {obj("Ads", Json::array({{{"type", "FakeAdMediation"}, {"succeedOnInitialize", true}},
                                    {{"type", "AdInitializer"}}})),
            obj("DailyRewards",
                Json::array({{{"type", "DailyRewards"}, {"rewards", s.dailyRewards}}})),
            obj("Sounds", Json::array(),
                Json::array(
                    {obj("Forward", Json::array({{{"type", "AudioSource"}, {"clip", "click"}}})),
                     obj("Back",
                         Json::array({{{"type", "AudioSource"}, {"clip", "back_click"}}}))})),
            obj("CamRig", Json::array({{{"type", "Animator"}}}),
                Json::array({{{"name", "MainCamera"}, {"tag", "MainCamera"}}})),
            showcase, obj("Drivers", Json::array(), drivers), stand, canvas, menu})}};
  // Returning text lets the scene go through the engine's own loadFromText. ordered_json writes
  // keys in the order they were added.
  return scene.dump();
}

// A controller with the menu's camera and showcase states, for the test animators:
// "Incamera" / "outcamera" triggers move between "In" and "Out"; "Playerin" and
// "Playerout" are states to play. Give it to every Animator of the loaded scene.
inline std::shared_ptr<AnimatorController> menuTestController() {
  // Idle can go either way, but In leads only to Out and Out only to In. Playerin and Playerout
  // have no transitions in or out, so no trigger reaches or leaves them and a test must play them
  // by name. Each call parses the text again and returns a new controller.
  return AnimatorController::fromValue(parseJson(R"({
    "parameters": [{"name": "Incamera", "type": "trigger"}, {"name": "outcamera", "type": "trigger"}],
    "layers": [{"name": "Base", "default": "Idle", "states": [
      {"name": "Idle", "length": 1, "transitions": [
        {"to": "In", "conditions": [{"parameter": "Incamera"}]},
        {"to": "Out", "conditions": [{"parameter": "outcamera"}]}]},
      {"name": "In", "length": 1, "transitions": [
        {"to": "Out", "conditions": [{"parameter": "outcamera"}]}]},
      {"name": "Out", "length": 1, "transitions": [
        {"to": "In", "conditions": [{"parameter": "Incamera"}]}]},
      {"name": "Playerin", "length": 1},
      {"name": "Playerout", "length": 1}]}]})"),
                                       "menu_test");
}

// Loads the built scene under the name MainMenu, then hands one shared controller to its
// animators. The scene comes first because the search can only find objects that already exist.
inline void loadMenuScene(Engine& e, const MenuSceneOptions& s = {}) {
  e.scenes().loadFromText(menuSceneText(s), "MainMenu");
  auto controller = menuTestController();
  // The slots and drivers carry Animators but start inactive, so the search has to reach inactive
  // objects as well.
  for (Animator* a : e.world().findAll<Animator>(true)) a->setController(controller);
}

}  // namespace sd::testing
