/*
 * Exercises the accelerator across the threads it uses in service: a GPU main thread with a
 * command buffer, an IO thread that receives requests, and a client thread that records what it is
 * told. Requests are sent through a real pipe, and each test compares the client's events, as
 * text, with the expected sequence. A fake decoder serves the tests of assignment, size limits and
 * failure, and a blocking one holds the IO thread inside a decode to test teardown. Tests end by
 * destroying the command buffer, which takes the self-owned accelerators with it.
 */
#include "media/gpu/ipc/service/gpu_video_decode_accelerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/service/context_group.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/media/event_log.h"
#include "testing/media/fake_gpu_video_decode_accelerator_factory.h"

namespace media {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;
constexpr uint32_t kTexture2D = GL_TEXTURE_2D;

// Callers depend on the task having finished on return, because they pass pointers to their own
// locals. A failed assertion here ends only this helper, so the calling test goes on.
void RunOn(base::Thread& thread, base::OnceClosure task) {
  ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), std::move(task)));
}

BitstreamBuffer ColorBuffer(int32_t id, uint32_t color) {
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(4);
  base::WritableSharedMemoryMapping mapping = region.Map();
  // Stores the colour with its lowest byte first: 0xFF102030 becomes 30, 20, 10, FF.
  for (int i = 0; i < 4; ++i) static_cast<uint8_t*>(mapping.memory())[i] = color >> (8 * i);
  return BitstreamBuffer(id, std::move(region), 4);
}

// With a single profile listed, a request for another codec such as H.264 has no decoder to match.
gpu::VideoDecodeAcceleratorCapabilities Vp9Only() {
  gpu::VideoDecodeAcceleratorCapabilities capabilities;
  capabilities.supported_profiles.push_back(
      {VP9PROFILE_PROFILE0, gfx::Size(4096, 4096), gfx::Size(16, 16), false});
  return capabilities;
}

// The output mode stays at its default, which Initialize accepts.
VideoDecodeAccelerator::Config Vp9Config() {
  VideoDecodeAccelerator::Config config;
  config.profile = VP9PROFILE_PROFILE0;
  return config;
}

// Records what the decoder tells its client, as text.
class RecordingClient : public wire::GpuAcceleratedVideoDecoderClient {
 public:
  void OnInitializationComplete(bool success) override {
    Record(std::string("init ") + (success ? "ok" : "failed"));
  }
  void OnBitstreamBufferProcessed(int32_t id) override { Record("end " + std::to_string(id)); }
  void OnProvidePictureBuffers(uint32_t count, VideoPixelFormat, uint32_t textures,
                               const gfx::Size& size, uint32_t) override {
    // Buffer count, textures per buffer, then size: two buffers of one texture at 16x8 give
    // "provide 2x1 16x8".
    Record("provide " + std::to_string(count) + "x" + std::to_string(textures) + " " +
           size.ToString());
  }
  void OnPictureReady(const wire::PictureReadyParams& params) override {
    Record("picture " + std::to_string(params.picture_buffer_id) + " of " +
           std::to_string(params.bitstream_buffer_id));
  }
  void OnDismissPictureBuffer(int32_t id) override { Record("dismiss " + std::to_string(id)); }
  void OnError(uint32_t error) override { Record("error " + std::to_string(error)); }

  // Called on the client thread for notifications and on the IO thread for replies, so one log
  // shows their order together.
  void Record(std::string event) { log_.Record(std::move(event)); }
  // `count` is the total expected since the start of the test, not the number of new events.
  std::vector<std::string> WaitFor(size_t count) { return log_.WaitFor(count); }
  std::vector<std::string> events() const { return log_.events(); }

 private:
  EventLog log_{"client events"};
};

// A GPU main thread with a channel and a command buffer over the test binary's GL context, an
// IO thread, and a client on a thread of its own.
class GpuVideoDecodeAcceleratorTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(gpu_.StartAndWaitForTesting());
    ASSERT_TRUE(io_.StartAndWaitForTesting());
    ASSERT_TRUE(client_thread_.StartAndWaitForTesting());
    RunOn(gpu_, base::BindOnce(&GpuVideoDecodeAcceleratorTest::SetUpOnGpu, base::Unretained(this)));
    // Assertions that fail inside SetUpOnGpu do not end SetUp, so the stub is checked here before
    // a test can use it.
    ASSERT_NE(stub_, nullptr);
  }
  // GL objects go on the GPU thread and each pipe end is closed before the threads stop.
  void TearDown() override {
    RunOn(gpu_, base::BindOnce(
                    [](GpuVideoDecodeAcceleratorTest* test) {
                      // Destroyed while the shared context is still current on this thread, and
                      // before the state check.
                      test->channel_manager_ = nullptr;
                      test->state_check_ = nullptr;
                      gl::SharedGLContext* shared = gl::SharedGLContext::Get();
                      // A GL context can be current on only one thread at a time, and the next
                      // test starts a GPU thread of its own.
                      shared->context()->ReleaseCurrent(shared->surface());
                    },
                    base::Unretained(this)));
    remote_.reset();
    // Reset on the thread the receiver was bound to.
    RunOn(client_thread_, base::BindOnce(
                              [](wire::Receiver<wire::GpuAcceleratedVideoDecoderClient>* receiver) {
                                receiver->reset();
                              },
                              &client_receiver_));
    // An empty task run last on the IO thread lets those queued before it finish before the
    // threads stop.
    RunOn(io_, base::DoNothing());
    gpu_.Stop();
    io_.Stop();
    client_thread_.Stop();
  }

  // Builds a channel and one command buffer around the shared GL context. The assertions return
  // early, which leaves stub_ null for SetUp to notice.
  void SetUpOnGpu() {
    state_check_ = std::make_unique<gl::SharedGLStateCheck>();
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->MakeCurrent());
    channel_manager_ = std::make_unique<gpu::TestGpuChannelManager>(gpu::GpuPreferences(),
                                                                    io_.task_runner());
    gpu::GpuChannel* channel = channel_manager_->manager.EstablishChannel(
        base::UnguessableToken::Create(), 1, 0, false, false);
    ASSERT_TRUE(channel);
    auto stub = std::make_unique<gpu::CommandBufferStub>(channel, 1);
    auto group = base::MakeRefCounted<gpu::gles2::ContextGroup>(
        base::MakeRefCounted<gpu::gles2::FeatureInfo>(gpu::GpuDriverBugWorkarounds(),
                                                      gpu::GpuFeatureInfo()),
        channel_manager_->manager.mailbox_manager());
    // The context is attached before the stub joins the channel, so the stub is complete by the
    // time it can be looked up.
    stub->set_decoder_context(std::make_unique<gpu::DecoderContext>(
        base::scoped_refptr<gl::GLContext>(shared->context()),
        base::scoped_refptr<gl::GLSurface>(shared->surface()), group, false));
    // Taken before ownership moves to the channel. The pointer is valid until the command buffer
    // or the channel manager is destroyed.
    stub_ = stub.get();
    ASSERT_TRUE(channel->AddCommandBuffer(std::move(stub)));
  }

  // A client texture of the command buffer's group, defined at `size`.
  void MakeClientTexture(uint32_t client_id, const gfx::Size& size) {
    RunOn(gpu_, base::BindOnce(
                    [](gpu::CommandBufferStub* stub, uint32_t client_id, gfx::Size size) {
                      gpu::DecoderContext* context = stub->decoder_context();
                      ASSERT_TRUE(context->MakeCurrent());
                      GLuint service_id = 0;
                      glGenTextures(1, &service_id);
                      glBindTexture(GL_TEXTURE_2D, service_id);
                      // Null data allocates the level without contents, which suits a texture that
                      // is to start uncleared.
                      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0,
                                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                      glBindTexture(GL_TEXTURE_2D, 0);
                      gpu::gles2::TextureManager* textures =
                          context->GetContextGroup()->texture_manager();
                      gpu::gles2::TextureRef* ref =
                          textures->CreateTexture(client_id, service_id, GL_TEXTURE_2D);
                      ASSERT_TRUE(ref);
                      // The empty rectangle records that no part of the level is cleared, so
                      // IsCleared returns false until a picture arrives.
                      textures->SetLevelInfo(ref, GL_TEXTURE_2D, 0, GL_RGBA, size.width(),
                                             size.height(), 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                             gfx::Rect());
                    },
                    stub_, client_id, size));
  }
  // `client_id` must name a texture made by MakeClientTexture, since the lookup is used without a
  // check. The texture manager is read on the GPU thread, where the accelerator changes it.
  bool IsCleared(uint32_t client_id) {
    bool cleared = false;
    RunOn(gpu_, base::BindOnce(
                    [](gpu::CommandBufferStub* stub, uint32_t client_id, bool* cleared) {
                      *cleared = stub->decoder_context()
                                     ->GetContextGroup()
                                     ->texture_manager()
                                     ->GetTexture(client_id)
                                     ->texture()
                                     ->IsLevelCleared();
                    },
                    stub_, client_id, &cleared));
    return cleared;
  }

  // Creates and initialises the accelerator on the GPU thread; its answer.
  bool CreateAccelerator(const VideoDecodeAccelerator::Config& config = Vp9Config()) {
    auto [client_remote, client_receiver] = wire::MakePipe<wire::GpuAcceleratedVideoDecoderClient>();
    // The client's end is bound before the accelerator exists, so its first notification already
    // has a receiver.
    RunOn(client_thread_,
          base::BindOnce(
              [](wire::Receiver<wire::GpuAcceleratedVideoDecoderClient>* receiver,
                 wire::PendingReceiver<wire::GpuAcceleratedVideoDecoderClient> pending,
                 base::scoped_refptr<base::SingleThreadTaskRunner> runner) {
                receiver->Bind(std::move(pending), std::move(runner));
              },
              &client_receiver_, std::move(client_receiver), client_thread_.task_runner()));
    auto [decoder_remote, decoder_receiver] = wire::MakePipe<wire::GpuAcceleratedVideoDecoder>();
    // Replaces the remote of any earlier accelerator, so Send reaches the latest one only.
    remote_ = wire::Remote<wire::GpuAcceleratedVideoDecoder>(std::move(decoder_remote.pipe));
    bool initialized = false;
    RunOn(gpu_, base::BindOnce(
                    [](GpuVideoDecodeAcceleratorTest* test, VideoDecodeAccelerator::Config config,
                       wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
                       wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client,
                       bool* initialized) {
                      // Not the test's to delete: the accelerator owns itself, and this pointer is
                      // good only until teardown.
                      test->accelerator_ = new GpuVideoDecodeAccelerator(
                          test->stub_, test->io_.task_runner(), OverlayFactoryCB());
                      *initialized = test->accelerator_->Initialize(config, std::move(receiver),
                                                                    std::move(client));
                    },
                    base::Unretained(this), config, std::move(decoder_receiver),
                    std::move(client_remote), &initialized));
    return initialized;
  }

  void Send(base::OnceCallback<void(wire::GpuAcceleratedVideoDecoder*)> call) {
    remote_.Send(std::move(call));
  }
  // A reply that records `event` on the thread it runs on.
  base::OnceClosure Reply(std::string event) {
    return base::BindOnce(
        [](GpuVideoDecodeAcceleratorTest* test, std::string event) {
          // The suffix shows which thread ran the reply; the accelerator is expected to bring it
          // back to the IO thread.
          test->client_.Record(event + (test->io_.task_runner()->RunsTasksInCurrentSequence()
                                            ? " on io"
                                            : " elsewhere"));
        },
        base::Unretained(this), std::move(event));
  }
  // Must be the last step that uses stub_ or accelerator_, as both pointers are stale afterwards.
  void DestroyStub() {
    RunOn(gpu_, base::BindOnce([](gpu::CommandBufferStub* stub) {
            stub->channel()->DestroyCommandBuffer(stub->route_id());
          }, stub_));
    // The accelerator's destruction is posted from the IO thread after it has let the GPU thread
    // go on. One pass through the IO queue makes sure it has been posted, and the next through the
    // GPU queue that it has run.
    RunOn(io_, base::DoNothing());
    RunOn(gpu_, base::DoNothing());
  }

  base::Thread gpu_{"gpu"};
  base::Thread io_{"io"};
  base::Thread client_thread_{"client"};
  // On the GPU thread, where the tests use the shared context.
  std::unique_ptr<gl::SharedGLStateCheck> state_check_;
  // Owns the channel, and through it the command buffer. It is destroyed on the GPU thread in
  // TearDown.
  std::unique_ptr<gpu::TestGpuChannelManager> channel_manager_;
  gpu::CommandBufferStub* stub_ = nullptr;
  GpuVideoDecodeAccelerator* accelerator_ = nullptr;
  RecordingClient client_;
  // Points at client_, which is declared before it and so outlives it.
  wire::Receiver<wire::GpuAcceleratedVideoDecoderClient> client_receiver_{&client_};
  wire::Remote<wire::GpuAcceleratedVideoDecoder> remote_;
};

TEST_F(GpuVideoDecodeAcceleratorTest, DecodesIntoAssignedTexturesAndAnswersFlushesInOrder) {
  // The fake decoder will ask for two ARGB picture buffers of 16x8, the size both client textures
  // are given.
  FakeGpuVideoDecodeAcceleratorFactory provider(
      Vp9Only(), {gfx::Size(16, 8), 2, PIXEL_FORMAT_ARGB, kTexture2D, false});
  ASSERT_TRUE(CreateAccelerator());
  MakeClientTexture(101, gfx::Size(16, 8));
  MakeClientTexture(102, gfx::Size(16, 8));

  // Sent before any picture buffer exists, so the first event is the decoder's request for
  // buffers, not a picture.
  Send(base::BindOnce([](BitstreamBuffer b, wire::GpuAcceleratedVideoDecoder* d) {
    d->Decode(std::move(b));
  }, ColorBuffer(5, 0xFF102030)));
  EXPECT_EQ(client_.WaitFor(1), std::vector<std::string>{"provide 2x1 16x8"});
  // Still uncleared here, which shows that the later change comes from the picture and not from
  // creating the texture.
  EXPECT_FALSE(IsCleared(101));
  Send(base::BindOnce([](wire::GpuAcceleratedVideoDecoder* d) {
    d->AssignPictureBuffers({{0, {101}}, {1, {102}}});
  }));
  // Buffer 5 is decoded once the textures are there: its picture comes first, then the notice that
  // the bitstream buffer is finished.
  EXPECT_EQ(client_.WaitFor(3), (std::vector<std::string>{"provide 2x1 16x8", "picture 0 of 5",
                                                         "end 5"}));
  EXPECT_TRUE(IsCleared(101));
  // Only the texture behind picture buffer 0 has been drawn to; the one assigned to buffer 1 keeps
  // its state.
  EXPECT_FALSE(IsCleared(102));
  // 16 by 8 is 128 pixels, each with the colour carried by the bitstream buffer.
  EXPECT_EQ(provider.last_decoder()->PicturePixels(0), std::vector<uint32_t>(128, 0xFF102030));

  // Both flushes go in one call, so the second is asked for right behind the first and the replies
  // must keep that order.
  Send(base::BindOnce([](base::OnceClosure first, base::OnceClosure second,
                         wire::GpuAcceleratedVideoDecoder* d) {
    d->Flush(std::move(first));
    d->Flush(std::move(second));
  }, Reply("flush 1"), Reply("flush 2")));
  Send(base::BindOnce([](base::OnceClosure reply, wire::GpuAcceleratedVideoDecoder* d) {
    d->Reset(std::move(reply));
  }, Reply("reset")));
  // Three events from the decode plus three replies make six; the comparison skips the first
  // three.
  const std::vector<std::string> events = client_.WaitFor(6);
  EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
            (std::vector<std::string>{"flush 1 on io", "flush 2 on io", "reset on io"}));
  DestroyStub();
}

TEST_F(GpuVideoDecodeAcceleratorTest, PictureBufferDimensionsAreBounded) {
  FakeGpuVideoDecodeAcceleratorFactory provider(Vp9Only(), {});
  ASSERT_TRUE(CreateAccelerator());
  // 16384x16384 is exactly 2^28 pixels and still allowed, and 32767x8192 is 8192 pixels below
  // that. 32768x1 breaks the side limit despite its tiny area, and 16385x16384 breaks only the
  // area limit. "error 4" is the platform failure.
  struct Case {
    gfx::Size size;
    const char* event;
  } cases[] = {
      {gfx::Size(16384, 16384), "provide 1x1 16384x16384"},
      {gfx::Size(32767, 8192), "provide 1x1 32767x8192"},
      {gfx::Size(32768, 1), "error 4"},
      {gfx::Size(16385, 16384), "error 4"},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.ToString());
    // Calls the accelerator the way a decoder would, on the GPU thread, so sizes can be tried
    // without decoding anything.
    RunOn(gpu_, base::BindOnce([](GpuVideoDecodeAccelerator* a, gfx::Size size) {
            a->ProvidePictureBuffers(1, PIXEL_FORMAT_ARGB, 1, size, kTexture2D);
          }, accelerator_, c.size));
    // Each case adds one event, either the forwarded request or the error, so the newest one
    // belongs to the current case.
    EXPECT_EQ(client_.WaitFor(++count).back(), c.event);
  }
  DestroyStub();
}

TEST_F(GpuVideoDecodeAcceleratorTest, InvalidAssignmentReachesNoDecoderAndReportsOnce) {
  FakeGpuVideoDecodeAcceleratorFactory provider(
      Vp9Only(), {gfx::Size(16, 8), 2, PIXEL_FORMAT_ARGB, kTexture2D, false});
  ASSERT_TRUE(CreateAccelerator());
  MakeClientTexture(101, gfx::Size(16, 8));
  MakeClientTexture(102, gfx::Size(16, 8));
  // Half the width the decoder asks for, to be used in the wrong-size case.
  MakeClientTexture(103, gfx::Size(8, 8));
  Send(base::BindOnce([](BitstreamBuffer b, wire::GpuAcceleratedVideoDecoder* d) {
    d->Decode(std::move(b));
  }, ColorBuffer(5, 1)));
  // Waits for the request for buffers, because assignments are checked against the counts and size
  // it carries.
  client_.WaitFor(1);

  // In three of the four lists the first assignment is valid, so a refusal has to hold back the
  // whole list and not just the bad entry.
  const std::vector<std::vector<wire::PictureBufferAssignment>> refused = {
      {{0, {101}}, {-1, {102}}},  // negative id
      {{0, {101, 102}}, {1, {}}},  // wrong number of textures
      {{0, {101}}, {1, {999}}},   // unknown texture
      {{0, {101}}, {1, {103}}},   // wrong level size
  };
  size_t count = 1;
  for (const auto& assignments : refused) {
    Send(base::BindOnce([](std::vector<wire::PictureBufferAssignment> a,
                           wire::GpuAcceleratedVideoDecoder* d) {
      d->AssignPictureBuffers(std::move(a));
    }, assignments));
    // "error 2" is INVALID_ARGUMENT. Waiting after each list ties the error to the list that
    // caused it.
    EXPECT_EQ(client_.WaitFor(++count).back(), "error 2");
  }
  // Nothing reached the decoder: it still waits for picture buffers.
  RunOn(io_, base::DoNothing());
  RunOn(gpu_, base::DoNothing());
  // One request for buffers plus one error for each of the four lists.
  EXPECT_EQ(client_.events().size(), 5u);
  // Buffer 0 appears in every list, so it would hold the decoded colour if one of them had got
  // through.
  EXPECT_TRUE(provider.last_decoder()->PicturePixels(0).empty());
  DestroyStub();
}

TEST_F(GpuVideoDecodeAcceleratorTest, ClientDisconnectThenStubDestructionTearsDownOnce) {
  FakeGpuVideoDecodeAcceleratorFactory provider(Vp9Only(), {});
  ASSERT_TRUE(CreateAccelerator());
  remote_.reset();
  // Gives the IO thread a turn after the remote is dropped, before the command buffer goes as
  // well. Teardown then has two causes, and only the first may act.
  RunOn(io_, base::DoNothing());
  DestroyStub();
  // Requests after teardown are dropped without an answer.
  EXPECT_TRUE(client_.events().empty());
}

// Initialize fails in three ways on one command buffer: an unsupported profile, an output mode
// other than kAllocate and a factory told to fail. None gets as far as a receiver.
TEST_F(GpuVideoDecodeAcceleratorTest, FailedInitialisationLeavesWithTheCommandBuffer) {
  FakeGpuVideoDecodeAcceleratorFactory provider(Vp9Only(), {});
  VideoDecodeAccelerator::Config h264;
  h264.profile = H264PROFILE_MAIN;
  EXPECT_FALSE(CreateAccelerator(h264));
  VideoDecodeAccelerator::Config import = Vp9Config();
  import.output_mode = VideoDecodeAccelerator::Config::OutputMode::kImport;
  EXPECT_FALSE(CreateAccelerator(import));
  provider.set_fail_create(true);
  EXPECT_FALSE(CreateAccelerator());
  // All three accelerators are still observers of the stub, and each deletes itself when told that
  // it is going.
  DestroyStub();
}

// Decodes on the IO thread and blocks there until let go.
class BlockingDecoder : public VideoDecodeAccelerator {
 public:
  BlockingDecoder(base::WaitableEvent* entered, base::WaitableEvent* release,
                  std::atomic<bool>* destroyed_while_decoding)
      : entered_(entered), release_(release), destroyed_while_decoding_(destroyed_while_decoding) {}
  // Records whether a decode was still running when the decoder was destroyed, which is what the
  // test checks.
  ~BlockingDecoder() override { destroyed_while_decoding_->store(decoding_.load()); }

  bool Initialize(const Config&, Client*) override { return true; }
  void Decode(BitstreamBuffer) override {
    // The flag is raised before `entered_` is signalled, so once the test has seen the signal, a
    // destruction would find it set.
    decoding_.store(true);
    entered_->Signal();
    // The wait has a limit, so a test that never releases the decoder fails instead of hanging.
    EXPECT_TRUE(release_->TimedWait(kTimeout));
    decoding_.store(false);
  }
  void Decode(base::scoped_refptr<DecoderBuffer>, int32_t) override {}
  void AssignPictureBuffers(const std::vector<PictureBuffer>&) override {}
  void ReusePictureBuffer(int32_t) override {}
  void Flush() override {}
  void Reset() override {}
  // Answering true is what makes the receiver decode on the IO thread instead of posting to the
  // GPU thread.
  bool TryToSetupDecodeOnSeparateSequence(
      const base::WeakPtr<Client>&,
      const base::scoped_refptr<base::SequencedTaskRunner>&) override {
    return true;
  }

 private:
  // Both events and the flag belong to the provider, which therefore has to outlive the decoder.
  base::WaitableEvent* const entered_;
  base::WaitableEvent* const release_;
  std::atomic<bool>* const destroyed_while_decoding_;
  // Atomic because the IO thread writes it and the GPU thread reads it in the destructor.
  std::atomic<bool> decoding_{false};
};

class BlockingDecoderProvider : public GpuVideoDecodeAcceleratorFactory::Provider,
                                public GpuVideoDecodeAcceleratorFactory {
 public:
  // Installs itself for as long as it lives; the destructor removes it again, so later tests do
  // not reach a dead provider.
  BlockingDecoderProvider() { GpuVideoDecodeAcceleratorFactory::SetProviderForTesting(this); }
  ~BlockingDecoderProvider() override {
    GpuVideoDecodeAcceleratorFactory::SetProviderForTesting(nullptr);
  }

  std::unique_ptr<GpuVideoDecodeAcceleratorFactory> Create(const GpuVideoDecodeGLClient&) override {
    // The caller takes ownership of the factory, but the provider lives on the test's stack. A
    // small forwarding object is handed out in its place.
    return std::make_unique<Factory>(this);
  }
  gpu::VideoDecodeAcceleratorCapabilities GetDecoderCapabilities() override { return Vp9Only(); }
  std::unique_ptr<VideoDecodeAccelerator> CreateVDA(VideoDecodeAccelerator::Client*,
                                                    const VideoDecodeAccelerator::Config&,
                                                    const gpu::GpuDriverBugWorkarounds&,
                                                    const gpu::GpuPreferences&,
                                                    MediaLog*) override {
    return std::make_unique<BlockingDecoder>(&entered, &release, &destroyed_while_decoding);
  }

  base::WaitableEvent entered;
  base::WaitableEvent release;
  std::atomic<bool> destroyed_while_decoding{false};

 private:
  class Factory : public GpuVideoDecodeAcceleratorFactory {
   public:
    explicit Factory(BlockingDecoderProvider* provider) : provider_(provider) {}
    std::unique_ptr<VideoDecodeAccelerator> CreateVDA(
        VideoDecodeAccelerator::Client* client, const VideoDecodeAccelerator::Config& config,
        const gpu::GpuDriverBugWorkarounds& workarounds, const gpu::GpuPreferences& preferences,
        MediaLog* log) override {
      return provider_->CreateVDA(client, config, workarounds, preferences, log);
    }

   private:
    BlockingDecoderProvider* const provider_;
  };
};

TEST_F(GpuVideoDecodeAcceleratorTest, DecoderOutlivesADecodeInProgressOnTheIOThread) {
  BlockingDecoderProvider provider;
  ASSERT_TRUE(CreateAccelerator());
  Send(base::BindOnce([](BitstreamBuffer b, wire::GpuAcceleratedVideoDecoder* d) {
    d->Decode(std::move(b));
  }, ColorBuffer(1, 1)));
  // From here the IO thread is known to be inside Decode and stays there until the release.
  ASSERT_TRUE(provider.entered.TimedWait(kTimeout));

  // The command buffer goes while the IO thread is inside the decoder; the decode ends a while
  // later.
  base::WaitableEvent destroyed;
  // Posted without waiting, since the GPU thread is expected to block in teardown until the decode
  // ends, and only this thread can release it.
  gpu_.task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                              [](gpu::CommandBufferStub* stub,
                                                 base::WaitableEvent* destroyed) {
                                                stub->channel()->DestroyCommandBuffer(
                                                    stub->route_id());
                                                destroyed->Signal();
                                              },
                                              stub_, &destroyed));
  // Destroying the command buffer must not return while the decode is running; 100 milliseconds
  // gives a teardown that fails to wait time to show itself.
  EXPECT_FALSE(destroyed.TimedWait(base::Milliseconds(100)));
  provider.release.Signal();
  ASSERT_TRUE(destroyed.TimedWait(kTimeout));
  // As in DestroyStub, a pass through each queue lets the posted destruction run before `provider`
  // goes out of scope.
  RunOn(io_, base::DoNothing());
  RunOn(gpu_, base::DoNothing());
  EXPECT_FALSE(provider.destroyed_while_decoding.load());
}

}  // namespace
}  // namespace media
