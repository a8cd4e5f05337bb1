#ifndef PLATFORM_SKIA_SK_RRECT_H_
#define PLATFORM_SKIA_SK_RRECT_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"

// A rectangle with elliptical corners. Radii are kept drawable: a negative, NaN or infinite
// radius becomes 0, a corner with one zero radius is square, and radii too large for the
// rectangle are scaled down together until adjacent corners just meet.
class LOOM_PLATFORM_EXPORT SkRRect {
 public:
  enum Type { kEmpty_Type, kRect_Type, kOval_Type, kSimple_Type, kNinePatch_Type, kComplex_Type };
  enum Corner { kUpperLeft_Corner, kUpperRight_Corner, kLowerRight_Corner, kLowerLeft_Corner };

  SkRRect() = default;

  static SkRRect MakeEmpty() { return {}; }
  static SkRRect MakeRect(const SkRect& rect);
  static SkRRect MakeOval(const SkRect& oval);
  static SkRRect MakeRectXY(const SkRect& rect, float x_radius, float y_radius);

  void setEmpty() { *this = {}; }
  void setRect(const SkRect& rect);
  void setOval(const SkRect& oval);
  void setRectXY(const SkRect& rect, float x_radius, float y_radius);
  // Radii in corner order: upper left, upper right, lower right, lower left.
  void setRectRadii(const SkRect& rect, const SkVector radii[4]);

  Type getType() const { return type_; }
  Type type() const { return type_; }
  bool isEmpty() const { return type_ == kEmpty_Type; }
  bool isRect() const { return type_ == kRect_Type; }
  bool isOval() const { return type_ == kOval_Type; }
  bool isSimple() const { return type_ == kSimple_Type; }
  bool isNinePatch() const { return type_ == kNinePatch_Type; }
  bool isComplex() const { return type_ == kComplex_Type; }

  const SkRect& rect() const { return rect_; }
  const SkRect& getBounds() const { return rect_; }
  SkVector radii(Corner corner) const { return radii_[corner]; }
  SkVector getSimpleRadii() const { return radii_[0]; }

  void offset(float dx, float dy) { rect_.offset(dx, dy); }
  SkRRect makeOffset(float dx, float dy) const {
    SkRRect r = *this;
    r.offset(dx, dy);
    return r;
  }
  // Whether the point lies inside the rounded shape.
  bool contains(float x, float y) const;
  // Whether `rect` lies wholly inside the rounded shape.
  bool contains(const SkRect& rect) const;

  friend bool operator==(const SkRRect& a, const SkRRect& b);

 private:
  void Normalize();

  SkRect rect_;
  SkVector radii_[4];
  Type type_ = kEmpty_Type;
};

// Exported beside the class, as a friend declaration cannot carry the attribute.
LOOM_PLATFORM_EXPORT bool operator==(const SkRRect& a, const SkRRect& b);

#endif  // PLATFORM_SKIA_SK_RRECT_H_
