/*
 * Replays a recorded list of operations onto a canvas. Playback walks the list in order and hands
 * each operation to the handler for its type; images go through ReplayImage, which may ask a
 * provider for the pixels. The canvas carries the state from one operation to the next, so order
 * matters, and an outer save and restore keep that state from leaking to the caller.
 */
#include "platform/cc/paint/paint_op_buffer.h"

namespace cc {

namespace {

// Merges several lambdas into one callable, so that std::visit picks the handler by operation
// type.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

void ReplayImage(SkCanvas* canvas, const DrawImageRectOp& op, const PaintOpBuffer::PlaybackParams& params) {
  const SkPaint* paint = op.paint ? &*op.paint : nullptr;
  if (!params.image_provider) {
    sk_sp<SkImage> image =
        op.image.GetSkImageForFrame(PaintImage::kDefaultFrameIndex, PaintImage::kDefaultGeneratorClientId);
    canvas->drawImageRect(image.get(), op.src, op.dst, op.sampling, paint, op.constraint);
    return;
  }
  // Rounds outwards so the provider's rectangle covers every pixel touched: 0.5 to 9.5 becomes 0
  // to 10. The exact op.src is kept for drawing.
  DrawImage draw_image(op.image, op.src.roundOut(), op.sampling, canvas->getLocalToDevice());
  DecodedDrawImage decoded = params.image_provider->GetRasterContent(draw_image);
  if (!decoded.image()) return;
  // The provider may hand back a moved or scaled image: map the source rectangle onto it.
  SkRect src = op.src.makeOffset(decoded.src_rect_offset().width(), decoded.src_rect_offset().height());
  // The offset is applied before the scale: a left edge of 10 with offset -4 and scale 0.5 becomes
  // 6, then 3.
  src = SkRect::MakeLTRB(src.fLeft * decoded.scale_adjustment().width(),
                         src.fTop * decoded.scale_adjustment().height(),
                         src.fRight * decoded.scale_adjustment().width(),
                         src.fBottom * decoded.scale_adjustment().height());
  // Works on a copy, as the recorded operation is const and may be replayed again.
  SkPaint decoded_paint = paint ? *paint : SkPaint();
  if (decoded.dark_mode_color_filter()) {
    // The dark-mode filter is the outer one, so it acts on the result of the paint's own filter.
    decoded_paint.setColorFilter(SkColorFilters::Compose(decoded.dark_mode_color_filter(),
                                                         decoded_paint.refColorFilter()));
  }
  canvas->drawImageRect(decoded.image().get(), src, op.dst, decoded.filter_quality(), &decoded_paint,
                        op.constraint);
}

}  // namespace

PaintOpBuffer::PlaybackParams::PlaybackParams(ImageProvider* image_provider, const SkM44& original_ctm)
    : image_provider(image_provider), original_ctm(original_ctm) {}

PaintOpBuffer::PaintOpBuffer() = default;
PaintOpBuffer::~PaintOpBuffer() = default;

void PaintOpBuffer::Playback(SkCanvas* canvas, const PlaybackParams& params) const {
  // save() returns the count from before it, so the replay's own level is save_count + 1. From a
  // count of 1, a RestoreOp at 2 is ignored, while one after a SaveOp goes from 3 to 2.
  const int save_count = canvas->save();
  for (const RecordedPaintOp& op : ops_) {
    // Every type in RecordedPaintOp needs a handler here.
    std::visit(Overloaded{
                   [&](const SaveOp&) { canvas->save(); },
                   [&](const SaveLayerOp& o) {
                     canvas->saveLayer(o.bounds ? &*o.bounds : nullptr, &o.paint);
                   },
                   [&](const SaveLayerAlphaOp& o) {
                     canvas->saveLayerAlpha(o.bounds ? &*o.bounds : nullptr, o.alpha);
                   },
                   // A restore never reaches below where the replay started.
                   [&](const RestoreOp&) {
                     if (canvas->getSaveCount() > save_count + 1) canvas->restore();
                   },
                   [&](const TranslateOp& o) { canvas->translate(o.dx, o.dy); },
                   [&](const ScaleOp& o) { canvas->scale(o.sx, o.sy); },
                   [&](const ConcatOp& o) { canvas->concat(o.matrix); },
                   [&](const SetMatrixOp& o) { canvas->setMatrix(params.original_ctm * o.matrix); },
                   [&](const ClipRectOp& o) { canvas->clipRect(o.rect, o.op, o.anti_alias); },
                   [&](const ClipRRectOp& o) { canvas->clipRRect(o.rrect, o.op, o.anti_alias); },
                   [&](const ClipPathOp& o) { canvas->clipPath(o.path, o.op, o.anti_alias); },
                   [&](const DrawColorOp& o) { canvas->drawColor(o.color, o.mode); },
                   [&](const DrawRectOp& o) { canvas->drawRect(o.rect, o.paint); },
                   [&](const DrawRRectOp& o) { canvas->drawRRect(o.rrect, o.paint); },
                   [&](const DrawPathOp& o) { canvas->drawPath(o.path, o.paint); },
                   [&](const DrawImageRectOp& o) { ReplayImage(canvas, o, params); },
               },
               op);
  }
  // Also closes saves and layers the operations left open, so unfinished layers are drawn.
  canvas->restoreToCount(save_count);
}

}  // namespace cc
