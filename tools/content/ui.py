"""UI builders: rectangles anchored in their parent (y down, see
engine/ui/rect_transform.h), panels, labels, buttons and icons."""
from scene import call, comp, obj

WHITE = [1, 1, 1, 1]
DARK = [0.05, 0.07, 0.12, 0.82]
ACCENT = [1.0, 0.62, 0.10, 1.0]
GREEN = [0.20, 0.72, 0.32, 1.0]
RED = [0.88, 0.22, 0.20, 1.0]
BLUE = [0.18, 0.48, 0.92, 1.0]
DARK_BLUE = [0.16, 0.24, 0.45, 1.0]
GOLD = [1.0, 0.82, 0.20, 1.0]


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 40), pivot=None, stretch=False, inset=0):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                    anchoredPosition=[0, 0], sizeDelta=[-2 * inset, -2 * inset])
    return comp("RectTransform", anchorMin=list(anchor), anchorMax=list(anchor),
                pivot=list(pivot if pivot else anchor), anchoredPosition=list(pos), sizeDelta=list(size))


def node(name, anchor=(0.5, 0.5), pos=(0, 0), size=(100, 40), pivot=None, comps=(), children=(),
         active=None, stretch=False, inset=0, tag=None):
    return obj(name, components=[rect(anchor, pos, size, pivot, stretch, inset)] + list(comps),
               children=list(children) or None, active=active, tag=tag)


def image(color=WHITE, texture=None, shape="rounded", radius=14, fill=None, fill_amount=None, raycast=None):
    return comp("Image", color=color, texture=texture, shape=shape, cornerRadius=radius if shape == "rounded" else None,
                fillMethod=fill, fillAmount=fill_amount, raycastTarget=raycast)


def text(t, size=24, color=WHITE, h="center", v="middle", bold=None):
    return comp("Text", text=t, fontSize=size, color=color, hAlign=h, vAlign=v, bold=bold, shadow=True)


def label(name, t, anchor=(0.5, 0.5), pos=(0, 0), size=(300, 40), size_pt=24, color=WHITE, h="center",
          bold=None, active=None, pivot=None):
    return node(name, anchor, pos, size, pivot, [text(t, size_pt, color, h, bold=bold)], active=active)


def panel(name, anchor=(0.5, 0.5), pos=(0, 0), size=(400, 300), color=DARK, children=(), active=None,
          extra=(), stretch=False, radius=22):
    return node(name, anchor, pos, size, None, [image(color, radius=radius)] + list(extra), children,
                active=active, stretch=stretch)


def button(name, caption, on_click, anchor=(0.5, 0.5), pos=(0, 0), size=(220, 64), color=ACCENT,
           text_size=26, active=None, icon=None, extra=()):
    kids = []
    if icon:
        kids.append(node("Icon", stretch=True, inset=10, comps=[image(WHITE, texture=icon, shape="rect", raycast=False)]))
    if caption:
        kids.append(node("Label", stretch=True, comps=[text(caption, text_size, bold=True)]))
    return node(name, anchor, pos, size, None,
                [image(color), comp("Button", onClick=list(on_click))] + list(extra), kids, active=active)


def icon(name, texture, anchor=(0.5, 0.5), pos=(0, 0), size=(48, 48), color=WHITE, pivot=None):
    return node(name, anchor, pos, size, pivot, [image(color, texture=texture, shape="rect", raycast=False)])


def canvas(name, children, sort=0):
    return obj(name, components=[comp("Canvas", sortOrder=sort),
                                 comp("CanvasScaler", referenceResolution=[1280, 720], matchWidthOrHeight=0.5)],
               children=children)


__all__ = ["rect", "node", "image", "text", "label", "panel", "button", "icon", "canvas", "call",
           "WHITE", "DARK", "DARK_BLUE", "ACCENT", "GREEN", "RED", "BLUE", "GOLD"]
