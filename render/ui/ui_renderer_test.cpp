// Drawing the UI for real: an offscreen GL context, a frame drawn, pixels read.
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>
#include <stb_image_write.h>

#include "engine/testing/testing.h"
#include "render/gl.h"
#include "engine/ui/ui_system.h"
#include "render/ui/icons.h"
#include "render/ui/texture_source.h"
#include "render/ui/ui_renderer.h"

namespace sd {
namespace {

// Window, viewport and pixel buffer share this size. A row is 320 * 4 = 1280 bytes, a multiple of
// 4, so glReadPixels with its default pack alignment adds no padding and at() can index the buffer
// directly.
constexpr int W = 320, H = 240;

struct Rgba {
  int r, g, b, a;
};

// Gives each test a real GL window, an engine and a canvas. A test adds widgets with element() or
// image(), calls render(), then checks colours with at() or brightBox(). Those two read `pixels`,
// which is empty until the first render().
struct UiDraw : ::testing::Test {
  testing::TestEngine te;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  UiRenderer ui;
  GameObject* canvas = nullptr;
  std::vector<uint8_t> pixels;

  void SetUp() override {
    // Has to precede SDL_Init, which picks the driver. The last argument, 0, keeps a driver
    // already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    window = SDL_CreateWindow("ui", 0, 0, W, H, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gl = SDL_GL_CreateContext(window);
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window, gl);
    ASSERT_TRUE(ui.init(window, gl));
    // The engine gets the window's size, so the canvas is laid out in the same pixels the tests
    // probe.
    te->setScreenSize(W, H);
    canvas = &te->world().create("Canvas");
    canvas->addComponent<Canvas>();
  }
  // googletest runs this even after an ASSERT in SetUp has failed, hence the null checks. The UI
  // shuts down first, because releasing its textures needs the GL context.
  void TearDown() override {
    ui.shutdown();
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // With anchors and pivot in one corner, `pos` is the top-left corner of the box, y down, and
  // `size` its extent: {20, 20} with {200, 40} covers x 20 to 220 and y 20 to 60.
  GameObject& element(const std::string& name, glm::vec2 pos, glm::vec2 size) {
    auto& o = te->world().create(name, canvas);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
  }
  Image& image(const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec4 color) {
    auto& img = element(name, pos, size).addComponent<Image>();
    img.color = color;
    return img;
  }

  void render() {
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.newFrame(*te);
    ui.draw(*te);
    glFinish();
    pixels.assign(W * H * 4, 0);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Starting at the last row in memory with a negative stride writes the picture top row first,
    // since OpenGL returned the bottom row first.
    if (const char* dump = std::getenv("SD_UI_TEST_PNG"))  // a look at it by eye
      stbi_write_png(dump, W, H, 4, pixels.data() + (H - 1) * W * 4, -W * 4);
  }
  Rgba at(int x, int y) const {  // y from the top
    // Rows are stored bottom up, so y = 0 reads row 239 and y = 239 reads row 0.
    const uint8_t* p = &pixels[((H - 1 - y) * W + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Bounding box of pixels brighter than `threshold` inside a box.
  bool brightBox(int x0, int y0, int x1, int y1, int threshold, int box[4]) const {
    // Starts inside out, so the first bright pixel sets all four sides. With none, box[2] stays -1
    // and the result is false. Only green is tested; the box found includes its last column and
    // row, while x1 and y1 are exclusive.
    box[0] = box[1] = INT32_MAX;
    box[2] = box[3] = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (at(x, y).g > threshold) {
          box[0] = std::min(box[0], x);
          box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x);
          box[3] = std::max(box[3], y);
        }
    return box[2] >= 0;
  }
};

// Alpha is not compared. The default tolerance of 40 per channel still tells 0, 128 and 255 apart.
bool near(Rgba p, Rgba want, int tol = 40) {
  return std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
         std::abs(p.b - want.b) <= tol;
}

TEST_F(UiDraw, ShapesFillsAndIconsLandWhereTheyShould) {
  auto& bar = image("Bar", {20, 20}, {200, 40}, {1, 0, 0, 1});
  bar.fillMethod = FillMethod::Horizontal;
  // Half of 200 px ends the fill at x = 120, between the probes at 70 and 170.
  bar.fillAmount = 0.5f;
  image("Dot", {240, 20}, {60, 60}, {0, 1, 0, 1}).shape = ImageShape::Circle;
  // The centre is (60, 140), so (45, 160) lies in the bottom-left quadrant and (80, 120) in the
  // top-right one.
  auto& ring = image("Gauge", {20, 100}, {80, 80}, {1, 1, 0, 1});
  ring.fillMethod = FillMethod::Radial;
  ring.fillAmount = 0.25f;  // from the bottom, clockwise: the bottom-left quadrant
  image("Icon", {240, 100}, {60, 60}, {0, 0, 1, 1}).texture = "circle";
  // A rounded, half-transparent panel blends over the background.
  auto& panel = image("Panel", {120, 100}, {100, 80}, {1, 1, 1, 0.5f});
  panel.shape = ImageShape::Rounded;
  panel.cornerRadius = 20;
  // A button shows its disabled tint.
  image("Locked", {20, 200}, {60, 30}, {1, 1, 1, 1}).gameObject().addComponent<Button>()
      .interactable = false;
  render();

  // The widgets don't overlap, so a probe sees one widget over black: half white gives 128, a grey
  // of 200 at half alpha gives 100. Corner probes lie inside a widget's box but outside its shape:
  // (243, 23) is 38 px from the dot's centre, with a radius of 30.
  struct Probe {
    const char* what;
    int x, y;
    Rgba want;
  } probes[] = {
      {"filled half of the bar", 70, 40, {255, 0, 0, 255}},
      {"unfilled half of the bar", 170, 40, {0, 0, 0, 255}},
      {"centre of the dot", 270, 50, {0, 255, 0, 255}},
      {"corner of the dot's box", 243, 23, {0, 0, 0, 255}},
      {"filled quadrant of the gauge", 45, 160, {255, 255, 0, 255}},
      {"empty quadrant of the gauge", 80, 120, {0, 0, 0, 255}},
      {"icon centre", 270, 130, {0, 0, 255, 255}},
      {"icon's transparent corner", 242, 102, {0, 0, 0, 255}},
      {"panel middle, half white", 170, 140, {128, 128, 128, 255}},
      {"panel's rounded corner", 121, 101, {0, 0, 0, 255}},
      {"disabled tint: grey at half alpha", 50, 215, {100, 100, 100, 255}},
  };
  for (const auto& p : probes) {
    Rgba got = at(p.x, p.y);
    EXPECT_TRUE(near(got, p.want)) << p.what << ": got " << got.r << "," << got.g << "," << got.b;
  }
}

// At a scene change the icons the new scene's images never name (hidden ones
// included) go; one drawn again later is made again and looks the same.
TEST_F(UiDraw, TheLastScenesIconsGoAndComeBackTheSame) {
  image("Kept", {20, 20}, {60, 60}, {1, 1, 1, 1}).texture = "star";
  Image& hidden = image("Hidden", {120, 20}, {60, 60}, {1, 1, 1, 1});
  hidden.texture = "coin";
  Image& left = image("Left", {220, 20}, {60, 60}, {1, 1, 1, 1});
  left.texture = "heart";
  render();
  const std::vector<uint8_t> before = pixels;
  // One texture per icon name drawn: star, coin and heart.
  EXPECT_EQ(ui.iconCount(), 3u);

  // Both widgets become inactive, but "Hidden" still names its icon and "Left" no longer does.
  // Naming is what keeps a texture, so coin stays, heart goes and the count falls to 2.
  hidden.gameObject().setActive(false);
  left.gameObject().setActive(false);
  left.texture = "";  // the new scene names it nowhere
  ui.sceneChanged(te->world());
  EXPECT_EQ(ui.iconCount(), 2u);

  hidden.gameObject().setActive(true);
  left.gameObject().setActive(true);
  left.texture = "heart";  // set by code later
  render();
  EXPECT_EQ(ui.iconCount(), 3u);
  // Exact equality holds because the scene is back as it was: the heart made again must match the
  // first one byte for byte.
  EXPECT_EQ(pixels, before);
}

// The four shapes stand apart, so a pixel blended twice can only come from triangles of one shape
// overlapping each other.
TEST_F(UiDraw, TranslucentFillsCoverEachPixelOnceAndKeepTheirShape) {
  // Half-white over black: one layer shows 128; a pixel covered twice would show
  // about 191, one missed 0.
  const glm::vec4 half{1, 1, 1, 0.5f};
  auto& panel = image("Panel", {10, 10}, {140, 60}, half);
  panel.shape = ImageShape::Rounded;
  panel.cornerRadius = 20;
  image("Dot", {170, 10}, {100, 100}, half).shape = ImageShape::Circle;
  auto& gauge = image("Gauge", {10, 120}, {100, 100}, half);
  gauge.shape = ImageShape::Circle;
  gauge.fillMethod = FillMethod::Radial;
  gauge.fillAmount = 0.75f;  // from the bottom, clockwise: all but the bottom-right quadrant
  auto& level = image("Level", {170, 120}, {100, 100}, half);
  level.shape = ImageShape::Circle;
  level.fillMethod = FillMethod::Vertical;
  // 60 of 100 px, measured from the bottom, fills y 160 to 220. The probe at y 140 is 30 px from
  // the circle's centre, inside the shape, so only the fill level can leave it dark.
  level.fillAmount = 0.6f;
  render();
  int brightest = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) brightest = std::max(brightest, at(x, y).g);
  // One layer gives 128; 129 leaves a step for rounding.
  EXPECT_LE(brightest, 129) << "a pixel was covered twice";
  struct Probe {
    const char* what;
    int x, y, g;
  } probes[] = {
      {"panel", 80, 40, 128},          {"panel's corner", 11, 11, 0},
      {"dot", 220, 60, 128},           {"dot's box corner", 173, 13, 0},
      {"gauge, filled", 35, 145, 128}, {"gauge's empty quadrant", 85, 195, 0},
      {"level, filled", 220, 190, 128}, {"level, above the fill", 220, 140, 0},
  };
  for (const auto& p : probes) EXPECT_NEAR(at(p.x, p.y).g, p.g, 1) << p.what;
}

TEST_F(UiDraw, TextIsDrawnAlignedInItsBox) {
  struct Case {
    HAlign h;
    int y;
  } cases[] = {{HAlign::Left, 10}, {HAlign::Center, 80}, {HAlign::Right, 150}};
  // Three boxes of 280 by 60 px, one above the other, spanning x 20 to 300. Left text should start
  // near 20, right text end near 300 and centred text have its middle at 160.
  for (const auto& c : cases) {
    auto& t = element("T" + std::to_string(c.y), {20, static_cast<float>(c.y)}, {280, 60})
                  .addComponent<Text>();
    t.text = "Level: 1";
    t.fontSize = 28;
    t.hAlign = c.h;
    t.vAlign = VAlign::Middle;
    t.color = {0, 1, 0, 1};
  }
  render();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.h));
    // Filled by brightBox below; the ASSERT stops the test before the corners are used if no text
    // was found.
    int box[4];
    ASSERT_TRUE(brightBox(0, c.y, W, c.y + 60, 128, box));
    int width = box[2] - box[0];
    EXPECT_GT(width, 80);   // "Level: 1" at 28 px is about 110 px wide
    EXPECT_LT(width, 150);
    if (c.h == HAlign::Left) {
      EXPECT_NEAR(box[0], 20, 5);
    } else if (c.h == HAlign::Right) {
      EXPECT_NEAR(box[2], 300, 5);
    } else {
      EXPECT_NEAR((box[0] + box[2]) / 2, 160, 5);
    }
    EXPECT_NEAR((box[1] + box[3]) / 2, c.y + 30, 6);  // vertically centred
    // Glyph shapes in the text's own colour: the atlas's coverage is the alpha, so
    // nothing red or blue appears and the gaps between strokes stay dark.
    int lit = 0, dark = 0;
    for (int y = box[1]; y <= box[3]; ++y)
      for (int x = box[0]; x <= box[2]; ++x) {
        Rgba p = at(x, y);
        EXPECT_LE(std::max(p.r, p.b), 8) << "at " << x << "," << y;
        (p.g > 128 ? lit : dark) += p.g > 128 || p.g < 16 ? 1 : 0;
      }
    EXPECT_GT(lit, 150);
    // More gap than stroke rules out glyphs drawn as solid boxes.
    EXPECT_GT(dark, lit);
  }
}

TEST_F(UiDraw, NamedTexturesComeFromTheTextureSourceAndRenderTargetsReadUpright) {
  // A 1x2 render target: bottom-up rows, so row 0 (green) is its bottom.
  const uint8_t texels[] = {0, 255, 0, 255, 255, 0, 0, 255};
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Nearest filtering keeps the two texels as flat halves. The default minifying filter would also
  // want mipmaps, which this texture lacks.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The lookup captures `tex` by reference and the source outlives this test, so it is cleared
  // again after render(), before the texture is deleted.
  TextureSource::get().setLookup([&](const std::string& name) -> std::optional<UiTexture> {
    if (name == "minimap") return UiTexture{tex, 1, 2, true};
    return std::nullopt;
  });
  image("Map", {20, 20}, {100, 100}, {1, 1, 1, 1}).texture = "minimap";
  // Same height as "Map" and beside it, so one pair of rows checks both ways of drawing: y 40 is
  // in the upper half of 20 to 120, y 100 in the lower.
  te->service<UiSystem>().drawTexture({{200, 20}, {300, 120}}, "minimap");
  image("Unknown", {20, 150}, {50, 50}, {0, 0, 1, 1}).texture = "no-such-texture";
  render();
  TextureSource::get().setLookup(nullptr);
  glDeleteTextures(1, &tex);

  for (int x : {70, 250}) {
    EXPECT_TRUE(near(at(x, 40), {255, 0, 0, 255})) << "top at x " << x;
    EXPECT_TRUE(near(at(x, 100), {0, 255, 0, 255})) << "bottom at x " << x;
  }
  EXPECT_TRUE(near(at(45, 175), {0, 0, 255, 255}));  // plain colour instead
  EXPECT_TRUE(te.logged("UI texture 'no-such-texture' is unknown; drawn plain"));
}

TEST(UiIcons, BuiltinIconsHaveTheirShape) {
  // Points are given relative to the icon's centre. Some pairs also catch an upside-down icon: the
  // wheel is open at v -0.5 but covered at 0.5.
  struct Case {
    const char* name;
    float u, v;  // -1..1, v down
    bool covered;
  } cases[] = {
      {"circle", 0, 0, true},     {"circle", 0.98f, 0.98f, false}, {"ring", 0, 0, false},
      {"ring", 0.8f, 0, true},    {"wheel", 0, 0, true},           {"wheel", 0, -0.5f, false},
      {"wheel", 0, 0.5f, true},   {"arrow", 0.7f, 0, true},        {"arrow", -0.7f, 0.5f, false},
      {"pause", 0, 0, false},     {"pause", 0.33f, 0, true},       {"star", 0, 0, true},
      {"star", 0.9f, 0.9f, false}, {"heart", 0, 0.2f, true},       {"heart", 0, -0.9f, false},
      {"pedal", 0.5f, 0, true},   {"coin", 0, 0, true},            {"coin", 0.735f, 0, false},
  };
  const int n = 64;
  for (const auto& c : cases) {
    auto px = rasterizeIcon(c.name, n);
    // Four bytes per pixel; stops here on a wrong size, before the buffer is indexed.
    ASSERT_EQ(px.size(), size_t(n * n * 4)) << c.name;
    // Maps -1..1 to 0..63: u = 0 gives column 32 and 0.98 gives 63. The clamp matters at exactly
    // 1, which would give 64.
    int x = std::clamp(static_cast<int>((c.u + 1) / 2 * n), 0, n - 1);
    int y = std::clamp(static_cast<int>((c.v + 1) / 2 * n), 0, n - 1);
    int alpha = px[(y * n + x) * 4 + 3];
    EXPECT_EQ(alpha > 128, c.covered) << c.name << " at " << c.u << "," << c.v;
  }
  EXPECT_TRUE(rasterizeIcon("no-such-icon", n).empty());
  // The table above probes nine of these names; a change to the built-in set has to change this
  // count too.
  EXPECT_EQ(builtinIconNames().size(), 11u);
}

}  // namespace
}  // namespace sd
