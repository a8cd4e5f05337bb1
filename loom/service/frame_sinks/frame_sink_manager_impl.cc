/*
 * Keeps the service's sinks, bundles and capturers, and tables by frame sink id for registrations,
 * supports and hierarchy nodes. The browser asks for a sink; the sink's support then registers
 * here, picks up its begin-frame source and any capturer waiting for its id, and unregisters on
 * its way out. supports_ holds plain pointers, while sinks and bundles are owned. Destroying a
 * sink can call back into these tables, so an owned entry is taken out of its map before it is
 * destroyed. The work belongs to one sequence, which many of the methods check.
 */
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

#include <iterator>
#include <utility>

#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"
#include "loom/service/frame_sinks/video_detector.h"
#include "platform/base/logging.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace loom {
namespace {

// Takes the entry of `key` out of `map` before destroying it, so that whatever its destruction
// calls finds the map consistent.
template <typename Map, typename Key>
void EraseAndDestroy(Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) return;
  // Moving first leaves the object alive until the function returns, after the erase. The key may
  // refer into the entry itself, as it does in the manager's destructor, so it is not read again
  // once the entry is gone.
  auto owned = std::move(it->second);
  map.erase(it);
}

// A runner given in the params wins over that of the current sequence. IsSet is asked first
// because a thread without a runner has nothing for Get to return; the result is then null.
base::scoped_refptr<base::SequencedTaskRunner> OwnTaskRunner(
    const FrameSinkManagerImpl::InitParams& params) {
  if (params.task_runner) return params.task_runner;
  if (base::SequencedTaskRunnerHandle::IsSet()) return base::SequencedTaskRunnerHandle::Get();
  return nullptr;
}

}  // namespace

FrameSinkManagerImpl::InitParams::InitParams() = default;
FrameSinkManagerImpl::InitParams::InitParams(
    SharedBitmapManager* shared_bitmap_manager, OutputSurfaceProvider* output_surface_provider,
    GmbVideoFramePoolContextProvider* gmb_video_frame_pool_context_provider)
    : shared_bitmap_manager(shared_bitmap_manager),
      output_surface_provider(output_surface_provider),
      gmb_video_frame_pool_context_provider(gmb_video_frame_pool_context_provider) {}
FrameSinkManagerImpl::InitParams::InitParams(InitParams&&) = default;
FrameSinkManagerImpl::InitParams& FrameSinkManagerImpl::InitParams::operator=(InitParams&&) =
    default;
FrameSinkManagerImpl::InitParams::~InitParams() = default;

FrameSinkManagerImpl::FrameSinkManagerImpl(InitParams params)
    : shared_bitmap_manager_(params.shared_bitmap_manager),
      surface_manager_(this, params.activation_deadline_in_frames, OwnTaskRunner(params)),
      hit_test_manager_(&surface_manager_),
      debug_renderer_settings_(params.debug_renderer_settings),
      output_surface_provider_(params.output_surface_provider),
      restart_id_(params.restart_id),
      draw_when_all_surfaces_ready_(params.draw_when_all_surfaces_ready),
      hint_session_factory_(params.hint_session_factory),
      gmb_video_frame_pool_context_provider_(params.gmb_video_frame_pool_context_provider),
      log_capture_pipeline_(params.log_capture_pipeline),
      host_pid_(params.host_pid) {
  // The hit-test manager hears of every surface event before the manager does.
  surface_manager_.AddObserver(&hit_test_manager_);
  surface_manager_.AddObserver(this);
}

// The order of the steps matters throughout. Each loop looks up the last entry afresh, so a
// destructor that changes the map cannot leave it with a stale iterator.
FrameSinkManagerImpl::~FrameSinkManagerImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Capturers detach from their sinks, which may report a stopped capture, while every registry
  // is intact.
  while (!capturers_.empty()) EraseAndDestroy(capturers_, std::prev(capturers_.end())->first);
  surface_manager_.RemoveObserver(this);
  surface_manager_.RemoveObserver(&hit_test_manager_);
  // The browser's connections go first: nobody hears of the sinks that go with the manager.
  observers_.Clear();
  manager_receiver_.reset();
  // After BindAndSetClient this points into the endpoint, so it is cleared before the endpoint is.
  client_ = nullptr;
  client_endpoint_.reset();
  client_task_runner_ = nullptr;
  video_detector_.reset();
  // The cached back buffers are released while their displays still exist.
  back_buffer_cache_.clear();
  throttled_roots_.clear();
  captured_sinks_.clear();
  // Sinks and bundles go while every registry they call into on their way out still exists.
  while (!bundles_.empty()) EraseAndDestroy(bundles_, std::prev(bundles_.end())->first);
  while (!frame_sinks_.empty()) EraseAndDestroy(frame_sinks_, std::prev(frame_sinks_.end())->first);
  while (!root_frame_sinks_.empty())
    EraseAndDestroy(root_frame_sinks_, std::prev(root_frame_sinks_.end())->first);
}

// Sets up the browser's connection. An invalid receiver leaves the manager with none, and an empty
// client remote leaves client_ null, as in the hierarchy tests, which pass {}.
void FrameSinkManagerImpl::BindAndSetClient(
    weft::PendingReceiver<wire::FrameSinkManager> receiver,
    base::scoped_refptr<base::SequencedTaskRunner> task_runner,
    weft::PendingRemote<wire::FrameSinkManagerClient> client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (receiver.is_valid()) {
    manager_receiver_.Bind(std::move(receiver), std::move(task_runner));
  } else {
    manager_receiver_.reset();
  }
  client_endpoint_.Bind(std::move(client));
  client_ = client_endpoint_ ? client_endpoint_.get() : nullptr;
}

void FrameSinkManagerImpl::SetLocalClient(
    wire::FrameSinkManagerClient* client,
    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The client is not owned and has to stay alive until it is replaced or the manager is
  // destroyed. The receiver is left as it was.
  client_ = client;
  client_task_runner_ = std::move(task_runner);
}

void FrameSinkManagerImpl::RegisterFrameSinkId(FrameSinkId frame_sink_id,
                                               bool report_first_activation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An id that is already known keeps its label and its first report_first_activation, since
  // try_emplace does not overwrite; the detector and the observers are told all the same.
  registrations_.try_emplace(frame_sink_id,
                             FrameSinkRegistration{std::string(), report_first_activation});
  if (video_detector_) video_detector_->OnFrameSinkIdRegistered(frame_sink_id);
  for (FrameSinkObserver& observer : observers_) observer.OnRegisteredFrameSinkId(frame_sink_id);
}

// The surfaces are invalidated while the sink still exists, and the registration outlasts the
// sink, so its label can still be read while it is destroyed. The observers come last and find the
// id gone. Links in hierarchy_ are not touched here; they go through UnregisterFrameSinkHierarchy.
void FrameSinkManagerImpl::InvalidateFrameSinkId(FrameSinkId frame_sink_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  surface_manager_.InvalidateFrameSinkId(frame_sink_id);
  if (video_detector_) video_detector_->OnFrameSinkIdInvalidated(frame_sink_id);
  EraseAndDestroy(frame_sinks_, frame_sink_id);
  EraseAndDestroy(root_frame_sinks_, frame_sink_id);
  registrations_.erase(frame_sink_id);
  for (FrameSinkObserver& observer : observers_) observer.OnInvalidatedFrameSinkId(frame_sink_id);
}

void FrameSinkManagerImpl::SetFrameSinkDebugLabel(FrameSinkId frame_sink_id,
                                                  std::string debug_label) {
  auto it = registrations_.find(frame_sink_id);
  if (it != registrations_.end()) it->second.debug_label = std::move(debug_label);
}

// The view points into the stored registration: use it before the label or registrations_ changes.
// An unknown id gives an empty view, just as an id without a label does.
std::string_view FrameSinkManagerImpl::GetFrameSinkDebugLabel(
    const FrameSinkId& frame_sink_id) const {
  auto it = registrations_.find(frame_sink_id);
  return it == registrations_.end() ? std::string_view() : std::string_view(it->second.debug_label);
}

std::vector<FrameSinkId> FrameSinkManagerImpl::GetRegisteredFrameSinkIds() const {
  std::vector<FrameSinkId> ids;
  ids.reserve(registrations_.size());
  for (const auto& [id, registration] : registrations_) ids.push_back(id);
  return ids;
}

void FrameSinkManagerImpl::CreateRootCompositorFrameSink(
    wire::RootCompositorFrameSinkParams params) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (HasFrameSink(params.frame_sink_id)) {
    ReportBadMessage("Duplicate FrameSinkId");
    return;
  }
  if (!output_surface_provider_) return;
  // Copied out now, because params is moved from in the next statement and the id is needed after
  // it.
  const FrameSinkId frame_sink_id = params.frame_sink_id;
  std::unique_ptr<RootCompositorFrameSinkImpl> root_sink = RootCompositorFrameSinkImpl::Create(
      std::move(params), this, output_surface_provider_, restart_id_,
      draw_when_all_surfaces_ready_, &debug_renderer_settings_, hint_session_factory_);
  // If Create gives null, no entry is made, and the id stays free for another try.
  if (root_sink) root_frame_sinks_.try_emplace(frame_sink_id, std::move(root_sink));
}

void FrameSinkManagerImpl::CreateFrameSinkBundle(
    FrameSinkBundleId bundle_id, weft::PendingReceiver<wire::FrameSinkBundle> receiver,
    weft::PendingRemote<wire::FrameSinkBundleClient> client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (bundles_.contains(bundle_id)) {
    ReportBadMessage("Duplicate FrameSinkBundle ID");
    return;
  }
  bundles_.try_emplace(bundle_id, std::make_unique<FrameSinkBundleImpl>(
                                      this, bundle_id, std::move(receiver), std::move(client)));
}

void FrameSinkManagerImpl::CreateCompositorFrameSink(
    FrameSinkId frame_sink_id, std::optional<FrameSinkBundleId> bundle_id,
    weft::PendingReceiver<wire::CompositorFrameSink> receiver,
    weft::PendingRemote<wire::CompositorFrameSinkClient> client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (HasFrameSink(frame_sink_id)) {
    ReportBadMessage("Duplicate FrameSinkId");
    return;
  }
  // A missing bundle is not treated as a bad message: the request is dropped together with its
  // receiver and client. The bundle is looked for before the sink is made, so no entry is left
  // behind.
  if (bundle_id && !bundles_.contains(*bundle_id)) {
    VLOG(1) << "Terminating sink established with non-existent bundle";
    return;
  }
  frame_sinks_.try_emplace(
      frame_sink_id, std::make_unique<CompositorFrameSinkImpl>(
                         this, frame_sink_id, bundle_id, std::move(receiver), std::move(client)));
}

// The supports are asked too, because one can exist without an entry in the two sink maps, like
// those that the tests make directly.
bool FrameSinkManagerImpl::HasFrameSink(const FrameSinkId& frame_sink_id) const {
  return frame_sinks_.contains(frame_sink_id) || root_frame_sinks_.contains(frame_sink_id) ||
         supports_.contains(frame_sink_id);
}

void FrameSinkManagerImpl::ReportBadMessage(std::string_view error) {
  manager_receiver_.ReportBadMessage(error);
}

// The callback runs after the erased sink's destructor is done, so whoever waits for it knows the
// sink is gone. It runs for an unknown id as well.
void FrameSinkManagerImpl::DestroyCompositorFrameSink(FrameSinkId frame_sink_id,
                                                      DestroyCompositorFrameSinkCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  EraseAndDestroy(frame_sinks_, frame_sink_id);
  EraseAndDestroy(root_frame_sinks_, frame_sink_id);
  std::move(callback).Run();
}

void FrameSinkManagerImpl::DestroyFrameSinkBundle(const FrameSinkBundleId& bundle_id) {
  EraseAndDestroy(bundles_, bundle_id);
}

// The support can be found by id first; then capturers that asked for the id get their target, and
// the source kept in the hierarchy node is handed over. The observers come last and meet a support
// already set up.
void FrameSinkManagerImpl::RegisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id,
                                                              CompositorFrameSinkSupport* support) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  supports_[frame_sink_id] = support;
  for (const auto& [address, capturer] : capturers_) {
    const std::optional<VideoCaptureTarget>& target = capturer->requested_target();
    if (target && target->frame_sink_id == frame_sink_id) capturer->SetResolvedTarget(support);
  }
  auto node = hierarchy_.find(frame_sink_id);
  if (node != hierarchy_.end() && node->second.source)
    support->SetBeginFrameSource(node->second.source);
  for (FrameSinkObserver& observer : observers_)
    observer.OnCreatedCompositorFrameSink(frame_sink_id, support->IsRoot());
}

// Callers with the same client id share one debt object, which can outlast their references to it.
// If client 5 drops its last reference while owes() is true, the entry stays, and the next call
// for 5 returns that same object.
base::scoped_refptr<FrameArrivalDebt> FrameSinkManagerImpl::ArrivalDebtOfClient(
    uint32_t client_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = arrival_debts_.find(client_id);
  if (it != arrival_debts_.end()) return it->second;
  // Only here does the map grow: those nobody holds that are paid go first.
  base::EraseIf(arrival_debts_, [](const auto& entry) {
    return entry.second->HasOneRef() && !entry.second->owes();
  });
  // Added after the sweep: the map holds the only reference to a new entry, so a sweep that
  // followed would drop it unless it already owed something.
  return arrival_debts_.emplace(client_id, base::MakeRefCounted<FrameArrivalDebt>()).first->second;
}

// Observers hear first, while GetFrameSinkForId still finds the support.
void FrameSinkManagerImpl::UnregisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (FrameSinkObserver& observer : observers_)
    observer.OnDestroyedCompositorFrameSink(frame_sink_id);
  // A capturer of a crop region may hold this sink although its target names another.
  auto support = supports_.find(frame_sink_id);
  const CapturableFrameSink* going = support == supports_.end() ? nullptr : support->second;
  for (const auto& [address, capturer] : capturers_) {
    const std::optional<VideoCaptureTarget>& target = capturer->requested_target();
    // The first test matches a capturer that asked for this id, the second one that currently
    // holds this support. Without the check of going, an unknown id would also match a capturer
    // whose resolved target is null.
    if ((target && target->frame_sink_id == frame_sink_id) ||
        (going && capturer->resolved_target() == going)) {
      capturer->OnTargetWillGoAway();
    }
  }
  // The hierarchy node keeps its source for the next support of this id.
  supports_.erase(frame_sink_id);
}

CompositorFrameSinkSupport* FrameSinkManagerImpl::GetFrameSinkForId(
    const FrameSinkId& frame_sink_id) const {
  auto it = supports_.find(frame_sink_id);
  return it == supports_.end() ? nullptr : it->second;
}

// Finds only sinks made by CreateCompositorFrameSink: a root sink or a support made directly gives
// null here, though GetFrameSinkForId may find its support.
CompositorFrameSinkImpl* FrameSinkManagerImpl::GetFrameSinkImpl(
    const FrameSinkId& frame_sink_id) const {
  auto it = frame_sinks_.find(frame_sink_id);
  return it == frame_sinks_.end() ? nullptr : it->second.get();
}

FrameSinkBundleImpl* FrameSinkManagerImpl::GetFrameSinkBundle(
    const FrameSinkBundleId& bundle_id) const {
  auto it = bundles_.find(bundle_id);
  return it == bundles_.end() ? nullptr : it->second.get();
}

RootCompositorFrameSinkImpl* FrameSinkManagerImpl::GetRootFrameSinkForTesting(
    const FrameSinkId& frame_sink_id) const {
  auto it = root_frame_sinks_.find(frame_sink_id);
  return it == root_frame_sinks_.end() ? nullptr : it->second.get();
}

void FrameSinkManagerImpl::SubmitHitTestRegionList(
    const SurfaceId& surface_id, uint64_t frame_index,
    std::optional<HitTestRegionList> hit_test_region_list) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  hit_test_manager_.SubmitHitTestRegionList(surface_id, frame_index,
                                            std::move(hit_test_region_list));
}

void FrameSinkManagerImpl::DidBeginFrame(const FrameSinkId& frame_sink_id,
                                         const BeginFrameArgs& args) {
  for (FrameSinkObserver& observer : observers_)
    observer.OnFrameSinkDidBeginFrame(frame_sink_id, args);
}

void FrameSinkManagerImpl::DidFinishFrame(const FrameSinkId& frame_sink_id,
                                          const BeginFrameArgs& args) {
  for (FrameSinkObserver& observer : observers_)
    observer.OnFrameSinkDidFinishFrame(frame_sink_id, args);
}

void FrameSinkManagerImpl::AddObserver(FrameSinkObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.AddObserver(observer);
}

void FrameSinkManagerImpl::RemoveObserver(FrameSinkObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.RemoveObserver(observer);
}

void FrameSinkManagerImpl::UpdateDebugRendererSettings(DebugRendererSettings debug_settings) {
  // Written in place, since root sinks were given the address of this member when they were
  // created.
  debug_renderer_settings_ = debug_settings;
}

// Raises the submission count though no list was submitted here, so a reader that compares counts
// sees that something changed.
void FrameSinkManagerImpl::AggregatedFrameSinksChanged() { ++hit_test_manager_.submission_count_; }

}  // namespace loom
