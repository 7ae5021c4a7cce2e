/*
 * Checks the tween component in two stages. The first calls plan() on bare components and compares
 * the option table entry by entry, including enum values out of range. The second enables a real
 * object and watches its position, with the time scale at 0 and then at 1, to see which clock
 * drives the tween.
 */
#include "game/behaviours/tween_controller_for_ui.h"

#include <gtest/gtest.h>

#include "engine/testing/testing.h"

namespace sd {
namespace {

using T = TweenControllerForUi;

// Turns an option value into text so that one table can hold expected values of different types.
// Floats print with six decimals, hence "2.000000". A quaternion prints only as "quat", so that
// case checks the type and not the rotation.
std::string describe(const TweenValue& v) {
  return std::visit(
      [](auto&& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, float>) return std::to_string(x);
        else if constexpr (std::is_same_v<X, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<X, glm::vec3>)
          return "(" + std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z) + ")";
        else if constexpr (std::is_same_v<X, glm::quat>) return "quat";
        else if constexpr (std::is_same_v<X, Ease>) return "ease" + std::to_string(static_cast<int>(x));
        else return "loop" + std::to_string(static_cast<int>(x));
      },
      v);
}

TEST(TweenControllerForUi, BuildsTheTargetPairThenTheSixOptionsInOrderForEveryType) {
  testing::TestEngine te;
  GameObject& ref = te->world().create("Ref");
  ref.transform().setPosition({1, 2, 3});
  ref.transform().setLocalScale({2, 2, 2});
  struct Case {
    T::type type;
    T::transformType source;
    TweenKind kind;
    const char* key;
    std::string value;
  } cases[] = {
      {T::type::MoveTo, T::transformType::vector3, TweenKind::MoveTo, "position", "(0.000000,100.000000,0.000000)"},
      {T::type::MoveTo, T::transformType::obj, TweenKind::MoveTo, "position", "(1.000000,2.000000,3.000000)"},
      {T::type::RotateBy, T::transformType::vector3, TweenKind::RotateBy, "rotation", "(0.000000,100.000000,0.000000)"},
      {T::type::RotateTo, T::transformType::obj, TweenKind::RotateTo, "rotation", "quat"},
      {T::type::ScaleTo, T::transformType::obj, TweenKind::ScaleTo, "scale", "(2.000000,2.000000,2.000000)"},
      {T::type::ScaleTo, T::transformType::val, TweenKind::ScaleTo, "y", "2.000000"},
      {T::type::RotateTo, T::transformType::val, TweenKind::RotateTo, "y", "2.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + (" " + c.value));
    // A component with no object is enough here, because plan() reads only the fields.
    T t;
    t._type = c.type;
    t._transformType = c.source;
    // Set in every case, so the vector3 and val cases also show that the reference object is
    // ignored unless the source is obj.
    t._pos = &ref.transform();
    t._vec3 = {0, 100, 0};
    t._xyz = "y";
    t._val = 2;
    t.speed_time = 0.5f;
    t.delay = 0.25f;
    t.islocal = true;
    t.ignoretimescale = true;
    t.easetype = Ease::EaseOutBack;
    t.looptypes = TweenLoop::PingPong;
    auto p = t.plan();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, c.kind);
    // One target pair plus six options. ASSERT stops the test here on a mismatch, before the
    // entries are read by index.
    ASSERT_EQ(p->options.size(), 7u);
    std::vector<std::string> keys;
    for (auto& [k, v] : p->options) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{c.key, "time", "delay", "islocal", "ignoretimescale", "easetype",
                                              "looptype"}));
    EXPECT_EQ(describe(p->options[0].second), c.value);
    // std::get throws when the variant holds another type, so these lines check the stored type as
    // well as the value.
    EXPECT_EQ(std::get<float>(p->options[1].second), 0.5f);
    EXPECT_EQ(std::get<float>(p->options[2].second), 0.25f);
    EXPECT_TRUE(std::get<bool>(p->options[3].second));
    EXPECT_TRUE(std::get<bool>(p->options[4].second));
    EXPECT_EQ(std::get<Ease>(p->options[5].second), Ease::EaseOutBack);
    EXPECT_EQ(std::get<TweenLoop>(p->options[6].second), TweenLoop::PingPong);
  }
  T bad;
  bad._type = static_cast<T::type>(7);
  EXPECT_FALSE(bad.plan()) << "an unknown type starts nothing";
  // The type is made valid again so that only the source, 5 in a range of 0 to 2, can be what
  // rejects the plan.
  bad._type = T::type::MoveTo;
  bad._transformType = static_cast<T::transformType>(5);
  EXPECT_FALSE(bad.plan());
}

TEST(TweenControllerForUi, EachEnablingStartsATweenAndIgnoringTimeScaleFinishesItWhilePaused) {
  testing::TestEngine te;
  GameObject& logo = te->world().create("Logo");
  auto& t = logo.addComponent<T>();
  t._type = T::type::MoveTo;
  t._transformType = T::transformType::vector3;
  t._vec3 = {0, 100, 0};
  t.speed_time = 0.5f;
  t.ignoretimescale = true;
  t.easetype = Ease::Linear;
  // The object was created active, so it is switched off and on to enable it with the fields set
  // above.
  logo.setActive(false);
  logo.setActive(true);
  te->setTimeScale(0);
  // 0.6 s outlasts the 0.5 s tween, so it ends at its target although the time scale is 0.
  te.run(0.6);
  EXPECT_NEAR(logo.transform().position().y, 100, 1e-3);

  // Back at the origin, so the second tween has the full distance to cover and standing still can
  // be told from having finished.
  logo.transform().setPosition({0, 0, 0});
  t.ignoretimescale = false;
  logo.setActive(false);
  logo.setActive(true);
  te.run(0.6);
  EXPECT_NEAR(logo.transform().position().y, 0, 1e-3) << "game time stands still at time scale 0";
  // The object is not enabled again: the tween that stood still is the one that now runs to its
  // end.
  te->setTimeScale(1);
  te.run(0.6);
  EXPECT_NEAR(logo.transform().position().y, 100, 1e-3);
}

}  // namespace
}  // namespace sd
