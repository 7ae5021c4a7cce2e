/*
 * Opens an SDL window with its OpenGL context and puts finished frames on screen, either whole by
 * swapping or as single rectangles copied from the back buffer. Without a window, sizes read 0 and
 * showing does nothing, so create() comes first. The rectangle route depends on GLX functions
 * looked up on first use, with the context current; where they are lacking, showRegions() falls
 * back to swap().
 */
#include "render/gl_context.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "render/gl.h"

namespace sd {

bool GlContext::create(const GlContextOptions& o, std::string* error) {
  // Builds the message before destroy(), because the SDL calls made there could replace the text
  // SDL_GetError() returns.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    destroy();
    return false;
  };
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    ownsVideo_ = true;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, o.msaaSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.msaaSamples > 0 ? o.msaaSamples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                             o.height, flags);
  if (!window_) return fail("cannot open a window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail("cannot create an OpenGL 3.3 core context");
  SDL_GL_MakeCurrent(window_, context_);
  // Under Xvfb the swap interval cannot be changed; that is harmless.
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  return true;
}

// Undoes create() in reverse, the context before its window, and stops SDL video only if this
// object started it. Clearing each handle lets it run after a partly failed create() and again
// from the destructor.
void GlContext::destroy() {
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ownsVideo_ = false;
}

void GlContext::drawableSize(int& w, int& h) const {
  w = h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

bool GlContext::canShowRegions() {
  if (!window_) return false;
  // The first call with a window does the lookup. One that fails midway leaves display_ null, so
  // later calls answer false without trying again.
  if (!regionsKnown_) {
    regionsKnown_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    using GetDisplay = void* (*)();
    using QueryExtensions = const char* (*)(void*, int);
    auto getDisplay = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto extensions =
        reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    void* dpy = getDisplay ? getDisplay() : nullptr;
    const char* ext = dpy && extensions ? extensions(dpy, 0) : nullptr;
    if (!ext || !std::strstr(ext, "GLX_MESA_copy_sub_buffer")) return false;
    copySubBuffer_ = reinterpret_cast<void*>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    currentDrawable_ = reinterpret_cast<void*>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    // Set last and only with both functions found, so a non-null display_ also vouches for the
    // pointers showRegions() calls.
    if (copySubBuffer_ && currentDrawable_) display_ = dpy;
  }
  return display_ != nullptr;
}

void GlContext::showRegions(const std::vector<PixelRect>& rects) {
  if (!canShowRegions()) {
    swap();
    return;
  }
  using CurrentDrawable = unsigned long (*)();
  using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
  const unsigned long drawable = reinterpret_cast<CurrentDrawable>(currentDrawable_)();
  for (const PixelRect& r : rects)
    if (!r.empty())
      reinterpret_cast<CopySubBuffer>(copySubBuffer_)(display_, drawable, r.x0, r.y0, r.width(),
                                                      r.height());
}

void GlContext::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace sd
