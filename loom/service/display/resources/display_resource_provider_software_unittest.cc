/*
 * Tests the software provider against real shared memory registered with a fake bitmap manager.
 * Register creates a region and hands the manager a read-only mapping, Import sends a resource
 * naming that mailbox through the test's one child, and a ScopedReadLockSkImage then fetches the
 * bitmap and makes the image. Resources that come back land in returns_, one entry per callback,
 * so a test can tell what was returned and when. Register may also come after Import, because the
 * bitmap is looked up at the lock and not at the import.
 */
#include "loom/service/display/resources/display_resource_provider_software.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/skia/sk_pixmap.h"
#include "testing/display/fake_shared_bitmap_manager.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

ResourceId SoftwareId(uint32_t value) { return ResourceId::FromUnsafeValue(value); }

// Opens up the state of a resource that locks and declarations change. The id must be that of a
// resource still imported, since both methods dereference what GetResource gives them.
class TestSoftwareProvider : public DisplayResourceProviderSoftware {
 public:
  using DisplayResourceProviderSoftware::DisplayResourceProviderSoftware;

  bool HasBitmap(ResourceId id) { return GetResource(id)->shared_bitmap != nullptr; }
  bool IsMarkedForDeletion(ResourceId id) { return GetResource(id)->marked_for_deletion; }
};

class DisplayResourceProviderSoftwareTest : public ::testing::Test {
 protected:
  // `manager_` is declared before `provider_`, so it exists when its address is passed here and
  // outlives the provider, as the provider's constructor demands.
  DisplayResourceProviderSoftwareTest()
      : provider_(std::make_unique<TestSoftwareProvider>(&manager_)) {
    child_ = provider_->CreateChild(
        base::BindRepeating(&DisplayResourceProviderSoftwareTest::Record, base::Unretained(this)),
        {});
  }
  // Destroying the provider can still call Record, so it goes while `returns_` and the rest of the
  // fixture are alive. This is also what makes the unretained `this` in the callback valid.
  ~DisplayResourceProviderSoftwareTest() override { provider_.reset(); }

  // Keeps the callbacks apart instead of merging their resources, so that tests can check how many
  // calls were made.
  void Record(std::vector<ReturnedResource> returned) { returns_.push_back(std::move(returned)); }

  // Registers `bytes` of shared memory under a new mailbox.
  gpu::Mailbox Register(size_t bytes) {
    const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
    Register(mailbox, bytes);
    return mailbox;
  }
  // Returns void because the ASSERT macros need it. A failed assertion leaves this function but
  // does not stop the test that called it.
  void Register(const gpu::Mailbox& mailbox, size_t bytes) {
    base::MappedReadOnlyRegion shm = base::ReadOnlySharedMemoryRegion::Create(bytes);
    ASSERT_TRUE(shm.IsValid());
    // The manager gets a read-only mapping of its own, while the writable one is kept below to
    // play the client that draws into the same memory.
    ASSERT_TRUE(manager_.ChildAllocatedSharedBitmap(shm.region.Map(), mailbox));
    // Read before the next line moves the mapping away. Entries of `guids_` and `client_mappings_`
    // share an index, in order of registration.
    guids_.push_back(shm.mapping.guid());
    client_mappings_.push_back(std::move(shm.mapping));
  }

  // Imports a software resource; the local id, or none when it was refused.
  std::optional<ResourceId> Import(uint32_t client_id, const gfx::Size& size, ResourceFormat format,
                                   const gpu::Mailbox& mailbox) {
    TransferableResource resource;
    resource.id = SoftwareId(client_id);
    // Without this flag the provider refuses the resource, as GpuResourcesAreRefused shows.
    resource.is_software = true;
    resource.size = size;
    resource.format = format;
    resource.mailbox_holder.mailbox = mailbox;
    provider_->ReceiveFromChild(child_, {resource});
    const auto& map = provider_->GetChildToParentMap(child_);
    // A refused resource has no entry in the child's map, which is how the refusal is detected.
    auto it = map.find(SoftwareId(client_id));
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  FakeSharedBitmapManager manager_;
  std::vector<base::UnguessableToken> guids_;
  std::vector<base::WritableSharedMemoryMapping> client_mappings_;
  std::vector<std::vector<ReturnedResource>> returns_;
  std::unique_ptr<TestSoftwareProvider> provider_;
  int child_ = 0;
};

// 64 x 64 resources over memory sized for their own format: only 32-bit formats are drawn,
// since the image reads 4 bytes per pixel.
TEST_F(DisplayResourceProviderSoftwareTest, OnlyThirtyTwoBitResourcesAreImported) {
  struct Case {
    ResourceFormat format;
    size_t bytes;
    bool imported;
  };
  // The sizes are 64 * 64 = 4096 pixels times the bytes per pixel: 4096 for one byte, 8192 for
  // two, 16384 for four and 32768 for eight. Since each region fits its own format, a refusal can
  // come from the format alone.
  const Case cases[] = {
      {RGB_565, 8192, false},   {RGBA_4444, 8192, false}, {ALPHA_8, 4096, false},
      {RGBA_F16, 32768, false}, {RGBA_8888, 16384, true}, {BGRA_8888, 16384, true},
  };
  uint32_t client_id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Drops what the previous case returned, so that the count of one below belongs to this case.
    returns_.clear();
    const std::optional<ResourceId> id =
        Import(client_id, gfx::Size(64, 64), c.format, Register(c.bytes));
    ASSERT_EQ(id.has_value(), c.imported);
    if (c.imported) {
      DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *id,
                                                                  kPremul_SkAlphaType);
      EXPECT_TRUE(provider_->HasBitmap(*id));
      EXPECT_THAT(returns_, IsEmpty());
    } else {
      // Back at once, on its own, not lost: nothing will read its memory.
      ASSERT_EQ(returns_.size(), 1u);
      EXPECT_THAT(returns_[0].size(), 1u);
      EXPECT_EQ(returns_[0][0].id, SoftwareId(client_id));
      EXPECT_FALSE(returns_[0][0].lost);
    }
    ++client_id;
  }
}

// The region has 16383 bytes where the image would read 16384. The import still succeeds, because
// the size is checked when the lock asks the manager for the bitmap; the lock then holds the
// resource without an image.
TEST_F(DisplayResourceProviderSoftwareTest, RegionTooSmallForItsSizeIsNotRead) {
  const std::optional<ResourceId> id =
      Import(1, gfx::Size(64, 64), RGBA_8888, Register(64 * 64 * 4 - 1));
  ASSERT_TRUE(id);
  DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *id,
                                                              kPremul_SkAlphaType);
  EXPECT_FALSE(provider_->HasBitmap(*id));
  EXPECT_EQ(lock.sk_image(), nullptr);
}

TEST_F(DisplayResourceProviderSoftwareTest, ImageShowsTheClientsPixelsAndIsMadeOnce) {
  const std::optional<ResourceId> id = Import(1, gfx::Size(2, 1), RGBA_8888, Register(8));
  ASSERT_TRUE(id);
  // Written after the import and before the first lock. The image reads this same memory, so no
  // upload step is needed.
  uint32_t* pixels = static_cast<uint32_t*>(client_mappings_.back().memory());
  pixels[0] = 0xFF112233;
  pixels[1] = 0x80402010;

  DisplayResourceProviderSoftware::ScopedReadLockSkImage first(provider_.get(), *id,
                                                               kUnpremul_SkAlphaType);
  ASSERT_NE(first.sk_image(), nullptr);
  EXPECT_EQ(first.sk_image()->colorType(), kBGRA_8888_SkColorType);
  EXPECT_EQ(first.sk_image()->alphaType(), kUnpremul_SkAlphaType);
  SkPixmap pixmap;
  ASSERT_TRUE(first.sk_image()->peekPixels(&pixmap));
  // Two pixels of 4 bytes make a row of 8 bytes, which fills the region exactly.
  EXPECT_EQ(pixmap.rowBytes(), 8u);
  // The second pixel comes back bit for bit, with no premultiplication or channel swap on the way.
  EXPECT_EQ(*static_cast<const uint32_t*>(pixmap.addr(1, 0)), 0x80402010u);

  // Another alpha type gets the cached image.
  DisplayResourceProviderSoftware::ScopedReadLockSkImage second(provider_.get(), *id,
                                                                kPremul_SkAlphaType);
  // The same pointer proves that the second lock found the cached image before its own alpha type
  // was looked at.
  EXPECT_EQ(second.sk_image(), first.sk_image());
}

TEST_F(DisplayResourceProviderSoftwareTest, ReturnDropsTheCachedImageButNotTheLocksOwn) {
  const std::optional<ResourceId> id = Import(1, gfx::Size(2, 2), RGBA_8888, Register(16));
  ASSERT_TRUE(id);
  auto lock = std::make_unique<DisplayResourceProviderSoftware::ScopedReadLockSkImage>(
      provider_.get(), *id, kPremul_SkAlphaType);
  const SkImage* image = lock->sk_image();
  ASSERT_NE(image, nullptr);
  // An empty declaration makes the resource unused. The lock keeps it from going back, but its
  // cache entry is erased all the same.
  provider_->DeclareUsedResourcesFromChild(child_, {});
  EXPECT_THAT(returns_, IsEmpty());
  // The cache entry went with the declaration: the next lock makes a new image.
  DisplayResourceProviderSoftware::ScopedReadLockSkImage again(provider_.get(), *id,
                                                               kPremul_SkAlphaType);
  EXPECT_NE(again.sk_image(), nullptr);
  // Comparing addresses is sound because `lock` still holds the first image, so its memory cannot
  // have been reused for the second.
  EXPECT_NE(again.sk_image(), image);
  EXPECT_EQ(lock->sk_image(), image);
  EXPECT_EQ(image->width(), 2);
}

TEST_F(DisplayResourceProviderSoftwareTest, BitmapRegisteredLateIsFoundByTheNextLock) {
  const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
  const std::optional<ResourceId> id = Import(1, gfx::Size(2, 2), RGBA_8888, mailbox);
  ASSERT_TRUE(id);
  {
    // This lock finds no bitmap and caches no image. It closes before the registration, so the
    // next lock starts from a resource that merely had a failed lookup.
    DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *id,
                                                                kPremul_SkAlphaType);
    EXPECT_FALSE(provider_->HasBitmap(*id));
  }
  Register(mailbox, 16);
  DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *id,
                                                              kPremul_SkAlphaType);
  EXPECT_TRUE(provider_->HasBitmap(*id));
}

TEST_F(DisplayResourceProviderSoftwareTest, ResourceDeclaredUnusedWhileLockedGoesWithTheLock) {
  const std::optional<ResourceId> id = Import(1, gfx::Size(2, 2), RGBA_8888, Register(16));
  ASSERT_TRUE(id);
  {
    DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *id,
                                                                kPremul_SkAlphaType);
    // The resource is marked instead of returned; the unlock at the end of this scope is what
    // sends it back.
    provider_->DeclareUsedResourcesFromChild(child_, {});
    EXPECT_THAT(returns_, IsEmpty());
    EXPECT_TRUE(provider_->IsMarkedForDeletion(*id));
  }
  ASSERT_EQ(returns_.size(), 1u);
  EXPECT_EQ(returns_[0][0].id, SoftwareId(1));
  EXPECT_FALSE(returns_[0][0].lost);
  // Import sets no sync token, so none comes back with the resource.
  EXPECT_FALSE(returns_[0][0].sync_token.HasData());
}

// `is_software` stays false here, and a resource with a nonzero mailbox still bounces at once
// without being stored.
TEST_F(DisplayResourceProviderSoftwareTest, GpuResourcesAreRefused) {
  TransferableResource resource;
  resource.id = SoftwareId(1);
  resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  provider_->ReceiveFromChild(child_, {resource});
  ASSERT_EQ(returns_.size(), 1u);
  EXPECT_EQ(provider_->num_resources_for_testing(), 0u);
}

TEST_F(DisplayResourceProviderSoftwareTest, MemoryDumpOwnsTheSharedMemory) {
  // Each resource needs 3 * 2 * 4 = 24 bytes. This one is registered first, so its GUID is
  // `guids_[0]`.
  const std::optional<ResourceId> locked = Import(1, gfx::Size(3, 2), RGBA_8888, Register(24));
  const std::optional<ResourceId> unlocked = Import(2, gfx::Size(3, 2), RGBA_8888, Register(24));
  ASSERT_TRUE(locked && unlocked);
  {
    // One lock is enough to fetch the bitmap, which stays with the resource after the unlock and
    // so can be dumped.
    DisplayResourceProviderSoftware::ScopedReadLockSkImage lock(provider_.get(), *locked,
                                                                kPremul_SkAlphaType);
  }

  base::trace_event::ProcessMemoryDump pmd(base::trace_event::MemoryDumpArgs{});
  ASSERT_TRUE(provider_->OnMemoryDump(pmd.dump_args(), &pmd));

  // The resource without a fetched bitmap is not dumped; the shared memory has a global dump.
  const base::trace_event::MemoryAllocatorDump* dump = nullptr;
  for (const auto& [name, candidate] : pmd.allocator_dumps()) {
    if (name.starts_with("cc/resource_memory/")) {
      // Fails on a second match, which shows that the resource never locked has no dump of its
      // own.
      EXPECT_EQ(dump, nullptr) << name;
      dump = candidate.get();
    }
  }
  ASSERT_NE(dump, nullptr);
  const auto* size = dump->FindEntry(base::trace_event::MemoryAllocatorDump::kNameSize);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value, 24u);
  const auto edge = pmd.allocator_dumps_edges().find(dump->guid());
  ASSERT_NE(edge, pmd.allocator_dumps_edges().end());
  // The edge must lead to the dump named after the shared memory's own GUID, so that the memory is
  // attributed through one shared entry.
  EXPECT_EQ(edge->second.target,
            base::trace_event::ProcessMemoryDump::GetSharedMemoryDumpGuid(guids_[0]));
  EXPECT_EQ(edge->second.importance, 1);
}

}  // namespace
}  // namespace loom
