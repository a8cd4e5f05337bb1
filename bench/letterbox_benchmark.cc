// Letterboxing a 1920x1080 I420 frame into a 1280x720 one (scale into the letterbox region,
// black around it), beside a plain libyuv scale of the same planes. A 1280x960 destination
// (the same 1280x720 scale plus 1280x240 of bars) shows the cost of the bars themselves.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include "platform/media/base/video_frame.h"
#include "platform/media/base/video_util.h"

namespace {

base::scoped_refptr<media::VideoFrame> MakeFrame(const gfx::Size& size) {
  base::scoped_refptr<media::VideoFrame> frame = media::VideoFrame::CreateFrame(
      media::PIXEL_FORMAT_I420, size, gfx::Rect(size), size, base::TimeDelta());
  for (size_t plane = 0; plane < 3; ++plane) {
    uint8_t* data = frame->writable_data(plane);
    const size_t bytes = static_cast<size_t>(frame->stride(plane)) * frame->rows(plane);
    // The cast wraps the pattern modulo 256, so byte 40 of plane 1 is 280 + 31 = 311, stored as
    // 55. The fill runs over whole strides, padding included.
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + plane * 31);
  }
  return frame;
}

void ScaleInto(const media::VideoFrame& source, media::VideoFrame* destination,
               const gfx::Rect& region) {
  // Finds where the region's top-left sample lies in a plane. Chroma planes have half the
  // resolution both ways, so a region at y = 120 starts at luma row 120 but chroma row 60. An odd
  // origin rounds down in chroma.
  auto at = [destination, &region](size_t plane) {
    const int shift = plane == 0 ? 0 : 1;
    return destination->writable_data(plane) +
           static_cast<size_t>(region.y() >> shift) * destination->stride(plane) +
           (region.x() >> shift);
  };
  // The sizes passed are in luma samples; libyuv halves them for chroma itself. Only samples
  // inside the region are written.
  libyuv::I420Scale(source.data(0), source.stride(0), source.data(1), source.stride(1),
                    source.data(2), source.stride(2), source.coded_size().width(),
                    source.coded_size().height(), at(0), destination->stride(0), at(1),
                    destination->stride(1), at(2), destination->stride(2), region.width(),
                    region.height(), libyuv::kFilterBilinear);
}

void BM_Letterbox(benchmark::State& state) {
  const auto source = MakeFrame(gfx::Size(1920, 1080));
  auto destination =
      MakeFrame(gfx::Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    // The region is worked out inside the loop, so its cost is timed too, while both frames are
    // allocated once beforehand.
    const gfx::Rect region =
        media::ComputeLetterboxRegionForI420(destination->visible_rect(), source->coded_size());
    ScaleInto(*source, destination.get(), region);
    // The scale leaves everything outside the region as it was, so this call has to cover the rest
    // of the destination.
    media::LetterboxVideoFrame(destination.get(), region);
    benchmark::DoNotOptimize(destination->data(0));
  }
}
BENCHMARK(BM_Letterbox)->Args({1280, 720})->Args({1280, 960})->Unit(benchmark::kMillisecond);

void BM_PlainScale(benchmark::State& state) {
  const auto source = MakeFrame(gfx::Size(1920, 1080));
  const gfx::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto destination = MakeFrame(size);
  for (auto _ : state) {
    // The region is the whole destination, so every plane offset is zero and no bars are needed.
    // With 1280x720, both sides shrink to two thirds, which makes this the scaling part of the
    // letterbox run of that size.
    ScaleInto(*source, destination.get(), gfx::Rect(size));
    benchmark::DoNotOptimize(destination->data(0));
  }
}
BENCHMARK(BM_PlainScale)->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
