// The vehicle and character lists every scene is built from: one order for all
// the index spaces, and the vehicles the daily rewards name.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/content_dir.h"
#include "engine/value.h"
#include "game/frontend/daily_rewards_interface.h"

namespace sd {
namespace {

Value readList(const std::string& file, const std::string& key) {
  std::ifstream in(defaultContentDir().string() + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::stringstream ss;
  ss << in.rdbuf();
  const Value doc = parseJson(ss.str());
  const Value* list = doc.get(key);
  if (!list || !list->isArray()) throw std::runtime_error(file + ": no list \"" + key + "\"");
  return *list;
}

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
  ASSERT_GE(vehicles.items().size(), 12u);
  std::set<std::string> objects;
  for (const Value& v : vehicles.items()) {
    SCOPED_TRACE(v.dump());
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
  auto nameOf = [&](int i) { return vehicles.items()[i].get("name")->asString(); };
  EXPECT_EQ(nameOf(DailyRewardsInterface::kDay2Vehicle), "Firebrand");
  EXPECT_EQ(nameOf(DailyRewardsInterface::kDay4Vehicle), "Dam Hoover");
  EXPECT_EQ(nameOf(DailyRewardsInterface::kDay6Vehicle), "Hannibal");
}

TEST(ContentLists, CharactersAreComplete) {
  const Value characters = readList("characters.json", "characters");
  ASSERT_GE(characters.items().size(), 4u);
  for (const Value& c : characters.items()) {
    SCOPED_TRACE(c.dump());
    EXPECT_TRUE(c.get("name") && c.get("name")->isString());
    EXPECT_TRUE(c.get("material") && c.get("material")->isString());
  }
  expectPrices(characters);
}

}  // namespace
}  // namespace sd
