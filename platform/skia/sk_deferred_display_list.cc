/*
 * Turns canvas calls into a fixed list of ops. The recorder opens a canvas sized from its
 * characterization, the caller draws on it, and detach moves the ops and their bounds into a
 * ref-counted list whose members are const.
 */
#include "platform/skia/sk_deferred_display_list.h"

#include <utility>

SkDeferredDisplayList::SkDeferredDisplayList(const SkSurfaceCharacterization& characterization,
                                             skia_gpu::OpList ops)
    : SkDeferredDisplayList(characterization, std::move(ops),
                            skia_gpu::DrawRegion(SkIRect::MakeWH(characterization.width(),
                                                                 characterization.height()))) {}

SkDeferredDisplayList::SkDeferredDisplayList(const SkSurfaceCharacterization& characterization,
                                             skia_gpu::OpList ops,
                                             const skia_gpu::DrawRegion& bounds)
    : characterization_(characterization), ops_(std::move(ops)), bounds_(bounds) {}

SkDeferredDisplayList::~SkDeferredDisplayList() = default;

SkDeferredDisplayListRecorder::SkDeferredDisplayListRecorder(
    const SkSurfaceCharacterization& characterization)
    : characterization_(characterization) {
  if (characterization_.isValid()) {
    canvas_ = std::make_unique<skia_gpu::RecordingCanvas>(
        characterization_.width(), characterization_.height(), characterization_.surfaceProps());
  }
}

SkDeferredDisplayListRecorder::~SkDeferredDisplayListRecorder() = default;

sk_sp<SkDeferredDisplayList> SkDeferredDisplayListRecorder::detach() {
  if (!canvas_) return nullptr;
  // Ops and bounds are taken before the reset below, which destroys the canvas holding them. The
  // reset also marks the recorder as spent: without it a second call would return another list
  // instead of null.
  skia_gpu::OpList ops = canvas_->TakeOps();
  const skia_gpu::DrawRegion bounds = canvas_->TakeBounds();
  canvas_.reset();
  return sk_make_sp<SkDeferredDisplayList>(characterization_, std::move(ops), bounds);
}
