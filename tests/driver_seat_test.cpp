// The seated driver stays inside every vehicle: head and cap under the roof.
#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "game/frontend/selection.h"
#include "game/play/game_manager.h"
#include "game/vehicle/car_components.h"
#include "platform/character/character_body.h"

namespace sd {
namespace {

// The car_body model's roof, above the body object's origin before its scale.
constexpr float kRoof = 1.38f;

TEST(DriverSeat, HeadAndCapStayUnderTheRoofOfEveryVehicle) {
  for (int v = 0; v < 12; ++v) {
    SCOPED_TRACE("vehicle " + std::to_string(v));
    testing::TestEngine te;
    PlayerSelectionFields::selectedPlayerIndex = v;
    MainMenuSelection::levelIndex = 0;
    te->scenes().loadNow("RunnerScene");
    te.run(8.0);  // boarded and sitting by now
    CarComponents* car = nullptr;
    for (CarComponents* c : te->world().findAll<CarComponents>())
      if (c->sitPoint && c->sitPoint->childCount() > 0) car = c;
    ASSERT_NE(car, nullptr) << "nobody in a seat";
    GameObject& driver = car->sitPoint->child(0)->gameObject();
    auto* body = driver.getComponent<CharacterBody>();
    ASSERT_NE(body, nullptr);
    GameObject* head = body->part(2);
    GameObject* cap = driver.find("Cap");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(cap, nullptr);
    const Transform& carT = car->transform();
    const GameObject* carBody = car->gameObject().find("Body");
    ASSERT_NE(carBody, nullptr);
    const float roof = kRoof * carBody->transform().localScale().y;
    // The head is a sphere of about 0.125 m, the cap a box 0.1 m tall.
    const float headTop = carT.inverseTransformPoint(head->transform().position()).y + 0.125f;
    const float capTop = carT.inverseTransformPoint(cap->transform().position()).y + 0.05f;
    EXPECT_LT(headTop, roof);
    EXPECT_LT(capTop, roof);
    // And not through the floor either: the pelvis sits above the body's underside.
    const float pelvis = carT.inverseTransformPoint(body->part(0)->transform().position()).y;
    EXPECT_GT(pelvis, 0.3f * carBody->transform().localScale().y);
  }
}

}  // namespace
}  // namespace sd
