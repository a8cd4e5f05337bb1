/*
 * Computes the coverage of one small polygon a row at a time, in one of two ways fixed when it is
 * made. With anti-aliasing, edges are clipped into lines whose signed areas are added to a row of
 * cells, and a running sum turns those into bytes; without it, edges are tested against pixel
 * centres. Edges are stored relative to the top-left of the bounds, so the bounds are settled
 * before any edge is added. Rows are then read through const methods, with stepping state kept in
 * the caller's cursor.
 */
#include "platform/skia/raster/polygon_coverage.h"

#include <algorithm>
#include <utility>

namespace skia_raster {

namespace {

// Keeps device coordinates in a range where float and int arithmetic stay exact enough (as
// FillPolygons does).
constexpr float kMaxPolygonCoord = 1 << 29;

}  // namespace

std::unique_ptr<PolygonCoverage> PolygonCoverage::Make(const SkPoint points[], int count,
                                                       SkPathFillType fill_type, bool anti_alias,
                                                       const SkIRect& clip_bounds) {
  if (count <= 0 || count > kMaxPoints || fill_type == SkPathFillType::kInverseWinding ||
      fill_type == SkPathFillType::kInverseEvenOdd) {
    return nullptr;
  }
  SkPoint clamped[kMaxPoints];
  SkRect bounds_f = SkRect::MakeEmpty();
  for (int i = 0; i < count; ++i) {
    if (!points[i].isFinite()) return nullptr;
    const SkPoint p = {std::clamp(points[i].fX, -kMaxPolygonCoord, kMaxPolygonCoord),
                       std::clamp(points[i].fY, -kMaxPolygonCoord, kMaxPolygonCoord)};
    clamped[i] = p;
    // The first point seeds the bounds: growing them from the empty rectangle would pull in (0,
    // 0).
    bounds_f = i == 0 ? SkRect{p.fX, p.fY, p.fX, p.fY}
                      : SkRect{std::min(bounds_f.fLeft, p.fX), std::min(bounds_f.fTop, p.fY),
                               std::max(bounds_f.fRight, p.fX), std::max(bounds_f.fBottom, p.fY)};
  }
  SkIRect bounds = bounds_f.roundOut();
  if (!bounds.intersect(clip_bounds)) return nullptr;
  std::unique_ptr<PolygonCoverage> coverage(
      new PolygonCoverage(bounds, anti_alias, fill_type == SkPathFillType::kEvenOdd));
  coverage->AddEdges(clamped, count);
  return coverage;
}

PolygonCoverage::PolygonCoverage(const SkIRect& bounds, bool anti_alias, bool even_odd)
    : Coverage(bounds), anti_alias_(anti_alias), even_odd_(even_odd) {}

void PolygonCoverage::AddEdges(const SkPoint points[], int count) {
  const SkPoint origin = {float(bounds_.fLeft), float(bounds_.fTop)};
  for (int i = 0; i < count; ++i) {
    SkPoint p = points[i];
    SkPoint q = points[(i + 1) % count];
    if (anti_alias_) {
      // One edge can become three lines: in a mask 100 wide, one from x = -10 to x = 110 is split
      // at 0 and at 100. Hence lines_ has room for three per point.
      line_count_ += ClipEdge(p - origin, q - origin, bounds_.width(), bounds_.height(),
                              lines_ + line_count_);
      continue;
    }
    // A flat edge crosses no row centre, and CenterSpans would divide by its zero height.
    if (p.fY == q.fY) continue;
    const int dir = p.fY < q.fY ? 1 : -1;
    if (dir < 0) std::swap(p, q);
    edges_[edge_count_++] = {p.fX - origin.fX, p.fY - origin.fY, q.fX - origin.fX,
                             q.fY - origin.fY, dir};
  }
}

bool PolygonCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  if (anti_alias_) {
    CoverageCursor cursor;
    return NextRow(y, x0, x1, out, &cursor);
  }
  std::fill(out, out + (x1 - x0), uint8_t{0});
  std::pair<float, int> crossings[kMaxPoints];
  Span spans[kMaxPoints];
  CenterRow(edges_, size_t(edge_count_), float(y - bounds_.fTop) + 0.5f, bounds_.width(),
            even_odd_, crossings, spans, out, x0 - bounds_.fLeft, x1 - bounds_.fLeft);
  return true;
}

size_t PolygonCoverage::Spans(int y, int x0, int x1, Span* spans) const {
  std::pair<float, int> crossings[kMaxPoints];
  const size_t runs =
      CenterSpans(edges_, size_t(edge_count_), float(y - bounds_.fTop) + 0.5f, bounds_.width(),
                  even_odd_, crossings, x0 - bounds_.fLeft, x1 - bounds_.fLeft, spans);
  // CenterSpans counts columns from the mask's left edge; callers want device x.
  for (size_t i = 0; i < runs; ++i) {
    spans[i].from += bounds_.fLeft;
    spans[i].to += bounds_.fLeft;
  }
  return runs;
}

void PolygonCoverage::Seek(int row, CoverageCursor* cursor) const {
  cursor->shape = this;
  cursor->next_y = row;
  cursor->edge_x.resize(size_t(line_count_));
  // Stepped row by row, not multiplied out, so that float rounding, and so the bytes, match a read
  // in order.
  for (int i = 0; i < line_count_; ++i) cursor->edge_x[size_t(i)] = LineEntry(lines_[i], row);
}

bool PolygonCoverage::NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const {
  if (!anti_alias_) return Row(y, x0, x1, out);
  const int row = y - bounds_.fTop;
  if (cursor->shape != this || cursor->next_y != row) Seek(row, cursor);
  const int width = bounds_.width();
  // Edges may add to the two cells past the last pixel.
  cursor->cells.assign(size_t(width) + 2, 0.0f);
  for (int i = 0; i < line_count_; ++i) {
    const EdgeLine& line = lines_[i];
    // A line not yet reached keeps its starting x in edge_x, ready for its first row.
    if (row < line.first_row || row >= line.end_row) continue;
    cursor->edge_x[size_t(i)] = AddLineRow(line, row, cursor->edge_x[size_t(i)], cursor->cells.data());
  }
  cursor->next_y = row + 1;
  // The running sum starts at the mask's left edge; nothing right of x1 is needed.
  const int used = x1 - bounds_.fLeft;
  // ResolveRow writes from the mask's left edge, but `out` starts at x0. With a left edge of 50,
  // x0 = 60 and x1 = 70, 20 bytes are resolved and the last 10 copied.
  if (cursor->row.size() < size_t(used)) cursor->row.resize(size_t(used));
  ResolveRow(cursor->cells.data(), used, even_odd_, cursor->row.data());
  std::copy(cursor->row.data() + (x0 - bounds_.fLeft), cursor->row.data() + used, out);
  return true;
}

}  // namespace skia_raster
