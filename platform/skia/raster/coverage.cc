#include "platform/skia/raster/coverage.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/skia/sk_saturate.h"

namespace skia_raster {

namespace {

// Keeps device coordinates in a range where float and int arithmetic stay exact enough.
constexpr float kMaxCoord = 1 << 29;

float ClampCoord(float v) { return std::clamp(v, -kMaxCoord, kMaxCoord); }

// Rounds half away from zero, as std::round does, without its library call: this runs for
// every pixel of every anti-aliased edge and path.
uint8_t ToCoverage(float c) {
  float v = c * 255.0f;
  v = v > 0.0f ? v : 0.0f;  // NaN too.
  v = v < 255.0f ? v : 255.0f;
  const int whole = static_cast<int>(v);
  // Exact: `v` and `whole` are within a factor of two of each other, or `whole` is 0.
  return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// Pixel-centre snapping of a non-anti-aliased edge.
float Snap(float v) { return std::floor(v + 0.5f); }

}  // namespace

RectCoverage::RectCoverage(const SkRect& rect, const bool aa[4], const SkIRect& clip_bounds)
    : Coverage(SkIRect::MakeEmpty()) {
  SkRect r = rect.makeSorted();
  if (std::isnan(r.fLeft) || std::isnan(r.fTop) || std::isnan(r.fRight) || std::isnan(r.fBottom)) {
    return;
  }
  r = {ClampCoord(r.fLeft), ClampCoord(r.fTop), ClampCoord(r.fRight), ClampCoord(r.fBottom)};
  if (!aa[0]) r.fLeft = Snap(r.fLeft);
  if (!aa[1]) r.fTop = Snap(r.fTop);
  if (!aa[2]) r.fRight = Snap(r.fRight);
  if (!aa[3]) r.fBottom = Snap(r.fBottom);
  rect_ = r;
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

QuadCoverage::QuadCoverage(const SkPoint points[4], const bool aa[4], const SkIRect& clip_bounds)
    : Coverage(SkIRect::MakeEmpty()) {
  SkPoint p[4];
  for (int i = 0; i < 4; ++i) {
    if (!points[i].isFinite()) return;
    p[i] = {ClampCoord(points[i].fX), ClampCoord(points[i].fY)};
  }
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
    if (len == 0) {
      a_[i] = b_[i] = 0;
      c_[i] = 1e9f;
      continue;
    }
    // Inside is to the left of a clockwise (in y-down space, positive area) edge.
    a_[i] = -dy / len * sign;
    b_[i] = dx / len * sign;
    c_[i] = -(a_[i] * a.fX + b_[i] * a.fY);
  }
  SkRect r;
  r.setBounds(p, 4);
  SkIRect bounds = r.makeOutset(1, 1).roundOut();
  if (!bounds.intersect(clip_bounds)) return;
  bounds_ = bounds;
}

bool QuadCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  float cy = float(y) + 0.5f;
  for (int x = x0; x < x1; ++x) {
    float cx = float(x) + 0.5f;
    float c = 1;
    for (int i = 0; i < 4 && c > 0; ++i) {
      float d = a_[i] * cx + b_[i] * cy + c_[i];
      c *= aa_[i] ? std::clamp(d + 0.5f, 0.0f, 1.0f) : (d >= 0 ? 1.0f : 0.0f);
    }
    out[x - x0] = ToCoverage(c);
  }
  return true;
}

std::vector<std::vector<SkPoint>> FlattenPath(const SkPath& path, const SkMatrix& matrix) {
  std::vector<std::vector<SkPoint>> contours;
  const std::vector<SkPoint>& pts = path.points();
  size_t p = 0;
  SkPoint last = {0, 0};
  auto add = [&](SkPoint q) {
    if (contours.empty()) contours.emplace_back();
    contours.back().push_back(q);
  };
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
    // Keep the part inside y in [0, height].
    if (p0.fY == p1.fY) return;
    float dir = 1;
    if (p0.fY > p1.fY) {
      std::swap(p0, p1);
      dir = -1;
    }
    if (p1.fY <= 0 || p0.fY >= float(height_)) return;
    float dxdy = (p1.fX - p0.fX) / (p1.fY - p0.fY);
    if (p0.fY < 0) {
      p0 = {p0.fX - p0.fY * dxdy, 0};
    }
    if (p1.fY > float(height_)) {
      p1 = {p0.fX + (float(height_) - p0.fY) * dxdy, float(height_)};
    }
    // Split where the segment crosses x = 0 and x = width, then clamp into that range: a part
    // left of the mask covers whole rows from column 0, a part right of it covers nothing.
    float cuts[2] = {0, float(width_)};
    SkPoint pieces[4] = {p0};
    int n = 1;
    float lo_t = 0;
    float ts[2];
    int nt = 0;
    for (float cut : cuts) {
      if ((p0.fX - cut) * (p1.fX - cut) < 0) ts[nt++] = (cut - p0.fX) / (p1.fX - p0.fX);
    }
    if (nt == 2 && ts[0] > ts[1]) std::swap(ts[0], ts[1]);
    for (int i = 0; i < nt; ++i) {
      if (ts[i] <= lo_t) continue;
      pieces[n++] = {p0.fX + (p1.fX - p0.fX) * ts[i], p0.fY + (p1.fY - p0.fY) * ts[i]};
      lo_t = ts[i];
    }
    pieces[n++] = p1;
    for (int i = 0; i + 1 < n; ++i) {
      SkPoint a = {std::clamp(pieces[i].fX, 0.0f, float(width_)), pieces[i].fY};
      SkPoint b = {std::clamp(pieces[i + 1].fX, 0.0f, float(width_)), pieces[i + 1].fY};
      Line(a, b, dir);
    }
  }

  // Writes coverage into `mask` rows.
  void Resolve(MaskCoverage* mask, SkPathFillType fill_type) const {
    const bool even_odd =
        fill_type == SkPathFillType::kEvenOdd || fill_type == SkPathFillType::kInverseEvenOdd;
    const int top = mask->bounds().fTop;
    for (int y = 0; y < height_; ++y) {
      ResolveRow(&acc_[size_t(y) * stride_], mask->row(top + y), even_odd);
    }
  }

 private:
  static uint8_t SumCoverage(float sum, bool even_odd) {
    float c = std::abs(sum);
    if (even_odd) {
      c = std::fmod(c, 2.0f);
      if (c > 1) c = 2 - c;
    }
    return ToCoverage(c);
  }

  // Cells that add nothing leave the running sum, so the coverage, as it is: only the cells
  // edges touch are summed, and the runs between them (the inside and outside of a shape) are
  // filled, with the same bytes as summing every cell.
  void ResolveRow(const float* a, uint8_t* out, bool even_odd) const {
    const __m128 zero = _mm_setzero_ps();
    float sum = 0;
    int x = 0;
    while (x < width_) {
      int end = x;
      while (end + 4 <= width_ && _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(a + end), zero)) == 0) {
        end += 4;
      }
      while (end < width_ && a[end] == 0.0f) ++end;
      if (end > x) {
        std::memset(out + x, SumCoverage(sum, even_odd), size_t(end - x));
        x = end;
        continue;
      }
      sum += a[x];
      out[x] = SumCoverage(sum, even_odd);
      ++x;
    }
  }

  void Line(SkPoint p0, SkPoint p1, float dir) {
    // p0.y < p1.y, both inside the mask.
    float dxdy = (p1.fX - p0.fX) / (p1.fY - p0.fY);
    float x = p0.fX;
    int y0 = std::max(0, SkSaturate<int>(p0.fY));
    int y1 = std::min(height_, SkCeilSaturate(p1.fY));
    for (int y = y0; y < y1; ++y) {
      float* row = &acc_[size_t(y) * stride_];
      float dy = std::min(float(y + 1), p1.fY) - std::max(float(y), p0.fY);
      if (dy <= 0) continue;
      float xnext = x + dxdy * dy;
      float d = dy * dir;
      float xa = std::min(x, xnext);
      float xb = std::max(x, xnext);
      float xa_floor = std::floor(xa);
      int xai = SkSaturate<int>(xa_floor);
      float xb_ceil = std::ceil(xb);
      int xbi = SkSaturate<int>(xb_ceil);
      if (xbi <= xai + 1) {
        float xmf = 0.5f * (x + xnext) - xa_floor;
        row[xai] += d - d * xmf;
        row[xai + 1] += d * xmf;
      } else {
        float s = 1 / (xb - xa);
        float xaf = xa - xa_floor;
        float a0 = 0.5f * s * (1 - xaf) * (1 - xaf);
        float xbf = xb - xb_ceil + 1;
        float am = 0.5f * s * xbf * xbf;
        row[xai] += d * a0;
        if (xbi == xai + 2) {
          row[xai + 1] += d * (1 - a0 - am);
        } else {
          float a1 = s * (1.5f - xaf);
          row[xai + 1] += d * (a1 - a0);
          for (int xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += d * s;
          float a2 = a1 + float(xbi - xai - 3) * s;
          row[xbi - 1] += d * (1 - a2 - am);
        }
        row[xbi] += d * am;
      }
      x = xnext;
    }
  }

  int width_;
  int height_;
  size_t stride_;
  std::vector<float> acc_;
};

void FillCenters(const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type,
                 MaskCoverage* mask) {
  struct Edge {
    float x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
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
  std::vector<std::pair<float, int>> crossings;
  int width = b.width();
  for (int y = 0; y < b.height(); ++y) {
    float cy = float(y) + 0.5f;
    crossings.clear();
    for (const Edge& e : edges) {
      if (cy < e.y0 || cy >= e.y1) continue;
      crossings.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(crossings.begin(), crossings.end());
    uint8_t* out = mask->row(b.fTop + y);
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      bool inside = even_odd ? (winding & 1) != 0 : winding != 0;
      if (!inside) continue;
      float from = std::ceil(crossings[i].first - 0.5f);
      float to = std::ceil(crossings[i + 1].first - 0.5f);
      int x0 = std::clamp(SkSaturate<int>(from), 0, width);
      int x1 = std::clamp(SkSaturate<int>(to), 0, width);
      std::fill(out + x0, out + std::max(x0, x1), uint8_t{255});
    }
  }
}

}  // namespace

std::unique_ptr<MaskCoverage> FillPolygons(const std::vector<std::vector<SkPoint>>& contours,
                                           SkPathFillType fill_type, bool anti_alias,
                                           const SkIRect& clip_bounds) {
  bool inverse =
      fill_type == SkPathFillType::kInverseWinding || fill_type == SkPathFillType::kInverseEvenOdd;
  std::vector<std::vector<SkPoint>> clamped = contours;
  SkRect bounds_f = SkRect::MakeEmpty();
  bool first = true;
  for (auto& contour : clamped) {
    for (SkPoint& p : contour) {
      if (!p.isFinite()) return nullptr;
      p = {ClampCoord(p.fX), ClampCoord(p.fY)};
      if (first) {
        bounds_f = {p.fX, p.fY, p.fX, p.fY};
        first = false;
      }
      bounds_f = {std::min(bounds_f.fLeft, p.fX), std::min(bounds_f.fTop, p.fY),
                  std::max(bounds_f.fRight, p.fX), std::max(bounds_f.fBottom, p.fY)};
    }
  }
  SkIRect bounds = inverse ? clip_bounds : bounds_f.roundOut();
  if (first && !inverse) return nullptr;
  if (!bounds.intersect(clip_bounds)) return nullptr;
  auto mask = std::make_unique<MaskCoverage>(bounds);
  if (anti_alias) {
    Accumulator acc(bounds.width(), bounds.height());
    for (const auto& contour : clamped) {
      for (size_t i = 0; i < contour.size(); ++i) {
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
  if (inverse) mask->Invert();
  return mask;
}

}  // namespace skia_raster
