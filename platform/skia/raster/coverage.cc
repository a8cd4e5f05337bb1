/*
 * Turns rectangles, convex quads and flattened paths into 8-bit coverage rows. A constructor cuts
 * the shape's bounds to the clip and leaves them empty for input it can't use, so rows are read
 * only inside the bounds. Rectangles and quads compute a row when asked, while paths go from
 * FlattenPath through FillPolygons into a stored mask. A quad also keeps a run of identical rows
 * in the reader's cursor, and its shortcuts must give the same bytes as single pixels would.
 */
#include "platform/skia/raster/coverage.h"

#include <algorithm>
#include <cmath>

#include "platform/skia/raster/polygon_rows.h"
#include "platform/skia/sk_saturate.h"

namespace skia_raster {

namespace {

// Keeps device coordinates in a range where float and int arithmetic stay exact enough.
constexpr float kMaxCoord = 1 << 29;

float ClampCoord(float v) { return std::clamp(v, -kMaxCoord, kMaxCoord); }

// Pixel-centre snapping of a non-anti-aliased edge.
float Snap(float v) { return std::floor(v + 0.5f); }

// Rows of a quad no wider than this are worked out pixel by pixel.
constexpr int kPixelsAlone = 8;

// Fewer rows than this cost less worked out one by one than checked to be alike.
constexpr int kMinRepeat = 8;

}  // namespace

RectCoverage::RectCoverage(const SkRect& rect, const bool aa[4], const SkIRect& clip_bounds)
    : Coverage(SkIRect::MakeEmpty()) {
  SkRect r = rect.makeSorted();
  // Returning here leaves the bounds empty. Infinite edges pass this test and are clamped to
  // finite ones below.
  if (std::isnan(r.fLeft) || std::isnan(r.fTop) || std::isnan(r.fRight) || std::isnan(r.fBottom)) {
    return;
  }
  r = {ClampCoord(r.fLeft), ClampCoord(r.fTop), ClampCoord(r.fRight), ClampCoord(r.fBottom)};
  // A half rounds up on both sides: a left edge at 2.5 leaves pixel 2 out and a right edge at 2.5
  // takes it in, so rectangles sharing that edge cover the pixel once.
  if (!aa[0]) r.fLeft = Snap(r.fLeft);
  if (!aa[1]) r.fTop = Snap(r.fTop);
  if (!aa[2]) r.fRight = Snap(r.fRight);
  if (!aa[3]) r.fBottom = Snap(r.fBottom);
  rect_ = r;
  // Rounds out for the bounds and in for the fully covered part: a left edge at 1.25 and a right
  // edge at 4.5 give columns [1, 5) and inner columns [2, 4).
  SkIRect bounds = r.roundOut();
  if (r.isEmpty() || !bounds.intersect(clip_bounds)) return;
  bounds_ = bounds;
  inner_ = r.roundIn();
}

float RectCoverage::Axis(float lo, float hi, int i) {
  float a = std::max(lo, float(i));
  float b = std::min(hi, float(i) + 1);
  return b > a ? b - a : 0;
}

bool RectCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  bool full_row = y >= inner_.fTop && y < inner_.fBottom;
  if (full_row && x0 >= inner_.fLeft && x1 <= inner_.fRight) return false;
  float cy = Axis(rect_.fTop, rect_.fBottom, y);
  for (int x = x0; x < x1; ++x) {
    out[x - x0] = ToCoverage(cy * Axis(rect_.fLeft, rect_.fRight, x));
  }
  return true;
}

MaskCoverage::MaskCoverage(const SkIRect& bounds)
    : Coverage(bounds), alpha_(size_t(bounds.width()) * size_t(bounds.height()), 0) {}

bool MaskCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  const uint8_t* r = row(y) + (x0 - bounds_.fLeft);
  std::copy(r, r + (x1 - x0), out);
  return true;
}

void MaskCoverage::Invert() {
  for (uint8_t& a : alpha_) a = 255 - a;
}

// Turns the edges into unit-length line equations, so that evaluating one at a pixel centre gives
// its signed distance from the edge in pixels.
QuadCoverage::QuadCoverage(const SkPoint points[4], const bool aa[4], const SkIRect& clip_bounds)
    : Coverage(SkIRect::MakeEmpty()) {
  SkPoint p[4];
  for (int i = 0; i < 4; ++i) {
    if (!points[i].isFinite()) return;
    p[i] = {ClampCoord(points[i].fX), ClampCoord(points[i].fY)};
  }
  // Shoelace sum, twice the signed area: the square (0, 0), (10, 0), (10, 10), (0, 10) gives 200.
  // Its sign tells the winding and flips the normals below, so either point order has its inside
  // positive.
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const SkPoint& a = p[i];
    const SkPoint& b = p[(i + 1) % 4];
    area += double(a.fX) * b.fY - double(b.fX) * a.fY;
  }
  if (area == 0) return;
  float sign = area > 0 ? 1.0f : -1.0f;
  for (int i = 0; i < 4; ++i) {
    const SkPoint& a = p[i];
    const SkPoint& b = p[(i + 1) % 4];
    float dx = b.fX - a.fX;
    float dy = b.fY - a.fY;
    float len = std::hypot(dx, dy);
    aa_[i] = aa[i];
    // A repeated point, as in a triangle passed as a quad, gives an edge with no direction. These
    // values make Factor return 1 everywhere, which takes the edge out of the product.
    if (len == 0) {
      a_[i] = b_[i] = 0;
      c_[i] = 1e9f;
      continue;
    }
    // Inside is to the left of a clockwise (in y-down space, positive area) edge.
    a_[i] = -dy / len * sign;
    b_[i] = dx / len * sign;
    c_[i] = -(a_[i] * a.fX + b_[i] * a.fY);
    if (a_[i] != 0) {
      // Where along a row the distance reaches each threshold, as x of a pixel, not its centre.
      const double full_at = aa[i] ? 0.5 : 0.0;
      const double none_at = aa[i] ? -0.5 : 0.0;
      // For an anti-aliased right edge at x = 10, a is -1 and c is 10, so full comes to 9 and none
      // to 10: pixel 9 is still whole and pixel 10 gets nothing.
      row_bounds_[i] = {(full_at - c_[i]) / a_[i] - 0.5, (none_at - c_[i]) / a_[i] - 0.5,
                        -double(b_[i]) / a_[i]};
    }
  }
  SkRect r;
  r.setBounds(p, 4);
  SkIRect bounds = r.makeOutset(1, 1).roundOut();
  if (!bounds.intersect(clip_bounds)) return;
  bounds_ = bounds;
}

// Multiplies what the edges leave, so a centre lying exactly on two anti-aliased edges gets 0.5 *
// 0.5 = 0.25. RowSpans has to agree with this arithmetic.
void QuadCoverage::Pixels(float cy, int x0, int from, int to, uint8_t* out) const {
  for (int x = from; x < to; ++x) {
    const float cx = float(x) + 0.5f;
    float c = 1;
    for (int i = 0; i < 4 && c > 0; ++i) c *= Factor(i, cx, cy);
    out[x - x0] = ToCoverage(c);
  }
}

QuadCoverage::Spans QuadCoverage::RowSpans(float cy, int x0, int x1) const {
  // Each edge's distance is monotonic along a row, so it fully covers a half-row and leaves out
  // another. Found in doubles with a pixel to spare, each bound is then checked on the same
  // arithmetic the pixels use; a bound that fails the check gives way to pixels worked out one
  // by one, which is slower but the same.
  Spans s{x0, x1, x0, x1};
  int lo_edge = -1;
  int hi_edge = -1;
  // An edge almost parallel to the rows can have bounds far outside int range; clamping them as
  // doubles first keeps the int conversions below defined.
  const double lowest = double(x0) - 2;
  const double highest = double(x1) + 2;
  for (int i = 0; i < 4; ++i) {
    const RowBounds& r = row_bounds_[i];
    if (a_[i] == 0) {
      // An edge parallel to the rows has one factor for the whole row: 0 empties the row, and a
      // fraction leaves no pixel fully covered.
      const float f = Factor(i, float(x0) + 0.5f, cy);
      if (f == 0) return {x0, x0, x0, x0};
      if (f < 1) s.full_hi = x0;
      continue;
    }
    const double full = std::clamp(r.full + r.step * cy, lowest, highest);
    const double none = std::clamp(r.none + r.step * cy, lowest, highest);
    if (a_[i] > 0) {
      s.full_lo = std::max(s.full_lo, int(std::ceil(full)) + 1);
      const int lo = int(std::floor(none)) - 1;
      if (lo > s.covered_lo) s.covered_lo = lo, lo_edge = i;
    } else {
      s.full_hi = std::min(s.full_hi, int(std::floor(full)));
      const int hi = int(std::ceil(none)) + 1;
      if (hi < s.covered_hi) s.covered_hi = hi, hi_edge = i;
    }
  }
  s.covered_lo = std::min(s.covered_lo, x1);
  s.covered_hi = std::max(s.covered_hi, x0);
  // Tests the nearest pixel left out; if the edge gives it 0, those further out get 0 too. lo_edge
  // is valid here, since covered_lo rises above x0 only where it is set.
  if (s.covered_lo > x0 && Factor(lo_edge, float(s.covered_lo - 1) + 0.5f, cy) != 0) {
    s.covered_lo = x0;
  }
  if (s.covered_hi < x1 && Factor(hi_edge, float(s.covered_hi) + 0.5f, cy) != 0) {
    s.covered_hi = x1;
  }
  s.covered_hi = std::max(s.covered_hi, s.covered_lo);
  s.full_lo = std::max(s.full_lo, s.covered_lo);
  s.full_hi = std::min(s.full_hi, s.covered_hi);
  if (s.full_lo < s.full_hi) {
    // An edge leaves least of the span at the end it rises from; one parallel to the rows
    // leaves all of it, or the span is empty.
    const float lo_x = float(s.full_lo) + 0.5f;
    const float hi_x = float(s.full_hi - 1) + 0.5f;
    for (int i = 0; i < 4; ++i) {
      if (a_[i] != 0 && Factor(i, a_[i] > 0 ? lo_x : hi_x, cy) != 1) {
        // Putting the empty full span at covered_hi makes the first Pixels call in Row take the
        // whole covered range and the second take nothing.
        s.full_lo = s.full_hi = s.covered_hi;
        break;
      }
    }
  } else {
    s.full_lo = s.full_hi = s.covered_hi;
  }
  return s;
}

bool QuadCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  const float cy = float(y) + 0.5f;
  // A few pixels cost less one by one than finding the spans.
  if (x1 - x0 <= kPixelsAlone) {
    Pixels(cy, x0, x0, x1, out);
    return true;
  }
  const Spans s = RowSpans(cy, x0, x1);
  if (s.full_lo == x0 && s.full_hi == x1) return false;
  // The spans are nested and in order, so these five steps write each byte of the row once: zeros,
  // leading edge, full run, trailing edge, zeros.
  std::fill(out, out + (s.covered_lo - x0), 0);
  Pixels(cy, x0, s.covered_lo, s.full_lo, out);
  std::fill(out + (s.full_lo - x0), out + (s.full_hi - x0), 255);
  Pixels(cy, x0, s.full_hi, s.covered_hi, out);
  std::fill(out + (s.covered_hi - x0), out + (x1 - x0), 0);
  return true;
}

void QuadCoverage::RepeatCandidate(int x0, int x1, int* top, int* bottom) const {
  *top = bounds_.fTop;
  *bottom = bounds_.fBottom;
  const double lowest = double(bounds_.fTop) - 2;
  const double highest = double(bounds_.fBottom) + 2;
  for (int i = 0; i < 4; ++i) {
    const double a = a_[i];
    const double b = b_[i];
    // A steep edge shifts sideways by |b| / |a| pixels a row. At 0.001, a range of 100 rows moves
    // about 0.1 pixel and stays a candidate, while 2000 rows move more than one and are ruled out.
    if (std::abs(b) <= std::abs(a)) {
      if (std::abs(b) * (highest - lowest) > std::abs(a)) *bottom = *top;
      continue;
    }
    // The row centre from which the edge leaves whole the pixel of [x0, x1) it leaves least of.
    const double cx = a > 0 ? double(x0) + 0.5 : double(x1) - 0.5;
    const double full_at = aa_[i] ? 0.5 : 0.0;
    // For an upright anti-aliased 10 by 10 square at the origin, the top edge gives cy 0.5 and top
    // 1, the bottom edge cy 9.5 and bottom 9, so rows 1 to 8 remain, just enough for kMinRepeat.
    const double cy = std::clamp((full_at - c_[i] - a * cx) / b, lowest, highest);
    if (b > 0) {
      *top = std::max(*top, int(std::ceil(cy - 0.5)) + 1);
    } else {
      *bottom = std::min(*bottom, int(std::floor(cy - 0.5)));
    }
  }
  if (*bottom - *top < kMinRepeat) *bottom = *top;
}

bool QuadCoverage::Monotonic(int top, int bottom, int x0, int x1) const {
  // What an edge leaves of a pixel moves one way down its column, the way the edge faces (or not
  // at all), and a product of such factors moves with them while they all move the same way.
  const float top_cy = float(top) + 0.5f;
  const float bottom_cy = float(bottom - 1) + 0.5f;
  int way = 0;
  for (int i = 0; i < 4; ++i) {
    if (b_[i] == 0) continue;
    const int end = a_[i] == 0 ? x0 + 1 : x1;
    for (int x = x0; x < end; ++x) {
      const float cx = float(x) + 0.5f;
      // Since the factor moves one way down the column, equal ends mean it doesn't change between
      // them.
      if (Factor(i, cx, top_cy) == Factor(i, cx, bottom_cy)) continue;
      const int edge_way = b_[i] > 0 ? 1 : -1;
      // Opposite moves can cancel at the ends yet differ between them: factors going from 1 to 0.8
      // and from 0.8 to 1 give 0.8 at both ends but 0.9 * 0.9 = 0.81 halfway.
      if (way != 0 && way != edge_way) return false;
      way = edge_way;
      break;
    }
  }
  return true;
}

// The cursor takes the shape and an empty range first, so a failed search is remembered too and
// NextRow doesn't repeat it for the same span.
void QuadCoverage::FindRepeat(int x0, int x1, uint8_t* out, CoverageCursor* cursor) const {
  cursor->shape = this;
  CoverageCursor::Repeat& repeat = cursor->repeat;
  repeat = {0, 0, x0, x1, false};
  int top;
  int bottom;
  RepeatCandidate(x0, x1, &top, &bottom);
  if (top >= bottom) return;
  const size_t width = size_t(x1 - x0);
  if (cursor->row.size() < width) cursor->row.resize(width);
  const bool partial = Row(top, x0, x1, cursor->row.data());
  if (Row(bottom - 1, x0, x1, out) != partial) return;
  if (partial && !std::equal(out, out + width, cursor->row.data())) return;
  // Equal at both ends and moving one way between them, every pixel stays as it is.
  if (!Monotonic(top, bottom, x0, x1)) return;
  repeat = {top, bottom, x0, x1, partial};
}

// Searches again when the cursor holds another shape or other columns, so a reader that changes
// its span from row to row loses the saving.
bool QuadCoverage::NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const {
  const CoverageCursor::Repeat& repeat = cursor->repeat;
  if (cursor->shape != this || repeat.x0 != x0 || repeat.x1 != x1) FindRepeat(x0, x1, out, cursor);
  if (y < repeat.top || y >= repeat.bottom) return Row(y, x0, x1, out);
  if (repeat.partial) std::copy(cursor->row.data(), cursor->row.data() + (x1 - x0), out);
  return repeat.partial;
}

// Points are mapped to device space before curves are split, so the number of pieces follows the
// size on screen. p advances by the points each verb uses.
std::vector<std::vector<SkPoint>> FlattenPath(const SkPath& path, const SkMatrix& matrix) {
  std::vector<std::vector<SkPoint>> contours;
  const std::vector<SkPoint>& pts = path.points();
  size_t p = 0;
  SkPoint last = {0, 0};
  auto add = [&](SkPoint q) {
    if (contours.empty()) contours.emplace_back();
    contours.back().push_back(q);
  };
  // The polygon through the control points is at least as long as the curve. The piece count grows
  // with the square root of its length: 50 pixels give sqrt(100) = 10 pieces.
  auto segments = [](SkPoint a, SkPoint b, SkPoint c, SkPoint d) {
    float len = (b - a).length() + (c - b).length() + (d - c).length();
    if (!std::isfinite(len)) return 1;
    return std::clamp(SkCeilSaturate(std::sqrt(len * 2)), 1, 256);
  };
  for (SkPathVerb verb : path.verbs()) {
    switch (verb) {
      case SkPathVerb::kMove:
        contours.emplace_back();
        last = matrix.mapPoint(pts[p++]);
        add(last);
        break;
      case SkPathVerb::kLine:
        last = matrix.mapPoint(pts[p++]);
        add(last);
        break;
      case SkPathVerb::kQuad: {
        SkPoint c = matrix.mapPoint(pts[p]);
        SkPoint e = matrix.mapPoint(pts[p + 1]);
        int n = segments(last, c, c, e);
        // Starts at 1 because the start point comes from the verb before; at i == n, u is 0 and
        // the point is exactly e. last must keep its value until the loop ends.
        for (int i = 1; i <= n; ++i) {
          float t = float(i) / float(n);
          float u = 1 - t;
          add({u * u * last.fX + 2 * u * t * c.fX + t * t * e.fX,
               u * u * last.fY + 2 * u * t * c.fY + t * t * e.fY});
        }
        last = e;
        p += 2;
        break;
      }
      case SkPathVerb::kCubic: {
        SkPoint c1 = matrix.mapPoint(pts[p]);
        SkPoint c2 = matrix.mapPoint(pts[p + 1]);
        SkPoint e = matrix.mapPoint(pts[p + 2]);
        int n = segments(last, c1, c2, e);
        for (int i = 1; i <= n; ++i) {
          float t = float(i) / float(n);
          float u = 1 - t;
          float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          add({a * last.fX + b * c1.fX + c * c2.fX + d * e.fX,
               a * last.fY + b * c1.fY + c * c2.fY + d * e.fY});
        }
        last = e;
        p += 3;
        break;
      }
      // Needs no point, as the fillers join the last point of a contour to its first.
      case SkPathVerb::kClose:
        break;
    }
  }
  return contours;
}

namespace {

// Exact-area accumulation of signed edge contributions; a prefix sum per row gives coverage.
class Accumulator {
 public:
  Accumulator(int width, int height)
      : width_(width),
        height_(height),
        stride_(size_t(width) + 2),
        acc_(stride_ * size_t(height), 0) {}

  void AddSegment(SkPoint p0, SkPoint p1) {
    EdgeLine lines[3];
    const int count = ClipEdge(p0, p1, width_, height_, lines);
    for (int i = 0; i < count; ++i) Line(lines[i]);
  }

  // Writes coverage into `mask` rows.
  void Resolve(MaskCoverage* mask, SkPathFillType fill_type) const {
    const bool even_odd =
        fill_type == SkPathFillType::kEvenOdd || fill_type == SkPathFillType::kInverseEvenOdd;
    const int top = mask->bounds().fTop;
    for (int y = 0; y < height_; ++y) {
      ResolveRow(&acc_[size_t(y) * stride_], width_, even_odd, mask->row(top + y));
    }
  }

 private:
  // AddLineRow returns the x to begin the next row with, so rows must be visited from first_row
  // down, starting at the x of p0.
  void Line(const EdgeLine& line) {
    float x = line.p0.fX;
    for (int y = line.first_row; y < line.end_row; ++y) {
      x = AddLineRow(line, y, x, &acc_[size_t(y) * stride_]);
    }
  }

  int width_;
  int height_;
  size_t stride_;
  std::vector<float> acc_;
};

void FillCenters(const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type,
                 MaskCoverage* mask) {
  std::vector<CenterEdge> edges;
  const SkIRect& b = mask->bounds();
  for (const auto& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      SkPoint p = contour[i];
      SkPoint q = contour[(i + 1) % contour.size()];
      if (p.fY == q.fY) continue;
      int dir = p.fY < q.fY ? 1 : -1;
      if (dir < 0) std::swap(p, q);
      edges.push_back({p.fX - float(b.fLeft), p.fY - float(b.fTop), q.fX - float(b.fLeft),
                       q.fY - float(b.fTop), dir});
    }
  }
  bool even_odd =
      fill_type == SkPathFillType::kEvenOdd || fill_type == SkPathFillType::kInverseEvenOdd;
  std::vector<std::pair<float, int>> crossings(edges.size());
  std::vector<Span> spans(edges.size());
  const int width = b.width();
  for (int y = 0; y < b.height(); ++y) {
    CenterRow(edges.data(), edges.size(), float(y) + 0.5f, width, even_odd, crossings.data(),
              spans.data(), mask->row(b.fTop + y), 0, width);
  }
}

}  // namespace

namespace {

// The contours with every point clamped into the coordinate range, and the pixels they may cover
// inside `clip_bounds`; false when a point is not finite.
bool ClampContours(const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type,
                   const SkIRect& clip_bounds, std::vector<std::vector<SkPoint>>* clamped,
                   SkIRect* bounds) {
  bool inverse =
      fill_type == SkPathFillType::kInverseWinding || fill_type == SkPathFillType::kInverseEvenOdd;
  if (clamped) *clamped = contours;
  SkRect bounds_f = SkRect::MakeEmpty();
  bool first = true;
  for (size_t c = 0; c < contours.size(); ++c) {
    for (size_t i = 0; i < contours[c].size(); ++i) {
      SkPoint p = contours[c][i];
      // The bounds are not written in this case, so callers must look at the result first.
      if (!p.isFinite()) return false;
      p = {ClampCoord(p.fX), ClampCoord(p.fY)};
      if (clamped) (*clamped)[c][i] = p;
      if (first) {
        bounds_f = {p.fX, p.fY, p.fX, p.fY};
        first = false;
      }
      bounds_f = {std::min(bounds_f.fLeft, p.fX), std::min(bounds_f.fTop, p.fY),
                  std::max(bounds_f.fRight, p.fX), std::max(bounds_f.fBottom, p.fY)};
    }
  }
  *bounds = inverse ? clip_bounds : bounds_f.roundOut();
  if (first && !inverse) *bounds = SkIRect::MakeEmpty();
  if (!bounds->intersect(clip_bounds)) *bounds = SkIRect::MakeEmpty();
  return true;
}

}  // namespace

SkIRect FilledBounds(const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type,
                     const SkIRect& clip_bounds) {
  SkIRect bounds;
  const bool finite = ClampContours(contours, fill_type, clip_bounds, nullptr, &bounds);
  return finite ? bounds : SkIRect::MakeEmpty();
}

std::unique_ptr<MaskCoverage> FillPolygons(const std::vector<std::vector<SkPoint>>& contours,
                                           SkPathFillType fill_type, bool anti_alias,
                                           const SkIRect& clip_bounds) {
  bool inverse =
      fill_type == SkPathFillType::kInverseWinding || fill_type == SkPathFillType::kInverseEvenOdd;
  std::vector<std::vector<SkPoint>> clamped;
  SkIRect bounds;
  if (!ClampContours(contours, fill_type, clip_bounds, &clamped, &bounds) || bounds.isEmpty()) {
    return nullptr;
  }
  auto mask = std::make_unique<MaskCoverage>(bounds);
  if (anti_alias) {
    Accumulator acc(bounds.width(), bounds.height());
    for (const auto& contour : clamped) {
      for (size_t i = 0; i < contour.size(); ++i) {
        // The fill works in mask coordinates, with the corner of the bounds at (0, 0); the modulo
        // closes the contour.
        SkPoint p = contour[i] - SkPoint{float(bounds.fLeft), float(bounds.fTop)};
        SkPoint q =
            contour[(i + 1) % contour.size()] - SkPoint{float(bounds.fLeft), float(bounds.fTop)};
        acc.AddSegment(p, q);
      }
    }
    acc.Resolve(mask.get(), fill_type);
  } else {
    FillCenters(clamped, fill_type, mask.get());
  }
  // For an inverse type the mask spans the whole clip, so flipping it last turns the untouched
  // zeros outside the shape into 255.
  if (inverse) mask->Invert();
  return mask;
}

}  // namespace skia_raster
