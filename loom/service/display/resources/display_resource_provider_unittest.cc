/*
 * Tests the bookkeeping that providers share: local ids, send counts, returns, locks, fences and
 * batches. The usual path creates a child with a return callback, imports resources with
 * ReceiveFromChild, and ends their use with a declaration, an unlock or a destruction. Recorders
 * store what comes back call by call, so that both the contents and the number of callbacks can be
 * checked. The callbacks hold unretained pointers to these recorders, so a recorder must outlive
 * the children made with it.
 */
#include "loom/service/display/resources/display_resource_provider.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "testing/display/fake_read_lock_fence.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

ResourceId ProviderId(uint32_t value) { return ResourceId::FromUnsafeValue(value); }

// Namespace and command buffer are fixed, so two tokens are equal exactly when their release
// counts are.
gpu::SyncToken Token(uint64_t release) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kGpuIo,
                        gpu::CommandBufferId::FromUnsafeValue(7), release);
}

// Makes a new mailbox at each call, so two resources with the same client id still differ in
// mailbox. `is_software` stays false, as a GPU provider requires.
TransferableResource GpuResource(uint32_t client_id, uint64_t release = 1) {
  TransferableResource resource;
  resource.id = ProviderId(client_id);
  resource.size = gfx::Size(4, 4);
  resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::GenerateForSharedImage(),
                                               Token(release), /*texture_target=*/0x0DE1);
  return resource;
}

// The null form with the hooks that the GL and Skia forms use for their locks, so that the
// shared rules can be tested without a renderer.
class TestProvider : public DisplayResourceProviderNull {
 public:
  // Takes a read lock that honours read-lock fences, as the GPU forms' locks do.
  void LockForRead(ResourceId id) {
    ChildResource* resource = GetResource(id);
    ++resource->lock_for_read_count;
    // Resources that did not ask for fences skip this, and so can go back as soon as they are
    // unlocked.
    if (resource->transferable.read_lock_fences_enabled) AttachReadLockFence(resource);
  }
  void UnlockForRead(ResourceId id) {
    ChildResource* resource = GetResource(id);
    // The count drops before the release attempt; otherwise the last lock would still seem to be
    // held. `resource` must not be used after that attempt.
    --resource->lock_for_read_count;
    TryReleaseResource(id, resource);
  }
  bool IsMarkedForDeletion(ResourceId id) { return GetResource(id)->marked_for_deletion; }
};

// One record per return callback.
struct Returns {
  // Keeps one entry per call, since many tests check how the returns were grouped.
  void Record(std::vector<ReturnedResource> resources) { calls.push_back(std::move(resources)); }
  DisplayResourceProvider::ReturnCallback Callback() {
    // The pointer is not owned, so this object must stay at its address until its children are
    // gone. Assigning a new Returns to it only clears the records and leaves the callback valid.
    return base::BindRepeating(&Returns::Record, base::Unretained(this));
  }
  // Keeps the order within the callback, which the batch tests rely on. `call` must be an index
  // into `calls`.
  std::vector<ResourceId> Ids(size_t call) const {
    std::vector<ResourceId> ids;
    for (const ReturnedResource& returned : calls[call]) ids.push_back(returned.id);
    return ids;
  }

  std::vector<std::vector<ReturnedResource>> calls;
};

class DisplayResourceProviderTest : public ::testing::Test {
 protected:
  DisplayResourceProviderTest() : provider_(std::make_unique<TestProvider>()) {}
  // The provider goes first, so that its last returns reach recorders that still exist.
  ~DisplayResourceProviderTest() override { provider_.reset(); }

  int CreateChild(Returns& returns) { return provider_->CreateChild(returns.Callback(), {}); }
  // The client's resource must be in the child's map at the moment of the call, so tests that need
  // the id after a return fetch it beforehand.
  ResourceId LocalId(int child, uint32_t client_id) {
    return provider_->GetChildToParentMap(child).at(ProviderId(client_id));
  }

  // Declared before the provider, which returns everything when it goes.
  Returns returns;
  Returns first;
  Returns second;
  std::unique_ptr<TestProvider> provider_;
};

// Client ids 10 and 11 become local ids 2 and 3. The two number spaces are separate, and
// GetChildId takes the local one.
TEST_F(DisplayResourceProviderTest, NumbersChildrenFromOneAndResourcesFromTwo) {
  EXPECT_EQ(CreateChild(returns), 1);
  EXPECT_EQ(CreateChild(returns), 2);
  provider_->ReceiveFromChild(1, {GpuResource(10), GpuResource(11)});
  EXPECT_EQ(LocalId(1, 10), ProviderId(2));
  EXPECT_EQ(LocalId(1, 11), ProviderId(3));
  EXPECT_EQ(provider_->GetChildId(ProviderId(3)), 1);
}

TEST_F(DisplayResourceProviderTest, LocalIdsWrapToTwo) {
  const int child = CreateChild(returns);
  // The first resource takes this id and the second wraps to 2 rather than to 0 or 1, so no
  // resource gets either of those two.
  provider_->SetNextResourceIdForTesting(0xFFFFF446u);
  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11)});
  EXPECT_EQ(LocalId(child, 10), ProviderId(0xFFFFF446u));
  EXPECT_EQ(LocalId(child, 11), ProviderId(2));
}

TEST_F(DisplayResourceProviderTest, WrappedIdsSkipResourcesStillImported) {
  const int child = CreateChild(returns);
  // Ids 2 and 3 stay imported for the whole test; 4 went back before the wrap.
  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11), GpuResource(12)});
  // Leaves 10 and 11 with local ids 2 and 3 and sends 12 back, which frees local id 4.
  provider_->DeclareUsedResourcesFromChild(child, {ProviderId(10), ProviderId(11)});
  provider_->SetNextResourceIdForTesting(0xFFFFF445u);

  // The four imports take 0xFFFFF445, 0xFFFFF446 and then, after the wrap, 4 and 5, because 2 and
  // 3 are still held. Reusing 2 would make two resources answer to one id. With the two older
  // ones, six resources are held.
  provider_->ReceiveFromChild(child,
                              {GpuResource(20), GpuResource(21), GpuResource(22), GpuResource(23)});

  EXPECT_EQ(LocalId(child, 10), ProviderId(2));
  EXPECT_EQ(LocalId(child, 11), ProviderId(3));
  EXPECT_EQ(LocalId(child, 20), ProviderId(0xFFFFF445u));
  EXPECT_EQ(LocalId(child, 21), ProviderId(0xFFFFF446u));
  EXPECT_EQ(LocalId(child, 22), ProviderId(4));
  EXPECT_EQ(LocalId(child, 23), ProviderId(5));
  EXPECT_EQ(provider_->num_resources_for_testing(), 6u);
  EXPECT_EQ(provider_->GetMailbox(ProviderId(2)), provider_->GetMailbox(LocalId(child, 10)));
}

TEST_F(DisplayResourceProviderTest, ResourceSentTwiceGoesBackOnceWithCountTwo) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10, /*release=*/1)});
  // The id is already known, so this raises the count of the resource instead of adding another.
  // One return with count 2 then settles both sends.
  provider_->ReceiveFromChild(child, {GpuResource(10, /*release=*/2)});
  EXPECT_EQ(provider_->num_resources_for_testing(), 1u);

  provider_->DeclareUsedResourcesFromChild(child, {});

  ASSERT_EQ(returns.calls.size(), 1u);
  ASSERT_EQ(returns.calls[0].size(), 1u);
  const ReturnedResource& returned = returns.calls[0][0];
  EXPECT_EQ(returned.id, ProviderId(10));
  EXPECT_EQ(returned.count, 2);
  EXPECT_FALSE(returned.lost);
  // The second copy's token is ignored.
  EXPECT_EQ(returned.sync_token, Token(1));
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
}

TEST_F(DisplayResourceProviderTest, InvalidResourcesBounceBackEachInItsOwnCallback) {
  struct Case {
    const char* name;
    bool is_software;
    bool zero_mailbox;
  };
  const Case cases[] = {
      {"software into a GPU provider", true, false},
      {"zero mailbox", false, true},
  };
  // Each case runs with and without a batch, and the results must be the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool batching : {false, true}) {
      // Clears the records in place; callbacks made earlier still point to this object.
      returns = Returns();
      const int child = CreateChild(returns);
      TransferableResource bad = GpuResource(10, /*release=*/5);
      bad.is_software = c.is_software;
      if (c.zero_mailbox) bad.mailbox_holder.mailbox.SetZero();
      TransferableResource bad_too = bad;
      // A second bad resource after a good one shows that the import goes on past a failure, and
      // that the two bounces are not merged into one call.
      bad_too.id = ProviderId(11);
      {
        std::optional<DisplayResourceProvider::ScopedBatchReturnResources> batch;
        if (batching) batch.emplace(provider_.get(), true);
        provider_->ReceiveFromChild(child, {bad, GpuResource(12), bad_too});
        // Checked while the batch is still open, so the bounces cannot have come from its closing.
        ASSERT_EQ(returns.calls.size(), 2u);
      }
      EXPECT_THAT(returns.Ids(0), ElementsAre(ProviderId(10)));
      EXPECT_THAT(returns.Ids(1), ElementsAre(ProviderId(11)));
      EXPECT_EQ(returns.calls[0][0].count, 1);
      EXPECT_FALSE(returns.calls[0][0].lost);
      // The resource comes back with the token it was sent with, release 5.
      EXPECT_EQ(returns.calls[0][0].sync_token, Token(5));
      // Resource 12, between the two bad ones, was imported as usual.
      EXPECT_EQ(provider_->GetChildToParentMap(child).size(), 1u);
      provider_->DestroyChild(child);
    }
  }
}

TEST_F(DisplayResourceProviderTest, DeclaringEveryResourceReturnsNothing) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11)});
  // With all resources in use no callback is made, not even an empty one.
  provider_->DeclareUsedResourcesFromChild(child, {ProviderId(10), ProviderId(11)});
  EXPECT_THAT(returns.calls, IsEmpty());
  // Leaves out 10, which goes back, while 11 stays.
  provider_->DeclareUsedResourcesFromChild(child, {ProviderId(11)});
  ASSERT_EQ(returns.calls.size(), 1u);
  EXPECT_THAT(returns.Ids(0), ElementsAre(ProviderId(10)));
}

// Ids the child never sent count for nothing, however many of them a declaration holds.
TEST_F(DisplayResourceProviderTest, DeclaredIdsTheChildNeverSentKeepNothing) {
  struct Case {
    const char* name;
    std::vector<uint32_t> used;
    std::vector<uint32_t> returned;
  };
  // The last two rows are the ones that counting ids would get wrong. With three resources held,
  // {10, 98, 99} also has three ids, yet just one matches, so 11 and 12 must go back. {10, 11, 98,
  // 99} has more ids than are held and still leaves 12 unused.
  const Case kCases[] = {
      {"all", {10, 11, 12}, {}},
      {"all and an unknown", {10, 11, 12, 99}, {}},
      {"one short, padded with unknowns", {10, 11, 98, 99}, {12}},
      {"as many ids, two unknown", {10, 98, 99}, {11, 12}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Returns case_returns;
    const int child = CreateChild(case_returns);
    provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11), GpuResource(12)});
    base::flat_set<ResourceId> used;
    for (uint32_t id : c.used) used.insert(ProviderId(id));

    provider_->DeclareUsedResourcesFromChild(child, used);

    std::vector<ResourceId> expected;
    for (uint32_t id : c.returned) expected.push_back(ProviderId(id));
    // No expected returns means no callback at all, so `calls[0]` must not be read in this branch.
    if (expected.empty()) {
      EXPECT_THAT(case_returns.calls, IsEmpty());
    } else {
      ASSERT_EQ(case_returns.calls.size(), 1u);
      EXPECT_THAT(case_returns.Ids(0), UnorderedElementsAreArray(expected));
    }
    // Must come before `case_returns` goes out of scope: the provider outlives this iteration, and
    // the child's callback points to that local.
    provider_->DestroyChild(child);
  }
}

// The version of a child's map changes with the map and only then, and no two children's maps
// share one.
TEST_F(DisplayResourceProviderTest, MapVersionChangesWithTheMapOnly) {
  const int child = CreateChild(returns);
  const int other = CreateChild(returns);
  EXPECT_NE(provider_->GetChildToParentMapVersion(child),
            provider_->GetChildToParentMapVersion(other));
  uint64_t version = provider_->GetChildToParentMapVersion(child);
  // Moves the reference version forward at every call, so each check covers the steps since the
  // previous check and not since the start.
  auto changed = [&] {
    const uint64_t now = provider_->GetChildToParentMapVersion(child);
    const bool result = now != version;
    version = now;
    return result;
  };

  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11)});
  EXPECT_TRUE(changed()) << "resources added";
  // Raises the send counts but leaves the mapping from client ids to local ids as it was, so the
  // version must stay the same.
  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11)});
  provider_->DeclareUsedResourcesFromChild(child, {ProviderId(10), ProviderId(11)});
  EXPECT_FALSE(changed()) << "known resources sent again and all used";
  provider_->ReceiveFromChild(other, {GpuResource(10)});
  EXPECT_FALSE(changed()) << "another child's map";
  provider_->DeclareUsedResourcesFromChild(child, {ProviderId(11)});
  EXPECT_TRUE(changed()) << "a resource returned";
  // Resource 10 went back in the step before, so this send adds a new entry to the map, although
  // the client id is an old one.
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  EXPECT_TRUE(changed()) << "a returned resource sent again";
  EXPECT_NE(version, provider_->GetChildToParentMapVersion(other));
}

// A child sends mostly the same list with every frame, and declares the same resources used;
// what the provider remembers of the last list and declaration must not outlive a change of
// the map. Each sequence runs on a provider that has seen others before it, and every return
// is checked against counting sends: a resource goes back with the number of times it was
// sent since it came.
TEST_F(DisplayResourceProviderTest, ResentListsAndDeclarationsCountAsTheFirstDid) {
  // One action of a sequence: an import of `ids` in the given order, repeats included, or a
  // declaration in which order and repeats do not matter.
  struct Step {
    bool send;  // Else declare `ids` used.
    std::vector<uint32_t> ids;
  };
  auto send = [](std::vector<uint32_t> ids) { return Step{true, std::move(ids)}; };
  auto use = [](std::vector<uint32_t> ids) { return Step{false, std::move(ids)}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // For example, in the case with one returned between equal lists, the declaration {1, 3} sends 2
  // back with count 1. The second list raises 1 and 3 to count 2 and imports 2 anew with count 1,
  // and the destruction of the child returns exactly those counts. With an id twice in a list, 1
  // is sent four times over two lists and must come back with count 4.
  const Case kCases[] = {
      {"the same list", {send({1, 2, 3}), use({1, 2, 3}), send({1, 2, 3}), use({1, 2, 3})}},
      {"reordered", {send({1, 2, 3}), send({3, 2, 1}), use({1, 2, 3}), send({1, 2, 3})}},
      {"grown and shrunk", {send({1, 2}), send({1, 2, 3}), send({1}), send({1, 2, 3})}},
      {"one returned between equal lists",
       {send({1, 2, 3}), use({1, 3}), send({1, 2, 3}), use({1, 2, 3})}},
      {"one returned and another sent in its place",
       {send({1, 2, 3}), use({1, 3}), send({1, 4, 3}), use({1, 4, 3}), send({1, 2, 3})}},
      {"an id twice in a list", {send({1, 1, 2}), send({1, 1, 2}), use({1, 2})}},
      {"the same declaration after the map grew",
       {send({1, 2}), use({1, 2}), send({1, 2, 3}), use({1, 2})}},
      {"the same declaration after a return and a resend",
       {send({1, 2}), use({1, 2}), use({1}), send({1, 2}), use({1, 2}), use({1})}},
      {"everything returned, then the same list", {send({1, 2}), use({}), send({1, 2})}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Returns case_returns;
    const int child = CreateChild(case_returns);
    // A plain model of what the provider must remember: ids enter it when sent and leave it when a
    // declaration omits them.
    std::map<uint32_t, int> sent;  // Times each held resource was sent.
    std::vector<std::pair<uint32_t, int>> expected;
    // Flattens the callbacks of the whole case into pairs of id and count, because grouping and
    // order do not matter to this test.
    auto returned = [&] {
      std::vector<std::pair<uint32_t, int>> all;
      for (const std::vector<ReturnedResource>& call : case_returns.calls) {
        for (const ReturnedResource& resource : call)
          all.emplace_back(resource.id.GetUnsafeValue(), resource.count);
      }
      return all;
    };
    for (const Step& step : c.steps) {
      if (step.send) {
        std::vector<TransferableResource> list;
        for (uint32_t id : step.ids) {
          list.push_back(GpuResource(id));
          // Counts per entry and not per list, so a repeated id in one list adds two.
          ++sent[id];
        }
        provider_->ReceiveFromChild(child, list);
      } else {
        base::flat_set<ResourceId> used;
        for (uint32_t id : step.ids) used.insert(ProviderId(id));
        provider_->DeclareUsedResourcesFromChild(child, used);
        for (auto it = sent.begin(); it != sent.end();) {
          if (used.contains(ProviderId(it->first))) {
            ++it;
            continue;
          }
          // Copied before the erase below invalidates the iterator; erase then gives the next
          // entry to look at.
          expected.emplace_back(*it);
          it = sent.erase(it);
        }
      }
      // Both sides grow over the whole case, so a return that comes too early, too late or twice
      // fails at the step where it happens.
      EXPECT_THAT(returned(), UnorderedElementsAreArray(expected));
      EXPECT_EQ(provider_->GetChildToParentMap(child).size(), sent.size());
    }
    provider_->DestroyChild(child);
    // No resource is locked, so the destruction returns all that the model still holds, each with
    // its full count.
    expected.insert(expected.end(), sent.begin(), sent.end());
    EXPECT_THAT(returned(), UnorderedElementsAreArray(expected));
  }
}

// A callback for an invalid resource may return the child's other resources: the rest of the
// list, though it names them where the last list did, finds them gone and sends them anew.
TEST_F(DisplayResourceProviderTest, ResourcesReturnedFromACallbackDuringAnImportAreSentAnew) {
  int child = 0;
  std::vector<std::pair<uint32_t, int>> returned;
  // The first three arguments are bound when the callback is made. `child` is passed by address
  // because its id is known only after CreateChild returns.
  auto declare_nothing = [](TestProvider* provider, int* child,
                            std::vector<std::pair<uint32_t, int>>* returned,
                            std::vector<ReturnedResource> resources) {
    for (const ReturnedResource& resource : resources)
      returned->emplace_back(resource.id.GetUnsafeValue(), resource.count);
    // Reacts to the bounce of resource 9 alone, so that the returns caused by this declaration do
    // not start another one.
    if (resources.size() == 1 && resources[0].id == ProviderId(9))
      provider->DeclareUsedResourcesFromChild(*child, {});
  };
  child = provider_->CreateChild(
      base::BindRepeating(declare_nothing, provider_.get(), &child, &returned), {});
  TransferableResource invalid = GpuResource(9);
  invalid.mailbox_holder.mailbox.SetZero();
  // Resource 8 stands where the second list has the invalid one, so that 3 has the same position
  // in both lists.
  provider_->ReceiveFromChild(child,
                              {GpuResource(1), GpuResource(2), GpuResource(8), GpuResource(3)});
  // Resources 1 and 2 reach count 2 before the invalid resource bounces. Its callback then returns
  // all four held resources, with 8 and 3 still at count 1. The 3 that follows in the list finds
  // no entry and is imported again, so it alone is left in the map.
  provider_->ReceiveFromChild(child, {GpuResource(1), GpuResource(2), invalid, GpuResource(3)});
  EXPECT_THAT(returned, UnorderedElementsAre(std::pair(9u, 1), std::pair(1u, 2), std::pair(2u, 2),
                                             std::pair(8u, 1), std::pair(3u, 1)));
  EXPECT_EQ(provider_->GetChildToParentMap(child).size(), 1u);
  EXPECT_TRUE(provider_->GetChildToParentMap(child).contains(ProviderId(3)));

  returned.clear();
  provider_->ReceiveFromChild(child, {GpuResource(3)});
  provider_->DeclareUsedResourcesFromChild(child, {});
  // One send from the interrupted list and one from this test step make 2; the sends before the
  // return are not counted again.
  EXPECT_THAT(returned, ElementsAre(std::pair(3u, 2)));
}

TEST_F(DisplayResourceProviderTest, LockedResourceIsKeptUntilItsLastUnlock) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  // Sent a second time, so that the final return can show that the waiting period did not lose the
  // count.
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  const ResourceId id = LocalId(child, 10);
  provider_->LockForRead(id);
  // Two locks, so the first unlock must leave the resource where it is and the second must send it
  // back.
  provider_->LockForRead(id);
  EXPECT_TRUE(provider_->InUse(id));

  provider_->DeclareUsedResourcesFromChild(child, {});
  EXPECT_THAT(returns.calls, IsEmpty());
  // The mark is what lets the last unlock know that the resource has to go.
  EXPECT_TRUE(provider_->IsMarkedForDeletion(id));
  provider_->UnlockForRead(id);
  EXPECT_THAT(returns.calls, IsEmpty());
  provider_->UnlockForRead(id);

  ASSERT_EQ(returns.calls.size(), 1u);
  EXPECT_EQ(returns.calls[0][0].count, 2);
  EXPECT_FALSE(returns.calls[0][0].lost);
}

TEST_F(DisplayResourceProviderTest, ResentMarkedResourceLivesOn) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  const ResourceId id = LocalId(child, 10);
  provider_->LockForRead(id);
  provider_->DeclareUsedResourcesFromChild(child, {});
  // The resource is still held, so the send revives it under the same local id and clears the
  // mark. The unlock that follows then has no reason to return it.
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  EXPECT_FALSE(provider_->IsMarkedForDeletion(id));
  provider_->UnlockForRead(id);
  EXPECT_THAT(returns.calls, IsEmpty());
  EXPECT_EQ(LocalId(child, 10), id);
}

// How a resource leaves with its child destroyed, or with the provider, depending on what
// still reads it.
TEST_F(DisplayResourceProviderTest, DestructionReturnsWhatIsStillReadLostOnlyWhereItMust) {
  // What still reads the resource when the destruction comes: no one, a lock that is open, or a
  // fence that has not passed although the lock is already closed.
  enum class Hold { kNothing, kLock, kUnpassedFence };
  struct Case {
    const char* name;
    Hold hold;
    bool destroy_provider;
    bool returned_at_once;
    bool lost;
  };
  // A child's destruction can wait for a lock, because the provider lives on to see the unlock. A
  // provider's own destruction cannot wait, so a locked resource goes back lost. An unpassed fence
  // is not waited for in either case, which makes the resource lost in both.
  const Case cases[] = {
      {"child, nothing held", Hold::kNothing, false, true, false},
      {"child, locked: back after the unlock", Hold::kLock, false, false, false},
      {"child, fence not passed", Hold::kUnpassedFence, false, true, true},
      {"provider, nothing held", Hold::kNothing, true, true, false},
      {"provider, locked", Hold::kLock, true, true, true},
      {"provider, fence not passed", Hold::kUnpassedFence, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaced before the records are cleared, so that anything the old provider returns on its
    // way out does not count for this case.
    provider_ = std::make_unique<TestProvider>();
    returns = Returns();
    const int child = CreateChild(returns);
    TransferableResource resource = GpuResource(10);
    resource.read_lock_fences_enabled = c.hold == Hold::kUnpassedFence;
    provider_->ReceiveFromChild(child, {resource});
    const ResourceId id = LocalId(child, 10);
    auto fence = base::MakeRefCounted<FakeReadLockFence>();
    // Set before the lock, because the lock is what attaches the current fence to the resource.
    provider_->SetReadLockFence(fence);
    if (c.hold != Hold::kNothing) provider_->LockForRead(id);
    // With the lock closed, the fence is the one thing still holding the resource.
    if (c.hold == Hold::kUnpassedFence) provider_->UnlockForRead(id);

    if (c.destroy_provider)
      provider_.reset();
    else
      provider_->DestroyChild(child);

    ASSERT_EQ(returns.calls.size(), c.returned_at_once ? 1u : 0u);
    if (!c.returned_at_once) {
      // The destroyed child stays in the provider as long as its locked resource does, since its
      // callback is still needed for the return.
      EXPECT_EQ(provider_->num_children_for_testing(), 1u);
      provider_->UnlockForRead(id);
      ASSERT_EQ(returns.calls.size(), 1u);
    }
    EXPECT_EQ(returns.calls[0][0].lost, c.lost);
    EXPECT_EQ(returns.calls[0][0].count, 1);
    if (provider_) {
      // The child is removed once its last resource is back, whether that happened at once or
      // after the unlock.
      EXPECT_EQ(provider_->num_children_for_testing(), 0u);
    }
  }
}

TEST_F(DisplayResourceProviderTest, UnpassedFenceKeepsResourceThroughDeclarationsUntilItPasses) {
  const int child = CreateChild(returns);
  TransferableResource resource = GpuResource(10);
  resource.read_lock_fences_enabled = true;
  provider_->ReceiveFromChild(child, {resource, GpuResource(11)});
  auto fence = base::MakeRefCounted<FakeReadLockFence>();
  provider_->SetReadLockFence(fence);
  const ResourceId id = LocalId(child, 10);
  provider_->LockForRead(id);
  provider_->LockForRead(LocalId(child, 11));
  // Locking the resource with fences enabled marks the fence as used by a reader.
  EXPECT_TRUE(fence->was_set());
  provider_->UnlockForRead(id);
  provider_->UnlockForRead(LocalId(child, 11));

  provider_->DeclareUsedResourcesFromChild(child, {});
  // Resource 11 takes no fence and goes; 10 waits for its fence.
  ASSERT_EQ(returns.calls.size(), 1u);
  EXPECT_THAT(returns.Ids(0), ElementsAre(ProviderId(11)));
  // Its locks are gone, so the fence alone keeps it. A fence is no reason to call it lost while
  // both child and provider live.
  EXPECT_TRUE(provider_->IsMarkedForDeletion(id));

  fence->Pass();
  // With the fence passed, a further declaration sends back the resource that the earlier one had
  // marked.
  provider_->DeclareUsedResourcesFromChild(child, {});
  ASSERT_EQ(returns.calls.size(), 2u);
  EXPECT_THAT(returns.Ids(1), ElementsAre(ProviderId(10)));
  EXPECT_FALSE(returns.calls[1][0].lost);
}

TEST_F(DisplayResourceProviderTest, SharedImageLockReturnsOnResetOrDestructionNotOnMove) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  const ResourceId id = LocalId(child, 10);
  // Kept on the heap so that it can be destroyed in the middle of the test, after its contents
  // have been moved out.
  auto lock =
      std::make_unique<DisplayResourceProvider::ScopedReadLockSharedImage>(provider_.get(), id);
  EXPECT_FALSE(lock->HasReadLockFence());
  // A pipe serves as a source of a real file descriptor: the read end becomes the release fence
  // and the write end is closed.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[1]);
  lock->SetReleaseFence(gfx::GpuFenceHandle(base::ScopedFD(pipe[0])));
  // Marks resource 10 for return, so from here on the release of its lock can be seen as a
  // callback.
  provider_->DeclareUsedResourcesFromChild(child, {});

  DisplayResourceProvider::ScopedReadLockSharedImage moved(std::move(*lock));
  // The object moved from no longer holds the lock. If its destructor unlocked as well, 10 would
  // go back here while `moved` still reads it.
  lock.reset();
  EXPECT_THAT(returns.calls, IsEmpty());
  EXPECT_TRUE(provider_->InUse(id));

  // Assigning over a held lock releases it first.
  provider_->ReceiveFromChild(child, {GpuResource(11)});
  // The right side takes its lock on 11 before the assignment lets go of 10, so both are locked
  // for a moment.
  moved = DisplayResourceProvider::ScopedReadLockSharedImage(provider_.get(), LocalId(child, 11));
  ASSERT_EQ(returns.calls.size(), 1u);
  EXPECT_THAT(returns.Ids(0), ElementsAre(ProviderId(10)));
  // The fence set on the first lock survived the move and goes back with the resource.
  EXPECT_FALSE(returns.calls[0][0].release_fence.is_null());
  EXPECT_FALSE(returns.calls[0][0].lost);
}

TEST_F(DisplayResourceProviderTest, BatchSendsOneSortedCallbackPerChildWhenItCloses) {
  const int child1 = CreateChild(first);
  const int child2 = CreateChild(second);
  // Local ids follow the order of import: child1's 30, 20 and 10 become 2, 3 and 4, and child2's
  // 10 and 11 become 5 and 6.
  provider_->ReceiveFromChild(child1, {GpuResource(30), GpuResource(20), GpuResource(10)});
  provider_->ReceiveFromChild(child2, {GpuResource(10), GpuResource(11)});
  const ResourceId locked = LocalId(child1, 30);
  provider_->LockForRead(locked);
  {
    DisplayResourceProvider::ScopedBatchReturnResources outer(provider_.get(), true);
    {
      // Closing this inner batch must not send anything, because the outer one is still open.
      DisplayResourceProvider::ScopedBatchReturnResources inner(provider_.get(), false);
      provider_->DeclareUsedResourcesFromChild(child1, {});
      provider_->DeclareUsedResourcesFromChild(child2, {ProviderId(11)});
      // Queued a second time by the unlock: it goes back once.
      provider_->UnlockForRead(locked);
    }
    // Allowing access sends queued returns when no batch is open; here it must leave them to the
    // outer batch.
    provider_->SetAllowAccessToGPUThread(true);
    EXPECT_THAT(first.calls, IsEmpty());
    EXPECT_THAT(second.calls, IsEmpty());
  }
  // Ascending local ids: 30 was imported first.
  ASSERT_EQ(first.calls.size(), 1u);
  // Local ids 2, 3 and 4 in ascending order are the client's 30, 20 and 10. Sorting by client id
  // would give the opposite order.
  EXPECT_THAT(first.Ids(0), ElementsAre(ProviderId(30), ProviderId(20), ProviderId(10)));
  ASSERT_EQ(second.calls.size(), 1u);
  EXPECT_THAT(second.Ids(0), ElementsAre(ProviderId(10)));
}

TEST_F(DisplayResourceProviderTest, BatchFlushesOnlyWhileGpuThreadAccessIsAllowed) {
  const int child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10), GpuResource(11)});
  // Returns are held back from here on unless a batch is opened that allows access itself.
  provider_->SetAllowAccessToGPUThread(false);
  {
    // Allows access for its duration: flushes when it closes, then forbids it again.
    DisplayResourceProvider::ScopedBatchReturnResources batch(provider_.get(), true);
    provider_->DeclareUsedResourcesFromChild(child, {ProviderId(11)});
  }
  ASSERT_EQ(returns.calls.size(), 1u);
  {
    // Grants no access, so its closing leaves 11 in the queue.
    DisplayResourceProvider::ScopedBatchReturnResources batch(provider_.get(), false);
    provider_->DeclareUsedResourcesFromChild(child, {});
  }
  EXPECT_EQ(returns.calls.size(), 1u);
  // Sends the queued return by itself, without a new declaration or batch.
  provider_->SetAllowAccessToGPUThread(true);
  ASSERT_EQ(returns.calls.size(), 2u);
  EXPECT_THAT(returns.Ids(1), ElementsAre(ProviderId(11)));
}

TEST_F(DisplayResourceProviderTest, ChildDestroyedInsideBatchGoesWhenItCloses) {
  const int child = CreateChild(returns);
  const int empty_child = CreateChild(returns);
  provider_->ReceiveFromChild(child, {GpuResource(10)});
  {
    DisplayResourceProvider::ScopedBatchReturnResources batch(provider_.get(), true);
    provider_->DestroyChild(child);
    // Holds no resources, yet it too stays until the batch closes, which is why two children are
    // still counted below.
    provider_->DestroyChild(empty_child);
    EXPECT_EQ(provider_->num_children_for_testing(), 2u);
  }
  // The closing makes one callback, for the child with a resource; the empty child is removed
  // without one.
  ASSERT_EQ(returns.calls.size(), 1u);
  EXPECT_FALSE(returns.calls[0][0].lost);
  EXPECT_EQ(provider_->num_children_for_testing(), 0u);
}

// A client may answer a return by destroying its child or making new ones.
TEST_F(DisplayResourceProviderTest, ReturnCallbackMayReachBackIntoTheProvider) {
  int child = 0;
  int calls = 0;
  auto reenter = [](TestProvider* provider, Returns* others, int* child, int* calls,
                    std::vector<ReturnedResource>) {
    ++*calls;
    // Adding 64 children makes the provider's collection of children grow while it is still busy
    // with a return, so the provider must not rely on a child's place in it across a callback.
    for (int i = 0; i < 64; ++i) provider->CreateChild(others->Callback(), {});
    // The second call arrives while the first DestroyChild is still running, so the same child is
    // destroyed again from within its own destruction.
    provider->DestroyChild(*child);
  };
  child = provider_->CreateChild(
      base::BindRepeating(reenter, provider_.get(), &returns, &child, &calls), {});
  TransferableResource invalid = GpuResource(1);
  invalid.mailbox_holder.mailbox.SetZero();
  provider_->ReceiveFromChild(child, {GpuResource(2), invalid, GpuResource(3)});
  // The invalid resource's callback destroyed the child, which returned resource 2 through a
  // second callback; resource 3 had no child left to go to.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
  // Two calls with 64 new children each make 128; the child that started it all is gone.
  EXPECT_EQ(provider_->num_children_for_testing(), 128u);
}

TEST_F(DisplayResourceProviderTest, LookupsOfNoResource) {
  const int child = CreateChild(returns);
  TransferableResource resource = GpuResource(10);
  resource.is_overlay_candidate = true;
  resource.wants_promotion_hint = true;
  provider_->ReceiveFromChild(child, {resource});
  const ResourceId id = LocalId(child, 10);
  EXPECT_EQ(provider_->GetMailbox(id), resource.mailbox_holder.mailbox);
  EXPECT_TRUE(provider_->IsOverlayCandidate(id));
  EXPECT_TRUE(provider_->DoesResourceWantPromotionHint(id));
  // Both the reserved invalid id and an id that was not handed out get neutral answers instead of
  // a failure, unlike lookups made for a lock.
  for (ResourceId none : {kInvalidResourceId, ProviderId(99)}) {
    EXPECT_TRUE(provider_->GetMailbox(none).IsZero());
    EXPECT_FALSE(provider_->IsOverlayCandidate(none));
    EXPECT_FALSE(provider_->DoesResourceWantPromotionHint(none));
  }
}

TEST(DisplayResourceProviderMemoryDumpTest, RegistersOnTheThreadsRunnerAndSkipsUnbackedResources) {
  // Gives this thread a task runner, which must exist before the provider is constructed and
  // registers for memory dumps.
  base::test::TaskEnvironment task_environment;
  auto* manager = base::trace_event::MemoryDumpManager::GetInstance();
  auto provider = std::make_unique<DisplayResourceProviderNull>();
  EXPECT_TRUE(manager->IsDumpProviderRegistered(provider.get(), "cc::ResourceProvider"));
  Returns returns;
  const int child = provider->CreateChild(returns.Callback(), {});
  provider->ReceiveFromChild(child, {GpuResource(10)});

  base::trace_event::ProcessMemoryDump pmd(base::trace_event::MemoryDumpArgs{});
  EXPECT_TRUE(provider->OnMemoryDump(pmd.dump_args(), &pmd));
  // Resource 10 is held but has no shared bitmap, so the dump succeeds and stays empty.
  EXPECT_THAT(pmd.allocator_dumps(), IsEmpty());

  // Kept as a key for the registration lookup after the provider is gone; it must not be
  // dereferenced then.
  const DisplayResourceProvider* raw = provider.get();
  // Done explicitly because `returns` is declared after the provider and would be destroyed before
  // it at the end of the test, while resource 10 still has to go back through its callback.
  provider.reset();
  EXPECT_FALSE(manager->IsDumpProviderRegistered(raw, "cc::ResourceProvider"));
}

}  // namespace
}  // namespace loom
