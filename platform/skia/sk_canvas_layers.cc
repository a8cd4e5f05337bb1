// The canvas's state stack: saves, layers and what they composite back through their filters,
// and the sources those filters read.
#include <algorithm>
#include <utility>

#include "platform/skia/raster/blit_batch.h"
#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/paint_source.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_canvas_state.h"

namespace {

// Filters read platform order, top-down, and only the part of the layer under them that they
// read: a layer in RGBA order or bottom-up lends them a copy of that part, any other the part
// itself. Where a filter reaches past it (a repeating blur wraps round to its far edge), it
// then finds the same pixels in every layout.
skia_raster::FilterImage FilterSource(const SkBitmap& bitmap, SkIPoint origin,
                                      skia_raster::RowOrder rows, const SkImageFilter& filter,
                                      const SkIRect& bounds, const SkMatrix& matrix) {
  SkIRect read = filter.filterBounds(bounds, matrix, SkImageFilter::kReverse_MapDirection);
  if (!read.intersect(SkIRect::MakeXYWH(origin.fX, origin.fY, bitmap.width(), bitmap.height()))) {
    return {};
  }
  const SkIRect part = read.makeOffset(-origin.fX, -origin.fY);
  skia_raster::FilterImage source{{}, {read.fLeft, read.fTop}};
  if (bitmap.colorType() != kRGBA_8888_SkColorType && rows == skia_raster::RowOrder::kTopDown) {
    if (!bitmap.extractSubset(&source.bitmap, part)) return {};
    return source;
  }
  if (!source.bitmap.tryAllocN32Pixels(read.width(), read.height()) ||
      !skia_raster::ReadPixels(bitmap.pixmap(), rows, source.bitmap.pixmap(), part.fLeft,
                               part.fTop)) {
    return {};
  }
  return source;
}

}  // namespace

// Layers still saved are composited into the pixels as the canvas goes.
SkCanvas::~SkCanvas() {
  while (states_.size() > 1) InternalRestore();
}

void SkCanvas::PushState(std::unique_ptr<Layer> layer) {
  // Saves come with nearly every quad: a state popped before is filled again, not reallocated.
  std::unique_ptr<State> state;
  if (spare_states_.empty()) {
    state = std::make_unique<State>(State{top().matrix, top().clip, std::move(layer)});
  } else {
    state = std::move(spare_states_.back());
    spare_states_.pop_back();
    state->matrix = top().matrix;
    state->clip = top().clip;
    state->layer = std::move(layer);
  }
  states_.push_back(std::move(state));
}

int SkCanvas::save() {
  willSave();
  int count = getSaveCount();
  PushState(nullptr);
  return count;
}

int SkCanvas::saveLayer(const SkRect* bounds, const SkPaint* paint) {
  return saveLayer(SaveLayerRec(bounds, paint));
}

int SkCanvas::saveLayer(const SaveLayerRec& rec) {
  if (getSaveLayerStrategy(rec) == kNoLayer_SaveLayerStrategy) {
    int count = getSaveCount();
    PushState(nullptr);
    return count;
  }
  return InternalSaveLayer(rec);
}

int SkCanvas::InternalSaveLayer(const SaveLayerRec& rec) {
  // Only base-layer draws wait, and the layer may start from what lies under it.
  flushDraws();
  int count = getSaveCount();
  auto layer = std::make_unique<Layer>();
  if (rec.fPaint) layer->paint = *rec.fPaint;
  layer->matrix = top().matrix;
  SkIRect device = top().clip.bounds();
  // A filtered layer holds what its filter reads to cover the clip.
  if (const SkImageFilter* filter = layer->paint.getImageFilter()) {
    device = filter->filterBounds(device, layer->matrix, SkImageFilter::kReverse_MapDirection);
    if (!device.intersect(device_bounds_)) device = SkIRect::MakeEmpty();
  }
  if (rec.fBounds) {
    SkRect mapped = top().matrix.mapRect(rec.fBounds->makeSorted());
    if (!mapped.isFinite() || !device.intersect(mapped.roundOut())) device = SkIRect::MakeEmpty();
  }
  if (DrawsNothing()) device = SkIRect::MakeEmpty();
  // A layer that cannot be allocated draws nothing, like one outside the clip.
  if (!device.isEmpty() && layer->bitmap.tryAllocN32Pixels(device.width(), device.height())) {
    layer->origin = {device.fLeft, device.fTop};
  } else {
    layer->bitmap.reset();
  }
  const Layer& below = CurrentLayer();
  bool has_backdrop = rec.fBackdrop && !layer->bitmap.drawsNothing();
  SkIRect layer_bounds = device;
  skia_raster::FilterImage backdrop_source;
  if (has_backdrop) {
    backdrop_source = FilterSource(below.bitmap, below.origin, below.rows, *rec.fBackdrop,
                                   layer_bounds, top().matrix);
  }
  PushState(std::move(layer));
  if (has_backdrop) {
    int64_t budget = skia_raster::kFilterPixelBudget;
    skia_raster::FilterContext context{top().matrix, layer_bounds, &backdrop_source, &budget};
    SkPaint copy;
    copy.setBlendMode(SkBlendMode::kSrc);
    DrawFilterImage(rec.fBackdrop->Filter(context), copy);
  }
  return count;
}

int SkCanvas::saveLayerAlpha(const SkRect* bounds, unsigned alpha) {
  SkPaint paint;
  paint.setAlpha(alpha);
  return saveLayer(bounds, &paint);
}

void SkCanvas::restore() {
  if (states_.size() <= 1) return;
  willRestore();
  InternalRestore();
  didRestore();
}

void SkCanvas::InternalRestore() {
  if (states_.size() <= 1) return;
  std::unique_ptr<State> popped = std::move(states_.back());
  states_.pop_back();
  if (popped->layer) CompositeLayer(*popped->layer);
  // Masks and layers go now, not when the state is next filled.
  popped->layer.reset();
  if (!popped->clip.IsRect()) popped->clip = skia_raster::Clip(SkIRect::MakeEmpty(), false);
  spare_states_.push_back(std::move(popped));
}

void SkCanvas::restoreToCount(int count) {
  count = std::max(count, 1);
  while (getSaveCount() > count) restore();
}

void SkCanvas::CompositeLayer(const Layer& layer) {
  if (layer.bitmap.drawsNothing()) return;
  skia_raster::FilterImage image{layer.bitmap, layer.origin};
  if (const SkImageFilter* filter = layer.paint.getImageFilter()) {
    int64_t budget = skia_raster::kFilterPixelBudget;
    skia_raster::FilterContext context{layer.matrix, top().clip.bounds(), &image, &budget};
    skia_raster::FilterImage filtered = filter->Filter(context);
    DrawFilterImage(filtered, layer.paint);
    return;
  }
  DrawFilterImage(image, layer.paint);
}

void SkCanvas::DrawFilterImage(const skia_raster::FilterImage& image, const SkPaint& paint) {
  if (image.empty()) return;
  const bool no_aa[4] = {false, false, false, false};
  skia_raster::RectCoverage shape(SkRect::Make(image.bounds()), no_aa, top().clip.bounds());
  SkPaint plain = paint;
  plain.setShader(nullptr);
  plain.setImageFilter(nullptr);
  DrawShapeWith(&shape, skia_raster::MakeDeviceImageContext(image.bitmap.pixmap(), image.origin),
                plain);
}
