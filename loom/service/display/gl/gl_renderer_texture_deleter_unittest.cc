/*
 * Checks when, where and with which sync token the deleter destroys shared images. A fake context
 * records the destroy calls, and the test's main thread plays the impl thread, so posted releases
 * wait until the task environment is run. The cases cover a release from another thread, the
 * deleter going first, releases out of order and a callback dropped without being run.
 */
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"

#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

// Tokens made here differ in the release number alone, so comparing them tells which release
// reached a destroy.
gpu::SyncToken Token(uint64_t release) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kGpuIo,
                        gpu::CommandBufferId::FromUnsafeValue(3), release);
}

// Records every destroy, with the thread it came on.
class RecordingSharedImageInterface : public gpu::SharedImageInterface {
 public:
  struct Destroy {
    gpu::SyncToken sync_token;
    gpu::Mailbox mailbox;
    std::thread::id thread;
  };

  // The tests make their mailboxes themselves; the creation overrides just return a fresh one.
  gpu::Mailbox CreateSharedImage(ResourceFormat, const gfx::Size&, const gfx::ColorSpace&,
                                 GrSurfaceOrigin, SkAlphaType, uint32_t,
                                 gpu::SurfaceHandle) override {
    return gpu::Mailbox::GenerateForSharedImage();
  }
  gpu::Mailbox CreateSharedImage(gfx::GpuMemoryBuffer*, gfx::BufferPlane, const gfx::ColorSpace&,
                                 GrSurfaceOrigin, SkAlphaType, uint32_t) override {
    return gpu::Mailbox::GenerateForSharedImage();
  }
  gpu::SyncToken GenerateUnverifiedSyncToken() override { return gpu::SyncToken(); }
  void DestroySharedImage(const gpu::SyncToken& sync_token, const gpu::Mailbox& mailbox) override {
    destroys.push_back({sync_token, mailbox, std::this_thread::get_id()});
  }

  std::vector<Destroy> destroys;
};

class SharedImageContextProvider : public TestContextProvider {
 public:
  gpu::SharedImageInterface* SharedImageInterface() override { return &shared_images; }

  RecordingSharedImageInterface shared_images;

 private:
  // Private because the provider is reference counted: the last reference deletes it, not a
  // caller.
  ~SharedImageContextProvider() override = default;
};

class TextureDeleterTest : public testing::Test {
 protected:
  base::test::TaskEnvironment task_environment_;
  // The fixture keeps its own reference, so the recorded destroys can still be read after the
  // deleter and its callbacks are gone.
  base::scoped_refptr<SharedImageContextProvider> context_ =
      base::MakeRefCounted<SharedImageContextProvider>();
  const std::vector<RecordingSharedImageInterface::Destroy>& destroys() const {
    return context_->shared_images.destroys;
  }
};

TEST_F(TextureDeleterTest, ReleaseFromAnotherThreadDestroysOnTheImplThreadAfterItsToken) {
  TextureDeleter deleter(task_environment_.GetMainThreadTaskRunner());
  const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
  TextureDeleter::ReleaseCallback release = deleter.GetReleaseCallback(context_, mailbox);

  // The lambda takes the callback by reference, so the thread is joined before the callback goes
  // out of scope. After the join the release has been posted but not run, hence no destroy yet.
  std::thread other([&release] { std::move(release).Run(Token(5), false); });
  other.join();
  EXPECT_TRUE(destroys().empty());

  task_environment_.RunUntilIdle();
  ASSERT_EQ(destroys().size(), 1u);
  EXPECT_EQ(destroys()[0].sync_token, Token(5));
  EXPECT_EQ(destroys()[0].mailbox, mailbox);
  // The destroy came on the thread that runs the loop, not on the one that ran the release.
  EXPECT_EQ(destroys()[0].thread, std::this_thread::get_id());
}

TEST_F(TextureDeleterTest, DestroyingTheDeleterDestroysWhatIsHeldAndLaterReleasesDoNothing) {
  auto deleter = std::make_unique<TextureDeleter>(task_environment_.GetMainThreadTaskRunner());
  const gpu::Mailbox a = gpu::Mailbox::GenerateForSharedImage();
  const gpu::Mailbox b = gpu::Mailbox::GenerateForSharedImage();
  TextureDeleter::ReleaseCallback release_a = deleter->GetReleaseCallback(context_, a);
  TextureDeleter::ReleaseCallback release_b = deleter->GetReleaseCallback(context_, b);

  // Both images go here, in the order their callbacks were made, with tokens that hold no data
  // because neither release has run.
  deleter.reset();
  ASSERT_EQ(destroys().size(), 2u);
  EXPECT_EQ(destroys()[0].mailbox, a);
  EXPECT_EQ(destroys()[1].mailbox, b);
  EXPECT_FALSE(destroys()[0].sync_token.HasData());
  EXPECT_FALSE(destroys()[1].sync_token.HasData());

  // The wrappers outlive the deleter; their weak pointers are now invalid, so the posted tasks do
  // nothing and the count stays at 2 instead of reaching 4.
  std::move(release_b).Run(Token(1), false);
  std::move(release_a).Run(Token(2), false);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(destroys().size(), 2u);
}

TEST_F(TextureDeleterTest, ReleasesOutOfOrderEachDestroyOnlyTheirOwnImage) {
  // Without a runner the callbacks are run on the impl thread itself.
  TextureDeleter deleter(nullptr);
  const gpu::Mailbox a = gpu::Mailbox::GenerateForSharedImage();
  const gpu::Mailbox b = gpu::Mailbox::GenerateForSharedImage();
  const gpu::Mailbox c = gpu::Mailbox::GenerateForSharedImage();
  TextureDeleter::ReleaseCallback release_a = deleter.GetReleaseCallback(context_, a);
  TextureDeleter::ReleaseCallback release_b = deleter.GetReleaseCallback(context_, b);
  TextureDeleter::ReleaseCallback release_c = deleter.GetReleaseCallback(context_, c);

  // Run in the order b, c, a, so that entries are removed from the middle, the end and the front
  // of the stored list; a lookup by position would destroy the wrong image. The last one is
  // reported lost and is destroyed all the same.
  std::move(release_b).Run(Token(1), false);
  std::move(release_c).Run(Token(2), false);
  std::move(release_a).Run(Token(3), true);
  ASSERT_EQ(destroys().size(), 3u);
  EXPECT_EQ(destroys()[0].mailbox, b);
  EXPECT_EQ(destroys()[0].sync_token, Token(1));
  EXPECT_EQ(destroys()[1].mailbox, c);
  EXPECT_EQ(destroys()[1].sync_token, Token(2));
  EXPECT_EQ(destroys()[2].mailbox, a);
  EXPECT_EQ(destroys()[2].sync_token, Token(3));
}

TEST_F(TextureDeleterTest, AWrapperDroppedUnrunKeepsItsImageUntilTheDeleterGoes) {
  auto deleter = std::make_unique<TextureDeleter>(task_environment_.GetMainThreadTaskRunner());
  const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
  // Dropping the wrapper frees the weak pointer and the key, not the stored callback, so the image
  // stays alive with nothing left to release it but the destructor.
  deleter->GetReleaseCallback(context_, mailbox).Reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(destroys().empty());

  deleter.reset();
  ASSERT_EQ(destroys().size(), 1u);
  EXPECT_EQ(destroys()[0].mailbox, mailbox);
}

}  // namespace
}  // namespace loom
