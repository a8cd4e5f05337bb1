#ifndef PLATFORM_SKIA_RASTER_POLYGON_COVERAGE_H_
#define PLATFORM_SKIA_RASTER_POLYGON_COVERAGE_H_

#include <cstdint>
#include <memory>

#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/polygon_rows.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rect.h"

namespace skia_raster {

// The fill of one small polygon, computed row by row as it is drawn rather than into a mask made
// first: the bytes are those FillPolygons gives for the polygon as one contour, and each row is
// computed on whichever thread draws it. Without anti-aliasing a row costs the same in any order;
// with it, rows read in order through a cursor cost only their own work.
class PolygonCoverage final : public Coverage {
 public:
  static constexpr int kMaxPoints = 8;

  // `points` are in device space; null when FillPolygons would give null, or for an inverse fill
  // type or more than kMaxPoints points (which FillPolygons draws).
  static std::unique_ptr<PolygonCoverage> Make(const SkPoint points[], int count,
                                               SkPathFillType fill_type, bool anti_alias,
                                               const SkIRect& clip_bounds);

  bool Row(int y, int x0, int x1, uint8_t* out) const override;
  bool NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const override;
  bool ReadsRowsInOrder() const override { return anti_alias_; }

  bool anti_alias() const { return anti_alias_; }
  // Without anti-aliasing: the runs of covered pixels in [x0, x1) of row y, left to right, in
  // `spans` (room for kMaxPoints); returns how many.
  size_t Spans(int y, int x0, int x1, Span* spans) const;

 private:
  PolygonCoverage(const SkIRect& bounds, bool anti_alias, bool even_odd);
  void AddEdges(const SkPoint points[], int count);
  // Leaves the cursor at mask row `row`.
  void Seek(int row, CoverageCursor* cursor) const;

  bool anti_alias_;
  bool even_odd_;
  int line_count_ = 0;
  int edge_count_ = 0;
  EdgeLine lines_[3 * kMaxPoints];
  CenterEdge edges_[kMaxPoints];
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_POLYGON_COVERAGE_H_
