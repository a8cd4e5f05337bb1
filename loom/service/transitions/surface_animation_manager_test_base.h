#ifndef LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_TEST_BASE_H_
#define LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_TEST_BASE_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "loom/service/transitions/surface_animation_manager.h"
#include "loom/service/transitions/transition_test_support.h"

namespace loom::test {

using Directive = CompositorFrameTransitionDirective;
using Effect = Directive::Effect;
using Config = Directive::TransitionConfig;
using Elements = std::vector<Directive::SharedElement>;
using State = SurfaceAnimationManager::State;

// A surface and its animation manager, driven as the frame sink drives them.
class SurfaceAnimationManagerTestBase : public SurfaceTestBase {
 protected:
  // The root pass's id in the frames below.
  static constexpr uint64_t kRootId = 10;

  SurfaceAnimationManagerTestBase() {
    RecordAcknowledgements(animations_, &acks_);
    surface_ = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, base::UnguessableToken::Create()));
    // The frame sink hands over the time of every begin frame, animating or not.
    animations_.UpdateFrameTime(frame_time_);
  }

  // Appends the sequence id of every directive `animations` acknowledges to `acks`.
  static void RecordAcknowledgements(SurfaceAnimationManager& animations,
                                     std::vector<uint32_t>* acks) {
    animations.SetDirectiveFinishedCallback(base::BindRepeating(
        [](std::vector<uint32_t>* acks, uint32_t id) { acks->push_back(id); }, acks));
  }

  // A root of kSize drawing, front to back, each pass of `element_rects` (ids 1, 2, ...)
  // through a quad at (5, 5) with opacity 0.5, then a solid quad.
  CompositorFrame SceneFrame(const std::vector<gfx::Rect>& element_rects) {
    CompositorFrame frame = MakeFrame();
    frame.render_pass_list.clear();
    for (size_t i = 0; i < element_rects.size(); ++i) {
      CompositorRenderPass* pass =
          AppendPass(frame, i + 1, element_rects[i], gfx::Transform::MakeTranslation(5, 5));
      AppendSolidQuad(*pass, element_rects[i], SK_ColorBLUE);
    }
    CompositorRenderPass* root = AppendPass(frame, kRootId, gfx::Rect(kSize));
    for (size_t i = 0; i < element_rects.size(); ++i) {
      CompositorRenderPassDrawQuad* quad = AppendPassQuad(*root, i + 1, element_rects[i], 0.5f);
      const_cast<SharedQuadState*>(quad->shared_quad_state)->quad_to_target_transform =
          gfx::Transform::MakeTranslation(5, 5);
    }
    AppendSolidQuad(*root, gfx::Rect(kSize));
    return frame;
  }

  // Activates `frame` with `directives` as the frame sink does.
  void Activate(CompositorFrame frame, std::vector<Directive> directives = {}) {
    frame.metadata.transition_directives = directives;
    ASSERT_EQ(Queue(surface_, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
    if (!directives.empty()) animations_.ProcessTransitionDirectives(directives, surface_);
    animations_.ReplaceSharedElementResources(surface_);
    if (animations_.NeedsBeginFrame()) animations_.InterpolateFrame(surface_);
  }

  // Answers every copy request of the shown frame with a bitmap.
  void AnswerCopies() {
    Surface::CopyRequestsMap requests;
    surface_->TakeCopyOutputRequests(&requests);
    for (auto& [pass_id, request] : requests) request->SendResult(BitmapResult(gfx::Size(4, 4)));
    task_environment_.RunUntilIdle();
  }

  // One begin frame `after` the last one, as the frame sink handles it.
  void BeginFrame(base::TimeDelta after = base::Milliseconds(16)) {
    frame_time_ += after;
    animations_.UpdateFrameTime(frame_time_);
    if (!animations_.NeedsBeginFrame()) return;
    animations_.NotifyFrameAdvanced();
    if (animations_.NeedsBeginFrame()) animations_.InterpolateFrame(surface_);
  }

  // Saves a scene of `element_rects` with one element per pass, answers the copies and starts
  // the transition with `effect` and `config` for the root and every element.
  void StartTransition(const std::vector<gfx::Rect>& element_rects, Effect effect,
                       const Config& config, Elements animate_elements) {
    Elements saved;
    for (size_t i = 0; i < element_rects.size(); ++i) saved.push_back(Element(i + 1, i + 1));
    for (auto& element : saved) element.config = config;
    Activate(SceneFrame(element_rects),
             {Directive(next_sequence_id_++, Directive::Type::kSave, false, effect, config,
                        std::move(saved))});
    AnswerCopies();
    Activate(SceneFrame(element_rects), {Animate(std::move(animate_elements))});
  }

  Directive Animate(Elements elements = {}) {
    return Directive(next_sequence_id_++, Directive::Type::kAnimate, false, Effect::kNone,
                     Config(), std::move(elements));
  }

  // The display giving back `count` references of `id`.
  static std::vector<ReturnedResource> Returned(ResourceId id, int count = 1) {
    std::vector<ReturnedResource> resources;
    resources.emplace_back(id, gpu::SyncToken(), count, /*lost=*/false);
    return resources;
  }

  const CompositorFrame& ShownFrame() const { return surface_->GetActiveOrInterpolatedFrame(); }

  std::vector<uint64_t> ShownPassIds() const {
    std::vector<uint64_t> ids;
    for (const auto& pass : ShownFrame().render_pass_list) ids.push_back(pass->id.GetUnsafeValue());
    return ids;
  }

  ServerSharedBitmapManager bitmaps_;
  std::vector<uint32_t> acks_;
  SurfaceAnimationManager animations_{&bitmaps_};
  Surface* surface_ = nullptr;
  base::TimeTicks frame_time_ = base::TimeTicks() + base::Seconds(1);
  uint32_t next_sequence_id_ = 1;
};

}  // namespace loom::test

#endif  // LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_TEST_BASE_H_
