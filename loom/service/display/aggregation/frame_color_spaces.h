#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_COLOR_SPACES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_COLOR_SPACES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/color_space.h"

namespace loom {

// The colour spaces one surface's frames name, frame after frame, to tell how many a frame
// names that the one before did not: each of those may have the display build a conversion.
// sRGB and the unset space, which every display converts from already, never count. A frame's
// first kMostKept spaces are remembered; past them each one counts as new, repeats included.
class FrameColorSpaces {
 public:
  static constexpr size_t kMostKept = 64;

  FrameColorSpaces();
  FrameColorSpaces(const FrameColorSpaces&) = delete;
  FrameColorSpaces& operator=(const FrameColorSpaces&) = delete;
  ~FrameColorSpaces();

  // A new frame: what the last one named becomes what this one is compared with.
  void StartFrame();
  void Add(const gfx::ColorSpace& space);
  // This frame's spaces that the one before did not name.
  int64_t new_count() const { return new_count_; }

 private:
  std::vector<gfx::ColorSpace> current_;
  std::vector<gfx::ColorSpace> previous_;
  int64_t new_count_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_COLOR_SPACES_H_
