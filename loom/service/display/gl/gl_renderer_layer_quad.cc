/*
 * Turns a quad into four normalised lines and finds its corners again from them. The constructor
 * taking a quad gives the lines one facing, positive inside, whichever way the corners wind, so
 * that adding to an edge's z moves it outward. ToQuadF and ToFloatArray then read the edges in the
 * order left, top, right, bottom, and both step round a side of no length, whose terms stay zero.
 */
#include "loom/service/display/gl/gl_renderer_layer_quad.h"

#include <cmath>

namespace loom {

LayerQuad::Edge::Edge(const gfx::PointF& p, const gfx::PointF& q) {
  if (p == q) {
    // The terms stay zero: dividing them by a length of zero would make them NaN.
    degenerate_ = true;
    return;
  }
  // From (2, 8) to (2, 3) the terms are 5, 0 and -10; divided by the length 5 they become 1, 0,
  // -2, the line x = 2 with its positive side to the right.
  const float a = p.y() - q.y();
  const float b = q.x() - p.x();
  const float c = p.x() * q.y() - q.x() * p.y();
  const float length = std::sqrt(a * a + b * b);
  x_ = a / length;
  y_ = b / length;
  z_ = c / length;
}

gfx::PointF LayerQuad::Edge::Intersect(const Edge& e) const {
  // Cramer's rule on the two line equations, so the lines must not be parallel: both denominators
  // would be zero. Left 1, 0, -2 and top 0, 1, -3 meet at (2, 3).
  return gfx::PointF((y() * e.z() - e.y() * z()) / (x() * e.y() - e.x() * y()),
                     (x() * e.z() - e.x() * z()) / (e.x() * y() - x() * e.y()));
}

LayerQuad::LayerQuad(const gfx::QuadF& quad)
    : left_(quad.p4(), quad.p1()),
      top_(quad.p1(), quad.p2()),
      right_(quad.p2(), quad.p3()),
      bottom_(quad.p3(), quad.p4()) {
  if (!quad.IsCounterClockwise()) return;
  // Negating all three terms keeps the line where it is and swaps its positive and negative sides.
  left_.scale(-1);
  top_.scale(-1);
  right_.scale(-1);
  bottom_.scale(-1);
}

LayerQuad::LayerQuad(const Edge& left, const Edge& top, const Edge& right, const Edge& bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom) {}

gfx::QuadF LayerQuad::ToQuadF() const {
  const int degenerate_count = left_.degenerate() + top_.degenerate() + right_.degenerate() +
                               bottom_.degenerate();
  if (degenerate_count > 1) return gfx::QuadF();
  // With p4 equal to p1, the top and bottom sides meet in that one point, which fills both
  // corners. The cases below do the same for the other sides.
  if (left_.degenerate()) {
    return gfx::QuadF(top_.Intersect(bottom_), top_.Intersect(right_), right_.Intersect(bottom_),
                      top_.Intersect(bottom_));
  }
  if (top_.degenerate()) {
    return gfx::QuadF(left_.Intersect(right_), left_.Intersect(right_), right_.Intersect(bottom_),
                      left_.Intersect(bottom_));
  }
  if (right_.degenerate()) {
    return gfx::QuadF(left_.Intersect(top_), top_.Intersect(bottom_), top_.Intersect(bottom_),
                      left_.Intersect(bottom_));
  }
  if (bottom_.degenerate()) {
    return gfx::QuadF(left_.Intersect(top_), top_.Intersect(right_), left_.Intersect(right_),
                      left_.Intersect(right_));
  }
  return gfx::QuadF(left_.Intersect(top_), top_.Intersect(right_), right_.Intersect(bottom_),
                    bottom_.Intersect(left_));
}

void LayerQuad::ToFloatArray(float flattened[12]) const {
  const Edge* edges[4] = {&left_, &top_, &right_, &bottom_};
  for (int i = 0; i < 4; ++i) {
    // Adding 3 modulo 4 steps back one side, so left, at 0, takes bottom, at 3.
    const Edge* edge = edges[i]->degenerate() ? edges[(i + 3) % 4] : edges[i];
    flattened[i * 3] = edge->x();
    flattened[i * 3 + 1] = edge->y();
    flattened[i * 3 + 2] = edge->z();
  }
}

}  // namespace loom
