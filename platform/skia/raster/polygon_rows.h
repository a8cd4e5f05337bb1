#ifndef PLATFORM_SKIA_RASTER_POLYGON_ROWS_H_
#define PLATFORM_SKIA_RASTER_POLYGON_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/skia/sk_point.h"

// Polygon filling one row at a time, in a mask's own coordinates (0, 0 at its top-left pixel).
// A mask made at once and a coverage computed row by row as it is drawn both go through these,
// so that they give the same bytes.
namespace skia_raster {

// Rounds half away from zero, as std::round does, without its library call: this runs for
// every pixel of every anti-aliased edge and path.
inline uint8_t ToCoverage(float c) {
  float v = c * 255.0f;
  v = v > 0.0f ? v : 0.0f;  // NaN too.
  v = v < 255.0f ? v : 255.0f;
  const int whole = static_cast<int>(v);
  // Exact: `v` and `whole` are within a factor of two of each other, or `whole` is 0.
  return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// A piece of an edge, going down (p0.fY < p1.fY unless it is flat), inside a mask's columns.
// `dir` is 1 for an edge drawn downwards, -1 for one drawn upwards.
struct EdgeLine {
  SkPoint p0;
  SkPoint p1;
  float dxdy;
  float dir;
  // Rows [first_row, end_row) the piece adds to.
  int first_row;
  int end_row;
  // The last of the row's cells (its width + 1): x stepped from row to row may stray a little
  // past the mask's sides, and nothing is added outside its cells.
  int last_cell;
};

// The exact-area pieces of the edge from p0 to p1 within the rows of a `width` x `height` mask:
// split where it crosses x = 0 and x = width and clamped into that range (a part left of the mask
// covers whole rows from column 0, a part right of it covers nothing). Returns how many of at
// most three it wrote to `out`.
int ClipEdge(SkPoint p0, SkPoint p1, int width, int height, EdgeLine out[3]);

// Adds the line's signed area on row `y` to `cells` (the row's width + 2 of them); `x` is where
// the line enters the row, and the result where it leaves it.
float AddLineRow(const EdgeLine& line, int y, float x, float* cells);
// Where the line enters row `y`, stepped down from its first row as AddLineRow steps it.
float LineEntry(const EdgeLine& line, int y);

// Coverage of the first `width` pixels of a row from its summed cells.
void ResolveRow(const float* cells, int width, bool even_odd, uint8_t* out);

// An edge for pixel-centre filling, going down: y0 < y1.
struct CenterEdge {
  float x0, y0, x1, y1;
  int dir;
};

// The runs of pixels in [lo, hi) of a `width`-pixel row whose centres, at height `cy`, are inside
// the edges: written to `spans` (room for one per edge, as `crossings` has) left to right, apart,
// and counted in the result.
struct Span {
  int from;
  int to;
};
size_t CenterSpans(const CenterEdge* edges, size_t count, float cy, int width, bool even_odd,
                   std::pair<float, int>* crossings, int lo, int hi, Span* spans);
// Sets those pixels to 255, through `spans` as above; `out` holds pixel `lo` first.
void CenterRow(const CenterEdge* edges, size_t count, float cy, int width, bool even_odd,
               std::pair<float, int>* crossings, Span* spans, uint8_t* out, int lo, int hi);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_POLYGON_ROWS_H_
