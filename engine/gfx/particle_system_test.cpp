/*
 * Checks the particle system through a test engine that steps frames without a window. Most cases
 * take a system from Fixture::fresh, with randomness off and a lifetime of one second, so that
 * counts and ages can be worked out by hand.
 */
#include "engine/gfx/particle_system.h"

#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

struct Fixture {
  // Must stay declared before `ps`, whose initialiser creates an object in this engine.
  testing::TestEngine e;
  ParticleSystem& ps;
  Fixture() : ps(e->world().create("Fx").addComponent<ParticleSystem>()) {}
  ParticleSystem& fresh(bool playOnAwake) {
    // Created inactive so that the fields are set before onEnable reads `playOnAwake`.
    auto& go = e->world().create("Fx2", nullptr, false);
    auto& p = go.addComponent<ParticleSystem>();
    p.playOnAwake = playOnAwake;
    p.randomness = 0;
    p.startLifetime = 1.0f;
    go.setActive(true);
    return p;
  }
};

TEST(ParticleSystem, BurstLivesForItsLifetimeThenDies) {
  Fixture f;
  auto& p = f.fresh(false);
  EXPECT_FALSE(p.isPlaying());
  // The system is not playing here, so this also shows that particles age without emission.
  p.Burst(25);
  EXPECT_EQ(p.aliveCount(), 25);
  f.e.frames(54);  // 0.9 s
  EXPECT_EQ(p.aliveCount(), 25);
  f.e.frames(12);  // 1.1 s
  EXPECT_EQ(p.aliveCount(), 0);
  EXPECT_FALSE(p.isAlive());
}

TEST(ParticleSystem, EmissionRateLoopAndDuration) {
  Fixture f;
  auto& p = f.fresh(false);
  p.emissionRate = 30;
  p.loop = false;
  p.duration = 0.5f;
  // Longer than the whole test, so no particle dies and the count equals the number emitted: 30
  // per second for 0.5 s gives 15.
  p.startLifetime = 10;
  p.Play();
  EXPECT_TRUE(p.isPlaying());
  f.e.run(1.0);
  EXPECT_FALSE(p.isPlaying());  // stopped itself after its duration
  EXPECT_NEAR(p.aliveCount(), 15, 1);
  p.loop = true;
  p.Play();
  // Twice the duration, which a looping system must outlast.
  f.e.run(1.0);
  EXPECT_TRUE(p.isPlaying());
  p.Stop();
  int alive = p.aliveCount();
  f.e.frames(10);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.aliveCount(), alive);  // stopping keeps the live ones
}

TEST(ParticleSystem, CapsAndPlayOnAwakeBurstAndDisable) {
  Fixture f;
  auto& p = f.fresh(false);
  p.maxParticles = 10;
  p.Burst(50);
  EXPECT_EQ(p.aliveCount(), 10);

  auto& go = f.e->world().create("Boom", nullptr, false);
  auto& b = go.addComponent<ParticleSystem>();
  b.burstOnPlay = 7;
  // With no steady emission, the seven counted below can only come from the burst.
  b.emissionRate = 0;
  go.setActive(true);
  EXPECT_TRUE(b.isPlaying());
  EXPECT_EQ(b.aliveCount(), 7);
  go.setActive(false);
  EXPECT_EQ(b.aliveCount(), 0);
  EXPECT_FALSE(b.isPlaying());
}

TEST(ParticleSystem, FreezesWhilePausedAndFallsWithGravity) {
  Fixture f;
  auto& p = f.fresh(false);
  p.gravity = 1;
  // No speed and no radius: the particle starts at rest on the origin, so its height comes from
  // gravity alone.
  p.startSpeed = 0;
  p.shapeRadius = 0;
  p.Burst(1);
  f.e->setTimeScale(0);
  f.e.frames(30);
  EXPECT_FLOAT_EQ(p.particles()[0].age, 0);
  f.e->setTimeScale(1);
  f.e.run(0.5);
  // Free fall gives about -1.23 after half a second. Stepping velocity before position falls
  // slightly further, about -1.27 at 60 steps per second, hence the tolerance.
  EXPECT_NEAR(p.particles()[0].position.y, -0.5f * 9.81f * 0.25f, 0.1f);
}

TEST(ParticleSystem, LocalParticlesMoveWithTheObjectAndSeedRepeats) {
  Fixture f;
  auto& p = f.fresh(false);
  p.worldSpace = false;
  p.startSpeed = 0;
  p.shapeRadius = 0;
  p.Burst(1);
  p.transform().setPosition({5, 0, 0});
  f.e.frames(1);
  EXPECT_FLOAT_EQ(p.particles()[0].position.x, 0);  // local: still at the emitter

  auto run = [](uint32_t seed) {
    testing::TestEngine e;
    auto& ps = e->world().create("S").addComponent<ParticleSystem>();
    ps.seed = seed;
    ps.Burst(5);
    e.frames(10);
    // Index 4 is the last of the burst. Even the shortest default lifetime, 1.5 * 0.7 = 1.05 s,
    // outlasts ten frames, so nothing is erased and the index still means the same particle.
    return ps.particles()[4].position;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

TEST(ParticleSystem, MethodsCallableByName) {
  Fixture f;
  auto& p = f.fresh(false);
  Value n(3);
  Registry::call(p, "Burst", &n);
  EXPECT_EQ(p.aliveCount(), 3);
  Registry::call(p, "Play");
  EXPECT_TRUE(p.isPlaying());
  Registry::call(p, "Stop");
  EXPECT_FALSE(p.isPlaying());
  Registry::call(p, "Clear");
  EXPECT_EQ(p.aliveCount(), 0);
}

}  // namespace
}  // namespace sd
