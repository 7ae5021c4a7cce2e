// A colour and depth-stencil framebuffer of its own, to draw a frame without a
// window (pictures in tests, benchmarks at a fixed size). Needs a current GL 3.3
// core context for every call.
#pragma once

#include <cstdint>
#include <string>

namespace sd {

class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget() { destroy(); }
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // Makes (or remakes) it at width x height and binds it; false with `error`
  // when the framebuffer is incomplete.
  bool create(int width, int height, std::string* error = nullptr);
  void bind() const;
  void destroy();

  uint32_t framebuffer() const { return fbo_; }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace sd
