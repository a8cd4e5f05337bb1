/*
 * Drives a fake hardware decoder from two real threads, then checks the capability conversions and
 * what happens when the provider refuses to make a factory. The fixture makes the decoder on the
 * gpu thread and lets it decode on the io thread too. Client callbacks are logged as text that
 * ends with the thread's name, so one ordered log shows both what was reported and where. Tests
 * wait for a running total of calls, counted from the start of the test, before they look at the
 * entries.
 */
#include "platform/media/gpu/gpu_video_decode_accelerator_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/media/gpu/gpu_video_accelerator_util.h"
#include "testing/media/event_log.h"
#include "testing/media/fake_gpu_video_decode_accelerator_factory.h"

namespace media {
namespace {


// Records each call with the thread it came on.
class RecordingClient : public VideoDecodeAccelerator::Client {
 public:
  RecordingClient(base::Thread* gpu, base::Thread* io) : gpu_(gpu), io_(io) {}

  void NotifyInitializationDone(DecoderStatus) override { Record("init"); }
  void ProvidePictureBuffers(uint32_t count, VideoPixelFormat, uint32_t textures,
                             const gfx::Size& size, uint32_t) override {
    Record("provide " + std::to_string(count) + "x" + std::to_string(textures) + " " +
           size.ToString());
  }
  void DismissPictureBuffer(int32_t id) override { Record("dismiss " + std::to_string(id)); }
  void PictureReady(const Picture& picture) override {
    Record("picture " + std::to_string(picture.picture_buffer_id()) + " of " +
           std::to_string(picture.bitstream_buffer_id()));
  }
  void NotifyEndOfBitstreamBuffer(int32_t id) override { Record("end " + std::to_string(id)); }
  void NotifyFlushDone() override { Record("flushed"); }
  void NotifyResetDone() override { Record("reset"); }
  void NotifyError(VideoDecodeAccelerator::Error error) override {
    Record("error " + std::to_string(error));
  }

  // The calls once `count` have arrived; a failure when they do not.
  std::vector<std::string> WaitFor(size_t count) { return calls_.WaitFor(count); }

  base::WeakPtr<Client> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  // Asks each task runner whether it is running the current task, so the name tells where the
  // callback really ran. A callback on neither thread is logged as "other" and fails the text
  // comparison.
  void Record(const std::string& call) {
    const char* thread = gpu_->task_runner()->RunsTasksInCurrentSequence()  ? "gpu"
                         : io_->task_runner()->RunsTasksInCurrentSequence() ? "io"
                                                                            : "other";
    calls_.Record(call + " on " + thread);
  }

  // Borrowed from the fixture, which declares both threads before the client, so they outlive it.
  base::Thread* const gpu_;
  base::Thread* const io_;
  EventLog calls_{"calls"};
  // Declared last so that it is destroyed first: weak pointers go null before the log they would
  // lead to is gone.
  base::WeakPtrFactory<RecordingClient> weak_factory_{this};
};

// Packs one colour into a four-byte shared region, lowest byte first: 0xFF112233 is stored as 33
// 22 11 FF. The mapping is made before the region is moved into the returned buffer, since the
// moved-from region could no longer be mapped.
BitstreamBuffer ColorBuffer(int32_t id, uint32_t color) {
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(4);
  base::WritableSharedMemoryMapping mapping = region.Map();
  for (int i = 0; i < 4; ++i) static_cast<uint8_t*>(mapping.memory())[i] = color >> (8 * i);
  return BitstreamBuffer(id, std::move(region), 4);
}

// Runs `task` on `thread` and waits for it.
void RunOn(base::Thread& thread, base::OnceClosure task) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), std::move(task)));
}

gpu::VideoDecodeAcceleratorCapabilities Vp9Only() {
  gpu::VideoDecodeAcceleratorCapabilities capabilities;
  // The maximum size comes before the minimum. Both are gfx::Size, so swapping them would still
  // compile.
  capabilities.supported_profiles.push_back(
      {VP9PROFILE_PROFILE0, gfx::Size(4096, 4096), gfx::Size(16, 16), false});
  return capabilities;
}

// Holds the threads, provider, client and decoder of one test. The test body runs on a thread of
// its own and reaches the decoder through tasks it waits for, so it never calls the decoder
// directly.
class FakeDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpu_.StartAndWaitForTesting());
    ASSERT_TRUE(io_.StartAndWaitForTesting());
  }
  void TearDown() override {
    // The decoder is destroyed on the gpu thread, where it was made, so this has to run before
    // that thread stops. When no decoder was made, the reset does nothing.
    RunOn(gpu_,
          base::BindOnce([](std::unique_ptr<VideoDecodeAccelerator>* decoder) { decoder->reset(); },
                         &decoder_));
    gpu_.Stop();
    io_.Stop();
  }

  void CreateOnGpu(VideoCodecProfile profile) {
    RunOn(gpu_, base::BindOnce(
                    [](FakeDecoderTest* test, VideoCodecProfile profile) {
                      // Goes through the static Create to show that the provider is the one
                      // answering, which the count of created factories relies on. The decoder
                      // itself then comes straight from provider_, not from this factory.
                      std::unique_ptr<GpuVideoDecodeAcceleratorFactory> factory =
                          GpuVideoDecodeAcceleratorFactory::Create(GpuVideoDecodeGLClient());
                      ASSERT_TRUE(factory);
                      VideoDecodeAccelerator::Config config;
                      config.profile = profile;
                      test->decoder_ = test->provider_.CreateDecoder(&test->client_, config);
                      // Null for an unsupported profile; decode_on_io_ then stays false.
                      if (test->decoder_) {
                        test->decode_on_io_ = test->decoder_->TryToSetupDecodeOnSeparateSequence(
                            test->client_.GetWeakPtr(), test->io_.task_runner());
                      }
                    },
                    this, profile));
  }

  base::Thread gpu_{"gpu"};
  base::Thread io_{"io"};
  // The size and the count of 2 come back in the first client call, "provide 2x1 4x2". With two
  // picture buffers, a third decode has to wait for a reuse.
  FakeVideoDecodeAccelerator::Options options_{gfx::Size(4, 2), 2, PIXEL_FORMAT_ARGB, 0x0DE1, true};
  // Reads options_, and client_ below takes the threads' addresses, so the order of these members
  // matters.
  FakeGpuVideoDecodeAcceleratorFactory provider_{Vp9Only(), options_};
  RecordingClient client_{&gpu_, &io_};
  std::unique_ptr<VideoDecodeAccelerator> decoder_;
  bool decode_on_io_ = false;
};

TEST_F(FakeDecoderTest, RefusesUnsupportedProfiles) {
  CreateOnGpu(H264PROFILE_MAIN);
  EXPECT_FALSE(decoder_);
  // The factory was still made: the profile is refused when the decoder is asked for, not earlier.
  EXPECT_EQ(provider_.factories_created(), 1);
}

TEST_F(FakeDecoderTest, DecodesSolidColoursOnTheThreadsItWasGiven) {
  CreateOnGpu(VP9PROFILE_PROFILE0);
  ASSERT_TRUE(decoder_);
  ASSERT_TRUE(decode_on_io_);
  // Raw pointers for use in tasks; decoder_ keeps ownership until TearDown.
  VideoDecodeAccelerator* decoder = decoder_.get();
  FakeVideoDecodeAccelerator* fake = provider_.last_decoder();

  RunOn(gpu_,
        base::BindOnce([](VideoDecodeAccelerator* d) { d->Decode(ColorBuffer(7, 0xFF112233u)); },
                       decoder));
  // Buffer 7 cannot be decoded yet because there are no picture buffers, so the only call is the
  // request for them. Its picture follows once they are assigned, with no second Decode.
  EXPECT_EQ(client_.WaitFor(1), std::vector<std::string>{"provide 2x1 4x2 on gpu"});
  RunOn(gpu_, base::BindOnce(
                  [](VideoDecodeAccelerator* d) {
                    d->AssignPictureBuffers(
                        {PictureBuffer(10, gfx::Size(4, 2), {1}, {1}, 0x0DE1, PIXEL_FORMAT_ARGB),
                         PictureBuffer(11, gfx::Size(4, 2), {2}, {2}, 0x0DE1, PIXEL_FORMAT_ARGB)});
                  },
                  decoder));
  EXPECT_EQ(client_.WaitFor(3)[1], "picture 10 of 7 on gpu");
  // Eight pixels, 4 times 2, each in the colour that was sent.
  EXPECT_EQ(fake->PicturePixels(10), std::vector<uint32_t>(8, 0xFF112233u));

  // Decoded on the IO thread: reported there.
  RunOn(io_,
        base::BindOnce([](VideoDecodeAccelerator* d) { d->Decode(ColorBuffer(8, 0xFF445566u)); },
                       decoder));
  // Three calls came before, so the picture and the end of buffer 8 are entries 3 and 4.
  std::vector<std::string> calls = client_.WaitFor(5);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3], "picture 11 of 8 on io");
  EXPECT_EQ(calls[4], "end 8 on io");
  EXPECT_EQ(fake->PicturePixels(11), std::vector<uint32_t>(8, 0xFF445566u));

  // No picture buffer is free: the third buffer waits for a reuse, and the flush for it.
  RunOn(gpu_, base::BindOnce(
                  [](VideoDecodeAccelerator* d) {
                    d->Decode(ColorBuffer(9, 0xFF000000u));
                    d->Flush();
                  },
                  decoder));
  RunOn(gpu_,
        base::BindOnce([](VideoDecodeAccelerator* d) { d->ReusePictureBuffer(10); }, decoder));
  // Freeing picture buffer 10 lets buffer 9 through, and the flush is reported only after it:
  // entries 5, 6 and 7.
  calls = client_.WaitFor(8);
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[5], "picture 10 of 9 on gpu");
  EXPECT_EQ(calls[6], "end 9 on gpu");
  EXPECT_EQ(calls[7], "flushed on gpu");

  // A short buffer cannot be read; a reset drops what waits.
  RunOn(gpu_, base::BindOnce(
                  [](VideoDecodeAccelerator* d) {
                    d->Decode(BitstreamBuffer(12, base::UnsafeSharedMemoryRegion::Create(2), 2));
                    d->Decode(ColorBuffer(13, 1));
                    d->Reset();
                  },
                  decoder));
  // Only two calls are added for three requests. Picture buffers 10 and 11 are both in use again,
  // so buffer 13 is still waiting when the reset drops it, and it gets neither a picture nor an
  // end.
  calls = client_.WaitFor(10);
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[8], "error 3 on gpu");
  EXPECT_EQ(calls[9], "reset on gpu");
}

// Passes one entry through each conversion. The decode sizes differ, 4096 against 16, so a mix-up
// of minimum and maximum would show.
TEST(GpuVideoAcceleratorUtilTest, ConvertsCapabilitiesAndProfiles) {
  const VideoDecodeAccelerator::Capabilities capabilities =
      GpuVideoAcceleratorUtil::ConvertGpuToMediaDecodeCapabilities(Vp9Only());
  ASSERT_EQ(capabilities.supported_profiles.size(), 1u);
  EXPECT_EQ(capabilities.supported_profiles[0].profile, VP9PROFILE_PROFILE0);
  EXPECT_EQ(capabilities.supported_profiles[0].max_resolution, gfx::Size(4096, 4096));
  EXPECT_EQ(capabilities.supported_profiles[0].min_resolution, gfx::Size(16, 16));

  VideoEncodeAccelerator::SupportedProfile encode;
  encode.profile = H264PROFILE_HIGH;
  encode.max_resolution = gfx::Size(1920, 1080);
  encode.max_framerate_numerator = 30;
  encode.max_framerate_denominator = 1;
  const gpu::VideoEncodeAcceleratorSupportedProfiles gpu_profiles =
      GpuVideoAcceleratorUtil::ConvertMediaToGpuEncodeProfiles({encode});
  ASSERT_EQ(gpu_profiles.size(), 1u);
  EXPECT_EQ(gpu_profiles[0].profile, H264PROFILE_HIGH);
  EXPECT_EQ(gpu_profiles[0].max_resolution, gfx::Size(1920, 1080));
  EXPECT_EQ(gpu_profiles[0].max_framerate_numerator, 30u);
}

// Constructing the fake is enough to make it answer the static Create. Its refusal reaches the
// caller as null; the fallback factory would have made the first check fail.
TEST(GpuVideoDecodeAcceleratorFactoryTest, FailsWithoutAFactoryWhenTheProviderSaysSo) {
  FakeGpuVideoDecodeAcceleratorFactory provider(Vp9Only(), {});
  provider.set_fail_create(true);
  EXPECT_FALSE(GpuVideoDecodeAcceleratorFactory::Create(GpuVideoDecodeGLClient()));
  provider.set_fail_create(false);
  EXPECT_TRUE(GpuVideoDecodeAcceleratorFactory::Create(GpuVideoDecodeGLClient()));
}

}  // namespace
}  // namespace media
