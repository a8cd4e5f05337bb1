/*
 * Defines plain integer and float width and height pairs that store negative values unchanged and
 * leave rejecting them to isEmpty().
 */
#ifndef PLATFORM_SKIA_SK_SIZE_H_
#define PLATFORM_SKIA_SK_SIZE_H_

#include <cstdint>

struct SkISize {
  int32_t fWidth = 0;
  int32_t fHeight = 0;

  static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
  static constexpr SkISize MakeEmpty() { return {}; }
  constexpr int32_t width() const { return fWidth; }
  constexpr int32_t height() const { return fHeight; }
  constexpr bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
  // Widened before multiplying: 65536 by 65536 is 4294967296, which 32 bits cannot hold.
  constexpr int64_t area() const { return int64_t{fWidth} * fHeight; }
  friend bool operator==(const SkISize&, const SkISize&) = default;
};

struct SkSize {
  float fWidth = 0;
  float fHeight = 0;

  static constexpr SkSize Make(float w, float h) { return {w, h}; }
  constexpr float width() const { return fWidth; }
  constexpr float height() const { return fHeight; }
  // The negated test makes a NaN side count as empty, which `<= 0` would miss.
  constexpr bool isEmpty() const { return !(fWidth > 0 && fHeight > 0); }
  friend bool operator==(const SkSize&, const SkSize&) = default;
};

#endif  // PLATFORM_SKIA_SK_SIZE_H_
