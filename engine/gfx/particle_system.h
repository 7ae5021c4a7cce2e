// ParticleSystem: billboard particles (sparks, smoke, confetti, splashes, flames).
//
// Simulated in onFrame with the scaled frame time, so headless runs and tests see
// exactly what a window would draw (and particles freeze while the game is paused);
// the renderer only draws particles(). Particles leave along the object's +Y axis
// inside a cone of `spreadAngle` degrees (180: every direction) from a sphere of
// `shapeRadius`. Randomness comes from the system's own generator, seeded from
// `seed` (0: from the object's name), so effects never disturb the game's random
// sequence and runs repeat exactly.
//
// Play() starts emitting (and bursts `burstOnPlay` particles at once); Stop() stops
// emitting and lets live particles finish; Clear() removes them; Burst(n) emits n
// now, playing or not. A non-looping system stops emitting `duration` seconds
// after Play(). With playOnAwake it plays each time its object is enabled;
// disabling the object stops it and clears its particles.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/live_list.h"
#include "engine/object.h"

namespace sd {

struct Particle {
  glm::vec3 position{0.0f};  // world space, or local to the system (worldSpace false)
  glm::vec3 velocity{0.0f};
  float age = 0;
  float lifetime = 1;
  float sizeScale = 1;  // per-particle size variation
};

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5.0f;
  // Particles per second while playing.
  float emissionRate = 10.0f;
  // Particles emitted at once by Play().
  int burstOnPlay = 0;
  float startLifetime = 1.5f;
  float startSpeed = 3.0f;
  // Random spread of lifetime, speed and size: each varies by up to this fraction.
  float randomness = 0.3f;
  float startSize = 0.4f;
  float endSize = 0.1f;
  glm::vec4 startColor{1.0f, 0.9f, 0.4f, 1.0f};
  glm::vec4 endColor{1.0f, 0.3f, 0.1f, 0.0f};
  // Multiplier of the world's gravity (9.81 m/s² downwards); negative rises.
  float gravity = 0.0f;
  // Fraction of the velocity lost per second.
  float drag = 0.0f;
  float spreadAngle = 25.0f;
  float shapeRadius = 0.1f;
  int maxParticles = 500;
  // World-space particles stay where they were emitted when the object moves;
  // local ones move with it (an exhaust flame on a car).
  bool worldSpace = true;
  // Light-adding blend (fire, sparks) instead of ordinary transparency (smoke).
  bool additive = false;
  uint32_t seed = 0;

  void Play();
  void Stop();
  void Clear();
  void Burst(int count);

  // Emitting now.
  bool isPlaying() const { return playing_; }
  // Emitting, or particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int aliveCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle at its current age.
  glm::vec4 colorOf(const Particle& p) const;
  float sizeOf(const Particle& p) const;
  // Advances the simulation by `dt` seconds (onFrame does this with deltaTime()).
  void simulate(float dt);

  void onEnable() override;
  ~ParticleSystem() override { LiveList<ParticleSystem>::remove(this); }
  void onDisable() override;
  void onFrame() override;

 private:
  void emit(int count);
  float random01();
  void seedIfNeeded();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float playTime_ = 0;
  float emitAccumulator_ = 0;
  uint64_t rng_ = 0;
  uint32_t seededWith_ = 0;
  bool seeded_ = false;
};

}  // namespace sd
