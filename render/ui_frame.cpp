#include "render/ui_frame.h"

#include <cmath>

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/hash.h"

namespace sd {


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
        const ImVec2& a = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[0])].pos;
        const ImVec2& b = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[1])].pos;
        const ImVec2& d = l->VtxBuffer[static_cast<int>(c.VtxOffset + idx[2])].pos;
        area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5;
      }
    }
  }
  return area * dd->FramebufferScale.x * dd->FramebufferScale.y;
}

void redrawUi() {
  if (!ImGui::GetCurrentContext()) return;
  ImDrawData* dd = ImGui::GetDrawData();
  if (dd && dd->Valid) ImGui_ImplOpenGL3_RenderDrawData(dd);
}

}  // namespace sd
