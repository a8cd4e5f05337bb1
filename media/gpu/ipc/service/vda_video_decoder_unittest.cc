/*
 * Exercises the decoder across two real threads, with a fake accelerator and a fake command-buffer
 * helper under it and the real PictureBufferManager between. Each fixture call is run on the
 * parent thread, and each answer comes back there as a callback that adds a line of text to one
 * event log. Tests wait for a total number of events and compare the whole list, so order, status
 * and missing or repeated answers are checked together. Frames given out are kept in the fixture,
 * which holds their picture buffers and lets a test stall decoding until it releases them.
 */
#include "media/gpu/ipc/service/vda_video_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/media/base/decoder_buffer.h"
#include "platform/media/base/video_frame.h"
#include "testing/media/event_log.h"
#include "testing/media/fake_command_buffer_helper.h"
#include "testing/media/fake_video_decode_accelerator.h"
#include "testing/media/recording_media_log.h"

namespace media {
namespace {

// Bounds the polling loop of the timestamp test with the same limit the thread helpers use.
constexpr base::TimeDelta kDecoderTimeout = base::test::kThreadTimeout;

// A failed ASSERT returns from this helper only: the test is marked failed, but its caller carries
// on with the next statement.
void RunOnDecoderThread(base::Thread& thread, base::OnceClosure task) {
  ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), std::move(task)));
}

// The colour goes in lowest byte first, each cast keeping eight bits: 0xFF00FF00 becomes 00 FF 00
// FF. Four bytes make a buffer the fake accepts, while the one-byte buffer of the error test makes
// it report an error.
base::scoped_refptr<DecoderBuffer> DecoderColorBuffer(uint32_t color, int timestamp_ms) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                            static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 24)};
  base::scoped_refptr<DecoderBuffer> buffer = DecoderBuffer::CopyFrom(bytes, 4);
  buffer->set_timestamp(base::Milliseconds(timestamp_ms));
  return buffer;
}

// With no arguments this is a configuration the fixture's decoder accepts. The refusal cases each
// depart from it in one respect, so the message logged can be tied to that respect.
VideoDecoderConfig DecoderVp9Config(
    VideoDecoderConfig::AlphaMode alpha = VideoDecoderConfig::AlphaMode::kIsOpaque,
    EncryptionScheme encryption = EncryptionScheme::kUnencrypted,
    VideoCodec codec = VideoCodec::kVP9, VideoCodecProfile profile = VP9PROFILE_PROFILE0) {
  return VideoDecoderConfig(codec, profile, alpha, VideoColorSpace(), gfx::Size(16, 8),
                            gfx::Rect(16, 8), VideoAspectRatio::PAR(1, 1), encryption);
}

// A decoder run with its parent thread and its GPU thread real. What reaches the caller is
// recorded as text, in order.
class VdaVideoDecoderTest : public testing::Test {
 public:
  using CreateVda = VdaVideoDecoder::CreateAndInitializeVdaCB;

  // The threads must run before Create, which hands their task runners to the decoder. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(parent_.StartAndWaitForTesting());
    ASSERT_TRUE(gpu_.StartAndWaitForTesting());
  }
  void TearDown() override {
    // Teardown needs both threads, so a decoder the test left behind is ended before either is
    // stopped. A test that called Destroy itself has left decoder_ null.
    if (decoder_) Destroy();
    gpu_.Stop();
    parent_.Stop();
  }

  // The fake decoder of `options`, or what `create_vda` makes.
  void Create(const FakeVideoDecodeAccelerator::Options& options, CreateVda create_vda = {}) {
    // A default-constructed callback is null and tests false, so tests that pass only options get
    // the fake.
    if (!create_vda) {
      create_vda = base::BindRepeating(
          [](VdaVideoDecoderTest* test, FakeVideoDecodeAccelerator::Options options,
             base::scoped_refptr<CommandBufferHelper>, VideoDecodeAccelerator::Client* client,
             MediaLog*, const VideoDecodeAccelerator::Config& config)
              -> std::unique_ptr<VideoDecodeAccelerator> {
            auto vda = std::make_unique<FakeVideoDecodeAccelerator>(options);
            // Refusal yields null, which the decoder treats as having no accelerator and answers
            // with a failed initialisation.
            if (!vda->Initialize(config, client)) return nullptr;
            test->fake_vda_ = vda.get();
            return vda;
          },
          base::Unretained(this), options);
    }
    // H264 is deliberately absent from what the accelerator supports, which is what the
    // "Unsupported profile" case relies on. The 16x8 streams fit the size range, their height of 8
    // being right at its lower end.
    VideoDecodeAccelerator::Capabilities capabilities;
    capabilities.supported_profiles.push_back(
        {VP9PROFILE_PROFILE0, gfx::Size(8, 8), gfx::Size(4096, 4096), false});
    capabilities.supported_profiles.push_back(
        {VP9PROFILE_PROFILE2, gfx::Size(8, 8), gfx::Size(4096, 4096), false});
    auto log = std::make_unique<RecordingMediaLog>();
    // The pointer is taken before the log moves into the decoder, which then owns it. Read log_
    // only while that decoder lives: after Destroy it points at nothing usable until the next
    // Create.
    log_ = log.get();
    // The constructor is called directly instead of VdaVideoDecoder::Create because it accepts the
    // factories, which is how the fakes get in.
    decoder_ = std::make_unique<VdaVideoDecoder>(
        parent_.task_runner(), gpu_.task_runner(), std::move(log), gfx::ColorSpace(),
        base::BindOnce(&PictureBufferManager::Create),
        base::BindOnce([](base::scoped_refptr<CommandBufferHelper> helper) { return helper; },
                       base::scoped_refptr<CommandBufferHelper>(helper_)),
        std::move(create_vda), capabilities);
  }

  // DestroyAsync has to be called on the parent thread and leaves the rest of the teardown to the
  // GPU thread. The empty task queued there afterwards runs behind that work, so the decoder is
  // gone on return and a new one may be created.
  void Destroy() {
    RunOnDecoderThread(parent_, base::BindOnce(
                                    [](std::unique_ptr<VdaVideoDecoder> decoder) {
                                      VdaVideoDecoder::DestroyAsync(std::move(decoder));
                                    },
                                    std::move(decoder_)));
    RunOnDecoderThread(gpu_, base::DoNothing());
  }

  // Returns once the call has been made, not once it is answered. The answer arrives later as
  // "init" and a status code, so tests wait for that event before decoding.
  void Initialize(const VideoDecoderConfig& config) {
    RunOnDecoderThread(
        parent_,
        base::BindOnce(
            [](VdaVideoDecoderTest* test, VideoDecoderConfig config) {
              test->decoder_->Initialize(
                  config, false, nullptr,
                  base::BindOnce(&VdaVideoDecoderTest::Record, base::Unretained(test), "init"),
                  base::BindRepeating(&VdaVideoDecoderTest::OnFrame, base::Unretained(test)),
                  base::DoNothing());
            },
            this, config));
  }

  // The name labels this buffer's answer in the log. Returning does not mean the buffer was
  // decoded, only that the decoder was given it, so successive calls reach the decoder in the
  // order the test makes them.
  void Decode(base::scoped_refptr<DecoderBuffer> buffer, std::string name) {
    RunOnDecoderThread(parent_,
                       base::BindOnce(
                           [](VdaVideoDecoderTest* test, base::scoped_refptr<DecoderBuffer> buffer,
                              std::string name) {
                             test->decoder_->Decode(std::move(buffer),
                                                    base::BindOnce(&VdaVideoDecoderTest::Record,
                                                                   base::Unretained(test), name));
                           },
                           this, std::move(buffer), std::move(name)));
  }

  void Reset() {
    RunOnDecoderThread(parent_,
                       base::BindOnce(
                           [](VdaVideoDecoderTest* test) {
                             // The reset closure carries no status, so its event has no number
                             // after it.
                             test->decoder_->Reset(base::BindOnce(
                                 [](VdaVideoDecoderTest* test) { test->Append("reset done"); },
                                 base::Unretained(test)));
                           },
                           this));
  }

  void Record(std::string name, DecoderStatus status) {
    // A name and a code make one event: "decode a" with code 0 reads "decode a 0". In the expected
    // lists 0 is success, 1 failure and 2 a decode or flush aborted by a reset.
    Append(name + " " + std::to_string(static_cast<int>(status.code())));
  }
  // The frame is kept before its event is told, so a test that waited for the event finds it.
  void OnFrame(base::scoped_refptr<VideoFrame> frame) {
    // The text is built first because the frame is moved away below and could not be asked for its
    // timestamp afterwards.
    const std::string event = "frame at " + std::to_string(frame->timestamp().InMilliseconds());
    {
      base::AutoLock hold(lock_);
      frames_.push_back(std::move(frame));
    }
    Append(event);
  }
  void Append(std::string event) { events_.Record(std::move(event)); }
  // The count is the total since the fixture began or the log was last cleared, not the number of
  // new events. After "init 0", one decoded buffer brings it to 3: init, frame, decode.
  std::vector<std::string> WaitFor(size_t count) { return events_.WaitFor(count); }
  // Lets the threads run out their posted work, then the events.
  std::vector<std::string> Settle() {
    // One pass runs what the GPU thread has queued and then what that work posted to the parent
    // thread. Further passes cover answers that make the parent post to the GPU thread again. Work
    // needing more crossings than the three passes give may still be outstanding.
    for (int i = 0; i < 3; ++i) {
      RunOnDecoderThread(gpu_, base::DoNothing());
      RunOnDecoderThread(parent_, base::DoNothing());
    }
    return events_.events();
  }
  void ReleaseFrames() {
    // The frames are swapped into a local so that they are dropped at the end of the function,
    // after the lock is let go. Releasing them returns picture buffers, and that work should not
    // run while OnFrame may be waiting for the same lock.
    std::vector<base::scoped_refptr<VideoFrame>> frames;
    {
      base::AutoLock hold(lock_);
      frames.swap(frames_);
    }
  }

  base::Thread parent_{"parent"};
  base::Thread gpu_{"gpu"};
  base::scoped_refptr<FakeCommandBufferHelper> helper_ =
      base::MakeRefCounted<FakeCommandBufferHelper>();
  RecordingMediaLog* log_ = nullptr;
  std::atomic<FakeVideoDecodeAccelerator*> fake_vda_{nullptr};
  std::unique_ptr<VdaVideoDecoder> decoder_;
  EventLog events_{"decoder events"};
  base::Lock lock_;
  // Guarded by lock_, since the parent thread appends and the test's own thread reads or empties
  // it. A frame kept here keeps its picture buffer from being reused.
  std::vector<base::scoped_refptr<VideoFrame>> frames_;
};

TEST_F(VdaVideoDecoderTest, DecodesIntoFramesAndFlushes) {
  // Two picture buffers let both a and b be decoded while their frames are still held.
  Create({gfx::Size(16, 8), 2, PIXEL_FORMAT_ARGB, 0x0DE1, false});
  Initialize(DecoderVp9Config());
  EXPECT_EQ(WaitFor(1), std::vector<std::string>{"init 0"});
  EXPECT_EQ(decoder_->MaxDecodeRequests(), 4);
  EXPECT_EQ(decoder_->DecoderTypeId(), 14);
  EXPECT_FALSE(decoder_->NeedsStreamConversion());

  Decode(DecoderColorBuffer(0xFF0000FF, 10), "decode a");
  Decode(DecoderColorBuffer(0xFF00FF00, 20), "decode b");
  Decode(DecoderBuffer::CreateEOSBuffer(), "flush");
  // Each frame is delivered before its decode is answered, and the flush is answered only after
  // both decodes.
  EXPECT_EQ(WaitFor(6), (std::vector<std::string>{"init 0", "frame at 10", "decode a 0",
                                                 "frame at 20", "decode b 0", "flush 0"}));
  // frames_ now holds both picture buffers, so no further picture could be put out without
  // waiting.
  EXPECT_FALSE(decoder_->CanReadWithoutWaiting());

  // Released frames hand their buffers back, and decoding goes on.
  ReleaseFrames();
  // This decode needs a buffer back from ReleaseFrames. It adds two events to the six before it,
  // so its frame is at index 6.
  Decode(DecoderColorBuffer(0xFFFF0000, 30), "decode c");
  EXPECT_EQ(WaitFor(8)[6], "frame at 30");
  // Still eight after settling: no callback was answered a second time.
  EXPECT_EQ(Settle().size(), 8u);
}

TEST_F(VdaVideoDecoderTest, ResetAbortsPendingDecodesInOrderThenFlushThenRunsTheClosure) {
  Create({gfx::Size(16, 8), 1, PIXEL_FORMAT_ARGB, 0x0DE1, false});
  Initialize(DecoderVp9Config());
  WaitFor(1);
  Decode(DecoderColorBuffer(1, 1), "decode 0");
  // Init, frame and decode must all be in before the next buffers are given, so that decode 0 is
  // finished and only the later ones are pending at the reset.
  WaitFor(3);
  // The one picture buffer stays in a frame: what follows waits.
  Decode(DecoderColorBuffer(2, 2), "decode 1");
  Decode(DecoderColorBuffer(3, 3), "decode 2");
  Decode(DecoderColorBuffer(4, 4), "decode 3");
  Decode(DecoderBuffer::CreateEOSBuffer(), "flush");
  Reset();
  // The three stalled decodes are aborted in the order they were given, which follows from
  // decode_cbs_ being a map sorted by rising buffer id. The flush comes next, and the reset
  // closure last.
  EXPECT_EQ(WaitFor(8), (std::vector<std::string>{"init 0", "frame at 1", "decode 0 0",
                                                 "decode 1 2", "decode 2 2", "decode 3 2",
                                                 "flush 2", "reset done"}));
  EXPECT_EQ(Settle().size(), 8u);
}

TEST_F(VdaVideoDecoderTest, AcceleratorErrorAnswersEveryCallbackOnce) {
  Create({gfx::Size(16, 8), 1, PIXEL_FORMAT_ARGB, 0x0DE1, false});
  Initialize(DecoderVp9Config());
  WaitFor(1);
  Decode(DecoderColorBuffer(1, 1), "decode 0");
  WaitFor(3);
  // The single picture buffer is held by frame 1, so this decode and the flush behind it are still
  // unanswered when the error strikes.
  Decode(DecoderColorBuffer(2, 2), "decode 1");
  Decode(DecoderBuffer::CreateEOSBuffer(), "flush");
  // Too short to read: the accelerator reports an error.
  Decode(DecoderBuffer::CopyFrom(reinterpret_cast<const uint8_t*>("x"), 1), "decode 2");
  // The flush was requested before decode 2 but is answered after it: on an error the pending
  // decodes are failed first, then the flush.
  EXPECT_EQ(WaitFor(6), (std::vector<std::string>{"init 0", "frame at 1", "decode 0 0",
                                                 "decode 1 1", "decode 2 1", "flush 1"}));
  // After the error a decode is failed without reaching the accelerator's output, while a reset
  // still runs its closure, so a caller waiting on either is not left hanging.
  Decode(DecoderColorBuffer(3, 3), "decode 3");
  Reset();
  EXPECT_EQ(Settle(), (std::vector<std::string>{"init 0", "frame at 1", "decode 0 0",
                                               "decode 1 1", "decode 2 1", "flush 1",
                                               "decode 3 1", "reset done"}));
  EXPECT_EQ(log_->entries().back(),
            RecordingMediaLog::Entry(MediaLogMessageLevel::kERROR, "VDA Error 3"));
}

TEST_F(VdaVideoDecoderTest, RefusedConfigurationsFailInitialisation) {
  struct Case {
    VideoDecoderConfig config;
    MediaLogMessageLevel level;
    const char* message;
  } cases[] = {
      {DecoderVp9Config(VideoDecoderConfig::AlphaMode::kIsOpaque, EncryptionScheme::kUnencrypted,
                        VideoCodec::kH264, H264PROFILE_MAIN),
       MediaLogMessageLevel::kINFO, "Unsupported profile"},
      {DecoderVp9Config(VideoDecoderConfig::AlphaMode::kHasAlpha), MediaLogMessageLevel::kINFO,
       "Alpha formats are not supported"},
      {DecoderVp9Config(VideoDecoderConfig::AlphaMode::kIsOpaque, EncryptionScheme::kCenc),
       MediaLogMessageLevel::kINFO, "Encrypted streams are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case needs its own decoder, because one that has refused a configuration refuses the
    // later ones too.
    Create({});
    Initialize(c.config);
    EXPECT_EQ(Settle(), std::vector<std::string>{"init 1"});
    // Comparing the full list shows that a refusal logs one message and no more.
    EXPECT_EQ(log_->entries(), (std::vector<RecordingMediaLog::Entry>{{c.level, c.message}}));
    // Once failed, always failed.
    Initialize(DecoderVp9Config());
    EXPECT_EQ(Settle(), (std::vector<std::string>{"init 1", "init 1"}));
    // The old decoder must go through Destroy before the next Create, since assigning over
    // decoder_ would delete it on the test's thread. Clearing the events starts the next case's
    // count from zero.
    Destroy();
    events_.Clear();
  }
}

TEST_F(VdaVideoDecoderTest, ReinitialisationKeepsTheAcceleratorUnlessTheCodecOrColourChanges) {
  Create({});
  Initialize(DecoderVp9Config());
  WaitFor(1);
  Initialize(DecoderVp9Config());
  EXPECT_EQ(WaitFor(2), (std::vector<std::string>{"init 0", "init 0"}));
  // An identical configuration is accepted again without a word in the log.
  EXPECT_TRUE(log_->entries().empty());

  // H264 is also missing from the supported profiles, yet on a decoder already initialised for VP9
  // the refusal is reported as an error about the codec, not as the milder "Unsupported profile".
  Initialize(DecoderVp9Config(VideoDecoderConfig::AlphaMode::kIsOpaque,
                              EncryptionScheme::kUnencrypted, VideoCodec::kH264, H264PROFILE_MAIN));
  EXPECT_EQ(WaitFor(3).back(), "init 1");
  EXPECT_EQ(log_->entries().back(),
            RecordingMediaLog::Entry(MediaLogMessageLevel::kERROR, "Codec cannot be changed"));
}

TEST_F(VdaVideoDecoderTest, NoAcceleratorAnswersInitialisationWithFailure) {
  Create({}, base::BindRepeating(
                 [](base::scoped_refptr<CommandBufferHelper>, VideoDecodeAccelerator::Client*,
                    MediaLog*, const VideoDecodeAccelerator::Config&)
                     -> std::unique_ptr<VideoDecodeAccelerator> { return nullptr; }));
  Initialize(DecoderVp9Config());
  EXPECT_EQ(WaitFor(1), std::vector<std::string>{"init 1"});
  // A decode after failed initialisation is still answered, with a failure, and not dropped.
  Decode(DecoderColorBuffer(1, 1), "decode");
  EXPECT_EQ(Settle(), (std::vector<std::string>{"init 1", "decode 1"}));
}

// Decodes on the thread it is given and reports its error there at once, while the GPU thread
// keeps resetting it.
class ErrorOnDecodeThreadAccelerator : public VideoDecodeAccelerator {
 public:
  explicit ErrorOnDecodeThreadAccelerator(std::atomic<int>* gpu_calls_after_error)
      : gpu_calls_after_error_(gpu_calls_after_error) {}

  bool Initialize(const Config&, Client*) override { return true; }
  void Decode(BitstreamBuffer) override {}
  void Decode(base::scoped_refptr<DecoderBuffer>, int32_t) override {
    decode_client_->NotifyError(PLATFORM_FAILURE);
    // The flag goes up only once NotifyError has returned, so a Reset that reads it before the
    // report is complete is not counted.
    error_reported_.store(true);
  }
  void AssignPictureBuffers(const std::vector<PictureBuffer>&) override {}
  void ReusePictureBuffer(int32_t) override {}
  void Flush() override {}
  void Reset() override {
    if (error_reported_.load()) gpu_calls_after_error_->fetch_add(1);
  }
  bool TryToSetupDecodeOnSeparateSequence(
      const base::WeakPtr<Client>& decode_client,
      const base::scoped_refptr<base::SequencedTaskRunner>&) override {
    // Returning true accepts decoding on the separate sequence, here the parent thread. Decode
    // then runs there and reports through this client pointer, while Reset keeps arriving on the
    // GPU thread.
    decode_client_ = decode_client;
    return true;
  }

 private:
  base::WeakPtr<Client> decode_client_;
  std::atomic<bool> error_reported_{false};
  std::atomic<int>* const gpu_calls_after_error_;
};

TEST_F(VdaVideoDecoderTest, ErrorReportedOnTheParentThreadStopsAcceleratorWorkAtOnce) {
  std::atomic<int> gpu_calls_after_error{0};
  Create({}, base::BindRepeating(
                 [](std::atomic<int>* calls, base::scoped_refptr<CommandBufferHelper>,
                    VideoDecodeAccelerator::Client* client, MediaLog*,
                    const VideoDecodeAccelerator::Config& config)
                     -> std::unique_ptr<VideoDecodeAccelerator> {
                   auto vda = std::make_unique<ErrorOnDecodeThreadAccelerator>(calls);
                   EXPECT_TRUE(vda->Initialize(config, client));
                   return vda;
                 },
                 &gpu_calls_after_error));
  Initialize(DecoderVp9Config());
  WaitFor(1);
  // The GPU thread is kept busy with the accelerator while the parent thread reports.
  RunOnDecoderThread(parent_, base::BindOnce(
                                  [](VdaVideoDecoderTest* test) {
                                    // The resets and the decode share one parent task, so the GPU
                                    // thread may still have many resets queued when the error is
                                    // reported. Their empty closures leave no events, which is why
                                    // only init and the decode are expected below.
                                    for (int i = 0; i < 200; ++i) {
                                      test->decoder_->Reset(base::DoNothing());
                                    }
                                    test->decoder_->Decode(
                                        DecoderColorBuffer(1, 1),
                                        base::BindOnce(&VdaVideoDecoderTest::Record,
                                                       base::Unretained(test), "decode"));
                                  },
                                  this));
  std::vector<std::string> events = Settle();
  EXPECT_EQ(events, (std::vector<std::string>{"init 0", "decode 1"}));
  // A count above zero would mean the GPU thread entered the accelerator after the report. The
  // decoder's vda_error_ flag, set on the reporting thread, has to stop that before any cleanup
  // posted to the GPU thread has run.
  EXPECT_EQ(gpu_calls_after_error.load(), 0);
  EXPECT_EQ(log_->entries().back(),
            RecordingMediaLog::Entry(MediaLogMessageLevel::kERROR, "VDA Error 4"));
}

// A picture that names no visible rect shows the configuration's, at its natural size; one that
// names its own keeps it.
TEST_F(VdaVideoDecoderTest, PictureWithoutAVisibleRectShowsTheConfiguredOne) {
  const VideoDecoderConfig config(VideoCodec::kVP9, VP9PROFILE_PROFILE0,
                                  VideoDecoderConfig::AlphaMode::kIsOpaque, VideoColorSpace(),
                                  gfx::Size(16, 8), gfx::Rect(2, 1, 12, 6),
                                  VideoAspectRatio::PAR(2, 1), EncryptionScheme::kUnencrypted);
  // The 2:1 pixel aspect doubles the width of whichever visible rect applies: the configured 12x6
  // gives 24x6, and the picture's own 16x8 gives 32x8.
  const struct {
    bool empty_visible_rect;
    gfx::Rect visible_rect;
    gfx::Size natural_size;
  } cases[] = {
      {true, gfx::Rect(2, 1, 12, 6), gfx::Size(24, 6)},
      {false, gfx::Rect(16, 8), gfx::Size(32, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.empty_visible_rect ? "empty" : "named");
    FakeVideoDecodeAccelerator::Options options;
    options.empty_visible_rect = c.empty_visible_rect;
    Create(options);
    Initialize(config);
    // A decoder takes buffers once its initialisation is answered.
    ASSERT_EQ(WaitFor(1).size(), 1u);
    Decode(DecoderColorBuffer(1, 5), "decode");
    // Init, frame and decode make three events, so the frame is certain to be in frames_ when it
    // is inspected.
    ASSERT_EQ(WaitFor(3).size(), 3u);
    {
      base::AutoLock hold(lock_);
      ASSERT_EQ(frames_.size(), 1u);
      EXPECT_EQ(frames_[0]->visible_rect(), c.visible_rect);
      EXPECT_EQ(frames_[0]->natural_size(), c.natural_size);
    }
    ReleaseFrames();
    Destroy();
    events_.Clear();
  }
}

// The decoder remembers the timestamps of the last 128 buffers it was given: a picture that comes
// back after 128 later buffers has lost its timestamp, the others keep theirs.
TEST_F(VdaVideoDecoderTest, PicturesOlderThanTheTimestampCacheLoseTheirTimestamps) {
  // Five more than the cache holds, so buffers 0 to 4 are pushed out by the time the last is
  // given. The first three have already come back by then, which leaves 3 and 4 to lose their
  // timestamps.
  constexpr int kBuffers = 133;
  Create({gfx::Size(16, 8), 3, PIXEL_FORMAT_ARGB, 0x0DE1, false});
  Initialize(DecoderVp9Config());
  WaitFor(1);
  // Three pictures come back at once, and are seen before the later buffers are given; the rest
  // wait for the frames, kept here, to be released.
  for (int i = 0; i < 3; ++i) Decode(DecoderColorBuffer(1, 1000 + i), "decode");
  // One init event, and a frame and a decode event for each of the three buffers, make seven.
  WaitFor(1 + 3 * 2);
  for (int i = 3; i < kBuffers; ++i) Decode(DecoderColorBuffer(1, 1000 + i), "decode");
  std::vector<int64_t> timestamps;
  // Without a deadline a decoder that stopped producing frames would loop here for good; with it,
  // the size check below fails instead.
  const base::TimeTicks deadline = base::TimeTicks::Now() + kDecoderTimeout;
  while (timestamps.size() < static_cast<size_t>(kBuffers) && base::TimeTicks::Now() < deadline) {
    std::vector<base::scoped_refptr<VideoFrame>> frames;
    {
      base::AutoLock hold(lock_);
      frames.swap(frames_);
    }
    for (const auto& frame : frames) timestamps.push_back(frame->timestamp().InMilliseconds());
    // The frames must be dropped before Settle so that their buffers return and the next pictures
    // can come out during it. With three picture buffers a pass collects at most three frames, so
    // 133 take at least 45 passes.
    frames.clear();
    Settle();
  }
  ASSERT_EQ(timestamps.size(), static_cast<size_t>(kBuffers));
  std::vector<int64_t> expected;
  for (int i = 0; i < kBuffers; ++i) {
    // Buffers 3 and 4 were the oldest of 133 when their pictures came.
    expected.push_back(i == 3 || i == 4 ? 0 : 1000 + i);
  }
  // Comparing the whole list also checks that the pictures came out in the order their buffers
  // went in.
  EXPECT_EQ(timestamps, expected);
}

}  // namespace
}  // namespace media
