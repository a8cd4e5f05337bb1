/*
 * Drives a Display from the client's frames through to swaps, acknowledgements and presentation
 * feedback. A test queues frames on a surface, draws with RunFrame through the scheduler or with
 * DrawNow around it, and then plays the output by calling its OutputSurfaceClient. What happened
 * is read from the recording client, observer, renderer and surface client. The fixture builds one
 * display at the start; CreateDisplay replaces it where a test needs another output or wants the
 * display to choose its own renderer.
 */
#include "loom/service/display/display.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/debugger/loom_debugger.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/display_client.h"
#include "loom/service/display/display_observer.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/scheduling/display_scheduler.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/json/json_reader.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/threading/thread.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/delegated_ink_features.h"
#include "platform/frame/settings/display_features.h"
#include "platform/frame/settings/features.h"
#include "platform/weft/remote.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/fake_skia_output_surface.h"
#include "testing/display/fake_software_output_surface.h"
#include "testing/display/recording_debug_output.h"
#include "testing/display/recording_direct_renderer.h"
#include "testing/display/test_skia_output_surface.h"
#include "testing/gpu/test_context_provider.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

// RunFrame ticks with this interval and then moves the clock by it, so n frames take n times 16
// ms. Much of the feedback the tests make up also carries it as the refresh interval.
constexpr base::TimeDelta kDisplayInterval = base::Milliseconds(16);

// An output that hands the display's client part to the test, which answers for it.
class AnsweringOutputSurface : public FakeOutputSurface {
 public:
  // The pointer is null until the output is bound, so tests call through client() only after
  // CreateDisplay. It is not owned and is of no use once the display is gone.
  void BindToClient(OutputSurfaceClient* client) override { client_ = client; }
  OutputSurfaceClient* client() const { return client_; }
  // Each rate is appended, so a test sees how many were sent and in which order, and an output
  // that was told nothing shows an empty list.
  void SetFrameRate(float frame_rate) override { frame_rates_.push_back(frame_rate); }
  const std::vector<float>& frame_rates() const { return frame_rates_; }
  void InitDelegatedInkPointRendererReceiver(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver) override {
    // The end of the pipe is kept without being bound. Holding it keeps the sender connected,
    // which the ink pipe test relies on when it checks the remote.
    ink_receiver_ = std::move(pending_receiver);
  }
  bool has_ink_receiver() const { return ink_receiver_.is_valid(); }

 private:
  OutputSurfaceClient* client_ = nullptr;
  std::vector<float> frame_rates_;
  weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> ink_receiver_;
};

// A device of a window system that composites layers itself: it hands its layer to its client.
class LayerHandingDevice : public SoftwareOutputDevice {
 public:
  // client() comes from the base class, so this is called only after a display has been built on
  // the output that holds the device.
  void HandLayer(const gfx::CALayerParams& params) {
    client()->SoftwareDeviceUpdatedCALayerParams(params);
  }
};

// Stamps the swap into the frame's latency records as an output surface does, and keeps them.
class SwappingRenderer : public RecordingDirectRenderer {
 public:
  using RecordingDirectRenderer::RecordingDirectRenderer;

  void SwapBuffers(SwapFrameData swap_frame_data) override {
    // The base gets an empty SwapFrameData because the real one is still needed here: its latency
    // records are stamped below and then moved out.
    RecordingDirectRenderer::SwapBuffers(SwapFrameData());
    gfx::SwapResponse response;
    response.timings.swap_start = base::TimeTicks::Now();
    response.timings.swap_end = base::TimeTicks::Now();
    // The records are changed in place through the pointer, so this has to come before the move on
    // the next line; afterwards swap_frame_data holds no records to stamp.
    OutputSurface::UpdateLatencyInfoOnSwap(response, &swap_frame_data.latency_info);
    swapped_latency_.push_back(std::move(swap_frame_data.latency_info));
    // This comes last, when the base call is done and the records are stored. A hook may therefore
    // acknowledge the swap while the display is still inside its call to SwapBuffers.
    if (on_swap_) on_swap_();
  }

  // Runs at the end of every swap, as an output that answers at once does.
  void set_on_swap(std::function<void()> on_swap) { on_swap_ = std::move(on_swap); }
  // Whether each frame drawn from now on asks to be drawn again.
  void set_needs_redraw(bool needs_redraw) { needs_redraw_ = needs_redraw; }
  bool LastFrameNeedsRedraw() const override { return needs_redraw_; }

  const std::vector<std::vector<ui::LatencyInfo>>& swapped_latency() const {
    return swapped_latency_;
  }

 private:
  std::vector<std::vector<ui::LatencyInfo>> swapped_latency_;
  std::function<void()> on_swap_;
  bool needs_redraw_ = false;
};

class RecordingDisplayClient : public DisplayClient {
 public:
  const std::vector<std::string>& calls() const { return calls_; }
  // Of the last frame the display was about to draw.
  size_t pass_count() const { return pass_sizes_.size(); }
  const std::vector<gfx::Size>& pass_sizes() const { return pass_sizes_; }

  // Runs `on_lost` when the output is lost, as a client that destroys its display there does.
  void set_on_output_surface_lost(base::OnceClosure on_lost) { on_lost_ = std::move(on_lost); }
  const std::vector<gfx::CALayerParams>& ca_layer_params() const { return ca_layer_params_; }

  void DisplayOutputSurfaceLost() override {
    calls_.push_back("OutputSurfaceLost");
    // Running a OnceClosure uses it up, so a second loss finds `on_lost_` null and only records
    // the call. The call is recorded before the closure runs, so it is on the list even if the
    // closure destroys the display.
    if (on_lost_) std::move(on_lost_).Run();
  }
  void DisplayWillDrawAndSwap(bool will_draw_and_swap, AggregatedRenderPassList* passes) override {
    calls_.push_back(will_draw_and_swap ? "WillDrawAndSwap(true)" : "WillDrawAndSwap(false)");
    // The sizes are replaced at every call, also when nothing will be drawn, so they describe the
    // last pass only, while `calls_` grows for the life of the client. `passes` must not be null.
    pass_sizes_.clear();
    for (const auto& pass : *passes) pass_sizes_.push_back(pass->output_rect.size());
  }
  void DisplayDidDrawAndSwap() override { calls_.push_back("DidDrawAndSwap"); }
  void DisplayDidReceiveCALayerParams(const gfx::CALayerParams& params) override {
    ca_layer_params_.push_back(params);
  }
  void DisplayDidCompleteSwapWithSize(const gfx::Size&) override {}
  void SetWideColorEnabled(bool) override {}
  void SetPreferredFrameInterval(base::TimeDelta) override {}
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(const FrameSinkId&,
                                                          wire::CompositorFrameSinkType*) override {
    return base::TimeDelta::Max();
  }

 private:
  std::vector<std::string> calls_;
  std::vector<gfx::Size> pass_sizes_;
  std::vector<gfx::CALayerParams> ca_layer_params_;
  base::OnceClosure on_lost_;
};

class RecordingDisplayObserver : public DisplayObserver {
 public:
  void OnDisplayDidFinishFrame(const BeginFrameAck& ack) override { acks_.push_back(ack); }
  void OnDisplayDestroyed() override { destroyed_ = true; }

  std::vector<BeginFrameAck> acks_;
  bool destroyed_ = false;
};

class DisplayTest : public test::SurfaceTestBase {
 protected:
  DisplayTest() {
    auto output = std::make_unique<AnsweringOutputSurface>();
    // The raw pointer is taken before the output is moved into the display, which then owns it.
    // Later calls of CreateDisplay do not update `output_`, so a test that replaces the display
    // keeps its own pointer to the new output and leaves this one alone.
    output_ = output.get();
    CreateDisplay(std::move(output));
  }

  // Without `renderer_from_test` the display picks its renderer itself.
  void CreateDisplay(
      std::unique_ptr<OutputSurface> output, bool renderer_from_test = true,
      std::unique_ptr<DisplayCompositorMemoryAndTaskController> gpu_dependency = nullptr) {
    // Dropping the old display first means the two never exist together; the assignment below
    // alone would build the new one before destroying the old. It also sets `destroyed_` in the
    // observer, so that flag means something only in tests that keep the first display.
    display_.reset();
    auto scheduler = std::make_unique<DisplayScheduler>(
        &source_, task_environment_.GetMainThreadTaskRunner().get(), PendingSwapParams(2));
    display_ = std::make_unique<Display>(
        nullptr, settings_, &debug_settings_, test::kSinkA, std::move(gpu_dependency),
        std::move(output), std::make_unique<OverlayProcessorStub>(), std::move(scheduler),
        task_environment_.GetMainThreadTaskRunner());
    // The factory has to be in place before Initialize, or the display would pick a renderer by
    // its output. With `renderer_from_test` false, `renderer_` is not updated and still points at
    // the renderer of an earlier display, so such tests ask the display or the output instead.
    if (renderer_from_test) SetRendererFactory();
    display_->Initialize(&client_, &manager_);
    display_->AddObserver(&observer_);
  }

  // Gives the display a factory that makes a SwappingRenderer and notes its address in `renderer_`
  // before handing over ownership. The factory runs at most once, so each new display needs a new
  // one. It binds the fixture itself, which outlives `display_`.
  void SetRendererFactory() {
    display_->SetRendererFactoryForTesting(base::BindOnce(
        [](DisplayTest* test, OutputSurface* output_surface, DisplayResourceProvider*,
           OverlayProcessorInterface* overlay_processor) -> std::unique_ptr<DirectRenderer> {
          auto renderer = std::make_unique<SwappingRenderer>(
              &test->settings_, &test->debug_settings_, output_surface, overlay_processor,
              &test->renderer_log_);
          test->renderer_ = renderer.get();
          return renderer;
        },
        this));
  }

  // A visible display of the test size showing `root_id_`, referenced from the top so that it
  // survives garbage collection.
  Surface* ShowRoot() { return ShowRoot(root_id_); }
  // Returns a surface that has no frame yet: nothing is drawn until the test queues one. Only the
  // local part of `root_id` goes to the display, which adds its own frame sink, so the id must
  // belong to kSinkA.
  Surface* ShowRoot(const SurfaceId& root_id) {
    Surface* root = CreateSurface(root_client_, root_id);
    manager_.AddSurfaceReferences({SurfaceReference(manager_.GetRootSurfaceId(), root_id)});
    display_->SetLocalSurfaceId(root_id.local_surface_id(), 1.f);
    display_->Resize(kSize);
    display_->SetVisible(true);
    return root;
  }

  // A root id of the display's frame sink not used before.
  SurfaceId NextRootId() {
    // The counter starts at 1, the sequence number `root_id_` uses, and is raised before use. The
    // first id made here therefore has 2, the next 3, and none meets the fixture's own root.
    return MakeId(test::kSinkA, 1, ++last_child_sequence_, base::UnguessableToken::Create());
  }

  // Draws now, outside the scheduler; returns the client's last word on drawing.
  std::string DrawNow() {
    EXPECT_TRUE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
    const std::vector<std::string>& calls = client_.calls();
    // A pass over a root with a frame ends with DidDrawAndSwap, so the word on drawing is the last
    // call but one: for "WillDrawAndSwap(false)", "DidDrawAndSwap" the result is the first of the
    // two. With fewer than two calls there is no such word, and the result is empty.
    return calls.size() < 2 ? std::string() : calls[calls.size() - 2];
  }

  // Ticks the begin-frame source and runs until the deadline has passed.
  void RunFrame() {
    // The tick uses the time before the clock moves on, so the draw falls inside the interval that
    // follows and two frames in a row never share a tick time.
    source_.Tick(task_environment_.NowTicks(), kDisplayInterval);
    task_environment_.FastForwardBy(kDisplayInterval);
  }

  // A frame of 20 quads over all the surface: far more than a share of a display whose capacity
  // is fixed at 1. Returns its token.
  uint32_t QueueHeavyFrame(Surface* surface) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = frame.render_pass_list.back().get();
    pass->CreateAndAppendSharedQuadState()->SetAll(
        gfx::Transform(), gfx::Rect(kSize), gfx::Rect(kSize), gfx::MaskFilterInfo(), std::nullopt,
        /*are_contents_opaque=*/true, /*opacity=*/1.f, SkBlendMode::kSrcOver, 0);
    for (int i = 0; i < 20; ++i) {
      pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
          pass->shared_quad_state_list.back(), gfx::Rect(kSize), gfx::Rect(kSize), SK_ColorRED,
          false);
    }
    // The token is read before the frame is moved into Queue. Tests that later match a
    // presentation to its frame follow the same order.
    const uint32_t token = frame.metadata.frame_token;
    EXPECT_EQ(Queue(surface, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
    return token;
  }

  // The browser's frame, all of it showing the surface `child_id`.
  CompositorFrame EmbeddingFrame(const SurfaceId& child_id) {
    // The child's range is given both to MakeFrame and to the quad that draws it. The quad covers
    // the whole surface with one shared state, so what the child shows fills the display.
    CompositorFrame frame = MakeFrame({}, {SurfaceRange(child_id)});
    CompositorRenderPass* pass = frame.render_pass_list.back().get();
    pass->CreateAndAppendSharedQuadState()->SetAll(
        gfx::Transform(), gfx::Rect(kSize), gfx::Rect(kSize), gfx::MaskFilterInfo(), std::nullopt,
        /*are_contents_opaque=*/true, /*opacity=*/1.f, SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>()->SetNew(
        pass->shared_quad_state_list.back(), gfx::Rect(kSize), gfx::Rect(kSize),
        SurfaceRange(child_id), SK_ColorWHITE, false);
    return frame;
  }

  // Sets only an id and a newly generated mailbox; the rest keeps its defaults, which is enough
  // for a resource that no quad draws.
  static TransferableResource Resource(uint32_t id) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    return resource;
  }

  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  ManualBeginFrameSource source_;
  FakeSurfaceClient root_client_;
  RecordingDisplayClient client_;
  RecordingDisplayObserver observer_;
  std::vector<std::string> renderer_log_;
  AnsweringOutputSurface* output_ = nullptr;
  SwappingRenderer* renderer_ = nullptr;
  // Declared after the settings, source, client, observer and log it uses, so it is destroyed
  // before them. Its destructor still reports to the observer and fails the presentations in
  // flight.
  std::unique_ptr<Display> display_;
  uint32_t last_child_sequence_ = 1;
  const SurfaceId root_id_ = MakeId(test::kSinkA, 1, 1, base::UnguessableToken::Create());
};

// Follows a single frame the whole way: drawn and swapped by the scheduler, acknowledged to its
// surface and to the observer, then acknowledged and presented by the output. The swap stays
// pending until the output's ack, and the client hears of the presentation only once the feedback
// has come as well.
TEST_F(DisplayTest, ClientFrameIsDrawnSwappedAckedAndPresented) {
  Surface* root = ShowRoot();
  CompositorFrame frame = MakeFrame();
  frame.resource_list.push_back(Resource(1));
  const uint32_t frame_token = frame.metadata.frame_token;
  ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);

  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  EXPECT_EQ(client_.calls(), (std::vector<std::string>{"WillDrawAndSwap(true)", "DidDrawAndSwap"}));
  EXPECT_EQ(root_client_.processed_surfaces(), std::vector<Surface*>{root});
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 1);
  ASSERT_EQ(observer_.acks_.size(), 1u);

  // The resource no quad drew goes back when the pass ends, after the surface's ack.
  const std::vector<std::string>& calls = root_client_.calls();
  const auto processed = std::find(calls.begin(), calls.end(), "OnSurfaceProcessed");
  // The search starts at the surface's ack and not at the first call, so an unref that came only
  // before the ack would not satisfy it.
  EXPECT_NE(std::find(processed, calls.end(), "UnrefResources"), calls.end());
  ASSERT_EQ(root_client_.unreffed_resources().size(), 1u);
  EXPECT_EQ(root_client_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(1));

  // Taken when the frame has already run, this is an upper bound for the start of the draw, which
  // happened somewhere in the 16 ms just passed. The steps of 2 ms and 3 ms that follow keep the
  // draw, the ack and the feedback apart in time.
  const base::TimeTicks draw_time = task_environment_.NowTicks();
  task_environment_.FastForwardBy(base::Milliseconds(2));
  gfx::SwapTimings timings;
  timings.swap_start = task_environment_.NowTicks();
  timings.swap_end = task_environment_.NowTicks();
  output_->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 0);

  task_environment_.FastForwardBy(base::Milliseconds(3));
  const gfx::PresentationFeedback feedback(task_environment_.NowTicks(), kDisplayInterval,
                                           gfx::PresentationFeedback::kVSync);
  output_->client()->DidReceivePresentationFeedback(feedback);
  ASSERT_EQ(root_client_.presentations().size(), 1u);
  EXPECT_EQ(root_client_.presentations()[0].frame_token, frame_token);
  EXPECT_LE(root_client_.presentations()[0].draw_start_timestamp, draw_time);
  EXPECT_EQ(root_client_.presentations()[0].feedback, feedback);
}

// Trace events show whether the display took a new root. The recorder starts after ShowRoot, so
// that call's own events do not count; then the same id with scale 1 adds nothing, while the same
// id with scale 2 adds one event in the display and one in its damage tracker.
TEST_F(DisplayTest, SameRootIdWithANewScaleFactorReplacesTheRoot) {
  ShowRoot();
  base::test::ScopedTraceRecorder recorder({"loom"});
  display_->SetLocalSurfaceId(root_id_.local_surface_id(), 1.f);
  EXPECT_TRUE(recorder.FindEvents("Display::SetSurfaceId").empty());
  EXPECT_TRUE(recorder.FindEvents("DisplayDamageTracker::SetNewRootSurface").empty());

  display_->SetLocalSurfaceId(root_id_.local_surface_id(), 2.f);
  EXPECT_EQ(recorder.FindEvents("Display::SetSurfaceId").size(), 1u);
  EXPECT_EQ(recorder.FindEvents("DisplayDamageTracker::SetNewRootSurface").size(), 1u);
}

// The hook plays an output that answers from inside SwapBuffers. The display must have its record
// of the swap in place before it calls the renderer; a record added after the call would come too
// late for this ack, and the presentation below could not be matched to its frame.
TEST_F(DisplayTest, SwapAcknowledgedInsideSwapBuffersFindsItsRecord) {
  Surface* root = ShowRoot();
  std::vector<int> pending_at_ack;
  renderer_->set_on_swap([&] {
    pending_at_ack.push_back(display_->pending_swap_count_for_testing());
    gfx::SwapTimings timings;
    timings.swap_start = task_environment_.NowTicks();
    timings.swap_end = timings.swap_start;
    output_->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  });
  CompositorFrame frame = MakeFrame();
  const uint32_t frame_token = frame.metadata.frame_token;
  ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);

  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  // One entry with the value 1 says two things: the hook ran once, and the swap was already
  // counted when it did. The ack then brings the count back to 0 before SwapBuffers returns.
  EXPECT_EQ(pending_at_ack, std::vector<int>{1});
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 0);

  const gfx::PresentationFeedback feedback(task_environment_.NowTicks(), kDisplayInterval,
                                           gfx::PresentationFeedback::kVSync);
  output_->client()->DidReceivePresentationFeedback(feedback);
  ASSERT_EQ(root_client_.presentations().size(), 1u);
  EXPECT_EQ(root_client_.presentations()[0].frame_token, frame_token);
  EXPECT_EQ(root_client_.presentations()[0].feedback, feedback);
}

// The client sends a latency record that is already terminated. SwappingRenderer stamps the swap
// into it as an output does, and the record has to come out the other side as the only one, with
// its trace id and its terminated flag unchanged.
TEST_F(DisplayTest, TerminatedClientRecordWithoutSwapComponentSurvivesDrawAndSwap) {
  Surface* root = ShowRoot();
  CompositorFrame frame = MakeFrame();
  ui::LatencyInfo terminated(/*trace_id=*/42, /*terminated=*/true);
  frame.metadata.latency_info.push_back(terminated);
  ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);

  RunFrame();
  ASSERT_EQ(renderer_->swapped_latency().size(), 1u);
  ASSERT_EQ(renderer_->swapped_latency()[0].size(), 1u);
  const ui::LatencyInfo& swapped = renderer_->swapped_latency()[0][0];
  EXPECT_EQ(swapped.trace_id(), 42);
  EXPECT_TRUE(swapped.terminated());
}

// An empty damage rect on the second frame is what makes the pass skip drawing. DrawAndSwap still
// returns true and the client still gets both of its calls, the first with false, but the swap
// count, the trace id and the single BeginFrame in the log stay as the first frame left them.
TEST_F(DisplayTest, UndamagedFrameIsNeitherDrawnNorSwapped) {
  Surface* root = ShowRoot();
  // The first frame of a surface damages the display in full; draw it first.
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  const int64_t draw_trace_id = display_->draw_trace_id_for_testing();

  CompositorFrame undamaged = MakeFrame();
  undamaged.render_pass_list.back()->damage_rect = gfx::Rect();
  ASSERT_EQ(Queue(root, std::move(undamaged)), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_TRUE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_EQ(renderer_->swap_count(), 1);
  EXPECT_EQ(std::count(renderer_log_.begin(), renderer_log_.end(), "BeginFrame"), 1);
  EXPECT_EQ(display_->draw_trace_id_for_testing(), draw_trace_id);
  // This is still the first frame's swap, which the test never acknowledges; the skipped pass adds
  // none.
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 1);
  EXPECT_EQ(client_.calls().back(), "DidDrawAndSwap");
  EXPECT_EQ(client_.calls()[client_.calls().size() - 2], "WillDrawAndSwap(false)");
}

// Two swaps are left in flight before the output answers, so the first ack and feedback must find
// the older frame and not the newest. The tokens keep the order of queueing.
TEST_F(DisplayTest, SwapsAreMatchedToAcksAndPresentationsInOrder) {
  Surface* root = ShowRoot();
  std::vector<uint32_t> tokens;
  for (int i = 0; i < 2; ++i) {
    CompositorFrame frame = MakeFrame();
    tokens.push_back(frame.metadata.frame_token);
    ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
    RunFrame();
  }
  ASSERT_EQ(renderer_->swap_count(), 2);
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 2);

  gfx::SwapTimings timings;
  timings.swap_start = timings.swap_end = task_environment_.NowTicks();
  output_->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  output_->client()->DidReceivePresentationFeedback(gfx::PresentationFeedback(
      task_environment_.NowTicks(), kDisplayInterval, gfx::PresentationFeedback::kVSync));
  ASSERT_EQ(root_client_.presentations().size(), 1u);
  EXPECT_EQ(root_client_.presentations()[0].frame_token, tokens[0]);
  EXPECT_FALSE(root_client_.presentations()[0].feedback.failed());

  // A presentation from before the second draw is no presentation of it.
  output_->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  // The two frames took 32 ms of the clock in all, so a time one second back lies before both
  // draws. The display still reports the frame, but turns the feedback into a failed one although
  // its swap was acknowledged.
  output_->client()->DidReceivePresentationFeedback(gfx::PresentationFeedback(
      task_environment_.NowTicks() - base::Seconds(1), kDisplayInterval, 0));
  ASSERT_EQ(root_client_.presentations().size(), 2u);
  EXPECT_EQ(root_client_.presentations()[1].frame_token, tokens[1]);
  EXPECT_TRUE(root_client_.presentations()[1].feedback.failed());
}

// An output may tell a presentation before the acknowledgement of its swap: a GL surface
// presents inside its swap. In any order of the two, each frame is reported once both are told,
// in swap order, with its own swap's timings and its own feedback.
TEST_F(DisplayTest, APresentationToldBeforeItsSwapsAckWaitsForTheAck) {
  Surface* root = ShowRoot();
  // 'a' acknowledges the oldest swap not yet acknowledged, 'p' presents the oldest not yet
  // presented.
  for (const std::string order : {"apap", "papa", "ppaa", "appa", "paap"}) {
    SCOPED_TRACE(order);
    // The same display and client serve all five orders, so presentations pile up from one round
    // to the next. Each round counts from here: the third starts with 4 already reported.
    const size_t reported_before = root_client_.presentations().size();
    std::vector<uint32_t> tokens;
    std::vector<gfx::SwapTimings> timings(2);
    std::vector<gfx::PresentationFeedback> feedback;
    for (int i = 0; i < 2; ++i) {
      CompositorFrame frame = MakeFrame();
      tokens.push_back(frame.metadata.frame_token);
      ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
      RunFrame();
      // RunFrame has moved the clock by 16 ms between the two frames, so their timings differ, and
      // timings given to the wrong frame are noticed below.
      timings[i].swap_start = task_environment_.NowTicks();
      timings[i].swap_end = timings[i].swap_start + base::Milliseconds(1);
    }
    // Each swap_end is 1 ms after its start, so 2 ms on, both swaps lie in the past when the
    // feedback is stamped. Feedback older than a frame's draw would be reported as failed.
    task_environment_.FastForwardBy(base::Milliseconds(2));
    for (int i = 0; i < 2; ++i) {
      // Both carry the same timestamp but different intervals, 16 ms and 32 ms, so the two can be
      // told apart when each frame's feedback is compared.
      feedback.emplace_back(task_environment_.NowTicks(), kDisplayInterval * (i + 1),
                            gfx::PresentationFeedback::kVSync);
    }
    size_t acks = 0;
    size_t presents = 0;
    for (const char event : order) {
      if (event == 'a') {
        output_->client()->DidReceiveSwapBuffersAck(timings[acks++], gfx::GpuFenceHandle());
      } else {
        output_->client()->DidReceivePresentationFeedback(feedback[presents++]);
      }
      // A frame is complete when it has both its ack and its feedback, so the smaller count is the
      // number reported so far. For "ppaa" that is 0, 0, 1, 2: the two early presentations wait,
      // and each ack releases one.
      EXPECT_EQ(root_client_.presentations().size() - reported_before, std::min(acks, presents));
    }
    ASSERT_EQ(root_client_.presentations().size(), reported_before + 2);
    for (size_t i = 0; i < 2; ++i) {
      const FakeSurfaceClient::Presentation& presented =
          root_client_.presentations()[reported_before + i];
      EXPECT_EQ(presented.frame_token, tokens[i]);
      EXPECT_EQ(presented.swap_timings, timings[i]);
      EXPECT_EQ(presented.feedback, feedback[i]);
    }
  }
  EXPECT_EQ(display_->pending_swap_count_for_testing(), 0);
}

// The swap is neither acknowledged nor presented when the display goes. The client still hears of
// its frame once, as failed, so no token is left without an answer, and the observer learns of the
// end.
TEST_F(DisplayTest, DestroyingWithSwapsInFlightReportsFailedPresentations) {
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  display_.reset();
  EXPECT_TRUE(observer_.destroyed_);
  ASSERT_EQ(root_client_.presentations().size(), 1u);
  EXPECT_TRUE(root_client_.presentations()[0].feedback.failed());
}

// Blocking swaps does not block drawing: the first pass reaches the renderer, as BeginFrame in the
// log shows, and ends without a swap. Resize lifts the block even though the size is the same as
// before, and the next frame swaps.
TEST_F(DisplayTest, SwapBlockedUntilResizeStillDrawsButDoesNotSwap) {
  Surface* root = ShowRoot();
  bool ran = false;
  display_->DisableSwapUntilResize(base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  // A software-like output says nothing of drained swaps: the callback runs at once.
  EXPECT_TRUE(ran);
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_TRUE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_EQ(renderer_->swap_count(), 0);
  EXPECT_NE(std::find(renderer_log_.begin(), renderer_log_.end(), "BeginFrame"),
            renderer_log_.end());

  display_->Resize(kSize);
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_TRUE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_EQ(renderer_->swap_count(), 1);
}

// There are two ways to have nothing to draw: no root set at all, and a root whose surface has no
// frame. DrawAndSwap returns false for both and the client is not called, unlike a pass without
// damage, which returns true and makes both calls.
TEST_F(DisplayTest, NoRootSurfaceOrEmptyFrameDrawsNothing) {
  EXPECT_FALSE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  ShowRoot();
  // The root surface has no frame yet.
  EXPECT_FALSE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_TRUE(client_.calls().empty());
}

// The answer follows what was aggregated and not what was queued: the root's frame is active
// before RunFrame, yet its id is invalid until the pass has run. kSinkB has no surface in the
// frame, so its id stays invalid afterwards too.
TEST_F(DisplayTest, SurfaceAtAggregationIsTheOneLastDrawn) {
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_FALSE(display_->GetSurfaceAtAggregation(test::kSinkA).is_valid());
  RunFrame();
  EXPECT_EQ(display_->GetSurfaceAtAggregation(test::kSinkA), root_id_.local_surface_id());
  EXPECT_FALSE(display_->GetSurfaceAtAggregation(test::kSinkB).is_valid());
}

TEST_F(DisplayTest, DebugStreamGetsTheRootPassOfEachPass) {
  std::vector<base::Value> documents;
  LoomDebugger* debugger = LoomDebugger::GetInstance();
  debugger->StartDebugStream(std::make_unique<RecordingDebugOutput>(&documents));
  // The filter lets one annotation through, which is why the last document holds exactly one log
  // entry.
  debugger->FilterDebugStream(*base::JSONReader::Read(
      R"({"filters": [{"selector": {"anno": "frame.root.numquads"}, "active": true}]})"));
  Surface* root = ShowRoot();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
    RunFrame();
  }
  // Runs the work already queued on the main thread before the stream is stopped and the documents
  // are read.
  task_environment_.RunUntilIdle();
  // The debugger is shared by the whole process and its output writes to the local `documents`, so
  // the stream has to be stopped before the test returns.
  debugger->StopDebugStream();
  // The first document carries the connection; the filter applies from the second frame on.
  ASSERT_GE(documents.size(), 2u);
  const base::Value::Dict& last = documents.back().GetDict();
  EXPECT_EQ(last.FindInt("windowx"), kSize.width());
  EXPECT_EQ(last.FindInt("windowy"), kSize.height());
  const base::Value::List* logs = last.FindList("logs");
  ASSERT_TRUE(logs);
  ASSERT_EQ(logs->size(), 1u);
  EXPECT_EQ(*(*logs)[0].GetDict().FindString("value"), "Num root quads=0");
}

// An output that skips drawing gets a display without a scheduler, so DrawAndSwap is called
// directly. The pass still succeeds and marks the surface processed, so the client can go on
// sending frames, but the display client hears only WillDrawAndSwap(false), with no DidDrawAndSwap
// after it.
TEST_F(DisplayTest, NullRendererDisplaySkipsDrawingButAcksTheSurfaces) {
  auto output = std::make_unique<AnsweringOutputSurface>();
  // The capability is set while the test still owns the output, before the display is built on it.
  output->mutable_capabilities().skips_draw = true;
  Display null_display(nullptr, settings_, &debug_settings_, test::kSinkA, nullptr,
                       std::move(output), std::make_unique<OverlayProcessorStub>(), nullptr,
                       task_environment_.GetMainThreadTaskRunner());
  RecordingDisplayClient client;
  null_display.Initialize(&client, &manager_);
  Surface* root = CreateSurface(root_client_, root_id_);
  manager_.AddSurfaceReferences({SurfaceReference(manager_.GetRootSurfaceId(), root_id_)});
  null_display.SetLocalSurfaceId(root_id_.local_surface_id(), 1.f);
  null_display.Resize(kSize);
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_TRUE(null_display.DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_EQ(client.calls(), std::vector<std::string>{"WillDrawAndSwap(false)"});
  EXPECT_EQ(root_client_.processed_surfaces(), std::vector<Surface*>{root});
}

// Blocking with an empty closure is allowed and asks for no word back. The trace id taken at the
// start is compared after the block, the resize to the same size and the second block, which shows
// that none of them made the display draw.
TEST_F(DisplayTest, BlockedSwapsAndAnInvalidatedRootAskNothingOfTheFrame) {
  ShowRoot();
  const int64_t draw_trace_id = display_->draw_trace_id_for_testing();
  // The same size re-enables swaps without new damage.
  display_->DisableSwapUntilResize(base::OnceClosure());
  display_->Resize(kSize);
  bool ran = false;
  // Already blocked: the callback runs at once and no swap is forced.
  display_->DisableSwapUntilResize(base::OnceClosure());
  display_->DisableSwapUntilResize(base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  EXPECT_TRUE(ran);
  EXPECT_EQ(display_->draw_trace_id_for_testing(), draw_trace_id);
  EXPECT_EQ(display_->CurrentSurfaceId(), root_id_);
  display_->InvalidateCurrentSurfaceId();
  EXPECT_FALSE(display_->CurrentSurfaceId().is_valid());
}

// A swap is in flight when swaps are disabled, so the callback has to wait for it. The ack runs it
// before returning, with no task in between. The list of observers also shows that the display,
// and nothing else, watches this output for a lost context.
TEST_F(DisplayTest, SkiaOutputKeepsTheDrainedCallbackUntilTheSwapIsAcked) {
  auto skia_output = std::make_unique<FakeSkiaOutputSurface>();
  FakeSkiaOutputSurface* output = skia_output.get();
  CreateDisplay(std::move(skia_output));
  EXPECT_EQ(output->context_lost_observers(), std::vector<ContextLostObserver*>{display_.get()});
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);

  bool drained = false;
  display_->DisableSwapUntilResize(
      base::BindOnce([](bool* drained) { *drained = true; }, &drained));
  EXPECT_FALSE(drained);
  gfx::SwapTimings timings;
  timings.swap_start = timings.swap_end = task_environment_.NowTicks();
  output->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  EXPECT_TRUE(drained);
}

// The display makes its own renderer here, so the test reads the output's log and not `renderer_`.
// Even a frame as plain as MakeFrame's is painted, swapped and flushed, in that order.
TEST_F(DisplayTest, SkiaOutputDrawsThroughTheSkiaRenderer) {
  auto skia_output = std::make_unique<TestSkiaOutputSurface>();
  TestSkiaOutputSurface* output = skia_output.get();
  CreateDisplay(std::move(skia_output), /*renderer_from_test=*/false);
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  EXPECT_EQ(output->log(), (std::vector<std::string>{"BeginPaintCurrentFrame", "EndPaint",
                                                     "SwapBuffers", "Flush"}));
}

// The cast gives null for any other renderer, which makes it a test of the display's choice. The
// frame must then open shared-image access once and close it once; a count that differs between
// the two would leave the access unbalanced.
TEST_F(DisplayTest, AnOutputWithAGLContextDrawsThroughTheGLRenderer) {
  auto context_provider = base::MakeRefCounted<TestContextProvider>();
  CreateDisplay(std::make_unique<FakeOutputSurface>(context_provider),
                /*renderer_from_test=*/false);
  EXPECT_NE(dynamic_cast<GLRenderer*>(display_->renderer_for_testing()), nullptr);
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  EXPECT_EQ(
      context_provider->test_gl().CallsNamed("BeginBatchReadAccessSharedImageTALVENOR").size(), 1u);
  EXPECT_EQ(context_provider->test_gl().CallsNamed("EndBatchReadAccessSharedImageTALVENOR").size(),
            1u);
}

// The output may report presentation without a swap, or acknowledge a swap twice; the Skia
// renderer's overlay locks take no record that is not there.
TEST_F(DisplayTest, SkiaOutputFeedbackWithoutASwapAndAnExtraAckAreHarmless) {
  auto skia_output = std::make_unique<TestSkiaOutputSurface>();
  TestSkiaOutputSurface* output = skia_output.get();
  CreateDisplay(std::move(skia_output), /*renderer_from_test=*/false);
  gfx::PresentationFeedback feedback(task_environment_.NowTicks(), base::TimeDelta(), 0);
  output->client()->DidReceivePresentationFeedback(feedback);
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  gfx::SwapTimings timings;
  timings.swap_start = timings.swap_end = task_environment_.NowTicks();
  output->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  output->client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  output->client()->DidReceivePresentationFeedback(feedback);
  output->client()->DidReceivePresentationFeedback(feedback);
  EXPECT_EQ(output->swapped_frames().size(), 1u);
}

TEST_F(DisplayTest, SoftwareOutputDrawsRealPixelsThroughTheSoftwareRenderer) {
  auto software_output =
      std::make_unique<FakeSoftwareOutputSurface>(std::make_unique<SoftwareOutputDevice>());
  FakeSoftwareOutputSurface* output = software_output.get();
  CreateDisplay(std::move(software_output), /*renderer_from_test=*/false);
  Surface* root = ShowRoot();
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), gfx::Rect(kSize), gfx::Rect(kSize), gfx::MaskFilterInfo(),
                std::nullopt, /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
  auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(state, gfx::Rect(kSize), gfx::Rect(kSize), SK_ColorBLUE, false);
  ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);

  RunFrame();
  EXPECT_EQ(output->swap_count(), 1);
  const SkBitmap pixels = output->ReadPixels();
  // An empty bitmap has no pixels to ask for a colour, so the test stops here if nothing was
  // drawn.
  ASSERT_FALSE(pixels.drawsNothing());
  // The quad covers the whole surface, so the first and the last pixel are both blue only if the
  // drawing reaches both corners. For a surface 100 by 100 the last would be pixel 99, 99.
  EXPECT_EQ(pixels.getColor(0, 0), SK_ColorBLUE);
  EXPECT_EQ(pixels.getColor(kSize.width() - 1, kSize.height() - 1), SK_ColorBLUE);
}

// A budget is the output's own time: each output prices clients' frames with its own weights.
TEST_F(DisplayTest, EachOutputPricesFramesWithItsOwnWeights) {
  // Each entry holds a function and not an output, because CreateDisplay takes ownership and the
  // software entry is needed again after the loop.
  struct Output {
    const char* name;
    std::function<std::unique_ptr<OutputSurface>()> make;
    const client_frame_cost::Weights* weights;
  } const outputs[] = {
      {"Skia", [] { return std::make_unique<TestSkiaOutputSurface>(); },
       &client_frame_cost::kSkiaWeights},
      {"GL",
       [] {
         return std::make_unique<FakeOutputSurface>(base::MakeRefCounted<TestContextProvider>());
       },
       &client_frame_cost::kGLWeights},
      {"software",
       [] {
         return std::make_unique<FakeSoftwareOutputSurface>(
             std::make_unique<SoftwareOutputDevice>());
       },
       &client_frame_cost::kSoftwareWeights},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.name);
    CreateDisplay(output.make(), /*renderer_from_test=*/false);
    EXPECT_EQ(display_->aggregator_for_testing()->cost_weights(), *output.weights);
  }
  // A renderer a test makes is none of them.
  CreateDisplay(outputs[2].make());
  // The output is of the same kind as in the loop's last round, so only the renderer's origin can
  // explain the different weights.
  EXPECT_EQ(display_->aggregator_for_testing()->cost_weights(),
            client_frame_cost::kUnmeasuredOutputWeights);
}

// Destruction takes the place of the ack. The callback kept for the pending swap still runs, so
// whoever waits for the drain is not left waiting, and the frame's presentation is reported as
// failed.
TEST_F(DisplayTest, DestructionRunsAKeptDrainedCallback) {
  auto skia_output = std::make_unique<FakeSkiaOutputSurface>();
  CreateDisplay(std::move(skia_output));
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  bool drained = false;
  display_->DisableSwapUntilResize(
      base::BindOnce([](bool* drained) { *drained = true; }, &drained));
  EXPECT_FALSE(drained);
  display_.reset();
  EXPECT_TRUE(drained);
  ASSERT_EQ(root_client_.presentations().size(), 1u);
  EXPECT_TRUE(root_client_.presentations()[0].feedback.failed());
}

// The loss is told straight to the display, as a context would tell its observer. A single entry
// in the list shows that the client hears of it once and that no draw is started on the way.
TEST_F(DisplayTest, ContextLossTellsTheClientLast) {
  display_->OnContextLost();
  EXPECT_EQ(client_.calls(), std::vector<std::string>{"OutputSurfaceLost"});
}

// The client destroys the display from inside DisplayOutputSurfaceLost, while the display's own
// handling of the loss is still on the stack. Telling the client must therefore be the display's
// last act: after that call none of its members may be touched.
TEST_F(DisplayTest, LossOfTheGLContextReachesTheClientWhichMayDestroyTheDisplay) {
  // The test's own reference keeps the provider alive when the display and its output are gone, so
  // it can still be asked about its observers.
  auto context_provider = base::MakeRefCounted<TestContextProvider>();
  CreateDisplay(std::make_unique<FakeOutputSurface>(context_provider));
  // Kept only as an address to look up among the observers; after the loss the object behind it no
  // longer exists, so it is compared and not dereferenced.
  const Display* display = display_.get();
  EXPECT_TRUE(context_provider->HasObserver(display));
  client_.set_on_output_surface_lost(
      base::BindOnce([](std::unique_ptr<Display>* display) { display->reset(); }, &display_));

  context_provider->LoseContext();
  EXPECT_EQ(client_.calls(), std::vector<std::string>{"OutputSurfaceLost"});
  EXPECT_EQ(display_, nullptr);
  EXPECT_FALSE(context_provider->HasObserver(display));
}

// Layer parameters can come by two routes, from the output itself or from the software device
// inside it, and both must end at the display client. `client_` belongs to the fixture and
// outlives each display, so it collects both in order, and the different fields set show which
// came from where.
TEST_F(DisplayTest, LayerParamsOfTheOutputAndOfItsSoftwareDeviceReachTheClient) {
  auto device = std::make_unique<LayerHandingDevice>();
  LayerHandingDevice* device_ptr = device.get();
  auto output = std::make_unique<AnsweringOutputSurface>();
  AnsweringOutputSurface* output_ptr = output.get();
  CreateDisplay(std::make_unique<FakeSoftwareOutputSurface>(std::move(device)));
  gfx::CALayerParams from_device;
  from_device.is_empty = false;
  from_device.ca_context_id = 7;
  // The device dies with the first display, so its layer has to be handed over before the second
  // CreateDisplay below.
  device_ptr->HandLayer(from_device);
  CreateDisplay(std::move(output));
  gfx::CALayerParams from_output;
  from_output.pixel_size = gfx::Size(3, 4);
  output_ptr->client()->DidReceiveCALayerParams(from_output);
  EXPECT_EQ(client_.ca_layer_params(), (std::vector<gfx::CALayerParams>{from_device, from_output}));
}

TEST_F(DisplayTest, InkPointsReachTheSkiaRendererOverThePipe) {
  CreateDisplay(std::make_unique<TestSkiaOutputSurface>(), /*renderer_from_test=*/false);
  weft::Remote<gfx::wire::DelegatedInkPointRenderer> remote;
  display_->InitDelegatedInkPointRendererReceiver(remote.BindNewPipeAndPassReceiver());
  remote->StoreDelegatedInkPoint(
      gfx::DelegatedInkPoint(gfx::PointF(5, 6), task_environment_.NowTicks(), /*pointer_id=*/3));
  // The point travels over the pipe as a message, so it reaches the renderer only when the queued
  // tasks have run.
  task_environment_.RunUntilIdle();
  DelegatedInkPointRendererBase* ink =
      display_->renderer_for_testing()->GetDelegatedInkPointRenderer(false);
  ASSERT_NE(ink, nullptr);
  // Trails are found by pointer id, here the 3 of the point sent above. The connection is checked
  // too, because a renderer that took the point and then dropped the pipe would miss later ones.
  EXPECT_TRUE(ink->trails_for_test().contains(3));
  EXPECT_TRUE(remote.is_connected());
}

// The output can draw ink in both rounds, so the feature alone decides who gets the pipe. With it
// on, the output holds the receiver and the remote stays connected; with it off, the output gets
// nothing and the remote finds its pipe closed.
TEST_F(DisplayTest, InkPipeGoesToAnOutputThatDrawsInkElseClosesWithoutAnInkRenderer) {
  for (const bool platform_ink : {true, false}) {
    SCOPED_TRACE(platform_ink);
    // The override lasts for one round, so the next round starts from the normal state. It is in
    // place before the display is made.
    base::test::ScopedFeatureList features;
    if (platform_ink) {
      features.InitAndEnableFeature(features::kUsePlatformDelegatedInk);
    } else {
      features.InitAndDisableFeature(features::kUsePlatformDelegatedInk);
    }
    auto output = std::make_unique<AnsweringOutputSurface>();
    AnsweringOutputSurface* output_ptr = output.get();
    output->mutable_capabilities().supports_delegated_ink = true;
    CreateDisplay(std::move(output));
    weft::Remote<gfx::wire::DelegatedInkPointRenderer> remote;
    display_->InitDelegatedInkPointRendererReceiver(remote.BindNewPipeAndPassReceiver());
    // A closed pipe is noticed by a task, so the remote's state is settled only after the queue
    // has run.
    task_environment_.RunUntilIdle();
    EXPECT_EQ(output_ptr->has_ink_receiver(), platform_ink);
    // The recording renderer has no ink renderer: the pipe closes.
    EXPECT_EQ(remote.is_connected(), platform_ink);
  }
}

TEST_F(DisplayTest, TheGpuSequenceOutlivesTheOutputSurface) {
  // An output whose GPU work would run on the display's sequence: it notes whether the GPU side
  // of the display's controller is still there when it goes.
  class LoggingOutputSurface : public AnsweringOutputSurface {
   public:
    LoggingOutputSurface(DisplayCompositorMemoryAndTaskController** controller,
                         std::vector<std::string>* log)
        : controller_(controller), log_(log) {}
    ~LoggingOutputSurface() override {
      // Runs when the display destroys its output and looks at the controller at that moment. If
      // the GPU side had already gone, its pointer would be null and the other line would be
      // logged.
      log_->push_back((*controller_)->controller_on_gpu() ? "output destroyed, gpu side alive"
                                                          : "output destroyed after gpu side");
    }

   private:
    DisplayCompositorMemoryAndTaskController** const controller_;
    std::vector<std::string>* const log_;
  };
  TestGpuThread gpu;
  std::vector<std::string> log;
  auto controller =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu.executor(), nullptr);
  // The address is noted before the controller is moved into the display. The output gets a
  // pointer to this variable, which must therefore outlive the display.
  DisplayCompositorMemoryAndTaskController* controller_ptr = controller.get();
  CreateDisplay(std::make_unique<LoggingOutputSurface>(&controller_ptr, &log),
                /*renderer_from_test=*/true, std::move(controller));
  // The display is destroyed here, while `log` and `controller_ptr` still exist: the output's
  // destructor uses both. Left to the fixture, it would run after the test's locals are gone.
  display_.reset();
  EXPECT_EQ(log, std::vector<std::string>{"output destroyed, gpu side alive"});
}

// Neither display has drawn, so both still show their starting ids, and `other` was built next
// after the fixture's, so the gap is a single step of 65536. The id is set at construction:
// `other` needs neither a scheduler nor a call of Initialize.
TEST_F(DisplayTest, DisplaysStartTheirTraceIdsApart) {
  Display other(nullptr, settings_, &debug_settings_, test::kSinkB, nullptr,
                std::make_unique<AnsweringOutputSurface>(),
                std::make_unique<OverlayProcessorStub>(), nullptr,
                task_environment_.GetMainThreadTaskRunner());
  EXPECT_EQ(other.draw_trace_id_for_testing() - display_->draw_trace_id_for_testing(), 65536);
}


TEST_F(DisplayTest, WhatInvalidatesTheShownRootRedrawsItInFull) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the display and its
    // output's client are passed in as arguments.
    void (*invalidate)(Display* display, OutputSurfaceClient* output_client);
    bool redrawn;
  };
  // The cases run in this order on one display, each on the state the one before left. "Same
  // secure output" expects no redraw only because "secure output" has already set the flag, so the
  // two must stay together and in order. "Nothing" comes first and shows that the drawn frame
  // leaves no damage behind.
  const Case cases[] = {
      {"nothing", [](Display*, OutputSurfaceClient*) {}, false},
      {"hidden",
       [](Display* display, OutputSurfaceClient*) {
         display->SetVisible(false);
         display->SetVisible(true);
       },
       true},
      {"colour matrix",
       [](Display* display, OutputSurfaceClient*) { display->SetColorMatrix(SkM44()); }, true},
      {"secure output",
       [](Display* display, OutputSurfaceClient*) { display->SetOutputIsSecure(true); }, true},
      {"same secure output",
       [](Display* display, OutputSurfaceClient*) { display->SetOutputIsSecure(true); }, false},
      {"redraw rect",
       [](Display*, OutputSurfaceClient* output_client) {
         output_client->SetNeedsRedrawRect(gfx::Rect(1, 1));
       },
       true},
  };
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.invalidate(display_.get(), output_->client());
    // No new frame is queued between the cases, so a redraw can come only from what the case did.
    // Drawing also uses up that damage, and the next case starts clean.
    EXPECT_EQ(DrawNow(), c.redrawn ? "WillDrawAndSwap(true)" : "WillDrawAndSwap(false)");
  }
}

TEST_F(DisplayTest, DamageSkippedForASizeMismatchIsShownInFullAtTheRightSize) {
  // Set before the new display is made, so that the display is built with it; the one from the
  // fixture's constructor had the default.
  settings_.auto_resize_output_surface = false;
  CreateDisplay(std::make_unique<AnsweringOutputSurface>());
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  RunFrame();
  display_->Resize(gfx::Size(50, 40));
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  // The queued frame has the old size while the display is now 50 by 40, so the pass aggregates it
  // but neither draws nor swaps.
  EXPECT_EQ(DrawNow(), "WillDrawAndSwap(false)");

  display_->Resize(kSize);
  // Nothing was queued since the skipped pass, so this draw comes from the damage that pass left
  // unshown. The two swaps below are the first frame's and this one's.
  EXPECT_EQ(DrawNow(), "WillDrawAndSwap(true)");
  EXPECT_EQ(renderer_->swap_count(), 2);
}

// The display was given a pointer to `debug_settings_`, so a flag changed between two passes is
// seen without building a new display. Both passes return false for want of a root, yet the first
// adds the annotator and the second removes it.
TEST_F(DisplayTest, DamageOutlinesFollowTheDebugSetting) {
  ASSERT_TRUE(display_->aggregator_for_testing());
  EXPECT_FALSE(display_->aggregator_for_testing()->HasFrameAnnotator());
  // Even a pass without a root surface takes the setting.
  debug_settings_.show_aggregated_damage = true;
  EXPECT_FALSE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_TRUE(display_->aggregator_for_testing()->HasFrameAnnotator());
  debug_settings_.show_aggregated_damage = false;
  EXPECT_FALSE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
  EXPECT_FALSE(display_->aggregator_for_testing()->HasFrameAnnotator());
}

TEST_F(DisplayTest, OutputColourSpacesThatCannotBlendGetAConversionPass) {
  Surface* root = ShowRoot();
  display_->SetDisplayColorSpaces(
      gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHDR10(), gfx::BufferFormat::RGBA_8888));
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  EXPECT_EQ(DrawNow(), "WillDrawAndSwap(true)");
  // One is the pass of the queued frame, the other the conversion pass added for the output's
  // colour space.
  EXPECT_EQ(client_.pass_count(), 2u);
}

TEST_F(DisplayTest, PassesAreCutToTheOutputsLargestRenderTarget) {
  auto output = std::make_unique<AnsweringOutputSurface>();
  output->mutable_capabilities().max_render_target_size = 60;
  CreateDisplay(std::move(output));
  // A pass of an embedded surface.
  const SurfaceId child_id = MakeId(test::kSinkB, 1, 1, base::UnguessableToken::Create());
  Surface* child = CreateSurface(client_b_, child_id);
  CompositorFrame frame = MakeFrame();
  auto child_pass = CompositorRenderPass::Create();
  child_pass->SetNew(CompositorRenderPassId::FromUnsafeValue(7), gfx::Rect(kSize), gfx::Rect(kSize),
                     gfx::Transform());
  // A pass has to stand before the pass that draws it, and the root pass stays last, so the new
  // pass goes in at the front. The quad below refers to it by the same id, 7.
  frame.render_pass_list.insert(frame.render_pass_list.begin(), std::move(child_pass));
  CompositorRenderPass* root_pass = frame.render_pass_list.back().get();
  root_pass->CreateAndAppendSharedQuadState()->SetAll(
      gfx::Transform(), gfx::Rect(kSize), gfx::Rect(kSize), gfx::MaskFilterInfo(), std::nullopt,
      /*are_contents_opaque=*/true, /*opacity=*/1.f, SkBlendMode::kSrcOver, 0);
  root_pass->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      root_pass->shared_quad_state_list.back(), gfx::Rect(kSize), gfx::Rect(kSize),
      CompositorRenderPassId::FromUnsafeValue(7), ResourceId(), gfx::RectF(), gfx::Size(),
      gfx::Vector2dF(), gfx::PointF(), gfx::RectF(gfx::Rect(kSize)), false, 1.f);
  ASSERT_EQ(Queue(child, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);

  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, EmbeddingFrame(child_id)), Surface::QueueFrameResult::kAcceptedActive);
  DrawNow();
  // Three passes were queued: the child's inner pass, the child's root and the display's root. The
  // child's root is merged into the display's, which leaves two. The inner pass is cut to 60 by
  // 60, while the root pass keeps the size of the display.
  EXPECT_EQ(client_.pass_sizes(), (std::vector<gfx::Size>{{60, 60}, kSize}));
}

// A client beyond its share is shown as it was last drawn: a frame it sends meanwhile is
// neither counted drawn nor presented until it is drawn, and is told it failed if replaced first.
TEST_F(DisplayTest, AHeldClientsFrameIsPresentedOnlyOnceDrawn) {
  const SurfaceId child_id = MakeId(test::kSinkB, 1, 1, base::UnguessableToken::Create());
  Surface* child = CreateSurface(client_b_, child_id);
  const auto submit_child = [&] { return QueueHeavyFrame(child); };
  Surface* root = ShowRoot();
  SurfaceAggregator& aggregator = *display_->aggregator_for_testing();
  // Any frame of the child costs far more than its share.
  aggregator.OverrideCostCapacityForTesting(1);
  // The browser draws a new frame every time, so every frame is swapped.
  const auto draw_and_present = [&] {
    ASSERT_EQ(Queue(root, EmbeddingFrame(child_id)), Surface::QueueFrameResult::kAcceptedActive);
    EXPECT_TRUE(display_->DrawAndSwap(task_environment_.NowTicks(), task_environment_.NowTicks()));
    // Each call acknowledges and presents its own swap before it returns, so exactly one is
    // pending here. A count of 0 would mean that the pass did not swap.
    ASSERT_EQ(display_->pending_swap_count_for_testing(), 1);
    output_->client()->DidReceiveSwapBuffersAck(gfx::SwapTimings(), gfx::GpuFenceHandle());
    output_->client()->DidReceivePresentationFeedback(gfx::PresentationFeedback(
        task_environment_.NowTicks(), kDisplayInterval, gfx::PresentationFeedback::kVSync));
  };
  // Gives three answers: true for a frame that was presented, false for one reported as failed,
  // and no value while the client has heard nothing of it. The last is what a held frame must
  // show.
  const auto presented = [&](uint32_t token) -> std::optional<bool> {
    for (const FakeSurfaceClient::Presentation& presentation : client_b_.presentations()) {
      if (presentation.frame_token == token) return !presentation.feedback.failed();
    }
    return std::nullopt;
  };

  // The child has never been drawn, so there is no earlier drawing to show in its place. Its first
  // frame is drawn and presented although it costs more than the share allows.
  const uint32_t drawn = submit_child();
  draw_and_present();
  EXPECT_EQ(presented(drawn), true);

  // Now there is a kept drawing, so the aggregator shows that and leaves this frame undrawn. The
  // display still swaps and presents because of the browser's new frame, but the child is told
  // nothing yet.
  const uint32_t replaced = submit_child();
  draw_and_present();
  ASSERT_TRUE(aggregator.ShowedKeptDrawingOf(child_id));
  EXPECT_TRUE(child->HasUndrawnActiveFrame());
  EXPECT_EQ(presented(replaced), std::nullopt);

  // Queueing a third frame replaces the second, which was never drawn. The client is told at once
  // that the second failed, before any further pass runs.
  const uint32_t held = submit_child();
  EXPECT_EQ(presented(replaced), false);
  draw_and_present();
  ASSERT_TRUE(aggregator.ShowedKeptDrawingOf(child_id));
  EXPECT_EQ(presented(held), std::nullopt);

  // Room enough: the held frame is drawn, and presented.
  aggregator.OverrideCostCapacityForTesting(int64_t{1} << 40);
  // The kept drawing gives way to the held frame in this pass, which clears the undrawn state and
  // lets the feedback count as the frame's own.
  draw_and_present();
  EXPECT_FALSE(aggregator.ShowedKeptDrawingOf(child_id));
  EXPECT_FALSE(child->HasUndrawnActiveFrame());
  EXPECT_EQ(presented(held), true);
}

// A held frame is drawn in its turn though nothing else changes: the display keeps aggregating
// while it waits, drawing nothing until then, and stops once it is drawn.
TEST_F(DisplayTest, AHeldFrameIsDrawnInItsTurnThoughNothingElseChanges) {
  // Each swap is acknowledged at once, so no swap stays pending and the scheduler is not held back
  // by unanswered ones in any of the frames below.
  renderer_->set_on_swap([&] {
    output_->client()->DidReceiveSwapBuffersAck(gfx::SwapTimings(), gfx::GpuFenceHandle());
  });
  const SurfaceId child_id = MakeId(test::kSinkB, 1, 1, base::UnguessableToken::Create());
  Surface* child = CreateSurface(client_b_, child_id);
  Surface* root = ShowRoot();
  ASSERT_EQ(Queue(root, EmbeddingFrame(child_id)), Surface::QueueFrameResult::kAcceptedActive);
  SurfaceAggregator& aggregator = *display_->aggregator_for_testing();
  aggregator.OverrideCostCapacityForTesting(1);
  (void)QueueHeavyFrame(child);
  RunFrame();
  (void)QueueHeavyFrame(child);
  // The child's first frame was drawn for lack of anything to show in its place; this pass keeps
  // showing it and holds the second.
  RunFrame();
  ASSERT_TRUE(aggregator.ShowedKeptDrawingOf(child_id));
  ASSERT_TRUE(child->HasUndrawnActiveFrame());
  RunFrame();
  // Counted after one more frame with nothing new, so the swaps of the set-up are all in and what
  // follows can be measured against it.
  const int swaps = renderer_->swap_count();

  // Its share pays for it at once now.
  aggregator.OverrideCostCapacityForTesting(int64_t{1} << 40);
  // The held frame may have to wait a few passes, so up to three are run; the loop ends early once
  // it is drawn, and the check after it fails if it is still waiting.
  for (int frame = 0; frame < 3 && child->HasUndrawnActiveFrame(); ++frame) RunFrame();
  EXPECT_FALSE(child->HasUndrawnActiveFrame());
  // Just one swap was added: passes that only wait for the held frame draw nothing and so do not
  // swap.
  EXPECT_EQ(renderer_->swap_count(), swaps + 1);
  RunFrame();
  RunFrame();
  // Two further frames with nothing held and nothing queued add no swap, so the redraw does not
  // repeat itself.
  EXPECT_EQ(renderer_->swap_count(), swaps + 1);
}

TEST_F(DisplayTest, ARootInASecondaryCommandBufferGetsAnExtraPassWhereAsked) {
  struct Case {
    bool secondary_command_buffer;
    bool intermediate_buffer;
    size_t passes;
  };
  // The extra pass needs both conditions. Either alone leaves the frame's single pass; together
  // they give 2.
  for (const Case& c : {Case{false, true, 1}, Case{true, false, 1}, Case{true, true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.secondary_command_buffer << c.intermediate_buffer);
    base::test::ScopedFeatureList features;
    if (c.intermediate_buffer) {
      features.InitAndEnableFeature(features::kWebViewVulkanIntermediateBuffer);
    } else {
      features.InitAndDisableFeature(features::kWebViewVulkanIntermediateBuffer);
    }
    auto output = std::make_unique<AnsweringOutputSurface>();
    output->mutable_capabilities().root_is_vulkan_secondary_command_buffer =
        c.secondary_command_buffer;
    CreateDisplay(std::move(output));
    // Every round shows a root under a new id, because the surface of the round before is still
    // referenced from the top and keeps its own.
    Surface* root = ShowRoot(NextRootId());
    ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
    DrawNow();
    EXPECT_EQ(client_.pass_count(), c.passes);
  }
}

TEST_F(DisplayTest, ASkewedFrameAsksForTheNextFrame) {
  for (bool skewed : {false, true}) {
    SCOPED_TRACE(skewed);
    base::test::ScopedFeatureList features;
    // The feature is on in both rounds, so the different outcome comes from the quad state's skew
    // alone.
    features.InitAndEnableFeature(kDeJelly);
    CreateDisplay(std::make_unique<AnsweringOutputSurface>());
    Surface* root = ShowRoot(NextRootId());
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = frame.render_pass_list.back().get();
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), gfx::Rect(10, 10), gfx::Rect(10, 10), gfx::MaskFilterInfo(),
                  std::nullopt, /*are_contents_opaque=*/true, /*opacity=*/1.f,
                  SkBlendMode::kSrcOver, 0);
    state->de_jelly_delta_y = skewed ? 20.f : 0.f;
    auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
    quad->SetNew(state, gfx::Rect(10, 10), gfx::Rect(10, 10), SK_ColorGREEN, false);
    ASSERT_EQ(Queue(root, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
    // The client's list grows over both rounds, so the round is measured from here. A pass adds
    // two calls, one before and one after drawing: a growth of 2 is one pass and a growth of 4 is
    // two, both inside the same RunFrame.
    const size_t calls = client_.calls().size();
    RunFrame();
    // The skewed frame is followed by one drawn straight again, which has no skew left.
    EXPECT_EQ(client_.calls().size() - calls, skewed ? 4u : 2u);
  }
}

// A renderer that drew stand-in colours has the display draw again, with nothing new from any
// client, until a frame draws without them.
TEST_F(DisplayTest, AFrameDrawnWithStandInColoursIsDrawnAgain) {
  Surface* root = ShowRoot();
  renderer_->set_on_swap([&] {
    output_->client()->DidReceiveSwapBuffersAck(gfx::SwapTimings(), gfx::GpuFenceHandle());
  });
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  // Set before the first draw, so that frame already asks to be drawn again. Only one frame is
  // queued in the whole test, and every later swap comes from such a request.
  renderer_->set_needs_redraw(true);
  RunFrame();
  ASSERT_EQ(renderer_->swap_count(), 1);
  RunFrame();
  RunFrame();
  // The first draw and the two that followed on request make 3.
  EXPECT_EQ(renderer_->swap_count(), 3);
  renderer_->set_needs_redraw(false);
  RunFrame();
  // The third frame was drawn while the flag was still set, so its request brings this fourth
  // draw. That one no longer asks, and the count stays at 4 through the two frames after it.
  EXPECT_EQ(renderer_->swap_count(), 4);
  RunFrame();
  RunFrame();
  EXPECT_EQ(renderer_->swap_count(), 4);
}

TEST_F(DisplayTest, AChosenFrameRateReachesAnOutputThatTakesIt) {
  for (bool set_present_duration : {false, true}) {
    SCOPED_TRACE(set_present_duration);
    base::test::ScopedFeatureList features;
    if (set_present_duration) {
      features.InitAndEnableFeature(features::kUseSetPresentDuration);
    } else {
      features.InitAndDisableFeature(features::kUseSetPresentDuration);
    }
    auto output = std::make_unique<AnsweringOutputSurface>();
    // Set in both rounds, so only the feature decides whether the rate is passed on.
    output->mutable_capabilities().supports_dc_layers = true;
    AnsweringOutputSurface* answering = output.get();
    CreateDisplay(std::move(output));
    display_->SetPreferredFrameInterval(base::TimeDelta());
    display_->SetPreferredFrameInterval(base::Milliseconds(20));
    // A rate is the inverse of the interval: 20 ms gives 1000 / 20 = 50 frames a second. A zero
    // interval has no inverse and is passed on as 0. With the feature off the output is told
    // nothing, so the list stays empty.
    const std::vector<float> expected =
        set_present_duration ? std::vector<float>{0.f, 50.f} : std::vector<float>();
    EXPECT_EQ(answering->frame_rates(), expected);
  }
}

}  // namespace
}  // namespace loom
