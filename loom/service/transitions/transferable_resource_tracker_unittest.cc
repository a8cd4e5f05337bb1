/*
 * Tests how saved frames become transferable resources: which ids they get, how references are
 * counted, and when each picture is released. Saves are built either with a software root picture,
 * whose release shows as its bitmap no longer being registered in `bitmaps_`, or with texture
 * copies, whose releases add up in `released_`. A test imports a save, moves the counts through
 * the tracker, then looks at those signals and at whether the tracker is empty. Tests that need
 * the id sequence from its start, or the tracker's destruction, make a tracker of their own.
 */
#include "loom/service/transitions/transferable_resource_tracker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "loom/service/transitions/transition_test_support.h"
#include "platform/base/callback_helpers.h"

namespace loom::test {
namespace {

using ResourceFrame = TransferableResourceTracker::ResourceFrame;
using Elements = std::vector<CompositorFrameTransitionDirective::SharedElement>;

// The range runs from here to 0xFFFFFFFF, which is 0xBB8 + 1 = 3001 ids.
constexpr uint32_t kFirstId = 0xFFFFF447u;

// Each test gets a fresh fixture, so `released_` starts at zero and the ids of `tracker_` at
// `kFirstId`.
class TransferableResourceTrackerTest : public SurfaceTestBase {
 protected:
  TransferableResourceTrackerTest() {
    surface_ = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, base::UnguessableToken::Create()));
  }

  // A valid save holding a 20 x 20 software root picture.
  std::unique_ptr<SurfaceSavedFrame> SoftwareSavedFrame() {
    // No surface takes part, so there are no copy requests to answer. The testing call completes
    // the save, which has to happen before the import because that expects a valid save.
    auto saved_frame =
        std::make_unique<SurfaceSavedFrame>(SaveDirective(1, {}), base::DoNothing());
    saved_frame->CompleteSavedFrameForTesting();
    return saved_frame;
  }

  // A failed import is recorded as a test failure and gives an empty frame, so the caller never
  // dereferences an empty optional.
  ResourceFrame Import(std::unique_ptr<SurfaceSavedFrame> saved_frame) {
    std::optional<ResourceFrame> frame = tracker_.ImportResources(std::move(saved_frame));
    EXPECT_TRUE(frame);
    return frame ? std::move(*frame) : ResourceFrame();
  }

  // Saves a frame of `pass_count` passes before its root, each answered with a texture whose
  // release counts in `released_`.
  std::unique_ptr<SurfaceSavedFrame> TextureSavedFrame(size_t pass_count, Elements elements,
                                                       bool renderer_driven) {
    // The element passes get the ids 1 to `pass_count` and the root the next one: with
    // `pass_count` 2 the passes are 1, 2 and 3. `elements` refer to their pictures by these ids.
    CompositorFrame frame = MakeFrame();
    frame.render_pass_list.clear();
    for (size_t i = 1; i <= pass_count; ++i) AppendPass(frame, i, gfx::Rect(0, 0, 8, 6));
    AppendPass(frame, pass_count + 1, gfx::Rect(kSize));
    Queue(surface_, std::move(frame));
    auto saved_frame = std::make_unique<SurfaceSavedFrame>(
        SaveDirective(1, std::move(elements), renderer_driven), base::DoNothing());
    saved_frame->RequestCopyOfOutput(surface_);
    Surface::CopyRequestsMap requests;
    surface_->TakeCopyOutputRequests(&requests);
    // Only passes with a copy request are answered, so `released_` counts requested pictures, not
    // passes.
    for (auto& [pass_id, request] : requests)
      request->SendResult(TextureResult(gfx::Size(8, 6), &released_));
    // Lets any posted delivery of the results run before validity is checked.
    task_environment_.RunUntilIdle();
    EXPECT_TRUE(saved_frame->IsValid());
    return saved_frame;
  }

  // An empty tracing GUID means that the manager has no bitmap for the mailbox.
  bool IsRegistered(const TransferableResource& resource) {
    return !bitmaps_.GetSharedBitmapTracingGUIDFromId(resource.mailbox_holder.mailbox).is_empty();
  }

  // Members are destroyed in reverse order: `tracker_` goes first, while the manager it points to
  // and the counter its release callbacks write to still exist.
  Surface* surface_ = nullptr;
  int released_ = 0;
  ServerSharedBitmapManager bitmaps_;
  TransferableResourceTracker tracker_{&bitmaps_};
};

// `ReturnFrame` takes the frame as const, so `resource`, a reference into it, can still be used to
// look up the mailbox afterwards. The import's reference is the only one, so the return takes the
// count from 1 to 0.
TEST_F(TransferableResourceTrackerTest, SoftwarePictureIsRegisteredUntilReturned) {
  ResourceFrame frame = Import(SoftwareSavedFrame());
  const TransferableResource& resource = frame.root_resource.resource;
  EXPECT_EQ(resource.id, ResourceId::FromUnsafeValue(kFirstId));
  EXPECT_TRUE(resource.is_software);
  EXPECT_EQ(resource.size, gfx::Size(20, 20));
  EXPECT_EQ(resource.format, RGBA_8888);
  EXPECT_TRUE(IsRegistered(resource));
  tracker_.ReturnFrame(frame);
  EXPECT_FALSE(IsRegistered(resource));
  EXPECT_TRUE(tracker_.is_empty());
}

// Walks one whole round of the range and imports once more. A returned id is not reused at once:
// the next import takes the id one higher until the end is reached. After the wrap an id still in
// use is passed over, so holding the first one gives `kFirstId` + 1.
TEST_F(TransferableResourceTrackerTest, IdsRunUpAndWrapToTheFirstFreeId) {
  struct Case {
    const char* name;
    bool hold_first;
    uint32_t expected_after_wrap;
  };
  for (const Case& test_case : {Case{"first id free", false, kFirstId},
                                Case{"first id held", true, kFirstId + 1}}) {
    SCOPED_TRACE(test_case.name);
    // A tracker per case, because the position in the range stays advanced even when all resources
    // are gone.
    TransferableResourceTracker tracker(&bitmaps_);
    std::optional<ResourceFrame> held;
    uint32_t expected = kFirstId;
    // Every id of the range once, the first one kept when asked.
    for (uint32_t i = 0; i <= 0xFFFFFFFFu - kFirstId; ++i, ++expected) {
      std::optional<ResourceFrame> frame = tracker.ImportResources(SoftwareSavedFrame());
      ASSERT_TRUE(frame);
      ASSERT_EQ(frame->root_resource.resource.id, ResourceId::FromUnsafeValue(expected));
      if (i == 0 && test_case.hold_first) {
        held = std::move(frame);
      } else {
        tracker.ReturnFrame(*frame);
      }
    }
    std::optional<ResourceFrame> frame = tracker.ImportResources(SoftwareSavedFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->root_resource.resource.id, ResourceId::FromUnsafeValue(test_case.expected_after_wrap));
  }
}

// An import starts with one reference. Ref, ref, unref 2, return counts 2, 3, 1, 0, so the release
// comes at step 3. The last case counts -1, 0 and keeps the picture: reaching zero through
// `RefResource` releases nothing.
TEST_F(TransferableResourceTrackerTest, ReferenceCounts) {
  enum Op { kRef, kUnref1, kUnref2, kReturn };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    // Index of the step after which the picture is released; -1 for never.
    int released_after;
  };
  const Case cases[] = {
      {"returned unreferenced", {kReturn}, 0},
      {"referenced, returned, given back", {kRef, kReturn, kUnref1}, 2},
      {"two references given back at once", {kRef, kRef, kUnref2, kReturn}, 3},
      {"the import's reference given back by the display", {kRef, kUnref2}, 1},
      {"below zero stays", {kUnref2, kRef}, -1},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    ResourceFrame frame = Import(SoftwareSavedFrame());
    const TransferableResource resource = frame.root_resource.resource;
    for (size_t step = 0; step < test_case.ops.size(); ++step) {
      switch (test_case.ops[step]) {
        case kRef: tracker_.RefResource(resource.id); break;
        case kUnref1: tracker_.UnrefResource(resource.id, 1); break;
        case kUnref2: tracker_.UnrefResource(resource.id, 2); break;
        case kReturn: tracker_.ReturnFrame(frame); break;
      }
      // Checked after each step, so a release that comes too early fails as well as one that is
      // missing.
      const bool should_be_released =
          test_case.released_after >= 0 && static_cast<int>(step) >= test_case.released_after;
      EXPECT_EQ(IsRegistered(resource), !should_be_released) << "step " << step;
    }
  }
}

// The count of an id that was never imported goes to -1 and back to 0, and the entry is kept both
// times. Only an unref that ends at zero erases it, even one of 0 references.
TEST_F(TransferableResourceTrackerTest, UnknownIdsGetEntriesUntilBackAtZero) {
  const ResourceId id = ResourceId::FromUnsafeValue(kFirstId + 9);
  tracker_.UnrefResource(id, 1);
  EXPECT_FALSE(tracker_.is_empty());
  tracker_.RefResource(id);
  EXPECT_FALSE(tracker_.is_empty());
  tracker_.UnrefResource(id, 0);
  EXPECT_TRUE(tracker_.is_empty());
}

// Three pictures are imported: those of passes 1 and 2 and the root's. The third element names
// pass 0, which has no picture, and keeps an empty slot so that the slots still line up with the
// directive.
TEST_F(TransferableResourceTrackerTest, TexturesReleaseWithTheirOwnSyncTokenOnce) {
  ResourceFrame frame =
      Import(TextureSavedFrame(2, {Element(1, 5), Element(2, 5), Element(0, 6)}, false));
  ASSERT_EQ(frame.element_resources.size(), 3u);
  ASSERT_TRUE(frame.element_resources[0]);
  ASSERT_TRUE(frame.element_resources[1]);
  EXPECT_FALSE(frame.element_resources[2]);
  const TransferableResource& element = frame.element_resources[0]->resource;
  EXPECT_FALSE(element.is_software);
  EXPECT_EQ(element.mailbox_holder.texture_target, 0x0DE1u);
  EXPECT_EQ(element.filter, 0x2601u);
  EXPECT_EQ(element.size, gfx::Size(8, 6));
  // The later element of the same id wins.
  ASSERT_EQ(frame.resources_by_element_id.size(), 1u);
  EXPECT_EQ(frame.resources_by_element_id.at(SharedElementResourceId(5)),
            frame.element_resources[1]->resource);

  // With an extra reference on the first element, the return releases just the root and the second
  // element; the unref then releases the third picture.
  tracker_.RefResource(element.id);
  tracker_.ReturnFrame(frame);
  EXPECT_EQ(released_, 2);
  tracker_.UnrefResource(element.id, 1);
  EXPECT_EQ(released_, 3);
  EXPECT_TRUE(tracker_.is_empty());
}

// Nothing is returned here, so destroying the tracker has to release both the element's picture
// and the root's, which makes 2.
TEST_F(TransferableResourceTrackerTest, DestructionReleasesWhatIsStillHeld) {
  {
    TransferableResourceTracker tracker(&bitmaps_);
    std::optional<ResourceFrame> frame =
        tracker.ImportResources(TextureSavedFrame(1, {Element(1)}, false));
    ASSERT_TRUE(frame);
    EXPECT_EQ(released_, 0);
  }
  EXPECT_EQ(released_, 2);
}

// The save is renderer-driven and both elements name pass 0, so there is no copy to wait for and
// it is valid right after the request, without a result being sent.
TEST_F(TransferableResourceTrackerTest, SaveWithoutPicturesImportsAsAnEmptyFrame) {
  auto saved_frame = std::make_unique<SurfaceSavedFrame>(
      SaveDirective(1, {Element(0, 3), Element(0, 4)}, /*renderer_driven=*/true),
      base::DoNothing());
  Queue(surface_, MakeFrame());
  saved_frame->RequestCopyOfOutput(surface_);
  ASSERT_TRUE(saved_frame->IsValid());

  ResourceFrame frame = Import(std::move(saved_frame));
  EXPECT_EQ(frame.element_resources.size(), 2u);
  EXPECT_FALSE(frame.element_resources[0]);
  EXPECT_FALSE(frame.element_resources[1]);
  EXPECT_TRUE(frame.resources_by_element_id.empty());
  tracker_.ReturnFrame(frame);
  EXPECT_TRUE(tracker_.is_empty());
}

// 3001 pictures for 3001 ids still fail, because the tracker hands out an id only while another
// one is free to follow it. This renderer-driven save has no root picture, so the elements alone
// make up the count.
TEST_F(TransferableResourceTrackerTest, MorePicturesThanReservedIdsFailsCleanly) {
  constexpr size_t kElements = 3001;
  Elements elements;
  for (size_t i = 1; i <= kElements; ++i) elements.push_back(Element(i, i));
  std::optional<ResourceFrame> frame = tracker_.ImportResources(
      TextureSavedFrame(kElements, std::move(elements), /*renderer_driven=*/true));
  EXPECT_FALSE(frame);
  // Pictures imported before the failure and the one that got no id are all released, once each.
  EXPECT_EQ(released_, static_cast<int>(kElements));
  EXPECT_TRUE(tracker_.is_empty());

  // The ids are free again.
  ResourceFrame next = Import(SoftwareSavedFrame());
  EXPECT_GE(next.root_resource.resource.id, kReservedResourceIdRangeStart);
}

}  // namespace
}  // namespace loom::test
