// Which part of a kept picture must be drawn again: the window redraws only the
// rectangle where something changed (the turntable and the pulsing buttons of a
// menu over a still 3D view) instead of the whole screen.
//
// A picture is described as the pieces drawn into it, in drawing order: a key
// that names the piece from frame to frame (a UI element, a mesh renderer), a
// fingerprint of how it looks, and the rectangle it can touch. Comparing two such
// lists gives the rectangle to draw again; drawing everything clipped to it gives
// the same pixels as drawing the whole picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sd {

// Pixels [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return empty() ? 0 : x1 - x0; }
  int height() const { return empty() ? 0 : y1 - y0; }
  double area() const { return static_cast<double>(width()) * height(); }
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect united(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  PixelRect clipped(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? PixelRect{} : r;
  }
  bool operator==(const PixelRect& o) const {
    return (empty() && o.empty()) || (x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1);
  }
};

// A few rectangles to draw again. Rectangles that overlap, or lie so close that
// one rectangle around both costs no more pixels, are merged; past `kMaxRects`
// the two that grow least together are. Drawing each rectangle on its own (the
// overlap twice) gives the same pixels as drawing the whole picture.
class Damage {
 public:
  static constexpr size_t kMaxRects = 6;
  Damage() = default;
  explicit Damage(const PixelRect& r) { add(r); }
  void add(const PixelRect& r);
  void add(const Damage& d) {
    for (const PixelRect& r : d.rects_) add(r);
  }
  // The rectangles that lie within `screen`, cut to it.
  Damage clipped(const PixelRect& screen) const;
  const std::vector<PixelRect>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  double area() const;  // overlaps counted twice
  PixelRect bounds() const;

 private:
  std::vector<PixelRect> rects_;
};

// The pixels of `rects` in rectangles that do not overlap: each pixel in one
// only (so that laying them over costs each pixel once), the same pixels in all.
std::vector<PixelRect> disjoint(const std::vector<PixelRect>& rects);

struct DrawnPiece {
  uint64_t key = 0;   // the same thing from frame to frame
  uint64_t look = 0;  // changes whenever what it draws changes
  PixelRect rect;     // everything it can touch
};

// What (within `screen`) differs between a picture drawn from `before` and one
// drawn from `after`: the rectangles of pieces that appeared, went, changed
// their look or moved. When the pieces both pictures share were drawn in another
// order, the whole screen (overlaps may have changed anywhere). Keys must be
// unique within a list; a repeated key makes it the whole screen.
Damage changedArea(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& after,
                   const PixelRect& screen);

// A rectangle hidden all over (at least nine tenths of what lies under it) by
// the piece drawn at index `by` of a picture's list.
struct Cover {
  size_t by = 0;
  PixelRect rect;
};

// Lets changes no one can quite see wait: each piece of `after` that is in
// `before` too, changed its look or place, and lies (before and after) within a
// cover drawn after it, gets its `before` entry back. changedArea(before, after)
// then leaves it out, and the next comparison finds the change again. The button
// pulsing faintly behind a nearly opaque panel is drawn with the panel's next
// redraw instead of every frame. Returns how many pieces wait.
size_t holdUnderCovers(const std::vector<DrawnPiece>& before, std::vector<DrawnPiece>& after,
                       const std::vector<Cover>& covers);

}  // namespace sd
