/*
 * Hands sinks the two managers it was given and keeps registries and records for the test to read.
 * The registries change as sinks and bundles come and go, while the records only grow, as nothing
 * clears them. Tests that care about one step should compare sizes or counts from before and after
 * it.
 */
#ifndef TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_MANAGER_H_
#define TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_MANAGER_H_

#include <cstdint>
#include <map>
#include <vector>

#include "loom/service/frame_sinks/frame_sink_support_manager.h"

namespace loom {

// A frame-sink manager over a surface manager and shared-bitmap manager that the test owns.
// It records what frame sinks tell it; bundles are the test's to add.
class FakeFrameSinkSupportManager : public FrameSinkSupportManager {
 public:
  // One submission, including those without a list, so that a test can see that a sink submitted
  // and for which surface and frame.
  struct HitTestSubmission {
    SurfaceId surface_id;
    uint64_t frame_index;
    bool has_list;
  };

  FakeFrameSinkSupportManager(SurfaceManager* surface_manager,
                              SharedBitmapManager* shared_bitmap_manager);
  FakeFrameSinkSupportManager(const FakeFrameSinkSupportManager&) = delete;
  FakeFrameSinkSupportManager& operator=(const FakeFrameSinkSupportManager&) = delete;
  ~FakeFrameSinkSupportManager() override;

  // For the test, to reach a support by the id it registered under; null if there is none.
  CompositorFrameSinkSupport* GetSupport(const FrameSinkId& frame_sink_id) const;
  // The pointer is not owned: the bundle must outlive its entry or be removed first.
  void AddBundle(const FrameSinkBundleId& bundle_id, FrameSinkSupportBundle* bundle);
  void RemoveBundle(const FrameSinkBundleId& bundle_id);

  // Ids in the order asked for, repeats included; being here does not mean the sink is gone.
  const std::vector<FrameSinkId>& destroy_requests() const { return destroy_requests_; }
  const std::vector<HitTestSubmission>& hit_test_submissions() const {
    return hit_test_submissions_;
  }
  // Tokens of all sinks in one list, without the sink's id, so with several sinks a test cannot
  // tell whose token it is.
  const std::vector<uint32_t>& frame_tokens() const { return frame_tokens_; }
  // Counts over all sinks together. Begun minus finished gives the frames still open only if each
  // begin is paired with one finish.
  int did_begin_frame_count() const { return did_begin_frame_count_; }
  int did_finish_frame_count() const { return did_finish_frame_count_; }

  // FrameSinkSupportManager:
  SurfaceManager* surface_manager() override { return surface_manager_; }
  // There is no hit testing here, so callers get null for this and for the aggregator's delegate.
  const HitTestManager* hit_test_manager() override { return nullptr; }
  HitTestAggregatorDelegate* hit_test_aggregator_delegate() override { return nullptr; }
  SharedBitmapManager* shared_bitmap_manager() override { return shared_bitmap_manager_; }
  void RegisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id,
                                          CompositorFrameSinkSupport* support) override;
  void UnregisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id) override;
  void DestroyCompositorFrameSink(const FrameSinkId& frame_sink_id,
                                  base::OnceClosure callback) override;
  FrameSinkSupportBundle* GetFrameSinkBundle(const FrameSinkBundleId& bundle_id) override;
  void SubmitHitTestRegionList(const SurfaceId& surface_id, uint64_t frame_index,
                               std::optional<HitTestRegionList> hit_test_region_list) override;
  void OnFrameTokenChanged(const FrameSinkId& frame_sink_id, uint32_t frame_token) override;
  void DidBeginFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args) override;
  void DidFinishFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args) override;

 private:
  // Both managers are borrowed and must outlive this object's use by sinks.
  SurfaceManager* const surface_manager_;
  SharedBitmapManager* const shared_bitmap_manager_;
  // Non-owning; an entry left after its support is destroyed would dangle.
  std::map<FrameSinkId, CompositorFrameSinkSupport*> supports_;
  std::map<FrameSinkBundleId, FrameSinkSupportBundle*> bundles_;
  std::vector<FrameSinkId> destroy_requests_;
  std::vector<HitTestSubmission> hit_test_submissions_;
  std::vector<uint32_t> frame_tokens_;
  int did_begin_frame_count_ = 0;
  int did_finish_frame_count_ = 0;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_MANAGER_H_
