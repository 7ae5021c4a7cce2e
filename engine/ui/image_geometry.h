// Geometry of UI images: the outline of a shape and the part of it a fill
// covers, as one polygon the renderer fans into triangles. Kept free of any
// graphics library so it can be tested on its own.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sd {

// The shape's outline in `rect`, a convex polygon in clockwise screen order
// (y down). Circles become ellipses in non-square rectangles; corner radii are
// clamped to half the shorter side. `segments` is per quarter circle.
std::vector<glm::vec2> shapeOutline(ImageShape shape, const UiRect& rect, float cornerRadius,
                                    int segments = 8);

// The covered part of the shape for a fill: empty at fillAmount <= 0, the whole
// outline at >= 1 or with FillMethod::None. Horizontal and vertical fills give
// a convex polygon. A radial fill starts with the rectangle's centre, so the
// polygon is star-shaped around its first vertex: fan it from there.
std::vector<glm::vec2> fillPolygon(ImageShape shape, const UiRect& rect, float cornerRadius,
                                   FillMethod method, int origin, bool clockwise, float amount,
                                   int segments = 8);

// The rectangle of a texture of this aspect (width / height) fitted inside `rect`.
UiRect fitAspect(const UiRect& rect, float aspect);

// Signed area (positive for clockwise screen order) of a polygon, for tests and checks.
float polygonArea(const std::vector<glm::vec2>& poly);

}  // namespace sd
