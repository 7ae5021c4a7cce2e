#include "render/ui/ui_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <thread>
#include <unordered_set>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/image_geometry.h"
#include "engine/ui/ui_system.h"
#include "render/gl.h"
#include "render/mip_chain.h"
#include "render/ui/icons.h"
#include "render/ui/ui_draw.h"
#include "render/ui/texture_source.h"

namespace sd {

namespace {

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"};
// Baked sizes in pixels: a label is drawn from the smallest one at least as big
// as it needs (within 5%), so glyphs are only ever shrunk a little.
const float kFontSizes[] = {13, 18, 24, 32, 44, 60, 84};
constexpr int kIconSize = 256;

// Latin-1 plus the typographic marks, arrows and symbols game text uses.
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201E, 0x2022, 0x2022,
                                0x2026, 0x2026, 0x20AC, 0x20AC, 0x2190, 0x2193, 0x2605, 0x2606,
                                0x2713, 0x2717, 0};

struct FontSet {
  std::vector<ImFont*> fonts;  // ascending size
  ImFont* pick(float px) const {
    for (ImFont* f : fonts)
      if (f->FontSize >= px * 0.95f) return f;
    return fonts.empty() ? nullptr : fonts.back();
  }
};

std::vector<char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ImVec2 toIm(glm::vec2 v) { return {v.x, v.y}; }
ImU32 toCol(glm::vec4 c) {
  c = glm::clamp(c, glm::vec4(0), glm::vec4(1));
  return IM_COL32(static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                  static_cast<int>(c.b * 255 + 0.5f), static_cast<int>(c.a * 255 + 0.5f));
}

// The triangles of a convex polygon as a strip across its shorter side, corner
// indices three a triangle. A fan from one corner (what ImGui draws) puts long,
// thin triangles across the whole shape: the rasteriser shades the blocks along
// each inner edge once for each side, and thin slivers in a translucent circle
// could show as a darker line where they met. Short edges across the narrow
// side cost little, and every pixel is covered once.
void stripTriangles(const std::vector<ImVec2>& pts, std::vector<int>& out) {
  const int n = static_cast<int>(pts.size());
  out.clear();
  if (n < 3) return;
  ImVec2 lo = pts[0], hi = pts[0];
  for (const ImVec2& p : pts) {
    lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
    hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
  }
  const bool alongX = hi.x - lo.x >= hi.y - lo.y;
  const auto along = [&](int i) { return alongX ? pts[i].x : pts[i].y; };
  int start = 0;
  for (int i = 1; i < n; ++i)
    if (along(i) < along(start)) start = i;
  const auto next = [n](int i) { return i + 1 == n ? 0 : i + 1; };
  const auto prev = [n](int i) { return i == 0 ? n - 1 : i - 1; };
  int a = next(start), b = prev(start);
  out.insert(out.end(), {start, a, b});
  while (next(a) != b) {
    if (along(next(a)) <= along(prev(b))) {
      out.insert(out.end(), {a, b, next(a)});
      a = next(a);
    } else {
      out.insert(out.end(), {a, b, prev(b)});
      b = prev(b);
    }
  }
}

// AddConvexPolyFilled fills a polygon as a fan from its first corner (its anti-
// aliased edge comes after): the same corners as a strip instead (see above).
void restripe(ImDrawList* dl, int idx0, const std::vector<ImVec2>& pts) {
  const int n = static_cast<int>(pts.size());
  const int fan = 3 * (n - 2);
  if (n < 4 || dl->IdxBuffer.Size < idx0 + fan) return;
  ImDrawIdx* idx = dl->IdxBuffer.Data + idx0;
  // The corners' vertices, read back from the fan: (c0, c1, c2), (c0, c2, c3), ...
  std::vector<ImDrawIdx> corner(n);
  corner[0] = idx[0];
  for (int t = 0; t < n - 2; ++t) {
    if (idx[3 * t] != corner[0] || (t > 0 && idx[3 * t + 1] != idx[3 * t - 1])) return;  // not a fan
    corner[t + 1] = idx[3 * t + 1];
    corner[t + 2] = idx[3 * t + 2];
  }
  std::vector<int> tris;
  stripTriangles(pts, tris);
  for (int i = 0; i < fan; ++i) idx[i] = corner[tris[i]];
}

}  // namespace

struct UiRenderer::Impl {
  SDL_Window* window = nullptr;
  ImGuiContext* ctx = nullptr;
  bool sdlBackend = false, inFrame = false;
  UiDrawer drawer;
  FontSet regular, bold;
  GLuint fontTexture = 0;
  std::vector<std::vector<char>> faces;  // the font files, until the atlas is baked
  std::thread bake;                      // baking the atlas, from init to the first upload
  std::unordered_map<std::string, GLuint> icons;
  std::unordered_set<std::string> warned;
  std::unordered_set<std::string> notIcons;  // names uploadIconAhead() found no icon for
  std::vector<std::string> overlay;
  std::vector<UiSpan> spans;
  float cover[4] = {0, 0, 0, 0};  // of the image being drawn (see UiSpan)
  float coverAlpha = 0;
  float k = 1;                    // engine screen pixels to ImGui display units

  void loadFonts();
  void uploadFonts();
  std::optional<GLuint> icon(const std::string& name);
  std::optional<UiTexture> texture(const std::string& name);
  // `convex` false: star-shaped around its first corner (a radial fill), fanned from there.
  void drawPolygon(ImDrawList* dl, const std::vector<glm::vec2>& localPts, const UiRect& uvRect,
                   const glm::mat3& toScreen, ImU32 col, const std::optional<UiTexture>& tex,
                   bool convex = true);
  void drawImage(ImDrawList* dl, const Image& img, const UiNode& n, glm::vec4 tint);
  void drawText(ImDrawList* dl, const Text& t, const UiNode& n);
  void drawOverlay();
};

void UiRenderer::Impl::loadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  std::string dir;
  for (const char* d : kFontDirs)
    if (std::filesystem::exists(std::string(d) + "/DejaVuSans.ttf")) dir = d;
  if (dir.empty()) {
    logError("UI font DejaVuSans.ttf not found (package fonts-dejavu-core); using ImGui's own");
    ImFont* f = io.Fonts->AddFontDefault();
    regular.fonts = bold.fonts = {f};
    return;
  }
  // Each face is read once and shared by its sizes; the files are let go once the
  // atlas is baked. The atlas copies data it is told it does not own (a copy of the
  // file per size), so each size is added as owned and then marked as ours, which
  // only tells the atlas not to free it.
  for (int b = 0; b < 2; ++b) {
    std::string file = dir + (b ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    std::vector<char> data = readFile(file);
    if (data.empty()) break;  // no bold face: the regular one stands in
    faces.push_back(std::move(data));
    for (float px : kFontSizes) {
      ImFontConfig cfg;
      cfg.OversampleH = px < 30 ? 2 : 1;  // big glyphs need no sub-pixel oversampling
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      ImFont* f = io.Fonts->AddFontFromMemoryTTF(faces.back().data(), static_cast<int>(faces.back().size()), px,
                                                 &cfg, kGlyphRanges);
      if (!io.Fonts->ConfigData.empty()) io.Fonts->ConfigData.back().FontDataOwnedByAtlas = false;
      if (f) (b ? bold : regular).fonts.push_back(f);
    }
  }
  if (regular.fonts.empty()) regular.fonts = {io.Fonts->AddFontDefault()};
  if (bold.fonts.empty()) bold = regular;
  io.FontDefault = regular.pick(18);
  // Rows only as tall as the glyphs need, not rounded up to a power of two.
  io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
}

// The atlas is coverage only: one byte a texel, read as white with that alpha,
// which is what ImGui's own four-byte upload holds, at a quarter of the memory.
void UiRenderer::Impl::uploadFonts() {
  if (bake.joinable()) bake.join();
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  io.Fonts->ClearInputData();
  faces.clear();
  glGenTextures(1, &fontTexture);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture)));
  drawer.setAtlas(fontTexture, io.Fonts->TexUvWhitePixel.x, io.Fonts->TexUvWhitePixel.y);
  io.Fonts->ClearTexData();  // the texture holds it now
}

// Icons are rasterised on first use: a scene shows only a few of them.
std::optional<GLuint> UiRenderer::Impl::icon(const std::string& name) {
  if (auto it = icons.find(name); it != icons.end()) return it->second;
  std::vector<uint8_t> px = rasterizeIcon(name, kIconSize);
  if (px.empty()) return std::nullopt;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The levels made here, as the driver would make them: its own mipmaps cost the
  // first icon of a run tens of milliseconds of compiling (the first frame of every
  // scene waited on it).
  const MipChain chain(kIconSize, kIconSize, px.data(), MipChain::Filter::AsDriver);
  for (size_t i = 0; i < chain.levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, chain.sizes[i].x, chain.sizes[i].y, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, chain.levels[i].data());
  // One mip level a pixel, not two blended: half the texture reads, and at the
  // sizes icons are shown (40-120 px) no difference shows but a level or two on edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  icons[name] = tex;
  return tex;
}

std::optional<UiTexture> UiRenderer::Impl::texture(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (auto t = TextureSource::get().find(name)) return t;
  if (auto id = icon(name)) return UiTexture{*id, kIconSize, kIconSize, false};
  if (warned.insert(name).second) logError("UI texture '" + name + "' is unknown; drawn plain");
  return std::nullopt;
}

void UiRenderer::Impl::drawPolygon(ImDrawList* dl, const std::vector<glm::vec2>& localPts,
                                   const UiRect& uvRect, const glm::mat3& toScreen, ImU32 col,
                                   const std::optional<UiTexture>& tex, bool convex) {
  int n = static_cast<int>(localPts.size());
  if (n < 3) return;
  std::vector<ImVec2> pts(n);
  for (int i = 0; i < n; ++i) {
    glm::vec3 p = toScreen * glm::vec3(localPts[i], 1.0f);
    pts[i] = toIm(glm::vec2(p) * k);
  }
  if (!tex) {
    const int idx0 = dl->IdxBuffer.Size;
    dl->AddConvexPolyFilled(pts.data(), n, col);
    if (convex) restripe(dl, idx0, pts);
    return;
  }
  glm::vec2 size = glm::max(uvRect.size(), glm::vec2(1e-6f));
  dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->glTexture)));
  dl->PrimReserve((n - 2) * 3, n);
  ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) {
    glm::vec2 uv = (localPts[i] - uvRect.min) / size;
    if (tex->flipV) uv.y = 1 - uv.y;
    dl->PrimWriteVtx(pts[i], toIm(uv), col);
  }
  std::vector<int> tris;
  if (convex) stripTriangles(pts, tris);
  for (int i = 1; tris.empty() && i + 1 < n; ++i) tris.insert(tris.end(), {0, i, i + 1});  // a fan
  for (int v : tris) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + v));
  dl->PopTextureID();
}

void UiRenderer::Impl::drawImage(ImDrawList* dl, const Image& img, const UiNode& n,
                                 glm::vec4 tint) {
  glm::vec4 c = img.color * tint;
  if (c.a <= 0.002f) return;
  std::optional<UiTexture> tex = texture(img.texture);
  UiRect r = n.local;
  if (img.preserveAspect && tex && tex->width > 0 && tex->height > 0)
    r = fitAspect(r, static_cast<float>(tex->width) / static_cast<float>(tex->height));
  // Curves get finer as they get bigger on screen.
  float pxScale = glm::length(glm::vec2(n.toScreen[0])) * k;
  float radiusPx = (img.shape == ImageShape::Circle ? std::min(r.width(), r.height()) * 0.5f
                                                    : img.cornerRadius) * pxScale;
  int segments = std::clamp(static_cast<int>(radiusPx / 3), 3, 32);
  auto poly = fillPolygon(img.shape, r, img.cornerRadius, img.fillMethod, img.fillOrigin,
                          img.fillClockwise, img.fillAmount, segments);
  const bool convex = img.fillMethod != FillMethod::Radial || img.fillAmount >= 1.0f;
  drawPolygon(dl, poly, r, n.toScreen, toCol(c), tex, convex);
  // A plain, unrotated fill that lets at most half through dims (or hides) the
  // rectangle inside its rounded corners.
  const bool whole = img.fillMethod == FillMethod::None || img.fillAmount >= 1.0f;
  if (!tex && c.a >= 0.5f && whole && img.shape != ImageShape::Circle && n.toScreen[0][1] == 0 &&
      n.toScreen[1][0] == 0) {
    const glm::vec2 a = glm::vec2(n.toScreen * glm::vec3(r.min, 1.0f)) * k;
    const glm::vec2 b = glm::vec2(n.toScreen * glm::vec3(r.max, 1.0f)) * k;
    const float inset = img.shape == ImageShape::Rounded ? radiusPx : 0.0f;
    cover[0] = std::min(a.x, b.x) + inset;
    cover[1] = std::min(a.y, b.y) + inset;
    cover[2] = std::max(a.x, b.x) - inset;
    cover[3] = std::max(a.y, b.y) - inset;
    coverAlpha = c.a;
  }
}

void UiRenderer::Impl::drawText(ImDrawList* dl, const Text& t, const UiNode& n) {
  if (t.text.empty() || t.color.a <= 0.002f) return;
  float scale = glm::length(glm::vec2(n.toScreen[0])) * k;
  float px = t.fontSize * scale;
  if (px < 1) return;
  ImFont* font = (t.bold ? bold : regular).pick(px);
  if (!font) return;
  glm::vec2 lo(FLT_MAX), hi(-FLT_MAX);
  for (glm::vec2 c : {n.local.min, glm::vec2(n.local.max.x, n.local.min.y), n.local.max,
                      glm::vec2(n.local.min.x, n.local.max.y)}) {
    glm::vec2 p = glm::vec2(n.toScreen * glm::vec3(c, 1.0f)) * k;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  float width = hi.x - lo.x;
  // Lines: explicit breaks, then word wrap at the box width.
  struct Line {
    const char *b, *e;
  };
  std::vector<Line> lines;
  const char* s = t.text.c_str();
  const char* end = s + t.text.size();
  float fontScale = px / font->FontSize;
  while (s <= end) {
    const char* nl = std::find(s, end, '\n');
    const char* p = s;
    while (true) {
      const char* brk = nl;
      if (t.wrap && width > 0 && p < nl) {
        brk = font->CalcWordWrapPositionA(fontScale, p, nl, width);
        if (brk == p) brk = nl;  // a word wider than the box: keep it whole
      }
      const char* e = brk;
      while (e > p && (e[-1] == ' ' || e[-1] == '\r')) --e;
      lines.push_back({p, e});
      if (brk >= nl) break;
      p = brk;
      while (p < nl && *p == ' ') ++p;
      if (p >= nl) break;
    }
    if (nl == end) break;
    s = nl + 1;
  }
  float lineH = px;
  float total = lineH * static_cast<float>(lines.size());
  float y = t.vAlign == VAlign::Top      ? lo.y
            : t.vAlign == VAlign::Bottom ? hi.y - total
                                         : (lo.y + hi.y - total) * 0.5f;
  float d = std::max(1.0f, std::round(px / 18));
  ImU32 col = toCol(t.color);
  ImU32 shadow = toCol({0, 0, 0, t.color.a * 0.55f});
  ImU32 outline = toCol({0, 0, 0, t.color.a * 0.85f});
  for (const Line& l : lines) {
    float w = font->CalcTextSizeA(px, FLT_MAX, 0, l.b, l.e).x;
    float x = t.hAlign == HAlign::Left    ? lo.x
              : t.hAlign == HAlign::Right ? hi.x - w
                                          : (lo.x + hi.x - w) * 0.5f;
    ImVec2 pos(std::round(x), std::round(y));
    if (t.outline) {
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (dx || dy)
            dl->AddText(font, px, ImVec2(pos.x + dx * d, pos.y + dy * d), outline, l.b, l.e);
    } else if (t.shadow) {
      dl->AddText(font, px, ImVec2(pos.x + d, pos.y + d), shadow, l.b, l.e);
    }
    dl->AddText(font, px, pos, col, l.b, l.e);
    y += lineH;
  }
}

void UiRenderer::Impl::drawOverlay() {
  if (overlay.empty()) return;
  std::string text;
  for (auto& s : overlay) text += (text.empty() ? "" : "\n") + s;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  ImFont* font = regular.pick(16);
  if (!font) return;
  float px = 16;
  ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, text.c_str());
  ImVec2 at(10, 10);
  dl->AddRectFilled(ImVec2(at.x - 6, at.y - 4), ImVec2(at.x + size.x + 6, at.y + size.y + 4),
                    IM_COL32(0, 0, 0, 160), 4);
  dl->AddText(font, px, at, IM_COL32(255, 255, 255, 240), text.c_str());
}

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
UiRenderer::~UiRenderer() { shutdown(); }

bool UiRenderer::initialized() const { return impl_->ctx != nullptr; }
const std::vector<UiSpan>& UiRenderer::spans() const { return impl_->spans; }

bool UiRenderer::init(SDL_Window* window, void* glContext) {
  shutdown();
  Impl& m = *impl_;
  m.window = window;
  IMGUI_CHECKVERSION();
  m.ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(m.ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  m.loadFonts();
  m.sdlBackend = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  std::string error;
  if (!m.sdlBackend || !m.drawer.init(&error)) {
    logError("UI renderer: " + (m.sdlBackend ? error : std::string("the ImGui SDL2 backend failed to start")));
    shutdown();
    return false;
  }
  installUiDrawer(&m.drawer);
  // Glyph rasterising takes tens of milliseconds: it runs while the game loads its
  // scene, and the atlas is uploaded by finishFonts() or the first frame.
  m.bake = std::thread([atlas = io.Fonts] { atlas->Build(); });
  return true;
}

void UiRenderer::finishFonts() {
  Impl& m = *impl_;
  if (!m.ctx || m.fontTexture) return;
  ImGui::SetCurrentContext(m.ctx);
  m.uploadFonts();
}

void UiRenderer::warmUp(Engine& engine, const std::vector<uint32_t>& over, const std::vector<uint32_t>& cleared) {
  Impl& m = *impl_;
  if (!m.ctx) return;
  ImGui::SetCurrentContext(m.ctx);
  if (!m.fontTexture) m.uploadFonts();
  std::vector<uint64_t> textures = {m.fontTexture};
  const auto add = [&](uint64_t id) {
    if (std::find(textures.begin(), textures.end(), id) == textures.end()) textures.push_back(id);
  };
  // Looked up as a frame would, but quietly: an unknown name is reported when shown.
  bool anIcon = !m.icons.empty();
  const auto look = [&](const std::string& name) {
    if (name.empty()) return;
    if (const std::optional<UiTexture> t = TextureSource::get().find(name)) {
      add(t->glTexture);
    } else if (!anIcon && m.icon(name)) {
      anIcon = true;
    }
  };
  for (const Image* img : engine.world().findAll<Image>(true)) look(img->texture);
  // What cameras draw into (a minimap) is shown by the UI too.
  for (const Camera* c : engine.world().findAll<Camera>(true)) look(c->targetTexture);
  for (const auto& [name, tex] : m.icons) add(tex);
  m.drawer.warmUp(over, cleared, textures);
}

bool UiRenderer::uploadIconAhead(Engine& engine) {
  Impl& m = *impl_;
  if (!m.ctx) return false;
  for (const Image* img : engine.world().findAll<Image>(true)) {
    const std::string& name = img->texture;
    if (name.empty() || m.icons.count(name) || m.notIcons.count(name) || TextureSource::get().find(name)) continue;
    if (m.icon(name)) return true;
    m.notIcons.insert(name);  // drawn plain (and reported) when shown
  }
  return false;
}

void UiRenderer::processEvent(const SDL_Event& event) {
  if (!impl_->ctx) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void UiRenderer::newFrame(Engine& engine) {
  Impl& m = *impl_;
  if (!m.ctx) return;
  ImGui::SetCurrentContext(m.ctx);
  if (m.inFrame) ImGui::EndFrame();  // the last frame was never drawn
  if (!m.fontTexture) m.uploadFonts();
  ImGui_ImplSDL2_NewFrame();
  // The engine's pointer is the truth (synthetic events under the offscreen
  // driver never reach the backend, and scripts drive the pointer directly).
  ImGuiIO& io = ImGui::GetIO();
  const Input& in = engine.input();
  float k = engine.screenWidth() > 0 ? io.DisplaySize.x / static_cast<float>(engine.screenWidth()) : 1;
  io.MousePos = ImVec2(in.pointer().x * k, in.pointer().y * k);
  io.MouseDown[0] = in.pointerHeld();
  ImGui::NewFrame();
  m.inFrame = true;
}

void UiRenderer::sceneChanged(World& world) {
  Impl& m = *impl_;
  std::unordered_set<std::string> named;
  for (const Image* img : world.findAll<Image>(true)) named.insert(img->texture);
  for (auto it = m.icons.begin(); it != m.icons.end();) {
    if (named.count(it->first)) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second);
    it = m.icons.erase(it);
  }
}

size_t UiRenderer::iconCount() const { return impl_->icons.size(); }

void UiRenderer::drawOverlayText(const std::string& text) { impl_->overlay.push_back(text); }

void UiRenderer::draw(Engine& engine) {
  if (build(engine)) renderUiDrawData(ImGui::GetDrawData());
}

bool UiRenderer::build(Engine& engine) {
  Impl& m = *impl_;
  if (!m.ctx || !m.inFrame) {
    m.overlay.clear();
    return false;
  }
  ImGui::SetCurrentContext(m.ctx);
  ImGuiIO& io = ImGui::GetIO();
  glm::vec2 screen(engine.screenWidth(), engine.screenHeight());
  m.k = screen.x > 0 ? io.DisplaySize.x / screen.x : 1.0f;
  UiSystem& ui = engine.service<UiSystem>();
  UiLayout layout = ui.buildLayout(screen);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  m.spans.clear();
  auto span = [&](uint64_t key, auto&& drawIt) {
    UiSpan s{key, dl->VtxBuffer.Size, 0, dl->IdxBuffer.Size, 0};
    std::fill(std::begin(m.cover), std::end(m.cover), 0.0f);
    m.coverAlpha = 0;
    drawIt();
    s.vtx1 = dl->VtxBuffer.Size;
    s.idx1 = dl->IdxBuffer.Size;
    std::copy(std::begin(m.cover), std::end(m.cover), std::begin(s.cover));
    s.coverAlpha = m.coverAlpha;
    m.spans.push_back(s);
  };
  for (const UiNode& n : layout.nodes)
    for (auto& c : n.object->components()) {
      if (!c->isActiveAndEnabled()) continue;
      const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c.get()));
      if (auto* img = dynamic_cast<const Image*>(c.get()))
        span(key, [&] { m.drawImage(dl, *img, n, layout.tintOf(*img)); });
      else if (auto* text = dynamic_cast<const Text*>(c.get()))
        span(key, [&] { m.drawText(dl, *text, n); });
    }
  uint64_t immediate = 0;
  for (const ImmediateTexture& t : ui.immediateTextures()) {
    std::optional<UiTexture> tex = m.texture(t.texture);
    if (tex && t.flipV) tex->flipV = !tex->flipV;
    std::vector<glm::vec2> quad = {t.screenRect.min, {t.screenRect.max.x, t.screenRect.min.y},
                                   t.screenRect.max, {t.screenRect.min.x, t.screenRect.max.y}};
    // Odd keys: a component's address is even.
    span(2 * ++immediate + 1, [&] { m.drawPolygon(dl, quad, t.screenRect, glm::mat3(1.0f), toCol(t.color), tex); });
  }
  m.drawOverlay();
  m.overlay.clear();
  ImGui::Render();
  m.inFrame = false;
  return true;
}

void UiRenderer::shutdown() {
  Impl& m = *impl_;
  if (m.bake.joinable()) m.bake.join();
  if (!m.ctx) return;
  ImGui::SetCurrentContext(m.ctx);
  if (m.inFrame) ImGui::EndFrame();
  m.inFrame = false;
  for (auto& [name, tex] : m.icons) glDeleteTextures(1, &tex);
  m.icons.clear();
  if (m.fontTexture) glDeleteTextures(1, &m.fontTexture);
  m.fontTexture = 0;
  installUiDrawer(nullptr);
  m.drawer.destroy();
  if (m.sdlBackend) ImGui_ImplSDL2_Shutdown();
  m.sdlBackend = false;
  ImGui::DestroyContext(m.ctx);
  m.ctx = nullptr;
  m.regular = m.bold = {};
  m.faces.clear();
  m.warned.clear();
  m.notIcons.clear();
  m.overlay.clear();
}

}  // namespace sd
