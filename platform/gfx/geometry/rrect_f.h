#ifndef PLATFORM_GFX_GEOMETRY_RRECT_F_H_
#define PLATFORM_GFX_GEOMETRY_RRECT_F_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace gfx {

// A rectangle with elliptical corners. Radii are kept usable: negative or NaN radii become 0, a
// corner with one zero radius is square, and radii too large for the rectangle are scaled down
// together until adjacent corners just meet.
class LOOM_PLATFORM_EXPORT RRectF {
 public:
  // The values are those of the wire.
  enum class Type {
    kEmpty = 0,    // the rectangle is empty
    kRect = 1,     // no rounded corner
    kSingle = 2,   // four equal circular corners
    kSimple = 3,   // four equal elliptical corners
    kOval = 4,     // an ellipse filling the rectangle
    kComplex = 5,  // anything else
  };
  enum class Corner { kUpperLeft = 0, kUpperRight = 1, kLowerRight = 2, kLowerLeft = 3 };

  constexpr RRectF() = default;
  explicit RRectF(const RectF& rect) : rect_(rect) {}
  RRectF(const RectF& rect, float radius) : RRectF(rect, radius, radius) {}
  RRectF(const RectF& rect, float x_radius, float y_radius);
  RRectF(const RectF& rect, const Vector2dF& upper_left, const Vector2dF& upper_right,
         const Vector2dF& lower_right, const Vector2dF& lower_left);

  const RectF& rect() const { return rect_; }
  Type GetType() const;
  bool IsEmpty() const { return GetType() == Type::kEmpty; }

  Vector2dF GetCornerRadii(Corner corner) const { return radii_[static_cast<int>(corner)]; }
  void SetCornerRadii(Corner corner, const Vector2dF& radii);
  // The radii shared by all corners of a kSingle, kSimple or kOval shape: the upper left ones.
  Vector2dF GetSimpleRadii() const { return radii_[0]; }

  void Scale(float scale) { Scale(scale, scale); }
  void Scale(float x_scale, float y_scale);
  void Offset(const Vector2dF& distance) { rect_.Offset(distance); }
  RRectF& operator+=(const Vector2dF& distance) {
    Offset(distance);
    return *this;
  }
  RRectF& operator-=(const Vector2dF& distance) {
    Offset(-distance);
    return *this;
  }

  // "x,y WxH, rounded corners: ul;ur;lr;ll".
  std::string ToString() const;

  friend bool operator==(const RRectF&, const RRectF&) = default;

 private:
  void Normalize();

  RectF rect_;
  // Upper left, upper right, lower right, lower left.
  Vector2dF radii_[4];
};

// Builds an RRectF from a rectangle and per-corner radii; the type follows from them.
class RRectFBuilder {
 public:
  RRectFBuilder& set_rect(const RectF& rect) {
    rect_ = rect;
    return *this;
  }
  RRectFBuilder& set_radius(float x_radius, float y_radius) {
    return set_upper_left(x_radius, y_radius)
        .set_upper_right(x_radius, y_radius)
        .set_lower_right(x_radius, y_radius)
        .set_lower_left(x_radius, y_radius);
  }
  RRectFBuilder& set_upper_left(float x_radius, float y_radius) {
    upper_left_ = Vector2dF(x_radius, y_radius);
    return *this;
  }
  RRectFBuilder& set_upper_right(float x_radius, float y_radius) {
    upper_right_ = Vector2dF(x_radius, y_radius);
    return *this;
  }
  RRectFBuilder& set_lower_right(float x_radius, float y_radius) {
    lower_right_ = Vector2dF(x_radius, y_radius);
    return *this;
  }
  RRectFBuilder& set_lower_left(float x_radius, float y_radius) {
    lower_left_ = Vector2dF(x_radius, y_radius);
    return *this;
  }

  RRectF Build() const {
    return RRectF(rect_, upper_left_, upper_right_, lower_right_, lower_left_);
  }

 private:
  RectF rect_;
  Vector2dF upper_left_;
  Vector2dF upper_right_;
  Vector2dF lower_right_;
  Vector2dF lower_left_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_RRECT_F_H_
