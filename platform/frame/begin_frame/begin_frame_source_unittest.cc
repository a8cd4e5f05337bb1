/*
 * Exercises the base class through ExternalBeginFrameSource, a concrete source whose client here
 * ignores what it is asked. The cases check how ids are composed, when state observers are told of
 * a change, and that the GPU flag reads back as set.
 */
#include "platform/frame/begin_frame/begin_frame_source.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/begin_frame/begin_frame_source_observer.h"
#include "platform/frame/begin_frame/external_begin_frame_source.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"

namespace loom {
namespace {

class NullClient : public ExternalBeginFrameSourceClient {
 public:
  void OnNeedsBeginFrames(bool) override {}
};

class RecordingStateObserver : public BeginFrameSourceObserver {
 public:
  void OnBeginFrameRequestedChanged(bool requested) override { changes.push_back(requested); }
  std::vector<bool> changes;
};

TEST(BeginFrameSourceTest, SourceIdsAreUniqueAndCarryTheRestartId) {
  NullClient client;
  ExternalBeginFrameSource a(&client, 0);
  ExternalBeginFrameSource b(&client, 0);
  // Third source in this test but the first with restart id 7: the upper half changes while the
  // low half simply counts on.
  ExternalBeginFrameSource restarted(&client, 7);
  EXPECT_NE(a.source_id(), b.source_id());
  EXPECT_EQ(a.source_id() >> 32, 0u);
  EXPECT_EQ(restarted.source_id() >> 32, 7u);
  // The low half keeps counting across restart ids, so ids never repeat within the process.
  EXPECT_NE(restarted.source_id() & 0xFFFFFFFFu, a.source_id() & 0xFFFFFFFFu);
  EXPECT_NE(restarted.source_id() & 0xFFFFFFFFu, b.source_id() & 0xFFFFFFFFu);
}

TEST(BeginFrameSourceTest, StateObserversHearWhenFramesStartAndStop) {
  NullClient client;
  ExternalBeginFrameSource source(&client, 0);
  RecordingStateObserver state;
  source.AddStateObserver(&state);
  RecordingBeginFrameObserver a, b;
  source.AddObserver(&a);
  source.AddObserver(&b);
  // The source still has b, so this removal must not be reported; only the next one, which empties
  // the list, adds false.
  source.RemoveObserver(&a);
  source.RemoveObserver(&b);
  source.RemoveStateObserver(&state);
  // Frames are requested again here, but the state observer has already left, so the recorded
  // changes stay at true, false.
  source.AddObserver(&a);
  EXPECT_EQ(state.changes, (std::vector<bool>{true, false}));
  source.RemoveObserver(&a);
}

TEST(BeginFrameSourceTest, GpuBusyFlag) {
  NullClient client;
  ExternalBeginFrameSource source(&client, 0);
  EXPECT_FALSE(source.is_gpu_busy());
  source.SetIsGpuBusy(true);
  EXPECT_TRUE(source.is_gpu_busy());
  source.SetIsGpuBusy(false);
  EXPECT_FALSE(source.is_gpu_busy());
}

}  // namespace
}  // namespace loom
