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
// read back from there, or Dawn over the WebGPU layer.
//
//   loom_demo [--size=WxH] [--clients=N] [--frames=N] [--out=FILE.png] [--every=N]
//             [--transition] [--capture=N] [--capture-format=i420|nv12]
//             [--output=software|skia|gl] [--skia-backend=gl|vulkan|dawn]

#include <cairo.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "tools/demo/demo_run.h"

namespace {

constexpr std::pair<std::string_view, gpu::GrContextType> kSkiaBackends[] = {
    {"gl", gpu::GrContextType::kGL},
    {"vulkan", gpu::GrContextType::kVulkan},
    {"dawn", gpu::GrContextType::kDawn},
};

constexpr std::pair<std::string_view, loom::demo::DemoOutput> kOutputs[] = {
    {"software", loom::demo::DemoOutput::kSoftware},
    {"skia", loom::demo::DemoOutput::kSkia},
    {"gl", loom::demo::DemoOutput::kGL},
};

constexpr std::pair<std::string_view, loom::demo::DemoCaptureFormat> kCaptureFormats[] = {
    {"i420", loom::demo::DemoCaptureFormat::kI420},
    {"nv12", loom::demo::DemoCaptureFormat::kNv12},
};

template <typename Value, size_t N>
std::string_view NameOf(const std::pair<std::string_view, Value> (&names)[N], Value value) {
  for (const auto& [name, named] : names) {
    if (named == value) return name;
  }
  return "?";
}

template <typename Value, size_t N>
bool ParseName(const std::pair<std::string_view, Value> (&names)[N], std::string_view text,
               Value* value) {
  for (const auto& [name, named] : names) {
    if (text == name) {
      *value = named;
      return true;
    }
  }
  return false;
}

bool WritePng(const loom::demo::Image& image, const std::string& path) {
  if (image.pixels.empty()) return false;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.size.width());
  if (stride != image.size.width() * 4) return false;
  // Cairo only reads the pixels here.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.size.width(), image.size.height(), stride);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

// "name=value" arguments and "--transition"; false for anything else.
bool ParseArgument(std::string_view argument, loom::demo::DemoOptions* options, std::string* out) {
  if (argument == "--transition") {
    options->transition = true;
    return true;
  }
  const size_t equals = argument.find('=');
  if (argument.substr(0, 2) != "--" || equals == std::string_view::npos) return false;
  const std::string name(argument.substr(2, equals - 2));
  const std::string value(argument.substr(equals + 1));
  if (name == "out") {
    *out = value;
    return true;
  }
  if (name == "output") return ParseName(kOutputs, value, &options->output);
  if (name == "skia-backend") return ParseName(kSkiaBackends, value, &options->skia_backend);
  if (name == "capture-format") return ParseName(kCaptureFormats, value, &options->capture_format);
  if (name == "size") {
    int width = 0;
    int height = 0;
    if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
        width > 8192 || height > 8192) {
      return false;
    }
    options->display_size = gfx::Size(width, height);
    return true;
  }
  int number = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return false;
  if (name == "clients" && number >= 1 && number <= 64) {
    options->clients = number;
    return true;
  }
  if (name == "frames" && number >= 1) {
    options->frames = number;
    return true;
  }
  if (name == "every" && number >= 0) {
    options->snapshot_every = number;
    return true;
  }
  if (name == "capture" && number >= 1) {
    options->capture_every = number;
    return true;
  }
  return false;
}

double Ms(base::TimeDelta delta) { return delta.InMillisecondsF(); }

}  // namespace

int main(int argc, char** argv) {
  loom::demo::DemoOptions options;
  std::string out = "loom_demo.png";
  bool every_given = false;
  for (int i = 1; i < argc; ++i) {
    if (!ParseArgument(argv[i], &options, &out)) {
      std::fprintf(stderr,
                   "usage: %s [--size=WxH] [--clients=N] [--frames=N] [--out=FILE.png] "
                   "[--every=N] [--transition] [--capture=N] [--capture-format=i420|nv12] "
                   "[--output=software|skia|gl] [--skia-backend=gl|vulkan|dawn]\n",
                   argv[0]);
      return 2;
    }
    every_given = every_given || std::string_view(argv[i]).starts_with("--every=");
  }
  if (options.transition && !every_given) options.snapshot_every = 2;
  const std::string stem =
      out.size() > 4 && out.ends_with(".png") ? out.substr(0, out.size() - 4) : out;
  if (options.snapshot_every > 0) {
    options.on_snapshot = [stem](int draw_index, const loom::demo::Image& image) {
      WritePng(image, stem + "-" + std::to_string(draw_index) + ".png");
    };
  }
  if (options.capture_every > 0) {
    options.on_capture = [stem](int capture_index, const loom::demo::Image& image) {
      WritePng(image, stem + "-capture-" + std::to_string(capture_index) + ".png");
    };
  }
  options.timeout = base::Milliseconds(int64_t{options.frames} * 100 + 10000);

  std::string output_name(NameOf(kOutputs, options.output));
  if (options.output == loom::demo::DemoOutput::kSkia)
    output_name += " (" + std::string(NameOf(kSkiaBackends, options.skia_backend)) + ")";
  std::printf("loom demo: %dx%d %s display, %d clients, %d frames each\n",
              options.display_size.width(), options.display_size.height(), output_name.c_str(),
              options.clients, options.frames);
  const loom::demo::DemoReport report = loom::demo::RunDemo(options);

  int submitted = 0;
  int acks = 0;
  int presented = 0;
  int missing = 0;
  for (const loom::demo::ClientStats& client : report.clients) {
    submitted += client.frames_submitted;
    acks += client.acks;
    presented += client.presentations;
    missing += client.resources_missing + client.resources_returned_twice;
  }
  std::printf("frames drawn by the display:   %d\n", report.frames_drawn);
  std::printf("client frames submitted:       %d (acknowledged %d, presentation feedback %d)\n",
              submitted, acks, presented);
  std::printf("client frames dropped:         %d\n", report.frames_dropped);
  std::printf("submit-to-present latency:     p50 %.2f ms, p99 %.2f ms\n", Ms(report.latency_p50),
              Ms(report.latency_p99));
  if (report.frames_drawn > 0) {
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
  std::printf("resources not returned once:   %d\n", missing);
  if (options.transition) {
    int transitions = 0;
    for (const loom::demo::ClientStats& client : report.clients)
      transitions += client.finished_directives.size() == 2 ? 1 : 0;
    std::printf("transitions saved and animated: %d of %zu clients\n", transitions,
                report.clients.size());
    if (options.snapshot_every > 0)
      std::printf("drawn frames:                  %s-N.png\n", stem.c_str());
  }
  if (options.capture_every > 0) {
    std::printf("frames captured (%s):        %d, every %d written as %s-capture-N.png\n",
                std::string(NameOf(kCaptureFormats, options.capture_format)).c_str(),
                report.frames_captured, options.capture_every, stem.c_str());
  }
  if (!WritePng(report.last_frame, out)) {
    std::fprintf(stderr, "could not write %s\n", out.c_str());
    return 1;
  }
  std::printf("last presented frame:          %s\n", out.c_str());
  if (!report.completed) {
    std::fprintf(stderr, "the run did not finish in time\n");
    return 1;
  }
  return 0;
}
