/*
 * Keeps a flat 3-D outline with its plane normal and cuts other outlines along that plane, so that
 * quads can be ordered by depth. A quad's rectangle is mapped and clipped to points, from which
 * the normal is rebuilt. Splitting measures every point against the plane and hands back the whole
 * polygon or two new pieces with the same source quad, normal and order index. For drawing, the
 * points go back to layer space and are fanned into 2-D quads. The source quad is only pointed to,
 * not owned.
 */
#include "loom/service/display/bsp/draw_polygon.h"

#include <cstddef>
#include <utility>

#include "platform/cc/base/math_util.h"

namespace loom {
namespace {

// Points this close to a splitting plane count as lying in it.
constexpr float kSplitThreshold = 0.05f;

// Where the edge from `a` (distance `da`) to `b` (distance `db`) crosses the plane.
gfx::Point3F Crossing(const gfx::Point3F& a, const gfx::Point3F& b, float da, float db) {
  // `da` and `db` must differ; SplitPolygon passes edges that start in or beyond the plane and end
  // strictly on the other side. With `da` -5 and `db` 15, t is 0.25. With `da` 0, t is 0 and the
  // result is exactly `a`, which Piece relies on to spot a repeated point.
  const float t = da / (da - db);
  auto lerp = [t](float from, float to) {
    const float diff = to - from;
    return static_cast<float>(static_cast<double>(from) +
                              static_cast<double>(diff) * static_cast<double>(t));
  };
  return gfx::Point3F(lerp(a.x(), b.x()), lerp(a.y(), b.y()), lerp(a.z(), b.z()));
}

// The start of the cyclic run of distances for which `in_run` holds; one such distance exists.
template <typename Predicate>
size_t RunStart(const std::vector<float>& distances, Predicate in_run) {
  const size_t n = distances.size();
  size_t start = 0;
  while (!in_run(distances[start])) ++start;
  // Index 0 may fall inside the run, so step back, wrapping around, to its first point: for {1,
  // -1, 1} and d > 0 the start moves from 0 to 2. The step count ends the loop if the run covers
  // the whole outline.
  for (size_t steps = 0; steps < n && in_run(distances[(start + n - 1) % n]); ++steps) {
    start = (start + n - 1) % n;
  }
  return start;
}

// `first`, the points from `from` up to but not including `to`, then `last` unless it
// repeats the point before it.
std::vector<gfx::Point3F> Piece(const std::vector<gfx::Point3F>& points, size_t from, size_t to,
                                const gfx::Point3F& first, const gfx::Point3F& last) {
  const size_t n = points.size();
  std::vector<gfx::Point3F> piece;
  piece.reserve(n + 2);
  piece.push_back(first);
  for (size_t i = from; i != to; i = (i + 1) % n) piece.push_back(points[i]);
  // A point in the plane at the end of the run is itself the crossing and would otherwise appear
  // twice.
  if (!(piece.back() == last)) piece.push_back(last);
  return piece;
}

}  // namespace

DrawPolygon::DrawPolygon() = default;

DrawPolygon::DrawPolygon(const DrawQuad* source_quad, const std::vector<gfx::Point3F>& points,
                         const gfx::Vector3dF& normal, int order_index)
    : points_(points),
      normal_(normal),
      order_index_(order_index),
      source_quad_(source_quad),
      is_split_(true) {}

DrawPolygon::DrawPolygon(const DrawQuad* source_quad, const gfx::RectF& visible_layer_rect,
                         const gfx::Transform& transform, int order_index)
    : normal_(0.0f, 0.0f, 1.0f), order_index_(order_index), source_quad_(source_quad) {
  gfx::Point3F clipped[cc::MathUtil::kMaxClippedQuadVertices];
  int count = 0;
  // Fewer than three points leave a zero normal, which the renderer drops.
  static_cast<void>(
      cc::MathUtil::MapClippedQuad3d(transform, gfx::QuadF(visible_layer_rect), clipped, &count));
  points_.assign(clipped, clipped + count);
  // This vector only picks the side; ConstructNormal takes the direction from the points, so they
  // must be assigned first.
  transform.TransformVector(&normal_);
  ConstructNormal();
}

DrawPolygon::~DrawPolygon() = default;

std::unique_ptr<DrawPolygon> DrawPolygon::CreateCopy() const {
  // The copy constructor is deleted, so a field added to the class must be carried over here by
  // hand.
  auto copy = std::make_unique<DrawPolygon>();
  copy->points_ = points_;
  copy->normal_ = normal_;
  copy->order_index_ = order_index_;
  copy->source_quad_ = source_quad_;
  copy->is_split_ = is_split_;
  return copy;
}

float DrawPolygon::SignedPointDistance(const gfx::Point3F& point) const {
  // A true distance only while normal_ has unit length.
  return gfx::DotProduct(point - points_[0], normal_);
}

void DrawPolygon::SplitPolygon(std::unique_ptr<DrawPolygon> polygon,
                               std::unique_ptr<DrawPolygon>* front,
                               std::unique_ptr<DrawPolygon>* back, bool* is_coplanar) const {
  const std::vector<gfx::Point3F>& points = polygon->points_;
  std::vector<float> distances(points.size());
  bool any_front = false;
  bool any_back = false;
  for (size_t i = 0; i < points.size(); ++i) {
    float distance = SignedPointDistance(points[i]);
    if (distance < -kSplitThreshold) {
      any_back = true;
    } else if (distance > kSplitThreshold) {
      any_front = true;
    } else {
      // Snapped to zero so that the sign tests below count the point as neither front nor back.
      distance = 0.0f;
    }
    distances[i] = distance;
  }

  if (!any_front && !any_back) {
    *is_coplanar = true;
    // Equal order indices go to `front`.
    if (polygon->order_index_ < order_index_) {
      *back = std::move(polygon);
    } else {
      *front = std::move(polygon);
    }
    return;
  }
  *is_coplanar = false;
  if (!any_back) {
    *front = std::move(polygon);
    return;
  }
  if (!any_front) {
    *back = std::move(polygon);
    return;
  }

  const size_t n = points.size();
  // Expects one front run and one back run, as a convex outline has. For distances {-5, 15, 15,
  // -5} the front run starts at 1 and the back run at 3; the front piece is crossing 0-1, points 1
  // and 2, crossing 2-3, and the back piece is crossing 2-3, points 3 and 0, crossing 0-1. Both
  // keep the winding.
  const size_t front_start = RunStart(distances, [](float d) { return d > 0.0f; });
  const size_t back_start = RunStart(distances, [](float d) { return d < 0.0f; });
  const size_t before_front = (front_start + n - 1) % n;
  const size_t before_back = (back_start + n - 1) % n;
  const gfx::Point3F into_front = Crossing(points[before_front], points[front_start],
                                           distances[before_front], distances[front_start]);
  const gfx::Point3F into_back = Crossing(points[before_back], points[back_start],
                                          distances[before_back], distances[back_start]);

  *front = std::make_unique<DrawPolygon>(
      polygon->source_quad_, Piece(points, front_start, back_start, into_front, into_back),
      polygon->normal_, polygon->order_index_);
  *back = std::make_unique<DrawPolygon>(
      polygon->source_quad_, Piece(points, back_start, front_start, into_back, into_front),
      polygon->normal_, polygon->order_index_);
}

void DrawPolygon::ToQuads2D(std::vector<gfx::QuadF>* quads) const {
  const size_t n = points_.size();
  // Also keeps the unsigned n - 1 below from wrapping on an empty outline.
  if (n <= 2) return;
  const gfx::PointF first = points_[0].AsPointF();
  size_t i = 1;
  while (i < n - 1) {
    // Each full quad uses up two fan triangles: six points give (0, 1, 2, 3) and (0, 3, 4, 5).
    if (i + 2 < n) {
      quads->emplace_back(first, points_[i].AsPointF(), points_[i + 1].AsPointF(),
                          points_[i + 2].AsPointF());
      i += 2;
    } else {
      quads->emplace_back(first, points_[i].AsPointF(), points_[i + 1].AsPointF(),
                          points_[i + 1].AsPointF());
      i += 1;
    }
  }
}

void DrawPolygon::TransformToScreenSpace(const gfx::Transform& transform) {
  ApplyTransform(transform);
  transform.TransformVector(&normal_);
  ConstructNormal();
}

void DrawPolygon::TransformToLayerSpace(const gfx::Transform& inverse_transform) {
  ApplyTransform(inverse_transform);
  // Set outright, whichever side the polygon faced before.
  normal_ = gfx::Vector3dF(0.0f, 0.0f, -1.0f);
}

void DrawPolygon::ApplyTransform(const gfx::Transform& transform) {
  for (gfx::Point3F& point : points_) transform.TransformPoint(&point);
}

void DrawPolygon::ApplyTransformToNormal(const gfx::Transform& transform) {
  gfx::Transform inverse_transpose;
  if (!transform.GetInverse(&inverse_transpose)) return;
  inverse_transpose.Transpose();
  gfx::Point3F as_point(normal_.x(), normal_.y(), normal_.z());
  inverse_transpose.TransformPoint(&as_point);
  normal_ = as_point.OffsetFromOrigin();
  const float length = normal_.Length();
  if (length != 0.0f && length != 1.0f) normal_.Scale(1.0f / length);
}

void DrawPolygon::ConstructNormal() {
  gfx::Vector3dF sum;
  const size_t n = points_.size();
  const size_t half = n / 2;
  for (size_t i = 1; i + half < n; ++i) {
    // Pairs points half an outline apart: four points give the single product of edges 0-1 and
    // 0-3. Fewer than three points add nothing, and the normal becomes zero.
    sum += gfx::CrossProduct(points_[i] - points_[0], points_[i + half] - points_[0]);
  }
  float length = sum.Length();
  // A negative length makes the scaling below flip the sum as well as normalise it.
  if (gfx::DotProduct(normal_, sum) < 0.0f) length = -length;
  if (length != 0.0f && length != 1.0f) sum.Scale(1.0f / length);
  normal_ = sum;
}

}  // namespace loom
