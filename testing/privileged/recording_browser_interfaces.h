/*
 * Four receivers that append what they are sent to vectors, in order of arrival, and do nothing
 * else with it. The accessors return references to the live vectors, not copies, so a later
 * message shows up in them and may move the elements. Nothing is locked, so messages have to be
 * delivered and vectors read on one sequence.
 */
#ifndef TESTING_PRIVILEGED_RECORDING_BROWSER_INTERFACES_H_
#define TESTING_PRIVILEGED_RECORDING_BROWSER_INTERFACES_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "loom/privileged/wire/begin_frame_observer.weft.h"
#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/privileged/wire/vsync_parameter_observer.weft.h"
#include "platform/base/time/time.h"

// The browser's side of the privileged interfaces, recording what the service sends it.
namespace loom {

// Each kind of message has its own vector, so the order within a kind is kept but the order
// between kinds is not.
class RecordingFrameSinkManagerClient : public wire::FrameSinkManagerClient {
 public:
  struct HitTestUpdate {
    FrameSinkId frame_sink_id;
    std::vector<AggregatedHitTestRegion> regions;
  };
  struct FrameTokenChange {
    FrameSinkId frame_sink_id;
    uint32_t frame_token;
    // The time the service sent, not the time of recording.
    base::TimeTicks change_time;
  };

  void OnFirstSurfaceActivation(SurfaceInfo surface_info) override {
    activations_.push_back(surface_info);
  }
  void OnAggregatedHitTestRegionListUpdated(
      FrameSinkId frame_sink_id, std::vector<AggregatedHitTestRegion> hit_test_data) override {
    // An update with no regions is recorded too, so a cleared list can be told from one that was
    // never sent.
    hit_test_updates_.push_back({frame_sink_id, std::move(hit_test_data)});
  }
  void OnFrameTokenChanged(FrameSinkId frame_sink_id, uint32_t frame_token,
                           base::TimeTicks change_time) override {
    frame_token_changes_.push_back({frame_sink_id, frame_token, change_time});
  }

  const std::vector<SurfaceInfo>& activations() const { return activations_; }
  const std::vector<HitTestUpdate>& hit_test_updates() const { return hit_test_updates_; }
  const std::vector<FrameTokenChange>& frame_token_changes() const { return frame_token_changes_; }

 private:
  std::vector<SurfaceInfo> activations_;
  std::vector<HitTestUpdate> hit_test_updates_;
  std::vector<FrameTokenChange> frame_token_changes_;
};

class RecordingDisplayClient : public wire::DisplayClient {
 public:
  void CreateLayeredWindowUpdater(
      weft::PendingReceiver<wire::LayeredWindowUpdater> receiver) override {
    receivers_.push_back(std::move(receiver));
  }

  // Not const, so that a test can move a receiver out and bind it; the emptied element stays and
  // the indexes of the others do not shift.
  std::vector<weft::PendingReceiver<wire::LayeredWindowUpdater>>& receivers() { return receivers_; }

 private:
  std::vector<weft::PendingReceiver<wire::LayeredWindowUpdater>> receivers_;
};

class RecordingStandaloneBeginFrameObserver : public wire::BeginFrameObserver {
 public:
  void OnStandaloneBeginFrame(BeginFrameArgs args) override { received_.push_back(args); }

  const std::vector<BeginFrameArgs>& received() const { return received_; }

 private:
  std::vector<BeginFrameArgs> received_;
};

class RecordingVSyncParameterObserver : public wire::VSyncParameterObserver {
 public:
  struct Update {
    base::TimeTicks timebase;
    base::TimeDelta interval;
  };

  void OnVSyncParametersUpdated(base::TimeTicks timebase, base::TimeDelta interval) override {
    // An update equal to the one before is not merged with it, so the size of the list is the
    // number of messages received.
    updates_.push_back({timebase, interval});
  }

  const std::vector<Update>& updates() const { return updates_; }

 private:
  std::vector<Update> updates_;
};

}  // namespace loom

#endif  // TESTING_PRIVILEGED_RECORDING_BROWSER_INTERFACES_H_
