/*
 * Runs saves against a surface and answers their copy requests by hand. The tests queue the nested
 * frame, start a save with RequestCopyOfOutput(), and then answer, drop or bypass the requests it
 * put on the shown frame. A frame has to be queued before the save starts, since the save copies
 * the active frame. Acknowledgements land in acks_, so a repeated one would show as a second
 * entry.
 */
#include "loom/service/transitions/surface_saved_frame.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "loom/service/transitions/transition_test_support.h"
#include "platform/base/test/scoped_log_capture.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SurfaceSavedFrameTest : public SurfaceTestBase {
 protected:
  SurfaceSavedFrameTest() {
    id_ = MakeId(kSinkA, 1, 1, base::UnguessableToken::Create());
    surface_ = CreateSurface(client_a_, id_);
  }

  // Passes S (1), A (2) and the root (3): the root draws A, A draws S.
  CompositorFrame MakeNestedFrame() {
    CompositorFrame frame = MakeFrame();
    // The pass list is rebuilt from nothing so that 3 is the largest id; the ids of the twins
    // follow from that. Passes go in before the ones that draw them, and the root last.
    frame.render_pass_list.clear();
    // The origin (10, 10) reappears as the translation of the element's picture.
    CompositorRenderPass* s = AppendPass(frame, 1, gfx::Rect(10, 10, 30, 20));
    AppendSolidQuad(*s, gfx::Rect(10, 10, 30, 20));
    CompositorRenderPass* a = AppendPass(frame, 2, gfx::Rect(0, 0, 60, 50));
    AppendPassQuad(*a, 1, gfx::Rect(10, 10, 30, 20), 0.5f);
    AppendSolidQuad(*a, gfx::Rect(0, 0, 60, 50));
    CompositorRenderPass* root = AppendPass(frame, 3, gfx::Rect(kSize));
    AppendPassQuad(*root, 2, gfx::Rect(0, 0, 60, 50), 0.5f);
    AppendSolidQuad(*root, gfx::Rect(kSize));
    return frame;
  }

  std::unique_ptr<SurfaceSavedFrame> MakeSavedFrame(CompositorFrameTransitionDirective directive) {
    return std::make_unique<SurfaceSavedFrame>(
        std::move(directive),
        base::BindOnce([](std::vector<uint32_t>* acks, uint32_t id) { acks->push_back(id); },
                       &acks_));
  }

  // Answers every request on the shown frame with a bitmap of the pass's size (or empty).
  void AnswerCopyRequests(bool empty = false) {
    Surface::CopyRequestsMap requests;
    surface_->TakeCopyOutputRequests(&requests);
    for (auto& [pass_id, request] : requests) {
      request->SendResult(empty ? std::make_unique<CopyOutputResult>(
                                      CopyOutputResult::Format::RGBA,
                                      CopyOutputResult::Destination::kSystemMemory, gfx::Rect(),
                                      false)
                                : BitmapResult(gfx::Size(4, 4)));
    }
    task_environment_.RunUntilIdle();
  }

  std::vector<uint64_t> ShownPassIds() const {
    std::vector<uint64_t> ids;
    for (const auto& pass : surface_->GetActiveOrInterpolatedFrame().render_pass_list)
      ids.push_back(pass->id.GetUnsafeValue());
    return ids;
  }

  SurfaceId id_;
  Surface* surface_ = nullptr;
  std::vector<uint32_t> acks_;
};

TEST_F(SurfaceSavedFrameTest, CleanFrameOfNestedSharedElement) {
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(1, {Element(1, 7)}));
  saved_frame->RequestCopyOfOutput(surface_);

  // Twins of the tainted A and root take ids above all, and the picture stays the same.
  ASSERT_TRUE(surface_->HasInterpolatedFrame());
  // The largest id is 3, so A's twin is 4 and the root's is 5. Each twin stands just before its
  // original; S draws no shared element and needs no twin.
  EXPECT_THAT(ShownPassIds(), ElementsAre(1, 4, 2, 5, 3));
  const CompositorRenderPassList& passes = surface_->GetActiveOrInterpolatedFrame().render_pass_list;
  std::vector<size_t> request_counts;
  for (const auto& pass : passes) request_counts.push_back(pass->copy_requests.size());
  // S is copied from its own pass and the root picture from twin 5. The original root 3 stays
  // last, so it is still the root of the shown frame.
  EXPECT_THAT(request_counts, ElementsAre(1, 0, 0, 1, 0));

  // Clean A lost the quad of S; clean root draws clean A.
  ASSERT_EQ(passes[1]->quad_list.size(), 1u);
  EXPECT_EQ(passes[1]->quad_list.front()->material, DrawQuad::Material::kSolidColor);
  ASSERT_EQ(passes[3]->quad_list.size(), 2u);
  EXPECT_EQ(CompositorRenderPassDrawQuad::MaterialCast(passes[3]->quad_list.front())->render_pass_id,
            PassId(4));
  // The originals keep both quads, with the shared element still in the picture.
  EXPECT_EQ(passes[2]->quad_list.size(), 2u);
  EXPECT_EQ(passes[4]->quad_list.size(), 2u);
  EXPECT_FALSE(surface_->GetActiveFrame().HasCopyOutputRequests());

  AnswerCopyRequests();
  EXPECT_THAT(acks_, ElementsAre(1u));
  EXPECT_TRUE(saved_frame->IsValid());
  EXPECT_FALSE(surface_->HasInterpolatedFrame());

  std::optional<SurfaceSavedFrame::FrameResult> result = saved_frame->TakeResult();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->root_result.is_software);
  // The size is that of the root pass, not of the 4 x 4 bitmap that answered.
  EXPECT_EQ(result->root_result.draw_data.size, kSize);
  ASSERT_EQ(result->shared_results.size(), 1u);
  ASSERT_TRUE(result->shared_results[0]);
  const SurfaceSavedFrame::RenderPassDrawData& element = result->shared_results[0]->draw_data;
  EXPECT_EQ(element.size, gfx::Size(30, 20));
  // 0.5 for S in A times 0.5 for A in the root.
  EXPECT_FLOAT_EQ(element.opacity, 0.25f);
  EXPECT_EQ(element.target_transform, gfx::Transform::MakeTranslation(10, 10));
  saved_frame.reset();
  EXPECT_THAT(acks_, ElementsAre(1u));
}

TEST_F(SurfaceSavedFrameTest, ExpectedResults) {
  struct Case {
    const char* name;
    std::vector<CompositorFrameTransitionDirective::SharedElement> elements;
    bool renderer_driven;
    uint64_t expected;
    std::vector<uint32_t> empty_ids;
    std::vector<uint64_t> requests_on;  // pass ids of the frame shown after the save
  };
  // The expected count is the number of distinct passes the elements name, plus one for the root
  // unless the renderer drives the animation. Two elements of pass 1 give 1 + 1 = 2, with requests
  // on S and on the clean root 5. Renderer-driven elements on passes 1 and 2 give 2 + 0, taken
  // from the original passes. Pass 9 counts though the frame lacks it, so that save expects 2 and
  // issues 1; its element is not reported as empty, because it does name a pass.
  const Case cases[] = {
      {"no shared elements", {}, false, 1, {}, {3}},
      {"elements without passes", {Element(0, 5), Element(0, 6)}, false, 1, {5, 6}, {3}},
      {"two elements of one pass", {Element(1, 5), Element(1, 6)}, false, 2, {}, {1, 5}},
      {"renderer driven", {Element(1, 5), Element(2, 6)}, true, 2, {}, {1, 2}},
      {"renderer driven, no passes", {Element(0, 5)}, true, 0, {5}, {}},
      {"element of a missing pass", {Element(9, 5)}, false, 2, {}, {3}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Queue(surface_, MakeNestedFrame());
    auto saved_frame =
        MakeSavedFrame(SaveDirective(1, test_case.elements, test_case.renderer_driven));
    saved_frame->RequestCopyOfOutput(surface_);
    EXPECT_EQ(saved_frame->ExpectedResultCount(), test_case.expected);
    std::vector<uint32_t> empty_ids;
    for (SharedElementResourceId id : saved_frame->GetEmptyResourceIds()) empty_ids.push_back(id.id());
    EXPECT_EQ(empty_ids, test_case.empty_ids);
    std::vector<uint64_t> requests_on;
    for (const auto& pass : surface_->GetActiveOrInterpolatedFrame().render_pass_list) {
      // An id is listed once per request, so two requests on one pass would show up.
      for (size_t i = 0; i < pass->copy_requests.size(); ++i)
        requests_on.push_back(pass->id.GetUnsafeValue());
    }
    EXPECT_EQ(requests_on, test_case.requests_on);
    AnswerCopyRequests();
    // Each request gets a non-empty answer, so a save falls short only when it issued fewer than
    // it expects, as with the missing pass. Expecting none and issuing none is valid too.
    EXPECT_EQ(saved_frame->IsValid(), test_case.expected == requests_on.size());
  }
}

TEST_F(SurfaceSavedFrameTest, EmptyResultIsLoggedAndNotCounted) {
  base::test::ScopedLogCapture logs;
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(4, {}));
  saved_frame->RequestCopyOfOutput(surface_);
  AnswerCopyRequests(/*empty=*/true);
  // An empty answer still ends the wait, so the client is not left without an acknowledgement.
  EXPECT_THAT(acks_, ElementsAre(4u));
  EXPECT_FALSE(saved_frame->IsValid());
  // The only request is for the root, and it reports under index 0.
  EXPECT_TRUE(logs.Contains("SurfaceSavedFrame copy output result for shared index 0 is empty."));
  EXPECT_FALSE(saved_frame->TakeResult());
}

TEST_F(SurfaceSavedFrameTest, DestructionBeforeCompletionAcknowledgesAndDropsCleanFrame) {
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(2, {Element(1)}));
  saved_frame->RequestCopyOfOutput(surface_);
  EXPECT_TRUE(surface_->HasInterpolatedFrame());
  saved_frame.reset();
  EXPECT_THAT(acks_, ElementsAre(2u));
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
  // The requests of the dropped clean frame answer a saved frame that is gone.
  task_environment_.RunUntilIdle();
  EXPECT_THAT(acks_, ElementsAre(2u));
}

TEST_F(SurfaceSavedFrameTest, SurfaceMayGoBeforeTheSavedFrame) {
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(3, {Element(1)}));
  saved_frame->RequestCopyOfOutput(surface_);
  manager_.MarkSurfaceForDestruction(id_);
  manager_.DropTemporaryReference(id_);
  manager_.GarbageCollectSurfaces();
  ASSERT_EQ(manager_.GetSurfaceForId(id_), nullptr);
  task_environment_.RunUntilIdle();
  // The requests that died with the surface counted as answered, but without pictures.
  EXPECT_THAT(acks_, ElementsAre(3u));
  EXPECT_FALSE(saved_frame->IsValid());
  // The clean-frame scope holds the surface weakly, so it can be destroyed after the surface.
  saved_frame.reset();
  EXPECT_THAT(acks_, ElementsAre(3u));
}

TEST_F(SurfaceSavedFrameTest, TextureResultKeepsItsReleaseUntilDestroyed) {
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(1, {}));
  saved_frame->RequestCopyOfOutput(surface_);
  int released = 0;
  Surface::CopyRequestsMap requests;
  surface_->TakeCopyOutputRequests(&requests);
  ASSERT_EQ(requests.size(), 1u);
  requests.begin()->second->SendResult(TextureResult(kSize, &released));
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(saved_frame->IsValid());
  // The texture stays in use while the saved frame holds the result; TakeResult() moves the
  // release callback along with it. A count of exactly 1 at the end shows that no moved-from
  // result ran it too.
  EXPECT_EQ(released, 0);
  std::optional<SurfaceSavedFrame::FrameResult> result = saved_frame->TakeResult();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->root_result.is_software);
  EXPECT_FALSE(result->root_result.mailbox.IsZero());
  result.reset();
  EXPECT_EQ(released, 1);
}

TEST_F(SurfaceSavedFrameTest, CompleteForTesting) {
  Queue(surface_, MakeNestedFrame());
  auto saved_frame = MakeSavedFrame(SaveDirective(1, {Element(1), Element(0)}));
  saved_frame->RequestCopyOfOutput(surface_);
  saved_frame->CompleteSavedFrameForTesting();
  EXPECT_TRUE(saved_frame->IsValid());
  // The shortcut fills the result without running the finished callback.
  EXPECT_THAT(acks_, IsEmpty());
  std::optional<SurfaceSavedFrame::FrameResult> result = saved_frame->TakeResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->root_result.bitmap.width(), 20);
  // There is a slot for each element, including the one without a pass.
  EXPECT_EQ(result->shared_results.size(), 2u);
}

}  // namespace
}  // namespace loom::test
