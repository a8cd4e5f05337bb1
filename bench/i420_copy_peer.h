#ifndef BENCH_I420_COPY_PEER_H_
#define BENCH_I420_COPY_PEER_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"

// What the GPU copy benchmarks set beside their I420 copies of a 1080p frame: the planes a
// requester reads, and the software renderer's answer to the same request.
namespace loom::i420_copy_peer {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;

struct Planes {
  std::vector<uint8_t> y = std::vector<uint8_t>(size_t{kWidth} * kHeight);
  std::vector<uint8_t> u = std::vector<uint8_t>(size_t{kWidth / 2} * (kHeight / 2));
  std::vector<uint8_t> v = std::vector<uint8_t>(size_t{kWidth / 2} * (kHeight / 2));

  bool ReadFrom(const CopyOutputResult& result) {
    return result.ReadI420Planes(y.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2);
  }

  // The largest difference of any sample from `other`'s.
  int LargestDifference(const Planes& other) const {
    int largest = 0;
    for (auto [mine, theirs] : {std::pair(&y, &other.y), std::pair(&u, &other.u),
                                std::pair(&v, &other.v)}) {
      for (size_t i = 0; i < mine->size(); ++i) {
        largest = std::max(largest, std::abs(int{(*mine)[i]} - int{(*theirs)[i]}));
      }
    }
    return largest;
  }
};

// The planes the software renderer's copy gives for `target`.
inline Planes SoftwarePlanes(const SkBitmap& target) {
  SkBitmap copy;
  Planes planes;
  if (copy.tryAllocPixels(SkImageInfo::MakeN32Premul(kWidth, kHeight)) &&
      SkCanvas(target).readPixels(copy, 0, 0)) {
    CopyOutputSkBitmapResult result(gfx::Rect(kWidth, kHeight), std::move(copy),
                                    gfx::ColorSpace::CreateSRGB(),
                                    CopyOutputResult::Format::I420_PLANES);
    static_cast<void>(planes.ReadFrom(result));
  }
  return planes;
}

// The software renderer's copy of what `canvas` draws on: the canvas read into a new bitmap,
// which the result converts to BT.709 planes with its own converter. False when it failed.
[[nodiscard]] inline bool SoftwareCopy(SkCanvas& canvas, Planes& planes) {
  SkBitmap copy;
  if (!copy.tryAllocPixels(SkImageInfo::MakeN32Premul(kWidth, kHeight)) ||
      !canvas.readPixels(copy, 0, 0)) {
    return false;
  }
  CopyOutputSkBitmapResult result(gfx::Rect(kWidth, kHeight), std::move(copy),
                                  gfx::ColorSpace::CreateSRGB(),
                                  CopyOutputResult::Format::I420_PLANES);
  return planes.ReadFrom(result);
}

// The software renderer's copy of `target`, a round. An empty `target` had no memory.
inline void RunSoftwareCopy(benchmark::State& state, const SkBitmap& target) {
  if (target.drawsNothing()) {
    state.SkipWithError("no memory");
    return;
  }
  SkCanvas canvas(target);
  Planes planes;
  for (auto _ : state) {
    if (!SoftwareCopy(canvas, planes)) {
      state.SkipWithError("no copy");
      break;
    }
  }
}

}  // namespace loom::i420_copy_peer

#endif  // BENCH_I420_COPY_PEER_H_
