#include "platform/skia/raster/blit_batch.h"

#include <algorithm>
#include <utility>

#include "platform/skia/raster/parallel.h"

namespace skia_raster {

namespace {

// Blits held at most before the queue is drawn: bounds the memory a long run of draws keeps.
constexpr size_t kMaxQueued = 4096;

}  // namespace

BlitBatch::BlitBatch() = default;

BlitBatch::~BlitBatch() { Flush(); }

void BlitBatch::Add(const Target& target, const Coverage* shape, const Clip& clip,
                    const Source& source, SkBlendMode mode, BlitParts parts) {
  if (mode == SkBlendMode::kDst) return;
  SkIRect area;
  if (!BlitArea(target, shape, clip, &area)) return;
  if (blits_.size() == kMaxQueued) Flush();
  pixels_ += area.width64() * area.height64();
  bounds_.join(area);
  blits_.push_back({target, shape, clip, source, mode, area, std::move(parts)});
}

void BlitBatch::DrawRows(int y0, int y1, BlitScratch* scratch) const {
  for (const Queued& blit : blits_) {
    const int top = std::max(y0, blit.area.fTop);
    const int bottom = std::min(y1, blit.area.fBottom);
    if (top >= bottom) continue;
    BlitRows(blit.target, blit.shape, blit.clip, blit.source, blit.mode, blit.area, top, bottom,
             scratch);
  }
}

void BlitBatch::Flush() {
  if (blits_.empty()) return;
  const int rows = bounds_.height();
  const int bands = BlitBands(pixels_, rows);
  if (bands <= 1) {
    BlitScratch scratch;
    DrawRows(bounds_.fTop, bounds_.fBottom, &scratch);
  } else {
    ParallelFor(bands, [&](int band) {
      BlitScratch scratch;
      DrawRows(bounds_.fTop + int(int64_t(rows) * band / bands),
               bounds_.fTop + int(int64_t(rows) * (band + 1) / bands), &scratch);
    });
  }
  blits_.clear();
  bounds_ = SkIRect::MakeEmpty();
  pixels_ = 0;
}

}  // namespace skia_raster
