/*
 * Sits in front of another canvas and rewrites draws on their way to it. Every call arrives in
 * OnCall: calls that draw nothing pass on unchanged, while draws are copied, given scaled alpha
 * and the chosen sampling, and then forwarded through the base class.
 */
#include "platform/skia/ext/opacity_filter_canvas.h"

#include <algorithm>
#include <cmath>

namespace skia {

OpacityFilterCanvas::OpacityFilterCanvas(SkCanvas* canvas, float opacity,
                                         bool disable_image_filtering)
    : SkNWayCanvas(canvas->getBaseLayerSize().width(), canvas->getBaseLayerSize().height()),
      opacity_(std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f)),
      disable_image_filtering_(disable_image_filtering) {
  // Start from where the wrapped canvas stands, before it is added to hear of changes.
  clipRect(SkRect::Make(canvas->getDeviceClipBounds()));
  // Set after the clip, whose bounds are in device pixels and would otherwise be transformed by
  // this matrix.
  setMatrix(canvas->getTotalMatrix());
  addCanvas(canvas);
}

SkPaint OpacityFilterCanvas::Filter(const SkPaint& paint) const {
  SkPaint filtered = paint;
  // Multiplies with the paint's own alpha: 0.5 at opacity 0.5 gives 0.25.
  filtered.setAlphaf(paint.getAlphaf() * opacity_);
  return filtered;
}

SkSamplingOptions OpacityFilterCanvas::Sampling(const SkSamplingOptions& sampling) const {
  return disable_image_filtering_ ? SkSamplingOptions() : sampling;
}

void OpacityFilterCanvas::OnCall(const Call& call) {
  if (!call.IsDraw()) {
    SkNWayCanvas::OnCall(call);
    return;
  }
  Call filtered = call;
  // `filtered` points at these locals, so they must outlive the switch and last until the
  // forwarded call returns.
  SkPaint paint;
  SkSamplingOptions sampling;
  SkColor4f color;
  switch (call.op) {
    case Call::Op::kDrawEdgeAAQuad:
      color = *call.color;
      color.fA *= opacity_;
      filtered.color = &color;
      break;
    case Call::Op::kDrawImage:
    case Call::Op::kDrawImageRect:
    case Call::Op::kDrawEdgeAAImageSet:
      sampling = Sampling(*call.sampling);
      filtered.sampling = &sampling;
      // An image draw may come without a paint; the pointer overload then starts from a default,
      // opaque one.
      paint = Filter(call.paint);
      filtered.paint = &paint;
      break;
    default:
      paint = Filter(*call.paint);
      filtered.paint = &paint;
      break;
  }
  SkNWayCanvas::OnCall(filtered);
}

}  // namespace skia
