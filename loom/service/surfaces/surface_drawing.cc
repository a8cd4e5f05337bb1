// The surface around drawing: copy requests, the interpolated frame, what aggregation tells
// the surface when it draws it, acknowledgement and presentation.

#include <algorithm>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

namespace {

// A copy request from a source replaces the earlier ones of that source on the pass.
void AttachCopyRequest(SurfaceManager& manager, CompositorRenderPass* render_pass,
                       std::unique_ptr<CopyOutputRequest> copy_request) {
  // A copy draws passes that nothing shows: the display plans its drawing again.
  manager.NoteChange();
  // A request without a source neither replaces others nor is replaced. With requests from S, from
  // no source and from S again, the last one removes the first and leaves the middle one. The
  // removed request is destroyed here, and the new one goes to the end of the list.
  if (copy_request->has_source()) {
    std::erase_if(render_pass->copy_requests, [&](const std::unique_ptr<CopyOutputRequest>& r) {
      return r->has_source() && r->source() == copy_request->source();
    });
  }
  render_pass->copy_requests.push_back(std::move(copy_request));
}

// The first pass that matches, or null.
template <typename Predicate>
CompositorRenderPass* FindRenderPass(CompositorFrame& frame, Predicate predicate) {
  // The list is searched from the front, so when two passes match, as two with the same subtree
  // capture id do, the earlier one gets the request.
  auto it = std::find_if(frame.render_pass_list.begin(), frame.render_pass_list.end(),
                         [&](const std::unique_ptr<CompositorRenderPass>& render_pass) {
                           return predicate(*render_pass);
                         });
  return it == frame.render_pass_list.end() ? nullptr : it->get();
}

}  // namespace

// Holds its own copy of the frame token and a weak pointer to the client, so it can report after
// the surface has taken a new frame or is gone.
Surface::PresentationHelper::PresentationHelper(base::WeakPtr<SurfaceClient> surface_client,
                                                uint32_t frame_token)
    : surface_client_(std::move(surface_client)), frame_token_(frame_token) {}

Surface::PresentationHelper::~PresentationHelper() {
  // Whoever drew the frame gives up on hearing of its presentation.
  DidPresent(base::TimeTicks(), gfx::SwapTimings(), gfx::PresentationFeedback::Failure());
}

// The first call uses up the client pointer, so a later one, including that of the destructor,
// reports nothing. A frame token of 0 is not reported at all.
void Surface::PresentationHelper::DidPresent(base::TimeTicks draw_start_timestamp,
                                             const gfx::SwapTimings& swap_timings,
                                             const gfx::PresentationFeedback& feedback) {
  // Dropped before the call, so that nothing the client does can make this report twice.
  const base::WeakPtr<SurfaceClient> surface_client = std::exchange(surface_client_, nullptr);
  if (SurfaceClient* client = surface_client.get(); client && frame_token_ != 0)
    client->OnSurfacePresented(frame_token_, draw_start_timestamp, swap_timings, feedback);
}

// Without a valid subtree capture id the request goes to the root pass, otherwise to the first
// pass that carries the id. If there is no active frame or no such pass, the request is destroyed
// when this returns.
void Surface::RequestCopyOfOutput(PendingCopyOutputRequest pending_copy_output_request) {
  TRACE_EVENT1("loom", "Surface::RequestCopyOfOutput", "has_active_frame_data", HasActiveFrame());
  const SubtreeCaptureId subtree_capture_id = pending_copy_output_request.subtree_capture_id;
  std::unique_ptr<CopyOutputRequest> copy_request =
      std::move(pending_copy_output_request.copy_output_request);
  if (!subtree_capture_id.is_valid()) {
    RequestCopyOfOutputOnRootRenderPass(std::move(copy_request));
    return;
  }
  if (!active_frame_data_) return;
  CompositorRenderPass* render_pass =
      FindRenderPass(MutableActiveOrInterpolatedFrame(), [&](const CompositorRenderPass& pass) {
        return pass.subtree_capture_id == subtree_capture_id;
      });
  if (render_pass) AttachCopyRequest(*surface_manager_, render_pass, std::move(copy_request));
}

// The root pass is the last in the list. Taking back() needs a list with at least one pass, which
// SetInterpolatedFrame checks for the frames it is given.
void Surface::RequestCopyOfOutputOnRootRenderPass(std::unique_ptr<CopyOutputRequest> copy_request) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT1("loom", "Surface::RequestCopyOfOutputOnRootRenderPass", "has_active_frame_data",
               HasActiveFrame());
  if (!active_frame_data_) return;
  AttachCopyRequest(*surface_manager_,
                    MutableActiveOrInterpolatedFrame().render_pass_list.back().get(),
                    std::move(copy_request));
}

// Returns whether the request was attached; on false it has been destroyed. While an interpolated
// frame is set, the id is looked up among the passes of that frame, not those of the active one.
bool Surface::RequestCopyOfOutputOnActiveFrameRenderPassId(
    std::unique_ptr<CopyOutputRequest> copy_request, CompositorRenderPassId render_pass_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT1("loom", "Surface::RequestCopyOfOurpurRenderPassId", "has_active_frame_data",
               HasActiveFrame());
  if (!active_frame_data_) return false;
  CompositorRenderPass* render_pass =
      FindRenderPass(MutableActiveOrInterpolatedFrame(),
                     [&](const CompositorRenderPass& pass) { return pass.id == render_pass_id; });
  if (!render_pass) return false;
  AttachCopyRequest(*surface_manager_, render_pass, std::move(copy_request));
  return true;
}

// The client gives up its requests for this surface even when no frame is active, in which case
// RequestCopyOfOutput drops them one by one.
void Surface::TakeCopyOutputRequestsFromClient() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  SurfaceClient* client = surface_client_.get();
  if (!client) return;
  for (PendingCopyOutputRequest& request :
       client->TakeCopyOutputRequests(surface_id().local_surface_id())) {
    RequestCopyOfOutput(std::move(request));
  }
}

// Hands the requests over to the caller, keyed by the id of their pass. The lists are cleared
// afterwards because moving from them leaves null pointers behind, which would still count as
// entries.
void Surface::TakeCopyOutputRequests(CopyRequestsMap* copy_requests) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!active_frame_data_) return;
  for (auto& render_pass : MutableActiveOrInterpolatedFrame().render_pass_list) {
    for (std::unique_ptr<CopyOutputRequest>& request : render_pass->copy_requests)
      copy_requests->emplace(render_pass->id, std::move(request));
    render_pass->copy_requests.clear();
  }
  // Runs even if no pass had a request: taking them counts as drawing the active frame.
  MarkAsDrawn();
}

bool Surface::HasCopyOutputRequests() const {
  return active_frame_data_ && GetActiveOrInterpolatedFrame().HasCopyOutputRequests();
}

// Destroys the requests without marking the frame as drawn. While an interpolated frame is set,
// requests on the active frame beneath it stay.
void Surface::ClearCopyRequests() {
  if (!active_frame_data_) return;
  for (auto& render_pass : MutableActiveOrInterpolatedFrame().render_pass_list)
    render_pass->copy_requests.clear();
}

void Surface::SetInterpolatedFrame(CompositorFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Animation interpolates frames that were drawn, which all have a root pass.
  CHECK(!frame.render_pass_list.empty());
  interpolated_frame_ = std::move(frame);
  surface_manager_->NoteChange();
}

// Going back to the active frame changes what is shown although no new frame arrived. The flag
// keeps that damage visible to HasSurfaceAnimationDamage after the interpolated frame itself is
// gone.
void Surface::ResetInterpolatedFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  interpolated_frame_.reset();
  pending_animation_damage_ = true;
  surface_manager_->NoteChange();
}

bool Surface::HasSurfaceAnimationDamage() const {
  return interpolated_frame_.has_value() || pending_animation_damage_;
}

// The interpolated frame wins while it is set. With neither frame the CHECK fails, so callers test
// active_frame_data_ first.
const CompositorFrame& Surface::GetActiveOrInterpolatedFrame() const {
  if (interpolated_frame_) return *interpolated_frame_;
  CHECK(active_frame_data_);
  return active_frame_data_->frame;
}

// Leaves the choice of frame to the const getter, so the two cannot disagree. The cast is
// permitted because this method is not const, and so neither frame is a const object here.
CompositorFrame& Surface::MutableActiveOrInterpolatedFrame() {
  return const_cast<CompositorFrame&>(std::as_const(*this).GetActiveOrInterpolatedFrame());
}

// Only the trace event is limited to the first call; the manager and then the client are told on
// every call.
void Surface::OnWillBeDrawn() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!first_embedding_seen_) {
    first_embedding_seen_ = true;
    // Flow events are joined by their id, so this value has to stay equal to the one used by the
    // other steps of the same flow.
    TRACE_EVENT_WITH_FLOW2(TRACE_DISABLED_BY_DEFAULT("loom.surface_id_flow"),
                           "LocalSurfaceId.Embed.Flow",
                           TRACE_ID_GLOBAL(2 * surface_id().local_surface_id().persistent_hash()),
                           TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                           "FirstSurfaceEmbedding", "surface_id", surface_id().ToString());
  }
  surface_manager_->SurfaceWillBeDrawn(this);
  MarkAsDrawn();
}

// The client is told on each call, even if the frame was already marked as drawn.
void Surface::MarkAsDrawn() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!active_frame_data_) return;
  active_frame_data_->frame_drawn = true;
  if (SurfaceClient* client = surface_client_.get()) client->OnSurfaceWillDraw(this);
}

bool Surface::HasUndrawnActiveFrame() const {
  return active_frame_data_ && !active_frame_data_->frame_drawn;
}

// Acknowledges an active frame at most once. The flag is set before the client is called, so a
// call back into this method does nothing, and it is set even when the client is gone.
void Surface::SendAckToClient() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!active_frame_data_ || active_frame_data_->frame_processed) return;
  active_frame_data_->frame_processed = true;
  if (SurfaceClient* client = surface_client_.get()) client->OnSurfaceProcessed(this);
}

// The client gets the active frame even while an interpolated one is being shown in its place.
void Surface::NotifyAggregatedDamage(const gfx::Rect& damage_rect,
                                     base::TimeTicks expected_display_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!active_frame_data_) return;
  if (SurfaceClient* client = surface_client_.get()) {
    client->OnSurfaceAggregatedDamage(this, surface_id().local_surface_id(),
                                      active_frame_data_->frame, damage_rect,
                                      expected_display_time);
  }
}

bool Surface::IsVideoCaptureOnFromClient() {
  SurfaceClient* client = surface_client_.get();
  return client && client->IsVideoCaptureStarted();
}

base::flat_set<int32_t> Surface::GetThreadIds() {
  SurfaceClient* client = surface_client_.get();
  return client ? client->GetThreadIds() : base::flat_set<int32_t>();
}

// Needs an active frame. The metadata is moved out, so a second call for the same frame returns
// null.
std::unique_ptr<gfx::DelegatedInkMetadata> Surface::TakeDelegatedInkMetadata() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(active_frame_data_);
  return std::move(active_frame_data_->frame.metadata.delegated_ink_metadata);
}

// Gives out one helper for each active frame, and null after that or without such a frame. Whoever
// takes it takes over the report: dropping the helper unused tells the client that presentation
// failed.
std::unique_ptr<Surface::PresentationHelper>
Surface::TakePresentationHelperForPresentNotification() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!active_frame_data_ || active_frame_data_->will_be_notified_of_presentation) return nullptr;
  active_frame_data_->will_be_notified_of_presentation = true;
  return std::make_unique<PresentationHelper>(surface_client_,
                                              active_frame_data_->frame.metadata.frame_token);
}

}  // namespace loom
