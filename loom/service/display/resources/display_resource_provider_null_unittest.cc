/*
 * Checks that a resource received several times goes back in one callback with the number of times
 * it was received, and that the provider then holds nothing.
 */
#include "loom/service/display/resources/display_resource_provider_null.h"

#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"

namespace loom {
namespace {

using ::testing::UnorderedElementsAre;

TransferableResource Resource(uint32_t id) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  return resource;
}

TEST(DisplayResourceProviderNullTest, ReturnsEveryResourceOfADeclarationAtOnce) {
  // Declared before the provider, so it outlives any callback made while the provider is
  // destroyed.
  std::vector<std::vector<ReturnedResource>> calls;
  auto record = [](std::vector<std::vector<ReturnedResource>>* calls,
                   std::vector<ReturnedResource> returned) {
    calls->push_back(std::move(returned));
  };
  DisplayResourceProviderNull provider;
  const int child = provider.CreateChild(base::BindRepeating(record, &calls), {});
  provider.ReceiveFromChild(child, {Resource(1), Resource(2), Resource(3)});
  provider.ReceiveFromChild(child, {Resource(2), Resource(3)});
  provider.ReceiveFromChild(child, {Resource(3)});

  // An empty declaration leaves all three resources unused.
  provider.DeclareUsedResourcesFromChild(child, {});

  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::pair<uint32_t, int>> counts;
  for (const ReturnedResource& returned : calls[0]) {
    EXPECT_FALSE(returned.lost);
    counts.emplace_back(returned.id.GetUnsafeValue(), returned.count);
  }
  // Resource 1 came in one list, 2 in two and 3 in three, so the counts are 1, 2 and 3; the order
  // of the returns is left open.
  EXPECT_THAT(counts, UnorderedElementsAre(std::pair(1u, 1), std::pair(2u, 2), std::pair(3u, 3)));
  EXPECT_EQ(provider.num_resources_for_testing(), 0u);
}

}  // namespace
}  // namespace loom
