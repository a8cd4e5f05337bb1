#ifndef TESTING_FRAME_SINKS_HOSTILE_CLIENT_PIPELINE_H_
#define TESTING_FRAME_SINKS_HOSTILE_CLIENT_PIPELINE_H_

#include <time.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// The running service as a browser and its clients meet it: a frame-sink manager with a root
// sink and its display (software, GL or Skia) on a compositor thread; on an outside thread the
// browser, whose root frame embeds two clients side by side, and a well-behaved client that
// submits a frame lending a resource for every begin frame and counts the acknowledgements, the
// frames presented and the resources returned; on a thread of its own, as another process would
// be, a hostile client that does what the test says with every begin frame it is sent: one sink,
// or as many clients and sinks as the options say, all shown where the one would be.
class HostileClientPipeline {
 public:
  // The hostile client as its behaviour sees it, on its own thread.
  class HostileClient {
   public:
    virtual wire::CompositorFrameSink* sink() = 0;
    // Its sink's id: the hostile clients are 3, 4, ..., their sinks 1, 2, ...
    virtual const FrameSinkId& frame_sink_id() const = 0;
    // The surface the browser embeds, the same for each hostile sink.
    virtual const LocalSurfaceId& embedded_surface() const = 0;
    // Its share of the display.
    virtual const gfx::Size& size() const = 0;
    // Begin frames sent to it so far, this one included; from any thread.
    virtual int begin_frames() const = 0;
    // The last begin frame it was sent; on its thread.
    virtual const BeginFrameArgs& last_begin_frame() const = 0;
    // Acknowledgements of its frames received so far, one for each frame the service took;
    // from any thread.
    virtual int acknowledgements() const = 0;
    // Submits `frame` to its sink, counted; on its thread.
    virtual void Submit(const LocalSurfaceId& surface, CompositorFrame frame) = 0;
    // Frames it submitted so far, and begin frames it was through with (answered, or left
    // unanswered for good); from any thread.
    virtual int frames_submitted() const = 0;
    virtual int begin_frames_handled() const = 0;

   protected:
    virtual ~HostileClient() = default;
  };
  using Behaviour = std::function<void(HostileClient* client, const BeginFrameArgs& args)>;
  // What it does, besides, whenever one of its frames is acknowledged.
  using AckBehaviour = std::function<void(HostileClient* client)>;

  enum class Output { kSoftware, kGL, kSkia };
  // Each client's share of the display, unless the options say otherwise.
  static constexpr gfx::Size kClientSize{100, 100};

  struct Options {
    // Off: the display runs on the back-to-back begin-frame source.
    bool frame_rate_limit = false;
    Output output = Output::kSoftware;
    // The two clients sit side by side: the display is twice as wide.
    gfx::Size client_size = kClientSize;
    // Hostile clients, and sinks of each, every one doing what the behaviour says.
    int hostile_clients = 1;
    int hostile_sinks_per_client = 1;
  };

  HostileClientPipeline();
  HostileClientPipeline(const HostileClientPipeline&) = delete;
  HostileClientPipeline& operator=(const HostileClientPipeline&) = delete;
  ~HostileClientPipeline();

  // Starts the threads, the service, the browser and both clients; false when a step timed out.
  [[nodiscard]] bool Start(const Options& options, Behaviour hostile,
                           AckBehaviour hostile_on_ack = {});

  int good_frames_presented() const { return good_frames_presented_.load(); }
  int good_frames_acknowledged() const { return good_frames_acknowledged_.load(); }
  int good_resources_returned() const { return good_resources_returned_.load(); }
  // Begin frames the hostile sinks were sent so far, together; from any thread once started.
  int hostile_begin_frames() const { return SumOverHostiles(&HostileClient::begin_frames); }
  // Acknowledgements the hostile sinks received so far, together; from any thread once started.
  int hostile_acknowledgements() const { return SumOverHostiles(&HostileClient::acknowledgements); }
  // Frames the hostile sinks submitted, and begin frames they were through with, so far,
  // together; from any thread once started.
  int hostile_frames_submitted() const { return SumOverHostiles(&HostileClient::frames_submitted); }
  int hostile_begin_frames_handled() const {
    return SumOverHostiles(&HostileClient::begin_frames_handled);
  }
  // The CPU time the compositor thread has spent so far; from any thread once started.
  base::TimeDelta CompositorThreadCpu() const;
  // What the display's renderer keeps of the colour conversions it made: the GL renderer's
  // transforms and programs, the Skia renderer's filters; none on software.
  struct ColorCaches {
    size_t transforms = 0;
    size_t programs = 0;
    size_t filters = 0;
  };
  // Read on the compositor thread; all zero when that timed out.
  ColorCaches ColorCacheSizes();
  // How many times its price the display charges the first hostile client's drawing, in
  // sixteenths, by the time it took; read on the compositor thread, 0 when that timed out.
  int64_t HostileTimeScale();
  // The longest wait so far between two begin frames of the good client that told of its frames
  // presented: how long the display went without a new frame; from any thread once started.
  base::TimeDelta longest_good_frame_gap() const;
  void ResetLongestGoodFrameGap() { longest_good_frame_gap_us_ = 0; }
  // Waits until `count` more of the good client's frames were presented; false on timeout.
  [[nodiscard]] bool WaitForGoodFrames(int count, base::TimeDelta timeout);
  // Waits until `condition`, which reads the counters above, holds; false on timeout.
  [[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, base::TimeDelta timeout);

 private:
  int SumOverHostiles(int (HostileClient::*count)() const) const;

  struct Service;
  struct Outside;
  struct HostileEnds;
  struct HostileSide;

  // On the outside thread: a begin frame of the good client told of presentations.
  void NotePresentation();

  base::Thread compositor_thread_{"compositor"};
  base::Thread outside_thread_{"outside"};
  base::Thread hostile_thread_{"hostile"};
  clockid_t compositor_clock_{};
  // Made as an embedder makes it, when the test has none.
  bool owns_thread_pool_ = false;
  std::unique_ptr<Service> service_;
  std::unique_ptr<Outside> outside_;
  std::unique_ptr<HostileSide> hostile_side_;
  std::atomic<int> good_frames_presented_{0};
  std::atomic<int> good_frames_acknowledged_{0};
  std::atomic<int> good_resources_returned_{0};
  std::atomic<int64_t> longest_good_frame_gap_us_{0};
  // Outside thread only.
  base::TimeTicks last_presentation_seen_;
};

// A frame of `size` drawing one resource of a GPU client over all of it: id `resource_id`, a
// shared image the display does not know, named as a texture of `texture_target`.
CompositorFrame MakeTextureFrame(const gfx::Size& size, uint32_t resource_id,
                                 uint32_t texture_target);

// A frame of `size` whose `count` 10 x 10 quads share one 3-D sorting context, on parallel
// planes one unit apart, each with a shared quad state of its own.
CompositorFrame MakeParallelPlanesFrame(const gfx::Size& size, int count);

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_HOSTILE_CLIENT_PIPELINE_H_
