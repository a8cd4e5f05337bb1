#ifndef PLATFORM_SKIA_RASTER_COVERAGE_H_
#define PLATFORM_SKIA_RASTER_COVERAGE_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rect.h"

namespace skia_raster {

class Coverage;

// Where a shape computed row by row left off, kept by a reader that goes through its rows one
// after another (one cursor per thread), so that each row costs only its own work.
struct CoverageCursor {
  void Clear() {
    shape = nullptr;
    repeat = {};
  }
  // Whether `of` found row y of [x0, x1) to be the repeated one.
  bool Repeats(const Coverage* of, int y, int x0, int x1) const {
    return shape == of && y >= repeat.top && y < repeat.bottom && x0 == repeat.x0 &&
           x1 == repeat.x1;
  }

  // The shape the rest is about; null before a reader's first row.
  const Coverage* shape = nullptr;
  int next_y = 0;
  std::vector<float> edge_x;
  std::vector<float> cells;
  std::vector<uint8_t> row;
  // Rows [top, bottom) of [x0, x1) that are all `row`, or all fully covered when not `partial`.
  struct Repeat {
    int top = 0;
    int bottom = 0;
    int x0 = 0;
    int x1 = 0;
    bool partial = false;
  } repeat;
};

// How much of each device pixel a shape covers, 0 to 255, inside `bounds`.
class Coverage {
 public:
  explicit Coverage(const SkIRect& bounds) : bounds_(bounds) {}
  virtual ~Coverage() = default;

  const SkIRect& bounds() const { return bounds_; }
  // Writes the coverage of [x0, x1) on row y (inside the bounds) to `out`; returns false,
  // leaving `out` alone, when all of them are fully covered.
  virtual bool Row(int y, int x0, int x1, uint8_t* out) const = 0;
  // As Row, for a reader going through the rows in order with `cursor`, which it clears before
  // its first row; downwards, for a shape that ReadsRowsInOrder.
  virtual bool NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const {
    return Row(y, x0, x1, out);
  }
  // Whether NextRow costs much less than Row, so that rows are best read downwards in order.
  virtual bool ReadsRowsInOrder() const { return false; }

 protected:
  SkIRect bounds_;
};

// An axis-aligned device rectangle. Each edge is anti-aliased (exact area) or snapped to
// pixel centres; the AA flags are ordered left, top, right, bottom.
class RectCoverage final : public Coverage {
 public:
  RectCoverage(const SkRect& rect, const bool aa[4], const SkIRect& clip_bounds);
  bool Row(int y, int x0, int x1, uint8_t* out) const override;

 private:
  // Length of [lo, hi) inside pixel i.
  static float Axis(float lo, float hi, int i);

  SkRect rect_;
  // Pixels of full coverage.
  SkIRect inner_;
};

// Coverage held in an alpha-8 buffer over its bounds.
class MaskCoverage final : public Coverage {
 public:
  explicit MaskCoverage(const SkIRect& bounds);
  bool Row(int y, int x0, int x1, uint8_t* out) const override;

  uint8_t* row(int y) { return &alpha_[size_t(y - bounds_.fTop) * size_t(bounds_.width())]; }
  const uint8_t* row(int y) const {
    return &alpha_[size_t(y - bounds_.fTop) * size_t(bounds_.width())];
  }
  void Invert();

 private:
  std::vector<uint8_t> alpha_;
};

// A convex quadrilateral whose edges are each anti-aliased by distance or snapped to pixel
// centres (edge i runs from point i to point i + 1).
class QuadCoverage final : public Coverage {
 public:
  QuadCoverage(const SkPoint points[4], const bool aa[4], const SkIRect& clip_bounds);
  bool Row(int y, int x0, int x1, uint8_t* out) const override;
  // Rows between edges near the rows' direction are often all alike (the sides of a piece of a
  // split plane barely lean, if at all): they are worked out once for the reader.
  bool NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const override;

 private:
  // Of a row: [covered_lo, covered_hi) holds every pixel covered at all, and [full_lo, full_hi)
  // within it only fully covered ones.
  struct Spans {
    int covered_lo;
    int covered_hi;
    int full_lo;
    int full_hi;
  };
  Spans RowSpans(float cy, int x0, int x1) const;
  // What edge i leaves of a pixel centred at (cx, cy).
  float Factor(int i, float cx, float cy) const {
    const float d = a_[i] * cx + b_[i] * cy + c_[i];
    return aa_[i] ? std::clamp(d + 0.5f, 0.0f, 1.0f) : (d >= 0 ? 1.0f : 0.0f);
  }
  // Pixels [from, to) of the row whose coverage starts at x0, one by one.
  void Pixels(float cy, int x0, int from, int to, uint8_t* out) const;
  // Rows [*top, *bottom) of [x0, x1) that may all be alike: edges nearer the rows' direction than
  // the columns' leave them whole, with a row to spare at each end, and the others lean less than
  // a pixel across them. Empty when there are too few.
  void RepeatCandidate(int x0, int x1, int* top, int* bottom) const;
  // Whether rows `top` and `bottom` - 1 having the same coverage makes every row between them
  // have it too: it does when each pixel's coverage moves one way only down the rows.
  bool Monotonic(int top, int bottom, int x0, int x1) const;
  // The rows of [x0, x1) alike, and their coverage, into `cursor`; `out` is room for a row.
  void FindRepeat(int x0, int x1, uint8_t* out, CoverageCursor* cursor) const;

  // Edge lines as a*x + b*y + c, positive inside, |(a, b)| = 1.
  float a_[4];
  float b_[4];
  float c_[4];
  bool aa_[4];
  // For an edge not parallel to the rows: the pixel x at which its distance leaves a pixel
  // whole, and none of it, on the row whose centre is at y 0, and how far both move a row.
  struct RowBounds {
    double full = 0;
    double none = 0;
    double step = 0;
  };
  RowBounds row_bounds_[4];
};

// The device-space polygons of a path: each contour closed, curves flattened.
std::vector<std::vector<SkPoint>> FlattenPath(const SkPath& path, const SkMatrix& matrix);

// The bounds of the mask FillPolygons gives for these arguments; empty when it gives null.
SkIRect FilledBounds(const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type,
                     const SkIRect& clip_bounds);

// Fills polygons inside `clip_bounds`: exact-area anti-aliasing, or pixel centres inside.
// Null when nothing is covered.
std::unique_ptr<MaskCoverage> FillPolygons(const std::vector<std::vector<SkPoint>>& contours,
                                           SkPathFillType fill_type, bool anti_alias,
                                           const SkIRect& clip_bounds);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_COVERAGE_H_
