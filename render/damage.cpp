/*
 * Works out which rectangles of a kept picture must be drawn again. holdUnderCovers may first put
 * old entries back into the new piece list, changedArea then compares the two lists and gathers
 * the differing rectangles in a Damage, and disjoint can split rectangles so that no pixel is
 * covered twice. The functions share no state. What carries over between frames is the caller's
 * piece list, so the list as holdUnderCovers left it is the one to compare against next time.
 */
#include "render/damage.h"

#include <unordered_map>

namespace sd {

void Damage::add(const PixelRect& r) {
  if (r.empty()) return;
  PixelRect grown = r;
  // Swallow every rectangle that is cheaper drawn together with it.
  for (bool merged = true; merged;) {
    // Each merge restarts the scan, as the larger rectangle may now take in one already passed
    // over. Two 10x10 squares side by side merge (200 <= 200); a one-pixel gap gives 210 and keeps
    // them apart.
    merged = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      const PixelRect u = rects_[i].united(grown);
      if (u.area() <= rects_[i].area() + grown.area()) {
        grown = u;
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  rects_.push_back(grown);
  while (rects_.size() > kMaxRects) {
    size_t bi = 0, bj = 1;
    double best = 1e300;
    for (size_t i = 0; i < rects_.size(); ++i)
      for (size_t j = i + 1; j < rects_.size(); ++j) {
        const double growth =
            rects_[i].united(rects_[j]).area() - rects_[i].area() - rects_[j].area();
        if (growth < best) {
          best = growth;
          bi = i;
          bj = j;
        }
      }
    const PixelRect u = rects_[bi].united(rects_[bj]);
    // bj > bi, so it goes first and bi stays valid. Two out and at most one back in keeps the
    // recursion finite.
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bj));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bi));
    add(u);
  }
}

Damage Damage::clipped(const PixelRect& screen) const {
  Damage d;
  for (const PixelRect& r : rects_) d.add(r.clipped(screen));
  return d;
}

double Damage::area() const {
  double a = 0;
  for (const PixelRect& r : rects_) a += r.area();
  return a;
}

PixelRect Damage::bounds() const {
  PixelRect b;
  for (const PixelRect& r : rects_) b = b.united(r);
  return b;
}

std::vector<PixelRect> disjoint(const std::vector<PixelRect>& rects) {
  std::vector<PixelRect> out, part, next;
  for (const PixelRect& r : rects) {
    if (r.empty()) continue;
    // r less every rectangle already out (the pieces around each, at most four).
    part.assign(1, r);
    for (size_t i = 0; i < out.size() && !part.empty(); ++i) {
      const PixelRect& o = out[i];
      next.clear();
      for (const PixelRect& p : part) {
        const PixelRect c = p.clipped(o);
        if (c.empty()) {
          next.push_back(p);
          continue;
        }
        // Bands above and below take p's full width, the side pieces only c's height, so no corner
        // comes twice.
        for (const PixelRect& q : {PixelRect{p.x0, p.y0, p.x1, c.y0}, PixelRect{p.x0, c.y1, p.x1, p.y1},
                                   PixelRect{p.x0, c.y0, c.x0, c.y1}, PixelRect{c.x1, c.y0, p.x1, c.y1}})
          if (!q.empty()) next.push_back(q);
      }
      part.swap(next);
    }
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

Damage changedArea(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& after,
                   const PixelRect& screen) {
  std::unordered_map<uint64_t, size_t> at;
  at.reserve(before.size());
  for (size_t i = 0; i < before.size(); ++i)
    if (!at.emplace(before[i].key, i).second) return Damage(screen);
  std::vector<bool> kept(before.size(), false);
  Damage changed;
  size_t lastMatched = 0;
  bool anyMatched = false;
  for (const DrawnPiece& p : after) {
    auto it = at.find(p.key);
    if (it == at.end()) {
      changed.add(p.rect.clipped(screen));
      continue;
    }
    const size_t i = it->second;
    if (kept[i]) return Damage(screen);  // the key twice in `after`
    // Shared pieces must keep their order: A B redrawn as B A matches index 1, then 0.
    if (anyMatched && i < lastMatched) return Damage(screen);
    kept[i] = true;
    lastMatched = i;
    anyMatched = true;
    const DrawnPiece& b = before[i];
    if (b.look != p.look || !(b.rect == p.rect)) {
      // The old place needs redrawing too, to show what the piece had covered.
      changed.add(b.rect.clipped(screen));
      changed.add(p.rect.clipped(screen));
    }
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!kept[i]) changed.add(before[i].rect.clipped(screen));
  return changed;
}

size_t holdUnderCovers(const std::vector<DrawnPiece>& before, std::vector<DrawnPiece>& after,
                       const std::vector<Cover>& covers) {
  if (covers.empty()) return 0;
  std::unordered_map<uint64_t, size_t> at;
  at.reserve(before.size());
  for (size_t i = 0; i < before.size(); ++i) at.emplace(before[i].key, i);
  auto inside = [](const PixelRect& r, const PixelRect& c) { return !r.empty() && r.clipped(c) == r; };
  size_t held = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    auto it = at.find(after[i].key);
    if (it == at.end()) continue;
    const DrawnPiece& b = before[it->second];
    if (b.look == after[i].look && b.rect == after[i].rect) continue;
    // Both the old and the new place must fit, or a visible change would be held back.
    for (const Cover& c : covers)
      if (c.by > i && inside(b.rect, c.rect) && inside(after[i].rect, c.rect)) {
        after[i] = b;
        ++held;
        break;
      }
  }
  return held;
}

}  // namespace sd
