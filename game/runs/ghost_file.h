// The recording of one run: the car's pose at every physics step from the end of
// the countdown to the finish, kept as a ghost file per level in the data folder
// (ghosts/level-<i>.ghost).
//
// Poses, not inputs: a pose replays exactly by construction, whatever the moving
// platforms, the respawns or the physics did in that run, and showing it costs no
// simulation. Poses are kept at every second step and interpolated in between.
//
// File (little-endian):
//   "SDGH"  u16 version (1)  u16 sampleEvery  i32 level  i32 vehicle
//   u32 stepsPerSecond (of physics)  u32 steps (the run's length in steps)
//   u32 sampleCount, then per sample: f32 x, y, z, i16 qx, qy, qz, qw (of 32767)
//   u32 FNV-1a of everything before it
// A file that is short, long, of another version, has an impossible count, a
// non-finite position or a wrong checksum is refused with a log line; the game
// goes on without a ghost. Files are written to a temporary name and renamed, so a
// kill while saving leaves the old ghost.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sd::runs {

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

struct GhostRun {
  int level = 0;
  int vehicle = 0;
  float step = 1.0f / 60.0f;  // the physics step the run was recorded at
  uint32_t steps = 0;         // physics steps from the start to the finish
  uint32_t sampleEvery = 2;   // a sample every this many steps (the last one at `steps`)
  std::vector<Pose> samples;

  // Exact for a step of a whole fraction of a second (1/60).
  double seconds() const { return steps / std::round(1.0 / double(step)); }
  // The pose `stepIndex` steps after the start (clamped to the finish),
  // interpolated between samples.
  Pose poseAt(double stepIndex) const;
  // From a pose after every step (poses[k] after k steps; k = 0 .. steps).
  static GhostRun fromSteps(int level, int vehicle, float step, const std::vector<Pose>& poses);
};

inline constexpr uint16_t kGhostVersion = 1;

std::vector<uint8_t> encodeGhost(const GhostRun& run);
// The run in `bytes`, or nothing with the reason in `why`.
std::optional<GhostRun> decodeGhost(const std::vector<uint8_t>& bytes, std::string& why);

std::filesystem::path ghostPath(const std::filesystem::path& dataDir, int level);
// Writes atomically (temporary file, then rename). False with a log line on failure.
bool saveGhost(const std::filesystem::path& dataDir, const GhostRun& run);
// Nothing when absent (silently) or refused (with a log line naming the file).
std::optional<GhostRun> loadGhost(const std::filesystem::path& dataDir, int level);

}  // namespace sd::runs
