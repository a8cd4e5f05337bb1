#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_

#include <cstdint>
#include <vector>

#include "platform/frame/copy_output/copy_output_result.h"

namespace loom {

// An RGBA result in memory: rect().width() x rect().height() pixels, 4 bytes each in R, G, B,
// A order, rows packed without padding.
class CopyOutputSkBitmapResult : public CopyOutputResult {
 public:
  CopyOutputSkBitmapResult(const gfx::Rect& rect, std::vector<uint8_t> pixels,
                           const gfx::ColorSpace& color_space);
  ~CopyOutputSkBitmapResult() override;

  const std::vector<uint8_t>& pixels() const { return pixels_; }

  bool ReadRGBAPlane(uint8_t* dest, int stride) const override;
  gfx::ColorSpace GetRGBAColorSpace() const override;

 private:
  const std::vector<uint8_t> pixels_;
  const gfx::ColorSpace color_space_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_
