// Draws the canvas operations the bytes make into memory of every layout: each must hold the
// pixels of top-down platform order, and no draw may touch memory outside the surface.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/skia/fuzz/canvas_ops.h"
#include "platform/skia/fuzz/memory_layouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  canvas_ops::ByteChoices choices(data, size);
  const canvas_ops::CanvasOps ops = canvas_ops::MakeCanvasOps(choices);
  const memory_layouts::Draw draw = [&ops](SkCanvas& canvas) { ops.Draw(canvas); };
  const SkBitmap platform = memory_layouts::DrawnInPlatformOrder(ops.width, ops.height, draw);
  if (platform.drawsNothing()) return 0;
  for (const memory_layouts::Layout& layout : memory_layouts::kOtherLayouts) {
    const std::string difference = memory_layouts::Difference(layout, platform, draw);
    if (!difference.empty()) {
      std::fprintf(stderr, "into %s: %s\n%s", layout.name, difference.c_str(),
                   ops.Describe().c_str());
      std::abort();
    }
  }
  return 0;
}
