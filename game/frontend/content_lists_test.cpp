// The vehicle and character lists every scene is built from: one order for all
// the index spaces, and the vehicles the menu's daily calendar gives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content_dir.h"
#include "engine/value.h"

namespace sd {
namespace {

// A file that cannot be opened is recorded as a failure under its name, but reading goes on and
// parseJson then gets an empty text.
Value readContent(const std::string& file) {
  std::ifstream in(defaultContentDir().string() + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::stringstream ss;
  ss << in.rdbuf();
  return parseJson(ss.str());
}

// Throws instead of using ASSERT, which needs a function returning void; GoogleTest reports the
// exception as a failure. The list is returned by value because the pointer leads into the local
// doc.
Value readList(const std::string& file, const std::string& key) {
  const Value doc = readContent(file);
  const Value* list = doc.get(key);
  if (!list || !list->isArray()) throw std::runtime_error(file + ": no list \"" + key + "\"");
  return *list;
}

// A failed ASSERT leaves only this helper, so the calling test carries on after it.
void expectPrices(const Value& list) {
  for (size_t i = 0; i < list.items().size(); ++i) {
    const Value* price = list.items()[i].get("price");
    ASSERT_TRUE(price && price->isInteger()) << i;
    // The first one is given away when its panel opens.
    if (i == 0)
      EXPECT_EQ(price->asNumber(), 0);
    else
      EXPECT_GT(price->asNumber(), 0) << i;
  }
}

TEST(ContentLists, VehiclesAreCompleteAndTheRewardVehiclesAreWhereTheCalendarSays) {
  const Value vehicles = readList("vehicles.json", "vehicles");
  // Twelve entries make index 11 valid, the highest vehicle the calendar gives.
  ASSERT_GE(vehicles.items().size(), 12u);
  std::set<std::string> objects;
  for (const Value& v : vehicles.items()) {
    SCOPED_TRACE(v.dump());
    // These fields are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(v.get("object") && v.get("name") && v.get("tuning") && v.get("material"));
    EXPECT_TRUE(objects.insert(v.get("object")->asString()).second) << "object names are unique";
    for (const char* stat : {"grip", "control", "power"}) {
      const Value* s = v.get(stat);
      ASSERT_TRUE(s && s->isNumber()) << stat;
      EXPECT_GE(s->asNumber(), 0.0);
      EXPECT_LE(s->asNumber(), 1.0);
    }
    EXPECT_TRUE(
        std::set<std::string>({"light", "heavy", "sport"}).count(v.get("tuning")->asString()));
  }
  expectPrices(vehicles);

  // The menu's calendar entries that give a vehicle: it exists, and the message
  // names it.
  std::vector<const Value*> entries;
  // A std::function, so that the lambda can call itself for the children by name.
  std::function<void(const Value&)> walk = [&](const Value& o) {
    if (const Value* comps = o.get("components"))
      for (const Value& c : comps->items())
        if (c.get("type")->asString() == "DailyRewardUI" && c.get("rewardVehicle"))
          entries.push_back(&c);
    if (const Value* kids = o.get("children"))
      for (const Value& k : kids->items()) walk(k);
  };
  // Has to stay a named local: entries holds pointers into this tree.
  const Value menu = readContent("scenes/MainMenu.json");
  for (const Value& o : menu.get("objects")->items()) walk(o);
  // Without the exact count, a menu with no vehicle entries would pass the loop below unchecked.
  ASSERT_EQ(entries.size(), 3u);
  for (const Value* e : entries) {
    SCOPED_TRACE(e->dump());
    const double vehicle = e->get("rewardVehicle")->asNumber();
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    ASSERT_GE(vehicle, 0);
    ASSERT_LT(vehicle, vehicles.items().size());
    const std::string name = vehicles.items()[static_cast<size_t>(vehicle)].get("name")->asString();
    const std::string message = e->get("rewardMessage")->asString();
    // Keeps the unsigned subtraction below from wrapping. For "You are Rewarded by Firebrand" and
    // the name "Firebrand", 29 - 9 = 20, and the text from position 20 is the name.
    ASSERT_GE(message.size(), name.size());
    EXPECT_EQ(message.substr(message.size() - name.size()), name);
  }
}

TEST(ContentLists, CharactersAreComplete) {
  const Value characters = readList("characters.json", "characters");
  ASSERT_GE(characters.items().size(), 4u);
  for (const Value& c : characters.items()) {
    SCOPED_TRACE(c.dump());
    // The && keeps isString from being called on a missing field.
    EXPECT_TRUE(c.get("name") && c.get("name")->isString());
    EXPECT_TRUE(c.get("material") && c.get("material")->isString());
  }
  expectPrices(characters);
}

}  // namespace
}  // namespace sd
