/*
 * Follows resources through import, export, removal, return and shutdown, using fake contexts that
 * record which sync tokens they were asked to verify. The fixture gives each import a callback
 * that logs its tag, token, lost flag and the provider's size at that moment, and the tests
 * compare this log with what they expect. A second, typed fixture repeats the context-dependent
 * tests for the GLES2 and the raster provider.
 */
#include "loom/client/client_resource_provider.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "testing/gpu/test_context_provider.h"
#include "testing/gpu/test_gles2_interface.h"
#include "testing/gpu/test_raster_context_provider.h"
#include "testing/gpu/test_raster_interface.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The highest id handed out before numbering starts again at 1.
constexpr uint32_t kLastClientId = 0xFFFFF446;

// Tokens share one namespace and command buffer, so tests tell them apart by the release count
// alone. They start out unverified, which makes an export verify them.
gpu::SyncToken Token(uint64_t release_count) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kGpuIo,
                        gpu::CommandBufferId::FromUnsafeValue(1), release_count);
}

gpu::SyncToken VerifiedToken(uint64_t release_count) {
  gpu::SyncToken token = Token(release_count);
  token.SetVerifyFlush();
  return token;
}

TransferableResource GpuResource(const gpu::SyncToken& sync_token) {
  TransferableResource resource;
  resource.mailbox_holder.sync_token = sync_token;
  return resource;
}

TransferableResource SoftwareResource() {
  TransferableResource resource;
  resource.is_software = true;
  return resource;
}

// The default token carries no data, so such a return leaves the token the resource already had.
ReturnedResource Return(ResourceId id, int count, const gpu::SyncToken& token = {},
                        bool lost = false) {
  return ReturnedResource(id, token, count, lost);
}

// One logged callback run, in the order the callbacks ran.
struct Release {
  int tag;
  gpu::SyncToken sync_token;
  bool lost;
  // Entries the provider held when the callback ran.
  size_t resources_left;
};

class ClientResourceProviderTest : public ::testing::Test {
 public:
  // Shutdown runs the remaining callbacks while the log and the provider they use still exist. It
  // needs a provider, so a test that destroys its own must put a new one in place.
  ~ClientResourceProviderTest() override { provider_->ShutdownAndReleaseAllResources(); }

  // Imports `resource` with a release callback that logs `tag`.
  ResourceId Import(const TransferableResource& resource, int tag) {
    return provider_->ImportResource(resource, ReleaseLogger(tag));
  }

  // The unretained pointer is good because the fixture owns the provider that holds the callback.
  // The callback asks the provider for its size while it runs, which shows whether entries were
  // erased beforehand.
  ClientResourceProvider::ReleaseCallback ReleaseLogger(int tag) {
    return base::BindOnce(
        [](ClientResourceProviderTest* test, int tag, const gpu::SyncToken& sync_token, bool lost) {
          test->releases_.push_back(
              {tag, sync_token, lost, test->provider_->num_resources_for_testing()});
        },
        base::Unretained(this), tag);
  }

  std::vector<int> ReleasedTags() const {
    std::vector<int> tags;
    for (const Release& release : releases_) tags.push_back(release.tag);
    return tags;
  }

  // Exports through the GLES2 fake.
  std::vector<TransferableResource> Export(const std::vector<ResourceId>& ids) {
    std::vector<TransferableResource> list;
    provider_->PrepareSendToParent(ids, &list, context_.get());
    return list;
  }

  template <typename... Returns>
  void ReturnAll(Returns... returns) {
    // The returns go to the provider in one list and one call; tests that need separate deliveries
    // call this repeatedly.
    std::vector<ReturnedResource> list;
    (list.push_back(std::move(returns)), ...);
    provider_->ReceiveReturnsFromParent(std::move(list));
  }

  // Must be declared before gl_, which is initialised from it.
  base::scoped_refptr<TestContextProvider> context_ = base::MakeRefCounted<TestContextProvider>();
  TestGLES2Interface& gl_ = context_->test_gl();
  std::vector<Release> releases_;
  std::unique_ptr<ClientResourceProvider> provider_ = std::make_unique<ClientResourceProvider>();
};

TEST_F(ClientResourceProviderTest, IdsStartAtOneAndWrapBelowTheReservedRange) {
  EXPECT_EQ(Import(SoftwareResource(), 0), ResourceId::FromUnsafeValue(1));
  EXPECT_EQ(Import(SoftwareResource(), 1), ResourceId::FromUnsafeValue(2));
  // Empties the provider, so that id 1 is free again when the numbering wraps.
  provider_->ShutdownAndReleaseAllResources();

  provider_->SetNextIdForTesting(ResourceId::FromUnsafeValue(kLastClientId));
  EXPECT_EQ(Import(SoftwareResource(), 2), ResourceId::FromUnsafeValue(kLastClientId));
  EXPECT_EQ(Import(SoftwareResource(), 3), ResourceId::FromUnsafeValue(1));
}

TEST_F(ClientResourceProviderTest, WrapSkipsIdsStillInUse) {
  const ResourceId first = Import(SoftwareResource(), 0);
  const ResourceId second = Import(SoftwareResource(), 1);
  // Frees id 1 while id 2 stays in use, so the wrap meets both a free and a taken id.
  provider_->RemoveImportedResource(first);

  provider_->SetNextIdForTesting(ResourceId::FromUnsafeValue(kLastClientId));
  Import(SoftwareResource(), 2);
  // After the last id comes 1, which is free. The next import finds 2 taken and gets 3.
  EXPECT_EQ(Import(SoftwareResource(), 3), first);
  const ResourceId after_wrap = Import(SoftwareResource(), 4);
  EXPECT_NE(after_wrap, second);
  EXPECT_EQ(after_wrap, ResourceId::FromUnsafeValue(3));

  provider_->ShutdownAndReleaseAllResources();
  // Tag 0 was released by its removal. Shutdown then goes by ascending id, not by import order: id
  // 1 has tag 3, id 2 tag 1, id 3 tag 4 and the last id tag 2.
  EXPECT_THAT(ReleasedTags(), ElementsAre(0, 3, 1, 4, 2));
}

TEST_F(ClientResourceProviderTest, ExportVerifiesUnverifiedGpuTokensInOneCall) {
  const std::vector<ResourceId> ids = {
      Import(GpuResource(Token(1)), 0),
      Import(SoftwareResource(), 1),
      Import(GpuResource(VerifiedToken(2)), 2),
      Import(GpuResource(Token(3)), 3),
  };
  const std::vector<TransferableResource> list = Export(ids);

  ASSERT_EQ(gl_.sync_tokens().verify_calls().size(), 1u);
  // The software resource and the verified token are left out, and the other two tokens keep the
  // order of the ids.
  EXPECT_THAT(gl_.sync_tokens().verify_calls()[0], ElementsAre(Token(1), Token(3)));
  ASSERT_EQ(list.size(), ids.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].id, ids[i]);
    // The exported copies show the verified state, so verification must have come before the
    // copying. The software resource's token is left unverified.
    EXPECT_EQ(list[i].mailbox_holder.sync_token.verified_flush(), !list[i].is_software);
  }
}

TEST_F(ClientResourceProviderTest, NoVerifyCallForSoftwareOrVerifiedResources) {
  const std::vector<TransferableResource> kCases[] = {
      {SoftwareResource()},
      {GpuResource(VerifiedToken(1))},
      {SoftwareResource(), GpuResource(VerifiedToken(2))},
  };
  // The cases share one context, so the check after the loop covers the calls of all three.
  for (const auto& resources : kCases) {
    std::vector<ResourceId> ids;
    for (const TransferableResource& resource : resources) ids.push_back(Import(resource, 0));
    EXPECT_EQ(Export(ids).size(), ids.size());
  }
  EXPECT_THAT(gl_.sync_tokens().verify_calls(), IsEmpty());
}

TEST_F(ClientResourceProviderTest, IdListedTwiceNeedsTwoReturns) {
  const ResourceId id = Import(GpuResource(Token(1)), 0);
  // The one entry now counts two exports. The first return brings it to 1 and the removed resource
  // stays in use; the second brings it to 0 and releases it.
  EXPECT_EQ(Export({id, id}).size(), 2u);
  provider_->RemoveImportedResource(id);

  ReturnAll(Return(id, 1));
  EXPECT_TRUE(provider_->InUseByConsumer(id));
  EXPECT_THAT(releases_, IsEmpty());

  ReturnAll(Return(id, 1));
  EXPECT_THAT(ReleasedTags(), ElementsAre(0));
}

TEST_F(ClientResourceProviderTest, RemoveBeforeExportReleasesAtOnceWithTheImportToken) {
  const ResourceId id = Import(GpuResource(Token(5)), 0);
  // With no export outstanding the callback runs inside this call, and with no return to bring a
  // newer token it gets the one from the import.
  provider_->RemoveImportedResource(id);
  ASSERT_EQ(releases_.size(), 1u);
  EXPECT_EQ(releases_[0].sync_token, Token(5));
  EXPECT_FALSE(releases_[0].lost);
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
}

TEST_F(ClientResourceProviderTest, RemoveWhileExportedWaitsForTheLastReturn) {
  const struct {
    gpu::SyncToken last_return_token;
    gpu::SyncToken released_with;
  } kCases[] = {
      {Token(9), Token(9)},
      // A token without data leaves the one the resource had.
      {gpu::SyncToken(), Token(1)},
  };
  for (const auto& c : kCases) {
    // The log is shared by the cases, so it is cleared to let the size checks count this case
    // alone.
    releases_.clear();
    const ResourceId id = Import(GpuResource(Token(1)), 0);
    Export({id});
    Export({id});
    provider_->RemoveImportedResource(id);

    // Not the last return, so its token 8 is discarded, but its lost flag is remembered.
    ReturnAll(Return(id, 1, Token(8), /*lost=*/true));
    EXPECT_THAT(releases_, IsEmpty());
    ReturnAll(Return(id, 1, c.last_return_token, /*lost=*/false));
    ASSERT_EQ(releases_.size(), 1u);
    EXPECT_EQ(releases_[0].sync_token, c.released_with);
    // The last return said not lost, which does not undo the first one's report.
    EXPECT_TRUE(releases_[0].lost);
  }
}

TEST_F(ClientResourceProviderTest, ResourceReturnedLostStaysInUseButCanBeSentAgain) {
  const ResourceId id = Import(GpuResource(Token(1)), 0);
  Export({id});
  ReturnAll(Return(id, 1, Token(2), /*lost=*/true));
  // No export is outstanding here; the lost flag alone keeps the answer true. The resource was not
  // removed, so it is not released and can be exported again.
  EXPECT_TRUE(provider_->InUseByConsumer(id));
  EXPECT_EQ(Export({id}).size(), 1u);
  EXPECT_THAT(releases_, IsEmpty());
}

TEST_F(ClientResourceProviderTest, ReturnsReleaseInAscendingIdOnceTheProviderIsConsistent) {
  std::vector<ResourceId> ids;
  for (int tag = 0; tag < 4; ++tag) ids.push_back(Import(GpuResource(Token(1)), tag));
  // Neither exported nor removed, so it is the one entry that should be left while the callbacks
  // run.
  const ResourceId kept = Import(GpuResource(Token(1)), 4);
  Export(ids);
  for (ResourceId id : ids) provider_->RemoveImportedResource(id);

  // Given out of id order on purpose: the provider sorts the list, so the release order must not
  // follow it.
  ReturnAll(Return(ids[2], 1), Return(ids[0], 1), Return(ids[3], 1), Return(ids[1], 1));

  EXPECT_THAT(ReleasedTags(), ElementsAre(0, 1, 2, 3));
  // A size of 1 even for the first callback shows that all four entries were gone before any
  // callback ran.
  for (const Release& release : releases_) EXPECT_EQ(release.resources_left, 1u);
  EXPECT_FALSE(provider_->InUseByConsumer(kept));
}

TEST_F(ClientResourceProviderTest, ReleaseCallbackMayCallBackIntoTheProvider) {
  std::vector<ResourceId> ids = {Import(GpuResource(Token(1)), 0),
                                 Import(GpuResource(Token(1)), 1)};
  // This callback imports a new resource while the provider is still running the releases of the
  // same return list. It logs nothing itself.
  const ResourceId reentrant = provider_->ImportResource(
      GpuResource(Token(1)),
      base::BindOnce([](ClientResourceProviderTest* test, const gpu::SyncToken&,
                        bool) { test->Import(SoftwareResource(), 9); },
                     base::Unretained(this)));
  ids.push_back(reentrant);
  Export(ids);
  for (ResourceId id : ids) provider_->RemoveImportedResource(id);

  ReturnAll(Return(ids[0], 1), Return(ids[1], 1), Return(reentrant, 1));
  // The entry left over is the one imported from inside the callback. Its tag 9 is missing from
  // the log because it has not been released yet.
  EXPECT_THAT(ReleasedTags(), ElementsAre(0, 1));
  EXPECT_EQ(provider_->num_resources_for_testing(), 1u);
}

TEST_F(ClientResourceProviderTest, ReturnOfAnUnknownIdDoesNotStopTheOthers) {
  const ResourceId first = Import(GpuResource(Token(1)), 0);
  const ResourceId gone = Import(GpuResource(Token(1)), 1);
  const ResourceId last = Import(GpuResource(Token(1)), 2);
  // Not exported, so it is released at once, which is why tag 1 comes first in the expected order.
  provider_->RemoveImportedResource(gone);
  Export({first, last});
  provider_->RemoveImportedResource(first);
  provider_->RemoveImportedResource(last);

  // Sorted, the ids are 1, 1, 2, 3 and 1000. The first 1 releases its entry, the second 1 and the
  // 2 fall below the next entry, 3, and are skipped, 3 is released, and 1000 lies past the end of
  // the map.
  ReturnAll(Return(first, 1), Return(first, 1), Return(gone, 1), Return(last, 1),
            Return(ResourceId::FromUnsafeValue(1000), 1));
  EXPECT_THAT(ReleasedTags(), ElementsAre(1, 0, 2));
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
}

// One export is outstanding in each case. A count of 5 settles just that one, 0 and -1 settle
// nothing, and after -1 a single return is still enough, so the negative count did not add an
// export.
TEST_F(ClientResourceProviderTest, ReturnCountsClampToTheExportsOutstanding) {
  const struct {
    std::vector<int> returned_counts;
    bool released;
  } kCases[] = {
      {{5}, true},
      {{0}, false},
      {{-1}, false},
      {{-1, 1}, true},
  };
  for (const auto& c : kCases) {
    releases_.clear();
    const ResourceId id = Import(GpuResource(Token(1)), 0);
    Export({id});
    provider_->RemoveImportedResource(id);
    // Each count is delivered in a call of its own, so the case with two counts spans two merges.
    for (int count : c.returned_counts) ReturnAll(Return(id, count));
    EXPECT_EQ(releases_.size(), c.released ? 1u : 0u)
        << ::testing::PrintToString(c.returned_counts);
    // Settles the export the case left open, so that every case ends with an empty provider.
    if (!c.released) ReturnAll(Return(id, 1));
    EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
  }
}

TEST_F(ClientResourceProviderTest, OverReturnedResourceCanBeSentAndReturnedAgain) {
  const ResourceId id = Import(GpuResource(Token(1)), 0);
  Export({id});
  // Returning 3 for one export must leave the count at 0. Had it gone to -2, the next export would
  // give -1 and the resource would not appear in use.
  ReturnAll(Return(id, 3));
  EXPECT_FALSE(provider_->InUseByConsumer(id));

  Export({id});
  EXPECT_TRUE(provider_->InUseByConsumer(id));
  provider_->RemoveImportedResource(id);
  ReturnAll(Return(id, 1));
  EXPECT_THAT(ReleasedTags(), ElementsAre(0));
}

TEST_F(ClientResourceProviderTest, ReleaseAllExportedResources) {
  const ResourceId idle = Import(GpuResource(Token(1)), 0);
  const ResourceId exported = Import(GpuResource(Token(1)), 1);
  const ResourceId removed = Import(GpuResource(Token(1)), 2);
  const ResourceId removed_lost = Import(GpuResource(Token(1)), 3);
  // The last id is listed twice, so after the single return below it still has one export
  // outstanding and is already marked lost.
  Export({exported, removed, removed_lost, removed_lost});
  ReturnAll(Return(removed_lost, 1, Token(4), /*lost=*/true));
  provider_->RemoveImportedResource(removed);
  provider_->RemoveImportedResource(removed_lost);

  // Drops the exports of three entries. The two removed ones are released, one not lost and one
  // lost from its earlier return, while the exported but unremoved one stays.
  provider_->ReleaseAllExportedResources(/*lose=*/false);
  ASSERT_EQ(releases_.size(), 2u);
  EXPECT_EQ(releases_[0].tag, 2);
  EXPECT_FALSE(releases_[0].lost);
  EXPECT_EQ(releases_[1].tag, 3);
  EXPECT_TRUE(releases_[1].lost);
  EXPECT_FALSE(provider_->InUseByConsumer(exported));
  EXPECT_FALSE(provider_->InUseByConsumer(idle));

  Export({exported});
  // This time the one exported entry becomes lost and so stays in use with no export left. The
  // idle entry had no export, so the flag passes it by.
  provider_->ReleaseAllExportedResources(/*lose=*/true);
  EXPECT_TRUE(provider_->InUseByConsumer(exported));
  EXPECT_FALSE(provider_->InUseByConsumer(idle));
  EXPECT_EQ(provider_->num_resources_for_testing(), 2u);
}

TEST_F(ClientResourceProviderTest, ShutdownReleasesEverythingAsLost) {
  Import(GpuResource(Token(1)), 0);
  const ResourceId exported = Import(GpuResource(Token(2)), 1);
  const ResourceId removed = Import(GpuResource(Token(3)), 2);
  Export({exported, removed});
  // Leaves one entry idle, one exported and one both exported and removed, so that shutdown meets
  // all three states.
  provider_->RemoveImportedResource(removed);

  provider_->ShutdownAndReleaseAllResources();
  ASSERT_EQ(releases_.size(), 3u);
  for (size_t i = 0; i < releases_.size(); ++i) {
    EXPECT_EQ(releases_[i].tag, static_cast<int>(i));
    // Nothing was returned, so each callback gets its import token: tag 0 has token 1, tag 1 token
    // 2 and tag 2 token 3.
    EXPECT_EQ(releases_[i].sync_token, Token(i + 1));
    EXPECT_TRUE(releases_[i].lost);
  }
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
}

TEST_F(ClientResourceProviderTest, DestructionRunsNoReleaseCallback) {
  Import(SoftwareResource(), 0);
  provider_.reset();
  EXPECT_THAT(releases_, IsEmpty());
  // The fixture's destructor calls shutdown through this pointer, so it must not stay null.
  provider_ = std::make_unique<ClientResourceProvider>();
}

// Both kinds of context, each reached through its own command interface.
const FakeSyncTokenStream& SyncTokens(TestContextProvider& context) {
  return context.test_gl().sync_tokens();
}
const FakeSyncTokenStream& SyncTokens(TestRasterContextProvider& context) {
  return context.test_raster().sync_tokens();
}

// A context that reports its destruction.
template <typename Context>
class WatchedContext : public Context {
 public:
  explicit WatchedContext(bool* destroyed) : destroyed_(destroyed) {}

 private:
  // Private, so a test cannot delete the context or put it on the stack; it goes when its last
  // reference is dropped.
  ~WatchedContext() override { *destroyed_ = true; }

  bool* const destroyed_;
};

// Adds an export through a context of the parameter's type. That static type selects the
// PrepareSendToParent overload, even when the pointer is null.
template <typename Context>
class ClientResourceProviderContextTest : public ClientResourceProviderTest {
 protected:
  std::vector<TransferableResource> ExportThrough(Context* context,
                                                  const std::vector<ResourceId>& ids) {
    std::vector<TransferableResource> list;
    provider_->PrepareSendToParent(ids, &list, context);
    return list;
  }
};

using ContextTypes = ::testing::Types<TestContextProvider, TestRasterContextProvider>;
TYPED_TEST_SUITE(ClientResourceProviderContextTest, ContextTypes);

TYPED_TEST(ClientResourceProviderContextTest, VerifiesThroughTheContextsOwnInterface) {
  auto context = base::MakeRefCounted<TypeParam>();
  const std::vector<ResourceId> ids = {this->Import(GpuResource(Token(1)), 0),
                                       this->Import(SoftwareResource(), 1),
                                       this->Import(GpuResource(Token(2)), 2)};
  const std::vector<TransferableResource> list = this->ExportThrough(context.get(), ids);

  ASSERT_EQ(SyncTokens(*context).verify_calls().size(), 1u);
  EXPECT_THAT(SyncTokens(*context).verify_calls()[0], ElementsAre(Token(1), Token(2)));
  ASSERT_EQ(list.size(), ids.size());
  EXPECT_TRUE(list[2].mailbox_holder.sync_token.verified_flush());
  // The export's own reference is gone by now, leaving just the one held by the test.
  EXPECT_TRUE(context->HasOneRef());
}

TYPED_TEST(ClientResourceProviderContextTest, ExportTakesAndDropsAContextReference) {
  // Only the first needs verifying.
  const TransferableResource kResources[] = {GpuResource(Token(1)), GpuResource(VerifiedToken(1)),
                                             SoftwareResource()};
  for (const TransferableResource& resource : kResources) {
    // Nobody else holds a reference, so the export's own is the last one: the context lives
    // through the export and goes with it, whether or not it was asked to verify.
    bool destroyed = false;
    // Created without a reference, so the one the export takes is both the first and the last. The
    // test must not touch the context after the export.
    auto* context = new WatchedContext<TypeParam>(&destroyed);
    const std::vector<TransferableResource> list =
        this->ExportThrough(context, {this->Import(resource, 0)});
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mailbox_holder.sync_token.verified_flush(), !resource.is_software);
  }
}

TYPED_TEST(ClientResourceProviderContextTest, NoContextNeededWhenNothingNeedsVerifying) {
  const std::vector<ResourceId> ids = {this->Import(SoftwareResource(), 0),
                                       this->Import(GpuResource(VerifiedToken(1)), 1)};
  // The null context is bound but not used, because neither a software resource nor a verified
  // token leads to a verify call.
  EXPECT_EQ(this->ExportThrough(nullptr, ids).size(), 2u);
  EXPECT_TRUE(this->provider_->InUseByConsumer(ids[0]));
}

TYPED_TEST(ClientResourceProviderContextTest, NoContextForAnUnverifiedTokenIsRefused) {
  const ResourceId id = this->Import(GpuResource(Token(1)), 0);
  // The expected text is the message of the check in the verify callback. The death test runs the
  // statement in a child process, so this fixture's provider does not see the export.
  EXPECT_DEATH(this->ExportThrough(nullptr, {id}), "without a context");
}

TEST(ClientResourceProviderSyncTokenTest, GenerateSyncTokenHelperGivesAnUnverifiedToken) {
  TestGLES2Interface gl;
  TestRasterInterface raster;
  // The two overloads are held to the same result: a token that has data, is not yet verified and
  // names the fake's command buffer.
  for (const gpu::SyncToken& token : {ClientResourceProvider::GenerateSyncTokenHelper(&gl),
                                      ClientResourceProvider::GenerateSyncTokenHelper(&raster)}) {
    EXPECT_TRUE(token.HasData());
    EXPECT_FALSE(token.verified_flush());
    EXPECT_EQ(token.command_buffer_id(), FakeSyncTokenStream::kCommandBufferId);
  }
}

}  // namespace
}  // namespace loom
