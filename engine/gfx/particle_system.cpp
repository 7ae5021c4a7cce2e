/*
 * Simulates particles on the CPU and keeps the live ones in one vector for the renderer to read.
 * Play, Burst and the emission in simulate all go through emit, which seeds the generator on first
 * use, respects `maxParticles` and sets each particle's starting state. Each frame simulate emits
 * first, then moves and ages the particles, and finally removes the expired ones. Stopping ends
 * only the emission, while disabling also drops the particles.
 */
#include "engine/gfx/particle_system.h"

#include <cmath>
#include <functional>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

float ParticleSystem::random01() {
  // splitmix64: small, fast, and independent of the game's generator.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1 with no
  // rounding up.
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::onEnable() {
  LiveList<ParticleSystem>::add(this);
  if (playOnAwake) Play();
}

void ParticleSystem::onDisable() {
  LiveList<ParticleSystem>::remove(this);
  playing_ = false;
  particles_.clear();
}

// Runs at emission rather than on enable, so a `seed` set in between still counts. Changing `seed`
// later restarts the sequence; Play alone does not. With seed 0, objects of the same name get the
// same sequence.
void ParticleSystem::seedIfNeeded() {
  if (seeded_ && seededWith_ == seed) return;
  seeded_ = true;
  seededWith_ = seed;
  rng_ = seed ? seed : std::hash<std::string>()(gameObject().name());
}

void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0;
  emitAccumulator_ = 0;
  if (burstOnPlay > 0) emit(burstOnPlay);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Burst(int count) {
  if (count > 0) emit(count);
}

void ParticleSystem::emit(int count) {
  seedIfNeeded();
  glm::mat4 world = transform().worldMatrix();
  // The tiny offset keeps normalize from dividing by zero when the object's Y axis is scaled to
  // nothing.
  glm::vec3 axis = glm::normalize(glm::vec3(world[1]) + glm::vec3(1e-9f));
  glm::vec3 origin(world[3]);
  // A basis around the emission axis for the cone.
  glm::vec3 side = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // `side` is chosen well away from the emission axis, since the cross product of near-parallel
  // vectors would be close to zero.
  glm::vec3 bx = glm::normalize(glm::cross(axis, side)), by = glm::cross(axis, bx);
  float spread = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // A factor around 1: with randomness 0.3 it runs from 0.7 up to 1.3.
    auto vary = [&] { return 1.0f + randomness * (2.0f * random01() - 1.0f); };
    // Uniform direction inside the cone: cos(theta) uniform in [cos(spread), 1].
    float cosT = 1.0f - random01() * (1.0f - std::cos(spread));
    // Rounding can push the difference slightly below zero, which would make the root NaN.
    float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    float phi = 6.2831853f * random01();
    glm::vec3 dir = axis * cosT + (bx * std::cos(phi) + by * std::sin(phi)) * sinT;
    glm::vec3 offset(2 * random01() - 1, 2 * random01() - 1, 2 * random01() - 1);
    // Points of the cube that lie outside the unit ball are pulled onto its surface.
    if (glm::dot(offset, offset) > 1) offset = glm::normalize(offset);
    Particle p;
    p.position = offset * shapeRadius;
    p.velocity = dir * startSpeed * vary();
    // Offset and velocity were built along world axes. Local mode converts them with the inverse
    // matrix, so speed and radius keep their world size on a scaled object; the origin is left out
    // because local positions are relative to it.
    if (worldSpace) {
      p.position += origin;
    } else {
      // Local particles keep positions and velocities in the object's frame.
      glm::mat3 inv = glm::inverse(glm::mat3(world));
      p.velocity = inv * p.velocity;
      p.position = inv * (p.position);
    }
    // The floor keeps the age / lifetime division in colorOf and sizeOf away from zero.
    p.lifetime = std::max(0.01f, startLifetime * vary());
    p.sizeScale = vary();
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  if (playing_) {
    playTime_ += dt;
    emitAccumulator_ += emissionRate * dt;
    // The fraction is carried over. At 10 per second and dt 0.25 the sum is 2.5: two are emitted
    // now, and the 0.5 left makes it three next time.
    int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    if (n > 0) emit(n);
    if (!loop && playTime_ >= duration) playing_ = false;
  }
  glm::vec3 g(0, -9.81f * gravity, 0);
  // Gravity points down in the world, so a rotated object needs it turned into its own frame.
  if (!worldSpace) g = glm::inverse(glm::mat3(transform().worldMatrix())) * g;
  // Clamped so that strong drag stops a particle instead of reversing it: drag 20 at dt 0.1 would
  // otherwise give -1.
  float keep = std::max(0.0f, 1.0f - drag * dt);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::onFrame() {
  // The alive check below comes before simulate, so the frame that removes the last particle still
  // counts as a change.
  const float dt = deltaTime();
  // Live particles move with game time: the picture changes while it runs.
  if (dt > 0 && isAlive()) engine().markVisibleChange();
  simulate(dt);
}

glm::vec4 ParticleSystem::colorOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return glm::mix(startColor, endColor, t);
}

// Halfway through life, sizes 0.4 and 0.1 give 0.25, times the particle's own scale.
float ParticleSystem::sizeOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return glm::mix(startSize, endSize, t) * p.sizeScale;
}

SD_COMPONENT(ParticleSystem) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake);
  t.field("loop", &ParticleSystem::loop);
  t.field("duration", &ParticleSystem::duration);
  t.field("emissionRate", &ParticleSystem::emissionRate);
  t.field("burstOnPlay", &ParticleSystem::burstOnPlay);
  t.field("startLifetime", &ParticleSystem::startLifetime);
  t.field("startSpeed", &ParticleSystem::startSpeed);
  t.field("randomness", &ParticleSystem::randomness);
  t.field("startSize", &ParticleSystem::startSize);
  t.field("endSize", &ParticleSystem::endSize);
  t.field("startColor", &ParticleSystem::startColor);
  t.field("endColor", &ParticleSystem::endColor);
  t.field("gravity", &ParticleSystem::gravity);
  t.field("drag", &ParticleSystem::drag);
  t.field("spreadAngle", &ParticleSystem::spreadAngle);
  t.field("shapeRadius", &ParticleSystem::shapeRadius);
  t.field("maxParticles", &ParticleSystem::maxParticles);
  t.field("worldSpace", &ParticleSystem::worldSpace);
  t.field("additive", &ParticleSystem::additive);
  t.field("seed", &ParticleSystem::seed);
  t.method("Play", &ParticleSystem::Play);
  t.method("Stop", &ParticleSystem::Stop);
  t.method("Clear", &ParticleSystem::Clear);
  t.method("Burst", &ParticleSystem::Burst);
  t.method("Emit", &ParticleSystem::Burst);
}

}  // namespace sd
