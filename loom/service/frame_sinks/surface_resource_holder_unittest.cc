/*
 * Drives a holder through sends, references and releases, and checks what its client is handed
 * back: when a resource returns, with which count and with which sync token. Because the holder
 * calls its client even with nothing to return, the tests judge by the returned resources, and
 * count calls only where the empty report is the point.
 */
#include "loom/service/frame_sinks/surface_resource_holder.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/surface_resource_holder_client.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/sync_token.h"

namespace loom {
namespace {

// Gathers the resources of every call into one list, so returned_ covers the whole test so far,
// while calls_ also counts calls that brought nothing.
class RecordingHolderClient : public SurfaceResourceHolderClient {
 public:
  void ReturnResources(std::vector<ReturnedResource> resources) override {
    ++calls_;
    for (ReturnedResource& resource : resources) returned_.push_back(std::move(resource));
  }

  int calls_ = 0;
  std::vector<ReturnedResource> returned_;
};

TransferableResource Resource(uint32_t id) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  return resource;
}

// The default token is empty, which leaves a token the holder has stored as it was.
ReturnedResource Release(uint32_t id, int count, gpu::SyncToken sync_token = gpu::SyncToken()) {
  return ReturnedResource(ResourceId::FromUnsafeValue(id), sync_token, count, false);
}

gpu::SyncToken Token(uint64_t release) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kGpuIo,
                        gpu::CommandBufferId::FromUnsafeValue(1), release);
}

class SurfaceResourceHolderTest : public testing::Test {
 protected:
  void Unref(ReturnedResource resource) {
    std::vector<ReturnedResource> list;
    list.push_back(std::move(resource));
    holder_.UnrefResources(std::move(list));
  }

  // Declared before the holder, which keeps a pointer to it, so it is built first and destroyed
  // last.
  RecordingHolderClient client_;
  SurfaceResourceHolder holder_{&client_};
};

TEST_F(SurfaceResourceHolderTest, SentTwiceReferencedOnceReturnsCountTwoAfterThreeReleases) {
  holder_.ReceiveFromChild({Resource(7)});
  holder_.ReceiveFromChild({Resource(7)});
  holder_.RefResources({Resource(7)});

  // Two sends and one reference make three holders, so these two releases leave one and nothing
  // may come back yet.
  Unref(Release(7, 1));
  Unref(Release(7, 1));
  EXPECT_TRUE(client_.returned_.empty());
  Unref(Release(7, 1));
  ASSERT_EQ(client_.returned_.size(), 1u);
  EXPECT_EQ(client_.returned_[0].id, ResourceId::FromUnsafeValue(7));
  // The count is that of the sends, not of the three releases.
  EXPECT_EQ(client_.returned_[0].count, 2);
}

TEST_F(SurfaceResourceHolderTest, EmptySyncTokenKeepsTheStoredOne) {
  holder_.ReceiveFromChild({Resource(3)});
  holder_.ReceiveFromChild({Resource(3)});
  Unref(Release(3, 1, Token(42)));
  // This release takes the last holder but has no token, so the return must carry the one from the
  // release before.
  Unref(Release(3, 1));
  ASSERT_EQ(client_.returned_.size(), 1u);
  EXPECT_EQ(client_.returned_[0].sync_token, Token(42));
}

TEST_F(SurfaceResourceHolderTest, ReservedAndUnknownIdsAreIgnoredOthersStillReturn) {
  holder_.ReceiveFromChild({Resource(1)});
  std::vector<ReturnedResource> list;
  // The start of the range is itself reserved, which tests the boundary of the comparison; 99 was
  // never sent.
  list.push_back(Release(kReservedResourceIdRangeStart.GetUnsafeValue(), 1));
  list.push_back(Release(99, 1));
  list.push_back(Release(1, 1));
  holder_.UnrefResources(std::move(list));
  ASSERT_EQ(client_.returned_.size(), 1u);
  EXPECT_EQ(client_.returned_[0].id, ResourceId::FromUnsafeValue(1));
}

TEST_F(SurfaceResourceHolderTest, RefOfUnknownIdChangesNothingAndEmptyReturnsStillReported) {
  holder_.RefResources({Resource(5)});
  Unref(Release(5, 1));
  // The reference made no entry, so the release finds none, yet the client is still called once,
  // with an empty list.
  EXPECT_EQ(client_.calls_, 1);
  EXPECT_TRUE(client_.returned_.empty());
}

TEST_F(SurfaceResourceHolderTest, ResetForgetsWithoutReturning) {
  holder_.ReceiveFromChild({Resource(2)});
  holder_.Reset();
  // Without the Reset this release would take the only holder and return the resource.
  Unref(Release(2, 1));
  EXPECT_TRUE(client_.returned_.empty());
}

}  // namespace
}  // namespace loom
