#ifndef TESTING_DISPLAY_SKIA_RENDERER_TEST_FIXTURE_H_
#define TESTING_DISPLAY_SKIA_RENDERER_TEST_FIXTURE_H_

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_skia.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "platform/base/bind.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image.h"
#include "testing/display/test_skia_output_surface.h"

namespace loom {

// A shared quad state of its own for a quad over `layer`.
inline SharedQuadState* AddQuadState(AggregatedRenderPass* pass, const gfx::Rect& layer,
                                     float opacity = 1.0f,
                                     SkBlendMode blend_mode = SkBlendMode::kSrcOver,
                                     std::optional<gfx::Rect> clip = std::nullopt) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), layer, layer, gfx::MaskFilterInfo(), clip,
                /*are_contents_opaque=*/false, opacity, blend_mode, 0);
  return state;
}

struct TestTexture {
  // Upper left, lower left, lower right, upper right.
  float vertex_opacity[4] = {1, 1, 1, 1};
  SkColor background = SK_ColorTRANSPARENT;
  float opacity = 1.0f;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
};

// A premultiplied texture quad showing the whole resource `id` over `rect`.
inline TextureDrawQuad* AddTestTextureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                           ResourceId id, const TestTexture& texture = {}) {
  auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetAll(AddQuadState(pass, rect, texture.opacity, texture.blend_mode), rect, rect,
               /*needs_blending=*/true, id, rect.size(), /*premultiplied_alpha=*/true,
               gfx::PointF(0, 0), gfx::PointF(1, 1), texture.background, texture.vertex_opacity,
               false, false, false, gfx::ProtectedVideoType::kClear);
  return quad;
}

// A quad drawing pass `child_id` at `rect`, its filters applied at scale 1.
inline AggregatedRenderPassDrawQuad* AddFilteredPassQuad(
    AggregatedRenderPass* pass, const gfx::Rect& rect, uint64_t child_id, float opacity = 1.0f,
    std::optional<gfx::Rect> clip = std::nullopt) {
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  quad->SetAll(AddQuadState(pass, rect, opacity, SkBlendMode::kSrcOver, clip), rect, rect, true,
               AggregatedRenderPassId::FromUnsafeValue(child_id), kInvalidResourceId, gfx::RectF(),
               gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false, 1.0f,
               true);
  return quad;
}

inline cc::FilterOperations BlurFilters(float sigma) {
  cc::FilterOperations filters;
  filters.Append(cc::FilterOperation::CreateBlurFilter(sigma));
  return filters;
}

// An image of one colour, opaque when the colour is.
inline sk_sp<SkImage> SolidImage(int width, int height, SkColor color) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(width, height, SkColorGetA(color) == 0xFF));
  bitmap.eraseColor(color);
  bitmap.setImmutable();
  return SkImage::MakeFromBitmap(bitmap);
}

// Reaches the steps of the Skia renderer that the renderer base calls.
class TestSkiaRenderer : public SkiaRenderer {
 public:
  using SkiaRenderer::AllocateRenderPassResourceIfNeeded;
  using SkiaRenderer::BindFramebufferToOutputSurface;
  using SkiaRenderer::CanPassBeDrawnDirectly;
  using SkiaRenderer::FinishDrawingFrame;
  using SkiaRenderer::GetRenderPassBackingPixelSize;
  using SkiaRenderer::IsRenderPassResourceAllocated;
  using SkiaRenderer::PrepareSurfaceForPass;
  using SkiaRenderer::SkiaRenderer;
  using SkiaRenderer::UpdateRenderPassTextures;
};

// A Skia renderer over the test Skia output surface, with one client whose resources are
// drawn from raster images.
class SkiaRendererTestBase : public testing::Test {
 protected:
  SkiaRendererTestBase() {
    child_ = resource_provider_.CreateChild(
        base::BindRepeating(
            [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
              for (ReturnedResource& one : in) out->push_back(std::move(one));
            },
            &returned_),
        {});
  }
  ~SkiaRendererTestBase() override {
    renderer_.reset();
    resource_provider_.DestroyChild(child_);
  }

  void CreateRenderer() {
    renderer_ = std::make_unique<TestSkiaRenderer>(
        &settings_, &debug_settings_, &output_, &resource_provider_, &overlay_processor_, &output_);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  void Draw(AggregatedRenderPassList* passes, const gfx::Size& viewport = gfx::Size(100, 100)) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, viewport, gfx::DisplayColorSpaces(), {});
  }

  // A resource of the client, drawn from `image` (none: a resource without pixels).
  struct TestResource {
    sk_sp<SkImage> image;
    gfx::Size size{4, 4};
    bool read_lock_fence = false;
    bool overlay_candidate = false;
    gpu::SyncToken sync_token;
    gfx::ColorSpace color_space;
  };

  // Returns the resource's local id; the client's ids count up from 1.
  ResourceId AddResource(const TestResource& wanted) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(++next_client_id_);
    resource.size = wanted.size;
    resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::GenerateForSharedImage(),
                                                 wanted.sync_token, /*texture_target=*/0x0DE1);
    resource.read_lock_fences_enabled = wanted.read_lock_fence;
    resource.is_overlay_candidate = wanted.overlay_candidate;
    resource.color_space = wanted.color_space;
    if (wanted.image) output_.SetImage(resource.mailbox_holder.mailbox, wanted.image);
    resource_provider_.ReceiveFromChild(child_, {resource});
    return resource_provider_.GetChildToParentMap(child_).at(resource.id);
  }
  ResourceId AddResource(sk_sp<SkImage> image, const gfx::Size& size) {
    return AddResource({.image = std::move(image), .size = size});
  }

  gpu::Mailbox MailboxOf(ResourceId id) { return resource_provider_.GetMailbox(id); }

  // Whether the client got back the resource it lent as `client_id`.
  bool WasReturned(uint32_t client_id) const {
    for (const ReturnedResource& resource : returned_) {
      if (resource.id == ResourceId::FromUnsafeValue(client_id)) return true;
    }
    return false;
  }

  // Gives back every resource the client lent that no frame uses any more.
  void ReleaseUnused() { resource_provider_.DeclareUsedResourcesFromChild(child_, {}); }

  // Outlives the provider, which may still return resources as it goes.
  std::vector<ReturnedResource> returned_;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  TestSkiaOutputSurface output_;
  DisplayResourceProviderSkia resource_provider_;
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<TestSkiaRenderer> renderer_;
  int child_ = 0;
  uint32_t next_client_id_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_SKIA_RENDERER_TEST_FIXTURE_H_
