/*
 * Defines integer and float rectangles as plain structs of four edges; widths and heights are
 * computed on demand, and nothing forces left below right. The named constructors store edges
 * without sorting them, so code that needs a real area asks the emptiness tests or sorts first.
 * The make forms of offset, inset and sort return a changed copy, while the plain forms write in
 * place. Integer rectangles become float ones through Make, and come back through round, roundOut
 * or roundIn.
 */
#ifndef PLATFORM_SKIA_SK_RECT_H_
#define PLATFORM_SKIA_SK_RECT_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_size.h"

// Integer rectangle; right and bottom are exclusive. Empty when either side is not positive or
// the width or height does not fit in 32 bits.
struct LOOM_PLATFORM_EXPORT SkIRect {
  int32_t fLeft = 0;
  int32_t fTop = 0;
  int32_t fRight = 0;
  int32_t fBottom = 0;

  static constexpr SkIRect MakeEmpty() { return {}; }
  // The edges are kept as given; a swapped pair makes a rectangle that reports itself empty.
  static constexpr SkIRect MakeLTRB(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {l, t, r, b};
  }
  // The right and bottom saturate instead of wrapping.
  static SkIRect MakeXYWH(int32_t x, int32_t y, int32_t w, int32_t h);
  static constexpr SkIRect MakeWH(int32_t w, int32_t h) { return {0, 0, w, h}; }
  static constexpr SkIRect MakeSize(const SkISize& size) { return {0, 0, size.fWidth, size.fHeight}; }

  constexpr int32_t x() const { return fLeft; }
  constexpr int32_t y() const { return fTop; }
  constexpr int32_t left() const { return fLeft; }
  constexpr int32_t top() const { return fTop; }
  constexpr int32_t right() const { return fRight; }
  constexpr int32_t bottom() const { return fBottom; }
  // The sizes in 64 bits cannot overflow; the 32-bit forms are only meaningful for non-empty
  // rectangles.
  constexpr int64_t width64() const { return int64_t{fRight} - fLeft; }
  constexpr int64_t height64() const { return int64_t{fBottom} - fTop; }
  // Call this only once isEmpty() is false. A false isEmpty64() is not enough, because it lets
  // through widths above 2147483647, which this cast cannot represent.
  constexpr int32_t width() const { return static_cast<int32_t>(width64()); }
  constexpr int32_t height() const { return static_cast<int32_t>(height64()); }
  SkISize size() const { return {width(), height()}; }
  // Compares edges only, so a rectangle too large for 32-bit sizes still counts as non-empty. The
  // containment, intersection and join of this struct use this form and therefore keep working on
  // such rectangles.
  constexpr bool isEmpty64() const { return fRight <= fLeft || fBottom <= fTop; }
  bool isEmpty() const;

  void setEmpty() { *this = {}; }
  void setLTRB(int32_t l, int32_t t, int32_t r, int32_t b) { *this = {l, t, r, b}; }
  void offset(int32_t dx, int32_t dy);
  SkIRect makeOffset(int32_t dx, int32_t dy) const {
    SkIRect r = *this;
    r.offset(dx, dy);
    return r;
  }
  // Edges may cross, and are not clamped to a centre: {0, 0, 10, 10} inset by 6 gives {6, 6, 4,
  // 4}, which is empty. Negative amounts grow the rectangle, which is how outset works.
  void inset(int32_t dx, int32_t dy) { *this = {fLeft + dx, fTop + dy, fRight - dx, fBottom - dy}; }
  void outset(int32_t dx, int32_t dy) { inset(-dx, -dy); }

  // Because right and bottom are exclusive, {0, 0, 10, 10} holds (9, 9) but not (10, 10), and an
  // empty rectangle holds no point.
  bool contains(int32_t x, int32_t y) const {
    return x >= fLeft && x < fRight && y >= fTop && y < fBottom;
  }
  bool contains(const SkIRect& r) const;
  // Sets this to the intersection with `r` and returns true when it is not empty; leaves this
  // unchanged otherwise.
  bool intersect(const SkIRect& r);
  // Either argument may be this rectangle, as the result is built aside before it is stored; the
  // one-argument form passes itself as `a`.
  bool intersect(const SkIRect& a, const SkIRect& b);
  static bool Intersects(const SkIRect& a, const SkIRect& b);
  // Grows this to the smallest rectangle around both, including any gap between them.
  void join(const SkIRect& r);

  friend bool operator==(const SkIRect&, const SkIRect&) = default;
};

// Float rectangle with the same edge layout. It may hold unsorted or NaN edges; isEmpty() is then
// true, which makes the rectangle tests for containment and intersection fail.
struct LOOM_PLATFORM_EXPORT SkRect {
  float fLeft = 0;
  float fTop = 0;
  float fRight = 0;
  float fBottom = 0;

  static constexpr SkRect MakeEmpty() { return {}; }
  static constexpr SkRect MakeLTRB(float l, float t, float r, float b) { return {l, t, r, b}; }
  // Stores the sum, not the width, so rounding can change the size: x = 16777216 with w = 1 gives
  // a right edge of 16777216 and a width of 0.
  static constexpr SkRect MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
  static constexpr SkRect MakeWH(float w, float h) { return {0, 0, w, h}; }
  static constexpr SkRect MakeIWH(int w, int h) {
    return {0, 0, static_cast<float>(w), static_cast<float>(h)};
  }
  static constexpr SkRect MakeSize(const SkSize& size) { return {0, 0, size.fWidth, size.fHeight}; }
  // Float holds every whole number exactly only up to 16777216, so an edge at 16777217 moves to
  // 16777216.
  static constexpr SkRect Make(const SkIRect& r) {
    return {static_cast<float>(r.fLeft), static_cast<float>(r.fTop), static_cast<float>(r.fRight),
            static_cast<float>(r.fBottom)};
  }
  static constexpr SkRect Make(const SkISize& size) { return MakeIWH(size.fWidth, size.fHeight); }

  constexpr float x() const { return fLeft; }
  constexpr float y() const { return fTop; }
  constexpr float left() const { return fLeft; }
  constexpr float top() const { return fTop; }
  constexpr float right() const { return fRight; }
  constexpr float bottom() const { return fBottom; }
  constexpr float width() const { return fRight - fLeft; }
  constexpr float height() const { return fBottom - fTop; }
  // Halving before adding keeps the sum in range: two edges at 3e38 would add up to infinity,
  // while their halves give 3e38.
  constexpr float centerX() const { return fLeft * 0.5f + fRight * 0.5f; }
  constexpr float centerY() const { return fTop * 0.5f + fBottom * 0.5f; }
  // Empty also when a coordinate is NaN.
  constexpr bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
  bool isFinite() const;
  // A rectangle of zero width or height is sorted yet empty, so this does not replace isEmpty().
  // NaN makes it false.
  bool isSorted() const { return fLeft <= fRight && fTop <= fBottom; }

  void setEmpty() { *this = {}; }
  void setLTRB(float l, float t, float r, float b) { *this = {l, t, r, b}; }
  void setXYWH(float x, float y, float w, float h) { *this = MakeXYWH(x, y, w, h); }
  void setWH(float w, float h) { *this = MakeWH(w, h); }
  // The bounds of `count` points; empty when there are none or one is not finite.
  bool setBoundsCheck(const SkPoint points[], int count);
  // Drops the result, so the caller cannot tell a point that is not finite from having no points:
  // both leave this empty.
  void setBounds(const SkPoint points[], int count) { setBoundsCheck(points, count); }
  void sort();
  SkRect makeSorted() const {
    SkRect r = *this;
    r.sort();
    return r;
  }

  void offset(float dx, float dy) { *this = {fLeft + dx, fTop + dy, fRight + dx, fBottom + dy}; }
  void offset(const SkPoint& delta) { offset(delta.fX, delta.fY); }
  SkRect makeOffset(float dx, float dy) const {
    return {fLeft + dx, fTop + dy, fRight + dx, fBottom + dy};
  }
  void inset(float dx, float dy) { *this = {fLeft + dx, fTop + dy, fRight - dx, fBottom - dy}; }
  void outset(float dx, float dy) { inset(-dx, -dy); }
  SkRect makeInset(float dx, float dy) const {
    SkRect r = *this;
    r.inset(dx, dy);
    return r;
  }
  SkRect makeOutset(float dx, float dy) const { return makeInset(-dx, -dy); }

  bool contains(float x, float y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
  bool contains(const SkRect& r) const;
  // The edges are rounded to float before the comparison, so beyond 16777216 the answer is about
  // the rounded rectangle.
  bool contains(const SkIRect& r) const { return contains(Make(r)); }
  bool intersect(const SkRect& r);
  bool intersect(const SkRect& a, const SkRect& b);
  bool intersects(const SkRect& r) const;
  static bool Intersects(const SkRect& a, const SkRect& b) { return a.intersects(b); }
  void join(const SkRect& r);

  // Integer rectangles: rounded to nearest, grown to whole pixels, or shrunk to them. Values
  // beyond the 32-bit range saturate; NaN gives an empty rectangle.
  SkIRect round() const;
  SkIRect roundOut() const;
  void roundOut(SkIRect* out) const { *out = roundOut(); }
  void round(SkIRect* out) const { *out = round(); }
  SkIRect roundIn() const;

  // Compares as floats do: a rectangle with a NaN edge does not equal even itself, while 0 and -0
  // are equal.
  friend bool operator==(const SkRect&, const SkRect&) = default;
};

#endif  // PLATFORM_SKIA_SK_RECT_H_
