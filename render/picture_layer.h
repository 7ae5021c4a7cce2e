// A kept picture with transparency, laid over the output in one draw: lets the
// window redraw a user interface only when it changed, and lay the kept one over
// a 3D view that moved.
//
// The picture holds premultiplied colour. Drawing into it with the usual
// "source alpha, one minus source alpha" colour blend and "one, one minus source
// alpha" alpha blend (as the UI does) leaves exactly what drawing straight onto
// the output would have shown once it is laid over with compose().
//
// Needs a current GL 3.3 core context for every call.
#pragma once

#include <cstdint>
#include <string>

#include "render/shader.h"

namespace sd {

class PictureLayer {
 public:
  PictureLayer() = default;
  ~PictureLayer();
  PictureLayer(const PictureLayer&) = delete;
  PictureLayer& operator=(const PictureLayer&) = delete;

  // Binds the picture, sized width x height, cleared to transparent, as the
  // framebuffer to draw into. False (with `error`) when it cannot be made.
  bool begin(int width, int height, std::string* error = nullptr);
  // Lays the picture over `framebuffer` (its size is the picture's); one draw call.
  void compose(uint32_t framebuffer);
  bool empty() const { return fbo_ == 0; }
  void destroy();

 private:
  ShaderProgram program_;
  uint32_t fbo_ = 0, color_ = 0, vao_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace sd
