#ifndef TOOLS_DEMO_DEMO_RUN_H_
#define TOOLS_DEMO_DEMO_RUN_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/time/time.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/gpu_preferences.h"
#include "tools/demo/demo_browser.h"
#include "tools/demo/demo_client.h"

namespace loom::demo {

struct DemoOptions {
  gfx::Size display_size{640, 480};
  DemoOutput output = DemoOutput::kSoftware;
  // What the Skia output draws with. With Vulkan the display presents on screen, through the
  // swap chain of its window's headless surface, and with Dawn through the swap chain of the
  // WebGPU layer; GL draws offscreen.
  gpu::GrContextType skia_backend = gpu::GrContextType::kGL;
  // Told before the display is made what the Skia output draws with: `skia_backend`, or GL where
  // the GPU service refused it.
  std::function<void(gpu::GrContextType drawn_with)> on_skia_backend;
  int clients = 4;
  // Frames each client submits before it stops.
  int frames = 120;
  // Each client also runs one shared-element transition.
  bool transition = false;
  // Every this many drawn frames the callback gets a copy; 0: never.
  int snapshot_every = 0;
  DemoBrowser::SnapshotCallback on_snapshot;
  // The browser captures the display's output (see DemoCapture) and hands every this many
  // captured frames to the callback; 0: no capture.
  int capture_every = 0;
  // NV12 asks for the GPU service whatever the output, for the buffers it captures into.
  DemoCaptureFormat capture_format = DemoCaptureFormat::kI420;
  DemoCapture::CaptureCallback on_capture;
  // The run is cut off once no client has had an answer from the service (an acknowledgement,
  // presentation feedback, resources back) for this long, and each copy or capture it waits for
  // gets as long: a run of large, slow frames goes on while they still come.
  base::TimeDelta patience = base::Seconds(60);
};

struct DemoReport {
  // Every client finished: all frames acknowledged and given their presentation feedback, and
  // every lent resource back. False when the run was cut off (see DemoOptions::patience): then
  // what the clients still had lent was on its way, not lost.
  bool completed = false;
  // Counted by the window for the software output, by the display for the others.
  int frames_drawn = 0;
  // Client frames that were never presented.
  int frames_dropped = 0;
  std::vector<ClientStats> clients;
  // From submission to presentation, over every presented client frame.
  base::TimeDelta latency_p50;
  base::TimeDelta latency_p99;
  // Medians of the latency's stages (see ClientStats).
  base::TimeDelta to_receipt_p50;
  base::TimeDelta to_draw_p50;
  base::TimeDelta drawing_p50;
  base::TimeDelta swapping_p50;
  // Means over the display's draws still in the trace recorder's ring: the latest ones when
  // the run outlasted it.
  base::TimeDelta aggregation_time;
  base::TimeDelta draw_time;
  // The process's CPU time from the clients' start until every one finished.
  base::TimeDelta process_cpu;
  // The wall time of the same span.
  base::TimeDelta wall_time;
  uint64_t trace_events_dropped = 0;
  // The last frame the window shows (with Vulkan and Dawn, read back from the swap chain's
  // screen); for an offscreen output, the final frame.
  Image last_frame;
  // A copy of what the display draws while every client shows its last frame that lends its
  // texture: the same frame on every output.
  Image final_frame;
  // With capture: the frames captured, and once nothing changes any more, the last captured
  // frame beside a copy of what the display draws then.
  int frames_captured = 0;
  CapturedFrame last_capture;
  Image settled_frame;
};

// Runs the service, the browser and the clients, each on threads of their own, until every
// client has finished or the run is cut off, and tears everything down again.
DemoReport RunDemo(const DemoOptions& options);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_RUN_H_
