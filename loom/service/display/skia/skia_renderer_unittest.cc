/*
 * Drives SkiaRenderer against a recording output surface and checks what it asked for. A test sets
 * capabilities and settings first, calls CreateRenderer, then either sends a list of passes
 * through Draw or installs a hand-made DrawingFrame and calls single renderer steps. Results are
 * read back from output_: an ordered log of surface calls, one recording canvas per paint, the
 * live shared images and the swapped frames. The log and canvases build up over a test, so tests
 * of several frames clear the log or remember where a frame began.
 */
#include "loom/service/display/skia/skia_renderer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"
#include "testing/display/test_skia_output_surface.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;
using Strings = std::vector<std::string>;

AggregatedRenderPassId SkiaPassId(uint64_t id) {
  return AggregatedRenderPassId::FromUnsafeValue(id);
}

using SkiaRendererTest = SkiaRendererTestBase;

// The callback drops its result, because the tests look at which copy was asked for and from which
// mailbox, not at the copied pixels.
std::unique_ptr<CopyOutputRequest> CopyRequest() {
  return std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>) {}));
}

TEST_F(SkiaRendererTest, FramePaintsEachPassThenSwapsAndFlushes) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 40), gfx::Rect(50, 40));
  AddSolidQuad(child, gfx::Rect(50, 40));
  // The child holds a single quad yet still gets its own paint in the log below, so there is a
  // texture for the copy to read.
  child->copy_requests.push_back(CopyRequest());
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddRenderPassQuad(root, gfx::Rect(50, 40), 1);
  root->copy_requests.push_back(CopyRequest());
  Draw(&passes);
  renderer_->SwapBuffers({});

  // The order matters: the child is painted and flushed before its copy, and the root's copy comes
  // before the swap. The root is logged as pass 0, not by its id of 2.
  EXPECT_EQ(output_.log(), (Strings{"BeginPaintRenderPass 1", "EndPaint", "Flush", "CopyOutput 1",
                                    "BeginPaintCurrentFrame", "EndPaint", "CopyOutput 0",
                                    "SwapBuffers", "Flush"}));
  ASSERT_EQ(output_.shared_images()->images().size(), 1u);
  const auto& [mailbox, image] = *output_.shared_images()->images().begin();
  EXPECT_EQ(image.format, BGRA_8888);
  // 50x40 becomes 64x64.
  EXPECT_EQ(image.size, gfx::Size(64, 64));  // the base rounds pass textures up
  EXPECT_EQ(image.usage, uint32_t{gpu::SHARED_IMAGE_USAGE_DISPLAY});
  ASSERT_EQ(output_.copy_mailboxes().size(), 2u);
  // Copies are recorded in pass order. The child's names its backing's mailbox, while the root has
  // no backing of its own and so gives a zero mailbox.
  EXPECT_EQ(output_.copy_mailboxes()[0], mailbox);
  EXPECT_TRUE(output_.copy_mailboxes()[1].IsZero());
  // The child's solid quad was recorded on the child's canvas.
  EXPECT_EQ(output_.canvases()[0]->CallsOf(Op::kDrawEdgeAAQuad).size(), 1u);
}

// Pass 1 is painted just before the cached pass 2, so a copy that used whichever pass was last
// painted would show up as "CopyOutput 1".
TEST_F(SkiaRendererTest, ACopyOfAnUnchangedCachedPassReadsThatPass) {
  CreateRenderer();
  auto build = [](bool with_copy) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* other = AddRenderPass(&passes, 1, gfx::Rect(50, 40), gfx::Rect());
    // Two quads per pass keep either pass from being drawn straight into the root in place of its
    // texture.
    AddSolidQuad(other, gfx::Rect(50, 20));
    AddSolidQuad(other, gfx::Rect(0, 20, 50, 20));
    AggregatedRenderPass* cached = AddRenderPass(&passes, 2, gfx::Rect(50, 40), gfx::Rect());
    cached->cache_render_pass = true;
    AddSolidQuad(cached, gfx::Rect(50, 20));
    AddSolidQuad(cached, gfx::Rect(0, 20, 50, 20));
    if (with_copy) cached->copy_requests.push_back(CopyRequest());
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 3, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddRenderPassQuad(root, gfx::Rect(50, 40), 1);
    AddRenderPassQuad(root, gfx::Rect(50, 40), 2);
    return passes;
  };
  AggregatedRenderPassList first = build(false);
  Draw(&first);
  // Only the second frame is compared; the first is there to fill the cached pass's backing.
  output_.ClearLog();

  AggregatedRenderPassList second = build(true);
  Draw(&second);
  // Pass 2 is begun again although its damage is empty and its quads are the same, which makes it
  // the current pass when its copy is taken.
  EXPECT_EQ(output_.log(),
            (Strings{"BeginPaintRenderPass 1", "EndPaint", "Flush", "BeginPaintRenderPass 2",
                     "EndPaint", "Flush", "CopyOutput 2", "BeginPaintCurrentFrame", "EndPaint"}));
}

TEST_F(SkiaRendererTest, OnlyTransparentPassesAreCleared) {
  // A pass of one quad would otherwise be drawn straight into the root.
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
  child->has_transparent_background = true;
  AddSolidQuad(child, gfx::Rect(10, 10));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  root->has_transparent_background = false;
  AddRenderPassQuad(root, gfx::Rect(50, 50), 1);
  Draw(&passes);

  ASSERT_EQ(output_.canvases().size(), 2u);
  // Solid quads are recorded as kDrawEdgeAAQuad, so a kDrawRect on these canvases can only be a
  // clear. Canvas 0 is the child's and canvas 1 the root's, in paint order.
  const std::vector<RecordedCall> clears = output_.canvases()[0]->CallsOf(Op::kDrawRect);
  ASSERT_EQ(clears.size(), 1u);
  // kSrc replaces what is there; transparent drawn with the usual source-over would leave old
  // pixels in place.
  EXPECT_EQ(clears[0].paint->getBlendMode(), SkBlendMode::kSrc);
  EXPECT_EQ(clears[0].paint->getColor4f(), SkColors::kTransparent);
  EXPECT_TRUE(output_.canvases()[1]->CallsOf(Op::kDrawRect).empty());
}

TEST_F(SkiaRendererTest, ScissoredClearIsClippedToTheScissor) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect());
  pass->has_transparent_background = true;
  DirectRenderer::DrawingFrame frame;
  frame.root_render_pass = pass;
  frame.current_render_pass = pass;
  // These two calls must come first: the clear depends on the current pass's transparent
  // background and needs a canvas that has been bound.
  renderer_->SetCurrentFrameForTesting(frame);
  renderer_->BindFramebufferToOutputSurface();
  // Four different numbers, so that a swap of x and y or of width and height would fail the check.
  renderer_->PrepareSurfaceForPass(DirectRenderer::kScissoredClear, gfx::Rect(10, 20, 30, 40));

  const RecordingCanvas& canvas = *output_.canvases().back();
  // One operation in all: the scissor is the drawn rect itself, with no separate clip recorded.
  EXPECT_EQ(canvas.ops(), (std::vector<Op>{Op::kDrawRect}));
  EXPECT_EQ(canvas.calls()[0].rect, SkRect::MakeXYWH(10, 20, 30, 40));
  // Antialiasing would leave partly cleared pixels along the scissor's edge.
  EXPECT_FALSE(canvas.calls()[0].paint->isAntiAlias());
  EXPECT_EQ(canvas.calls()[0].paint->getBlendMode(), SkBlendMode::kSrc);
  EXPECT_EQ(canvas.calls()[0].paint->getColor4f(), SkColors::kTransparent);
}

TEST_F(SkiaRendererTest, BackingsAreKeptWhileLargeEnough) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(300, 200), gfx::Rect());
  DirectRenderer::DrawingFrame frame;
  frame.root_render_pass = pass;
  frame.current_render_pass = pass;
  renderer_->SetCurrentFrameForTesting(frame);
  // Each case starts from a 300x200 backing without mipmaps. 200x100 fits and is kept; 200x300
  // fits in width but not in height; the last fits in size but asks for mipmaps the backing lacks.
  struct Case {
    gfx::Size required;
    bool mipmap;
    bool kept;
  } cases[] = {
      {{200, 100}, false, true},
      {{200, 300}, false, false},
      {{200, 100}, true, false},
  };
  for (const Case& c : cases) {
    // Requiring no passes drops whatever the previous case left, so the allocation that follows
    // makes a fresh backing.
    renderer_->UpdateRenderPassTextures({}, {});
    renderer_->AllocateRenderPassResourceIfNeeded(SkiaPassId(1), {gfx::Size(300, 200), false});
    output_.ClearLog();
    // Counted after the reset above, so that only removals made by the update under test show in
    // the difference.
    const int destroyed = output_.shared_images()->destroyed();
    renderer_->UpdateRenderPassTextures({}, {{SkiaPassId(1), {c.required, c.mipmap}}});
    EXPECT_EQ(renderer_->IsRenderPassResourceAllocated(SkiaPassId(1)), c.kept);
    EXPECT_EQ(output_.shared_images()->destroyed() - destroyed, c.kept ? 0 : 1);
    EXPECT_EQ(output_.log(), c.kept ? Strings{} : Strings{"RemoveRenderPassResource"});
  }
  renderer_->AllocateRenderPassResourceIfNeeded(SkiaPassId(1), {gfx::Size(10, 10), true});
  // Allocation does not compare sizes: pass 1 already has a 10x10 backing, so asking for 20x20
  // leaves it alone. Dropping a backing that is too small is the job of UpdateRenderPassTextures,
  // which therefore has to run first.
  renderer_->AllocateRenderPassResourceIfNeeded(SkiaPassId(1), {gfx::Size(20, 20), true});
  EXPECT_EQ(renderer_->GetRenderPassBackingPixelSize(SkiaPassId(1)), gfx::Size(10, 10));
  EXPECT_EQ(output_.shared_images()->images().begin()->second.usage,
            uint32_t{gpu::SHARED_IMAGE_USAGE_DISPLAY | gpu::SHARED_IMAGE_USAGE_MIPMAP});
}

TEST_F(SkiaRendererTest, HdrPassGetsHalfFloatBackingOnAnEightBitOutput) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(30, 30), gfx::Rect());
  pass->content_color_usage = gfx::ContentColorUsage::kHDR;
  DirectRenderer::DrawingFrame frame;
  frame.root_render_pass = pass;
  frame.current_render_pass = pass;
  // The display's buffer format has eight bits per channel, yet the backing is expected in half
  // float: the pass's HDR content decides, not the output's format.
  frame.display_color_spaces =
      gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHDR10(), gfx::BufferFormat::RGBA_8888);
  renderer_->SetCurrentFrameForTesting(frame);
  renderer_->AllocateRenderPassResourceIfNeeded(SkiaPassId(1), {gfx::Size(30, 30), false});
  ASSERT_EQ(output_.shared_images()->images().size(), 1u);
  EXPECT_EQ(output_.shared_images()->images().begin()->second.format, RGBA_F16);
}

// A backing is read as being in the space it was made for, so a pass that now draws in
// another is given a new one.
TEST_F(SkiaRendererTest, ABackingIsRemadeForItsPassesNewColourSpace) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(30, 30), gfx::Rect());
  // Cases run in order and each is measured against the backing the one before it left, so
  // reordering them changes what `remade` should be. The second changes the space but not the
  // format, which shows that the space alone is enough.
  struct Case {
    const char* name;
    gfx::ColorSpace display;
    gfx::ContentColorUsage usage;
    bool remade;
    ResourceFormat format;
  } cases[] = {
      {"the same space", gfx::ColorSpace::CreateSRGB(), gfx::ContentColorUsage::kSRGB, false,
       BGRA_8888},
      {"another space", gfx::ColorSpace::CreateREC709(), gfx::ContentColorUsage::kSRGB, true,
       BGRA_8888},
      {"high dynamic range", gfx::ColorSpace::CreateHDR10(), gfx::ContentColorUsage::kHDR, true,
       RGBA_F16},
      {"back to the first", gfx::ColorSpace::CreateSRGB(), gfx::ContentColorUsage::kSRGB, true,
       BGRA_8888},
  };
  // Size and mipmap flag stay the same on every call, leaving the colour space as the only reason
  // to replace the backing.
  auto allocate = [&](const gfx::ColorSpace& display, gfx::ContentColorUsage usage) {
    pass->content_color_usage = usage;
    DirectRenderer::DrawingFrame frame;
    frame.root_render_pass = pass;
    frame.current_render_pass = pass;
    frame.display_color_spaces = gfx::DisplayColorSpaces(display, gfx::BufferFormat::RGBA_8888);
    renderer_->SetCurrentFrameForTesting(frame);
    renderer_->AllocateRenderPassResourceIfNeeded(SkiaPassId(1), {gfx::Size(30, 30), false});
  };
  // Makes the sRGB backing that the first case is expected to keep.
  allocate(gfx::ColorSpace::CreateSRGB(), gfx::ContentColorUsage::kSRGB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.ClearLog();
    const int destroyed = output_.shared_images()->destroyed();
    allocate(c.display, c.usage);
    EXPECT_EQ(output_.shared_images()->destroyed() - destroyed, c.remade ? 1 : 0);
    EXPECT_EQ(output_.log(), c.remade ? Strings{"RemoveRenderPassResource"} : Strings{});
    // The old backing is gone rather than kept beside the new one, which is why going back to sRGB
    // counts as a remake too.
    ASSERT_EQ(output_.shared_images()->images().size(), 1u);
    EXPECT_EQ(output_.shared_images()->images().begin()->second.format, c.format);
    EXPECT_EQ(output_.shared_images()->images().begin()->second.color_space, c.display);
  }
}

TEST_F(SkiaRendererTest, PartialSwapRectIsCutToTheSurface) {
  // Both the setting and the capability are in place before the renderer is created, and the
  // assertion below confirms that together they turn partial swap on.
  settings_.partial_swap_enabled = true;
  output_.mutable_capabilities().supports_post_sub_buffer = true;
  CreateRenderer();
  ASSERT_TRUE(renderer_->use_partial_swap());
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddSolidQuad(root, gfx::Rect(100, 100));
  Draw(&passes);
  renderer_->SwapBuffers({});
  ASSERT_EQ(output_.swapped_frames().size(), 1u);
  EXPECT_EQ(output_.swapped_frames()[0].size, gfx::Size(100, 100));
  EXPECT_EQ(output_.swapped_frames()[0].partial_swap_rect, gfx::Rect(100, 100));

  DirectRenderer::DrawingFrame frame;
  // Damage running past the 100x100 surface set by the earlier Draw: from x 50 only 50 columns
  // remain and from y 60 only 40 rows, giving 50x40.
  frame.root_damage_rect = gfx::Rect(50, 60, 100, 100);
  renderer_->SetCurrentFrameForTesting(frame);
  // Finishing the frame is what hands its damage on to the next swap; nothing needs to be painted.
  renderer_->FinishDrawingFrame();
  renderer_->SwapBuffers({});
  EXPECT_EQ(output_.swapped_frames()[1].partial_swap_rect, gfx::Rect(50, 60, 50, 40));

  // No frame has been finished since the last swap, so there is no damage left to report and the
  // rect is empty.
  renderer_->SwapBuffersSkipped();
  EXPECT_EQ(output_.skipped_damage(), std::vector<gfx::Rect>{gfx::Rect()});
}

TEST_F(SkiaRendererTest, OutputSurfacePlaneIsScheduledAtTheEndOfTheFrame) {
  CreateRenderer();
  DirectRenderer::DrawingFrame frame;
  // A default plane will do, as only its presence is tested. No pass is drawn, so the log holds
  // nothing but the scheduling call.
  frame.output_surface_plane.emplace();
  renderer_->SetCurrentFrameForTesting(frame);
  renderer_->FinishDrawingFrame();
  EXPECT_EQ(output_.log(), Strings{"ScheduleOutputSurfaceAsOverlay"});
}

TEST_F(SkiaRendererTest, EmptySwapCarriesAnEmptyRectWhenAllowed) {
  // Empty swaps are allowed here while partial swap stays off, so the empty rect cannot come from
  // partial-swap damage.
  output_.mutable_capabilities().supports_commit_overlay_planes = true;
  CreateRenderer();
  ASSERT_FALSE(renderer_->use_partial_swap());
  ASSERT_TRUE(renderer_->allow_empty_swap());
  // Swaps without any frame having been drawn.
  renderer_->SwapBuffers({});
  ASSERT_EQ(output_.swapped_frames().size(), 1u);
  EXPECT_EQ(output_.swapped_frames()[0].partial_swap_rect, gfx::Rect());
}

TEST_F(SkiaRendererTest, FrameWithoutFencedResourcesPassesNullClosures) {
  CreateRenderer();
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddSolidQuad(root, gfx::Rect(100, 100));
    Draw(&passes);
    renderer_->SwapBuffers({});
  }
  // The log is not cleared between frames, so this covers both. The suffix marks a paint that was
  // given a closure to run when it finishes, and solid quads read no resource that would need one.
  for (const std::string& entry : output_.log()) EXPECT_NE(entry, "EndPaint+closure");
}

TEST_F(SkiaRendererTest, RoundedCornerQuadIsClippedToItsDeviceRRect) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  SolidColorDrawQuad* quad = AddSolidQuad(root, gfx::Rect(10, 10, 50, 50));
  // The quad exposes its shared state as const; changing it is fine here because Draw has not read
  // it yet.
  auto* sqs = const_cast<SharedQuadState*>(quad->shared_quad_state);
  sqs->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(10, 10, 50, 50), 8));
  sqs->opacity = 0.5f;
  Draw(&passes);

  const RecordingCanvas& canvas = *output_.canvases().back();
  const std::vector<RecordedCall> clips = canvas.CallsOf(Op::kClipRRect);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_TRUE(clips[0].anti_alias);
  // The quad has no transform of its own, so the clip in device space has the same numbers as the
  // mask's rect and radius.
  EXPECT_EQ(clips[0].rrect, SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 10, 50, 50), 8, 8));
  const std::vector<RecordedCall> draws = canvas.CallsOf(Op::kDrawEdgeAAQuad);
  ASSERT_EQ(draws.size(), 1u);
  // Half opacity is 127.5 on the byte scale and is truncated, so the alpha is 127/255 and not
  // exactly 0.5.
  EXPECT_FLOAT_EQ(draws[0].color.fA, 127.0f / 255.0f);
  EXPECT_EQ(draws[0].aa_flags, unsigned{SkCanvas::kAll_QuadAAFlags});
}

TEST_F(SkiaRendererTest, FencedResourceGoesBackOnlyAfterItsFrameFinished) {
  CreateRenderer();
  std::vector<ReturnedResource> returned;
  // The callback writes to `returned` through a raw pointer, so the vector has to outlive the
  // child, which is destroyed at the end of the test.
  const int child = resource_provider_.CreateChild(
      base::BindRepeating(
          [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
            for (ReturnedResource& one : in) out->push_back(std::move(one));
          },
          &returned),
      {});
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(1);
  resource.size = gfx::Size(8, 8);
  resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::GenerateForSharedImage(),
                                               gpu::SyncToken(), /*texture_target=*/0x0DE1);
  resource.read_lock_fences_enabled = true;
  resource_provider_.ReceiveFromChild(child, {resource});
  // The provider gives a received resource an id of its own, and locking needs that id rather than
  // the child's.
  const ResourceId id = resource_provider_.GetChildToParentMap(child).at(resource.id);
  // Keeps finished-paint closures waiting, standing in for a GPU that has not completed the frame.
  output_.set_hold_end_paint_closures(true);

  for (int frame = 0; frame < 2; ++frame) {
    // The first frame reads the resource, as a material would.
    DisplayResourceProviderSkia::LockSetForExternalUse reads(&resource_provider_, &output_);
    // Frame 1 locks nothing, and its plain "EndPaint" shows that a fence is not carried over into
    // later frames.
    if (frame == 0) {
      ASSERT_TRUE(reads.LockResource(id, true, false, std::nullopt, false));
    }
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddSolidQuad(root, gfx::Rect(100, 100));
    output_.ClearLog();
    Draw(&passes);
    renderer_->SwapBuffers({});
    reads.UnlockResources(gpu::SyncToken());
    // Entry 0 is the start of the root's paint and entry 1 its end; the index relies on the log
    // being cleared just before Draw.
    EXPECT_EQ(output_.log()[1], frame == 0 ? "EndPaint+closure" : "EndPaint");
  }

  // The child no longer uses the resource and its lock has been released, but the fence of frame 0
  // has not passed, so nothing may come back yet.
  resource_provider_.DeclareUsedResourcesFromChild(child, {});
  EXPECT_TRUE(returned.empty());
  output_.RunPendingClosures();
  // Declaring again makes the provider look at the resource once more, now that the closure has
  // run.
  resource_provider_.DeclareUsedResourcesFromChild(child, {});
  EXPECT_EQ(returned.size(), 1u);
  resource_provider_.DestroyChild(child);
}

TEST_F(SkiaRendererTest, RootContentGoesThroughTintThenOutputColorMatrix) {
  // Swaps red and blue.
  output_.set_color_matrix(SkM44(0, 0, 1, 0,  //
                                 0, 1, 0, 0,  //
                                 1, 0, 0, 0,  //
                                 0, 0, 0, 1));
  debug_settings_.tint_composited_content = true;
  debug_settings_.tint_composited_content_modulate = true;
  // Otherwise the child's only quad would be drawn into the root and take on the root's filters.
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  std::vector<SkColor4f> drawn;
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
    AddSolidQuad(child, gfx::Rect(10, 10), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddSolidQuad(root, gfx::Rect(50, 50), {}, SK_ColorRED);
    AddRenderPassQuad(root, gfx::Rect(10, 10), 1);
    // Canvases from earlier frames stay in the list, so remember where this frame's begin.
    const size_t first = output_.canvases().size();
    Draw(&passes);
    renderer_->SwapBuffers({});
    for (size_t i = first; i < output_.canvases().size(); ++i) {
      for (const RecordedCall& call : output_.canvases()[i]->CallsOf(Op::kDrawEdgeAAQuad)) {
        drawn.push_back(call.color);
      }
    }
  }
  // Two per frame, the child's quad before the root's. The render-pass quad is recorded as another
  // operation and is not counted.
  ASSERT_EQ(drawn.size(), 4u);
  // Passes below the root are not filtered.
  EXPECT_EQ(drawn[0], (SkColor4f{1, 0, 0, 1}));
  // Frame 0 tints nothing (bits of 0), frame 1 scales red by 0.7 before the swap of channels.
  EXPECT_EQ(drawn[1], (SkColor4f{0, 0, 1, 1}));
  EXPECT_EQ(drawn[2], (SkColor4f{1, 0, 0, 1}));
  // Red 1 becomes 0.7 and then moves to blue. Were the channels swapped first, the red factor
  // would act on an empty channel and blue would not get it.
  EXPECT_FLOAT_EQ(drawn[3].fB, 0.7f);
  EXPECT_FLOAT_EQ(drawn[3].fR, 0.0f);
}

// Pixels of a frame drawn through a raster canvas.
TEST_F(SkiaRendererTest, SolidQuadsReachTheRasterCanvas) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(20, 20));
  SkCanvas canvas(bitmap);
  output_.set_root_canvas(&canvas);
  // Gives hard edges, so the columns on either side of x = 10 hold pure red and pure blue.
  settings_.allow_antialiasing = false;
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  // Quads are listed front to back, so red and blue lie over green and between them cover all of
  // the 20x20 bitmap.
  AddSolidQuad(root, gfx::Rect(0, 0, 10, 20), {}, SK_ColorRED);
  AddSolidQuad(root, gfx::Rect(10, 0, 10, 20), {}, SK_ColorBLUE);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, SK_ColorGREEN);  // drawn first, underneath
  Draw(&passes, gfx::Size(20, 20));

  // Opposite corners of each half; 9 and 10 are the last red and the first blue column.
  struct Case {
    int x, y;
    SkColor color;
  } cases[] = {
      {0, 0, SK_ColorRED}, {9, 19, SK_ColorRED}, {10, 0, SK_ColorBLUE}, {19, 19, SK_ColorBLUE}};
  for (const Case& c : cases) EXPECT_EQ(bitmap.getColor(c.x, c.y), c.color) << c.x << "," << c.y;
}

}  // namespace
}  // namespace loom
