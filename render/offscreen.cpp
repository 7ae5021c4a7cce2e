/*
 * Keeps a framebuffer whose colour and depth-stencil storage are renderbuffers, which can be drawn
 * into and read back but not sampled as textures. create() leaves it bound without setting the
 * viewport, so bind() comes before drawing.
 */
#include "render/offscreen.h"

#include "render/gl.h"

namespace sd {

bool OffscreenTarget::create(int width, int height, std::string* error) {
  // Runs before the size check, so a call with a bad size still frees the previous target.
  destroy();
  if (width <= 0 || height <= 0) {
    if (error) *error = "an offscreen target needs a size";
    return false;
  }
  w_ = width;
  h_ = height;
  GLuint rb[2] = {0, 0};
  glGenRenderbuffers(2, rb);
  color_ = rb[0];
  depth_ = rb[1];
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "the offscreen framebuffer is incomplete";
    destroy();
    return false;
  }
  return true;
}

void OffscreenTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w_, h_);
}

// Zeroing the names and sizes makes a second call do nothing, as when the destructor follows a
// failed create().
void OffscreenTarget::destroy() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  w_ = h_ = 0;
}

}  // namespace sd
