#include "platform/skia/raster/polygon_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/skia/sk_saturate.h"

namespace skia_raster {

namespace {

EdgeLine MakeLine(SkPoint p0, SkPoint p1, float dir, int width, int height) {
  return {p0,
          p1,
          (p1.fX - p0.fX) / (p1.fY - p0.fY),
          dir,
          std::max(0, SkSaturate<int>(p0.fY)),
          std::min(height, SkCeilSaturate(p1.fY)),
          width + 1};
}

// The height of row `y` the line spans; none or less when it misses the row.
float RowSpan(const EdgeLine& line, int y) {
  return std::min(float(y + 1), line.p1.fY) - std::max(float(y), line.p0.fY);
}

// Inlined: it runs for every cell an edge touches.
[[gnu::always_inline]] inline uint8_t SumCoverage(float sum, bool even_odd) {
  float c = std::abs(sum);
  if (even_odd) {
    c = std::fmod(c, 2.0f);
    if (c > 1) c = 2 - c;
  }
  return ToCoverage(c);
}

// Cells that add nothing leave the running sum, so the coverage, as it is: only the cells edges
// touch are summed, and the runs between them (the inside and outside of a shape) are filled,
// with the same bytes as summing every cell.
void ResolveRowEvenOdd(const float* cells, int width, uint8_t* out) {
  const __m128 zero = _mm_setzero_ps();
  float sum = 0;
  int x = 0;
  while (x < width) {
    int end = x;
    while (end + 4 <= width && _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(cells + end), zero)) == 0) {
      end += 4;
    }
    while (end < width && cells[end] == 0.0f) ++end;
    if (end > x) {
      std::memset(out + x, SumCoverage(sum, true), size_t(end - x));
      x = end;
      continue;
    }
    sum += cells[x];
    out[x] = SumCoverage(sum, true);
    ++x;
  }
}

// ToCoverage of the magnitudes of four sums, as bytes; returns them packed, the first lowest.
uint32_t StoreCoverage4(__m128 sums, uint8_t* out) {
  const __m128 k255 = _mm_set1_ps(255.0f);
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), sums);
  // max and min give their second operand for NaN, as ToCoverage's comparisons do.
  __m128 v = _mm_max_ps(_mm_mul_ps(magnitude, k255), _mm_setzero_ps());
  v = _mm_min_ps(v, k255);
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
  // The comparison's all-ones lanes are -1: subtracting them rounds up.
  __m128i bytes =
      _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
  bytes = _mm_packs_epi32(bytes, bytes);
  bytes = _mm_packus_epi16(bytes, bytes);
  const auto packed = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(out, &packed, 4);
  return packed;
}

}  // namespace

int ClipEdge(SkPoint p0, SkPoint p1, int width, int height, EdgeLine out[3]) {
  // Keep the part inside y in [0, height].
  if (p0.fY == p1.fY) return 0;
  float dir = 1;
  if (p0.fY > p1.fY) {
    std::swap(p0, p1);
    dir = -1;
  }
  if (p1.fY <= 0 || p0.fY >= float(height)) return 0;
  float dxdy = (p1.fX - p0.fX) / (p1.fY - p0.fY);
  if (p0.fY < 0) {
    p0 = {p0.fX - p0.fY * dxdy, 0};
  }
  if (p1.fY > float(height)) {
    p1 = {p0.fX + (float(height) - p0.fY) * dxdy, float(height)};
  }
  float cuts[2] = {0, float(width)};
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
    SkPoint a = {std::clamp(pieces[i].fX, 0.0f, float(width)), pieces[i].fY};
    SkPoint b = {std::clamp(pieces[i + 1].fX, 0.0f, float(width)), pieces[i + 1].fY};
    out[i] = MakeLine(a, b, dir, width, height);
  }
  return n - 1;
}

float LineEntry(const EdgeLine& line, int y) {
  float x = line.p0.fX;
  const int end = std::min(y, line.end_row);
  for (int row = line.first_row; row < end; ++row) {
    const float dy = RowSpan(line, row);
    if (dy > 0) x = x + line.dxdy * dy;
  }
  return x;
}

float AddLineRow(const EdgeLine& line, int y, float x, float* cells) {
  const float dy = RowSpan(line, y);
  if (dy <= 0) return x;
  float xnext = x + line.dxdy * dy;
  float d = dy * line.dir;
  float xa = std::min(x, xnext);
  float xb = std::max(x, xnext);
  float xa_floor = std::floor(xa);
  int xai = SkSaturate<int>(xa_floor);
  float xb_ceil = std::ceil(xb);
  int xbi = SkSaturate<int>(xb_ceil);
  const int last = line.last_cell;
  auto add = [cells, last](int i, float v) {
    if (i >= 0 && i <= last) cells[i] += v;
  };
  if (xbi <= xai + 1) {
    float xmf = 0.5f * (x + xnext) - xa_floor;
    add(xai, d - d * xmf);
    add(xai + 1, d * xmf);
  } else {
    float s = 1 / (xb - xa);
    float xaf = xa - xa_floor;
    float a0 = 0.5f * s * (1 - xaf) * (1 - xaf);
    float xbf = xb - xb_ceil + 1;
    float am = 0.5f * s * xbf * xbf;
    add(xai, d * a0);
    if (xbi == xai + 2) {
      add(xai + 1, d * (1 - a0 - am));
    } else {
      float a1 = s * (1.5f - xaf);
      add(xai + 1, d * (a1 - a0));
      const int end = std::min(xbi - 1, last + 1);
      for (int xi = std::max(xai + 2, 0); xi < end; ++xi) cells[xi] += d * s;
      float a2 = a1 + float(xbi - xai - 3) * s;
      add(xbi - 1, d * (1 - a2 - am));
    }
    add(xbi, d * am);
  }
  return xnext;
}

// Four cells a step: a step with nothing to add repeats the coverage so far, and one with
// something sums its cells in order (adding zero leaves a sum's magnitude as it is) and converts
// the four sums at once. The bytes are those of summing cell by cell.
void ResolveRow(const float* cells, int width, bool even_odd, uint8_t* out) {
  if (even_odd) return ResolveRowEvenOdd(cells, width, out);
  const __m128 zero = _mm_setzero_ps();
  float sum = 0;
  uint8_t level = 0;
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(cells + x), zero)) == 0) {
      std::memset(out + x, level, 4);
      continue;
    }
    // In registers, not through memory: four stores read back as one stall.
    const float s0 = sum + cells[x];
    const float s1 = s0 + cells[x + 1];
    const float s2 = s1 + cells[x + 2];
    sum = s2 + cells[x + 3];
    level = static_cast<uint8_t>(StoreCoverage4(_mm_setr_ps(s0, s1, s2, sum), out + x) >> 24);
  }
  for (; x < width; ++x) {
    sum += cells[x];
    out[x] = SumCoverage(sum, false);
  }
}

size_t CenterSpans(const CenterEdge* edges, size_t count, float cy, int width, bool even_odd,
                   std::pair<float, int>* crossings, int lo, int hi, Span* spans) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const CenterEdge& e = edges[i];
    if (cy < e.y0 || cy >= e.y1) continue;
    crossings[n++] = {e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir};
  }
  // A polygon's row has a few crossings: sorting them in place beats the general sort's setup.
  if (n <= 8) {
    for (size_t i = 1; i < n; ++i) {
      for (size_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j) {
        std::swap(crossings[j], crossings[j - 1]);
      }
    }
  } else {
    std::sort(crossings, crossings + n);
  }
  size_t runs = 0;
  int winding = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    winding += crossings[i].second;
    bool inside = even_odd ? (winding & 1) != 0 : winding != 0;
    if (!inside) continue;
    float from = std::ceil(crossings[i].first - 0.5f);
    float to = std::ceil(crossings[i + 1].first - 0.5f);
    int x0 = std::clamp(SkSaturate<int>(from), 0, width);
    int x1 = std::clamp(SkSaturate<int>(to), 0, width);
    x1 = std::min(std::max(x0, x1), hi);
    x0 = std::max(x0, lo);
    if (x0 >= x1) continue;
    // Runs between sorted crossings follow one another; ones that touch are one.
    if (runs > 0 && spans[runs - 1].to >= x0) {
      spans[runs - 1].to = std::max(spans[runs - 1].to, x1);
      continue;
    }
    spans[runs++] = {x0, x1};
  }
  return runs;
}

void CenterRow(const CenterEdge* edges, size_t count, float cy, int width, bool even_odd,
               std::pair<float, int>* crossings, Span* spans, uint8_t* out, int lo, int hi) {
  const size_t runs = CenterSpans(edges, count, cy, width, even_odd, crossings, lo, hi, spans);
  for (size_t i = 0; i < runs; ++i) {
    std::fill(out + (spans[i].from - lo), out + (spans[i].to - lo), uint8_t{255});
  }
}

}  // namespace skia_raster
