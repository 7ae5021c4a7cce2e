/*
 * Turns ImGui's draw data into a short list of GL draws. planUiDraw sorts the triangles into
 * opaque, plain, textured and callback runs over one shared index list, then merges and reorders
 * runs where the picture stays the same; it makes no GL calls. UiDrawer holds the programs and
 * buffers: its render uploads what the plan uses, plays the runs in order and puts the caller's
 * state back. setAtlas supplies the texture and white texel by which the plan tells plain
 * triangles from textured ones. The free functions at the end find the drawer through the ImGui
 * context.
 */
#include "render/ui/ui_draw.h"

#include <cmath>
#include <algorithm>
#include <cstddef>

#include <imgui.h>

#include "render/gl.h"
#include "render/shaders.h"

namespace sd {

namespace {

// Smallest runs worth a state change of their own, in framebuffer pixels.
// Smaller ones are drawn the more general way (the picture is the same).
constexpr double kMinOpaqueRun = 2048;
// Applies only to a plain run beside an atlas run with the same scissor; elsewhere a small plain
// run stays plain.
constexpr double kMinPlainRun = 1024;
// Earlier runs a run may be moved up to (see batchRuns).
constexpr size_t kBatchLookBack = 64;

// One source for both programs: PLAIN leaves out the texture coordinates (and,
// in the fragment stage, the texture read).
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 Position;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec4 Frag_Color;
#ifndef PLAIN
layout(location = 1) in vec2 UV;
out vec2 Frag_UV;
#endif
void main() {
#ifndef PLAIN
  Frag_UV = UV;
#endif
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

const char* const kFragment = R"(#version 330 core
in vec4 Frag_Color;
out vec4 Out_Color;
#ifdef PLAIN
void main() { Out_Color = Frag_Color; }
#else
uniform sampler2D Texture;
in vec2 Frag_UV;
void main() { Out_Color = Frag_Color * texture(Texture, Frag_UV.st); }
#endif
)";

// A callback matches nothing, not even another callback, so each stays a run of its own. The
// scissor has to be equal because a draw call has only one.
bool sameWay(const UiRun& a, const UiRun& b) {
  return a.kind == b.kind && a.kind != UiRun::Kind::Callback && a.texture == b.texture &&
         a.scissor[0] == b.scissor[0] && a.scissor[1] == b.scissor[1] && a.scissor[2] == b.scissor[2] &&
         a.scissor[3] == b.scissor[3];
}

// Boxes are x0, y0, x1, y1 with y growing downwards.
void grow(float* box, const float* by) {
  box[0] = std::min(box[0], by[0]);
  box[1] = std::min(box[1], by[1]);
  box[2] = std::max(box[2], by[2]);
  box[3] = std::max(box[3], by[3]);
}

// Whether two runs may share a pixel (a pixel of margin: edges that only touch count).
bool mayOverlap(const UiRun& a, const UiRun& b) {
  // If a ends at x = 10, a b starting at 10.5 still counts as overlapping, while one starting at
  // 11 does not.
  return a.box[0] < b.box[2] + 1 && b.box[0] < a.box[2] + 1 && a.box[1] < b.box[3] + 1 && b.box[1] < a.box[3] + 1;
}

// Moves each run up into the latest earlier run drawn the same way when no run
// drawn between them may share a pixel with it; the indices follow.
void batchRuns(UiDrawPlan& plan) {
  // run carries the joined box and summed area of the group; members are positions in plan.runs in
  // drawing order. The run's index range is stale until the groups are written out below.
  struct Group {
    UiRun run;
    std::vector<size_t> members;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    const UiRun& r = plan.runs[i];
    Group* into = nullptr;
    // Looking back a few dozen runs finds nearly every match; a list of thousands
    // of runs (an ImGui window full of widgets) stays cheap to plan.
    if (r.kind != UiRun::Kind::Callback)
      for (size_t g = groups.size(), looked = 0; g-- > 0 && looked++ < kBatchLookBack;) {
        // The match is tested before the overlap. Joining a group puts the triangles after those
        // it already has, so overlapping that group keeps the order; overlapping a group passed on
        // the way would change which is blended on top. Text A, box B, text C becomes A+C, B only
        // if C and B are apart.
        if (sameWay(groups[g].run, r)) {
          into = &groups[g];
          break;
        }
        // A callback may draw or change anything, so nothing moves across it. The box is the whole
        // group's, so empty space between its members also blocks a move.
        if (groups[g].run.kind == UiRun::Kind::Callback || mayOverlap(groups[g].run, r)) break;
      }
    if (into) {
      into->run.area += r.area;
      grow(into->run.box, r.box);
      into->members.push_back(i);
    } else {
      groups.push_back({r, {i}});
    }
  }
  // As many groups as runs means each group has one member, so nothing moved and the indices can
  // stay.
  if (groups.size() == plan.runs.size()) return;
  std::vector<uint32_t> indices;
  indices.reserve(plan.indices.size());
  std::vector<UiRun> runs;
  runs.reserve(groups.size());
  for (Group& g : groups) {
    // Copying group by group turns scattered index ranges into one range that a single draw can
    // cover. The loop still reads the old runs and indices, so both are replaced only after it.
    g.run.first = static_cast<uint32_t>(indices.size());
    for (size_t m : g.members) {
      const UiRun& r = plan.runs[m];
      indices.insert(indices.end(), plan.indices.begin() + r.first, plan.indices.begin() + r.first + r.count);
    }
    g.run.count = static_cast<uint32_t>(indices.size()) - g.run.first;
    runs.push_back(g.run);
  }
  plan.runs = std::move(runs);
  plan.indices = std::move(indices);
}

// Runs drawn the same way one after the other become one.
void mergeRuns(std::vector<UiRun>& runs) {
  // Compacts in place: out counts the runs kept and never passes i, so no unread run is
  // overwritten.
  size_t out = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // The index ranges must also touch, since a run is one first/count pair: 0/6 followed by 6/3
    // becomes 0/9.
    if (out > 0 && sameWay(runs[out - 1], runs[i]) &&
        runs[out - 1].first + runs[out - 1].count == runs[i].first) {
      runs[out - 1].count += runs[i].count;
      runs[out - 1].area += runs[i].area;
      grow(runs[out - 1].box, runs[i].box);
    } else {
      runs[out++] = runs[i];
    }
  }
  runs.resize(out);
}

}  // namespace

// The order of the passes matters: split into runs, turn small opaque runs plain, merge, turn
// small plain runs textured, merge again, then batch. Each change of kind makes neighbours alike,
// which the merge after it relies on. Callback runs keep pointers into dd, so the plan may be
// played only while that draw data is alive and unchanged.
void planUiDraw(const ImDrawData& dd, uint64_t atlas, float whiteU, float whiteV, UiDrawPlan& plan) {
  plan.runs.clear();
  plan.indices.clear();
  plan.stats = {};
  const ImVec2 off = dd.DisplayPos, scale = dd.FramebufferScale;
  plan.fbWidth = static_cast<int>(dd.DisplaySize.x * scale.x);
  plan.fbHeight = static_cast<int>(dd.DisplaySize.y * scale.y);
  // Leaves an empty plan, as for a minimised window; render then returns before it touches GL.
  if (plan.fbWidth <= 0 || plan.fbHeight <= 0) return;
  // Areas are measured in ImGui's units, while the thresholds are in framebuffer pixels. At a
  // scale of 2 by 2 every unit of area is four pixels.
  const double pxScale = static_cast<double>(scale.x) * scale.y;
  uint32_t base = 0;  // the list's first vertex among all lists' vertices
  for (int l = 0; l < dd.CmdListsCount; ++l) {
    const ImDrawList* list = dd.CmdLists[l];
    const ImDrawVert* vtx = list->VtxBuffer.Data;
    const ImDrawIdx* idx = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        UiRun r;
        r.kind = UiRun::Kind::Callback;
        r.first = static_cast<uint32_t>(plan.indices.size());
        r.list = list;
        r.cmd = &cmd;
        plan.runs.push_back(r);
        continue;
      }
      // The clip rectangle in framebuffer pixels, as ImGui's own backend rounds it.
      const float x0 = (cmd.ClipRect.x - off.x) * scale.x, y0 = (cmd.ClipRect.y - off.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - off.x) * scale.x, y1 = (cmd.ClipRect.w - off.y) * scale.y;
      // An empty clip shows nothing, and glScissor rejects a negative width or height.
      if (x1 <= x0 || y1 <= y0) continue;
      UiRun way;
      const float clip[4] = {x0, y0, x1, y1};
      way.scissor[0] = static_cast<int>(x0);
      // GL counts the scissor from the bottom edge, ImGui from the top: with a height of 600 and
      // y1 = 200 the rectangle starts at 400.
      way.scissor[1] = static_cast<int>(static_cast<float>(plan.fbHeight) - y1);
      way.scissor[2] = static_cast<int>(x1 - x0);
      way.scissor[3] = static_cast<int>(y1 - y0);
      const uint64_t tex = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(cmd.TextureId));
      const bool onAtlas = tex == atlas;
      // Indices count from the command's VtxOffset within its own list. Adding the list's base
      // numbers vertices across all lists: base 100, offset 20 and index 3 give 123. This is why
      // the plan's indices are 32 bits wide.
      const uint32_t vbase = base + cmd.VtxOffset;
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const ImDrawIdx* tri = idx + cmd.IdxOffset + t;
        const ImDrawVert& a = vtx[cmd.VtxOffset + tri[0]];
        const ImDrawVert& b = vtx[cmd.VtxOffset + tri[1]];
        const ImDrawVert& c = vtx[cmd.VtxOffset + tri[2]];
        const double area = std::abs(static_cast<double>(b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) -
                                     static_cast<double>(c.pos.x - a.pos.x) * (b.pos.y - a.pos.y)) *
                            0.5 * pxScale;
        // The AND is 0xFF only if all three corners are fully opaque, and the OR is 0 only if all
        // three are fully transparent. Other values of either mean nothing by themselves. The
        // shift binds tighter than the mask.
        const ImU32 alphas = (a.col & b.col & c.col) >> IM_COL32_A_SHIFT & 0xFF;
        const ImU32 anyAlpha = (a.col | b.col | c.col) >> IM_COL32_A_SHIFT & 0xFF;
        if (anyAlpha == 0) {  // blended, it leaves every pixel as it was
          plan.stats.skipped += area;
          continue;
        }
        const auto white = [&](const ImDrawVert& v) { return v.uv.x == whiteU && v.uv.y == whiteV; };
        // With all three corners on the white texel the interpolated coordinates stay there too,
        // so a texture read would only multiply by one. The comparison is exact; a near miss is
        // drawn textured, which costs a read but looks the same.
        if (onAtlas && white(a) && white(b) && white(c)) {
          // At full alpha, blending would yield the source colour anyway, so it can be switched
          // off.
          way.kind = alphas == 0xFF ? UiRun::Kind::Opaque : UiRun::Kind::Plain;
          // way is reused for the next triangles of the command. Without the reset, the texture of
          // an earlier textured triangle would stay in it and sameWay would split plain runs that
          // belong together.
          way.texture = 0;
        } else {
          way.kind = UiRun::Kind::Textured;
          way.texture = tex;
        }
        float box[4] = {std::min({a.pos.x, b.pos.x, c.pos.x}), std::min({a.pos.y, b.pos.y, c.pos.y}),
                        std::max({a.pos.x, b.pos.x, c.pos.x}), std::max({a.pos.y, b.pos.y, c.pos.y})};
        // Cutting the box to the clip rectangle lets batchRuns move runs past triangles whose
        // overlapping parts are never visible. Unlike the scissor, the box keeps y growing
        // downwards.
        box[0] = std::max((box[0] - off.x) * scale.x, clip[0]);
        box[1] = std::max((box[1] - off.y) * scale.y, clip[1]);
        box[2] = std::min((box[2] - off.x) * scale.x, clip[2]);
        box[3] = std::min((box[3] - off.y) * scale.y, clip[3]);
        const uint32_t at = static_cast<uint32_t>(plan.indices.size());
        plan.indices.push_back(vbase + tri[0]);
        plan.indices.push_back(vbase + tri[1]);
        plan.indices.push_back(vbase + tri[2]);
        // A callback in between ends the run, because sameWay rejects it.
        if (!plan.runs.empty() && sameWay(plan.runs.back(), way) &&
            plan.runs.back().first + plan.runs.back().count == at) {
          plan.runs.back().count += 3;
          plan.runs.back().area += area;
          grow(plan.runs.back().box, box);
        } else {
          way.first = at;
          way.count = 3;
          way.area = area;
          std::copy(box, box + 4, way.box);
          plan.runs.push_back(way);
        }
      }
    }
    // A list counts in full even if none of its triangles were kept, because render numbers the
    // vertices the same way when it uploads them.
    base += static_cast<uint32_t>(list->VtxBuffer.Size);
  }

  // Runs too small for a state change of their own are drawn the more general way.
  for (UiRun& r : plan.runs)
    if (r.kind == UiRun::Kind::Opaque && r.area < kMinOpaqueRun) r.kind = UiRun::Kind::Plain;
  // Joins the runs just turned plain with plain neighbours, so the next test sees their summed
  // area.
  mergeRuns(plan.runs);
  const auto atlasRun = [&](const UiRun& r, const UiRun& like) {
    return r.kind == UiRun::Kind::Textured && r.texture == atlas && r.scissor[0] == like.scissor[0] &&
           r.scissor[1] == like.scissor[1] && r.scissor[2] == like.scissor[2] && r.scissor[3] == like.scissor[3];
  };
  for (size_t i = 0; i < plan.runs.size(); ++i) {
    UiRun& r = plan.runs[i];
    // Plain vertices still carry the white texel's coordinates, so reading the atlas leaves their
    // colour unchanged. A 300 pixel box between two text runs with the same scissor becomes
    // textured, and the merge below makes one draw of three. A run changed here counts as an atlas
    // neighbour for the next one.
    if (r.kind != UiRun::Kind::Plain || r.area >= kMinPlainRun) continue;
    if ((i > 0 && atlasRun(plan.runs[i - 1], r)) || (i + 1 < plan.runs.size() && atlasRun(plan.runs[i + 1], r))) {
      r.kind = UiRun::Kind::Textured;
      r.texture = atlas;
    }
  }
  mergeRuns(plan.runs);
  // Batching comes last, so its limited look back covers merged runs and reaches further.
  batchRuns(plan);

  for (const UiRun& r : plan.runs) {
    // Callbacks count as draws too. The areas are those of whole triangles, not cut to the
    // scissor.
    ++plan.stats.draws;
    (r.kind == UiRun::Kind::Opaque  ? plan.stats.opaque
     : r.kind == UiRun::Kind::Plain ? plan.stats.plain
                                    : plan.stats.textured) += r.area;
  }
}

// Needs a current GL context. It can be called again, as it starts by releasing what is there; if
// either program fails to build, both are released. The bindings it changes are put back.
bool UiDrawer::init(std::string* error) {
  destroy();
  const std::string plainVertex = shaders::withDefines(kVertex, {"PLAIN"});
  const std::string plainFragment = shaders::withDefines(kFragment, {"PLAIN"});
  if (!textured_.build("UI textured", kVertex, kFragment, error) ||
      !plain_.build("UI plain", plainVertex.c_str(), plainFragment.c_str(), error)) {
    destroy();
    return false;
  }
  texturedProj_ = glGetUniformLocation(textured_.id(), "ProjMtx");
  plainProj_ = glGetUniformLocation(plain_.id(), "ProjMtx");
  GLint lastProgram = 0, lastVao = 0, lastBuffer = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
  glUseProgram(textured_.id());
  // The sampler's unit is stored in the program, so it is set once. It must stay the unit that
  // render and warmUp make active.
  glUniform1i(glGetUniformLocation(textured_.id(), "Texture"), 0);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array remembers this binding, so binding vao_ later brings ebo_ back.
  // GL_ARRAY_BUFFER is not remembered, which is why render and warmUp bind vbo_ themselves before
  // uploading.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glEnableVertexAttribArray(0);
  // Attribute 1 stays enabled for the plain program, which does not read it, so one vertex array
  // serves both.
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // Normalised: a byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(static_cast<GLuint>(lastVao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastBuffer));
  glUseProgram(static_cast<GLuint>(lastProgram));
  return true;
}

// Needs the GL context while objects exist. Zeroing the names makes a second call, or one before
// init, skip the deletes. Clearing the plan also drops its pointers into old draw data.
void UiDrawer::destroy() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  textured_.destroy();
  plain_.destroy();
  vao_ = vbo_ = ebo_ = 0;
  plan_ = {};
}

// Takes effect at the next render. Call it again when the atlas texture or its white texel
// changes, or plain shapes will no longer be recognised.
void UiDrawer::setAtlas(uint64_t texture, float whiteU, float whiteV) {
  atlas_ = texture;
  whiteU_ = whiteU;
  whiteV_ = whiteV;
}

// Sets what all runs share but neither GL_BLEND nor the scissor rectangle, which the callers
// choose per draw. Uniforms belong to a program, so both get the projection. The textured program
// is left in use, and render's state tracking depends on that.
void UiDrawer::setUpState(const float proj[16], int fbWidth, int fbHeight) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_PRIMITIVE_RESTART);
  glEnable(GL_SCISSOR_TEST);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that a transparent target gathers coverage: 0.5 drawn over 0.5
  // gives 0.5 + 0.5 * 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, fbWidth, fbHeight);
  // A bound sampler object would override the filtering set on the texture itself.
  glBindSampler(0, 0);
  glBindVertexArray(vao_);
  glUseProgram(plain_.id());
  glUniformMatrix4fv(plainProj_, 1, GL_FALSE, proj);
  glUseProgram(textured_.id());
  glUniformMatrix4fv(texturedProj_, 1, GL_FALSE, proj);
}

// Runs each program and blend mode once per target, so a driver that prepares code on first use
// does it here instead of in a visible frame. Unlike render it does not restore the caller's
// state: the last framebuffer stays bound, and the program, vertex array and texture end up as 0.
void UiDrawer::warmUp(const std::vector<uint32_t>& over, const std::vector<uint32_t>& cleared,
                      const std::vector<uint64_t>& textures) {
  if (!ready()) return;
  const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  const ImDrawVert vertex{};
  const uint32_t indices[3] = {0, 0, 0};  // one triangle with no area
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertex, &vertex, GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // For over {1} and cleared {2} the passes are 1 without a clear, 2 without and 2 with.
  std::vector<std::pair<uint32_t, bool>> passes;
  for (const uint32_t fb : over) passes.push_back({fb, false});
  // A rasteriser's code can differ after a clear of part of the target.
  for (const uint32_t fb : cleared) passes.insert(passes.end(), {{fb, false}, {fb, true}});
  for (const auto& [fb, afterClear] : passes) {
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    {
      setUpState(proj, 1, 1);
      // glClear obeys the scissor, so the clear below wipes one corner pixel and not the whole
      // target.
      glScissor(0, 0, 1, 1);
      if (afterClear) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      const auto draw = [] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr); };
      glUseProgram(plain_.id());
      glDisable(GL_BLEND);
      draw();
      glEnable(GL_BLEND);
      draw();
      glUseProgram(textured_.id());
      for (const uint64_t t : textures) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t));
        draw();
      }
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindVertexArray(0);
}

// Plans first, then saves state, uploads, draws and restores. The plan is rebuilt on every call,
// which matters because the upload shifts its indices in place.
void UiDrawer::render(const ImDrawData& dd) {
  if (!ready()) return;
  planUiDraw(dd, atlas_, whiteU_, whiteV_, plan_);
  if (plan_.runs.empty()) return;

  // What the caller had bound and enabled, put back at the end.
  GLint lastActive = 0, lastProgram = 0, lastTexture = 0, lastSampler = 0, lastBuffer = 0, lastVao = 0;
  GLint lastPolygon[2] = {0, 0}, lastViewport[4] = {0, 0, 0, 0}, lastScissor[4] = {0, 0, 0, 0};
  GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
  // The active unit has to be read before switching to unit 0, and the texture and sampler
  // bindings after it, since those queries answer for the active unit.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActive);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
  glGetIntegerv(GL_SAMPLER_BINDING, &lastSampler);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
  glGetIntegerv(GL_POLYGON_MODE, lastPolygon);
  glGetIntegerv(GL_VIEWPORT, lastViewport);
  glGetIntegerv(GL_SCISSOR_BOX, lastScissor);
  glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
  const GLboolean wasBlend = glIsEnabled(GL_BLEND), wasCull = glIsEnabled(GL_CULL_FACE),
                  wasDepth = glIsEnabled(GL_DEPTH_TEST), wasStencil = glIsEnabled(GL_STENCIL_TEST),
                  wasScissor = glIsEnabled(GL_SCISSOR_TEST), wasRestart = glIsEnabled(GL_PRIMITIVE_RESTART);

  // Orthographic projection of the display rectangle, exactly as ImGui's own backend sets it.
  const float L = dd.DisplayPos.x, R = dd.DisplayPos.x + dd.DisplaySize.x;
  const float T = dd.DisplayPos.y, B = dd.DisplayPos.y + dd.DisplaySize.y;
  // Columns first. x maps L to -1 and R to 1, y maps T to 1 and B to -1: with L = 0 and R = 800, x
  // = 800 gives 2 - 1 = 1.
  const float proj[16] = {2.0f / (R - L),    0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (T - B), 0.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                          0.0f, (R + L) / (L - R), (T + B) / (B - T), 0.0f, 1.0f};
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Only the vertices the plan uses (a redraw of a few widgets uses a few of
  // them), and the indices counted from the first of those.
  uint32_t lo = ~uint32_t{0}, hi = 0;
  for (uint32_t i : plan_.indices) {
    lo = std::min(lo, i);
    hi = std::max(hi, i);
  }
  // Without any indices, as in a plan of callbacks only, lo is still above hi; the range then
  // becomes a single vertex so that the size below stays valid.
  if (lo > hi) lo = hi = 0;
  // The buffer begins at vertex lo, so the indices have to as well.
  if (lo > 0)
    for (uint32_t& i : plan_.indices) i -= lo;
  const GLsizeiptr vertexSize = static_cast<GLsizeiptr>(sizeof(ImDrawVert));
  // Passing null asks for fresh storage, so the driver need not wait for draws still reading the
  // old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hi - lo + 1) * vertexSize, nullptr, GL_STREAM_DRAW);
  uint32_t base = 0;  // the list's first vertex among all lists' vertices
  for (int l = 0; l < dd.CmdListsCount; ++l) {
    const ImDrawList* list = dd.CmdLists[l];
    const uint32_t end = base + static_cast<uint32_t>(list->VtxBuffer.Size);
    // Cuts each list to the used range. With lists of 100 and 50 vertices, lo = 90 and hi = 119,
    // the first supplies 90 to 99 at position 0 and the second 100 to 119 at position 10.
    const uint32_t from = std::max(base, lo), to = std::min(end, hi + 1);
    if (from < to)
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from - lo) * vertexSize,
                      static_cast<GLsizeiptr>(to - from) * vertexSize, list->VtxBuffer.Data + (from - base));
    base = end;
  }
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(plan_.indices.size() * sizeof(uint32_t)),
               plan_.indices.data(), GL_STREAM_DRAW);

  // Tracked so that unchanged state is not set again; -1 / 2: not known.
  GLuint program = 0;
  int blend = 2;
  uint64_t texture = ~uint64_t{0};
  int scissor[4] = {-1, -1, -1, -1};
  // Records the one thing setUpState leaves known, the textured program, and forgets the blend
  // mode and texture so that the next run sets them.
  const auto setUp = [&] {
    setUpState(proj, plan_.fbWidth, plan_.fbHeight);
    program = textured_.id();
    blend = 2;
    texture = ~uint64_t{0};
    scissor[0] = -1;
  };
  setUp();
  for (const UiRun& r : plan_.runs) {
    if (r.kind == UiRun::Kind::Callback) {
      // ImDrawCallback_ResetRenderState is a marker value, not a function that can be called; the
      // setUp below does what it asks. After a real callback the GL state is unknown, so
      // everything is set again then too.
      if (r.cmd->UserCallback != ImDrawCallback_ResetRenderState) r.cmd->UserCallback(r.list, r.cmd);
      setUp();
      continue;
    }
    const GLuint want = r.kind == UiRun::Kind::Textured ? textured_.id() : plain_.id();
    if (want != program) glUseProgram(program = want);
    // Only opaque runs are drawn without blending.
    const int wantBlend = r.kind == UiRun::Kind::Opaque ? 0 : 1;
    if (wantBlend != blend) (blend = wantBlend) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (r.kind == UiRun::Kind::Textured && r.texture != texture)
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture = r.texture));
    if (!std::equal(scissor, scissor + 4, r.scissor)) {
      std::copy(r.scissor, r.scissor + 4, scissor);
      glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    // With an element buffer bound, the last argument is a byte offset: first = 6 means 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(r.first) * sizeof(uint32_t)));
  }

  glUseProgram(static_cast<GLuint>(lastProgram));
  // The texture and sampler go back while unit 0 is still active; switching to the caller's unit
  // first would restore the texture on the wrong one.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
  glBindSampler(0, static_cast<GLuint>(lastSampler));
  glActiveTexture(static_cast<GLenum>(lastActive));
  glBindVertexArray(static_cast<GLuint>(lastVao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastBuffer));
  glBlendEquationSeparate(static_cast<GLenum>(eqRgb), static_cast<GLenum>(eqAlpha));
  glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcAlpha),
                      static_cast<GLenum>(dstAlpha));
  const auto put = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
  put(GL_BLEND, wasBlend);
  put(GL_CULL_FACE, wasCull);
  put(GL_DEPTH_TEST, wasDepth);
  put(GL_STENCIL_TEST, wasStencil);
  put(GL_SCISSOR_TEST, wasScissor);
  put(GL_PRIMITIVE_RESTART, wasRestart);
  glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(lastPolygon[0]));
  glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
  glScissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
}

// Only the pointer is stored, so the drawer must stay alive until another one or null is
// installed. The flag tells ImGui that VtxOffset is honoured, as planUiDraw does, which lets a
// list with 16-bit indices hold more than 65536 vertices. Without a context nothing happens.
void installUiDrawer(UiDrawer* drawer) {
  if (!ImGui::GetCurrentContext()) return;
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererUserData = drawer;
  io.BackendRendererName = drawer ? "stuntdrive" : nullptr;
  if (drawer)
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  else
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
}

// The stored pointer is untyped, so the cast holds only while installUiDrawer is what sets it;
// another renderer backend in the same context would break this. Valid is false until ImGui has
// finished a frame's draw data.
void renderUiDrawData(ImDrawData* dd) {
  if (!dd || !dd->Valid || !ImGui::GetCurrentContext()) return;
  if (auto* drawer = static_cast<UiDrawer*>(ImGui::GetIO().BackendRendererUserData)) drawer->render(*dd);
}

// Null without a context or an installed drawer. Do not keep the pointer beyond the drawer's life;
// the plan behind the figures is rebuilt by each render.
const UiDrawStats* lastUiDrawStats() {
  if (!ImGui::GetCurrentContext()) return nullptr;
  const auto* drawer = static_cast<const UiDrawer*>(ImGui::GetIO().BackendRendererUserData);
  return drawer ? &drawer->stats() : nullptr;
}

}  // namespace sd
