/*
 * Keeps a colour picture with alpha in its own framebuffer, to be drawn once and laid over other
 * targets as often as needed. A frame starts with begin() for a cleared picture or bindKept() to
 * draw over the old one; the caller draws, then compose() blends it onto a target, or
 * composeOver() mixes it with an opaque texture in the shader. These calls change GL state such as
 * viewport, scissor and blending without restoring it. The shader programs can be shared between
 * layers, so they are built again when found missing.
 */
#include "render/picture_layer.h"

#include "render/gl.h"
#include "render/gl_texture.h"
#include "render/shader.h"

namespace sd {

namespace {

// Makes one triangle from the vertex number alone. Numbers 0, 1 and 2 give p = (0,0), (2,0) and
// (0,2), so corners at (-1,-1), (3,-1) and (-1,3): the visible square lies inside it, and vUv runs
// from 0 to 1 across that square.
const char* kVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = texture(uPicture, vUv); }
)";

// The picture over an opaque one of the same size, pixel for pixel.
const char* kOverFragment = R"(#version 330 core
uniform sampler2D uPicture;
uniform sampler2D uUnder;
out vec4 fragColor;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 top = texelFetch(uPicture, p, 0);
  fragColor = vec4(top.rgb + texelFetch(uUnder, p, 0).rgb * (1.0 - top.a), 1.0);
}
)";

}  // namespace

PictureLayer::PictureLayer() : programs_(std::make_shared<Programs>()) {}

PictureLayer::~PictureLayer() { destroy(); }

// Leaves the programs and vertex array in place; the zeroed framebuffer name makes the next make()
// build a new picture.
void PictureLayer::freePicture() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  fbo_ = color_ = 0;
  w_ = h_ = 0;
}

void PictureLayer::destroy() {
  freePicture();
  programs_->layer.destroy();
  programs_->over.destroy();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = 0;
}

bool PictureLayer::makeOver() {
  ShaderProgram& over = programs_->over;
  if (over.id()) return true;
  std::string error;
  if (!over.build("picture over", kVertex, kOverFragment, &error)) return false;
  over.use();
  over.set("uPicture", 0);
  over.set("uUnder", 1);
  return true;
}

bool PictureLayer::makeLayerProgram(std::string* error) {
  ShaderProgram& layer = programs_->layer;
  if (!layer.id()) {
    if (!layer.build("picture layer", kVertex, kFragment, error)) return false;
    layer.use();
    layer.set("uPicture", 0);
    glUseProgram(0);
  }
  // The shaders read no attributes, but a core profile draws nothing without a vertex array bound.
  if (!vao_) glGenVertexArrays(1, &vao_);
  return true;
}

void PictureLayer::warmUp(uint32_t output, int width, int height, const std::function<void(uint32_t)>& also,
                          bool copyOut) {
  // Sides of 2 or 3 texels keep only whether the real side is a power of two: 1024 gives 2, 720
  // gives 3.
  const auto like = [](int n) { return n > 0 && (n & (n - 1)) == 0 ? 2 : 3; };
  const int w = like(width), h = like(height);
  bool fresh = false;
  if (!make(w, h, fresh, nullptr)) return;
  const bool over = makeOver();
  // What is laid under the picture: the 3D view's kept picture (linear, clamped).
  const GLuint under = newPictureTexture(w, h, GL_LINEAR);
  // Part of the picture cleared (a rasteriser draws that too).
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (copyOut) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output);
    // Unlike the draws further down, this really writes: the output's bottom-left pixel takes the
    // cleared colour.
    glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (also) also(fbo_);
  // A rasteriser compiles a program's code for each target format and blend the
  // first time it draws with them: both draws of each program, each clipped to
  // nothing, into the output and into a picture of the layer's own format.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  for (const uint32_t fb : {output, fbo_}) {
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glViewport(0, 0, 1, 1);
    glScissor(0, 0, 0, 0);
    if (over) {
      glDisable(GL_BLEND);
      programs_->over.use();
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, under);
      drawPicture();
    }
    drawBlended();
  }
  glDisable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &under);
  freePicture();  // made at its own size when first needed
  glBindFramebuffer(GL_FRAMEBUFFER, output);
}

bool PictureLayer::begin(int width, int height, std::string* error) {
  bool fresh = false;
  if (!make(width, height, fresh, error)) return false;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

bool PictureLayer::bindKept(int width, int height, bool& fresh) {
  // The old contents survive only while the size stays the same; when fresh comes back true the
  // caller has to redraw the whole picture.
  return make(width, height, fresh, nullptr);
}

bool PictureLayer::make(int width, int height, bool& fresh, std::string* error) {
  fresh = false;
  if (width <= 0 || height <= 0) {
    if (error) *error = "empty picture";
    return false;
  }
  if (!makeLayerProgram(error)) return false;
  if (!fbo_ || w_ != width || h_ != height) {
    fresh = true;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    w_ = width;
    h_ = height;
    color_ = newPictureTexture(width, height, GL_NEAREST);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "the picture's framebuffer is incomplete";
      destroy();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w_, h_);
  // A scissor or colour mask left on by earlier drawing would also limit glClear(), and begin()
  // counts on clearing every pixel.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  return true;
}

void PictureLayer::composeOver(uint32_t framebuffer, uint32_t under, const PixelRect& rect) {
  if (!fbo_ || rect.empty()) return;
  if (!makeOver()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, w_, h_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The shader does the mixing, so blending stays off. Premultiplied colour 0.5 with alpha 0.5
  // over 0.8 gives 0.5 + 0.8 * 0.5 = 0.9. Texels are fetched by target pixel, so under must match
  // the picture's size.
  glDisable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x0, rect.y0, rect.width(), rect.height());
  programs_->over.use();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, under);
  drawPicture();
  glDisable(GL_SCISSOR_TEST);
}

// One triangle over the whole target, sampling the kept picture on unit 0, with
// the program already in use.
void PictureLayer::drawPicture() {
  // Selects unit 0 itself, so composeOver() can bind the under texture on unit 1 just before
  // calling.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
}

// The kept picture laid over what the target holds (premultiplied alpha).
void PictureLayer::drawBlended() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!makeLayerProgram(nullptr)) return;  // freed by a layer sharing it
  programs_->layer.use();
  drawPicture();
  glDisable(GL_BLEND);
}

void PictureLayer::compose(uint32_t framebuffer, const PixelRect* rect) {
  if (!fbo_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The viewport covers the full picture even with a rect; only the scissor narrows the draw, so a
  // pixel lands where it would in a full compose. A null rect means everything, an empty one
  // nothing.
  glViewport(0, 0, w_, h_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  if (rect) {
    if (rect->empty()) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect->x0, rect->y0, rect->width(), rect->height());
  }
  drawBlended();
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace sd
