/*
 * Runs the helper against a real GL context and a test channel manager, so textures and sync
 * tokens behave as they do in service. The fixture builds the chain from channel to stub to
 * decoder context, then puts a helper on top. One test follows a texture until its command buffer
 * is destroyed, the other counts how often wait closures run.
 */
#include "platform/media/gpu/command_buffer_helper.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/service/context_group.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"

namespace media {
namespace {

// A helper over a command buffer whose decoder context is the test binary's GL context.
class CommandBufferHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    channel_ = gpu_.manager.EstablishChannel(base::UnguessableToken::Create(), 1, 0, false, false);
    ASSERT_TRUE(channel_);
    auto stub = std::make_unique<gpu::CommandBufferStub>(channel_, 1);
    // The context group shares the test manager's mailbox manager, so a mailbox made by the helper
    // can be looked up from the test.
    stub->set_decoder_context(std::make_unique<gpu::DecoderContext>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()),
        base::MakeRefCounted<gpu::gles2::ContextGroup>(
            base::MakeRefCounted<gpu::gles2::FeatureInfo>(gpu::GpuDriverBugWorkarounds(),
                                                          gpu::GpuFeatureInfo()),
            gpu_.manager.mailbox_manager()),
        false));
    // Keeps a bare pointer before the channel takes ownership; it is no longer valid once command
    // buffer 1 is destroyed.
    stub_ = stub.get();
    ASSERT_TRUE(channel_->AddCommandBuffer(std::move(stub)));
    helper_ = CommandBufferHelper::Create(stub_);
  }

  base::test::TaskEnvironment task_environment_;
  gpu::TestGpuChannelManager gpu_;
  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  gpu::GpuChannel* channel_ = nullptr;
  gpu::CommandBufferStub* stub_ = nullptr;
  // Declared last and so destroyed first, while the stub it must unregister from can still be
  // alive.
  base::scoped_refptr<CommandBufferHelper> helper_;
};

TEST_F(CommandBufferHelperTest, TexturesAreRealNamedByMailboxAndGoWithTheCommandBuffer) {
  ASSERT_TRUE(helper_->MakeContextCurrent());
  const uint32_t service_id =
      helper_->CreateTexture(GL_TEXTURE_2D, GL_RGBA, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE);
  ASSERT_NE(service_id, 0u);
  EXPECT_TRUE(glIsTexture(service_id));
  const gpu::Mailbox mailbox = helper_->CreateMailbox(service_id);
  // This reference is held across the destruction below, which shows that a mailbox user does not
  // keep the GL texture alive.
  base::scoped_refptr<gpu::TextureBase> named = gpu_.manager.mailbox_manager()->ConsumeTexture(mailbox);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->service_id(), service_id);
  EXPECT_EQ(named->GetLevelSize(), gfx::Size(8, 4));

  // The id given to the stub in SetUp. Destroying it notifies the helper, which drops its
  // textures.
  channel_->DestroyCommandBuffer(1);
  // glIsTexture needs a current context, and the helper can no longer provide one.
  ASSERT_TRUE(shared_->MakeCurrent());
  EXPECT_FALSE(glIsTexture(service_id));
  EXPECT_FALSE(helper_->HasStub());
  EXPECT_FALSE(helper_->MakeContextCurrent());
  EXPECT_EQ(helper_->CreateTexture(GL_TEXTURE_2D, GL_RGBA, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE), 0u);
}

TEST_F(CommandBufferHelperTest, WaitsRunOnceTheirTokenIsReleased) {
  gpu::SyncPointManager* sync_points = &gpu_.sync_point_manager;
  const gpu::SequenceId sequence = sync_points->CreateSyncPointOrderData();
  base::scoped_refptr<gpu::SyncPointClientState> stream = sync_points->CreateSyncPointClientState(
      gpu::CommandBufferNamespace::kGpuChannel, gpu::CommandBufferId::FromUnsafeValue(9), sequence);
  ASSERT_TRUE(stream);
  // Leaves work outstanding on the sequence, so that something can still release the token and the
  // wait is accepted.
  const uint32_t order = sync_points->GenerateUnprocessedOrderNumber(sequence);

  int runs = 0;
  // Waits for release 1 of command buffer 9, the stream created above, so the closure stays
  // pending for now.
  helper_->WaitForSyncToken(
      gpu::SyncToken(gpu::CommandBufferNamespace::kGpuChannel,
                     gpu::CommandBufferId::FromUnsafeValue(9), 1),
      base::BindOnce([](int* runs) { ++*runs; }, &runs));
  // The empty token's closure runs within the call, which makes the count 1 before the task loop
  // has turned.
  helper_->WaitForSyncToken(gpu::SyncToken(), base::BindOnce([](int* runs) { ++*runs; }, &runs));
  EXPECT_EQ(runs, 1) << "a token without data is no wait";
  task_environment_.RunUntilIdle();
  // Idling must not run the pending closure or repeat the finished one.
  EXPECT_EQ(runs, 1);

  // Releasing fulfils the first wait; the loop is then run because its closure was given a task
  // runner to run on.
  stream->ReleaseFenceSync(1);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(runs, 2);
  // The order number is finished and the stream destroyed before the order data they belong to.
  sync_points->FinishProcessingOrderNumber(sequence, order);
  stream->Destroy();
  sync_points->DestroySyncPointOrderData(sequence);
}

}  // namespace
}  // namespace media
