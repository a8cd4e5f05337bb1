/*
 * Checks the Skia provider against a fake client that records the image contexts it makes and
 * releases. The fixture imports resources through one child, draws frames by locking and unlocking
 * them, and collects each return callback as one entry in returns_, so a test can tell how many
 * callbacks came as well as what they held. An import gives the client's id a provider-side id;
 * locks take the provider's id, while declarations and returns use the client's. Two tests
 * exercise ImageContext alone.
 */
#include "loom/service/display/resources/display_resource_provider_skia.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/gpu/shared_image_trace_utils.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/fake_external_use_client.h"
#include "testing/display/fake_read_lock_fence.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

ResourceId Id(uint32_t value) { return ResourceId::FromUnsafeValue(value); }

// Tokens differ only in their release number, so a test can tell which one a resource carries.
gpu::SyncToken ClientToken(uint64_t release) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kGpuChannel,
                        gpu::CommandBufferId::FromUnsafeValue(3), release);
}

// The token's release number equals the client id, so resource 4 comes in with ClientToken(4), and
// a test can see whether it goes back unchanged.
TransferableResource SkiaResource(uint32_t client_id) {
  TransferableResource resource;
  resource.id = Id(client_id);
  resource.size = gfx::Size(8, 2);
  resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::GenerateForSharedImage(),
                                               ClientToken(client_id), /*texture_target=*/0x0DE1);
  return resource;
}

// Opens a resource's inner state to the tests; the ids are the provider's, not the client's.
class TestSkiaProvider : public DisplayResourceProviderSkia {
 public:
  using State = ChildResource::SynchronizationState;

  State StateOf(ResourceId id) { return GetResource(id)->synchronization_state; }
  bool IsMarkedForDeletion(ResourceId id) { return GetResource(id)->marked_for_deletion; }
  int OverlayLocks(ResourceId id) { return GetResource(id)->lock_for_overlay_count; }
  bool HasImageContext(ResourceId id) { return GetResource(id)->image_context != nullptr; }
};

using State = TestSkiaProvider::State;

class DisplayResourceProviderSkiaTest : public ::testing::Test {
 protected:
  DisplayResourceProviderSkiaTest()
      : provider_(std::make_unique<TestSkiaProvider>()),
        lock_set_(std::make_unique<DisplayResourceProviderSkia::LockSetForExternalUse>(
            provider_.get(), &client_)) {
    child_ = provider_->CreateChild(
        base::BindRepeating(&DisplayResourceProviderSkiaTest::Record, base::Unretained(this)), {});
  }
  ~DisplayResourceProviderSkiaTest() override {
    // The lock set points to the provider and goes first. Destroying the provider can return
    // resources, which calls Record and the client, so it happens while the fixture is whole.
    lock_set_.reset();
    provider_.reset();
  }

  void Record(std::vector<ReturnedResource> returned) { returns_.push_back(std::move(returned)); }
  ResourceId Import(uint32_t client_id) { return Import(SkiaResource(client_id)); }
  ResourceId Import(const TransferableResource& resource) {
    provider_->ReceiveFromChild(child_, {resource});
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }
  ExternalUseClient::ImageContext* Lock(ResourceId id) {
    return lock_set_->LockResource(id, /*maybe_concurrent_reads=*/true, /*is_video_plane=*/false,
                                   std::nullopt, /*raw_draw_if_possible=*/false);
  }
  // Draws one frame of `ids` and unlocks them with `frame_token`.
  void DrawFrame(const std::vector<ResourceId>& ids, const gpu::SyncToken& frame_token) {
    for (ResourceId id : ids) Lock(id);
    lock_set_->UnlockResources(frame_token);
  }

  FakeExternalUseClient client_;
  std::vector<std::vector<ReturnedResource>> returns_;
  std::unique_ptr<TestSkiaProvider> provider_;
  std::unique_ptr<DisplayResourceProviderSkia::LockSetForExternalUse> lock_set_;
  int child_ = 0;
};

TEST_F(DisplayResourceProviderSkiaTest, LockingTwiceInAFrameMakesOneContext) {
  const ResourceId id = Import(10);
  ExternalUseClient::ImageContext* first = Lock(id);
  // The second lock differs in three options, yet must get the first context; the one recorded
  // creation still has maybe_concurrent_reads true.
  ExternalUseClient::ImageContext* second = lock_set_->LockResource(
      id, /*maybe_concurrent_reads=*/false, /*is_video_plane=*/true, std::nullopt,
      /*raw_draw_if_possible=*/true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  ASSERT_EQ(client_.create_calls().size(), 1u);
  EXPECT_EQ(client_.create_calls()[0].mailbox, provider_->GetMailbox(id));
  EXPECT_TRUE(client_.create_calls()[0].maybe_concurrent_reads);
  EXPECT_EQ(first->size(), gfx::Size(8, 2));
  EXPECT_TRUE(provider_->InUse(id));

  lock_set_->UnlockResources(gpu::SyncToken());
  EXPECT_FALSE(provider_->InUse(id));
  // The context stays with the resource across frames.
  EXPECT_EQ(Lock(id), first);
  EXPECT_EQ(client_.create_calls().size(), 1u);
}

TEST_F(DisplayResourceProviderSkiaTest, NewContextTakesTheColourSpaceTheLockAsks) {
  using gfx::ColorSpace;
  // A YUV space is turned into full-range RGB with the same primaries and transfer, so limited
  // BT.709 YUV must match bt709_full_rgb, and limited sRGB must match plain sRGB.
  const ColorSpace bt709_limited_yuv = ColorSpace::CreateREC709();
  const ColorSpace bt709_full_rgb(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709);
  const ColorSpace srgb_limited(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kSRGB,
                                ColorSpace::MatrixID::kRGB, ColorSpace::RangeID::kLimited);
  // Each row gives the resource's colour space and the lock's options; a null expected means that
  // the context must have none.
  struct Case {
    const char* name;
    ColorSpace resource;
    bool is_video_plane;
    std::optional<ColorSpace> override_color_space;
    sk_sp<SkColorSpace> expected;
  } cases[] = {
      {"resource's own", ColorSpace::CreateSRGB(), false, std::nullopt, SkColorSpace::MakeSRGB()},
      {"full-range RGB form of YUV", bt709_limited_yuv, false, std::nullopt,
       bt709_full_rgb.ToSkColorSpace()},
      {"full-range form of limited RGB", srgb_limited, false, std::nullopt,
       SkColorSpace::MakeSRGB()},
      {"video plane", ColorSpace::CreateSRGB(), true, std::nullopt, nullptr},
      {"video plane with override", ColorSpace::CreateSRGB(), true,
       ColorSpace::CreateSRGBLinear(), nullptr},
      {"override as given", ColorSpace::CreateSRGB(), false, ColorSpace::CreateSRGBLinear(),
       ColorSpace::CreateSRGBLinear().ToSkColorSpace()},
      {"invalid", ColorSpace(), false, std::nullopt, nullptr},
      {"no parametric form", ColorSpace::CreateHDR10(), false, std::nullopt, nullptr},
  };
  uint32_t client_id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh resource per row, because a context keeps the colour space of its first lock. Ids
    // run from 10 to 17 for the eight rows.
    TransferableResource resource = SkiaResource(client_id++);
    resource.color_space = c.resource;
    const ResourceId id = Import(resource);
    ExternalUseClient::ImageContext* context =
        lock_set_->LockResource(id, false, c.is_video_plane, c.override_color_space, false);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->color_space() == nullptr, c.expected == nullptr);
    EXPECT_TRUE(SkColorSpace::Equals(context->color_space().get(), c.expected.get()));
  }
  lock_set_->UnlockResources(gpu::SyncToken());
}

TEST_F(DisplayResourceProviderSkiaTest, LaterLocksKeepTheFirstColourSpace) {
  TransferableResource resource = SkiaResource(10);
  resource.color_space = gfx::ColorSpace::CreateSRGB();
  const ResourceId id = Import(resource);
  ExternalUseClient::ImageContext* first = Lock(id);
  lock_set_->UnlockResources(gpu::SyncToken());
  // On a new context these options would give no colour space, as a video plane ignores the
  // override. The existing context keeps the resource's sRGB.
  ExternalUseClient::ImageContext* second = lock_set_->LockResource(
      id, false, /*is_video_plane=*/true, gfx::ColorSpace::CreateSRGBLinear(), false);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(second->color_space()->isSRGB());
  lock_set_->UnlockResources(gpu::SyncToken());
}

// Pins the values that a new context has before anything sets them, then checks that alpha type,
// origin and clear colour can be changed.
TEST(ImageContextTest, StartsPremultipliedTopLeftWithoutAnImage) {
  ExternalUseClient::ImageContext context(SkiaResource(1).mailbox_holder, gfx::Size(4, 4),
                                          RGBA_8888, std::nullopt, SkColorSpace::MakeSRGB());
  EXPECT_TRUE(context.color_space()->isSRGB());
  EXPECT_EQ(context.alpha_type(), kPremul_SkAlphaType);
  EXPECT_EQ(context.origin(), kTopLeft_GrSurfaceOrigin);
  EXPECT_FALSE(context.image());
  EXPECT_FALSE(context.backend_format().isValid());
  EXPECT_FALSE(context.clear_color());
  EXPECT_EQ(context.paint_op_buffer(), nullptr);

  context.set_alpha_type(kOpaque_SkAlphaType);
  context.set_origin(kBottomLeft_GrSurfaceOrigin);
  context.set_clear_color(SkColor4f::FromColor(SK_ColorRED));
  EXPECT_EQ(context.alpha_type(), kOpaque_SkAlphaType);
  EXPECT_EQ(context.origin(), kBottomLeft_GrSurfaceOrigin);
  EXPECT_EQ(context.clear_color(), SkColor4f::FromColor(SK_ColorRED));
}

TEST(ImageContextTest, SetImageReplacesImageAndFormat) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(2, 2));
  sk_sp<SkImage> first = SkImage::MakeFromBitmap(bitmap);
  sk_sp<SkImage> second = SkImage::MakeFromBitmap(bitmap);
  const GrBackendFormat rgba = GrBackendFormat::MakeGL(/*GL_RGBA8=*/0x8058, /*GL_TEXTURE_2D=*/0x0DE1);
  const GrBackendFormat bgra = GrBackendFormat::MakeGL(/*GL_BGRA8=*/0x93A1, /*GL_TEXTURE_2D=*/0x0DE1);
  {
    // The inner scope ends the context before the last check, which needs second to have no owner
    // but the local pointer.
    ExternalUseClient::ImageContext context(SkiaResource(1).mailbox_holder, gfx::Size(2, 2),
                                            RGBA_8888, std::nullopt, nullptr);
    EXPECT_FALSE(context.color_space());
    context.SetImage(first, rgba);
    EXPECT_EQ(context.image(), first);
    EXPECT_EQ(context.backend_format(), rgba);
    context.SetImage(second, bgra);
    EXPECT_EQ(context.image(), second);
    EXPECT_EQ(context.backend_format(), bgra);
    // Each image starts with one reference, the local pointer. SetImage adds one, and replacing
    // first takes it back to one, while second now has two.
    EXPECT_TRUE(first->unique()) << "the replaced image is let go";
    EXPECT_FALSE(second->unique());
  }
  EXPECT_TRUE(second->unique()) << "the context lets its image go";
}

TEST_F(DisplayResourceProviderSkiaTest, UnlockTakesTheFramesToken) {
  const ResourceId id = Import(10);
  // The imported token, ClientToken(10), still needs a wait. An empty frame token leaves nothing
  // to wait for, and ClientToken(99) brings the wait back.
  EXPECT_EQ(provider_->StateOf(id), State::kNeedsWait);
  DrawFrame({id}, gpu::SyncToken());
  EXPECT_EQ(provider_->StateOf(id), State::kSynchronized);
  DrawFrame({id}, ClientToken(99));
  EXPECT_EQ(provider_->StateOf(id), State::kNeedsWait);
}

TEST_F(DisplayResourceProviderSkiaTest, ReturnReleasesEveryContextInOneCall) {
  const ResourceId a = Import(1);
  const ResourceId b = Import(2);
  const ResourceId c = Import(3);
  // Never locked, so this resource has no image context and must keep its own token.
  Import(4);
  DrawFrame({a, b, c}, ClientToken(50));

  provider_->DeclareUsedResourcesFromChild(child_, {});

  // One entry of 3: a single release call that took the three contexts together.
  EXPECT_THAT(client_.release_calls(), ElementsAre(3u));
  ASSERT_EQ(returns_.size(), 1u);
  ASSERT_EQ(returns_[0].size(), 4u);
  for (const ReturnedResource& returned : returns_[0]) {
    // Chosen by id, so the check doesn't depend on the order of the returns. Resources 1 to 3
    // carry the release token in place of the frame's ClientToken(50).
    const gpu::SyncToken expected =
        returned.id == Id(4) ? ClientToken(4) : client_.last_release_token();
    EXPECT_EQ(returned.sync_token, expected) << returned.id.GetUnsafeValue();
    EXPECT_FALSE(returned.lost);
  }
}

TEST_F(DisplayResourceProviderSkiaTest, ForbiddenGpuAccessDefersResourcesWithContexts) {
  const ResourceId drawn = Import(1);
  Import(2);
  DrawFrame({drawn}, ClientToken(50));
  provider_->SetAllowAccessToGPUThread(false);

  provider_->DeclareUsedResourcesFromChild(child_, {});
  // The undrawn resource goes; the drawn one is neither returned nor marked.
  ASSERT_EQ(returns_.size(), 1u);
  EXPECT_EQ(returns_[0][0].id, Id(2));
  EXPECT_FALSE(provider_->IsMarkedForDeletion(drawn));
  EXPECT_THAT(client_.release_calls(), IsEmpty());

  // No batch scope is open, so allowing access flushes at once; the resource goes back in a second
  // callback with the token of its context's release.
  provider_->SetAllowAccessToGPUThread(true);
  ASSERT_EQ(returns_.size(), 2u);
  EXPECT_EQ(returns_[1][0].id, Id(1));
  EXPECT_EQ(returns_[1][0].sync_token, client_.last_release_token());
}

TEST_F(DisplayResourceProviderSkiaTest, ChildDestroyedWhileAccessIsForbiddenWaitsForTheFlush) {
  const ResourceId id = Import(1);
  DrawFrame({id}, ClientToken(50));
  provider_->SetAllowAccessToGPUThread(false);
  {
    // The display's draw scope allows access and forbids it again when it closes.
    DisplayResourceProvider::ScopedBatchReturnResources batch(provider_.get(), true);
  }
  // Closing the scope restored the forbidden state, so the drawn resource can't go back yet. The
  // child must stay registered, as the later flush looks it up by id.
  provider_->DestroyChild(child_);
  EXPECT_THAT(returns_, IsEmpty());
  EXPECT_EQ(provider_->num_children_for_testing(), 1u);
  provider_->SetAllowAccessToGPUThread(true);
  ASSERT_EQ(returns_.size(), 1u);
  EXPECT_EQ(provider_->num_children_for_testing(), 0u);
}

TEST_F(DisplayResourceProviderSkiaTest, LockAttachesTheFrameFenceWhenTheResourceAsks) {
  TransferableResource resource = SkiaResource(1);
  resource.read_lock_fences_enabled = true;
  provider_->ReceiveFromChild(child_, {resource});
  const ResourceId id = provider_->GetChildToParentMap(child_).at(Id(1));
  auto fence = base::MakeRefCounted<FakeReadLockFence>();
  // Must be set before the frame, since locking attaches the provider's fence.
  provider_->SetReadLockFence(fence);
  DrawFrame({id}, ClientToken(50));
  EXPECT_TRUE(fence->was_set());

  // The frame is unlocked, yet the resource stays because its fence has not passed.
  provider_->DeclareUsedResourcesFromChild(child_, {});
  EXPECT_THAT(returns_, IsEmpty());
  fence->Pass();
  // Declaring again makes the provider retry the return, now with the fence passed.
  provider_->DeclareUsedResourcesFromChild(child_, {});
  ASSERT_EQ(returns_.size(), 1u);
}

TEST_F(DisplayResourceProviderSkiaTest, ExclusiveSharedImageLockHandsTheContextBack) {
  const ResourceId plain = Import(1);
  {
    // Never drawn, so the constructor takes the overlay lock and returns early without a release
    // call.
    DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage lock(provider_.get(), plain);
    EXPECT_EQ(provider_->OverlayLocks(plain), 1);
    EXPECT_THAT(client_.release_calls(), IsEmpty());
  }
  EXPECT_EQ(provider_->OverlayLocks(plain), 0);

  const ResourceId drawn = Import(2);
  // The empty token leaves the resource synchronized, so the kNeedsWait below can only come from
  // the token of the context's release.
  DrawFrame({drawn}, gpu::SyncToken());
  DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage lock(provider_.get(), drawn);
  EXPECT_FALSE(provider_->HasImageContext(drawn));
  EXPECT_THAT(client_.release_calls(), ElementsAre(1u));
  EXPECT_EQ(provider_->StateOf(drawn), State::kNeedsWait);

  // Resource 1 is declared as still used, so only the drawn one is unused, and the overlay lock
  // holds it.
  provider_->DeclareUsedResourcesFromChild(child_, {Id(1)});
  EXPECT_THAT(returns_, IsEmpty());
  // The move passes on the single count. Had it dropped the lock, the unused resource would have
  // been returned here.
  DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage moved(std::move(lock));
  EXPECT_THAT(returns_, IsEmpty());
}

TEST_F(DisplayResourceProviderSkiaTest, MemoryDumpCountsResourcesWithContexts) {
  const ResourceId drawn = Import(1);
  Import(2);
  // With no pixels, it shows that a resource whose context exists still gets a dump, but without a
  // size entry.
  TransferableResource empty = SkiaResource(3);
  empty.size = gfx::Size();
  provider_->ReceiveFromChild(child_, {empty});
  const ResourceId empty_id = provider_->GetChildToParentMap(child_).at(Id(3));
  // Resource 2 is left out and stays without a context, so two resources times two dumps gives the
  // 4 expected below.
  DrawFrame({drawn, empty_id}, gpu::SyncToken());

  base::trace_event::ProcessMemoryDump pmd(base::trace_event::MemoryDumpArgs{});
  ASSERT_TRUE(provider_->OnMemoryDump(pmd.dump_args(), &pmd));

  // One dump per resource with a context, and the shared image's global dump of each; the
  // resource without a context has none.
  ASSERT_EQ(pmd.allocator_dumps().size(), 4u);
  const std::string prefix = "cc/resource_memory/provider_";
  const base::trace_event::MemoryAllocatorDump* dump = nullptr;
  const base::trace_event::MemoryAllocatorDump* empty_dump = nullptr;
  // The middle of each name is not known to the test, so only prefix and suffix are matched.
  for (const auto& [name, candidate] : pmd.allocator_dumps()) {
    if (name.starts_with(prefix) &&
        name.ends_with(base::StringPrintf("/resource_%u", drawn.GetUnsafeValue())))
      dump = candidate.get();
    if (name.starts_with(prefix) &&
        name.ends_with(base::StringPrintf("/resource_%u", empty_id.GetUnsafeValue())))
      empty_dump = candidate.get();
  }
  ASSERT_NE(dump, nullptr);
  ASSERT_NE(empty_dump, nullptr);
  // 8 x 2 RGBA pixels.
  const auto* size = dump->FindEntry(base::trace_event::MemoryAllocatorDump::kNameSize);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value, 64u);
  EXPECT_EQ(empty_dump->FindEntry(base::trace_event::MemoryAllocatorDump::kNameSize), nullptr);
  // The edge ties the provider's dump to the shared image's global dump, which tells the trace
  // that both describe the same memory.
  const auto edge = pmd.allocator_dumps_edges().find(dump->guid());
  ASSERT_NE(edge, pmd.allocator_dumps_edges().end());
  EXPECT_EQ(edge->second.target, gpu::GetSharedImageGUIDForTracing(provider_->GetMailbox(drawn)));
  EXPECT_EQ(edge->second.importance, 1);
}

}  // namespace
}  // namespace loom
