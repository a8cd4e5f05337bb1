/*
 * Drives the channel registry through real channels and pipes and checks which decoder requests
 * get an answer. The fixture runs a GPU thread, where the registry, channels and command buffers
 * live, and an IO thread, where the decoder client is bound. A test usually establishes a channel,
 * asks its command buffer for a provider, then asks that provider for a decoder. The result is one
 * of three strings: "true" for a decoder, "false" for a refusal by a bound provider, and "none"
 * when no provider took the call.
 */
#include "media/gpu/ipc/service/media_gpu_channel_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/context_group.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/media/fake_gpu_video_decode_accelerator_factory.h"

namespace media {
namespace {

// Callers read variables the task has written as soon as this returns, so the task must have
// finished by then. The assertion returns from this helper only; after a failure the calling
// function still goes on.
void RunOnThread(base::Thread& thread, base::OnceClosure task) {
  ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), std::move(task)));
}

// The callbacks do nothing because the tests judge a request only by the answer to its creation
// call.
class NullClient : public wire::GpuAcceleratedVideoDecoderClient {
 public:
  void OnInitializationComplete(bool) override {}
  void OnBitstreamBufferProcessed(int32_t) override {}
  void OnProvidePictureBuffers(uint32_t, VideoPixelFormat, uint32_t, const gfx::Size&,
                               uint32_t) override {}
  void OnPictureReady(const wire::PictureReadyParams&) override {}
  void OnDismissPictureBuffer(int32_t) override {}
  void OnError(uint32_t) override {}
};

// The registry on a GPU main thread with channels whose command buffers use the test binary's
// GL context; decoders come from the fake factory.
class MediaGpuChannelManagerTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(gpu_.StartAndWaitForTesting());
    ASSERT_TRUE(io_.StartAndWaitForTesting());
    RunOnThread(gpu_,
                base::BindOnce(
                    [](MediaGpuChannelManagerTest* test) {
                      test->state_check_ = std::make_unique<gl::SharedGLStateCheck>();
                      gl::SharedGLContext* shared = gl::SharedGLContext::Get();
                      // A failure here leaves only the lambda, with gpu_channels_ and registry_
                      // still null.
                      ASSERT_TRUE(shared && shared->MakeCurrent());
                      test->gpu_channels_ = std::make_unique<gpu::TestGpuChannelManager>(
                          gpu::GpuPreferences(), test->io_.task_runner());
                      // The registry keeps a raw pointer to the manager inside gpu_channels_, so
                      // it is made second and destroyed first.
                      test->registry_ =
                          std::make_unique<MediaGpuChannelManager>(&test->gpu_channels_->manager);
                    },
                    base::Unretained(this)));
  }
  void TearDown() override {
    RunOnThread(gpu_, base::BindOnce(
                          [](MediaGpuChannelManagerTest* test) {
                            // Companions are destroyed on the thread their receivers were bound
                            // to, and before the channels they point at. The shared context is
                            // released last, once the objects that use it on this thread are gone.
                            test->registry_ = nullptr;
                            test->gpu_channels_ = nullptr;
                            test->state_check_ = nullptr;
                            gl::SharedGLContext* shared = gl::SharedGLContext::Get();
                            shared->context()->ReleaseCurrent(shared->surface());
                          },
                          base::Unretained(this)));
    // By now the registry has destroyed its provider bindings, so dropping the remotes no longer
    // leads to OnProviderDisconnected.
    providers_.clear();
    // The receiver was bound on the IO thread, so it is reset there, which has to happen before
    // that thread stops.
    RunOnThread(io_, base::BindOnce(
                         [](wire::Receiver<wire::GpuAcceleratedVideoDecoderClient>* receiver) {
                           receiver->reset();
                         },
                         &client_receiver_));
    gpu_.Stop();
    io_.Stop();
  }

  // Establishes the client's channel with a command buffer (route 1) and adds it.
  gpu::GpuChannel* Establish(int32_t client_id, const base::UnguessableToken& token,
                             bool with_context_group = true) {
    gpu::GpuChannel* channel = nullptr;
    RunOnThread(gpu_,
                base::BindOnce(
                    [](MediaGpuChannelManagerTest* test, int32_t client_id,
                       base::UnguessableToken token, bool with_group, gpu::GpuChannel** out) {
                      gpu::GpuChannelManager& manager = test->gpu_channels_->manager;
                      gpu::GpuChannel* channel = manager.LookupChannel(client_id);
                      // A second call for the same client reuses its channel, and the new token
                      // then reaches only AddChannel. The command buffer and the companion are
                      // replaced either way.
                      if (!channel)
                        channel = manager.EstablishChannel(token, client_id, 0, false, false);
                      auto stub = std::make_unique<gpu::CommandBufferStub>(channel, 1);
                      gl::SharedGLContext* shared = gl::SharedGLContext::Get();
                      // Without a context group the command buffer exists but cannot serve a
                      // decoder, which is the case where the provider answers "false".
                      stub->set_decoder_context(std::make_unique<gpu::DecoderContext>(
                          base::scoped_refptr<gl::GLContext>(shared->context()),
                          base::scoped_refptr<gl::GLSurface>(shared->surface()),
                          with_group ? base::MakeRefCounted<gpu::gles2::ContextGroup>(
                                           base::MakeRefCounted<gpu::gles2::FeatureInfo>(
                                               gpu::GpuDriverBugWorkarounds(),
                                               gpu::GpuFeatureInfo()),
                                           manager.mailbox_manager())
                                     : nullptr,
                          false));
                      // Frees route 1 from an earlier call for this client, so that the new stub
                      // can be added under the same route.
                      channel->DestroyCommandBuffer(1);
                      ASSERT_TRUE(channel->AddCommandBuffer(std::move(stub)));
                      // Comes after the channel is established, because AddChannel looks the
                      // channel up by client id and makes no companion if it finds none.
                      test->registry_->AddChannel(client_id, token);
                      *out = channel;
                    },
                    base::Unretained(this), client_id, token, with_context_group, &channel));
    return channel;
  }

  // The lookup runs on the GPU thread like the registry's other calls; the result comes back
  // through a pointer to the local variable.
  gpu::GpuChannel* Lookup(const base::UnguessableToken& token) {
    gpu::GpuChannel* channel = nullptr;
    RunOnThread(gpu_,
                base::BindOnce([](MediaGpuChannelManager* registry, base::UnguessableToken token,
                                  gpu::GpuChannel** out) { *out = registry->LookupChannel(token); },
                               registry_.get(), token, &channel));
    return channel;
  }

  // Asks the channel's command buffer for the interface under `name`; the provider's remote.
  size_t RequestProvider(gpu::GpuChannel* channel, const std::string& name) {
    auto [remote, receiver] = wire::MakePipe<wire::GpuAcceleratedVideoDecoderProvider>();
    // Keeping the remote keeps the pipe connected, since a disconnect would make the companion
    // drop the provider. It is stored before the request is sent, and callers get its index
    // because a reference could dangle once the vector grows.
    providers_.emplace_back(std::move(remote.pipe));
    RunOnThread(gpu_,
                base::BindOnce(
                    [](gpu::GpuChannel* channel, std::string name,
                       wire::PendingReceiver<wire::GpuAcceleratedVideoDecoderProvider> receiver) {
                      // The request carries the name and the pipe end separately, and the pipe end
                      // is wrapped with its interface type. This helper always sends a provider's
                      // end, so a refusal here can only come from the name.
                      channel->BindCommandBufferMediaReceiver(
                          1, weft::GenericPendingInProcessReceiver(
                                 name, std::make_shared<base::scoped_refptr<wire::InProcessPipe<
                                           wire::GpuAcceleratedVideoDecoderProvider>>>(
                                           std::move(receiver.pipe))));
                    },
                    channel, name, std::move(receiver)));
    return providers_.size() - 1;
  }

  // The provider's answer to a decoder request; "none" when it never answers.
  std::string CreateDecoder(size_t provider) {
    // Shared with the reply callback, so a reply that runs after this function has returned still
    // writes to live memory. The text stays "none" if the callback is dropped without running.
    auto answer = std::make_shared<std::string>("none");
    auto [decoder_remote, decoder_receiver] = wire::MakePipe<wire::GpuAcceleratedVideoDecoder>();
    auto [client_remote, client_receiver] =
        wire::MakePipe<wire::GpuAcceleratedVideoDecoderClient>();
    // Held by the fixture so that the decoder's pipe is not closed when this function returns.
    decoders_.emplace_back(std::move(decoder_remote.pipe));
    // The client end is bound on the IO thread, the same thread whose runner it is given, before
    // the request goes out.
    RunOnThread(io_, base::BindOnce(
                         [](wire::Receiver<wire::GpuAcceleratedVideoDecoderClient>* receiver,
                            wire::PendingReceiver<wire::GpuAcceleratedVideoDecoderClient> pending,
                            base::scoped_refptr<base::SingleThreadTaskRunner> runner) {
                           receiver->Bind(std::move(pending), std::move(runner));
                         },
                         &client_receiver_, std::move(client_receiver), io_.task_runner()));
    VideoDecodeAccelerator::Config config;
    // Matches the single profile that factory_ supports, so the profile is not a reason for
    // refusal.
    config.profile = VP9PROFILE_PROFILE0;
    providers_[provider].Send(base::BindOnce(
        [](VideoDecodeAccelerator::Config config,
           wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
           wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client,
           std::shared_ptr<std::string> answer, wire::GpuAcceleratedVideoDecoderProvider* p) {
          p->CreateAcceleratedVideoDecoder(
              config, std::move(receiver), std::move(client),
              base::BindOnce([](std::shared_ptr<std::string> answer,
                                bool ok) { *answer = ok ? "true" : "false"; },
                             answer));
        },
        config, std::move(decoder_receiver), std::move(client_remote), answer));
    // The first empty task runs after work already queued on the GPU thread, and the second after
    // anything that work posted there in turn. Only then does an answer still reading "none" count
    // as no answer.
    RunOnThread(gpu_, base::DoNothing());
    RunOnThread(gpu_, base::DoNothing());
    return *answer;
  }

  base::Thread gpu_{"gpu"};
  base::Thread io_{"io"};
  FakeGpuVideoDecodeAcceleratorFactory factory_{
      [] {
        gpu::VideoDecodeAcceleratorCapabilities capabilities;
        capabilities.supported_profiles.push_back(
            {VP9PROFILE_PROFILE0, gfx::Size(4096, 4096), gfx::Size(16, 16), false});
        return capabilities;
      }(),
      {}};
  // On the GPU thread, where the tests use the shared context.
  std::unique_ptr<gl::SharedGLStateCheck> state_check_;
  std::unique_ptr<gpu::TestGpuChannelManager> gpu_channels_;
  std::unique_ptr<MediaGpuChannelManager> registry_;
  std::vector<wire::Remote<wire::GpuAcceleratedVideoDecoderProvider>> providers_;
  std::vector<wire::Remote<wire::GpuAcceleratedVideoDecoder>> decoders_;
  // Declared before client_receiver_, which holds its address, so it is destroyed after it.
  NullClient client_;
  wire::Receiver<wire::GpuAcceleratedVideoDecoderClient> client_receiver_{&client_};
};

TEST_F(MediaGpuChannelManagerTest, ProviderCreatesDecodersOnItsCommandBuffer) {
  const base::UnguessableToken token = base::UnguessableToken::Create();
  gpu::GpuChannel* channel = Establish(3, token);
  EXPECT_EQ(Lookup(token), channel);
  // The name is written out here instead of taken from kName, so this test pins the text a client
  // has to send.
  EXPECT_EQ(CreateDecoder(RequestProvider(channel, "media.wire.GpuAcceleratedVideoDecoderProvider")),
            "true");
}

TEST_F(MediaGpuChannelManagerTest, OnlyTheProviderInterfaceIsBound) {
  gpu::GpuChannel* channel = Establish(3, base::UnguessableToken::Create());
  // The first name differs from the right one only in the case of one letter, and the second
  // belongs to another interface. The answer is "none" and not "false" because BindDecoderProvider
  // returns before it makes a provider.
  for (const char* name : {"media.wire.gpuAcceleratedVideoDecoderProvider",
                           "media.wire.GpuAcceleratedVideoDecoder", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateDecoder(RequestProvider(channel, name)), "none");
  }
}

// A request that names the provider but carries another interface's end is refused, never read
// as a provider; the channel goes on serving well-formed requests.
TEST_F(MediaGpuChannelManagerTest, ARequestWhoseEndIsNotTheNamedInterfaceIsRefused) {
  gpu::GpuChannel* channel = Establish(3, base::UnguessableToken::Create());
  auto [decoder_remote, decoder_receiver] = wire::MakePipe<wire::GpuAcceleratedVideoDecoder>();
  RunOnThread(gpu_, base::BindOnce(
                        [](gpu::GpuChannel* channel,
                           wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver) {
                          // Here the name is right and the pipe type is wrong, the reverse of the
                          // previous test, so the name check alone would let it through.
                          channel->BindCommandBufferMediaReceiver(
                              1, weft::GenericPendingInProcessReceiver(
                                     wire::GpuAcceleratedVideoDecoderProvider::kName,
                                     std::make_shared<base::scoped_refptr<
                                         wire::InProcessPipe<wire::GpuAcceleratedVideoDecoder>>>(
                                         std::move(receiver.pipe))));
                        },
                        channel, std::move(decoder_receiver)));
  // Read as a provider, the end would hand a decoder's call to the provider.
  wire::Remote<wire::GpuAcceleratedVideoDecoder> decoder(std::move(decoder_remote.pipe));
  // Atomic because the call would set it on another thread than the one that reads it, and shared
  // so that it outlives the test body if the task is still pending.
  auto reached = std::make_shared<std::atomic<bool>>(false);
  decoder.Send(base::BindOnce(
      [](std::shared_ptr<std::atomic<bool>> reached, wire::GpuAcceleratedVideoDecoder*) {
        *reached = true;
      },
      reached));
  // Two rounds, as in CreateDecoder, give a wrongly bound call time to arrive before the flag is
  // read.
  RunOnThread(gpu_, base::DoNothing());
  RunOnThread(gpu_, base::DoNothing());
  EXPECT_FALSE(*reached);
  EXPECT_EQ(CreateDecoder(RequestProvider(channel, wire::GpuAcceleratedVideoDecoderProvider::kName)),
            "true");
}

TEST_F(MediaGpuChannelManagerTest, ProviderAnswersFalseWithoutUsableCommandBuffer) {
  gpu::GpuChannel* channel = Establish(3, base::UnguessableToken::Create(),
                                       /*with_context_group=*/false);
  // The provider is bound here, so it replies with a refusal; "none" would mean that the request
  // never reached it.
  EXPECT_EQ(CreateDecoder(RequestProvider(channel, wire::GpuAcceleratedVideoDecoderProvider::kName)),
            "false");

  // Same client id, so the channel stays while route 1 gets a command buffer with a context group.
  // The next refusal can then come only from destroying that buffer.
  channel = Establish(3, base::UnguessableToken::Create());
  const size_t provider = RequestProvider(channel, wire::GpuAcceleratedVideoDecoderProvider::kName);
  // The companion owns the provider, not the command buffer, so the provider outlives the stub it
  // was made with and still has to answer.
  RunOnThread(
      gpu_,
      base::BindOnce([](gpu::GpuChannel* channel) { channel->DestroyCommandBuffer(1); }, channel));
  EXPECT_EQ(CreateDecoder(provider), "false");
}

TEST_F(MediaGpuChannelManagerTest, AddingAgainReplacesTheCompanionAndItsProviders) {
  const base::UnguessableToken first = base::UnguessableToken::Create();
  gpu::GpuChannel* channel = Establish(3, first);
  const size_t old_provider =
      RequestProvider(channel, wire::GpuAcceleratedVideoDecoderProvider::kName);
  const base::UnguessableToken second = base::UnguessableToken::Create();
  // Calls AddChannel directly, not through Establish, so the channel and its command buffer stay
  // as they are and only the companion changes.
  RunOnThread(gpu_,
              base::BindOnce([](MediaGpuChannelManager* registry,
                                base::UnguessableToken token) { registry->AddChannel(3, token); },
                             registry_.get(), second));
  EXPECT_EQ(Lookup(second), channel);
  // The old companion's provider went with it; the new companion serves the channel.
  EXPECT_EQ(CreateDecoder(old_provider), "none");
  // Shows that the binder on the channel is now the new companion's and was not lost when the old
  // companion was destroyed.
  EXPECT_EQ(CreateDecoder(RequestProvider(channel, wire::GpuAcceleratedVideoDecoderProvider::kName)),
            "true");
}

TEST_F(MediaGpuChannelManagerTest, RemovingForgetsTheTokenAndUnknownIdsChangeNothing) {
  const base::UnguessableToken token = base::UnguessableToken::Create();
  gpu::GpuChannel* channel = Establish(3, token);
  // Id 9 was never added, so the erase finds nothing and RemoveChannel returns before it touches
  // the token maps.
  RunOnThread(gpu_,
              base::BindOnce([](MediaGpuChannelManager* registry) { registry->RemoveChannel(9); },
                             registry_.get()));
  EXPECT_EQ(Lookup(token), channel);
  RunOnThread(gpu_,
              base::BindOnce([](MediaGpuChannelManager* registry) { registry->RemoveChannel(3); },
                             registry_.get()));
  // The channel manager still has channel 3, so the null result comes from the erased token entry
  // and not from a missing channel.
  EXPECT_EQ(Lookup(token), nullptr);
  // A token that was never recorded takes the same path and also gives null.
  EXPECT_EQ(Lookup(base::UnguessableToken::Create()), nullptr);
}

}  // namespace
}  // namespace media
