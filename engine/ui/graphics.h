// The two drawable UI elements: a text label and an image (a coloured shape or
// a named texture, optionally partly filled, as gauges and countdown rings are).
// Drawing happens in render/ui; these hold what to draw and are laid out by the
// object's RectTransform (see rect_transform.h).
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/object.h"
#include "engine/ui/enum_field.h"

namespace sd {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
SD_UI_ENUM_FIELD(HAlign, "left", "center", "right");
SD_UI_ENUM_FIELD(VAlign, "top", "middle", "bottom");

class Text : public Component {
 public:
  std::string text;
  float fontSize = 24;  // in canvas units (scaled with the canvas)
  glm::vec4 color{1.0f};
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool bold = false;
  bool wrap = true;     // wrap words at the rectangle's width
  bool shadow = true;   // a soft drop shadow, legible over the 3D view
  bool outline = false; // a dark outline all round, for busy backgrounds
  // Labels do not block the pointer unless asked (a label over a button lets
  // presses reach the button either way, since they bubble to it).
  bool raycastTarget = false;

  void setText(const std::string& s) { text = s; }
};

enum class ImageShape { Rect, Rounded, Circle };
enum class FillMethod { None, Horizontal, Vertical, Radial };
SD_UI_ENUM_FIELD(ImageShape, "rect", "rounded", "circle");
SD_UI_ENUM_FIELD(FillMethod, "none", "horizontal", "vertical", "radial");

class Image : public Component {
 public:
  glm::vec4 color{1.0f};
  // Texture by name ("" = plain colour): a render target of the 3D renderer
  // ("minimap"), a registered texture, or a built-in icon ("circle", "ring",
  // "arrow", "wheel", "pedal", "pause", "star", "heart", "coin", "note", "speaker").
  std::string texture;
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 12;  // canvas units, for the rounded shape
  // Keeps the texture's aspect ratio, centred in the rectangle.
  bool preserveAspect = false;

  // Partial fill. Horizontal origins: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial: 0 bottom, 1 right, 2 top, 3 left, sweeping clockwise on screen
  // unless fillClockwise is false; a quarter fill covers one corner-to-corner
  // quadrant of the rectangle.
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  // 0..1
  int fillOrigin = 0;
  bool fillClockwise = true;

  // Blocks the pointer (and passes presses to the widget it belongs to).
  bool raycastTarget = true;

  void setFillAmount(float f);
  void setColor(const glm::vec4& c) { color = c; }
  void setTexture(const std::string& name) { texture = name; }
};

}  // namespace sd
