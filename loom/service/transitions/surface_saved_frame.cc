/*
 * Saves pictures of a surface's root and shared element passes so that a transition can draw them
 * later. A save places copy requests either on the surface's own frame or on a clean frame, shown
 * in its place, whose extra passes leave the shared elements out. Each result returns to
 * NotifyCopyOfOutputComplete, which counts it, files it under the root or its element's index, and
 * reports the directive finished once none is pending. The finished callback runs once, in the
 * destructor at the latest. The collected pictures are moved out through TakeResult, and each
 * texture is given back when its OutputCopyResult goes.
 */
#include "loom/service/transitions/surface_saved_frame.h"

#include <utility>

#include "loom/service/surfaces/surface.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/transition_utils.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

namespace {

constexpr int kTestingBitmapSize = 20;

// The result's pixels, copied: they may live only as long as the result.
SkBitmap CopyResultBitmap(const CopyOutputResult& result) {
  // The scoped access has to stay alive while the pixels are read, as the bitmap it hands out
  // depends on it.
  const CopyOutputResult::ScopedSkBitmap scoped = result.ScopedAccessSkBitmap();
  const SkBitmap source = scoped.bitmap();
  SkBitmap copy;
  if (!copy.tryAllocPixels(source.info()) ||
      !source.readPixels(copy.info(), copy.getPixels(), copy.rowBytes(), 0, 0)) {
    // A failed allocation or read gives an empty bitmap rather than a half-filled one.
    return SkBitmap();
  }
  return copy;
}

const CompositorRenderPassDrawQuad* AsRenderPassQuad(const DrawQuad& quad) {
  if (quad.material != CompositorRenderPassDrawQuad::kMaterial) return nullptr;
  return CompositorRenderPassDrawQuad::MaterialCast(&quad);
}

}  // namespace

SurfaceSavedFrame::RenderPassDrawData::RenderPassDrawData() = default;

// The picture's own origin is (0, 0), so the pass's offset moves into the transform. For an output
// rect at (10, 20) of 30x40, the size is 30x40 and picture point (0, 0) lands where pass point
// (10, 20) would in the root.
SurfaceSavedFrame::RenderPassDrawData::RenderPassDrawData(const CompositorRenderPass& render_pass,
                                                          float opacity)
    : size(render_pass.output_rect.size()),
      target_transform(render_pass.transform_to_root_target *
                       gfx::Transform::MakeTranslation(render_pass.output_rect.x(),
                                                       render_pass.output_rect.y())),
      opacity(opacity) {}

SurfaceSavedFrame::OutputCopyResult::OutputCopyResult() = default;

// Starts with no release callback, so the Release inside the assignment does nothing here.
SurfaceSavedFrame::OutputCopyResult::OutputCopyResult(OutputCopyResult&& other) {
  *this = std::move(other);
}

SurfaceSavedFrame::OutputCopyResult& SurfaceSavedFrame::OutputCopyResult::operator=(
    OutputCopyResult&& other) {
  // Without this check, assigning to itself would give the texture back and then keep its mailbox.
  if (this == &other) return *this;
  // The texture held so far must go back first, because its callback is overwritten below.
  Release();
  mailbox = other.mailbox;
  sync_token = other.sync_token;
  bitmap = std::move(other.bitmap);
  draw_data = other.draw_data;
  is_software = other.is_software;
  release_callback = std::move(other.release_callback);
  // Exactly one object may own the release: the source keeps a copy of the mailbox, but with no
  // callback its destructor returns nothing.
  other.release_callback.Reset();
  return *this;
}

SurfaceSavedFrame::OutputCopyResult::~OutputCopyResult() { Release(); }

// Runs the callback at most once, with the sync token held at that moment. Bitmap results have no
// callback, so for them this does nothing.
void SurfaceSavedFrame::OutputCopyResult::Release() {
  if (release_callback) std::move(release_callback).Run(sync_token, /*is_lost=*/false);
  release_callback.Reset();
}

SurfaceSavedFrame::FrameResult::FrameResult() = default;
SurfaceSavedFrame::FrameResult::FrameResult(FrameResult&&) = default;
SurfaceSavedFrame::FrameResult& SurfaceSavedFrame::FrameResult::operator=(FrameResult&&) = default;
SurfaceSavedFrame::FrameResult::~FrameResult() = default;

// Shows the frame in place of the surface's active one for as long as this object lives. The
// surface is held weakly because it may be destroyed first.
SurfaceSavedFrame::InterpolatedFrameScope::InterpolatedFrameScope(Surface* surface,
                                                                  CompositorFrame frame)
    : surface_(surface->GetWeakPtr()) {
  surface->SetInterpolatedFrame(std::move(frame));
}

SurfaceSavedFrame::InterpolatedFrameScope::~InterpolatedFrameScope() {
  if (surface_) surface_->ResetInterpolatedFrame();
}

// Maps each pass to the first element that names it, so a pass shared by several elements is
// copied once. Elements naming passes 5, null, 5 give 5 -> 0 and null -> 1, and a shared pass
// count of 1, since a null pass has no picture.
SurfaceSavedFrame::SurfaceSavedFrame(CompositorFrameTransitionDirective directive,
                                     TransitionDirectiveCompleteCallback finished_callback)
    : directive_(std::move(directive)), finished_callback_(std::move(finished_callback)) {
  const auto& elements = directive_.shared_elements();
  std::vector<std::pair<CompositorRenderPassId, size_t>> firsts;
  firsts.reserve(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) firsts.emplace_back(elements[i].render_pass_id, i);
  // The flat map keeps the first of equal keys.
  first_element_of_pass_ = base::flat_map<CompositorRenderPassId, size_t>(std::move(firsts));
  for (const auto& [pass_id, index] : first_element_of_pass_)
    shared_pass_count_ += pass_id.is_null() ? 0 : 1;
}

SurfaceSavedFrame::~SurfaceSavedFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Still set if some copies never came back; running it here means the directive is acknowledged
  // even when the save is abandoned.
  if (finished_callback_) std::move(finished_callback_).Run(directive_.sequence_id());
  // Must precede dropping the clean frame, whose unanswered requests may be answered as it goes;
  // those answers must not reach an object being destroyed.
  weak_factory_.InvalidateWeakPtrs();
  clean_frame_scope_.reset();
  frame_result_.reset();
}

void SurfaceSavedFrame::RequestCopyOfOutput(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Only a save that is not renderer driven needs the root without its shared elements, and so a
  // clean frame.
  if (!directive_.is_renderer_driven_animation()) {
    CopyUsingCleanFrame(surface);
    return;
  }
  // Cleared before copying so that ExpectedResultCount leaves the root out; otherwise the save
  // could never become valid.
  copy_root_ = false;
  CopyUsingOriginalFrame(surface);
}

// Copies the element passes as they are drawn, nested shared elements included, and leaves the
// frame shown by the surface unchanged.
void SurfaceSavedFrame::CopyUsingOriginalFrame(Surface* surface) {
  const CompositorRenderPassList& render_passes = surface->GetActiveFrame().render_pass_list;
  const TransitionUtils::AccumulatedOpacities opacities(render_passes);
  for (const auto& render_pass : render_passes) {
    std::unique_ptr<CopyOutputRequest> request = CreateCopyRequestIfNeeded(*render_pass, opacities);
    if (!request) continue;
    // A request the surface cannot place is answered empty when it is dropped, so it counts
    // as pending either way.
    surface->RequestCopyOfOutputOnActiveFrameRenderPassId(std::move(request), render_pass->id);
    ++pending_copy_count_;
  }
}

// Builds a frame in which each pass that draws a shared element, directly or through other passes,
// has a twin without it. Copies are taken from the twin where there is one, and the originals stay
// in the frame so that it still draws the full scene.
void SurfaceSavedFrame::CopyUsingCleanFrame(Surface* surface) {
  const CompositorFrame& active_frame = surface->GetActiveFrame();
  const CompositorRenderPassList& render_passes = active_frame.render_pass_list;
  std::unique_ptr<CopyOutputRequest> root_request = CreateRootCopyRequest(*render_passes.back());
  pending_copy_count_ = 0;
  // Only the root is expected, so no element needs hiding and the active frame can serve the
  // request itself.
  if (ExpectedResultCount() == 1) {
    surface->RequestCopyOfOutputOnRootRenderPass(std::move(root_request));
    pending_copy_count_ = 1;
    return;
  }

  TaintedToCleanMap tainted_to_clean;
  CompositorRenderPassId largest_id = PrepareForCopy(render_passes, &tainted_to_clean);

  const TransitionUtils::AccumulatedOpacities opacities(render_passes);
  CompositorFrame clean_frame;
  clean_frame.metadata = active_frame.metadata.Clone();
  clean_frame.resource_list = active_frame.resource_list;
  const CompositorRenderPassId root_id = render_passes.back()->id;
  // Passes come before those that draw them, so a twin's new id is already recorded when a later
  // pass's quads are redirected to it.
  for (const auto& render_pass : render_passes) {
    CompositorRenderPass* clean_twin = nullptr;
    auto tainted = tainted_to_clean.find(render_pass->id);
    if (tainted != tainted_to_clean.end()) {
      std::unique_ptr<CompositorRenderPass> twin = TransitionUtils::CopyPassWithQuadFiltering(
          *render_pass,
          base::BindRepeating(&SurfaceSavedFrame::FilterSharedElementAndTaintedQuads,
                              base::Unretained(this), base::Unretained(&tainted_to_clean)));
      // Counting up from the largest id in the frame keeps twin ids apart from the originals and
      // from each other.
      largest_id = CompositorRenderPassId::FromUnsafeValue(largest_id.GetUnsafeValue() + 1);
      twin->id = largest_id;
      tainted->second = largest_id;
      clean_twin = twin.get();
      // The twin goes in ahead of its original, so the original root remains the last pass, the
      // place the root is taken from.
      clean_frame.render_pass_list.push_back(std::move(twin));
    }
    // The requests move with the pass so that the clean frame, now drawn, serves them.
    std::vector<std::unique_ptr<CopyOutputRequest>> copy_requests =
        std::move(render_pass->copy_requests);
    render_pass->copy_requests.clear();
    std::unique_ptr<CompositorRenderPass> deep_copy = render_pass->DeepCopy();
    deep_copy->copy_requests = std::move(copy_requests);
    // Requests of this save go to the twin if there is one, so that nested shared elements do not
    // appear in the picture; requests made by others stay with the original.
    CompositorRenderPass* target = clean_twin ? clean_twin : deep_copy.get();
    clean_frame.render_pass_list.push_back(std::move(deep_copy));

    if (std::unique_ptr<CopyOutputRequest> request =
            CreateCopyRequestIfNeeded(*render_pass, opacities)) {
      target->copy_requests.push_back(std::move(request));
      ++pending_copy_count_;
    }
    // The root may also be named by an element, in which case it carries two requests and counts
    // as two pending copies.
    if (render_pass->id == root_id) {
      target->copy_requests.push_back(std::move(root_request));
      ++pending_copy_count_;
    }
  }
  // The old scope has to end before the new one begins, because its destructor clears whatever
  // interpolated frame the surface has.
  clean_frame_scope_.reset();
  clean_frame_scope_.emplace(surface, std::move(clean_frame));
}

// Finds the passes that need a twin and returns the largest pass id. If pass 2 draws shared pass 1
// and root 10 draws pass 2, then 2 is tainted by 1 and 10 by 2. The caller gives them twins 11 and
// 12: 11 lacks the quad for pass 1, and 12 draws 11 instead of 2.
CompositorRenderPassId SurfaceSavedFrame::PrepareForCopy(
    const CompositorRenderPassList& render_passes, TaintedToCleanMap* tainted_to_clean) const {
  CompositorRenderPassId largest_id;
  for (const auto& render_pass : render_passes) {
    if (render_pass->id > largest_id) largest_id = render_pass->id;
    for (auto it = render_pass->quad_list.rbegin(); it != render_pass->quad_list.rend(); ++it) {
      const CompositorRenderPassDrawQuad* quad = AsRenderPassQuad(**it);
      if (!quad) continue;
      if (IsSharedElementRenderPass(quad->render_pass_id) ||
          tainted_to_clean->contains(quad->render_pass_id)) {
        // The null id is a placeholder that CopyUsingCleanFrame fills in once the twin exists.
        tainted_to_clean->emplace(render_pass->id, CompositorRenderPassId());
        break;
      }
    }
  }
  return largest_id;
}

// Returning true keeps the quad from being copied as it is, because it was dropped or already
// replaced here; false lets it through unchanged.
bool SurfaceSavedFrame::FilterSharedElementAndTaintedQuads(const TaintedToCleanMap* tainted_to_clean,
                                                           const DrawQuad& quad,
                                                           CompositorRenderPass& copy_pass) const {
  const CompositorRenderPassDrawQuad* pass_quad = AsRenderPassQuad(quad);
  if (!pass_quad) return false;
  // Tested before the tainted lookup, so an element pass that itself contains another element is
  // left out rather than replaced by its twin.
  if (IsSharedElementRenderPass(pass_quad->render_pass_id)) return true;
  auto tainted = tainted_to_clean->find(pass_quad->render_pass_id);
  if (tainted == tainted_to_clean->end()) return false;
  copy_pass.CopyFromAndAppendRenderPassDrawQuad(pass_quad, tainted->second);
  return true;
}

// Nothing is drawn above the root, hence opacity 1. The index 0 selects no slot, as ResultSlot
// looks at the type first.
std::unique_ptr<CopyOutputRequest> SurfaceSavedFrame::CreateRootCopyRequest(
    const CompositorRenderPass& root_pass) {
  return CreateCopyRequest(ResultType::kRootPass, 0, RenderPassDrawData(root_pass, 1.0f));
}

// Returns null for a pass no element names. Otherwise the result is filed under the first element
// naming the pass, with the opacity accumulated on the way to the root.
std::unique_ptr<CopyOutputRequest> SurfaceSavedFrame::CreateCopyRequestIfNeeded(
    const CompositorRenderPass& render_pass,
    const TransitionUtils::AccumulatedOpacities& opacities) {
  auto element = first_element_of_pass_.find(render_pass.id);
  if (element == first_element_of_pass_.end()) return nullptr;
  return CreateCopyRequest(ResultType::kSharedElementPass, element->second,
                           RenderPassDrawData(render_pass, opacities.Of(render_pass.id)));
}

std::unique_ptr<CopyOutputRequest> SurfaceSavedFrame::CreateCopyRequest(
    ResultType type, uint64_t shared_index, const RenderPassDrawData& draw_data) {
  auto request = std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kNativeTextures,
      base::BindOnce(&SurfaceSavedFrame::NotifyCopyOfOutputComplete, weak_factory_.GetWeakPtr(),
                     type, shared_index, draw_data));
  request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
  return request;
}

// Counts passes, not elements: elements naming passes 1, 1 and null expect one picture, or two
// with the root.
uint64_t SurfaceSavedFrame::ExpectedResultCount() const {
  return shared_pass_count_ + (copy_root_ ? 1 : 0);
}

// One empty result, or an element naming a pass absent from the frame, keeps the count short and
// the save invalid.
bool SurfaceSavedFrame::IsValid() const { return valid_result_count_ == ExpectedResultCount(); }

// These elements name no pass, so no copy is ever requested for them; repeated ids collapse into
// one.
base::flat_set<SharedElementResourceId> SurfaceSavedFrame::GetEmptyResourceIds() const {
  base::flat_set<SharedElementResourceId> ids;
  for (const auto& element : directive_.shared_elements()) {
    if (element.render_pass_id.is_null()) ids.insert(element.shared_element_resource_id);
  }
  return ids;
}

bool SurfaceSavedFrame::IsSharedElementRenderPass(CompositorRenderPassId render_pass_id) const {
  return first_element_of_pass_.contains(render_pass_id);
}

std::optional<SurfaceSavedFrame::FrameResult> SurfaceSavedFrame::TakeResult() {
  // The exchange leaves the member without a value, so a second call returns nothing; a plain move
  // would leave a hollow result behind.
  return std::exchange(frame_result_, std::nullopt);
}

void SurfaceSavedFrame::ReleaseSurface() { clean_frame_scope_.reset(); }

void SurfaceSavedFrame::NotifyCopyOfOutputComplete(ResultType type, uint64_t shared_index,
                                                   const RenderPassDrawData& draw_data,
                                                   std::unique_ptr<CopyOutputResult> result) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Guards the decrement below: a result beyond those counted would otherwise take the counter
  // past zero.
  CHECK(pending_copy_count_ > 0);
  if (--pending_copy_count_ == 0) {
    // Runs once the last copy is in, even an empty one, but before that result is stored, so code
    // called from here does not yet see it in IsValid or TakeResult.
    if (finished_callback_) std::move(finished_callback_).Run(directive_.sequence_id());
    clean_frame_scope_.reset();
  }
  // An empty result counts as returned but not as valid, and its slot is not filled.
  if (result->IsEmpty()) {
    LOG(ERROR) << "SurfaceSavedFrame copy output result for shared index " << shared_index
               << " is empty.";
    return;
  }
  ++valid_result_count_;
  OutputCopyResult& slot = ResultSlot(type, shared_index);
  if (result->destination() == CopyOutputResult::Destination::kNativeTextures) {
    const CopyOutputResult::TextureResult* texture = result->GetTextureResult();
    slot.mailbox = texture->mailbox;
    slot.sync_token = texture->sync_token;
    // Once ownership is taken, the texture goes back only through the callback kept in the slot,
    // which its Release runs.
    CopyOutputResult::ReleaseCallbacks release_callbacks = result->TakeTextureOwnership();
    if (!release_callbacks.empty()) slot.release_callback = std::move(release_callbacks.front());
    slot.is_software = false;
  } else {
    slot.bitmap = CopyResultBitmap(*result);
    slot.is_software = true;
  }
  slot.draw_data = draw_data;
}

SurfaceSavedFrame::OutputCopyResult& SurfaceSavedFrame::ResultSlot(ResultType type,
                                                                   uint64_t shared_index) {
  // Created with the first usable result, so a save whose copies all come back empty has nothing
  // to take. There is one entry per element, which keeps indices equal to the directive's;
  // elements without a picture stay unset.
  if (!frame_result_) {
    frame_result_.emplace();
    frame_result_->shared_results.resize(directive_.shared_elements().size());
  }
  if (type == ResultType::kRootPass) return frame_result_->root_result;
  CHECK(shared_index < frame_result_->shared_results.size());
  return frame_result_->shared_results[shared_index].emplace();
}

// Stands in for a finished save with only a root bitmap; the element entries stay unset although
// the count is forced to look complete. The finished callback is not run here and stays for the
// destructor.
void SurfaceSavedFrame::CompleteSavedFrameForTesting() {
  frame_result_.emplace();
  frame_result_->shared_results.resize(directive_.shared_elements().size());
  OutputCopyResult& root = frame_result_->root_result;
  CHECK(root.bitmap.tryAllocPixels(
      SkImageInfo::MakeN32Premul(kTestingBitmapSize, kTestingBitmapSize)));
  root.draw_data.size = gfx::Size(kTestingBitmapSize, kTestingBitmapSize);
  root.is_software = true;
  pending_copy_count_ = 0;
  valid_result_count_ = ExpectedResultCount();
  // Real copies still under way must not arrive any more, since with nothing pending they would
  // fail the check in NotifyCopyOfOutputComplete.
  weak_factory_.InvalidateWeakPtrs();
}

}  // namespace loom
