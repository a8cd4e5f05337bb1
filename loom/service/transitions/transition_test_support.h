/*
 * Builds the inputs of transition tests by hand: frames made of passes and quads, save directives
 * with their shared elements, and the copy results a display would send back. Passes and elements
 * are tied together by plain numbers that `PassId` turns into ids, so a test uses the same number
 * in `AppendPass`, `AppendPassQuad` and `Element`. The append helpers return raw pointers to
 * objects owned by the frame or pass, for further changes by the test.
 */
#ifndef LOOM_SERVICE_TRANSITIONS_TRANSITION_TEST_SUPPORT_H_
#define LOOM_SERVICE_TRANSITIONS_TRANSITION_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/skia/sk_image_info.h"

// Frames, directives and copy results for the transition tests.
namespace loom::test {

inline CompositorRenderPassId PassId(uint64_t id) {
  return CompositorRenderPassId::FromUnsafeValue(id);
}

// Appends a pass; the last one appended is the root.
inline CompositorRenderPass* AppendPass(CompositorFrame& frame, uint64_t id,
                                        const gfx::Rect& output_rect,
                                        const gfx::Transform& transform = gfx::Transform()) {
  // The output rect is passed as the damage too, so the whole pass counts as changed.
  auto pass = CompositorRenderPass::Create();
  pass->SetNew(PassId(id), output_rect, output_rect, transform);
  frame.render_pass_list.push_back(std::move(pass));
  // The list holds owning pointers, so the returned pass stays in place when later passes are
  // appended.
  return frame.render_pass_list.back().get();
}

// The state has an identity transform, no clip and no rounded mask, and uses `rect` both as the
// layer's rect and as its visible part. The pass owns it.
inline SharedQuadState* AppendState(CompositorRenderPass& pass, const gfx::Rect& rect,
                                    float opacity) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, opacity,
                SkBlendMode::kSrcOver, 0);
  return state;
}

// A quad, with a state of its own, that draws pass `child_id`.
inline CompositorRenderPassDrawQuad* AppendPassQuad(CompositorRenderPass& pass, uint64_t child_id,
                                                    const gfx::Rect& rect, float opacity = 1.0f) {
  // The state comes first because the quad keeps a pointer to it.
  SharedQuadState* state = AppendState(pass, rect, opacity);
  auto* quad = pass.CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
  // The empty resource id means that the quad has no mask. Whether pass `child_id` exists in the
  // frame is not checked here.
  quad->SetNew(state, rect, rect, PassId(child_id), ResourceId(), gfx::RectF(), gfx::Size(),
               gfx::Vector2dF(), gfx::PointF(), gfx::RectF(rect), false, 1.0f);
  return quad;
}

// The state is fully opaque, so any translucency has to come from `color`.
inline SolidColorDrawQuad* AppendSolidQuad(CompositorRenderPass& pass, const gfx::Rect& rect,
                                           SkColor color = SK_ColorRED) {
  SharedQuadState* state = AppendState(pass, rect, 1.0f);
  auto* quad = pass.CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(state, rect, rect, color, false);
  return quad;
}

// The defaults give an element without a resource id that animates for 300 ms without delay. Tests
// pass 0 as `pass_id` for an element that has no pass to copy.
inline CompositorFrameTransitionDirective::SharedElement Element(
    uint64_t pass_id, uint32_t resource_id = 0,
    base::TimeDelta duration = base::Milliseconds(300)) {
  CompositorFrameTransitionDirective::SharedElement element;
  element.render_pass_id = PassId(pass_id);
  element.shared_element_resource_id = SharedElementResourceId(resource_id);
  element.config = CompositorFrameTransitionDirective::TransitionConfig(duration, base::TimeDelta());
  return element;
}

// The effect and the root's config are left at none and default, so what varies between tests is
// the sequence id, the elements and who drives the transition.
inline CompositorFrameTransitionDirective SaveDirective(
    uint32_t sequence_id, std::vector<CompositorFrameTransitionDirective::SharedElement> elements,
    bool renderer_driven = false) {
  return CompositorFrameTransitionDirective(
      sequence_id, CompositorFrameTransitionDirective::Type::kSave, renderer_driven,
      CompositorFrameTransitionDirective::Effect::kNone,
      CompositorFrameTransitionDirective::TransitionConfig(), std::move(elements));
}

// A software copy of `size`.
inline std::unique_ptr<CopyOutputResult> BitmapResult(const gfx::Size& size) {
  // The pixels are allocated but not written, so tests can rely on the size of the result but not
  // on its colors.
  SkBitmap bitmap;
  static_cast<void>(bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())));
  return std::make_unique<CopyOutputSkBitmapResult>(gfx::Rect(size), std::move(bitmap),
                                                    gfx::ColorSpace::CreateSRGB());
}

// A texture copy whose release adds one to `*released`.
inline std::unique_ptr<CopyOutputResult> TextureResult(const gfx::Size& size, int* released) {
  // `released` is kept as a raw pointer and has to outlive the result and whoever takes over its
  // callbacks. Results may share a counter: three pictures released bring it to 3.
  CopyOutputResult::ReleaseCallbacks callbacks;
  // The counter is bound as an argument because `BindOnce` takes no lambda with captures.
  callbacks.push_back(base::BindOnce([](int* count, const gpu::SyncToken&, bool) { ++*count; },
                                     released));
  // A new mailbox for each result keeps the textures apart.
  return std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, gfx::Rect(size),
      CopyOutputResult::TextureResult{gpu::Mailbox::Generate(), gpu::SyncToken(),
                                      gfx::ColorSpace::CreateSRGB()},
      std::move(callbacks));
}

}  // namespace loom::test

#endif  // LOOM_SERVICE_TRANSITIONS_TRANSITION_TEST_SUPPORT_H_
