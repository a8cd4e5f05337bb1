#ifndef TOOLS_DEMO_DEMO_IMAGE_H_
#define TOOLS_DEMO_DEMO_IMAGE_H_

#include <cstdint>
#include <vector>

#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_color.h"

namespace loom::demo {

// The pixels of one presented frame: premultiplied 32-bit pixels in the platform's order (the
// layout cairo's ARGB32 images have on this machine).
struct Image {
  gfx::Size size;
  std::vector<uint32_t> pixels;

  SkColor ColorAt(int x, int y) const;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_IMAGE_H_
