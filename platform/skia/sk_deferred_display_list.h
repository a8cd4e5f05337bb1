#ifndef PLATFORM_SKIA_SK_DEFERRED_DISPLAY_LIST_H_
#define PLATFORM_SKIA_SK_DEFERRED_DISPLAY_LIST_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/skia/gpu/recording_canvas.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_characterization.h"

namespace skia_gpu {
class RenderTarget;
}  // namespace skia_gpu

// Canvas work recorded off the GPU thread for a surface of the given characterization, replayed
// onto such a surface by SkSurface::draw, as often as wanted.
class LOOM_PLATFORM_EXPORT SkDeferredDisplayList : public SkNVRefCnt<SkDeferredDisplayList> {
 public:
  // `bounds`: the device pixels the ops may change or read back; all of the surface when not
  // given.
  SkDeferredDisplayList(const SkSurfaceCharacterization& characterization, skia_gpu::OpList ops);
  SkDeferredDisplayList(const SkSurfaceCharacterization& characterization, skia_gpu::OpList ops,
                        const skia_gpu::DrawRegion& bounds);
  ~SkDeferredDisplayList();

  const SkSurfaceCharacterization& characterization() const { return characterization_; }

 private:
  friend class skia_gpu::RenderTarget;

  const SkSurfaceCharacterization characterization_;
  const skia_gpu::OpList ops_;
  const skia_gpu::DrawRegion bounds_;
};

// Records one deferred display list.
class LOOM_PLATFORM_EXPORT SkDeferredDisplayListRecorder {
 public:
  explicit SkDeferredDisplayListRecorder(const SkSurfaceCharacterization& characterization);
  SkDeferredDisplayListRecorder(const SkDeferredDisplayListRecorder&) = delete;
  SkDeferredDisplayListRecorder& operator=(const SkDeferredDisplayListRecorder&) = delete;
  ~SkDeferredDisplayListRecorder();

  const SkSurfaceCharacterization& characterization() const { return characterization_; }
  // The canvas to record on; null when the characterization is invalid or the list was
  // detached.
  SkCanvas* getCanvas() { return canvas_.get(); }
  // The recorded list, once; null afterwards and for an invalid characterization.
  sk_sp<SkDeferredDisplayList> detach();

 private:
  const SkSurfaceCharacterization characterization_;
  std::unique_ptr<skia_gpu::RecordingCanvas> canvas_;
};

#endif  // PLATFORM_SKIA_SK_DEFERRED_DISPLAY_LIST_H_
