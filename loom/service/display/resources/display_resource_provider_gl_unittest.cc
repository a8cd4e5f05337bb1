/*
 * Checks the GL provider against a GL interface that records its calls: tests import resources,
 * lock them, declare them unused, and compare the calls made and the resources returned. Import
 * sends a resource through the fixture's child and yields the local id that the locks take. Unuse
 * withdraws the frame's use, and what may go back arrives in `returned_` through the child's
 * callback. Calls pile up over the length of a test, so some tests clear them before the part they
 * measure.
 */
#include "loom/service/display/resources/display_resource_provider_gl.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

// A fence whose passing the test decides.
class TestFence : public ReadLockFence {
 public:
  void Set() override { ++set_count; }
  bool HasPassed() override { return passed; }
  int set_count = 0;
  bool passed = false;

 private:
  ~TestFence() override = default;
};

// Sets up one provider with shared images enabled and one child. The order of the members matters:
// the provider is built from the context and, being declared after it, is destroyed first.
class DisplayResourceProviderGLTest : public testing::Test {
 protected:
  DisplayResourceProviderGLTest()
      : context_(base::MakeRefCounted<TestContextProvider>()),
        provider_(std::make_unique<DisplayResourceProviderGL>(context_.get(), true)) {
    child_ = provider_->CreateChild(
        base::BindRepeating(&DisplayResourceProviderGLTest::Returned, base::Unretained(this)), {});
  }

  TestGLES2Interface& gl() { return context_->test_gl(); }

  void Returned(std::vector<ReturnedResource> resources) {
    for (ReturnedResource& resource : resources) returned_.push_back(std::move(resource));
  }

  // Imports a shared-image resource with a sync token and gives back its local id.
  ResourceId Import(uint32_t id, bool read_lock_fences = false,
                    uint32_t texture_target = GL_TEXTURE_2D, bool verified_token = true) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    resource.mailbox_holder.texture_target = texture_target;
    // The release count equals the client's id, so a test can tell whose token came back: resource
    // 3 carries release count 3.
    resource.mailbox_holder.sync_token = gpu::SyncToken(
        gpu::CommandBufferNamespace::kGpuChannel, gpu::CommandBufferId::FromUnsafeValue(7), id);
    if (verified_token) resource.mailbox_holder.sync_token.SetVerifyFlush();
    resource.filter = GL_LINEAR;
    resource.read_lock_fences_enabled = read_lock_fences;
    provider_->ReceiveFromChild(child_, {resource});
    // The provider picks its own ids, so the local one has to be read from the child's map.
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  // An empty set says the latest frame uses none of the child's resources, so all may go back
  // unless a lock or fence holds them.
  void Unuse() { provider_->DeclareUsedResourcesFromChild(child_, {}); }

  // Declared first: the provider returns resources to it when it goes.
  std::vector<ReturnedResource> returned_;
  base::scoped_refptr<TestContextProvider> context_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
};

// Follows one resource from import to return: repeated waits cost one GL wait, and a lock that
// outlasts the frame's use delays the return.
TEST_F(DisplayResourceProviderGLTest, WaitsOnTheSyncTokenOnceAndReturnsANewOne) {
  const ResourceId id = Import(1);
  provider_->WaitSyncToken(id);
  provider_->WaitSyncToken(id);
  provider_->WaitSyncToken(ResourceId::FromUnsafeValue(999));
  EXPECT_EQ(gl().CallsNamed("WaitSyncTokenTALVENOR").size(), 1u);
  {
    DisplayResourceProviderGL::ScopedReadLockGL lock(provider_.get(), id);
    EXPECT_NE(lock.texture_id(), 0u);
    EXPECT_EQ(lock.target(), static_cast<uint32_t>(GL_TEXTURE_2D));
    // The resource is only marked here, as the lock still counts; the unlock at the end of the
    // scope returns it.
    Unuse();
    EXPECT_TRUE(returned_.empty());
  }
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_FALSE(returned_[0].lost);
  // The display's context used it: the client waits on a fresh, verified token of that context.
  EXPECT_EQ(gl().CallsNamed("GenUnverifiedSyncTokenTALVENOR").size(), 1u);
  EXPECT_EQ(gl().CallsNamed("VerifySyncTokensTALVENOR").size(), 1u);
  EXPECT_TRUE(returned_[0].sync_token.HasData());
  EXPECT_EQ(gl().CallsNamed("DeleteTextures").size(), 1u);
}

TEST_F(DisplayResourceProviderGLTest, AFirstLockWithoutAWaitStillWaitsOnTheClientsToken) {
  const ResourceId id = Import(1);
  { DisplayResourceProviderGL::ScopedReadLockGL lock(provider_.get(), id); }
  // The order is the point: the wait has to come before the texture is made, because local use
  // replaces the client's token.
  const std::vector<std::string> names = gl().CallNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "WaitSyncTokenTALVENOR");
  EXPECT_EQ(names[1], "CreateAndTexStorage2DSharedImageTALVENOR");
}

// Without a lock there is no texture and no local use, so the client's own token, release count 1
// and already verified, comes back, and neither a new token nor a delete is needed.
TEST_F(DisplayResourceProviderGLTest, AnUnusedResourceGoesBackWithTheClientsToken) {
  Import(1);
  Unuse();
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].sync_token.release_count(), 1u);
  EXPECT_TRUE(gl().CallsNamed("GenUnverifiedSyncTokenTALVENOR").empty());
  EXPECT_TRUE(gl().CallsNamed("DeleteTextures").empty());
}

TEST_F(DisplayResourceProviderGLTest, SharedImageAccessSwitchesFromOverlayToReadOnce) {
  const ResourceId id = Import(1);
  provider_->WaitSyncToken(id);
  {
    // Overlay access begins first, the first read switches it, and the second only counts.
    // Destruction runs in reverse order, so the overlay lock goes last and its unlock makes the
    // closing end call.
    DisplayResourceProviderGL::ScopedOverlayLockGL overlay(provider_.get(), id);
    DisplayResourceProviderGL::ScopedReadLockGL read(provider_.get(), id);
    DisplayResourceProviderGL::ScopedReadLockGL read_again(provider_.get(), id);
  }
  std::vector<std::string> access;
  for (const Call& call : gl().calls()) {
    // Begin calls carry the mode as a second argument, which is appended to the name; end calls
    // have only the texture.
    if (call.name.find("SharedImageAccess") == std::string::npos) continue;
    access.push_back(call.name + (call.args.size() > 1 ? std::to_string(int(call.args[1])) : ""));
  }
  const std::string begin = "BeginSharedImageAccessDirectTALVENOR";
  const std::string end = "EndSharedImageAccessDirectTALVENOR";
  EXPECT_EQ(access, (std::vector<std::string>{begin + std::to_string(0x8AF8), end,
                                              begin + std::to_string(0x8AF6), end}));
}

// Read mode is never left for overlay mode while locks remain, and access ends with the last
// lock, whichever kind it is.
TEST_F(DisplayResourceProviderGLTest, SharedImageAccessBegunForReadingEndsWithTheLastLock) {
  const ResourceId id = Import(1);
  provider_->WaitSyncToken(id);
  auto read = std::make_unique<DisplayResourceProviderGL::ScopedReadLockGL>(provider_.get(), id);
  // Joins the read access already begun, so no second begin call is expected.
  auto overlay =
      std::make_unique<DisplayResourceProviderGL::ScopedOverlayLockGL>(provider_.get(), id);
  const std::string begin = "BeginSharedImageAccessDirectTALVENOR";
  const std::string end = "EndSharedImageAccessDirectTALVENOR";
  ASSERT_EQ(gl().CallsNamed(begin).size(), 1u);
  EXPECT_EQ(gl().CallsNamed(begin)[0].args[1], double(0x8AF6));
  // Two locks are held, so dropping the read lock leaves one, and access goes on in read mode.
  read.reset();
  EXPECT_TRUE(gl().CallsNamed(end).empty());
  overlay.reset();
  EXPECT_EQ(gl().CallsNamed(begin).size(), 1u);
  EXPECT_EQ(gl().CallsNamed(end).size(), 1u);
}

// One return of two resources the display used and one it never touched: one token is made
// for both used ones, and one verification covers it and the untouched one's unverified token.
TEST_F(DisplayResourceProviderGLTest, OneReturnMakesOneTokenAndVerifiesEveryTokenAtOnce) {
  const ResourceId used[] = {Import(1), Import(2)};
  Import(3, false, GL_TEXTURE_2D, /*verified_token=*/false);
  for (ResourceId id : used) {
    provider_->WaitSyncToken(id);
    // The lock ends with each pass, but the resource stays, because the frame's use has not been
    // withdrawn yet.
    DisplayResourceProviderGL::ScopedReadLockGL lock(provider_.get(), id);
  }
  Unuse();
  ASSERT_EQ(returned_.size(), 3u);
  EXPECT_EQ(gl().CallsNamed("GenUnverifiedSyncTokenTALVENOR").size(), 1u);
  ASSERT_EQ(gl().CallsNamed("VerifySyncTokensTALVENOR").size(), 1u);
  // Keyed by the client's id, so that the checks do not depend on the order of the return.
  std::map<uint32_t, gpu::SyncToken> tokens;
  for (const ReturnedResource& resource : returned_)
    tokens[resource.id.GetUnsafeValue()] = resource.sync_token;
  EXPECT_TRUE(tokens[1].HasData());
  EXPECT_EQ(tokens[1], tokens[2]);
  EXPECT_TRUE(tokens[1].verified_flush());
  // The untouched one keeps the client's token, now verified.
  EXPECT_EQ(tokens[3].release_count(), 3u);
  EXPECT_TRUE(tokens[3].verified_flush());
}

TEST_F(DisplayResourceProviderGLTest, SamplerBindsOnItsUnitAndTheReturnRestoresTheFilter) {
  const ResourceId id = Import(1);
  provider_->WaitSyncToken(id);
  {
    DisplayResourceProviderGL::ScopedSamplerGL sampler(provider_.get(), id, GL_TEXTURE2,
                                                       GL_NEAREST);
    EXPECT_EQ(sampler.target(), static_cast<uint32_t>(GL_TEXTURE_2D));
    const double texture = sampler.texture_id();
    std::vector<Call> binding;
    for (const Call& call : gl().calls()) {
      if (call.name == "ActiveTexture" || call.name == "BindTexture" ||
          call.name == "TexParameteri") {
        binding.push_back(call);
      }
    }
    EXPECT_EQ(binding, (std::vector<Call>{
                           {"ActiveTexture", {GL_TEXTURE2}},
                           {"BindTexture", {GL_TEXTURE_2D, texture}},
                           {"TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
                           {"TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
                           {"ActiveTexture", {GL_TEXTURE0}},
                       }));
    // Drops the sampler's own filter calls, so that those found below come from the return alone.
    gl().ClearCalls();
  }
  Unuse();
  const std::vector<Call> reset = gl().CallsNamed("TexParameteri");
  // Sampling left GL_NEAREST while the client had GL_LINEAR; the difference makes the return set
  // both filters again.
  ASSERT_EQ(reset.size(), 2u);
  EXPECT_EQ(reset[0].args[2], GL_LINEAR);
}

// The target comes from the client; one the display cannot sample would pick a shader that does
// not compile on GLES, and an external image is read as 2-D where the context cannot view it as
// external.
TEST_F(DisplayResourceProviderGLTest, TargetsAClientNamesAreBoundAsTheDisplayCanSampleThem) {
  constexpr uint32_t kRectangle = 0x84F5;
  const struct {
    uint32_t named;
    bool external_views;
    uint32_t bound;
  } cases[] = {{GL_TEXTURE_2D, true, GL_TEXTURE_2D},
               {GL_TEXTURE_EXTERNAL_OES, true, GL_TEXTURE_EXTERNAL_OES},
               {GL_TEXTURE_EXTERNAL_OES, false, GL_TEXTURE_2D},
               {kRectangle, true, GL_TEXTURE_2D},
               {0x1234, true, GL_TEXTURE_2D}};
  // Each case needs a fresh id: a known one sent again is only counted, and would keep the target
  // of its first import.
  uint32_t next_id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.named << (c.external_views ? " with" : " without")
                                    << " external views");
    // Set before the target is asked for, since it is worked out from the capabilities on each
    // call rather than stored.
    context_->test_capabilities().egl_image_external = c.external_views;
    const ResourceId id = Import(next_id++, false, c.named);
    provider_->WaitSyncToken(id);
    EXPECT_EQ(provider_->GetResourceTextureTarget(id), c.bound);
    EXPECT_EQ(DisplayResourceProviderGL::ScopedReadLockGL(provider_.get(), id).target(), c.bound);
    // Leaves only this case's bindings to check; earlier resources stay imported, so no return
    // adds a bind.
    gl().ClearCalls();
    {
      DisplayResourceProviderGL::ScopedSamplerGL sampler(provider_.get(), id, GL_NEAREST);
      EXPECT_EQ(sampler.target(), c.bound);
    }
    for (const Call& call : gl().CallsNamed("BindTexture")) EXPECT_EQ(call.args[0], c.bound);
  }
}

TEST_F(DisplayResourceProviderGLTest, AResourceWithAReadLockFenceWaitsForIt) {
  auto fence = base::MakeRefCounted<TestFence>();
  provider_->SetReadLockFence(fence);
  const ResourceId fenced = Import(1, /*read_lock_fences=*/true);
  const ResourceId plain = Import(2);
  provider_->WaitSyncToken(fenced);
  provider_->WaitSyncToken(plain);
  {
    DisplayResourceProviderGL::ScopedReadLockGL lock_fenced(provider_.get(), fenced);
    DisplayResourceProviderGL::ScopedReadLockGL lock_plain(provider_.get(), plain);
  }
  EXPECT_EQ(fence->set_count, 1);
  // Neither resource is locked any more; the fenced one stays because its fence has not passed.
  Unuse();
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].id, ResourceId::FromUnsafeValue(2));
  fence->passed = true;
  // The provider is not told when a fence passes, so a second declaration is needed to make it
  // look again.
  Unuse();
  ASSERT_EQ(returned_.size(), 2u);
  EXPECT_EQ(returned_[1].id, ResourceId::FromUnsafeValue(1));
}

TEST_F(DisplayResourceProviderGLTest, ALockOnAnUnknownIdHoldsNoTexture) {
  {
    DisplayResourceProviderGL::ScopedSamplerGL lock(provider_.get(),
                                                    ResourceId::FromUnsafeValue(42), GL_LINEAR);
    EXPECT_EQ(lock.texture_id(), 0u);
    EXPECT_EQ(lock.target(), static_cast<uint32_t>(GL_TEXTURE_2D));
  }
  // Lock, bind and unlock each return before reaching GL when the id is unknown.
  EXPECT_TRUE(gl().calls().empty());
}

// Swap completion hands every overlay lock of a frame its release fence, also one that could
// not be taken.
TEST_F(DisplayResourceProviderGLTest, AnOverlayLockOnAnUnknownIdIgnoresFences) {
  {
    DisplayResourceProviderGL::ScopedOverlayLockGL lock(provider_.get(),
                                                        ResourceId::FromUnsafeValue(42));
    EXPECT_EQ(lock.texture_id(), 0u);
    EXPECT_FALSE(lock.HasReadLockFence());
    lock.SetReleaseFence(gfx::GpuFenceHandle());
  }
  EXPECT_TRUE(gl().calls().empty());
}

TEST_F(DisplayResourceProviderGLTest, SynchronousFenceFinishesOnlyAfterASet) {
  auto fence = base::MakeRefCounted<DisplayResourceProviderGL::SynchronousFence>(&gl());
  // A new fence counts as already synchronized, so there is no finish until Set has been called.
  EXPECT_TRUE(fence->HasPassed());
  EXPECT_TRUE(gl().CallsNamed("Finish").empty());
  fence->Set();
  EXPECT_TRUE(fence->HasPassed());
  EXPECT_TRUE(fence->HasPassed());
  EXPECT_EQ(gl().CallsNamed("Finish").size(), 1u);
}

TEST_F(DisplayResourceProviderGLTest, ShutdownReturnsEveryResourceAndDeletesItsTexture) {
  const ResourceId id = Import(1);
  provider_->WaitSyncToken(id);
  { DisplayResourceProviderGL::ScopedReadLockGL lock(provider_.get(), id); }
  // The resource was never declared unused; shutdown alone sends it back. The fixture's context
  // outlives the provider, so the calls can still be read.
  provider_.reset();
  ASSERT_EQ(returned_.size(), 1u);
  // One delete only: the return step deletes the texture and erases the record, which leaves the
  // destructor's own loop nothing to delete.
  EXPECT_EQ(gl().CallsNamed("DeleteTextures").size(), 1u);
  EXPECT_EQ(gl().CallsNamed("Finish").size(), 1u);
}

}  // namespace
}  // namespace loom
