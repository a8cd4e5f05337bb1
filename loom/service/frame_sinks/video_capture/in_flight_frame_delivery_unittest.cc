/*
 * Checks that a delivery runs its release callback once on either path and forwards a single
 * feedback. Both callbacks write into a Record that the test inspects afterwards.
 */
#include "loom/service/frame_sinks/video_capture/in_flight_frame_delivery.h"

#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"

namespace loom {
namespace {

using testing::ElementsAre;

struct Record {
  int released = 0;
  std::vector<media::VideoCaptureFeedback> feedback;
};

// The callbacks hold a bare pointer to `record`, and the destructor may still run one, so the
// record must outlive the delivery.
std::unique_ptr<InFlightFrameDelivery> MakeDelivery(Record& record) {
  return std::make_unique<InFlightFrameDelivery>(
      base::BindOnce([](Record* r) { ++r->released; }, &record),
      base::BindOnce([](Record* r, const media::VideoCaptureFeedback& f) { r->feedback.push_back(f); },
                     &record));
}

TEST(InFlightFrameDeliveryTest, ReleasesOnceWhetherDoneOrDestroyed) {
  Record done;
  auto delivery = MakeDelivery(done);
  delivery->Done();
  delivery->Done();
  // The destructor calls Done() a third time, and the count must still be 1.
  delivery.reset();
  EXPECT_EQ(done.released, 1);

  Record dropped;
  MakeDelivery(dropped).reset();
  EXPECT_EQ(dropped.released, 1);
}

TEST(InFlightFrameDeliveryTest, PassesOnTheFirstFeedbackOnly) {
  Record record;
  auto delivery = MakeDelivery(record);
  media::VideoCaptureFeedback first;
  first.resource_utilization = 0.5;
  delivery->ProvideFeedback(first);
  delivery->ProvideFeedback(media::VideoCaptureFeedback());
  EXPECT_THAT(record.feedback, ElementsAre(first));
  // Feedback alone does not release the frame; that happens here only when `delivery` goes out of
  // scope.
  EXPECT_EQ(record.released, 0);
}

}  // namespace
}  // namespace loom
