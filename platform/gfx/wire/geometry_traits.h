/*
 * Maps the geometry types to and from their wire views. Getters provide the fields for writing,
 * and Read checks what it must and then builds the value. Rectangles and sizes refuse negative
 * extents, while points and vectors take whatever numbers arrive. Larger shapes are made from
 * smaller ones: a mask filter reads a rounded rectangle, which reads a rectangle and its corner
 * vectors, so a refusal deep inside travels up to the outermost read.
 */
#ifndef PLATFORM_GFX_WIRE_GEOMETRY_TRAITS_H_
#define PLATFORM_GFX_WIRE_GEOMETRY_TRAITS_H_

#include <array>
#include <cstdint>
#include <optional>

#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector2d.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/gfx/wire/geometry.weft-shared.h"
#include "platform/weft/fixed_array_serialization.h"

// The geometry values' readers: a refused value fails the enclosing read without a text.
namespace weft {

// A negative size is refused; a right or bottom edge beyond 2^31 - 1 is pulled back to it.
template <>
struct StructTraits<gfx::wire::RectDataView, gfx::Rect> {
  static int32_t x(const gfx::Rect& r) { return r.x(); }
  static int32_t y(const gfx::Rect& r) { return r.y(); }
  static int32_t width(const gfx::Rect& r) { return r.width(); }
  static int32_t height(const gfx::Rect& r) { return r.height(); }
  static bool Read(gfx::wire::RectDataView data, gfx::Rect* output) {
    // Checked before SetRect, so a refused rectangle leaves the output unchanged. Zero is allowed,
    // and so are negative origins.
    if (data.width() < 0 || data.height() < 0) return false;
    // For example, x = 2147483637 with width 20 would end past the limit, so the width becomes 10
    // and the right edge 2147483647.
    output->SetRect(data.x(), data.y(), data.width(), data.height());
    return true;
  }
};

// A size below 0 is refused (NaN is not below 0); a size of at most 2^-20 reads as 0.
template <>
struct StructTraits<gfx::wire::RectFDataView, gfx::RectF> {
  static float x(const gfx::RectF& r) { return r.x(); }
  static float y(const gfx::RectF& r) { return r.y(); }
  static float width(const gfx::RectF& r) { return r.width(); }
  static float height(const gfx::RectF& r) { return r.height(); }
  static bool Read(gfx::wire::RectFDataView data, gfx::RectF* output) {
    // Negative zero compares equal to 0 and so passes as well. The origin is not checked.
    if (data.width() < 0 || data.height() < 0) return false;
    *output = gfx::RectF(data.x(), data.y(), data.width(), data.height());
    return true;
  }
};

// Either side may be 0, so an empty size such as 0 by 5 is read normally; a single negative side
// refuses the whole size.
template <>
struct StructTraits<gfx::wire::SizeDataView, gfx::Size> {
  static int32_t width(const gfx::Size& s) { return s.width(); }
  static int32_t height(const gfx::Size& s) { return s.height(); }
  static bool Read(gfx::wire::SizeDataView data, gfx::Size* output) {
    if (data.width() < 0 || data.height() < 0) return false;
    output->SetSize(data.width(), data.height());
    return true;
  }
};

// Any pair of 32-bit coordinates is a valid point, so this read cannot fail.
template <>
struct StructTraits<gfx::wire::PointDataView, gfx::Point> {
  static int32_t x(const gfx::Point& p) { return p.x(); }
  static int32_t y(const gfx::Point& p) { return p.y(); }
  static bool Read(gfx::wire::PointDataView data, gfx::Point* output) {
    output->SetPoint(data.x(), data.y());
    return true;
  }
};

// A size below 0 is refused (NaN is not below 0); a size of at most 2^-20 reads as 0.
template <>
struct StructTraits<gfx::wire::SizeFDataView, gfx::SizeF> {
  static float width(const gfx::SizeF& s) { return s.width(); }
  static float height(const gfx::SizeF& s) { return s.height(); }
  static bool Read(gfx::wire::SizeFDataView data, gfx::SizeF* output) {
    // The same test as for RectF, made before the output is assigned.
    if (data.width() < 0 || data.height() < 0) return false;
    *output = gfx::SizeF(data.width(), data.height());
    return true;
  }
};

// No check is made on the coordinates: NaN and infinities reach the PointF constructor, and code
// that needs finite values has to test for them itself.
template <>
struct StructTraits<gfx::wire::PointFDataView, gfx::PointF> {
  static float x(const gfx::PointF& p) { return p.x(); }
  static float y(const gfx::PointF& p) { return p.y(); }
  static bool Read(gfx::wire::PointFDataView data, gfx::PointF* output) {
    *output = gfx::PointF(data.x(), data.y());
    return true;
  }
};

// Offsets may be negative in either direction, so there is nothing to refuse.
template <>
struct StructTraits<gfx::wire::Vector2dDataView, gfx::Vector2d> {
  static int32_t x(const gfx::Vector2d& v) { return v.x(); }
  static int32_t y(const gfx::Vector2d& v) { return v.y(); }
  static bool Read(gfx::wire::Vector2dDataView data, gfx::Vector2d* output) {
    *output = gfx::Vector2d(data.x(), data.y());
    return true;
  }
};

// Also carries the corner radii of RRectF, with x and y as the two radii of one corner. A negative
// radius is not refused at this level.
template <>
struct StructTraits<gfx::wire::Vector2dFDataView, gfx::Vector2dF> {
  static float x(const gfx::Vector2dF& v) { return v.x(); }
  static float y(const gfx::Vector2dF& v) { return v.y(); }
  static bool Read(gfx::wire::Vector2dFDataView data, gfx::Vector2dF* output) {
    *output = gfx::Vector2dF(data.x(), data.y());
    return true;
  }
};

// The wire type picks which corner radii are read; the builder derives the shape's own type.
template <>
struct StructTraits<gfx::wire::RRectFDataView, gfx::RRectF> {
  static gfx::wire::RRectFType type(const gfx::RRectF& r);
  static const gfx::RectF& rect(const gfx::RRectF& r) { return r.rect(); }
  // The four radius getters answer for their own corner whatever the type is; it is Read that
  // decides which of them count. They return by value, unlike rect.
  static gfx::Vector2dF upper_left(const gfx::RRectF& r) {
    return r.GetCornerRadii(gfx::RRectF::Corner::kUpperLeft);
  }
  static gfx::Vector2dF upper_right(const gfx::RRectF& r) {
    return r.GetCornerRadii(gfx::RRectF::Corner::kUpperRight);
  }
  static gfx::Vector2dF lower_right(const gfx::RRectF& r) {
    return r.GetCornerRadii(gfx::RRectF::Corner::kLowerRight);
  }
  static gfx::Vector2dF lower_left(const gfx::RRectF& r) {
    return r.GetCornerRadii(gfx::RRectF::Corner::kLowerLeft);
  }
  // A shape may come back with another type than the one sent, since the type is worked out again
  // from the rectangle and the radii.
  static bool Read(gfx::wire::RRectFDataView data, gfx::RRectF* output);
};

// Only the rounded corner bounds travel, so a field added to MaskFilterInfo would be lost on the
// way unless it is added here and to the wire struct.
template <>
struct StructTraits<gfx::wire::MaskFilterInfoDataView, gfx::MaskFilterInfo> {
  static const gfx::RRectF& rounded_corner_bounds(const gfx::MaskFilterInfo& m) {
    return m.rounded_corner_bounds();
  }
  static bool Read(gfx::wire::MaskFilterInfoDataView data, gfx::MaskFilterInfo* output) {
    // Read into a local so that a refused shape leaves the output as it was.
    gfx::RRectF bounds;
    if (!data.ReadRoundedCornerBounds(&bounds)) return false;
    *output = gfx::MaskFilterInfo(bounds);
    return true;
  }
};

// The identity travels as a null matrix and every null matrix reads as the identity.
template <>
struct StructTraits<gfx::wire::TransformDataView, gfx::Transform> {
  static std::optional<std::array<float, 16>> matrix(const gfx::Transform& t) {
    // Leaving the matrix out saves sending 16 floats for the identity.
    if (t.IsIdentity()) return std::nullopt;
    std::array<float, 16> elements;
    // Column-major order puts row r, column c at index 4 * c + r, so row 0 of column 3 is element
    // 12. Read has to use the same order, or the matrix would come back transposed.
    t.GetColMajorF(elements.data());
    return elements;
  }
  static bool Read(gfx::wire::TransformDataView data, gfx::Transform* output) {
    std::optional<std::array<float, 16>> elements;
    // A missing matrix is not a failure: the read succeeds with an empty optional, which then
    // selects the default transform. False means that a matrix was present but could not be read.
    if (!data.ReadMatrix(&elements)) return false;
    *output = elements ? gfx::Transform::ColMajorF(elements->data()) : gfx::Transform();
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_GEOMETRY_TRAITS_H_
