/*
 * Drives the root frame sink over real pipes with fake outputs and a mock clock. The fixture owns
 * the browser's and the client's pipe ends: MakeParams binds them, Create builds a sink from the
 * result, and the tests send messages through `sink_` and `display_private_` and then run the task
 * environment so that they are handled. TestOutputSurfaceProvider decides which output a sink gets
 * and keeps a pointer to it for inspection. The pipe ends are members, so a test that makes
 * several sinks calls ResetPipes between them. A second fixture also sends the creation through
 * the manager's pipe, to check the order of messages.
 */
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display/scheduling/frame_rate_decider.h"
#include "loom/service/display_embedder/output_surface_provider.h"
#include "loom/service/frame_sinks/external_begin_frame_source_weft.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/gpu_vsync_begin_frame_source.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/begin_frame/back_to_back_begin_frame_source.h"
#include "platform/frame/begin_frame/delay_based_begin_frame_source.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/display/fake_software_output_surface.h"
#include "testing/frame_sinks/fake_compositor_frame_sink_client.h"
#include "testing/frame_sinks/test_frame_sink_client.h"
#include "testing/privileged/recording_browser_interfaces.h"

namespace loom {
namespace {

constexpr FrameSinkId kRootId(1, 1);
constexpr gfx::Size kRootSinkSize(40, 30);
// Equal to the interval a sink starts with, so a new sink that manages its intervals supports this
// and its double, 16,666 and 33,332 us.
constexpr base::TimeDelta k60Hz = base::Microseconds(16666);

// An output that draws nothing and keeps the vsync callback it is given. Its back buffer, when
// cached, logs "back buffer released" as it is released, and the output "output gone" as it goes.
class TestOutputSurface : public FakeOutputSurface {
 public:
  explicit TestOutputSurface(std::vector<std::string>* log) : log_(log) {}
  ~TestOutputSurface() override { log_->push_back("output gone"); }

  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override {
    vsync_callback = std::move(callback);
  }
  base::ScopedClosureRunner GetCacheBackBufferCb() override {
    // The runner runs its closure when it is destroyed, so whoever drops the cached runner causes
    // the log entry.
    return base::ScopedClosureRunner(base::BindOnce(
        [](std::vector<std::string>* log) { log->push_back("back buffer released"); }, log_));
  }
  // Stays empty unless Create subscribes to vsync updates, which is how a test sees whether it
  // did. Tests also run it to play the output reporting a new interval.
  UpdateVSyncParametersCallback vsync_callback;

 private:
  // Belongs to the provider, which therefore has to outlive the outputs it makes.
  std::vector<std::string>* const log_;
};

// A software output that draws, with the capabilities it is given; it keeps the colour space it
// was last reshaped to, and completes its swaps when told.
class DrawingOutputSurface : public FakeSoftwareOutputSurface {
 public:
  explicit DrawingOutputSurface(const Capabilities& capabilities)
      : FakeSoftwareOutputSurface(std::make_unique<SoftwareOutputDevice>()) {
    // Replaces the whole set, including whatever the base class put there.
    capabilities_ = capabilities;
  }
  // Reports every outstanding swap as complete. `client_` is null until the display binds itself,
  // but the loop uses it only after a swap, and a swap comes from a bound display.
  void AckSwaps() {
    for (; unacked_swaps_ > 0; --unacked_swaps_)
      client_->DidReceiveSwapBuffersAck(gfx::SwapTimings(), gfx::GpuFenceHandle());
  }
  void BindToClient(OutputSurfaceClient* client) override { client_ = client; }
  void SwapBuffers(OutputSurfaceFrame frame) override {
    FakeSoftwareOutputSurface::SwapBuffers(std::move(frame));
    ++unacked_swaps_;
  }
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override {
    reshape_color_space = color_space;
    FakeSoftwareOutputSurface::Reshape(size, device_scale_factor, color_space, format, use_stencil);
  }
  gfx::ColorSpace reshape_color_space;

 private:
  OutputSurfaceClient* client_ = nullptr;
  int unacked_swaps_ = 0;
};

// Gives each sink nothing, a drawing output or a TestOutputSurface, depending on the flags at that
// moment. The display owns the output, so `last_output` and `last_drawing_output` may be used only
// while the sink they came from is alive.
class TestOutputSurfaceProvider : public OutputSurfaceProvider {
 public:
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> CreateGpuDependency(
      bool, HWND, const RendererSettings&) override {
    return nullptr;
  }
  std::unique_ptr<OutputSurface> CreateOutputSurface(HWND, bool, LayeredWindowDisplayClient*,
                                                     DisplayCompositorMemoryAndTaskController*,
                                                     const RendererSettings&,
                                                     const DebugRendererSettings*) override {
    // Tested first, so no output is made even if `drawing_output` is set.
    if (!make_output) return nullptr;
    if (drawing_output) {
      auto output = std::make_unique<DrawingOutputSurface>(capabilities);
      last_drawing_output = output.get();
      return output;
    }
    auto output = std::make_unique<TestOutputSurface>(&log);
    output->mutable_capabilities() = capabilities;
    // Has to follow the assignment above, which overwrites every capability, this one included.
    output->mutable_capabilities().skips_draw = true;
    last_output = output.get();
    return output;
  }

  bool make_output = true;
  bool drawing_output = false;
  DrawingOutputSurface* last_drawing_output = nullptr;
  OutputSurface::Capabilities capabilities;
  TestOutputSurface* last_output = nullptr;
  // All TestOutputSurfaces of this provider write here, so the order of entries shows what was
  // released before what.
  std::vector<std::string> log;
};

// The browser's and the display client's ends of one root sink, over real pipes.
class RootCompositorFrameSinkImplTest : public testing::Test {
 protected:
  // The manager gets an unbound receiver, since most tests call `manager_` directly. Only the pipe
  // to its client is connected, which is where hit-test updates arrive.
  RootCompositorFrameSinkImplTest() {
    manager_.BindAndSetClient(weft::PendingReceiver<wire::FrameSinkManager>(), nullptr,
                              manager_client_receiver_.BindNewPipeAndPassRemote());
  }

  // Binds the fixture's pipe ends to the new params, so ends left over from an earlier sink must
  // be closed with ResetPipes first. Tests change the returned params before passing them to
  // Create.
  wire::RootCompositorFrameSinkParams MakeParams() {
    wire::RootCompositorFrameSinkParams params;
    params.frame_sink_id = kRootId;
    params.gpu_compositing = false;
    params.compositor_frame_sink = sink_.BindNewPipeAndPassReceiver();
    params.compositor_frame_sink_client = sink_client_receiver_.BindNewPipeAndPassRemote();
    params.display_private = display_private_.BindNewPipeAndPassReceiver();
    params.display_client = display_client_receiver_.BindNewPipeAndPassRemote();
    return params;
  }

  std::unique_ptr<RootCompositorFrameSinkImpl> Create(wire::RootCompositorFrameSinkParams params) {
    return RootCompositorFrameSinkImpl::Create(std::move(params), &manager_, &provider_,
                                               /*restart_id=*/0, false, &debug_settings_, nullptr);
  }

  // Closes the browser's and the client's ends, for the next sink.
  void ResetPipes() {
    sink_.reset();
    display_private_.reset();
    sink_client_receiver_.reset();
    display_client_receiver_.reset();
  }

  // Read from the display's frame rate decider, because the sink passes its list on and keeps no
  // copy.
  static std::vector<base::TimeDelta> SupportedIntervals(const RootCompositorFrameSinkImpl& sink) {
    return sink.display()->frame_rate_decider_for_testing()->supported_intervals();
  }

  // A vsync observer added through the browser's pipe.
  void AddVSyncObserver() {
    // Running until idle delivers the message, so the listener is in place before the test sends
    // vsync parameters.
    display_private_->AddVSyncParameterObserver(vsync_receiver_.BindNewPipeAndPassRemote());
    task_environment_.RunUntilIdle();
  }

  // Sends one frame through the client's pipe and has it handled before returning. Idling doesn't
  // move the mock clock, so anything that waits for a timer needs FastForwardBy.
  void Submit(const LocalSurfaceId& id, std::optional<HitTestRegionList> hit_test = std::nullopt) {
    sink_->SubmitCompositorFrame(id, MakeTestFrame(kRootSinkSize, next_token_++),
                                 std::move(hit_test), 0);
    task_environment_.RunUntilIdle();
  }

  // Declared first so that it is destroyed last: the manager, the pipes and the timers all depend
  // on its task runner.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  FakeSharedBitmapManager bitmaps_;
  TestOutputSurfaceProvider provider_;
  // Comes after the bitmap manager and the provider, whose addresses it is given, so it is
  // destroyed before them.
  FrameSinkManagerImpl manager_{FrameSinkManagerImpl::InitParams(&bitmaps_, &provider_)};
  RecordingFrameSinkManagerClient manager_client_;
  weft::Receiver<wire::FrameSinkManagerClient> manager_client_receiver_{&manager_client_};
  DebugRendererSettings debug_settings_;
  weft::AssociatedRemote<wire::CompositorFrameSink> sink_;
  FakeCompositorFrameSinkClient sink_client_;
  weft::Receiver<wire::CompositorFrameSinkClient> sink_client_receiver_{&sink_client_};
  weft::AssociatedRemote<wire::DisplayPrivate> display_private_;
  RecordingDisplayClient display_client_;
  weft::Receiver<wire::DisplayClient> display_client_receiver_{&display_client_};
  RecordingVSyncParameterObserver vsync_observer_;
  weft::Receiver<wire::VSyncParameterObserver> vsync_receiver_{&vsync_observer_};
  uint32_t next_token_ = 1;
};

TEST_F(RootCompositorFrameSinkImplTest, NoOutputSurfaceMeansNoSinkAndNoDisplay) {
  provider_.make_output = false;
  EXPECT_EQ(Create(MakeParams()), nullptr);
  // Create returned before the constructor, where the support is made, so the manager has no sink
  // under this id.
  EXPECT_EQ(manager_.GetFrameSinkForId(kRootId), nullptr);
}

TEST_F(RootCompositorFrameSinkImplTest, BeginFrameSourceIsTheFirstCaseThatApplies) {
  struct Case {
    const char* what;
    bool external_controller;
    bool disable_frame_rate_limit;
    bool gpu_vsync;
    // A reference, because std::type_info can't be copied. The objects typeid refers to last until
    // the program ends.
    const std::type_info& source_type;
    // True for the two synthetic sources, and for GPU vsync because the loop turns
    // `use_preferred_interval_for_video` on. A controlled source is never subscribed.
    bool vsync_callback;
    std::vector<base::TimeDelta> supported_intervals;
  };
  const std::vector<base::TimeDelta> kManaged = {k60Hz, k60Hz * 2};
  // What the display starts with when nobody sets them.
  const std::vector<base::TimeDelta> kUnmanaged = {k60Hz};
  // The flags overlap on purpose: the first row sets all three and the second leaves out only the
  // controller, so the order of the tests in ChooseBeginFrameSource decides the winner.
  const Case cases[] = {
      {"controller wins over everything", true, true, true, typeid(ExternalBeginFrameSourceWeft),
       false, kManaged},
      {"unlimited frame rate", false, true, true, typeid(BackToBackBeginFrameSource), true,
       kManaged},
      // DirectComposition layers with present durations: the hardware picks the rates.
      {"GPU vsync", false, false, true, typeid(GpuVSyncBeginFrameSource), true, kUnmanaged},
      {"timer", false, false, false, typeid(DelayBasedBeginFrameSource), true, kManaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPipes();
    provider_.capabilities.supports_gpu_vsync = c.gpu_vsync;
    // Together with `set_present_duration_allowed` below, this gives the GPU vsync row hardware
    // support for several refresh rates, so its interval list is left unmanaged. The other rows
    // take branches that don't look at it.
    provider_.capabilities.supports_dc_layers = true;
    wire::RootCompositorFrameSinkParams params = MakeParams();
    // Declared in the loop body so that the controller's end stays connected while this round's
    // sink is checked.
    weft::AssociatedRemote<wire::ExternalBeginFrameController> controller;
    if (c.external_controller)
      params.external_begin_frame_controller = controller.BindNewPipeAndPassReceiver();
    params.disable_frame_rate_limit = c.disable_frame_rate_limit;
    params.use_preferred_interval_for_video = true;
    params.set_present_duration_allowed = true;
    std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(std::move(params));
    ASSERT_NE(sink, nullptr);

    // A polymorphic object behind a reference makes typeid report its dynamic type, which here is
    // the class that was chosen.
    BeginFrameSource& source = *sink->begin_frame_source();
    EXPECT_EQ(typeid(source), c.source_type);
    // The sink's constructor doesn't pass the source to the support, so the two can agree only
    // through the registration with the manager.
    EXPECT_EQ(sink->support()->begin_frame_source(), &source);
    EXPECT_EQ(static_cast<bool>(provider_.last_output->vsync_callback), c.vsync_callback);
    EXPECT_EQ(SupportedIntervals(*sink), c.supported_intervals);
  }
}

TEST_F(RootCompositorFrameSinkImplTest, SupportedIntervalsFollowTheDisplayIntervalOnlyWhenManaged) {
  wire::RootCompositorFrameSinkParams params = MakeParams();
  params.use_preferred_interval_for_video = true;
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(std::move(params));
  // Plays an output that reports 50 Hz. The managed list follows it and becomes 20,000 and 40,000
  // us.
  provider_.last_output->vsync_callback.Run(base::TimeTicks(), base::Microseconds(20000));
  EXPECT_EQ(SupportedIntervals(*sink),
            (std::vector<base::TimeDelta>{base::Microseconds(20000), base::Microseconds(40000)}));

  ResetPipes();
  // Destroyed explicitly because assigning over it would build the new sink first, and both use
  // `kRootId`.
  sink.reset();
  sink = Create(MakeParams());
  // The callback is set here too, since a timer source gets it with or without the video setting.
  // Only the list stays at its starting value.
  provider_.last_output->vsync_callback.Run(base::TimeTicks(), base::Microseconds(20000));
  EXPECT_EQ(SupportedIntervals(*sink), std::vector<base::TimeDelta>{k60Hz});
}

TEST_F(RootCompositorFrameSinkImplTest, TimebaseMovesOnlyBeyondFivePercentOfTheInterval) {
  wire::RootCompositorFrameSinkParams params = MakeParams();
  params.use_preferred_interval_for_video = true;
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(std::move(params));
  AddVSyncObserver();
  // Not zero, so an update that carries this timebase can be told from one with the default.
  const base::TimeTicks t0 = base::TimeTicks() + base::Microseconds(1000);
  sink->SetDisplayVSyncParameters(t0, k60Hz);
  // Makes the observer's interval 33,332 us while the display's own stays at 16,666 us. The
  // tolerance below goes by the display's interval: 5 % of 33,332 us would be 1,666 us, and a
  // shift of 900 us would then be kept out.
  sink->SetPreferredFrameInterval(k60Hz * 2);
  task_environment_.RunUntilIdle();
  ASSERT_FALSE(vsync_observer_.updates().empty());
  EXPECT_EQ(vsync_observer_.updates().back().timebase, t0);
  EXPECT_EQ(vsync_observer_.updates().back().interval, k60Hz * 2);

  // The rows share one sink and their order matters: an adopted timebase replaces the stored one,
  // so the shifts from `t0` that are not adopted come first. In the second row the shift is 15,866
  // us, just 800 us short of a whole interval, so the vsync grid has moved by no more than that.
  struct Case {
    const char* what;
    base::TimeDelta shift;
    bool adopted;
  };
  // 5 % of 16,666 us is 833 us.
  for (const Case& c : {Case{"within", base::Microseconds(833), false},
                        Case{"within, the short way round", k60Hz - base::Microseconds(800), false},
                        Case{"beyond", base::Microseconds(900), true}}) {
    SCOPED_TRACE(c.what);
    const size_t before = vsync_observer_.updates().size();
    sink->SetDisplayVSyncParameters(t0 + c.shift, k60Hz);
    task_environment_.RunUntilIdle();
    // The listener sends only what changed: a kept timebase sends nothing.
    ASSERT_EQ(vsync_observer_.updates().size(), before + (c.adopted ? 1 : 0));
    if (c.adopted) {
      EXPECT_EQ(vsync_observer_.updates().back().timebase, t0 + c.shift);
    }
  }
}

TEST_F(RootCompositorFrameSinkImplTest, SimpleThrottlingDrivesA60HzDisplayAt30Hz) {
  wire::RootCompositorFrameSinkParams params = MakeParams();
  params.renderer_settings.apply_simple_frame_rate_throttling = true;
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(std::move(params));
  AddVSyncObserver();
  const base::TimeTicks t = base::TimeTicks() + base::Microseconds(500);
  // Goes through the browser's pipe to the same method the output's callback calls.
  display_private_->SetDisplayVSyncParameters(t, k60Hz);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(vsync_observer_.updates().size(), 1u);
  // 16,666 us is below `kMinThrottledInterval`, 33,334 us, so the observer hears of a grid of
  // 33,333 us that starts at time zero, and `t` is not passed on.
  EXPECT_EQ(vsync_observer_.updates()[0].timebase, base::TimeTicks());
  EXPECT_EQ(vsync_observer_.updates()[0].interval, base::Microseconds(33333));

  // Exactly at the limit and so not below it: the display's own timebase and interval are passed
  // on unchanged.
  display_private_->SetDisplayVSyncParameters(t, base::Microseconds(33334));
  task_environment_.RunUntilIdle();
  ASSERT_EQ(vsync_observer_.updates().size(), 2u);
  EXPECT_EQ(vsync_observer_.updates()[1].timebase, t);
  EXPECT_EQ(vsync_observer_.updates()[1].interval, base::Microseconds(33334));
}

TEST_F(RootCompositorFrameSinkImplTest, VSyncObserverHearsNothingWithoutASyntheticSource) {
  // Selects GpuVSyncBeginFrameSource, an external source, so the sink has no synthetic one.
  provider_.capabilities.supports_gpu_vsync = true;
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
  AddVSyncObserver();
  // The browser can send parameters whether or not the output has the callback. They reach the
  // sink, yet the observer is told nothing.
  display_private_->SetDisplayVSyncParameters(base::TimeTicks() + base::Microseconds(7), k60Hz);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(vsync_observer_.updates().empty());
}

TEST_F(RootCompositorFrameSinkImplTest, FramesSetTheDisplaySurfaceUnlessEvictedOrCurrent) {
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
  const LocalSurfaceId first(2, 1, base::UnguessableToken::Create());
  Submit(first);
  EXPECT_EQ(sink->CurrentSurfaceId(), SurfaceId(kRootId, first));

  // An evicted id reaches the support but not the display.
  const LocalSurfaceId evicted(3, 1, base::UnguessableToken::Create());
  // Evicted before any frame uses it. The id differs from the active one, so it is the IsEvicted
  // test in SubmitCompositorFrame that keeps it off the display.
  sink->support()->EvictSurface(evicted);
  Submit(evicted);
  EXPECT_EQ(sink->CurrentSurfaceId(), SurfaceId(kRootId, first));

  // Evicting an older surface leaves the display's newer one alone.
  sink->DidEvictSurface(SurfaceId(kRootId, LocalSurfaceId(1, 1, first.embed_token())));
  EXPECT_TRUE(sink->CurrentSurfaceId().is_valid());
  // An equal parent sequence number, 2 against 2, is enough to clear the display's surface.
  sink->DidEvictSurface(SurfaceId(kRootId, first));
  EXPECT_FALSE(sink->CurrentSurfaceId().is_valid());
}

TEST_F(RootCompositorFrameSinkImplTest, HitTestIsAggregatedBeforeTheDrawAndObserversGetFrames) {
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
  RecordingStandaloneBeginFrameObserver begin_frames;
  weft::Receiver<wire::BeginFrameObserver> begin_frames_receiver(&begin_frames);
  // The observer attaches to the sink's begin-frame source directly, so it can receive begin
  // frames without the display drawing.
  display_private_->SetStandaloneBeginFrameObserver(
      begin_frames_receiver.BindNewPipeAndPassRemote());
  HitTestRegionList hit_test;
  hit_test.bounds = gfx::Rect(kRootSinkSize);
  Submit(LocalSurfaceId(1, 1, base::UnguessableToken::Create()), hit_test);
  task_environment_.FastForwardBy(k60Hz * 3);
  // A hidden display without a size draws nothing, and so aggregates nothing.
  EXPECT_TRUE(manager_client_.hit_test_updates().empty());

  // The display needs both to draw. DisplayWillDrawAndSwap then aggregates the hit-test list that
  // was submitted with the earlier frame.
  display_private_->SetDisplayVisible(true);
  display_private_->Resize(kRootSinkSize);
  task_environment_.FastForwardBy(k60Hz * 3);
  ASSERT_FALSE(manager_client_.hit_test_updates().empty());
  EXPECT_EQ(manager_client_.hit_test_updates()[0].frame_sink_id, kRootId);
  EXPECT_FALSE(begin_frames.received().empty());

  // The observer that goes away stops observing; the sink stays.
  const size_t received = begin_frames.received().size();
  // Closes the observer's end. Three more intervals pass afterwards, enough for further begin
  // frames to show up if it were still served.
  begin_frames_receiver.reset();
  task_environment_.FastForwardBy(k60Hz * 3);
  EXPECT_EQ(begin_frames.received().size(), received);
}

TEST_F(RootCompositorFrameSinkImplTest, RootFramesSizeADisplayWhoseOutputFollowsThem) {
  // Swaps are counted here, so the output must be one that really draws.
  provider_.drawing_output = true;
  struct Case {
    const char* what;
    bool output_follows_root;
    bool draws;
  };
  for (const Case& c : {Case{"sized by the browser only", false, false},
                        Case{"sized by its root frames", true, true}}) {
    SCOPED_TRACE(c.what);
    ResetPipes();
    // Set before Create, because the provider copies the capabilities into the output and the sink
    // reads this one once.
    provider_.capabilities.resize_based_on_root_surface = c.output_follows_root;
    std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
    display_private_->SetDisplayVisible(true);
    // No size comes from the browser in this test, so the frame's 40 x 30 is the only one on
    // offer. In the first case the sink doesn't take it and the display stays without a size.
    Submit(LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    task_environment_.FastForwardBy(k60Hz * 3);
    // Only a display with a size draws.
    EXPECT_EQ(provider_.last_drawing_output->swap_count() > 0, c.draws);
  }
}

TEST_F(RootCompositorFrameSinkImplTest, DisplaySizesBeyondTheOutputAreBadMessagesAndNeverDrawn) {
  provider_.drawing_output = true;
  weft::test::ValidationErrorRecorder errors;
  struct Case {
    const char* what;
    bool output_follows_root;
    gfx::Size size;
  };
  // The sizes cover both dimensions too large, the height alone at the largest 32-bit value, and
  // the width alone on the path where the root frame decides.
  for (const Case& c : {Case{"resized to 100000 x 100000", false, gfx::Size(100000, 100000)},
                        Case{"resized to 1 x 2147483647", false, gfx::Size(1, 2147483647)},
                        Case{"a root frame of 16385 x 1", true, gfx::Size(16385, 1)}}) {
    SCOPED_TRACE(c.what);
    ResetPipes();
    errors.Clear();
    provider_.capabilities.resize_based_on_root_surface = c.output_follows_root;
    std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
    display_private_->SetDisplayVisible(true);
    // Both messages go out in every case, but one report is expected. In the first two cases it
    // comes from this Resize, since the frame's size is not looked at. In the third the Resize is
    // ignored and the frame is refused.
    display_private_->Resize(c.size);
    task_environment_.RunUntilIdle();
    sink_->SubmitCompositorFrame(LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
                                 MakeTestFrame(c.size, next_token_++), std::nullopt, 0);
    task_environment_.FastForwardBy(k60Hz * 3);

    std::vector<std::string> bad_messages;
    // Keeps bad messages only, so validation errors of other kinds don't disturb the count.
    for (const auto& report : errors.reports()) {
      if (report.error == weft::internal::ValidationError::kBadMessage) {
        bad_messages.push_back(report.text);
      }
    }
    EXPECT_EQ(bad_messages, std::vector<std::string>{"Display size too large"});
    // The display never took the size: nothing was allocated or drawn for it.
    EXPECT_EQ(provider_.last_drawing_output->swap_count(), 0);
  }
}

TEST_F(RootCompositorFrameSinkImplTest, ColorMatrixReachesTheOutputUnchanged) {
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
  gfx::Transform matrix;
  // The translation is applied to a point before the scale, so the combined offsets are 0.5 * 3 =
  // 1.5 and 2 * 4 = 8.
  matrix.Scale(0.5f, 2.0f);
  matrix.Translate(3.0f, 4.0f);
  display_private_->SetDisplayColorMatrix(matrix);
  task_environment_.RunUntilIdle();
  const SkM44& color_matrix = provider_.last_output->color_matrix();
  EXPECT_EQ(color_matrix.rc(0, 0), 0.5f);
  EXPECT_EQ(color_matrix.rc(1, 1), 2.0f);
  // The translation, scaled, sits in the last column.
  EXPECT_EQ(color_matrix.rc(0, 3), 1.5f);
  EXPECT_EQ(color_matrix.rc(1, 3), 8.0f);
  // A transposed matrix would have 1.5 here, so this catches a mix-up of row and column order.
  EXPECT_EQ(color_matrix.rc(3, 0), 0.0f);
}

TEST_F(RootCompositorFrameSinkImplTest, RejectedFrameClosesOnlyTheFrameSinkPipe) {
  std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(MakeParams());
  std::optional<uint32_t> reason;
  // Must be set before the frames are sent, so that the disconnect and its reason code are not
  // missed.
  sink_.set_disconnect_with_reason_handler(base::BindOnce(
      [](std::optional<uint32_t>* out, uint32_t code, const std::string&) { *out = code; },
      &reason));
  // Both ids share the token and differ in the parent number, which goes from 2 back to 1. That
  // step back is what the support rejects.
  const base::UnguessableToken token = base::UnguessableToken::Create();
  Submit(LocalSurfaceId(2, 1, token));
  Submit(LocalSurfaceId(1, 1, token));
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(*reason, static_cast<uint32_t>(SubmitResult::kSurfaceIdDecreased));

  // The display's control still serves.
  bool answered = false;
  // An answer shows that this pipe is still bound and handled after the frame-sink pipe has
  // closed.
  display_private_->DisableSwapUntilResize(base::BindOnce([](bool* a) { *a = true; }, &answered));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(answered);
  // Losing the client's pipe doesn't remove the sink; the manager still finds its support under
  // the id.
  EXPECT_EQ(manager_.GetFrameSinkForId(kRootId), sink->support());
}

TEST_F(RootCompositorFrameSinkImplTest, ManagerEvictionReachesTheDisplayUnlessTheSurfaceIsOlder) {
  struct Case {
    const char* what;
    uint32_t evicted_parent;
    bool display_keeps_its_surface;
  };
  // The display shows parent sequence number 2.
  for (const Case& c : {Case{"older", 1, true}, Case{"shown", 2, false}, Case{"newer", 3, false}}) {
    SCOPED_TRACE(c.what);
    ResetPipes();
    // Created through the manager, which then owns the sink, so that EvictSurfaces can find it.
    // The tests above call the static Create and own the sink themselves.
    manager_.CreateRootCompositorFrameSink(MakeParams());
    RootCompositorFrameSinkImpl* sink = manager_.GetRootFrameSinkForTesting(kRootId);
    ASSERT_NE(sink, nullptr);
    const LocalSurfaceId shown(2, 1, base::UnguessableToken::Create());
    Submit(shown);
    ASSERT_EQ(sink->CurrentSurfaceId(), SurfaceId(kRootId, shown));

    // Differs from the shown id in the parent number alone. In the "newer" case no frame was ever
    // submitted for it.
    const LocalSurfaceId evicted(c.evicted_parent, 1, shown.embed_token());
    manager_.EvictSurfaces({SurfaceId(kRootId, evicted)});
    // The support marks the id as evicted in all three cases; the comparison of sequence numbers
    // protects only the display's surface.
    EXPECT_TRUE(sink->support()->IsEvicted(evicted));
    EXPECT_EQ(sink->CurrentSurfaceId().is_valid(), c.display_keeps_its_surface);
    // The next round creates a sink with the same id, so this one has to go first.
    manager_.DestroyCompositorFrameSink(kRootId, base::DoNothing());
  }
}

TEST_F(RootCompositorFrameSinkImplTest, DisplayControlReachesTheDisplay) {
  provider_.drawing_output = true;
  const gfx::ColorSpace hdr = gfx::ColorSpace::CreateHDR10();
  // `draws_at_once` means a swap while the clock stands still, `repaints_in_full` means damage of
  // 40 x 30 where the frame itself damages one pixel, and `hdr_output` means the output was last
  // reshaped to HDR10.
  struct Case {
    const char* what;
    // Lambdas that capture nothing convert to this plain function pointer.
    void (*send)(wire::DisplayPrivate* display);
    bool draws_at_once;
    bool repaints_in_full;
    bool hdr_output;
  };
  // The "nothing" row is the baseline: a frame alone waits for the clock and repaints its one
  // pixel, so differences in the other rows come from the message.
  const Case cases[] = {
      {"nothing", [](wire::DisplayPrivate*) {}, false, false, false},
      {"colour spaces",
       [](wire::DisplayPrivate* display) {
         display->SetDisplayColorSpaces(
             gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHDR10(), gfx::BufferFormat::RGBA_8888));
       },
       false, true, true},
      {"secure output", [](wire::DisplayPrivate* display) { display->SetOutputIsSecure(true); },
       false, true, false},
      {"immediate draw",
       [](wire::DisplayPrivate* display) { display->ForceImmediateDrawAndSwapIfPossible(); }, true,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPipes();
    wire::RootCompositorFrameSinkParams params = MakeParams();
    // Lets the drawn damage stay as small as the frame's own, so that a full repaint stands out.
    params.renderer_settings.partial_swap_enabled = true;
    std::unique_ptr<RootCompositorFrameSinkImpl> sink = Create(std::move(params));
    display_private_->SetDisplayVisible(true);
    display_private_->Resize(kRootSinkSize);
    const LocalSurfaceId id(1, 1, base::UnguessableToken::Create());
    Submit(id);
    task_environment_.FastForwardBy(k60Hz * 3);
    DrawingOutputSurface* output = provider_.last_drawing_output;
    const int swaps = output->swap_count();
    // The first frame has to be on screen already, as a first draw covers the whole display and
    // would hide the difference.
    ASSERT_GT(swaps, 0);
    // Completes the swaps made so far, so that none is still pending when the next draw is due.
    output->AckSwaps();

    // A frame that damages one pixel, then the message, with the clock standing still.
    CompositorFrame frame = MakeTestFrame(kRootSinkSize, next_token_++);
    frame.render_pass_list.back()->damage_rect = gfx::Rect(1, 1);
    // Uses the same surface id as before, so the display keeps its surface and a full repaint
    // can't be blamed on a new one.
    sink_->SubmitCompositorFrame(id, std::move(frame), std::nullopt, 0);
    c.send(display_private_.get());
    // Handles the frame and the message without moving the clock, so a swap seen here did not wait
    // for a timer.
    task_environment_.RunUntilIdle();
    EXPECT_EQ(output->swap_count() > swaps, c.draws_at_once);

    task_environment_.FastForwardBy(k60Hz * 3);
    EXPECT_GT(output->swap_count(), swaps);
    // Read after the last swap. Colour spaces and secure output damage the whole display, while an
    // immediate draw keeps to the frame's one pixel.
    EXPECT_EQ(output->software_device()->damage_rect(),
              c.repaints_in_full ? gfx::Rect(kRootSinkSize) : gfx::Rect(1, 1));
    EXPECT_EQ(output->reshape_color_space == hdr, c.hdr_output);
  }
}

// The browser's side over the frame-sink manager's own pipe, on which the root sink's associated
// endpoints travel: the root sink handles the browser's messages in the order it wrote them,
// whatever order it binds its endpoints in.
class RootSinkOverManagerPipeTest : public RootCompositorFrameSinkImplTest {
 protected:
  RootSinkOverManagerPipeTest() {
    provider_.drawing_output = true;
    // Binds the manager again, this time with the receiving end of `manager_remote_`, so that
    // creating the sink is itself a message.
    manager_.BindAndSetClient(manager_remote_.BindNewPipeAndPassReceiver(), nullptr,
                              manager_client_receiver_.BindNewPipeAndPassRemote());
  }

  // Unlike Submit, this doesn't run the loop, so the messages before and after it are all written
  // before the first is handled.
  void SubmitFirstRootFrame() {
    sink_->SubmitCompositorFrame(LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
                                 MakeTestFrame(kRootSinkSize, next_token_++), std::nullopt, 0);
  }

  weft::Remote<wire::FrameSinkManager> manager_remote_;
};

TEST_F(RootSinkOverManagerPipeTest, ResizeThenFirstRootFrameDrawsThatFrame) {
  manager_remote_->CreateRootCompositorFrameSink(MakeParams());
  display_private_->SetDisplayVisible(true);
  display_private_->Resize(kRootSinkSize);
  SubmitFirstRootFrame();
  // The frame arrives after the resize, so it is the frame the display waits for and draws at
  // once; handled before the resize, it would wait for the late deadline.
  task_environment_.FastForwardBy(k60Hz / 4);
  // The output is made while the creation message is handled, so null here means that no sink came
  // into being.
  ASSERT_NE(provider_.last_drawing_output, nullptr);
  EXPECT_GT(provider_.last_drawing_output->swap_count(), 0);
}

TEST_F(RootSinkOverManagerPipeTest, ExternalBeginFrameAfterTheFirstRootFrameSeesItsDamage) {
  wire::RootCompositorFrameSinkParams params = MakeParams();
  weft::AssociatedRemote<wire::ExternalBeginFrameController> controller;
  // Makes the controller the sink's only begin-frame source, so the display gets its begin frame
  // from this test and not from a timer.
  params.external_begin_frame_controller = controller.BindNewPipeAndPassReceiver();
  manager_remote_->CreateRootCompositorFrameSink(std::move(params));
  display_private_->SetDisplayVisible(true);
  display_private_->Resize(kRootSinkSize);
  SubmitFirstRootFrame();
  // Taken from the mock clock, which stands still until FastForwardBy, so the begin frame starts
  // at the sink's current time and its deadline lies one interval ahead.
  const base::TimeTicks now = task_environment_.NowTicks();
  std::optional<BeginFrameAck> ack;
  // Written last, on another endpoint than the frame. It finds the frame's damage only if the
  // order of writing holds across the endpoints.
  controller->IssueExternalBeginFrame(
      BeginFrameArgs::Create(77, 1, now, now + k60Hz, k60Hz, BeginFrameArgs::NORMAL), false,
      base::BindOnce([](std::optional<BeginFrameAck>* out, BeginFrameAck got) { *out = got; },
                     &ack));
  // The begin frame finds the submitted frame and is answered with it within the frame, not
  // one frame later.
  task_environment_.FastForwardBy(k60Hz / 4);
  // Only 4,166 us of the 16,666 us interval have passed, so an answer that came one frame later
  // would be missing here.
  ASSERT_TRUE(ack.has_value());
  EXPECT_TRUE(ack->has_damage);
}

TEST_F(RootCompositorFrameSinkImplTest, BackBuffersStayCachedUntilEvictedReplacedOrTheManagerGoes) {
  // Uses a manager of its own in place of `manager_`, so that the test can destroy it and look at
  // what is released.
  auto manager = std::make_unique<FrameSinkManagerImpl>(
      FrameSinkManagerImpl::InitParams(&bitmaps_, &provider_));
  manager->CreateRootCompositorFrameSink(MakeParams());
  ASSERT_NE(manager->GetRootFrameSinkForTesting(kRootId), nullptr);
  // Caches the same display's back buffer under three ids, each with its own runner, so each can
  // be released separately.
  for (uint32_t cache_id : {1u, 2u, 3u}) manager->CacheBackBuffer(cache_id, kRootId);
  // An id without a display caches nothing, and so leaves the buffer under cache id 1 alone.
  manager->CacheBackBuffer(1, FrameSinkId(9, 9));
  EXPECT_TRUE(provider_.log.empty());

  // A second buffer under one cache id releases the first.
  manager->CacheBackBuffer(1, kRootId);
  // The runner that was stored under id 1 is destroyed when the new one takes its place, which
  // writes the first entry.
  EXPECT_EQ(provider_.log.size(), 1u);

  int replies = 0;
  // Releases the buffer under id 2 and replies before returning, as nothing runs the loop between
  // this call and the checks.
  manager->EvictBackBuffer(2, base::BindOnce([](int* replies) { ++*replies; }, &replies));
  EXPECT_EQ(provider_.log.size(), 2u);
  EXPECT_EQ(replies, 1);
  // Nothing is cached under the id any more; the browser still hears back.
  manager->EvictBackBuffer(2, base::BindOnce([](int* replies) { ++*replies; }, &replies));
  EXPECT_EQ(provider_.log.size(), 2u);
  EXPECT_EQ(replies, 2);

  // What is left is released with the manager, while the display's output still exists.
  provider_.log.clear();
  manager.reset();
  // Ids 1 and 3 still held a buffer, which accounts for the two releases. "output gone" must come
  // last, since the display owns the output and goes down with its sink.
  EXPECT_EQ(provider_.log, (std::vector<std::string>{"back buffer released", "back buffer released",
                                                     "output gone"}));
}

}  // namespace
}  // namespace loom
