/*
 * Stands in for the GPU side of a context, where signals and swaps finish only when the test says
 * so. Sync-token signals, query signals and all three kinds of swap become closures in one list,
 * in the order they were asked for, and RunSignals() runs them. Overlay planes, query ids and the
 * Skia context are merely kept for the test to read. Nothing here takes a lock.
 */
#ifndef TESTING_GPU_TEST_CONTEXT_SUPPORT_H_
#define TESTING_GPU_TEST_CONTEXT_SUPPORT_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/gpu/command_buffer/client/context_support.h"

namespace loom {

// A context support that keeps the callbacks it is given until the test runs them, and
// records the Skia hand-off.
class TestContextSupport : public gpu::ContextSupport {
 public:
  // The token is not looked at or kept: the callback waits for RunSignals(), whether or not the
  // token was ever released.
  void SignalSyncToken(const gpu::SyncToken& sync_token, base::OnceClosure callback) override {
    signals_.push_back(std::move(callback));
  }
  // The id is kept apart from the callback and stays after it has run. After SignalQuery(5) and
  // RunSignals(), pending_signals() is 0 and signaled_queries() still holds 5.
  void SignalQuery(uint32_t query, base::OnceClosure callback) override {
    signaled_queries_.push_back(query);
    signals_.push_back(std::move(callback));
  }
  bool HasGrContextSupport() const override { return false; }
  void SetGrContext(GrDirectContext* gr) override { gr_context_ = gr; }
  void WillCallGLFromSkia() override {}
  void DidCallGLFromSkia() override {}
  // Swaps complete when the test runs the signals, as an acknowledged swap with no timings.
  void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
            PresentationCallback presentation) override {
    KeepSwap(std::move(swap_completed), std::move(presentation));
  }
  void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                      SwapCompletedCallback swap_completed,
                      PresentationCallback presentation) override {
    KeepSwap(std::move(swap_completed), std::move(presentation));
  }
  void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                          SwapCompletedCallback swap_completed,
                          PresentationCallback presentation) override {
    KeepSwap(std::move(swap_completed), std::move(presentation));
  }
  // The arguments of one ScheduleOverlayPlane() call. That method fills the fields by position, so
  // the order here must match its list; the two unsigned ids could be swapped without a compile
  // error.
  struct OverlayPlane {
    int z_order;
    gfx::OverlayTransform transform;
    unsigned texture_id;
    gfx::Rect display_bounds;
    gfx::RectF uv_rect;
    bool enable_blend;
    unsigned gpu_fence_id;
  };
  // Planes add up over the whole life of this object; a swap does not clear them.
  void ScheduleOverlayPlane(int plane_z_order, gfx::OverlayTransform plane_transform,
                            unsigned overlay_texture_id, const gfx::Rect& display_bounds,
                            const gfx::RectF& uv_rect, bool enable_blend,
                            unsigned gpu_fence_id) override {
    overlay_planes_.push_back({plane_z_order, plane_transform, overlay_texture_id, display_bounds,
                               uv_rect, enable_blend, gpu_fence_id});
  }
  void SetFrameRate(float frame_rate) override {}
  void SetDisplayTransform(gfx::OverlayTransform transform) override {}

  // Runs every callback kept so far, in the order given; those they add wait for the next run.
  void RunSignals() {
    // Moved to a local first, because a callback may ask for another signal: appending to the
    // vector being walked could reallocate it and break the loop.
    std::vector<base::OnceClosure> signals = std::move(signals_);
    // A moved-from vector is only promised to be valid, so this makes sure it is empty before
    // callbacks add to it.
    signals_.clear();
    for (base::OnceClosure& signal : signals) std::move(signal).Run();
  }
  // Counts closures, not callbacks: a swap is one entry though it runs two.
  size_t pending_signals() const { return signals_.size(); }
  const std::vector<uint32_t>& signaled_queries() const { return signaled_queries_; }
  GrDirectContext* gr_context() const { return gr_context_; }
  const std::vector<OverlayPlane>& overlay_planes() const { return overlay_planes_; }

 private:
  // Binds both callbacks of a swap into one closure, so that completion always comes right before
  // presentation, with nothing from the list in between. Both get default-constructed results; the
  // swap's flags and rectangles have already been dropped by the callers.
  void KeepSwap(SwapCompletedCallback swap_completed, PresentationCallback presentation) {
    signals_.push_back(base::BindOnce(
        [](SwapCompletedCallback swap_completed, PresentationCallback presentation) {
          std::move(swap_completed).Run(gfx::SwapResponse(), gfx::GpuFenceHandle());
          std::move(presentation).Run(gfx::PresentationFeedback());
        },
        std::move(swap_completed), std::move(presentation)));
  }

  std::vector<base::OnceClosure> signals_;
  std::vector<uint32_t> signaled_queries_;
  GrDirectContext* gr_context_ = nullptr;
  std::vector<OverlayPlane> overlay_planes_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_CONTEXT_SUPPORT_H_
