/*
 * Stands between frame sinks and a test: sinks register themselves and report events, and the test
 * looks them up and reads the records. Supports and bundles sit in maps from id to raw pointer, so
 * whoever adds one must remove it before it dies. Reports only append to lists or raise counts.
 */
#include "testing/frame_sinks/fake_frame_sink_support_manager.h"

#include <utility>

namespace loom {

FakeFrameSinkSupportManager::FakeFrameSinkSupportManager(SurfaceManager* surface_manager,
                                                         SharedBitmapManager* shared_bitmap_manager)
    : surface_manager_(surface_manager), shared_bitmap_manager_(shared_bitmap_manager) {}

FakeFrameSinkSupportManager::~FakeFrameSinkSupportManager() = default;

// Null for an id that was never registered or has been unregistered.
CompositorFrameSinkSupport* FakeFrameSinkSupportManager::GetSupport(
    const FrameSinkId& frame_sink_id) const {
  auto it = supports_.find(frame_sink_id);
  return it == supports_.end() ? nullptr : it->second;
}

void FakeFrameSinkSupportManager::AddBundle(const FrameSinkBundleId& bundle_id,
                                            FrameSinkSupportBundle* bundle) {
  // A second bundle under the same id replaces the first.
  bundles_[bundle_id] = bundle;
}

void FakeFrameSinkSupportManager::RemoveBundle(const FrameSinkBundleId& bundle_id) {
  bundles_.erase(bundle_id);
}

void FakeFrameSinkSupportManager::RegisterCompositorFrameSinkSupport(
    const FrameSinkId& frame_sink_id, CompositorFrameSinkSupport* support) {
  supports_[frame_sink_id] = support;
}

void FakeFrameSinkSupportManager::UnregisterCompositorFrameSinkSupport(
    const FrameSinkId& frame_sink_id) {
  // Erasing an id that is absent does nothing.
  supports_.erase(frame_sink_id);
}

void FakeFrameSinkSupportManager::DestroyCompositorFrameSink(const FrameSinkId& frame_sink_id,
                                                             base::OnceClosure callback) {
  // Recorded before the callback runs, so the callback already finds the request in the list. The
  // support stays registered until it is unregistered separately.
  destroy_requests_.push_back(frame_sink_id);
  // Runs before this method returns, so the caller must be ready for it to re-enter.
  std::move(callback).Run();
}

FrameSinkSupportBundle* FakeFrameSinkSupportManager::GetFrameSinkBundle(
    const FrameSinkBundleId& bundle_id) {
  auto it = bundles_.find(bundle_id);
  return it == bundles_.end() ? nullptr : it->second;
}

void FakeFrameSinkSupportManager::SubmitHitTestRegionList(
    const SurfaceId& surface_id, uint64_t frame_index,
    std::optional<HitTestRegionList> hit_test_region_list) {
  // Only the presence of a list is kept; its contents are dropped.
  hit_test_submissions_.push_back({surface_id, frame_index, hit_test_region_list.has_value()});
}

void FakeFrameSinkSupportManager::OnFrameTokenChanged(const FrameSinkId&, uint32_t frame_token) {
  frame_tokens_.push_back(frame_token);
}

void FakeFrameSinkSupportManager::DidBeginFrame(const FrameSinkId&, const BeginFrameArgs&) {
  ++did_begin_frame_count_;
}

void FakeFrameSinkSupportManager::DidFinishFrame(const FrameSinkId&, const BeginFrameArgs&) {
  ++did_finish_frame_count_;
}

}  // namespace loom
