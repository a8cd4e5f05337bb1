/*
 * Checks how lent resources turn into returns, what a default resource holds, and that bitmap ids
 * stay apart from GPU image names. The return test compares each result with the resource it came
 * from.
 */
#include "platform/frame/resources/transferable_resource.h"

#include <gtest/gtest.h>

#include "platform/frame/resources/shared_bitmap.h"

namespace loom {
namespace {

// Different release counts give the resources different sync tokens, so a mixed-up token shows.
TransferableResource MakeResource(uint32_t id, uint64_t release_count) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  resource.mailbox_holder.sync_token =
      gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                     gpu::CommandBufferId::FromUnsafeValue(3), release_count);
  resource.mailbox_holder.sync_token.SetVerifyFlush();
  return resource;
}

TEST(TransferableResourceTest, ReturnResourcesGivesOneReturnPerResourceInOrder) {
  // Ids 4 and 2 are out of numeric order, so a result sorted by id would fail.
  const std::vector<TransferableResource> resources = {MakeResource(4, 10), MakeResource(2, 11)};
  const std::vector<ReturnedResource> returned = TransferableResource::ReturnResources(resources);
  // Asserted, not just expected, because the loop indexes `resources` by the size of `returned`.
  ASSERT_EQ(returned.size(), 2u);
  for (size_t i = 0; i < returned.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(returned[i].id, resources[i].id);
    EXPECT_EQ(returned[i].sync_token, resources[i].mailbox_holder.sync_token);
    EXPECT_EQ(returned[i].count, 1);
    EXPECT_FALSE(returned[i].lost);
    EXPECT_TRUE(returned[i].release_fence.is_null());
  }
  EXPECT_TRUE(TransferableResource::ReturnResources({}).empty());
}

TEST(TransferableResourceTest, Defaults) {
  const TransferableResource resource;
  EXPECT_TRUE(resource.id.is_null());
  EXPECT_EQ(resource.format, RGBA_8888);
  // The literal pins the GL value itself instead of repeating kDefaultFilter.
  EXPECT_EQ(resource.filter, 0x2601u);
  EXPECT_FALSE(resource.mailbox_holder.sync_token.HasData());
  EXPECT_FALSE(resource.hdr_metadata.has_value());
  EXPECT_FALSE(resource.ycbcr_info.has_value());
}

TEST(SharedBitmapTest, GeneratedIdsAreFreshAndNotSharedImages) {
  const SharedBitmapId a = SharedBitmap::GenerateId();
  const SharedBitmapId b = SharedBitmap::GenerateId();
  EXPECT_NE(a, b);
  EXPECT_FALSE(a.IsZero());
  // Tells these ids from the ones GenerateForSharedImage() makes, as both are plain mailboxes.
  EXPECT_FALSE(a.IsSharedImage());
}

}  // namespace
}  // namespace loom
