/*
 * Works on the draw data ImGui keeps after a frame has ended: hashes it, measures it, draws it
 * again whole or in part, and finds what its widgets cover. The functions share that data and the
 * background draw list, so they belong between the end of one ImGui frame and the start of the
 * next; without valid data they return zero, false or nothing, or draw nothing. uiPieces turns the
 * spans of a frame into rectangles and hashes, which redrawUiParts takes back in the same order.
 * ImGui measures in display units from the top left, PixelRect in framebuffer pixels from the
 * bottom left, so y is flipped between them.
 */
#include "render/ui_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "engine/hash.h"
#include "render/ui/ui_draw.h"

namespace sd {

// Equal values mean the same vertices, indices and commands in the same order; 0 means there was
// nothing to hash. Textures count by id, so new pixels in the same texture don't change the
// result.
uint64_t uiDrawFingerprint() {
  if (!ImGui::GetCurrentContext()) return 0;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return 0;
  Fnv1a f;
  f.add(dd->DisplayPos);
  f.add(dd->DisplaySize);
  f.add(dd->FramebufferScale);
  for (int i = 0; i < dd->CmdListsCount; ++i) {
    const ImDrawList* l = dd->CmdLists[i];
    f.bytes(l->VtxBuffer.Data, static_cast<size_t>(l->VtxBuffer.Size) * sizeof(ImDrawVert));
    f.bytes(l->IdxBuffer.Data, static_cast<size_t>(l->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& c : l->CmdBuffer) {
      f.add(c.ClipRect);
      f.add(c.TextureId);
      f.add(c.VtxOffset);
      f.add(c.IdxOffset);
      f.add(c.ElemCount);
      f.add(c.UserCallback != nullptr);
    }
  }
  return f.value();
}

// Sums the triangles' areas in framebuffer pixels. Overlaps count repeatedly and clip rectangles
// are ignored, so this measures the geometry submitted, not the pixels visible.
double uiDrawArea() {
  if (!ImGui::GetCurrentContext()) return 0;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return 0;
  double area = 0;
  for (int i = 0; i < dd->CmdListsCount; ++i) {
    const ImDrawList* l = dd->CmdLists[i];
    for (const ImDrawCmd& c : l->CmdBuffer) {
      if (c.UserCallback) continue;
      for (unsigned t = 0; t + 2 < c.ElemCount; t += 3) {
        const ImDrawIdx* idx = l->IdxBuffer.Data + c.IdxOffset + t;
        // Indices count from the command's VtxOffset, not from the start of the list's vertices.
        const ImVec2& a = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[0])].pos;
        const ImVec2& b = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[1])].pos;
        const ImVec2& d = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[2])].pos;
        // Half the cross product of two edges, whichever way the triangle winds: (0,0), (10,0),
        // (0,10) gives 50, or 200 pixels at a scale of 2 by 2.
        area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5;
      }
    }
  }
  return area * dd->FramebufferScale.x * dd->FramebufferScale.y;
}

// A null `clip` draws the whole UI. Otherwise the commands are changed in place for one drawing.
void redrawUi(const PixelRect* clip) {
  if (!ImGui::GetCurrentContext()) return;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return;
  if (!clip) {
    renderUiDrawData(dd);
    return;
  }
  // Every command's clip rectangle narrowed to `clip` (in display units, origin
  // at the top left) for this drawing, then put back.
  const ImVec2 s = dd->FramebufferScale;
  // The scale divides below.
  if (s.x <= 0 || s.y <= 0) return;
  const float fbh = dd->DisplaySize.y * s.y;
  // The rectangle's top edge y1 becomes the smaller display y: in a 240 px high window at scale 1,
  // y 0 to 60 becomes 180 to 240.
  const ImVec4 c(dd->DisplayPos.x + static_cast<float>(clip->x0) / s.x,
                 dd->DisplayPos.y + (fbh - static_cast<float>(clip->y1)) / s.y,
                 dd->DisplayPos.x + static_cast<float>(clip->x1) / s.x,
                 dd->DisplayPos.y + (fbh - static_cast<float>(clip->y0)) / s.y);
  std::vector<ImVec4> saved;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& cmd : dd->CmdLists[i]->CmdBuffer) {
      saved.push_back(cmd.ClipRect);
      cmd.ClipRect = ImVec4(std::max(cmd.ClipRect.x, c.x), std::max(cmd.ClipRect.y, c.y),
                            std::min(cmd.ClipRect.z, c.z), std::min(cmd.ClipRect.w, c.w));
    }
  renderUiDrawData(dd);
  size_t k = 0;
  // Walks the commands in the order they were saved. Without this, later redraws would stay
  // clipped and uiDrawFingerprint would hash the narrowed rectangles.
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& cmd : dd->CmdLists[i]->CmdBuffer) cmd.ClipRect = saved[k++];
}

// pieces[i] must describe spans[i], and spans must come in rising index order. Draws the
// background list alone; uiPieces returns false when the frame holds other lists, which would be
// left out here.
void redrawUiParts(const PixelRect& clip, const std::vector<UiSpan>& spans,
                   const std::vector<DrawnPiece>& pieces) {
  if (!ImGui::GetCurrentContext()) return;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid || spans.size() != pieces.size()) return;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const ImVec2 s = dd->FramebufferScale;
  if (s.x <= 0 || s.y <= 0) return;
  const float fbh = dd->DisplaySize.y * s.y;
  const ImVec4 c(dd->DisplayPos.x + static_cast<float>(clip.x0) / s.x,
                 dd->DisplayPos.y + (fbh - static_cast<float>(clip.y1)) / s.y,
                 dd->DisplayPos.x + static_cast<float>(clip.x1) / s.x,
                 dd->DisplayPos.y + (fbh - static_cast<float>(clip.y0)) / s.y);
  // A list of its own over the same vertices, with the indices of the widgets
  // that reach `clip` (and of anything drawn outside a widget).
  ImDrawList part(ImGui::GetDrawListSharedData());
  // Borrowed, not copied, so the copied indices and each command's VtxOffset stay right as they
  // are.
  part.VtxBuffer.Data = bg->VtxBuffer.Data;
  part.VtxBuffer.Size = part.VtxBuffer.Capacity = bg->VtxBuffer.Size;
  size_t sp = 0;
  auto copy = [&](int from, int to) {
    if (to <= from) return;
    const int at = part.IdxBuffer.Size;
    part.IdxBuffer.resize(at + (to - from));
    std::copy(bg->IdxBuffer.Data + from, bg->IdxBuffer.Data + to, part.IdxBuffer.Data + at);
  };
  for (const ImDrawCmd& cmd : bg->CmdBuffer) {
    ImDrawCmd n = cmd;
    n.IdxOffset = static_cast<unsigned>(part.IdxBuffer.Size);
    n.ClipRect = ImVec4(std::max(cmd.ClipRect.x, c.x), std::max(cmd.ClipRect.y, c.y),
                        std::min(cmd.ClipRect.z, c.z), std::min(cmd.ClipRect.w, c.w));
    // Spans ending before this command are passed for good; one that runs on into the next command
    // is kept and cut to each.
    const int begin = static_cast<int>(cmd.IdxOffset),
              end = begin + static_cast<int>(cmd.ElemCount);
    while (sp < spans.size() && spans[sp].idx1 <= begin) ++sp;
    // Marks how far the command's indices are dealt with. For indices 0 to 90 with a widget at 6
    // to 36 outside `clip` and one at 36 to 90 reaching it, 0 to 6 and 36 to 90 are copied: 60 in
    // all.
    int at = begin;
    for (size_t k = sp; k < spans.size() && spans[k].idx0 < end; ++k) {
      const int a = std::max(spans[k].idx0, begin), b = std::min(spans[k].idx1, end);
      copy(at, a);  // outside any widget
      if (!pieces[k].rect.clipped(clip).empty()) copy(a, b);
      at = std::max(at, b);
    }
    copy(at, end);
    n.ElemCount = static_cast<unsigned>(part.IdxBuffer.Size) - n.IdxOffset;
    // A callback command is kept even though it has no indices.
    if (n.ElemCount > 0 || n.UserCallback) part.CmdBuffer.push_back(n);
  }
  // A shallow copy, so pointing it at the one list leaves ImGui's own draw data as it was.
  ImDrawData one = *dd;
  ImDrawList* lists[1] = {&part};
  one.CmdLists = lists;
  one.CmdListsCount = 1;
  one.TotalIdxCount = part.IdxBuffer.Size;
  one.TotalVtxCount = part.VtxBuffer.Size;
  if (part.IdxBuffer.Size > 0) renderUiDrawData(&one);
  // Must happen before `part` is destroyed, or its destructor would free the vertices ImGui still
  // owns.
  part.VtxBuffer.Data = nullptr;  // borrowed
  part.VtxBuffer.Size = part.VtxBuffer.Capacity = 0;
}

// Returns the spans that cover a rectangle with at least `opacity`, as an index into `spans` and
// whole pixels. A cover from y 20 to 60 in a 240 px high window becomes 180 to 220.
std::vector<Cover> uiCover(const std::vector<UiSpan>& spans, float opacity) {
  std::vector<Cover> out;
  if (!ImGui::GetCurrentContext()) return out;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return out;
  const ImVec2 s = dd->FramebufferScale;
  const float fbh = dd->DisplaySize.y * s.y;
  for (size_t i = 0; i < spans.size(); ++i) {
    const UiSpan& sp = spans[i];
    if (sp.coverAlpha < opacity || sp.cover[0] >= sp.cover[2] || sp.cover[1] >= sp.cover[3]) continue;
    // Inward to whole pixels: only what is covered all over.
    const PixelRect r{static_cast<int>(std::ceil((sp.cover[0] - dd->DisplayPos.x) * s.x)),
                      static_cast<int>(std::ceil(fbh - (sp.cover[3] - dd->DisplayPos.y) * s.y)),
                      static_cast<int>(std::floor((sp.cover[2] - dd->DisplayPos.x) * s.x)),
                      static_cast<int>(std::floor(fbh - (sp.cover[1] - dd->DisplayPos.y) * s.y))};
    // Small covers are dropped: 64 by 64 px is kept, 100 by 40 is not.
    if (r.area() >= 64 * 64) out.push_back({i, r});
  }
  return out;
}

// True when one opaque widget covers the window by itself; several that cover it together don't
// count.
bool uiHidesWindow(const std::vector<UiSpan>& spans) {
  if (!ImGui::GetCurrentContext()) return false;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return false;
  const ImVec2 s = dd->FramebufferScale;
  const PixelRect all{0, 0, static_cast<int>(std::lround(dd->DisplaySize.x * s.x)),
                      static_cast<int>(std::lround(dd->DisplaySize.y * s.y))};
  if (all.area() <= 0) return false;
  // Opaque: the fill's alpha is 255 once made a byte of the vertex colour.
  const std::vector<Cover> covers = uiCover(spans, 254.5f / 255.0f);
  const ImVector<ImDrawCmd>& cmds = ImGui::GetBackgroundDrawList()->CmdBuffer;
  const ImVec2 lo = dd->DisplayPos;
  const ImVec2 hi(dd->DisplayPos.x + dd->DisplaySize.x, dd->DisplayPos.y + dd->DisplaySize.y);
  for (const Cover& c : covers) {
    const UiSpan& sp = spans[c.by];
    if (c.rect.x0 > 0 || c.rect.y0 > 0 || c.rect.x1 < all.x1 || c.rect.y1 < all.y1) continue;
    // Drawn whole: every command it falls in clips nothing of the screen.
    bool clipped = false;
    for (const ImDrawCmd& dc : cmds) {
      const int from = static_cast<int>(dc.IdxOffset), to = from + static_cast<int>(dc.ElemCount);
      // Ranges are half open, so a command that merely touches the span's end holds none of its
      // indices.
      if (to <= sp.idx0 || from >= sp.idx1) continue;
      clipped = clipped || dc.ClipRect.x > lo.x || dc.ClipRect.y > lo.y || dc.ClipRect.z < hi.x ||
                dc.ClipRect.w < hi.y;
    }
    if (!clipped) return true;
  }
  return false;
}

// Gives one piece per span, in order. On false `out` is empty.
bool uiPieces(const std::vector<UiSpan>& spans, std::vector<DrawnPiece>& out) {
  out.clear();
  if (!ImGui::GetCurrentContext()) return false;
  ImDrawData* dd = ImGui::GetDrawData();
  if (!dd || !dd->Valid) return false;
  const ImDrawList* bg = ImGui::GetBackgroundDrawList();
  // Spans describe the background list alone, so with another list in the frame the pieces would
  // not be the whole picture.
  for (int i = 0; i < dd->CmdListsCount; ++i)
    if (dd->CmdLists[i] != bg) return false;
  const ImVec2 s = dd->FramebufferScale;
  const float fbh = dd->DisplaySize.y * s.y;
  const ImVector<ImDrawCmd>& cmds = bg->CmdBuffer;
  // Moves forward only, which relies on spans in rising index order.
  int cmd = 0;
  out.reserve(spans.size());
  for (const UiSpan& sp : spans) {
    DrawnPiece p;
    p.key = sp.key;
    WordHash f;
    // A span without vertices keeps the default rectangle.
    if (sp.vtx1 > sp.vtx0 && sp.vtx1 <= bg->VtxBuffer.Size) {
      f.words(bg->VtxBuffer.Data + sp.vtx0,
              static_cast<size_t>(sp.vtx1 - sp.vtx0) * sizeof(ImDrawVert));
      // Bounds of the vertices, then rounded outward with a pixel to spare: x 10 to 30 and y 20 to
      // 60 in a 240 px high window give {9, 179, 31, 221}.
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (int v = sp.vtx0; v < sp.vtx1; ++v) {
        const ImVec2& q = bg->VtxBuffer[v].pos;
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
      }
      // Display units (origin top left) to framebuffer pixels (origin bottom left).
      p.rect = {static_cast<int>(std::floor((x0 - dd->DisplayPos.x) * s.x)) - 1,
                static_cast<int>(std::floor(fbh - (y1 - dd->DisplayPos.y) * s.y)) - 1,
                static_cast<int>(std::ceil((x1 - dd->DisplayPos.x) * s.x)) + 1,
                static_cast<int>(std::ceil(fbh - (y0 - dd->DisplayPos.y) * s.y)) + 1};
    }
    // The commands the span's indices fall in: their textures and clips, and the
    // indices themselves relative to the span's first vertex.
    while (cmd < cmds.Size &&
           static_cast<int>(cmds[cmd].IdxOffset + cmds[cmd].ElemCount) <= sp.idx0)
      ++cmd;
    // `cmd` itself stays put, as the next span may begin in the same command.
    for (int c = cmd; c < cmds.Size && static_cast<int>(cmds[c].IdxOffset) < sp.idx1; ++c) {
      const ImDrawCmd& dc = cmds[c];
      f.add(dc.TextureId);
      f.add(dc.ClipRect);
      const int from = std::max(sp.idx0, static_cast<int>(dc.IdxOffset));
      const int to = std::min(sp.idx1, static_cast<int>(dc.IdxOffset + dc.ElemCount));
      // Relative indices keep the hash steady when earlier widgets grow: index 102 of a widget
      // starting at vertex 100 hashes as 2, and so does 142 once it starts at 140.
      for (int i = from; i < to; ++i)
        f.word(static_cast<uint64_t>(static_cast<int64_t>(bg->IdxBuffer[i] + dc.VtxOffset) - sp.vtx0));
    }
    f.word(static_cast<uint64_t>(sp.idx1 - sp.idx0));
    p.look = f.value();
    out.push_back(p);
  }
  return true;
}

}  // namespace sd
