#ifndef LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_H_
#define LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/transition_utils.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

class CopyOutputRequest;
class Surface;

// Pictures of a surface taken for a save directive: its root pass without the shared
// elements, and each shared element's pass. Acknowledges the directive once every copy has
// answered, or when it is destroyed first. Compositor thread only.
class LOOM_SERVICE_EXPORT SurfaceSavedFrame {
 public:
  using TransitionDirectiveCompleteCallback = base::OnceCallback<void(uint32_t sequence_id)>;

  // Where a copied pass goes: its size, the transform from the copy (origin at the output
  // rect's origin) to root-target space, and the opacity it was drawn with.
  struct LOOM_SERVICE_EXPORT RenderPassDrawData {
    RenderPassDrawData();
    RenderPassDrawData(const CompositorRenderPass& render_pass, float opacity);

    gfx::Size size;
    gfx::Transform target_transform;
    float opacity = 1.0f;
  };

  // One copy: a texture (`mailbox`) or, when `is_software`, a bitmap. Destroying it with its
  // release callback still held releases the texture.
  struct LOOM_SERVICE_EXPORT OutputCopyResult {
    OutputCopyResult();
    OutputCopyResult(OutputCopyResult&& other);
    OutputCopyResult& operator=(OutputCopyResult&& other);
    ~OutputCopyResult();

    gpu::Mailbox mailbox;
    gpu::SyncToken sync_token;
    SkBitmap bitmap;
    RenderPassDrawData draw_data;
    bool is_software = false;
    CopyOutputResult::ReleaseCallback release_callback;

   private:
    void Release();
  };

  struct LOOM_SERVICE_EXPORT FrameResult {
    FrameResult();
    FrameResult(FrameResult&& other);
    FrameResult& operator=(FrameResult&& other);
    ~FrameResult();

    OutputCopyResult root_result;
    // One slot per shared element of the directive, in its order.
    std::vector<std::optional<OutputCopyResult>> shared_results;
  };

  enum class ResultType { kRootPass = 0, kSharedElementPass = 1 };

  SurfaceSavedFrame(CompositorFrameTransitionDirective directive,
                    TransitionDirectiveCompleteCallback finished_callback);
  SurfaceSavedFrame(const SurfaceSavedFrame&) = delete;
  SurfaceSavedFrame& operator=(const SurfaceSavedFrame&) = delete;
  ~SurfaceSavedFrame();

  // Issues the copies of the surface's active frame.
  void RequestCopyOfOutput(Surface* surface);
  // Copies the root from a clean frame, shown meanwhile, that leaves the shared elements out.
  void CopyUsingCleanFrame(Surface* surface);
  // Copies only the shared-element passes, from the frame as submitted.
  void CopyUsingOriginalFrame(Surface* surface);

  // The number of results a complete save holds: one per distinct shared-element pass, and
  // the root unless the client drives the animation.
  uint64_t ExpectedResultCount() const;
  // Every expected result arrived, none empty.
  bool IsValid() const;
  // The resource ids of the shared elements that have no pass.
  base::flat_set<SharedElementResourceId> GetEmptyResourceIds() const;
  bool IsSharedElementRenderPass(CompositorRenderPassId render_pass_id) const;

  std::optional<FrameResult> TakeResult();
  // The surface stops showing the clean frame.
  void ReleaseSurface();

  const CompositorFrameTransitionDirective& directive() const { return directive_; }

  // Completes the save with a 20 x 20 software root picture and no shared pictures.
  void CompleteSavedFrameForTesting();

 private:
  // While alive, the surface shows `frame` in place of its active frame. The surface may go
  // first.
  class InterpolatedFrameScope {
   public:
    InterpolatedFrameScope(Surface* surface, CompositorFrame frame);
    InterpolatedFrameScope(const InterpolatedFrameScope&) = delete;
    InterpolatedFrameScope& operator=(const InterpolatedFrameScope&) = delete;
    ~InterpolatedFrameScope();

   private:
    base::WeakPtr<Surface> surface_;
  };

  using TaintedToCleanMap = std::map<CompositorRenderPassId, CompositorRenderPassId>;

  std::unique_ptr<CopyOutputRequest> CreateRootCopyRequest(const CompositorRenderPass& root_pass);
  std::unique_ptr<CopyOutputRequest> CreateCopyRequestIfNeeded(
      const CompositorRenderPass& render_pass,
      const TransitionUtils::AccumulatedOpacities& opacities);
  std::unique_ptr<CopyOutputRequest> CreateCopyRequest(ResultType type, uint64_t shared_index,
                                                       const RenderPassDrawData& draw_data);
  // The largest pass id, and the passes that draw a shared element directly or through others.
  CompositorRenderPassId PrepareForCopy(const CompositorRenderPassList& render_passes,
                                        TaintedToCleanMap* tainted_to_clean) const;
  bool FilterSharedElementAndTaintedQuads(const TaintedToCleanMap* tainted_to_clean,
                                          const DrawQuad& quad,
                                          CompositorRenderPass& copy_pass) const;
  void NotifyCopyOfOutputComplete(ResultType type, uint64_t shared_index,
                                  const RenderPassDrawData& draw_data,
                                  std::unique_ptr<CopyOutputResult> result);
  OutputCopyResult& ResultSlot(ResultType type, uint64_t shared_index);

  const CompositorFrameTransitionDirective directive_;
  // The index of the first shared element of each pass id the directive names, so that the
  // work per pass or quad does not grow with the number of elements.
  base::flat_map<CompositorRenderPassId, size_t> first_element_of_pass_;
  uint64_t shared_pass_count_ = 0;
  TransitionDirectiveCompleteCallback finished_callback_;
  std::optional<FrameResult> frame_result_;
  uint64_t pending_copy_count_ = 0;
  uint64_t valid_result_count_ = 0;
  bool copy_root_ = true;
  std::optional<InterpolatedFrameScope> clean_frame_scope_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<SurfaceSavedFrame> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_H_
