/*
 * Exercises the capture side of one frame sink: who captures it, which region a capture target
 * covers, where queued copy requests go, and what capture clients hear of damage. The fixture
 * throttles the sink, so a zero begin-frame interval shows that the manager knows of a capture.
 * Copy requests carry a tag that can be read at two points: from the requests handed out by the
 * sink, and from `answers_` once a request is answered or dropped. Damage tests submit a frame
 * first and then pass its active frame to OnSurfaceAggregatedDamage, playing the display's part.
 * Clients and observers are locals of the tests, so they are detached before they go out of scope.
 */
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "testing/frame_sinks/recording_capture_client.h"

namespace loom::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// It has to differ from zero, because zero is what the tests read as "not throttled".
constexpr base::TimeDelta kThrottled = base::Milliseconds(50);

// Records the acknowledgement of every modification of a surface.
class ModificationRecorder : public SurfaceObserver {
 public:
  bool OnSurfaceDamaged(const SurfaceId& surface_id, const BeginFrameAck& ack) override {
    modifications_.emplace_back(surface_id, ack);
    return false;
  }

  // Holds reports in the order they came, including those that a submission causes itself, so a
  // test clears it before the step it wants to measure.
  std::vector<std::pair<SurfaceId, BeginFrameAck>> modifications_;
};

// The sink under test is throttled, so that the manager shows what it heard of capture: a
// captured sink is never throttled.
class CompositorFrameSinkSupportCaptureTest : public CompositorFrameSinkSupportTest {
 protected:
  // The base constructor has already made the sink under kSinkId, so the throttle meets a
  // registered sink.
  CompositorFrameSinkSupportCaptureTest() { manager_.Throttle({kSinkId}, kThrottled); }

  // The constructor asked for 50 ms, so a zero interval here means that the manager lifted the
  // throttle for a capture. This checks the manager's view, while IsVideoCaptureStarted() gives
  // the sink's own.
  bool ManagerSeesCapture() const { return support_->begin_frame_interval().is_zero(); }

  // A copy request whose answers land in `answers_` under `tag` (true when the result is empty).
  std::unique_ptr<CopyOutputRequest> MakeCopyRequest(int tag) {
    // The callback keeps a bare pointer to `answers_`, so a request must be answered or dropped
    // while the fixture's members still exist. Dropping a request unanswered also runs the
    // callback, with an empty result.
    return std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(
            [](std::vector<std::pair<int, bool>>* answers, int tag,
               std::unique_ptr<CopyOutputResult> result) {
              answers->emplace_back(tag, result->IsEmpty());
            },
            &answers_, tag));
  }

  // The tag doubles as the subtree capture id, which lets Tags() identify a request without
  // answering it. Tag 7 gives SubtreeCaptureId(7), and the pair (7, true) in `answers_` if the
  // request is dropped.
  PendingCopyOutputRequest MakePending(const LocalSurfaceId& id, int tag) {
    return PendingCopyOutputRequest(id, SubtreeCaptureId(static_cast<uint32_t>(tag)),
                                    MakeCopyRequest(tag));
  }

  // Keeps the order of the input, so that the tests also check the order in which the sink hands
  // requests out.
  static std::vector<uint32_t> Tags(const std::vector<PendingCopyOutputRequest>& requests) {
    std::vector<uint32_t> tags;
    for (const PendingCopyOutputRequest& r : requests)
      tags.push_back(r.subtree_capture_id.subtree_id());
    return tags;
  }

  std::vector<std::pair<int, bool>> answers_;
};

// The count of capturing clients goes 0 with `idle`, then 1 and 2 with `first` and `second`, back
// to 1 when `first` leaves, stays 1 when `idle` leaves, and ends at 0. The manager should notice
// only the steps from 0 to 1 and from 1 to 0.
TEST_F(CompositorFrameSinkSupportCaptureTest, ManagerHearsFirstStartAndLastStop) {
  RecordingCaptureClient first, second, idle;
  first.set_capture_started(true);
  second.set_capture_started(true);

  // Attaching alone is not capturing: this client has not set its started flag, so it adds nothing
  // to the count.
  support_->AttachCaptureClient(&idle);
  EXPECT_FALSE(support_->IsVideoCaptureStarted());
  EXPECT_FALSE(ManagerSeesCapture());
  support_->AttachCaptureClient(&first);
  support_->AttachCaptureClient(&second);
  EXPECT_TRUE(support_->IsVideoCaptureStarted());
  EXPECT_TRUE(ManagerSeesCapture());

  // A stop heard before the last client went would throttle the sink again.
  support_->DetachCaptureClient(&first);
  // A client that never started must not be counted as a stop, or the count would reach zero while
  // `second` still captures.
  support_->DetachCaptureClient(&idle);
  EXPECT_TRUE(support_->IsVideoCaptureStarted());
  EXPECT_TRUE(ManagerSeesCapture());

  support_->DetachCaptureClient(&second);
  EXPECT_FALSE(support_->IsVideoCaptureStarted());
  EXPECT_FALSE(ManagerSeesCapture());
  // The throttle is remembered through the capture: the sink returns to its 50 ms without a new
  // call to Throttle().
  EXPECT_EQ(support_->begin_frame_interval(), kThrottled);
}

TEST_F(CompositorFrameSinkSupportCaptureTest, ClientThatStartsAfterAttachingCountsOnce) {
  RecordingCaptureClient client;
  support_->AttachCaptureClient(&client);
  // The flag is set after attaching, so AttachCaptureClient() counted nothing and
  // OnClientCaptureStarted() supplies the one start. Detaching then finds the flag set and counts
  // one stop, which takes the count from 1 back to 0.
  client.set_capture_started(true);
  support_->OnClientCaptureStarted();
  EXPECT_TRUE(ManagerSeesCapture());
  support_->DetachCaptureClient(&client);
  EXPECT_FALSE(ManagerSeesCapture());
  EXPECT_FALSE(support_->IsVideoCaptureStarted());
}

// Detaching goes by the client's own started flag and not by whether the client was attached. The
// count is 1 from `attached`, and detaching `stranger` takes it to 0.
TEST_F(CompositorFrameSinkSupportCaptureTest, DetachingAStrangerThatCapturesStillCountsAStop) {
  RecordingCaptureClient attached, stranger;
  attached.set_capture_started(true);
  stranger.set_capture_started(true);
  support_->AttachCaptureClient(&attached);

  support_->DetachCaptureClient(&stranger);
  EXPECT_FALSE(support_->IsVideoCaptureStarted());
  EXPECT_FALSE(ManagerSeesCapture());

  // A stop with nobody counted leaves the count at zero, so the next start is heard.
  support_->DetachCaptureClient(&stranger);
  EXPECT_FALSE(support_->IsVideoCaptureStarted());
  support_->OnClientCaptureStarted();
  EXPECT_TRUE(support_->IsVideoCaptureStarted());
  EXPECT_TRUE(ManagerSeesCapture());
}

TEST_F(CompositorFrameSinkSupportCaptureTest, SurfaceAsksTheSinkWhetherItIsCaptured) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  Surface* surface = SurfaceFor(Id(1, 1));
  // The same surface gives both answers with no new frame in between, so it has to ask the sink at
  // the time of the call and cannot rely on a value stored when it was created.
  EXPECT_FALSE(surface->IsVideoCaptureOnFromClient());
  support_->OnClientCaptureStarted();
  EXPECT_TRUE(surface->IsVideoCaptureOnFromClient());
}

TEST_F(CompositorFrameSinkSupportCaptureTest, CopyOutputRequestRegions) {
  const base::Token crop_id(1, 2);
  const base::Token other_crop_id(3, 4);
  // Before any frame is submitted there is nothing to measure, so the whole-frame, subtree and
  // crop targets alike must give an empty rect.
  for (const VideoCaptureSubTarget& sub_target :
       {VideoCaptureSubTarget(), VideoCaptureSubTarget(SubtreeCaptureId(3)),
        VideoCaptureSubTarget(crop_id)}) {
    EXPECT_EQ(support_->GetCopyOutputRequestRegion(sub_target), gfx::Rect());
  }

  CompositorFrame frame = CompositorFrameBuilder(gfx::Size(300, 200)).Build();
  // The shifted origin shows that the whole-frame region keeps only the size: (10, 20, 300, 200)
  // is reported as (0, 0, 300, 200).
  frame.render_pass_list.back()->output_rect = gfx::Rect(10, 20, 300, 200);
  // The first pass has a subtree size unlike its output rect, so the test can tell which is used:
  // 50x40 at the origin, not (1, 2, 30, 20). The second has zero width, so its size counts as
  // empty and the output rect is returned with its origin. The third repeats subtree id 4 to test
  // which duplicate is chosen.
  for (auto [id, subtree_id, subtree_size, output_rect] :
       {std::tuple{2u, 3u, gfx::Size(50, 40), gfx::Rect(1, 2, 30, 20)},
        std::tuple{3u, 4u, gfx::Size(0, 40), gfx::Rect(5, 6, 70, 80)},
        std::tuple{4u, 4u, gfx::Size(9, 9), gfx::Rect(0, 0, 9, 9)}}) {
    std::unique_ptr<CompositorRenderPass> pass = CompositorRenderPass::Create();
    pass->SetNew(CompositorRenderPassId::FromUnsafeValue(id), output_rect, output_rect,
                 gfx::Transform());
    pass->subtree_capture_id = SubtreeCaptureId(subtree_id);
    pass->subtree_size = subtree_size;
    // Inserting before the last element keeps the root pass at the end of the list and leaves the
    // new passes in the order 2, 3, 4, on which the duplicate case below depends.
    frame.render_pass_list.insert(frame.render_pass_list.end() - 1, std::move(pass));
  }
  frame.metadata.capture_bounds.Set(crop_id, gfx::Rect(7, 8, 90, 60));
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);

  struct Case {
    VideoCaptureSubTarget sub_target;
    gfx::Rect region;
  };
  const Case before_damage[] = {
      {VideoCaptureSubTarget(), gfx::Rect(0, 0, 300, 200)},
      {SubtreeCaptureId(3), gfx::Rect(0, 0, 50, 40)},
      // The first pass with the id wins; an empty subtree size gives its output rect.
      {SubtreeCaptureId(4), gfx::Rect(5, 6, 70, 80)},
      {SubtreeCaptureId(9), gfx::Rect()},
      // Crop regions are known only once a frame was drawn with damage.
      {crop_id, gfx::Rect()},
  };
  for (const Case& c : before_damage)
    EXPECT_EQ(support_->GetCopyOutputRequestRegion(c.sub_target), c.region) << c.sub_target.index();

  Surface* surface = SurfaceFor(Id(1, 1));
  // Reporting damage makes the sink take over the frame's capture bounds. The crop id that gave an
  // empty rect a moment ago now gives (7, 8, 90, 60), while an id absent from the bounds still
  // gives an empty one.
  support_->OnSurfaceAggregatedDamage(surface, Id(1, 1), surface->GetActiveFrame(),
                                      gfx::Rect(0, 0, 10, 10), base::TimeTicks());
  EXPECT_EQ(support_->GetCopyOutputRequestRegion(crop_id), gfx::Rect(7, 8, 90, 60));
  EXPECT_EQ(support_->GetCopyOutputRequestRegion(other_crop_id), gfx::Rect());
}

// A surface takes the requests whose id is not newer than its own, in the order they were made.
// For (1, 7) these are (1, 5), the request without an id, and (1, 7) itself, hence tags 2, 3, 5.
// (2, 1) and (1, 8) stay queued until (3, 1), whose higher parent number outranks the child number
// 8.
TEST_F(CompositorFrameSinkSupportCaptureTest, SurfacesTakeRequestsUpToTheirOwnId) {
  support_->RequestCopyOfOutput(MakePending(Id(2, 1), 1));
  support_->RequestCopyOfOutput(MakePending(Id(1, 5), 2));
  support_->RequestCopyOfOutput(MakePending(LocalSurfaceId(), 3));
  support_->RequestCopyOfOutput(MakePending(Id(1, 8), 4));
  support_->RequestCopyOfOutput(MakePending(Id(1, 7), 5));

  EXPECT_THAT(Tags(support_->TakeCopyOutputRequests(Id(1, 7))), ElementsAre(2, 3, 5));
  EXPECT_THAT(Tags(support_->TakeCopyOutputRequests(Id(1, 7))), IsEmpty());
  EXPECT_THAT(Tags(support_->TakeCopyOutputRequests(Id(3, 1))), ElementsAre(1, 4));
  // Each went out once, and was answered once when the taker dropped it.
  EXPECT_EQ(answers_.size(), 5u);
}

TEST_F(CompositorFrameSinkSupportCaptureTest, RequestGoesToTheNextDrawnFrame) {
  ModificationRecorder recorder;
  surface_manager_.AddObserver(&recorder);
  support_->RequestCopyOfOutput(
      PendingCopyOutputRequest(LocalSurfaceId(), SubtreeCaptureId(), MakeCopyRequest(1)));
  // With no surface yet there is nothing to report as modified; the request just waits in the
  // sink.
  EXPECT_THAT(recorder.modifications_, IsEmpty());

  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  // The submission may have reported damage of its own, so the list is emptied to make the count
  // below cover the request alone.
  recorder.modifications_.clear();
  support_->RequestCopyOfOutput(
      PendingCopyOutputRequest(Id(2, 1), SubtreeCaptureId(), MakeCopyRequest(2)));
  // The request is meant for (2, 1), yet the surface reported is the current one, (1, 1). Its ack
  // claims damage but carries a default frame id and trace id -1, since no begin frame caused it.
  ASSERT_EQ(recorder.modifications_.size(), 1u);
  EXPECT_EQ(recorder.modifications_[0].first, SurfaceId(kSinkId, Id(1, 1)));
  EXPECT_EQ(recorder.modifications_[0].second.frame_id, BeginFrameId());
  EXPECT_EQ(recorder.modifications_[0].second.trace_id, -1);
  EXPECT_TRUE(recorder.modifications_[0].second.has_damage);
  // The manager keeps the recorder's address and outlives this local, so the recorder must be
  // removed before the test returns.
  surface_manager_.RemoveObserver(&recorder);

  // Drawing the current surface takes only the request it is new enough for.
  Surface* surface = SurfaceFor(Id(1, 1));
  // Requests move in two steps: from the sink into the surface, then from the surface into a map
  // keyed by render pass. A request without a subtree id lands on the root pass, which has id 1
  // here.
  surface->TakeCopyOutputRequestsFromClient();
  Surface::CopyRequestsMap taken;
  surface->TakeCopyOutputRequests(&taken);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken.begin()->first, CompositorRenderPassId::FromUnsafeValue(1));
  // Clearing the map destroys the request unanswered, and that is what produces the empty answer
  // checked next.
  taken.clear();
  EXPECT_THAT(answers_, ElementsAre(std::pair(1, true)));

  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  SurfaceFor(Id(2, 1))->TakeCopyOutputRequestsFromClient();
  SurfaceFor(Id(2, 1))->TakeCopyOutputRequests(&taken);
  EXPECT_EQ(taken.size(), 1u);
}

TEST_F(CompositorFrameSinkSupportCaptureTest,
       RequestForASurfaceNeverDrawnIsAnsweredOnceAtTeardown) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  support_->RequestCopyOfOutput(MakePending(Id(5, 1), 7));
  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  SurfaceFor(Id(2, 1))->TakeCopyOutputRequestsFromClient();
  // Running the loop first gives a premature answer the chance to arrive, so that the empty list
  // proves something.
  task_environment_.RunUntilIdle();
  EXPECT_THAT(answers_, IsEmpty());

  // (2, 1) is too old for a request made for (5, 1), so the request is still queued in the sink.
  // Destroying the sink drops it, which yields its single, empty answer.
  support_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_THAT(answers_, ElementsAre(std::pair(7, true)));
}

TEST_F(CompositorFrameSinkSupportCaptureTest, AggregatedDamageReachesEveryCaptureClientInOrder) {
  CompositorFrame frame = MakeFrame();
  const base::Token crop_id(5, 6);
  frame.metadata.capture_bounds.Set(crop_id, gfx::Rect(1, 1, 20, 20));
  frame.metadata.device_scale_factor = 2;
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);

  std::vector<std::string> order;
  support_->SetAggregatedDamageCallbackForTesting(base::BindRepeating(
      [](std::vector<std::string>* order, const LocalSurfaceId&, const gfx::Size&, const gfx::Rect&,
         base::TimeTicks) { order->push_back("callback"); },
      &order));
  RecordingCaptureClient first, second;
  // Filled from inside the first client's callback, to prove that the crop regions are already
  // updated by the time clients are told. A client may therefore ask for its region while handling
  // the damage.
  gfx::Rect region_seen;
  first.set_on_damage(base::BindRepeating(
      [](std::vector<std::string>* order, CompositorFrameSinkSupport* support, gfx::Rect* region,
         base::Token crop_id) {
        order->push_back("first");
        *region = support->GetCopyOutputRequestRegion(crop_id);
      },
      &order, support_.get(), &region_seen, crop_id));
  second.set_on_damage(base::BindRepeating(
      [](std::vector<std::string>* order) { order->push_back("second"); }, &order));
  support_->AttachCaptureClient(&first);
  support_->AttachCaptureClient(&second);

  Surface* surface = SurfaceFor(Id(1, 1));
  const base::TimeTicks expected = task_environment_.NowTicks() + base::Milliseconds(16);
  support_->OnSurfaceAggregatedDamage(surface, Id(1, 1), surface->GetActiveFrame(),
                                      gfx::Rect(3, 4, 5, 6), expected);

  // The testing callback runs ahead of the clients, and the clients follow in the order they were
  // attached.
  EXPECT_THAT(order, ElementsAre("callback", "first", "second"));
  EXPECT_EQ(region_seen, gfx::Rect(1, 1, 20, 20));
  for (const RecordingCaptureClient* client : {&first, &second}) {
    ASSERT_EQ(client->damages().size(), 1u);
    const RecordingCaptureClient::Damage& damage = client->damages()[0];
    EXPECT_EQ(damage.root_render_pass_size, kSize);
    EXPECT_EQ(damage.damage_rect, gfx::Rect(3, 4, 5, 6));
    EXPECT_EQ(damage.expected_display_time, expected);
    EXPECT_EQ(damage.frame_metadata.device_scale_factor, 2);
  }
  // The sink holds pointers to these locals and outlives them, so both must be detached here.
  support_->DetachCaptureClient(&first);
  support_->DetachCaptureClient(&second);
}

TEST_F(CompositorFrameSinkSupportCaptureTest, CaptureClientMayDetachWhileTold) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  RecordingCaptureClient first, second;
  // The first client removes the second during the notification, so the sink's list changes while
  // it is being walked. A client detached before its turn must not be called, because its owner
  // may already have destroyed it.
  first.set_on_damage(base::BindRepeating(
      [](CompositorFrameSinkSupport* support, RecordingCaptureClient* second) {
        support->DetachCaptureClient(second);
      },
      support_.get(), &second));
  support_->AttachCaptureClient(&first);
  support_->AttachCaptureClient(&second);

  Surface* surface = SurfaceFor(Id(1, 1));
  support_->OnSurfaceAggregatedDamage(surface, Id(1, 1), surface->GetActiveFrame(),
                                      gfx::Rect(0, 0, 1, 1), base::TimeTicks());
  EXPECT_EQ(first.damages().size(), 1u);
  EXPECT_THAT(second.damages(), IsEmpty());
  support_->DetachCaptureClient(&first);
}

TEST_F(CompositorFrameSinkSupportCaptureTest, LastActivatedFrameMetadata) {
  // Null until a frame has activated, so callers have to check the result before reading it.
  EXPECT_EQ(support_->GetLastActivatedFrameMetadata(), nullptr);
  CompositorFrame frame = MakeFrame();
  frame.metadata.page_scale_factor = 3;
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);
  const CompositorFrameMetadata* metadata = support_->GetLastActivatedFrameMetadata();
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(metadata->page_scale_factor, 3);
  EXPECT_EQ(support_->GetFrameSinkId(), kSinkId);
}

TEST_F(CompositorFrameSinkSupportCaptureTest, ThreadIdsOfUntrustedClientsAreNeverTaken) {
  support_->SetThreadIds(/*from_untrusted_client=*/false, {1, 2});
  EXPECT_THAT(support_->GetThreadIds(), ElementsAre(1, 2));
  // The manager cannot verify a sandboxed client's threads, so they never replace known ones.
  support_->SetThreadIds(/*from_untrusted_client=*/true, {3, 4});
  EXPECT_THAT(support_->GetThreadIds(), ElementsAre(1, 2));
  // An empty list is a real value and not "no change": from this source it clears the ids 1 and 2.
  support_->SetThreadIds(/*from_untrusted_client=*/false, {});
  EXPECT_THAT(support_->GetThreadIds(), IsEmpty());
}

}  // namespace
}  // namespace loom::test
