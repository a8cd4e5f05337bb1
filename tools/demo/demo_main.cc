// The end-to-end example: a display of the given size, several clients drawing animated frames
// into it, the last presented frame written as a PNG and a summary of how it went. With
// --transition each client also runs a shared-element transition, and every other drawn frame
// is written as FILE-N.png unless --every says otherwise. With --capture=N the browser captures
// the display's output as video, with a cursor overlay, and every Nth captured frame is written
// as FILE-capture-K.png, captured as I420 in shared memory or, with --capture-format=nv12, as
// NV12 in GPU memory buffers. --output picks how the display draws: in software (the default), with
// the Skia renderer on the simulated GPU, or with the GL renderer on the software rasteriser;
// the GPU outputs draw offscreen, and their last frame is a copy of the display's output.
// --skia-backend picks what the Skia output draws with: GL (the default), Vulkan on Mesa's CPU
// driver, which presents on screen into the window's headless surface and whose last frame is
// read back from there, or Dawn over the WebGPU library on OpenGL ES, which presents on screen
// through its swap chain and whose last frame is what that swap chain's screen shows.
//
//   loom_demo [--size=WxH] [--clients=N] [--frames=N] [--out=FILE.png] [--every=N]
//             [--transition] [--capture=N] [--capture-format=i420|nv12]
//             [--output=software|skia|gl] [--skia-backend=gl|vulkan|dawn]

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "loom/service/gl/gpu_process_heap.h"
#include "tools/demo/demo_args.h"
#include "tools/demo/demo_png.h"
#include "tools/demo/demo_run.h"
#include "tools/demo/demo_summary.h"

namespace {

constexpr char kUsage[] =
    "usage: %s [--size=WxH] [--clients=N] [--frames=N] [--out=FILE.png] [--every=N] "
    "[--transition] [--capture=N] [--capture-format=i420|nv12] [--output=software|skia|gl] "
    "[--skia-backend=gl|vulkan|dawn]\n";

double Ms(base::TimeDelta delta) { return delta.InMillisecondsF(); }

}  // namespace

int main(int argc, char** argv) {
  // The example's GPU process draws in this one: its heap is set as a GPU process sets it.
  loom::SetGpuProcessHeapThresholds();
  loom::demo::DemoCommand command;
  std::string refusal;
  if (!loom::demo::ParseDemoArguments(std::span<const char* const>(argv + 1, argc - 1), &command,
                                      &refusal)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], refusal.c_str());
    std::fprintf(stderr, kUsage, argv[0]);
    return 2;
  }
  loom::demo::DemoOptions& options = command.options;
  const std::string& out = command.out;
  // Found now, not after the whole run.
  if (std::string error; !loom::demo::CheckWritable(out, &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  const std::string stem =
      out.size() > 4 && out.ends_with(".png") ? out.substr(0, out.size() - 4) : out;
  // Shared with the callbacks, which the run's threads hold.
  auto snapshots = std::make_shared<loom::demo::PngFiles>();
  auto captures = std::make_shared<loom::demo::PngFiles>();
  if (options.snapshot_every > 0) {
    options.on_snapshot = [stem, snapshots](int draw_index, const loom::demo::Image& image) {
      snapshots->Write(image, stem + "-" + std::to_string(draw_index) + ".png");
    };
  }
  if (options.capture_every > 0) {
    options.on_capture = [stem, captures](int capture_index, const loom::demo::Image& image) {
      captures->Write(image, stem + "-capture-" + std::to_string(capture_index) + ".png");
    };
  }
  // The run goes on while frames come, however many and large; this long without any answer
  // from the service means it is stuck. A frame of the largest size takes under a second.
  options.patience = base::Seconds(20);

  // Printed once the GPU service has taken or refused the back end asked for.
  options.on_skia_backend = [&options](gpu::GrContextType drawn_with) {
    std::printf("%s\n", loom::demo::DisplayLine(options, drawn_with).c_str());
  };
  const loom::demo::DemoReport report = loom::demo::RunDemo(options);

  int submitted = 0;
  int acks = 0;
  int presented = 0;
  for (const loom::demo::ClientStats& client : report.clients) {
    submitted += client.frames_submitted;
    acks += client.acks;
    presented += client.presentations;
  }
  std::printf("frames drawn by the display:   %d\n", report.frames_drawn);
  std::printf("client frames submitted:       %d (acknowledged %d, presentation feedback %d)\n",
              submitted, acks, presented);
  std::printf("client frames dropped:         %d\n", report.frames_dropped);
  std::printf("submit-to-present latency:     p50 %.2f ms, p99 %.2f ms\n", Ms(report.latency_p50),
              Ms(report.latency_p99));
  if (report.frames_drawn > 0) {
    std::printf("frame rate:                    %.1f drawn frames a second\n",
                report.frames_drawn / report.wall_time.InSecondsF());
    std::printf("process CPU per drawn frame:   %.3f ms\n",
                Ms(report.process_cpu) / report.frames_drawn);
  }
  std::printf(
      "  medians: to the service %.2f ms, to the draw %.2f ms, drawing %.2f ms, "
      "swap to presentation %.2f ms\n",
      Ms(report.to_receipt_p50), Ms(report.to_draw_p50), Ms(report.drawing_p50),
      Ms(report.swapping_p50));
  std::printf("per drawn frame:               aggregation %.3f ms, draw %.3f ms\n",
              Ms(report.aggregation_time), Ms(report.draw_time));
  if (report.trace_events_dropped > 0) {
    std::printf("  over the latest draws only: %llu older trace events dropped\n",
                static_cast<unsigned long long>(report.trace_events_dropped));
  }
  std::printf("%s\n", loom::demo::ResourcesLine(report).c_str());
  if (options.transition) {
    int transitions = 0;
    for (const loom::demo::ClientStats& client : report.clients)
      transitions += client.finished_directives.size() == 2 ? 1 : 0;
    std::printf("transitions saved and animated: %d of %zu clients\n", transitions,
                report.clients.size());
    if (options.snapshot_every > 0) {
      std::printf("drawn frames:                  %d written as %s-N.png\n", snapshots->written(),
                  stem.c_str());
    }
  }
  if (options.capture_every > 0) {
    std::printf("frames captured (%s):        %d, every %d: %d written as %s-capture-N.png\n",
                std::string(loom::demo::NameOf(options.capture_format)).c_str(),
                report.frames_captured, options.capture_every, captures->written(), stem.c_str());
  }
  bool failed = false;
  for (const loom::demo::PngFiles* files : {snapshots.get(), captures.get()}) {
    if (!files->failed()) continue;
    std::fprintf(stderr, "could not write %d images, the first %s\n", files->failed(),
                 files->first_failure().c_str());
    failed = true;
  }
  if (std::string error; !loom::demo::WritePng(report.last_frame, out, &error)) {
    std::fprintf(stderr, "could not write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  std::printf("last presented frame:          %s\n", out.c_str());
  if (!report.completed) {
    std::fprintf(stderr, "%s\n", loom::demo::CutOffMessage(report, options.patience).c_str());
    return 1;
  }
  return failed ? 1 : 0;
}
