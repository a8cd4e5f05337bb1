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

void BlitBatch::CutBands(int bands) {
  // Pixels drawn on each row, from where each blit starts and stops adding its width.
  const int rows = bounds_.height();
  row_pixels_.assign(size_t(rows) + 1, 0);
  for (const Queued& blit : blits_) {
    row_pixels_[size_t(blit.area.fTop - bounds_.fTop)] += blit.area.width();
    row_pixels_[size_t(blit.area.fBottom - bounds_.fTop)] -= blit.area.width();
  }
  // Cuts where the pixels drawn so far pass each band's even share: many small draws gather
  // where a client puts them, and rows of equal count would leave most work to a few bands.
  cuts_.assign(1, bounds_.fTop);
  int64_t width = 0;
  int64_t done = 0;
  for (int row = 0; row < rows && int(cuts_.size()) < bands; ++row) {
    width += row_pixels_[size_t(row)];
    done += width;
    if (done * bands >= pixels_ * int64_t(cuts_.size())) cuts_.push_back(bounds_.fTop + row + 1);
  }
  cuts_.push_back(bounds_.fBottom);
}

void BlitBatch::Flush() {
  if (blits_.empty()) return;
  const int bands = BlitBands(pixels_, bounds_.height());
  if (bands <= 1) {
    LentBlitScratch scratch;
    DrawRows(bounds_.fTop, bounds_.fBottom, scratch.get());
  } else {
    CutBands(bands);
    ParallelFor(int(cuts_.size()) - 1, [&](int band) {
      LentBlitScratch scratch;
      DrawRows(cuts_[size_t(band)], cuts_[size_t(band) + 1], scratch.get());
    });
  }
  blits_.clear();
  bounds_ = SkIRect::MakeEmpty();
  pixels_ = 0;
}

}  // namespace skia_raster
