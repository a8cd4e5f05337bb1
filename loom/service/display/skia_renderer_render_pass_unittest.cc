/*
 * Checks how the Skia renderer draws render passes: when a pass of one quad is replaced by that
 * quad, and how filters, backdrop filters, masks, mipmaps and oversized passes come out. Some
 * tests inspect the calls recorded on the root canvas; others raster into a bitmap, and several of
 * these compare it pixel by pixel with the software renderer's drawing of the same frame. Pass
 * lists are built child first and root last, and within a pass quads added earlier lie in front.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display_resource_provider_software.h"
#include "loom/service/display/overlay_processor_stub.h"
#include "loom/service/display/software_output_device.h"
#include "loom/service/display/software_renderer.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/display/fake_software_output_surface.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;

AggregatedRenderPassId PassId(uint64_t id) { return AggregatedRenderPassId::FromUnsafeValue(id); }

// The layer rect doubles as its visible part, and the transform is the identity, so quad rects are
// already in the pass's space. Tests that need an offset change the state after the quad is made.
SharedQuadState* AddState(AggregatedRenderPass* pass, const gfx::Rect& layer, float opacity = 1.0f,
                          SkBlendMode blend_mode = SkBlendMode::kSrcOver,
                          std::optional<gfx::Rect> clip = std::nullopt) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), layer, layer, gfx::MaskFilterInfo(), clip,
                /*are_contents_opaque=*/false, opacity, blend_mode, 0);
  return state;
}

// The texture coordinates run from (0, 0) to (1, 1), so the whole texture is stretched over `rect`
// whatever its own size. A null `vertex_opacity` means four opaque corners.
TextureDrawQuad* AddTexture(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId id,
                            const float vertex_opacity[4] = nullptr,
                            SkBlendMode blend_mode = SkBlendMode::kSrcOver) {
  static constexpr float kOpaque[4] = {1, 1, 1, 1};
  auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetAll(AddState(pass, rect, 1.0f, blend_mode), rect, rect, true, id, rect.size(), true,
               gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT,
               vertex_opacity ? vertex_opacity : kOpaque, false, false, false,
               gfx::ProtectedVideoType::kClear);
  return quad;
}

// A quad drawing pass `child_id` at `rect` with filters applied at scale 1.
AggregatedRenderPassDrawQuad* AddPassQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                          uint64_t child_id, float opacity = 1.0f,
                                          std::optional<gfx::Rect> clip = std::nullopt) {
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  // The mask resource is invalid, so the pass is drawn unmasked unless a test fills in the mask
  // fields afterwards.
  quad->SetAll(AddState(pass, rect, opacity, SkBlendMode::kSrcOver, clip), rect, rect, true,
               AggregatedRenderPassId::FromUnsafeValue(child_id), kInvalidResourceId, gfx::RectF(),
               gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false, 1.0f,
               true);
  return quad;
}

cc::FilterOperations Blur(float sigma) {
  cc::FilterOperations filters;
  filters.Append(cc::FilterOperation::CreateBlurFilter(sigma));
  return filters;
}

class SkiaRendererRenderPassTest : public SkiaRendererTestBase {
 protected:
  // Takes the last canvas in the output's list, which is the root's because the root pass comes
  // last in the lists drawn here. Call it after Draw, and again after each further Draw, since a
  // new frame may add canvases.
  const RecordingCanvas& root_canvas() const { return *output_.canvases().back(); }
};

TEST_F(SkiaRendererRenderPassTest, PassesOfOneSimpleQuadAreDrawnDirectly) {
  CreateRenderer();
  const ResourceId image = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  // One corner at half opacity is enough to make the quad more than a plain image copy.
  const float half_corner[4] = {1, 1, 0.5f, 1};
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas convert to because they capture nothing; that is
    // why the image and the corner opacities arrive as arguments.
    void (*fill)(AggregatedRenderPass*, ResourceId, const float*);
    bool bypassed;
  } cases[] = {
      {"texture",
       [](AggregatedRenderPass* p, ResourceId id, const float*) {
         AddTexture(p, gfx::Rect(10, 10), id);
       },
       true},
      {"vertex opacity",
       [](AggregatedRenderPass* p, ResourceId id, const float* o) {
         AddTexture(p, gfx::Rect(10, 10), id, o);
       },
       false},
      {"overlay blend",
       [](AggregatedRenderPass* p, ResourceId id, const float*) {
         AddTexture(p, gfx::Rect(10, 10), id, nullptr, SkBlendMode::kOverlay);
       },
       false},
      {"two quads",
       [](AggregatedRenderPass* p, ResourceId, const float*) {
         AddSolidQuad(p, gfx::Rect(5, 5));
         AddSolidQuad(p, gfx::Rect(5, 5));
       },
       false},
      {"debug border",
       [](AggregatedRenderPass* p, ResourceId, const float*) {
         p->CreateAndAppendDrawQuad<DebugBorderDrawQuad>()->SetAll(
             AddState(p, gfx::Rect(10, 10)), gfx::Rect(10, 10), gfx::Rect(10, 10), true,
             SK_ColorRED, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, since the number of quads in the pass is part of what decides
    // the answer.
    AggregatedRenderPassList passes;
    AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
    c.fill(pass, image, half_corner);
    EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(pass) != nullptr, c.bypassed) << c.name;
  }
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
  AddTexture(pass, gfx::Rect(10, 10), image);
  // The pass holds the same single texture that was bypassed in the first case, so the flag alone
  // must be what rules it out: mipmaps can only be generated for a pass that has its own backing.
  pass->generate_mipmap = true;
  EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(pass), nullptr);
}

// A quad with the clear blend mode leaves its pass transparent. Composited with source-over, a
// transparent pass changes nothing and can be skipped; with source mode it replaces what lies
// below, so a transparent quad still has to be drawn. The pass here merely owns the two quads, and
// no renderer is needed because the calculation is a free function.
TEST_F(SkiaRendererRenderPassTest, ClearingQuadIsSkippedOrDrawnTransparent) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
  const TextureDrawQuad* clear =
      AddTexture(pass, gfx::Rect(10, 10), kInvalidResourceId, nullptr, SkBlendMode::kClear);
  const TextureDrawQuad* plain = AddTexture(pass, gfx::Rect(4, 4), kInvalidResourceId);
  struct Case {
    const DrawQuad* bypass;
    SkBlendMode pass_blend_mode;
    SkiaBypassMode expected;
  } cases[] = {
      {clear, SkBlendMode::kSrcOver, SkiaBypassMode::kSkip},
      {clear, SkBlendMode::kSrc, SkiaBypassMode::kDrawTransparentQuad},
      {clear, SkBlendMode::kMultiply, SkiaBypassMode::kDrawTransparentQuad},
      {plain, SkBlendMode::kSrcOver, SkiaBypassMode::kDrawBypassQuad},
  };
  for (const Case& c : cases) {
    // Both parameter structs are passed by pointer and may be written to, so each case starts with
    // new ones.
    SkiaDrawQuadParams params;
    params.blend_mode = c.pass_blend_mode;
    params.rect = params.visible_rect = gfx::RectF(0, 0, 10, 10);
    params.opacity = 0.5f;
    SkiaDrawRPDQParams rpdq;
    EXPECT_EQ(CalculateSkiaBypassParams(settings_, *c.bypass, &rpdq, &params), c.expected);
    // Bypass geometry is filled in just when the quad inside the pass is going to be drawn in its
    // place.
    EXPECT_EQ(rpdq.bypass_geometry.has_value(), c.expected == SkiaBypassMode::kDrawBypassQuad);
  }
}

// A blur of sigma 2 spreads about three sigmas, or 6 pixels, so the filtered 50 x 50 pass ends
// near 56. The clip at 20 to 30 lies inside that and the clip at 80 to 90 lies beyond it, which
// leaves nothing to draw.
TEST_F(SkiaRendererRenderPassTest, FilterBoundsAreCutByTheClip) {
  // The child is one solid quad and could be drawn directly; turning bypassing off sends it
  // through a backing of its own.
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  struct Case {
    gfx::Rect clip;
    bool drawn;
  } cases[] = {{gfx::Rect(20, 20, 10, 10), true}, {gfx::Rect(80, 80, 10, 10), false}};
  for (const Case& c : cases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->filters = Blur(2);
    AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddPassQuad(root, gfx::Rect(50, 50), 1, 1.0f, c.clip);
    Draw(&passes);
    const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
    // The root holds nothing but the pass quad, so any image set on its canvas is that pass being
    // drawn.
    ASSERT_EQ(sets.size(), c.drawn ? 1u : 0u) << c.clip.ToString();
    if (c.drawn) {
      EXPECT_NE(sets[0].paint->getImageFilter(), nullptr);
    }
  }
}

// The backdrop filter shows up as a saveLayer with a backdrop. Empty bounds leave no area to
// filter, so the layer has to go away while the pass's own content is still drawn.
TEST_F(SkiaRendererRenderPassTest, BackdropFilterWithEmptyBoundsIsDropped) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  for (bool empty_bounds : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->backdrop_filters = Blur(2);
    child->backdrop_filter_bounds =
        empty_bounds ? gfx::RRectF() : gfx::RRectF(gfx::RectF(10, 10, 20, 20), 0);
    AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddPassQuad(root, gfx::Rect(50, 50), 1);
    Draw(&passes);
    const std::vector<RecordedCall> layers = root_canvas().CallsOf(Op::kSaveLayer);
    if (empty_bounds) {
      EXPECT_TRUE(layers.empty());
    } else {
      ASSERT_EQ(layers.size(), 1u);
      EXPECT_NE(layers[0].backdrop, nullptr);
    }
    // Holds in both rounds: dropping the filter must not drop the pass.
    EXPECT_EQ(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).size(), 1u);
  }
}

// The pass is 50 x 50. A texture at 40 x 40 fits inside it, while one at (30, 30) with the same
// size runs to 70, 20 pixels past the edge where the pass would have cut it off. The first can
// carry the pass's effects in its own paint; the second needs a layer.
TEST_F(SkiaRendererRenderPassTest, BypassedTextureTakesBlurAndOpacityInItsPaintUnlessItReachesOut) {
  CreateRenderer();
  const ResourceId image = AddResource(SolidImage(40, 40, SK_ColorRED), gfx::Size(40, 40));
  for (bool reaches_out : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->filters = Blur(2);
    AddTexture(child, reaches_out ? gfx::Rect(30, 30, 40, 40) : gfx::Rect(40, 40), image);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddPassQuad(root, gfx::Rect(50, 50), 1, 0.5f);
    Draw(&passes);
    const RecordingCanvas& canvas = root_canvas();
    const std::vector<RecordedCall> sets = canvas.CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), 1u) << reaches_out;
    EXPECT_EQ(canvas.CallsOf(Op::kSaveLayer).size(), reaches_out ? 1u : 0u);
    if (!reaches_out) {
      // Opacity goes into a colour filter over the blur.
      EXPECT_NE(sets[0].paint->getImageFilter(), nullptr);
      // Both alphas stay at 1 because the colour filter already holds the 0.5; opacity left here
      // as well would be applied twice and give 0.25.
      EXPECT_EQ(sets[0].paint->getAlphaf(), 1.0f);
      EXPECT_EQ(sets[0].entries[0].fAlpha, 1.0f);
    } else {
      // With a layer, the pass's opacity is applied once, when the layer is composited back.
      EXPECT_EQ(canvas.CallsOf(Op::kSaveLayer)[0].paint->getAlphaf(), 0.5f);
    }
    // The texture keeps its own place through the bypass matrix.
    ASSERT_EQ(sets[0].pre_view_matrices.size(), 1u);
  }
}

// The pass is one pixel wider than the limit, so it gets no backing, and the quad that shows it
// must then draw nothing instead of looking up an image that does not exist.
TEST_F(SkiaRendererRenderPassTest, PassTooLargeForABackingIsNotDrawn) {
  // Without this the single solid quad could be drawn directly, and the missing backing would go
  // unnoticed.
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child =
      AddRenderPass(&passes, 1, gfx::Rect(DirectRenderer::kMaxRenderPassTextureDimension + 1, 10),
                    gfx::Rect(10, 10));
  AddSolidQuad(child, gfx::Rect(10, 10));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddPassQuad(root, gfx::Rect(50, 50), 1);
  Draw(&passes);
  EXPECT_FALSE(renderer_->IsRenderPassResourceAllocated(PassId(1)));
  EXPECT_TRUE(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).empty());
}

TEST_F(SkiaRendererRenderPassTest, MipmappedBackingIsSampledWithMipmaps) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  // One renderer draws pass 1 at the same size twice, first without mipmaps and then with them, so
  // the second round also covers a pass that did not ask for them in the frame before.
  for (bool mipmap : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->generate_mipmap = mipmap;
    AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddPassQuad(root, gfx::Rect(50, 50), 1);
    Draw(&passes);
    const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), 1u);
    // Linear filtering is expected either way; the flag affects nothing but the mipmap mode.
    EXPECT_EQ(sets[0].sampling.filter, SkFilterMode::kLinear);
    EXPECT_EQ(sets[0].sampling.mipmap, mipmap ? SkMipmapMode::kLinear : SkMipmapMode::kNone);
  }
}

// Side of the square frame that both renderers draw. CountMismatches walks exactly this many rows
// and columns, so both bitmaps must be at least this large.
constexpr int kFrameSize = 64;
// Builds a frame that may show the texture of the given resource.
using FrameBuilder = std::function<void(AggregatedRenderPassList*, ResourceId texture)>;

// A resource of a client of the software provider holding `pixels`.
ResourceId AddSoftwareResource(DisplayResourceProviderSoftware* resources,
                               FakeSharedBitmapManager* shared_bitmaps, const SkBitmap& pixels) {
  const gfx::Size size(pixels.width(), pixels.height());
  // Four bytes per pixel with tightly packed rows: an 8 x 8 texture takes 256 bytes, and
  // readPixels below is given the matching row stride of 32.
  base::MappedReadOnlyRegion shm = base::ReadOnlySharedMemoryRegion::Create(size.GetArea() * 4u);
  EXPECT_TRUE(pixels.readPixels(pixels.info(), shm.mapping.memory(), size.width() * 4u, 0, 0));
  const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
  // The bitmap is registered under the same mailbox that the resource carries below, which is how
  // the provider can find the pixels.
  EXPECT_TRUE(shared_bitmaps->ChildAllocatedSharedBitmap(shm.region.Map(), mailbox));
  TransferableResource resource;
  // This id belongs to the child. The provider gives the resource an id of its own on receipt, and
  // quads must use that one, hence the lookup in the child-to-parent map at the end.
  resource.id = ResourceId::FromUnsafeValue(1);
  resource.is_software = true;
  resource.size = size;
  resource.format = RGBA_8888;
  resource.mailbox_holder.mailbox = mailbox;
  const int child = resources->CreateChild(base::DoNothing(), {});
  resources->ReceiveFromChild(child, {resource});
  return resources->GetChildToParentMap(child).at(resource.id);
}

// The frame drawn by the software renderer, which draws every pass into a backing of its own.
SkBitmap DrawWithSoftwareRenderer(const FrameBuilder& build, const RendererSettings& settings,
                                  const DebugRendererSettings& debug_settings,
                                  const SkBitmap* texture = nullptr) {
  // The renderer is declared after the objects it is given pointers to, so it is destroyed before
  // them on return.
  base::test::TaskEnvironment task_environment;
  FakeSoftwareOutputSurface output(std::make_unique<SoftwareOutputDevice>());
  FakeSharedBitmapManager shared_bitmaps;
  DisplayResourceProviderSoftware resources(&shared_bitmaps);
  OverlayProcessorStub overlay_processor;
  SoftwareRenderer renderer(&settings, &debug_settings, &output, &resources, &overlay_processor);
  renderer.Initialize();
  renderer.SetVisible(true);
  AggregatedRenderPassList passes;
  build(&passes,
        texture ? AddSoftwareResource(&resources, &shared_bitmaps, *texture) : kInvalidResourceId);
  // Allocation is decided from the pass list that DrawFrame then consumes, so the frame has to be
  // built by now.
  renderer.DecideRenderPassAllocationsForFrame(passes);
  renderer.DrawFrame(&passes, 1.0f, gfx::Size(kFrameSize, kFrameSize), gfx::DisplayColorSpaces(),
                     {});
  return output.ReadPixels();
}

// Pixels whose channels differ by more than 1, reporting the first few.
int CountMismatches(const SkBitmap& drawn, const SkBitmap& reference, const char* name) {
  // Alpha is not compared. A channel of 127 against 128 passes as rounding, while 126 against 128
  // makes the pixel count as different.
  int mismatches = 0;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      const SkColor a = drawn.getColor(x, y), b = reference.getColor(x, y);
      const bool close = std::abs(int(SkColorGetR(a)) - int(SkColorGetR(b))) <= 1 &&
                         std::abs(int(SkColorGetG(a)) - int(SkColorGetG(b))) <= 1 &&
                         std::abs(int(SkColorGetB(a)) - int(SkColorGetB(b))) <= 1;
      // The increment sits behind `!close`, so every differing pixel is counted but only the first
      // five are reported.
      if (!close && ++mismatches <= 5) {
        ADD_FAILURE() << name << " (" << x << ", " << y << "): " << std::hex << a << " vs " << b;
      }
    }
  }
  return mismatches;
}

// Draws a frame with the Skia renderer into real pixels, so that it can be held against
// DrawWithSoftwareRenderer. Both take the same FrameBuilder and run it themselves, because a pass
// list is used up by drawing and resource ids belong to one provider.
class SkiaRendererSoftwareComparisonTest : public SkiaRendererRenderPassTest {
 protected:
  SkBitmap DrawWithSkiaRenderer(const FrameBuilder& build, const SkBitmap* texture = nullptr) {
    // Child passes must be rastered as well, or the root would have no pixels to composite from
    // them.
    output_.set_raster_render_passes(true);
    CreateRenderer();
    const ResourceId texture_id = texture
                                      ? AddResource(SkImage::MakeFromBitmap(*texture),
                                                    gfx::Size(texture->width(), texture->height()))
                                      : kInvalidResourceId;
    SkBitmap bitmap;
    EXPECT_TRUE(bitmap.tryAllocN32Pixels(kFrameSize, kFrameSize));
    bitmap.eraseColor(SK_ColorTRANSPARENT);
    SkCanvas canvas(bitmap);
    output_.set_root_canvas(&canvas);
    AggregatedRenderPassList passes;
    build(&passes, texture_id);
    Draw(&passes, gfx::Size(kFrameSize, kFrameSize));
    // The canvas lives on this function's stack and output_ outlives it, so the pointer is taken
    // back before returning.
    output_.set_root_canvas(nullptr);
    return bitmap;
  }
};

// The pass (32 x 32) shown at (16, 16) over a white root.
AggregatedRenderPassDrawQuad* AddRootWithPass(AggregatedRenderPassList* passes, float opacity) {
  // Expects pass 1 to be in the list already and appends the root as pass 2. The moved pass covers
  // (16, 16) to (48, 48) in the frame. The quad is added first, so whatever a caller adds to the
  // root later lies behind it.
  AggregatedRenderPass* root = AddRenderPass(passes, 2, gfx::Rect(kFrameSize, kFrameSize),
                                             gfx::Rect(kFrameSize, kFrameSize));
  auto* quad = AddPassQuad(root, gfx::Rect(32, 32), 1, opacity);
  // Quads hold their shared state as const; the cast is fine here because AddPassQuad made this
  // state for this quad alone.
  const_cast<SharedQuadState*>(quad->shared_quad_state)->quad_to_target_transform.Translate(16, 16);
  return quad;
}

// Compares a blur applied to a pass's backing with one applied to the quad drawn in place of its
// pass. The software renderer gives every pass a backing, so it serves as the reference for both
// routes.
TEST_F(SkiaRendererSoftwareComparisonTest, FilteredPassesMatch) {
  struct Case {
    const char* name;
    // One quad in the pass: drawn in place of the pass by this renderer.
    bool single_quad;
    float opacity;
  } cases[] = {{"blurred pass", false, 1.0f}, {"blurred bypassed quad", true, 0.5f}};
  for (const Case& c : cases) {
    const FrameBuilder build = [&c](AggregatedRenderPassList* passes, ResourceId) {
      AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(32, 32), gfx::Rect(32, 32));
      child->filters = Blur(3);
      if (c.single_quad) {
        TestQuadState inner;
        inner.transform.Translate(4, 6);
        AddSolidQuad(child, gfx::Rect(20, 16), inner, SK_ColorRED);
      } else {
        AddSolidQuad(child, gfx::Rect(0, 0, 32, 16), {}, SK_ColorRED);
        // Two quads keep this pass from being drawn directly.
        AddSolidQuad(child, gfx::Rect(0, 16, 32, 16), {}, SK_ColorBLUE);
      }
      AddRootWithPass(passes, c.opacity);
      AddSolidQuad(passes->back().get(), gfx::Rect(kFrameSize, kFrameSize), {}, SK_ColorWHITE);
    };
    const SkBitmap drawn = DrawWithSkiaRenderer(build);
    // A new list, as the earlier one went into drawing. The check makes sure each case really took
    // the route it is named after.
    AggregatedRenderPassList passes;
    build(&passes, kInvalidResourceId);
    EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(passes[0].get()) != nullptr, c.single_quad);
    // The blur reaches past the content's edges.
    EXPECT_NE(drawn.getColor(19, 32), SK_ColorWHITE) << c.name;
    EXPECT_EQ(
        CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_), c.name),
        0);
  }
}

// The bounds (4, 4, 20, 20) lie at 20 to 40 in the frame, and the root's red and blue halves meet
// at x = 32, inside them. That edge gives the blur something to change, where a single flat colour
// would look the same before and after.
TEST_F(SkiaRendererSoftwareComparisonTest, BackdropFiltersMatchInsideTheirBounds) {
  struct Case {
    const char* name;
    cc::FilterOperation filter;
  } cases[] = {
      {"invert", cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f)},
      {"blur", cc::FilterOperation::CreateBlurFilter(2)},
  };
  for (const Case& c : cases) {
    const FrameBuilder build = [&c](AggregatedRenderPassList* passes, ResourceId) {
      AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(32, 32), gfx::Rect(32, 32));
      child->backdrop_filters.Append(c.filter);
      child->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(4, 4, 20, 20), 0);
      child->has_transparent_background = true;
      // One green quad overlaps a corner of the bounds and the other lies wholly outside them, so
      // content is compared in both places while the backdrop shows through between them.
      AddSolidQuad(child, gfx::Rect(8, 8), {}, SK_ColorGREEN);
      AddSolidQuad(child, gfx::Rect(24, 24, 8, 8), {}, SK_ColorGREEN);
      AddRootWithPass(passes, 1.0f);
      AggregatedRenderPass* root = passes->back().get();
      AddSolidQuad(root, gfx::Rect(0, 0, 32, kFrameSize), {}, SK_ColorRED);
      AddSolidQuad(root, gfx::Rect(32, 0, 32, kFrameSize), {}, SK_ColorBLUE);
    };
    const SkBitmap drawn = DrawWithSkiaRenderer(build);
    // Filtered red inside the bounds, untouched red outside them.
    EXPECT_NE(drawn.getColor(30, 30), SK_ColorRED) << c.name;
    EXPECT_EQ(drawn.getColor(18, 30), SK_ColorRED) << c.name;
    EXPECT_EQ(
        CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_), c.name),
        0);
  }
}

// The 8 x 8 texture is stretched to 32 x 16, four times across and twice down, and drawn at half
// opacity over blue. Its red and green halves meet at y = 24, where the two renderers also have to
// agree on how they filter between texels.
TEST_F(SkiaRendererSoftwareComparisonTest, ScaledTranslucentTexturesMatch) {
  // Red over green halves, 8 x 8.
  SkBitmap texture;
  ASSERT_TRUE(texture.tryAllocN32Pixels(8, 8, /*is_opaque=*/true));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      *texture.getAddr32(x, y) = SkPreMultiplyColor(y < 4 ? SK_ColorRED : SK_ColorGREEN);
    }
  }
  const FrameBuilder build = [](AggregatedRenderPassList* passes, ResourceId texture) {
    AggregatedRenderPass* root = AddRenderPass(passes, 1, gfx::Rect(kFrameSize, kFrameSize),
                                               gfx::Rect(kFrameSize, kFrameSize));
    gfx::Transform move;
    move.Translate(8, 16);
    auto* quad = AddTexture(root, gfx::Rect(32, 16), texture);
    auto* state = const_cast<SharedQuadState*>(quad->shared_quad_state);
    state->quad_to_target_transform = move;
    // The texture itself is opaque, so the translucency comes wholly from the shared state.
    state->opacity = 0.5f;
    AddSolidQuad(root, gfx::Rect(kFrameSize, kFrameSize), {}, SK_ColorBLUE);
  };
  const SkBitmap drawn = DrawWithSkiaRenderer(build, &texture);
  // Pixel (20, 18) is (12, 2) in the quad, which falls in the texture's red half, so a pure blue
  // there would mean the texture was not drawn.
  EXPECT_NE(drawn.getColor(20, 18), SK_ColorBLUE);
  EXPECT_EQ(
      CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_, &texture),
                      "texture"),
      0);
}

// The mask belongs to the full 20 x 20 quad, though just 16 columns are visible, so its edge must
// stay at x = 10. Stretched over the visible part, it would move to 10 / 20 * 16 = 8.
TEST_F(SkiaRendererRenderPassTest, MaskStaysOnTheWholeQuadWhenOnlyPartIsVisible) {
  settings_.disable_render_pass_bypassing = true;
  output_.set_raster_render_passes(true);
  CreateRenderer();
  // Opaque on its left half only.
  SkBitmap mask_pixels;
  ASSERT_TRUE(mask_pixels.tryAllocN32Pixels(20, 20));
  mask_pixels.eraseColor(SK_ColorTRANSPARENT);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) *mask_pixels.getAddr32(x, y) = SkPreMultiplyColor(SK_ColorWHITE);
  }
  // An immutable bitmap lets Skia share its pixels with the image instead of copying them.
  mask_pixels.setImmutable();
  const ResourceId mask = AddResource(SkImage::MakeFromBitmap(mask_pixels), gfx::Size(20, 20));

  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(child, gfx::Rect(20, 20), {}, SK_ColorRED);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  auto* quad = AddPassQuad(root, gfx::Rect(20, 20), 1);
  // Narrows the quad after it was built with all of it visible; its rect stays 20 wide.
  quad->visible_rect = gfx::Rect(0, 0, 16, 20);
  quad->resources.ids[AggregatedRenderPassDrawQuad::kMaskResourceIdIndex] = mask;
  quad->mask_uv_rect = gfx::RectF(0, 0, 1, 1);
  quad->mask_texture_size = gfx::Size(20, 20);
  quad->tex_coord_rect = gfx::RectF(0, 0, 20, 20);

  SkBitmap pixels;
  ASSERT_TRUE(pixels.tryAllocN32Pixels(20, 20));
  pixels.eraseColor(SK_ColorTRANSPARENT);
  SkCanvas canvas(pixels);
  output_.set_root_canvas(&canvas);
  Draw(&passes, gfx::Size(20, 20));
  // Column 8 tells the two mappings apart: it is red with the edge at 10 and would be masked out
  // with the edge at 8. Column 12 is visible but masked, and column 18 lies outside the visible
  // part.
  EXPECT_EQ(pixels.getColor(8, 10), SK_ColorRED);
  EXPECT_EQ(pixels.getColor(12, 10), SK_ColorTRANSPARENT);
  EXPECT_EQ(pixels.getColor(18, 10), SK_ColorTRANSPARENT);
}

}  // namespace
}  // namespace loom
