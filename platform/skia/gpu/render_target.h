#ifndef PLATFORM_SKIA_GPU_RENDER_TARGET_H_
#define PLATFORM_SKIA_GPU_RENDER_TARGET_H_

#include <functional>
#include <optional>

#include "platform/skia/gpu/draw_region.h"
#include "platform/skia/gpu/flush_target.h"
#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/recording_canvas.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_characterization.h"

class GrDirectContext;
class SkDeferredDisplayList;

namespace skia_gpu {

using ReleaseContext = void*;
using TextureReleaseProc = void (*)(ReleaseContext);

// The GPU side of a surface over a texture: its canvas records, and the context's flushes draw
// the recorded work into the texture. Registered with its context while it lives.
class RenderTarget final : public FlushTarget {
 public:
  // With `owned_texture_id` (not 0) the texture is the surface's own and leaves the context
  // with it.
  RenderTarget(sk_sp<GrDirectContext> context, sk_sp<Texture> texture,
               const SkSurfaceCharacterization& characterization, GrGLuint owned_texture_id,
               TextureReleaseProc release_proc, ReleaseContext release_context);
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  // Draws what is still recorded (and writes it back to GL), then lets the texture go and runs
  // the release procedure.
  ~RenderTarget();

  // The GL texture or framebuffer whose pixels the memory texture stands for: read where drawn
  // or read, since others may write it too, and written back where drawn by WriteBack. A
  // context with GL sets it on the surfaces that wrap its own GL objects.
  void set_gl_target(const GLTarget& target) { gl_target_ = target; }

  GrDirectContext* context() const { return context_.get(); }
  const sk_sp<Texture>& texture() const { return texture_; }
  const SkSurfaceCharacterization& characterization() const { return characterization_; }
  SkCanvas* canvas() { return &recorder_; }

  // Queues the list after what the canvas recorded so far, at (x, y), with a state of its own.
  // False when it was recorded for another kind of surface or context.
  bool AddDisplayList(sk_sp<const SkDeferredDisplayList> display_list, int x, int y);
  // Draws the queued work into the texture; drops it when the context is abandoned.
  void Execute();
  // Makes the texture hold what the GL target, if there is one, holds in `area`, where it may
  // have changed since the last write-back; what was drawn since stays.
  void Refresh(const DrawRegion& area);
  // Writes the pixels drawn since the last write into the GL target, if there is one.
  void WriteBack();
  void Flush() override {
    Execute();
    WriteBack();
  }
  // Runs `callback` once the context finds the work so far complete.
  void WhenComplete(std::function<void()> callback);

 private:
  const sk_sp<GrDirectContext> context_;
  const sk_sp<Texture> texture_;
  const SkSurfaceCharacterization characterization_;
  const GrGLuint owned_texture_id_;
  const TextureReleaseProc release_proc_;
  const ReleaseContext release_context_;
  RecordingCanvas recorder_;
  // Draws into the texture's pixels with the state the recorded calls build up.
  SkCanvas target_;
  OpList pending_;
  // Where the pending work draws or reads.
  DrawRegion pending_bounds_;
  std::optional<GLTarget> gl_target_;
  // Where the texture holds what the GL target did when last read, or newer drawing. Nothing
  // after a write-back: others may write the target from then on.
  DrawRegion fresh_;
  // Where pixels drawn since the last write-back may be; within `fresh_`.
  DrawRegion unwritten_;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_RENDER_TARGET_H_
