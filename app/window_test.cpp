// The window loop's run limits, in a real (offscreen) window.
#include "app/window.h"

#include <dlfcn.h>

#include <atomic>
#include <deque>
#include <functional>
#include <cstdlib>
#include <filesystem>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/ui_picture_cache.h"
#include "engine/assets.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_settings.h"
#include "engine/gfx/water_surface.h"
#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/ui/ui_renderer.h"

// Mesa and the D-Bus client it loads keep allocations alive until exit, which
// the leak checker of a sanitizer build reports as leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Mesa's software rasteriser makes the machine code for each new combination of
// program and state through LLVM, adding functions to a fresh LLVM module each
// time. This test program exports that entry point (see CMakeLists.txt), so the
// driver calls it here first: every call is the driver generating code. The one
// counter of the whole program, like the driver it watches.
std::atomic<long>& driverCodeMade() {
  static std::atomic<long> made{0};
  return made;
}
extern "C" void* LLVMAddFunction(void* module, const char* name, void* type) {
  using Fn = void* (*)(void*, const char*, void*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "LLVMAddFunction"));
  ++driverCodeMade();
  return real ? real(module, name, type) : nullptr;
}

namespace sd {
namespace {

// A hidden window of the given size with a GL context, on the offscreen video
// driver unless the environment chose one.
bool openHidden(GlContext& ctx, int width, int height, std::string* err) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *err = SDL_GetError();
    return false;
  }
  GlContextOptions co;
  co.width = width;
  co.height = height;
  co.hidden = true;
  co.vsync = false;
  return ctx.create(co, err);
}

// What a window frame is drawn with in a hidden window's test: started in the
// window's order, and shut down before the window's context goes.
struct FrameKit {
  Renderer renderer;
  UiRenderer ui;
  UiPictureCache frame;
  bool start(GlContext& ctx, std::string* err) {
    if (!renderer.init({}, err)) return false;
    if (!ui.init(ctx.window(), ctx.context())) {
      *err = "the UI renderer did not start";
      return false;
    }
    ui.finishFonts();
    return true;
  }
  ~FrameKit() {
    frame.destroy();
    ui.shutdown();
    renderer.shutdown();
  }
};

struct ShotCase {
  const char* name;
  bool paused;
  double at;
  double seconds;  // 0: no --seconds
  int exitCode;
  bool written;
};

TEST(Window, AScreenshotRunEndsInRealTimeEvenWhenGameTimeStandsStill) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const ShotCase cases[] = {
      {"game time reaches the shot", false, 0.25, 0.5, 0, true},
      // Without --seconds the run ends with the shot, not a minute later.
      {"no time limit", false, 0.25, 0, 0, true},
      // Paused (an advert, the pause panel): the shot never comes, the run still ends.
      {"game time stands still", true, 0.25, 0.5, 1, false},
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
    o.seconds = c.seconds;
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
  constexpr int W = 160, H = 120;
  GlContext ctx;
  std::string err;
  ASSERT_TRUE(openHidden(ctx, W, H, &err)) << err;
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
    FrameKit kit;
    ASSERT_TRUE(kit.start(ctx, &err)) << err;
    Renderer& renderer = kit.renderer;
    UiRenderer& ui = kit.ui;
    UiPictureCache& frame = kit.frame;
    renderer.prepare(e->world());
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
    // A scene change lets the pictures go and keeps the programs that lay them:
    // the view standing afterwards shows exactly the straight drawing again.
    frame.releasePictures();
    draw();
    const std::vector<uint8_t> again = draw();
    differ = 0;
    for (size_t i = 0; i < again.size(); ++i) differ += i % 4 != 3 && again[i] != straight[i];
    EXPECT_EQ(differ, 0u);
  }
  ctx.destroy();
}

// A widget that changes behind a pop-up's dark layer is drawn with every
// eighth frame only; one in front of the layer, or behind one that lets more
// through, shows every change at once, and so does one whose layer went.
TEST(Window, AWidgetBehindAPopUpsDarkLayerIsDrawnLessOften) {
  constexpr int W = 160, H = 120;
  GlContext ctx;
  std::string err;
  ASSERT_TRUE(openHidden(ctx, W, H, &err)) << err;
  {
    testing::TestEngine e;
    e->setScreenSize(W, H);
    e->world().create("Settings").addComponent<RenderSettings>().fog = false;
    e->world().create("Camera").addComponent<Camera>();
    auto& canvas = e->world().create("Canvas");
    canvas.addComponent<Canvas>();
    auto widget = [&](const char* name, glm::vec2 pos, glm::vec2 size, glm::vec4 colour) -> Image& {
      auto& o = e->world().create(name, &canvas);
      auto& rt = o.addComponent<RectTransform>();
      rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
      rt.anchoredPosition = pos;
      rt.sizeDelta = size;
      auto& img = o.addComponent<Image>();
      img.color = colour;
      return img;
    };
    Image& behind = widget("Behind", {10, 10}, {40, 30}, {1, 0, 0, 1});
    Image& dim = widget("Dim", {0, 0}, {static_cast<float>(W), static_cast<float>(H)}, {0, 0, 0, 0.6f});
    Image& front = widget("Front", {90, 60}, {40, 30}, {1, 0, 0, 1});
    FrameKit kit;
    ASSERT_TRUE(kit.start(ctx, &err)) << err;
    Renderer& renderer = kit.renderer;
    UiRenderer& ui = kit.ui;
    UiPictureCache& frame = kit.frame;
    renderer.prepare(e->world());
    std::vector<uint8_t> px;
    auto frameDrawn = [&] {
      frame.draw(*e, renderer, &ui, W, H, true, "", ctx.canShowRegions());
      if (frame.showsRegions()) ctx.showRegions(frame.regions());
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      px = readPixels(W, H);
    };
    // The green of a widget's middle (top row first) in the last frame.
    auto green = [&](const Image& w) {
      const RectTransform& rt = *w.gameObject().getComponent<RectTransform>();
      const int x = static_cast<int>(rt.anchoredPosition.x + 20), y = static_cast<int>(rt.anchoredPosition.y + 15);
      return static_cast<int>(px[(static_cast<size_t>(y) * W + x) * 4 + 1]);
    };
    for (int i = 0; i < 3; ++i) frameDrawn();  // a standing view, kept
    const int red = green(behind);
    // The first change behind the layer shows within eight frames; the next one
    // made right then shows eight frames later, not before. The widget in front
    // changes with every frame.
    behind.color = {1, 1, 1, 1};
    int frames = 0;
    for (; frames < 8 && green(behind) == red; ++frames) {
      front.color = frames % 2 ? glm::vec4(1, 0, 0, 1) : glm::vec4(1, 1, 1, 1);
      frameDrawn();
      EXPECT_EQ(green(front) > 100, frames % 2 == 0) << "in front of the layer, frame " << frames;
    }
    ASSERT_NE(green(behind), red) << "behind the layer, in eight frames";
    const int white = green(behind);
    behind.color = {1, 0, 0, 1};
    for (int i = 1; i <= 8; ++i) {
      frameDrawn();
      EXPECT_EQ(green(behind), i < 8 ? white : red) << "behind the layer, frame " << i;
    }
    behind.color = {1, 1, 1, 1};
    dim.color.a = 0.3f;  // lets most through: the change shows at once
    frameDrawn();
    frameDrawn();
    EXPECT_GT(green(behind), white);
    dim.color.a = 0.6f;
    frameDrawn();
    behind.color = {1, 0, 0, 1};
    dim.gameObject().setActive(false);  // the pop-up goes: the widget shows as it is now
    frameDrawn();
    EXPECT_LT(green(behind), 40);
  }
  ctx.destroy();
}

// A full-screen advert hides the 3D view: while an opaque panel covers the whole
// window nothing of the view is drawn or kept in pictures (each the window's
// size), and the window still shows what drawing everything would; the frame
// after the panel goes is the whole view again. A panel that lets a little
// through keeps the view drawn under it.
TEST(Window, NothingIsKeptUnderAnOpaqueFullScreenPanelAndTheViewComesBackWhole) {
  constexpr int W = 160, H = 120;
  GlContext ctx;
  std::string err;
  ASSERT_TRUE(openHidden(ctx, W, H, &err)) << err;
  struct Case {
    const char* name;
    float alpha;
    bool hides;
    int levels;  // how far a channel may be from drawing everything straight
  };
  for (const Case& c : {Case{"opaque", 1.0f, true, 0}, Case{"lets a tenth through", 0.92f, false, 2}}) {
    SCOPED_TRACE(c.name);
    testing::TestEngine e;
    e->setScreenSize(W, H);
    e->world().create("Settings").addComponent<RenderSettings>().fog = false;
    e->world().create("Camera").addComponent<Camera>();
    auto& box = e->world().create("Box").addComponent<MeshRenderer>();
    box.setMesh("box");
    box.materials = {Assets::get().find<Material>("unlit_red")};
    box.transform().setPosition({0, 0, 4});
    auto& canvas = e->world().create("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& advert = e->world().create("Advert", &canvas);
    auto& rt = advert.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    advert.addComponent<Image>().color = {0.05f, 0.05f, 0.1f, c.alpha};
    auto& label = e->world().create("Close", &advert);
    auto& lrt = label.addComponent<RectTransform>();
    lrt.anchorMin = lrt.anchorMax = lrt.pivot = {0, 0};
    lrt.anchoredPosition = {10, 10};
    lrt.sizeDelta = {60, 30};
    Text& closeIn = label.addComponent<Text>();
    closeIn.text = "3";
    advert.setActive(false);

    FrameKit kit;
    ASSERT_TRUE(kit.start(ctx, &err)) << err;
    Renderer& renderer = kit.renderer;
    UiRenderer& ui = kit.ui;
    UiPictureCache& frame = kit.frame;
    renderer.prepare(e->world());
    auto draw = [&] {
      frame.draw(*e, renderer, &ui, W, H, true, "");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return readPixels(W, H);
    };
    // Everything drawn straight into the window, for comparison (its kept picture
    // dropped first, so that the renderer does not draw offscreen and copy).
    auto whole = [&] {
      renderer.dropKeptPicture();
      renderer.render(*e, W, H);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      ui.newFrame(*e);
      ui.draw(*e);
      return readPixels(W, H);
    };
    // Channels further apart than the case allows: laying the UI's kept picture
    // over the view rounds a level here and there; nothing else may differ.
    auto differ = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
      size_t n = 0;
      for (size_t i = 0; i < a.size(); ++i) n += i % 4 != 3 && std::abs(a[i] - b[i]) > c.levels;
      return n;
    };
    draw();
    draw();
    draw();
    EXPECT_TRUE(renderer.keepsPicture()) << "a standing view is kept";

    advert.setActive(true);
    for (int i = 0; i < 4; ++i) draw();
    closeIn.text = "2";  // the advert counts down
    const std::vector<uint8_t> covered = draw();
    EXPECT_EQ(renderer.keepsPicture() || frame.holdsPictures(), !c.hides);
    EXPECT_EQ(differ(covered, whole()), 0u);

    advert.setActive(false);
    box.transform().setPosition({0.5f, 0, 4});  // the race moved on meanwhile
    const std::vector<uint8_t> after = draw();
    const std::vector<uint8_t> expected = whole();
    EXPECT_EQ(differ(after, expected), 0u);
    size_t red = 0;
    for (size_t i = 0; i < after.size(); i += 4) red += after[i] > 150 && after[i + 1] < 80;
    EXPECT_GT(red, 100u) << "the box shows";
  }
  ctx.destroy();
}

// What a scene draws is readied while it is prepared and, for a scene that
// opens on a standing view (a menu), in the idle moments after its first frames:
// its first frames, a kept view brought up to date, the view drawn straight
// while the camera moves, a standing view copied into the window, a big panel
// laid as a picture and a panel shown later make the driver generate no code
// (on a software rasteriser that is tens of milliseconds a time, a visible
// hitch). A scene drawn straight from the start (a level or a race: a minimap
// camera draws into a texture every frame) moves from its first frame on, so its
// idle steps must make no code either: on a cold shader cache each would be a
// long frame in the middle of play.
struct PreparedCase {
  const char* name;
  bool minimap;  // a camera drawing into a texture: the view is drawn straight from the start
};

TEST(Window, APreparedSceneDrawsItsFramesWithoutTheDriverMakingCode) {
  constexpr int W = 160, H = 120;
  GlContext ctx;
  std::string err;
  ASSERT_TRUE(openHidden(ctx, W, H, &err)) << err;
  // The level first: the driver keeps code it made for one case (the copy of a
  // picture into the window, say) for the next.
  const PreparedCase cases[] = {{"a level: drawn straight", true}, {"a menu: a standing view first", false}};
  for (const PreparedCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestEngine e;
    e->setScreenSize(W, H);
    e->world().create("Settings").addComponent<RenderSettings>().fog = false;
    auto& cam = e->world().create("Camera").addComponent<Camera>();
    cam.transform().setPosition({0, 3, -8});
    cam.transform().setEulerAngles({15, 0, 0});
    e->world().create("Sun").addComponent<Light>().transform().setEulerAngles({50, 30, 0});
    if (c.minimap) {
      auto& map = e->world().create("MiniMapCamera").addComponent<Camera>();
      map.transform().setPosition({0, 40, 0});
      map.transform().setEulerAngles({90, 0, 0});
      map.targetTexture = "minimap";
      map.targetWidth = 32;
      map.targetHeight = 28;
      // A level's sea, seen past the ground: drawn before the sky, in the cells in view.
      auto& sea = e->world().create("Sea");
      sea.transform().setPosition({0, -0.5f, 0});
      sea.addComponent<WaterSurface>().size = {400, 400};
    }
    auto add = [&](const char* mesh, const char* material, glm::vec3 pos, glm::vec3 scale) -> GameObject& {
      auto& go = e->world().create(material);
      go.transform().setPosition(pos);
      go.transform().setLocalScale(scale);
      auto& r = go.addComponent<MeshRenderer>();
      r.setMesh(mesh);
      r.materials = {Assets::get().find<Material>(material)};
      return go;
    };
    add("plane", "ground_grass", {0, 0, 0}, glm::vec3(40));  // a big receiver, drawn in pieces
    GameObject& box = add("box", "car_red", {0, 0.5f, 0}, glm::vec3(1));
    add("box", "white", {2, 0.5f, 1}, glm::vec3(1));
    add("box", "checkpoint", {-2, 1, 0}, glm::vec3(1.5f));  // transparent
    // The UI: a panel shown now, another shown later, and a screenful (a pause
    // panel over the game) shown later still.
    auto& canvas = e->world().create("Canvas");
    canvas.addComponent<Canvas>();
    auto widget = [&](GameObject& parent, const char* name, glm::vec2 pos, glm::vec2 size) -> GameObject& {
      auto& o = e->world().create(name, &parent);
      auto& rt = o.addComponent<RectTransform>();
      rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
      rt.anchoredPosition = pos;
      rt.sizeDelta = size;
      return o;
    };
    auto& plain = widget(canvas, "Panel", {4, 4}, {40, 30}).addComponent<Image>();
    plain.color = {0.1f, 0.2f, 0.6f, 0.8f};
    widget(canvas, "Star", {50, 4}, {40, 30}).addComponent<Image>().texture = "star";
    widget(canvas, "Label", {4, 40}, {40, 30}).addComponent<Text>().text = "RACE";
    if (c.minimap) widget(canvas, "Map", {110, 80}, {40, 35}).addComponent<Image>().texture = "minimap";
    GameObject& later = widget(canvas, "Later", {90, 60}, {40, 30});
    later.addComponent<Image>().color = {1, 1, 1, 1};
    widget(later, "Heart", {0, 0}, {40, 30}).addComponent<Image>().texture = "heart";
    widget(later, "Caption", {0, 20}, {40, 30}).addComponent<Text>().text = "NEXT";
    later.setActive(false);
    GameObject& cover = widget(canvas, "Pause", {0, 0}, {W, H});
    cover.addComponent<Image>().color = {0, 0, 0, 0.6f};
    widget(cover, "Title", {40, 50}, {80, 30}).addComponent<Text>().text = "PAUSED";
    cover.setActive(false);

    FrameKit kit;
    ASSERT_TRUE(kit.start(ctx, &err)) << err;
    Renderer& renderer = kit.renderer;
    UiRenderer& ui = kit.ui;
    UiPictureCache& frame = kit.frame;
    const long before = driverCodeMade();
    std::deque<std::function<bool()>> idle = prepareScene(*e, renderer, frame, &ui, W, H, !ctx.canShowRegions());
    const long prepared = driverCodeMade();
    if (prepared == before) GTEST_SKIP() << "this GL driver makes no code that can be counted";
    auto draw = [&](int frames, auto&& step) {
      for (int i = 0; i < frames; ++i) {
        step(i);
        frame.draw(*e, renderer, &ui, W, H, true, "", ctx.canShowRegions());
        glFlush();
      }
    };
    const auto moveBox = [&](float from) {
      return [&, from](int i) { box.transform().setPosition({from + 0.05f * static_cast<float>(i), 0.5f, 0}); };
    };
    const auto moveCamera = [&](float from) {
      return [&, from](int i) { cam.transform().setPosition({from + 0.1f * static_cast<float>(i), 3, -8}); };
    };
    draw(3, [](int) {});  // a menu's standing view is kept; a level's stands: drawn offscreen, copied
    draw(6, moveBox(0));
    if (c.minimap) draw(6, moveCamera(0));  // a level's camera moves from the start; a menu's once the idle steps ran
    glFinish();
    EXPECT_EQ(driverCodeMade() - prepared, 0) << "functions the driver made in the first frames";
    const long first = driverCodeMade();
    // The window's back buffer holds the frame it shows (a menu shows only the
    // parts that change): nothing run between frames may write a pixel of it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::vector<uint8_t> shown = readPixels(W, H);
    while (!idle.empty())
      if (idle.front()()) idle.pop_front();
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(readPixels(W, H) == shown) << "the idle steps wrote into the window";
    if (c.minimap) {
      EXPECT_EQ(driverCodeMade() - first, 0) << "functions the driver made in the idle steps";
    }
    const long idled = driverCodeMade();
    cam.transform().setPosition({0, 3, -8});
    draw(3, [](int) {});  // standing again
    draw(12, moveBox(0.3f));
    draw(3, [&](int) { later.setActive(true); });  // a panel shows
    draw(12, moveCamera(0));                          // straight
    draw(8, [&](int i) {                              // a screenful over a moving view: laid as a picture
      cover.setActive(true);
      moveCamera(1.2f)(i);
    });
    draw(4, [](int) {});  // standing under it (a pause)
    draw(4, [&](int i) {
      cover.setActive(false);
      moveCamera(2.0f)(i);
    });
    glFinish();
    EXPECT_EQ(driverCodeMade() - idled, 0) << "functions the driver made after the idle moments' warm-up";
  }
  ctx.destroy();
}

}  // namespace
}  // namespace sd
