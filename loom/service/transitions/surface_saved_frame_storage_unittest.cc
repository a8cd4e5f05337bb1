/*
 * Checks how long a stored save lives and when its directive is acknowledged, with simulated time
 * in place of waiting. The fixture queues a frame on one surface, and Save() records acknowledged
 * sequence ids in acks_ and the reported empty ids in empty_ids_. The copy requests are not
 * answered here, so a save stays pending unless CompleteForTesting() fills it.
 */
#include "loom/service/transitions/surface_saved_frame_storage.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "loom/service/transitions/transition_test_support.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SurfaceSavedFrameStorageTest : public SurfaceTestBase {
 protected:
  SurfaceSavedFrameStorageTest() {
    surface_ = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, base::UnguessableToken::Create()));
    Queue(surface_, MakeFrame());
    storage_.set_surface(surface_);
  }

  void Save(uint32_t sequence_id,
            std::vector<CompositorFrameTransitionDirective::SharedElement> elements = {}) {
    empty_ids_ = storage_.ProcessSaveDirective(
        SaveDirective(sequence_id, std::move(elements)),
        base::BindOnce([](std::vector<uint32_t>* acks, uint32_t id) { acks->push_back(id); },
                       &acks_));
  }

  Surface* surface_ = nullptr;
  std::vector<uint32_t> acks_;
  base::flat_set<SharedElementResourceId> empty_ids_;
  // Declared after acks_ so that it is destroyed first: a save still pending then acknowledges
  // into acks_.
  SurfaceSavedFrameStorage storage_;
};

TEST_F(SurfaceSavedFrameStorageTest, SavedFrameExpiresAfterFiveSeconds) {
  Save(1);
  storage_.CompleteForTesting();
  EXPECT_TRUE(storage_.HasValidFrame());
  // One microsecond short of kExpiryTime, the task is not yet due.
  task_environment_.FastForwardBy(base::Seconds(5) - base::Microseconds(1));
  EXPECT_TRUE(storage_.HasValidFrame());
  task_environment_.FastForwardBy(base::Microseconds(1));
  EXPECT_FALSE(storage_.HasValidFrame());
  EXPECT_EQ(storage_.TakeSavedFrame(), nullptr);
}

TEST_F(SurfaceSavedFrameStorageTest, PendingSaveIsAcknowledgedWhenItExpires) {
  Save(1);
  task_environment_.FastForwardBy(base::Seconds(5));
  EXPECT_THAT(acks_, ElementsAre(1u));
}

TEST_F(SurfaceSavedFrameStorageTest, NewSaveReplacesAndRestartsTheExpiry) {
  Save(1);
  task_environment_.FastForwardBy(base::Seconds(1));
  Save(2, {Element(0, 9)});
  // The first save was still pending, so being replaced acknowledged it.
  EXPECT_THAT(acks_, ElementsAre(1u));
  EXPECT_EQ(empty_ids_.size(), 1u);
  storage_.CompleteForTesting();
  // This is 5 s after the first save but 4 s after the second: the first timer would fire here had
  // it survived. The second is due at 6 s.
  task_environment_.FastForwardBy(base::Seconds(4));
  EXPECT_TRUE(storage_.HasValidFrame());
  task_environment_.FastForwardBy(base::Seconds(1));
  EXPECT_FALSE(storage_.HasValidFrame());
}

TEST_F(SurfaceSavedFrameStorageTest, TakenFrameNoLongerExpires) {
  Save(1);
  storage_.CompleteForTesting();
  std::unique_ptr<SurfaceSavedFrame> saved_frame = storage_.TakeSavedFrame();
  ASSERT_TRUE(saved_frame);
  task_environment_.FastForwardBy(base::Seconds(10));
  EXPECT_TRUE(saved_frame->IsValid());
  // CompleteForTesting() does not run the callback, and the frame is still alive.
  EXPECT_THAT(acks_, IsEmpty());
  EXPECT_FALSE(storage_.HasValidFrame());
}

TEST_F(SurfaceSavedFrameStorageTest, ExpireForTesting) {
  Save(3);
  storage_.ExpireForTesting();
  EXPECT_THAT(acks_, ElementsAre(3u));
  EXPECT_EQ(storage_.TakeSavedFrame(), nullptr);
  // Nothing is pending any more.
  storage_.ExpireForTesting();
  EXPECT_THAT(acks_, ElementsAre(3u));
}

}  // namespace
}  // namespace loom::test
