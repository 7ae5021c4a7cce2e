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
#include <functional>
#include <memory>
#include <string>

#include "render/damage.h"
#include "render/shader.h"

namespace sd {

class PictureLayer {
 public:
  PictureLayer();
  ~PictureLayer();
  PictureLayer(const PictureLayer&) = delete;
  PictureLayer& operator=(const PictureLayer&) = delete;

  // Binds the picture, sized width x height, cleared to transparent, as the
  // framebuffer to draw into. False (with `error`) when it cannot be made.
  bool begin(int width, int height, std::string* error = nullptr);
  // Binds the picture as it was left, to draw over part of it; `fresh` is set
  // when it had to be made anew (at another size: its pixels are undefined).
  bool bindKept(int width, int height, bool& fresh);
  uint32_t framebuffer() const { return fbo_; }
  // Lays the picture over `framebuffer` (its size is the picture's); one draw
  // call. With `rect`, over those pixels only.
  void compose(uint32_t framebuffer, const PixelRect* rect = nullptr);
  // Lays the picture over the colour texture `under` (opaque, of the picture's
  // size) into the pixels `rect` of `framebuffer`, in one pass: what copying
  // `under` there and compose() would show.
  void composeOver(uint32_t framebuffer, uint32_t under, const PixelRect& rect);
  bool empty() const { return fbo_ == 0; }
  // Draws with `other`'s two programs from now on instead of programs of its own:
  // the driver keeps most of a megabyte for each program, and every layer's are
  // the same. Either layer's destroy() frees them; the next use makes them again.
  void shareProgramsWith(PictureLayer& other) { programs_ = other.programs_; }
  // Makes both programs and has the driver ready their code for `output` and for
  // a picture like this one, drawing nothing, so that the first picture laid over
  // a standing view costs no more than the next. A rasteriser's code for reading
  // a texture depends on whether its sides are powers of two: the pictures that
  // stand in are sized like pictures of width x height (the window's). Keeps no
  // picture. With `also`, called with the framebuffer of a picture of this
  // layer's format while it exists (to warm what draws into such pictures).
  // Draws nothing into `output` (it may be showing a frame) unless `copyOut`: a
  // picture copied whole into it (a frame put together offscreen), which writes
  // the pixel at its origin.
  void warmUp(uint32_t output, int width, int height, const std::function<void(uint32_t)>& also = {},
              bool copyOut = false);
  void destroy();
  // Makes both programs now (shared ones too) if they are not made yet.
  bool makePrograms() { return makeLayerProgram(nullptr) && makeOver(); }
  // Frees the picture only (a colour buffer the size of the window), keeping the
  // programs: the next begin() or bindKept() makes it again.
  void release() { freePicture(); }

 private:
  void drawPicture();
  void drawBlended();
  bool makeOver();
  void freePicture();
  bool make(int width, int height, bool& fresh, std::string* error);
  struct Programs {
    ShaderProgram layer, over;
  };
  bool makeLayerProgram(std::string* error);
  std::shared_ptr<Programs> programs_;
  uint32_t fbo_ = 0, color_ = 0, vao_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace sd
