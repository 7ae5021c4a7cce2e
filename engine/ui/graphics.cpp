/*
 * Registers the fields and methods of the text and image components by name, and keeps a fill
 * amount given to the setter within 0 to 1.
 */
#include "engine/ui/graphics.h"

#include <algorithm>

namespace sd {

// The public field can also be set directly, without this clamp; with a fill method chosen,
// fillPolygon treats 0 or less as empty and 1 or more as whole.
void Image::setFillAmount(float f) { fillAmount = std::clamp(f, 0.0f, 1.0f); }

SD_COMPONENT(Text) {
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize);
  t.field("color", &Text::color);
  t.field("hAlign", &Text::hAlign);
  t.field("vAlign", &Text::vAlign);
  t.field("bold", &Text::bold);
  t.field("wrap", &Text::wrap);
  t.field("shadow", &Text::shadow);
  t.field("outline", &Text::outline);
  t.field("raycastTarget", &Text::raycastTarget);
  t.method("setText", &Text::setText);
}

SD_COMPONENT(Image) {
  t.field("color", &Image::color);
  t.field("texture", &Image::texture);
  t.field("shape", &Image::shape);
  t.field("cornerRadius", &Image::cornerRadius);
  t.field("preserveAspect", &Image::preserveAspect);
  t.field("fillMethod", &Image::fillMethod);
  t.field("fillAmount", &Image::fillAmount);
  t.field("fillOrigin", &Image::fillOrigin);
  t.field("fillClockwise", &Image::fillClockwise);
  t.field("raycastTarget", &Image::raycastTarget);
  t.method("setFillAmount", &Image::setFillAmount);
  t.method("setTexture", &Image::setTexture);
}

}  // namespace sd
