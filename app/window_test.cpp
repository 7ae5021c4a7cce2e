// The window loop's run limits, in a real (offscreen) window.
#include "app/window.h"

#include <cstdlib>
#include <filesystem>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/ui_picture_cache.h"
#include "engine/assets.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_settings.h"
#include "engine/testing/testing.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/ui/ui_renderer.h"

// Mesa and the D-Bus client it loads keep allocations alive until exit, which
// the leak checker of a sanitizer build reports as leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sd {
namespace {

struct ShotCase {
  const char* name;
  bool paused;
  double at;
  int exitCode;
  bool written;
};

TEST(Window, AScreenshotRunEndsInRealTimeEvenWhenGameTimeStandsStill) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const ShotCase cases[] = {
      {"game time reaches the shot", false, 0.25, 0, true},
      // Paused (an advert, the pause panel): the shot never comes, the run still ends.
      {"game time stands still", true, 0.25, 1, false},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::TestEngine te;
    if (c.paused) te->setTimeScale(0);
    WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.vsync = false;
    o.fixedStep = 1.0 / 60.0;
    o.seconds = 0.5;
    o.screenshot = (std::filesystem::path(dir.path) / "shot.png").string();
    o.screenshotAt = c.at;
    EXPECT_EQ(runWindowed(*te, o), c.exitCode);
    EXPECT_EQ(std::filesystem::exists(o.screenshot), c.written);
    EXPECT_LT(te->clock().realTime(), 1.0);
  }
}

// The pictures kept while a view stands are let go after a while of a moving view;
// a view that stands again must show what drawing it straight shows.
TEST(Window, AViewStandingAgainAfterItsPicturesWentShowsTheStraightDrawing) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  constexpr int W = 160, H = 120;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  GlContext ctx;
  GlContextOptions co;
  co.width = W;
  co.height = H;
  co.hidden = true;
  co.vsync = false;
  std::string err;
  ASSERT_TRUE(ctx.create(co, &err)) << err;
  {
    testing::TestEngine e;
    e->setScreenSize(W, H);
    auto& settings = e->world().create("Settings").addComponent<RenderSettings>();
    settings.fog = false;
    auto& cam = e->world().create("Camera").addComponent<Camera>();
    auto& box = e->world().create("Box").addComponent<MeshRenderer>();
    box.setMesh("box");
    box.materials = {Assets::get().find<Material>("unlit_red")};
    box.transform().setPosition({0, 0, 4});
    Renderer renderer;
    ASSERT_TRUE(renderer.init({}, &err)) << err;
    UiRenderer ui;
    ASSERT_TRUE(ui.init(ctx.window(), ctx.context()));
    ui.finishFonts();
    renderer.prepare(e->world());
    UiPictureCache frame;
    auto draw = [&] {
      frame.draw(*e, renderer, &ui, W, H, false, "");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return readPixels(W, H);
    };
    draw();
    draw();  // standing: kept
    for (int i = 0; i < 150; ++i) {  // moving: drawn straight, the kept pictures go
      cam.transform().setPosition({0.01f * static_cast<float>(i), 0, 0});
      draw();
    }
    cam.transform().setPosition({0.3f, 0.2f, 0});
    draw();
    draw();
    const std::vector<uint8_t> kept = draw();
    renderer.render(*e, W, H);
    const std::vector<uint8_t> straight = readPixels(W, H);
    size_t differ = 0;
    for (size_t i = 0; i < kept.size(); ++i) differ += i % 4 != 3 && kept[i] != straight[i];
    EXPECT_EQ(differ, 0u);
    size_t red = 0;
    for (size_t i = 0; i < kept.size(); i += 4) red += kept[i] > 150 && kept[i + 1] < 80;
    EXPECT_GT(red, 100u) << "the box shows";
    frame.destroy();
    ui.shutdown();
    renderer.shutdown();
  }
  ctx.destroy();
}

}  // namespace
}  // namespace sd
