/*
 * Thins a drive to evenly spaced poses and converts it to a checksummed little-endian byte block
 * and back; playback interpolates between the kept poses. Saving encodes the run, writes a
 * temporary file and renames it over the final one. Loading checks size, header, sample count,
 * checksum and each pose before it returns a run. A refused file is logged and then looks to the
 * caller just like an absent one.
 */
#include "game/runs/ghost_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/engine.h"
#include "engine/hash.h"

namespace sd::runs {
namespace {

constexpr char kMagic[4] = {'S', 'D', 'G', 'H'};
// Magic, version, spacing, level, vehicle, steps per second, steps and sample count: 28 bytes. It
// must change together with encodeGhost, because decodeGhost tests the file size against it.
constexpr size_t kHeaderBytes = 4 + 2 + 2 + 4 + 4 + 4 + 4 + 4;
// Three floats of position and four 16-bit rotation parts: 20 bytes.
constexpr size_t kSampleBytes = 3 * 4 + 4 * 2;
// An hour of driving at 60 steps a second, whatever the spacing of samples.
constexpr uint32_t kMostSteps = 3600u * 60u;

class Writer {
 public:
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  template <class T>
  void put(T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    // Values are stored low byte first on every machine, so a big-endian one must reverse them;
    // Reader::get undoes this.
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    bytes(b, sizeof(T));
  }
  std::vector<uint8_t> out;
};

// A read past the end returns zero and clears ok, which is not set again, so a caller can make
// many reads and test once at the end.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& b, size_t end) : b_(b), end_(end) {}
  template <class T>
  T get() {
    T v{};
    if (pos_ + sizeof(T) > end_) {
      ok = false;
      return v;
    }
    uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, b_.data() + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(tmp, tmp + sizeof(T));
    std::memcpy(&v, tmp, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  bool ok = true;

 private:
  const std::vector<uint8_t>& b_;
  size_t end_;
  size_t pos_ = 0;
};

// Rounding can leave a normalised part slightly above 1, and 1.0001 * 32767 would no longer fit an
// int16_t; the clamp prevents that. Parts are kept to about 0.00003.
int16_t packUnit(float v) {
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}
float unpackUnit(int16_t v) {
  return v / 32767.0f;
}

}  // namespace

// With sampleEvery 4 and 10 steps the samples lie at 0, 4, 8 and 10. Step 9 gives i = 2, t0 = 8
// and t1 = 10, hence f = 0.5, halfway between the last two samples. A step outside the run is
// clamped to its start or end.
Pose GhostRun::poseAt(double stepIndex) const {
  if (samples.empty()) return {};
  const double s = std::clamp(stepIndex, 0.0, double(steps));
  // Sample i is at step i * sampleEvery, except the last, which is at `steps`.
  const double every = std::max<uint32_t>(sampleEvery, 1);
  size_t i = std::min(static_cast<size_t>(s / every), samples.size() - 1);
  // Reached at the very end when steps is a multiple of the spacing (8 steps, spacing 4: i = 2 of
  // 3 samples), and by a run with a single sample; neither has a next sample to blend with.
  if (i + 1 >= samples.size()) return samples.back();
  const double t0 = i * every;
  const double t1 = i + 2 == samples.size() ? double(steps) : (i + 1) * every;
  const float f = t1 > t0 ? static_cast<float>((s - t0) / (t1 - t0)) : 0.0f;
  Pose p;
  p.position = glm::mix(samples[i].position, samples[i + 1].position, f);
  p.rotation = glm::slerp(samples[i].rotation, samples[i + 1].rotation, f);
  return p;
}

GhostRun GhostRun::fromSteps(int level, int vehicle, float step, const std::vector<Pose>& poses) {
  GhostRun r;
  r.level = level;
  r.vehicle = vehicle;
  r.step = step;
  // The poses include the one at the start, so 11 poses make 10 steps.
  r.steps = poses.empty() ? 0 : static_cast<uint32_t>(poses.size() - 1);
  for (size_t k = 0; k < poses.size(); k += r.sampleEvery) r.samples.push_back(poses[k]);
  // Keeps the finish when it falls between samples: at spacing 4, 10 steps give 0, 4 and 8 from
  // the loop and 10 from here. poseAt and decodeGhost both rely on this last sample.
  if (!poses.empty() && (poses.size() - 1) % r.sampleEvery != 0) r.samples.push_back(poses.back());
  return r;
}

std::vector<uint8_t> encodeGhost(const GhostRun& run) {
  Writer w;
  w.bytes(kMagic, 4);
  w.put<uint16_t>(kGhostVersion);
  w.put<uint16_t>(static_cast<uint16_t>(run.sampleEvery));
  w.put<int32_t>(run.level);
  w.put<int32_t>(run.vehicle);
  // The step length is stored as a whole rate, so 1/60 s becomes 60 and decodes to 1/60 again. A
  // length that is not one over a whole number comes back rounded, and zero is not allowed.
  w.put<uint32_t>(static_cast<uint32_t>(std::lround(1.0 / run.step)));
  w.put<uint32_t>(run.steps);
  w.put<uint32_t>(static_cast<uint32_t>(run.samples.size()));
  for (const Pose& p : run.samples) {
    w.put<float>(p.position.x);
    w.put<float>(p.position.y);
    w.put<float>(p.position.z);
    // packUnit clamps each part to -1..1, so an unnormalised rotation would be distorted instead
    // of scaled.
    const glm::quat q = glm::normalize(p.rotation);
    w.put<int16_t>(packUnit(q.x));
    w.put<int16_t>(packUnit(q.y));
    w.put<int16_t>(packUnit(q.z));
    w.put<int16_t>(packUnit(q.w));
  }
  // Must come last: the hash covers every byte written so far and is computed before its own four
  // bytes are appended.
  w.put<uint32_t>(fnv1a32(w.out.data(), w.out.size()));
  return std::move(w.out);
}

std::optional<GhostRun> decodeGhost(const std::vector<uint8_t>& bytes, std::string& why) {
  // The header plus the four checksum bytes, 32 in all; with fewer, the subtraction that gives
  // `body` could wrap round.
  if (bytes.size() < kHeaderBytes + 4) {
    why = "too short";
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), kMagic, 4) != 0) {
    why = "not a ghost file";
    return std::nullopt;
  }
  const size_t body = bytes.size() - 4;
  Reader r(bytes, bytes.size());
  for (int i = 0; i < 4; ++i) r.get<uint8_t>();
  const auto version = r.get<uint16_t>();
  // Tested before the other fields are read, because their layout belongs to the version.
  if (version != kGhostVersion) {
    why = "version " + std::to_string(version) + " (this game reads " +
          std::to_string(kGhostVersion) + ")";
    return std::nullopt;
  }
  GhostRun run;
  run.sampleEvery = r.get<uint16_t>();
  run.level = r.get<int32_t>();
  run.vehicle = r.get<int32_t>();
  const auto stepsPerSecond = r.get<uint32_t>();
  run.steps = r.get<uint32_t>();
  const auto count = r.get<uint32_t>();
  // A zero spacing or rate would lead to a division by zero further down, and the cap on steps
  // also limits how many samples are reserved.
  if (run.sampleEvery == 0 || stepsPerSecond < 10 || stepsPerSecond > 1000 || run.steps == 0 ||
      run.steps > kMostSteps || run.level < 0 || run.vehicle < 0) {
    why = "impossible header";
    return std::nullopt;
  }
  // Rounds the division up and adds the sample at step 0: 10 steps at spacing 4 give 13 / 4 = 3,
  // plus 1 = 4, as fromSteps produces.
  const uint32_t expected = (run.steps + run.sampleEvery - 1) / run.sampleEvery + 1;
  if (count != expected) {
    why = "sample count " + std::to_string(count) + " does not fit a run of " +
          std::to_string(run.steps) + " steps";
    return std::nullopt;
  }
  if (body != kHeaderBytes + size_t(count) * kSampleBytes) {
    why = "size does not match its sample count";
    return std::nullopt;
  }
  uint32_t stored = 0;
  // Assembles the last four bytes low byte first, the order Writer::put leaves them in, whatever
  // the machine.
  for (int i = 0; i < 4; ++i) stored |= uint32_t(bytes[body + i]) << (8 * i);
  if (stored != fnv1a32(bytes.data(), body)) {
    why = "checksum mismatch";
    return std::nullopt;
  }
  run.step = 1.0f / stepsPerSecond;
  run.samples.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Pose p;
    p.position.x = r.get<float>();
    p.position.y = r.get<float>();
    p.position.z = r.get<float>();
    glm::quat q;
    q.x = unpackUnit(r.get<int16_t>());
    q.y = unpackUnit(r.get<int16_t>());
    q.z = unpackUnit(r.get<int16_t>());
    q.w = unpackUnit(r.get<int16_t>());
    // Packing leaves the length slightly off 1, which the division below corrects. A length under
    // 0.5 is no rounding error, and near zero there would be no direction to recover.
    const float len = glm::length(q);
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) ||
        !std::isfinite(p.position.z) || std::abs(p.position.x) > 1e6f ||
        std::abs(p.position.y) > 1e6f || std::abs(p.position.z) > 1e6f || len < 0.5f) {
      why = "sample " + std::to_string(i) + " is not a pose";
      return std::nullopt;
    }
    p.rotation = q / len;
    run.samples.push_back(p);
  }
  if (!r.ok) {
    why = "truncated";
    return std::nullopt;
  }
  return run;
}

std::filesystem::path ghostPath(const std::filesystem::path& dataDir, int level) {
  return dataDir / "ghosts" / ("level-" + std::to_string(level) + ".ghost");
}

bool saveGhost(const std::filesystem::path& dataDir, const GhostRun& run) {
  if (dataDir.empty()) return false;
  const auto path = ghostPath(dataDir, run.level);
  std::error_code ec;
  // The error is not tested here: if the directory is missing, opening the file below fails and is
  // reported there.
  std::filesystem::create_directories(path.parent_path(), ec);
  // The temporary file sits beside the target, so the rename stays within one directory, and a
  // write that fails halfway leaves the previous ghost as it was.
  const auto tmp = std::filesystem::path(path.string() + ".tmp");
  const auto bytes = encodeGhost(run);
  {
    // The inner scope closes the file before the rename; Windows can refuse to rename a file that
    // is still open.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out so that a full disk shows in the stream state tested next, not in
    // the destructor, where it would go unnoticed.
    out.flush();
    if (!out) {
      logError("ghost: cannot write " + tmp.string());
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    logError("ghost: cannot save " + path.string() + ": " + ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<GhostRun> loadGhost(const std::filesystem::path& dataDir, int level) {
  if (dataDir.empty()) return std::nullopt;
  const auto path = ghostPath(dataDir, level);
  std::error_code ec;
  // No file is the normal case for a level without a saved run, so it is not logged.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  // A recording of an hour is under 3 MB; anything much bigger is not one.
  if (ec || size > 8u * 1024u * 1024u) {
    logError("ghost: " + path.string() + " refused: unreadable or too big");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!in) {
    logError("ghost: " + path.string() + " refused: cannot be read");
    return std::nullopt;
  }
  std::string why;
  auto run = decodeGhost(bytes, why);
  if (!run) {
    logError("ghost: " + path.string() + " refused: " + why);
    return std::nullopt;
  }
  // The name alone does not prove the level: a file copied or renamed from another level decodes
  // well but would drive the wrong route.
  if (run->level != level) {
    logError("ghost: " + path.string() + " refused: it holds level " + std::to_string(run->level));
    return std::nullopt;
  }
  return run;
}

}  // namespace sd::runs
