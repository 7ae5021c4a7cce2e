// FNV-1a over raw bytes: a quick 64-bit fingerprint of plain data, used to tell
// whether what a frame shows changed (the 3D view, the UI), and the 32-bit form
// that saved files carry as their checksum. Not for security.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sd {

struct Fnv1a {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Plain values only (no pointers to follow, no padding that matters); strings
  // go through text().
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  void text(std::string_view s) {
    add(s.size());
    bytes(s.data(), s.size());
  }
  // Never 0, so 0 can mean "no fingerprint".
  uint64_t value() const { return h == 0 ? 1 : h; }
};

// The same fingerprint taken a 64-bit word at a time: several times faster over
// long runs of plain data (every widget of every UI frame), with other values
// than Fnv1a. Each step is a one-to-one map of the running value for a given
// word, so a change in any single word always changes the result.
struct WordHash {
  uint64_t h = 1469598103934665603ull;
  void word(uint64_t w) { h = (h ^ w) * 1099511628211ull; }
  void words(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      word(w);
    }
    uint64_t rest = 0;
    std::memcpy(&rest, b + i, n - i);
    word(rest ^ (static_cast<uint64_t>(n - i) << 56));
  }
  template <class T>
  void add(const T& v) {
    words(&v, sizeof v);
  }
  // Never 0, so 0 can mean "no fingerprint".
  uint64_t value() const { return h == 0 ? 1 : h; }
};

// The 32-bit FNV-1a of a block of bytes: the checksum of saved files (ghosts),
// so it must stay exactly this for files already on disk to read.
inline uint32_t fnv1a32(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
  return h;
}

}  // namespace sd
