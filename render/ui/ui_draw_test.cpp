// The UI's own drawing against ImGui's OpenGL 3 backend: the same draw lists
// must give the same pixels, colour and alpha, whichever way each run is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "render/gl.h"
#include "render/ui/ui_draw.h"

namespace sd {
namespace {

// The window, ImGui's display and the offscreen target share this size, so one ImGui unit is one
// pixel and a point in a draw call can be looked up directly in the picture.
constexpr int W = 320, H = 240;

// Holds a hidden GL 3.3 core window, an ImGui context and an offscreen RGBA8 target that both
// renderers draw into. A test records shapes between ImGui::NewFrame() and ImGui::Render(), then
// may take several pictures of that one frame, as its draw data stays valid until the next
// NewFrame().
struct UiDrawSame : ::testing::Test {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* ctx = nullptr;
  GLuint fbo = 0, color = 0, icon = 0;

  void SetUp() override {
    // Must come before SDL_Init, which reads it; the final 0 keeps a driver already chosen in the
    // environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    window = SDL_CreateWindow("ui", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gl = SDL_GL_CreateContext(window);
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window, gl);
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // No platform backend runs here to fill this in, and ImGui lays its frame out from it.
    io.DisplaySize = ImVec2(W, H);
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    ImGui_ImplOpenGL3_NewFrame();  // makes the atlas texture
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    // A 2x2 icon with a see-through texel, filtered.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    glGenTextures(1, &icon);
    glBindTexture(GL_TEXTURE_2D, icon);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // Only level 0 exists, and the default minifying filter wants mipmaps: without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    // GoogleTest runs this even after a failed assertion in SetUp, so handles may still be null or
    // zero. GL objects go first, while their context lives.
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (icon) glDeleteTextures(1, &icon);
    if (ctx) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui::DestroyContext(ctx);
    }
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Clears to a half-transparent colour (so the alpha blend shows), draws, reads back.
  template <typename Draw>
  std::vector<uint8_t> picture(Draw&& draw) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, W, H);
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    // glClear obeys the scissor test, so clearing the whole target relies on the drawing before it
    // having put that state back.
    glClear(GL_COLOR_BUFFER_BIT);
    draw(ImGui::GetDrawData());
    std::vector<uint8_t> px(W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  std::vector<uint8_t> ours(UiDrawer& d) {
    return picture([&](ImDrawData* dd) { d.render(*dd); });
  }
  std::vector<uint8_t> imguis() {
    return picture([](ImDrawData* dd) { ImGui_ImplOpenGL3_RenderDrawData(dd); });
  }
  static const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) {  // y from the top
    // glReadPixels returns the bottom row first, hence the flip: y = 70 is row 240 - 1 - 70 = 169.
    return &px[((H - 1 - y) * W + x) * 4];
  }
};

TEST_F(UiDrawSame, EveryKindOfRunShowsWhatImGuiShowsInOrder) {
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const ImTextureID iconId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(icon));
  // Rounded fills get an anti-aliased fringe that fades to transparent, so this one shape yields
  // both opaque and blended triangles.
  dl->AddRectFilled({10, 10}, {200, 120}, IM_COL32(30, 60, 200, 255), 12);   // opaque, rounded
  dl->AddRectFilled({40, 30}, {260, 100}, IM_COL32(250, 250, 250, 140), 8);  // translucent over it
  dl->AddText(nullptr, 26, {50, 40}, IM_COL32(255, 220, 0, 255), "Level: 1");
  dl->AddImage(iconId, {150, 60}, {230, 140}, {0, 0}, {1, 1}, IM_COL32(255, 255, 255, 200));
  // Same kind as the first fill, but the text lies between them: moved up to join that run, it
  // would end up under the text.
  dl->AddRectFilled({60, 50}, {140, 90}, IM_COL32(200, 10, 10, 255));  // opaque, over the text
  dl->PrimReserve(6, 4);  // wholly transparent (AddRectFilled would leave it out itself)
  dl->PrimRect({20, 20}, {300, 200}, IM_COL32(255, 0, 255, 0));
  dl->AddRectFilled({5, 150}, {9, 154}, IM_COL32(0, 255, 0, 255));     // opaque but tiny
  dl->AddLine({20, 220}, {300, 160}, IM_COL32(255, 255, 255, 255), 3);
  dl->PushClipRect({100, 130}, {180, 200});
  dl->AddRectFilled({80, 120}, {240, 230}, IM_COL32(0, 200, 120, 255));  // clipped
  // Spans x 140 to 200 and y 160 to 220, so the clip's right edge (180) and bottom edge (200) both
  // cut it.
  dl->AddCircleFilled({170, 190}, 30, IM_COL32(90, 0, 160, 180));
  dl->PopClipRect();
  // A second draw list, so indices must be offset past the first list's vertices.
  ImGui::GetForegroundDrawList()->AddRectFilled({250, 150}, {310, 230}, IM_COL32(255, 128, 0, 255), 6);
  ImGui::Render();

  UiDrawer drawer;
  std::string error;
  ASSERT_TRUE(drawer.init(&error)) << error;
  const ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  drawer.setAtlas(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fonts->TexID)), fonts->TexUvWhitePixel.x,
                  fonts->TexUvWhitePixel.y);
  const std::vector<uint8_t> mine = ours(drawer);
  // Copied, not held by reference: the partial render below replaces the drawer's stats.
  const UiDrawStats s = drawer.stats();
  const std::vector<uint8_t> theirs = imguis();

  // A redraw of the last widgets alone (as a partial redraw of the kept UI does):
  // the same vertices, the indices of the last command only.
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  ImDrawList part(ImGui::GetDrawListSharedData());
  part.VtxBuffer = bg->VtxBuffer;
  ImDrawCmd last = bg->CmdBuffer[0];
  // Finds the last command that draws something, here the clipped fill and circle.
  for (const ImDrawCmd& c : bg->CmdBuffer)
    if (c.ElemCount > 0) last = c;
  part.IdxBuffer.resize(static_cast<int>(last.ElemCount));
  std::copy(bg->IdxBuffer.Data + last.IdxOffset, bg->IdxBuffer.Data + last.IdxOffset + last.ElemCount,
            part.IdxBuffer.Data);
  // The copied indices now start at 0, but their values still point into the full vertex buffer,
  // so VtxOffset stays as it was.
  last.IdxOffset = 0;
  part.CmdBuffer.push_back(last);
  ImDrawData one = *ImGui::GetDrawData();
  ImDrawList* lists[1] = {&part};
  one.CmdLists = lists;
  one.CmdListsCount = 1;
  const auto partly = [&](auto&& draw) { return picture([&](ImDrawData*) { draw(&one); }); };
  const std::vector<uint8_t> minePart = partly([&](ImDrawData* dd) { drawer.render(*dd); });
  const std::vector<uint8_t> theirsPart = partly([](ImDrawData* dd) { ImGui_ImplOpenGL3_RenderDrawData(dd); });
  // The drawer's destructor releases nothing, so this has to happen before TearDown deletes the
  // context.
  drawer.destroy();
  EXPECT_EQ(minePart, theirsPart) << "a redraw of the last widgets";
  // Guards against a partial picture that merely repeats the full one.
  EXPECT_NE(minePart, mine);

  // Every way of drawing was used: unblended, plain blended, textured, left out.
  EXPECT_GT(s.opaque, 0);
  EXPECT_GT(s.plain, 0);
  EXPECT_GT(s.textured, 0);
  EXPECT_GT(s.skipped, 0);
  int differ = 0;
  // Counted so that a failure prints one number, not two buffers of 307200 bytes.
  for (size_t i = 0; i < mine.size(); ++i) differ += mine[i] != theirs[i];
  EXPECT_EQ(differ, 0) << "bytes that differ from ImGui's own drawing";
  // The red fill drawn after the text covers it; the transparent fill changed nothing.
  const uint8_t* red = at(mine, 100, 70);
  EXPECT_EQ(red[0], 200);
  EXPECT_EQ(red[1], 10);
  EXPECT_EQ(red[3], 255);
  // Only the transparent fill reaches this point, so the clear colour remains: 0.2 * 255 = 51 and
  // 0.5 * 255 rounds to 128.
  const uint8_t* clear = at(mine, 290, 30);
  EXPECT_EQ(clear[0], 51);
  EXPECT_EQ(clear[3], 128);
  // Outside its clip rectangle the clipped fill left the background.
  EXPECT_EQ(at(mine, 90, 125)[1], at(theirs, 90, 125)[1]);
  // The point is inside the fill (from 80, 120) but outside the clip (from 100, 130); green 200
  // would mean the clip was ignored.
  EXPECT_NE(at(mine, 90, 125)[1], 200);
}

TEST_F(UiDrawSame, PutsBackTheStateItFound) {
  ImGui::NewFrame();
  ImGui::GetBackgroundDrawList()->AddRectFilled({10, 10}, {200, 200}, IM_COL32(30, 60, 200, 255));
  ImGui::Render();
  UiDrawer drawer;
  ASSERT_TRUE(drawer.init(nullptr));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // Depth test, culling, blending and scissor are each set opposite to what render() draws with,
  // so one left unrestored shows up below.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBlendFunc(GL_ONE, GL_ONE);
  glViewport(3, 4, 50, 60);
  drawer.render(*ImGui::GetDrawData());
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  GLint src = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &src);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 60);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  drawer.destroy();
}

}  // namespace
}  // namespace sd
