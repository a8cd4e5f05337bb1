/*
 * Plays a client of the display compositor that answers begin-frame signals with frames of a fixed
 * scene and checks what comes back. After `Start` binds the pipes, `OnBeginFrame` drives
 * everything: it settles the timings of earlier frames, then either declines or submits what
 * `BuildFrame` makes. Acks, returned resources and timings shrink the sets of outstanding work,
 * and each handler ends by reporting progress. Once the planned frames are out, one more frame
 * that lends nothing drains the client, and `done` turns true when nothing is outstanding.
 */
#include "tools/demo/demo_client.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/skia/sk_color.h"
#include "tools/demo/demo_scene.h"

namespace loom::demo {
namespace {

// What is wrong with the times of a presented frame submitted at `submitted` and told of at
// `told`: a time missing or out of order; empty when nothing is.
std::string TimingFault(const FrameTimingDetails& timing, base::TimeTicks submitted,
                        base::TimeTicks told) {
  const gfx::SwapTimings& swap = timing.swap_timings;
  // In the order they happen; the swap's end follows only its start.
  const std::pair<const char*, base::TimeTicks> times[] = {
      {"submission", submitted},
      {"receipt", timing.received_compositor_frame_timestamp},
      {"draw start", timing.draw_start_timestamp},
      {"swap start", swap.swap_start},
      {"presentation", timing.presentation_feedback.timestamp},
      {"feedback", told}};
  // A time is tested for null before it is compared, so the one before it is known to be set.
  // Equal times pass; a draw start earlier than the receipt yields "draw start before receipt".
  for (size_t i = 0; i < std::size(times); ++i) {
    if (times[i].second.is_null()) return std::string("no ") + times[i].first;
    if (i > 0 && times[i].second < times[i - 1].second)
      return std::string(times[i].first) + " before " + times[i - 1].first;
  }
  if (swap.swap_end.is_null()) return "no swap end";
  if (swap.swap_end < swap.swap_start) return "swap end before swap start";
  return std::string();
}

using Directive = CompositorFrameTransitionDirective;

// The two ids differ so that the processed notice tells the save from the animation.
constexpr uint32_t kSaveSequenceId = 1;
constexpr uint32_t kAnimateSequenceId = 2;
// Pass ids are unique within a frame and stay the same from frame to frame, which lets a cached
// pass be recognised.
constexpr uint64_t kRootPassId = 1;
constexpr uint64_t kCardPassId = 2;
constexpr uint64_t kPanelPassId = 3;
constexpr uint64_t kNestedPassId = 4;
constexpr uint64_t kMultiplyPassId = 5;
constexpr base::TimeDelta kTransitionDuration = base::Milliseconds(500);
constexpr uint32_t kTexture2D = 0x0DE1;

base::MappedReadOnlyRegion MakeCheckerBitmap() {
  base::MappedReadOnlyRegion bitmap =
      base::ReadOnlySharedMemoryRegion::Create(kCheckerBitmapSize * kCheckerBitmapSize * 4);
  auto* pixels = static_cast<uint32_t*>(bitmap.mapping.memory());
  for (int y = 0; y < kCheckerBitmapSize; ++y) {
    for (int x = 0; x < kCheckerBitmapSize; ++x) {
      // The parity of column plus row picks the colour: squares (0,0) and (1,1) get colour 0,
      // square (1,0) gets colour 1.
      const int square = (x / kCheckerSquare + y / kCheckerSquare) % 2;
      // Stored premultiplied, which is how both the texture quad and the shared image declare
      // these pixels.
      pixels[y * kCheckerBitmapSize + x] = SkPreMultiplyColor(kCheckerColors[square]);
    }
  }
  return bitmap;
}

SharedQuadState* AddLayer(CompositorRenderPass* pass, const gfx::Rect& rect,
                          const gfx::Transform& transform = gfx::Transform(),
                          float opacity = 1.0f) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  // Opaque is inferred from the opacity alone. Callers whose content may have clear parts must
  // reset the flag on the returned state.
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/opacity == 1.0f, opacity, SkBlendMode::kSrcOver, 0);
  return state;
}

SharedQuadState* AddSolid(CompositorRenderPass* pass, const gfx::Rect& rect, SkColor color,
                          float opacity = 1.0f) {
  SharedQuadState* state = AddLayer(pass, rect, gfx::Transform(), opacity);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
  return state;
}

// A pass of its own for what lies at `rect` of `parent`, which sits at `parent_to_root`. Its
// content never changes after the client's first frame, so the display may keep what it drew of
// it then.
std::unique_ptr<CompositorRenderPass> MakeChildPass(uint64_t id, const gfx::Rect& rect,
                                                    const gfx::Transform& parent_to_root,
                                                    bool first_frame) {
  gfx::Transform to_root = parent_to_root;
  // The offset is applied inside the parent's space: a pass at (40, 0) of a parent at (100, 50)
  // lands at (140, 50) of the root.
  to_root.Translate(rect.x(), rect.y());
  auto pass = CompositorRenderPass::Create(2, 2);
  const gfx::Rect bounds(rect.size());
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(id), bounds, bounds, to_root);
  pass->cache_render_pass = true;
  // Damage is claimed on the first frame only. Content that changes later would need damage here
  // too, or the cached drawing could stay on screen.
  pass->has_damage_from_contributing_content = first_frame;
  return pass;
}

// Draws `pass` into `parent` at `rect` and adds it to the frame, after the passes it draws;
// returns the drawing's state.
SharedQuadState* DrawPass(CompositorFrame& frame, CompositorRenderPass* parent,
                          std::unique_ptr<CompositorRenderPass> pass, const gfx::Rect& rect) {
  const gfx::Rect bounds(rect.size());
  SharedQuadState* state =
      AddLayer(parent, bounds, gfx::Transform::MakeTranslation(rect.x(), rect.y()));
  // `AddLayer` marked it opaque for its full opacity, but a pass can have clear areas that what
  // lies below must show through.
  state->are_contents_opaque = false;
  parent->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      state, bounds, bounds, pass->id, ResourceId(), gfx::RectF(), gfx::Size(), gfx::Vector2dF(),
      gfx::PointF(), gfx::RectF(bounds), false, 1.0f);
  // A pass has to precede the pass that draws it in the list, so nested passes are finished and
  // pushed first, and the root goes last. The quad above reads the id before the pass is moved
  // away.
  frame.render_pass_list.push_back(std::move(pass));
  return state;
}

// The panel: half opaque with rounded corners, its nested pass clipped to its top half.
void AddPanel(CompositorFrame& frame, CompositorRenderPass* root, const gfx::Size& size,
              bool first_frame) {
  const gfx::Rect rect = PanelRect(size);
  auto panel = MakeChildPass(kPanelPassId, rect, root->transform_to_root_target, first_frame);
  // Taking the remainder as the width leaves no gap for odd sizes: a panel 101 wide gets a nested
  // pass at x 50 that is 51 wide.
  const gfx::Rect nested_rect(rect.width() / 2, 0, rect.width() - rect.width() / 2, rect.height());
  auto nested =
      MakeChildPass(kNestedPassId, nested_rect, panel->transform_to_root_target, first_frame);
  const gfx::Rect nested_bounds(nested_rect.size());
  // The clip is in the nested pass's own coordinates, hence from its origin.
  AddSolid(nested.get(), nested_bounds, kNestedColor)->clip_rect =
      gfx::Rect(nested_bounds.width(), nested_bounds.height() / 2);
  // Quads run front to back, so the nested pass is added before the panel's own colour to appear
  // above it.
  DrawPass(frame, panel.get(), std::move(nested), nested_rect);
  AddSolid(panel.get(), gfx::Rect(rect.size()), kPanelColor);
  SharedQuadState* state = DrawPass(frame, root, std::move(panel), rect);
  // Set on the drawing of the whole panel, so panel and nested pass fade as one picture and the
  // panel's colour does not show through the nested one.
  state->opacity = kPanelOpacity;
  // The mask is given in the root's coordinates, so it uses `rect` and not bounds at the origin.
  state->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(rect), PanelRadius(size)));
}

// Two colours multiplied onto what lies below them.
void AddMultiplied(CompositorFrame& frame, CompositorRenderPass* root, const gfx::Size& size,
                   bool first_frame) {
  const gfx::Rect rect = MultiplyRect(size);
  auto pass = MakeChildPass(kMultiplyPassId, rect, root->transform_to_root_target, first_frame);
  const int half = rect.width() / 2;
  AddSolid(pass.get(), gfx::Rect(half, rect.height()), kMultiplyColors[0]);
  AddSolid(pass.get(), gfx::Rect(half, 0, rect.width() - half, rect.height()), kMultiplyColors[1]);
  // The blend mode belongs to the drawing of the pass: the two colours are put together first and
  // then multiplied as a whole. The caller adds this just before the background, so that is what
  // they multiply with.
  DrawPass(frame, root, std::move(pass), rect)->blend_mode = SkBlendMode::kMultiply;
}

// Lighter and darker in turn as frames go by.
SkColor SquareColor(uint64_t frame_index) {
  // Climbs in steps of 4 from 160 to 252 and starts over every 24 frames: frame 23 gives 252,
  // frame 24 gives 160. It stays within a byte.
  const uint8_t level = static_cast<uint8_t>(160 + (frame_index * 4) % 96);
  return SkColorSetARGB(255, level, level, 255);
}

}  // namespace

// `drain_gate` and `progress` may be null; when given, they are kept as raw pointers and must
// outlive the client. `gpu` is used only during construction.
DemoClient::DemoClient(int index, const SurfaceId& surface_id, const gfx::Size& size,
                       std::optional<SurfaceId> embedded, int frames, bool transition,
                       GmbVideoFramePoolContextProvider* gpu, const std::atomic<bool>* drain_gate,
                       ClientProgress* progress)
    : index_(index),
      surface_id_(surface_id),
      size_(size),
      embedded_(embedded),
      frames_(frames),
      drain_gate_(drain_gate),
      progress_(progress),
      transition_phase_(transition ? TransitionPhase::kBefore : TransitionPhase::kNone),
      bitmap_(MakeCheckerBitmap()),
      bitmap_id_(SharedBitmap::GenerateId()) {
  // Runs after the initialisers because the texture is filled from `bitmap_`, which is made in
  // either mode.
  if (gpu) MakeGpuTexture(gpu);
}

DemoClient::~DemoClient() {
  // The token of the display's last known read goes along, so that the image is destroyed after
  // that read and not during it.
  if (gpu_context_ && !gpu_texture_.mailbox.IsZero())
    gpu_context_->DestroySharedImage(last_read_, gpu_texture_.mailbox);
}

void DemoClient::MakeGpuTexture(GmbVideoFramePoolContextProvider* gpu) {
  gpu_context_ = gpu->CreateContext(base::OnceClosure());
  const gfx::Size size(kCheckerBitmapSize, kCheckerBitmapSize);
  // The bitmap's pixels are in the platform's order, which is BGRA.
  gpu_buffer_ = gpu_context_->CreateGpuMemoryBuffer(size, gfx::BufferFormat::BGRA_8888,
                                                    gfx::BufferUsage::SCANOUT);
  if (!gpu_buffer_ || !gpu_buffer_->Map()) return;
  const auto* source = static_cast<const uint8_t*>(bitmap_.mapping.memory());
  auto* target = static_cast<uint8_t*>(gpu_buffer_->memory(0));
  // Copied by row because the buffer's stride may be wider than the packed bitmap's rows.
  for (int y = 0; y < kCheckerBitmapSize; ++y) {
    std::memcpy(target + y * gpu_buffer_->stride(0), source + y * kCheckerBitmapSize * 4,
                kCheckerBitmapSize * 4);
  }
  gpu_buffer_->Unmap();
  gpu_texture_.texture_target = kTexture2D;
  // Fills in the mailbox and the sync token that later frames hand to the display, which can wait
  // on the token until the image exists.
  gpu_context_->CreateSharedImage(gpu_buffer_.get(), gfx::BufferPlane::DEFAULT,
                                  gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin,
                                  kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY,
                                  gpu_texture_.mailbox, gpu_texture_.sync_token);
  // The context runs inside the GPU process: its work is with the GPU scheduler already.
  gpu_texture_.sync_token.SetVerifyFlush();
}

void DemoClient::Start(weft::PendingRemote<wire::CompositorFrameSink> sink,
                       weft::PendingReceiver<wire::CompositorFrameSinkClient> client) {
  sink_.Bind(std::move(sink));
  receiver_.Bind(std::move(client));
  // The bitmap has to be announced before a frame names its id, so this comes before begin frames
  // are requested. With a GPU context the texture takes its place.
  if (!gpu_context_) sink_->DidAllocateSharedBitmap(bitmap_.region.Duplicate(), bitmap_id_);
  sink_->SetNeedsBeginFrame(true);
}

// True while all planned frames are acked and presented and the draining frame is still to come.
// Submitting that one raises the count past `frames_`, which ends this state.
bool DemoClient::holding_last_frame() const {
  return stats_.frames_submitted == frames_ && !drained_ && !ack_pending_ && submit_times_.empty();
}

bool DemoClient::done() const {
  const std::vector<uint32_t>& finished = stats_.finished_directives;
  // Only the animation's notice counts, as it is requested only after the save was processed.
  const bool transition_done =
      transition_phase_ == TransitionPhase::kNone ||
      std::find(finished.begin(), finished.end(), kAnimateSequenceId) != finished.end();
  return drained_ && !ack_pending_ && submit_times_.empty() && lent_.empty() && transition_done;
}

void DemoClient::OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) {
  stats_.finished_directives.push_back(sequence_id);
  // Lets the next frame that is built ask for the animation.
  if (sequence_id == kSaveSequenceId) saved_ = true;
  ReportProgress();
}

void DemoClient::ReportProgress() const {
  // Handlers call this after updating their state, since the flags are worked out from it at this
  // moment.
  if (progress_) progress_->Report(index_, answers_, holding_last_frame(), done());
}

ClientStats DemoClient::stats() const {
  ClientStats stats = stats_;
  // Counts what is lent right now, so before `done` it includes resources that are merely still in
  // use.
  stats.resources_missing = static_cast<int>(lent_.size());
  return stats;
}

void DemoClient::DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) {
  // Frees the single slot for a frame in flight; the next begin frame may submit again.
  ack_pending_ = false;
  ++stats_.acks;
  ++answers_;
  TakeReturns(resources);
  ReportProgress();
}

void DemoClient::ReturnResources(std::vector<ReturnedResource> resources) {
  ++answers_;
  TakeReturns(resources);
  ReportProgress();
}

void DemoClient::TakeReturns(const std::vector<ReturnedResource>& resources) {
  for (const ReturnedResource& resource : resources) {
    // Each lending is one reference; any more came back twice.
    const bool was_lent = lent_.erase(resource.id.GetUnsafeValue()) == 1;
    // Returns without a token keep the earlier one, so the destructor still has the latest read to
    // wait for.
    if (resource.sync_token.HasData()) last_read_ = resource.sync_token;
    // A lent id returned with count 2 adds 1, and an id that is not lent adds its whole count.
    stats_.resources_returned_twice += std::max(0, resource.count - (was_lent ? 1 : 0));
  }
}

void DemoClient::OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) {
  // Taken once before the loop, so that the work done here does not count as delay in the
  // feedback.
  const base::TimeTicks told = base::TimeTicks::Now();
  for (const auto& [token, timing] : details) {
    auto it = submit_times_.find(token);
    // Timings for a token that is not outstanding are ignored, so no frame is counted twice.
    if (it == submit_times_.end()) continue;
    ++stats_.presentations;
    ++answers_;
    // A failed presentation counts as an answer, but its times are kept out of the statistics.
    if (timing.presentation_feedback.flags & gfx::PresentationFeedback::kFailure) {
      ++stats_.failed_presentations;
    } else {
      const base::TimeTicks presented = timing.presentation_feedback.timestamp;
      // The four steps below add up to this latency: submission to receipt, to draw start, to swap
      // start, to presentation.
      stats_.latencies.Add(presented - it->second);
      stats_.to_receipt.Add(timing.received_compositor_frame_timestamp - it->second);
      stats_.to_draw.Add(timing.draw_start_timestamp - timing.received_compositor_frame_timestamp);
      stats_.drawing.Add(timing.swap_timings.swap_start - timing.draw_start_timestamp);
      stats_.swapping.Add(presented - timing.swap_timings.swap_start);
      // Keeps the first fault found; later ones do not overwrite it.
      if (stats_.timing_fault.empty()) stats_.timing_fault = TimingFault(timing, it->second, told);
    }
    submit_times_.erase(it);
  }
  // One frame in flight at a time; the last frame lends nothing, so everything comes back.
  const bool drain = stats_.frames_submitted == frames_;
  // Draining also waits until the earlier frames are presented and the gate, if there is one,
  // opens. The acquire load makes visible what the opening thread wrote before a release store to
  // it.
  if (ack_pending_ || drained_ || (drain && !submit_times_.empty()) ||
      (drain && drain_gate_ && !drain_gate_->load(std::memory_order_acquire))) {
    // Each begin frame gets an answer, either this one or the ack carried in the submitted frame's
    // metadata.
    sink_->DidNotProduceFrame(BeginFrameAck(args, false));
    ReportProgress();
    return;
  }
  if (drain) drained_ = true;
  // Must run before the count goes up: `BuildFrame` uses the count as the index of the current
  // frame.
  CompositorFrame frame = BuildFrame(args, /*lend_bitmap=*/!drain);
  // Recorded before submitting, because the frame and its token are moved into the call.
  submit_times_[frame.metadata.frame_token] = base::TimeTicks::Now();
  ack_pending_ = true;
  ++stats_.frames_submitted;
  sink_->SubmitCompositorFrame(surface_id_.local_surface_id(), std::move(frame), std::nullopt,
                               /*submit_time=*/0);
  ReportProgress();
}

// Not a pure builder: it uses up a frame token, may lend a resource and may advance the
// transition. Call it once for each frame that is really submitted.
CompositorFrame DemoClient::BuildFrame(const BeginFrameArgs& args, bool lend_bitmap) {
  const gfx::Rect bounds(size_);
  auto pass = CompositorRenderPass::Create(7, 7);
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(kRootPassId), bounds, bounds,
               gfx::Transform());
  CompositorFrame frame;

  // Front to back.
  if (transition_phase_ != TransitionPhase::kNone) {
    // Goes first because it may switch the phase to `kAfter`, which the card and the background
    // read. The frame that asks for the animation thus already shows the new state.
    AddTransitionDirective(frame);
    AddCard(frame, pass.get());
  }
  const bool first_frame = stats_.frames_submitted == 0;
  AddPanel(frame, pass.get(), size_, first_frame);
  AddSolid(pass.get(), BandRect(size_), SK_ColorBLACK, kBandOpacity);
  if (embedded_) {
    gfx::Transform transform;
    const gfx::Rect embed = EmbedRect(size_);
    transform.Translate(embed.x(), embed.y());
    // The embedded surface is drawn with this client's own bounds at half scale: bounds of 800x600
    // cover 400x300 from the corner of `embed`.
    transform.Scale(0.5f, 0.5f);
    SharedQuadState* state = AddLayer(pass.get(), bounds, transform);
    // The clip applies after the transform, so it is in the root's coordinates and keeps the
    // surface within its place.
    state->clip_rect = embed;
    pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>()->SetNew(
        state, bounds, bounds, SurfaceRange(*embedded_), SK_ColorWHITE, false);
    frame.metadata.referenced_surfaces.push_back(SurfaceRange(*embedded_));
  }
  if (lend_bitmap) {
    TransferableResource resource;
    // A new id for each lending, though the pixels are the same, so that a return can be matched
    // to one frame.
    resource.id = ResourceId::FromUnsafeValue(next_resource_id_++);
    resource.size = gfx::Size(kCheckerBitmapSize, kCheckerBitmapSize);
    if (gpu_context_) {
      resource.format = BGRA_8888;
      // The holder brings the mailbox together with its sync token; the software path names the
      // bitmap announced in `Start` instead.
      resource.mailbox_holder = gpu_texture_;
    } else {
      resource.is_software = true;
      resource.format = RGBA_8888;
      resource.mailbox_holder.mailbox = bitmap_id_;
    }
    frame.resource_list.push_back(resource);
    // Stays in the set until a return names this id; `done` waits for that.
    lent_.insert(resource.id.GetUnsafeValue());
    ++stats_.resources_lent;
    const gfx::Rect rect = TextureRect(size_);
    const float opacity[4] = {1, 1, 1, 1};
    SharedQuadState* state = AddLayer(pass.get(), rect);
    state->are_contents_opaque = false;
    pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, /*needs_blending=*/true, resource.id, /*premultiplied_alpha=*/true,
        gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false,
        /*nearest_neighbor=*/true, false, gfx::ProtectedVideoType::kClear);
  }
  // The square moves with the client's own frames, so that every display shows the same one
  // for the same frame.
  const uint64_t frame_index = static_cast<uint64_t>(stats_.frames_submitted);
  AddSolid(pass.get(), SquareRect(size_, frame_index), SquareColor(frame_index));
  AddMultiplied(frame, pass.get(), size_, first_frame);
  // The background fills the whole frame, so it must be added last to lie beneath everything else.
  AddSolid(pass.get(), bounds,
           transition_phase_ == TransitionPhase::kAfter ? AfterTransitionColor(index_)
                                                        : BackgroundColor(index_));

  // The root draws the other passes, so it closes the list.
  frame.render_pass_list.push_back(std::move(pass));
  frame.metadata.device_scale_factor = 1.0f;
  frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
  frame.metadata.frame_token = next_frame_token_++;
  return frame;
}

void DemoClient::AddTransitionDirective(CompositorFrame& frame) {
  Directive::SharedElement card;
  card.render_pass_id = CompositorRenderPassId::FromUnsafeValue(kCardPassId);
  card.config = Directive::TransitionConfig(kTransitionDuration, base::TimeDelta());
  // The count rises by one per frame, so this matches once: with 100 frames, the frame at index 25
  // asks for the save. Below 4 frames, it is the first.
  if (transition_phase_ == TransitionPhase::kBefore && stats_.frames_submitted == frames_ / 4) {
    transition_phase_ = TransitionPhase::kSaving;
    frame.metadata.transition_directives.emplace_back(
        kSaveSequenceId, Directive::Type::kSave, false, Directive::Effect::kFade,
        Directive::TransitionConfig(kTransitionDuration, base::TimeDelta()),
        std::vector<Directive::SharedElement>{card});
  } else if (transition_phase_ == TransitionPhase::kSaving && saved_) {
    // Frames go on in the old state until the save was processed; otherwise the new look could be
    // what gets saved.
    transition_phase_ = TransitionPhase::kAfter;
    // Names the same card pass as the save did, so the saved card and the new one belong together.
    frame.metadata.transition_directives.emplace_back(
        kAnimateSequenceId, Directive::Type::kAnimate, false, Directive::Effect::kNone,
        Directive::TransitionConfig(), std::vector<Directive::SharedElement>{card});
  }
}

void DemoClient::AddCard(CompositorFrame& frame, CompositorRenderPass* root) {
  // The card jumps to its new place in the frame that requests the animation.
  const gfx::Rect card = CardRect(size_, transition_phase_ == TransitionPhase::kAfter);
  const gfx::Rect card_bounds(card.size());
  const gfx::Transform placement = gfx::Transform::MakeTranslation(card.x(), card.y());
  auto card_pass = CompositorRenderPass::Create(1, 1);
  // Unlike the panel's passes, this one is not marked for caching, and its rectangle depends on
  // the phase. `placement` serves both as its transform to the root and as the layer's transform,
  // and the two must agree.
  card_pass->SetNew(CompositorRenderPassId::FromUnsafeValue(kCardPassId), card_bounds, card_bounds,
                    placement);
  AddSolid(card_pass.get(), card_bounds, kCardColor);
  root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      AddLayer(root, card_bounds, placement), card_bounds, card_bounds, card_pass->id,
      ResourceId(), gfx::RectF(), gfx::Size(), gfx::Vector2dF(), gfx::PointF(),
      gfx::RectF(card_bounds), false, 1.0f);
  frame.render_pass_list.push_back(std::move(card_pass));
}

}  // namespace loom::demo
