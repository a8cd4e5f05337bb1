/*
 * Small value types for a pair of coordinates, one in integers and one in floats, both starting at
 * the origin. SkVector is only another name for SkPoint, so the compiler does not tell positions
 * from displacements.
 */
#ifndef PLATFORM_SKIA_SK_POINT_H_
#define PLATFORM_SKIA_SK_POINT_H_

#include <cmath>
#include <cstdint>

struct SkIPoint {
  int32_t fX = 0;
  int32_t fY = 0;

  static constexpr SkIPoint Make(int32_t x, int32_t y) { return {x, y}; }
  constexpr int32_t x() const { return fX; }
  constexpr int32_t y() const { return fY; }
  friend bool operator==(const SkIPoint&, const SkIPoint&) = default;
};

struct SkPoint {
  float fX = 0;
  float fY = 0;

  static constexpr SkPoint Make(float x, float y) { return {x, y}; }
  constexpr float x() const { return fX; }
  constexpr float y() const { return fY; }
  void set(float x, float y) {
    fX = x;
    fY = y;
  }
  void offset(float dx, float dy) {
    fX += dx;
    fY += dy;
  }
  // Distance from the origin, so (3, 4) gives 5; std::hypot avoids overflow in the intermediate
  // squares.
  float length() const { return std::hypot(fX, fY); }
  bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }

  // Compares exactly, with no tolerance: a point holding NaN differs even from itself, while 0 and
  // -0 match.
  friend bool operator==(const SkPoint&, const SkPoint&) = default;
  friend SkPoint operator+(const SkPoint& a, const SkPoint& b) { return {a.fX + b.fX, a.fY + b.fY}; }
  friend SkPoint operator-(const SkPoint& a, const SkPoint& b) { return {a.fX - b.fX, a.fY - b.fY}; }
  friend SkPoint operator*(const SkPoint& a, float scale) { return {a.fX * scale, a.fY * scale}; }
};

using SkVector = SkPoint;

#endif  // PLATFORM_SKIA_SK_POINT_H_
