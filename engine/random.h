// The run's one seeded random generator: the same seed gives the same game.
#pragma once

#include <cstdint>
#include <random>

namespace sd {

class Random {
 public:
  void seed(uint64_t s) { gen_.seed(s); }
  // Uniform integer in [lo, hiExclusive); lo when the range is empty.
  int range(int lo, int hiExclusive) {
    if (hiExclusive <= lo + 1) return lo;
    return std::uniform_int_distribution<int>(lo, hiExclusive - 1)(gen_);
  }
  // Uniform float in [lo, hi].
  float range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen_); }
  float value() { return range(0.0f, 1.0f); }
  std::mt19937_64& generator() { return gen_; }

 private:
  std::mt19937_64 gen_{1};
};

}  // namespace sd
