#ifndef PLATFORM_CC_PAINT_IMAGE_PROVIDER_H_
#define PLATFORM_CC_PAINT_IMAGE_PROVIDER_H_

#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/paint_image.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_m44.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_size.h"

namespace cc {

// An image as a replay is about to draw it: which image, which part, how sampled, which frame,
// under which matrix.
class DrawImage {
 public:
  DrawImage(PaintImage paint_image, const SkIRect& src_rect, const SkSamplingOptions& sampling,
            const SkM44& matrix, size_t frame_index = PaintImage::kDefaultFrameIndex);

  const PaintImage& paint_image() const { return paint_image_; }
  const SkIRect& src_rect() const { return src_rect_; }
  const SkSamplingOptions& filter_quality() const { return sampling_; }
  const SkM44& matrix() const { return matrix_; }
  size_t frame_index() const { return frame_index_; }

 private:
  PaintImage paint_image_;
  SkIRect src_rect_;
  SkSamplingOptions sampling_;
  SkM44 matrix_;
  size_t frame_index_;
};

// What an image provider hands back for a draw image: the image to draw, where the source
// rectangle moved to and how it was scaled, and how to sample it.
class LOOM_PLATFORM_EXPORT DecodedDrawImage {
 public:
  DecodedDrawImage();
  DecodedDrawImage(sk_sp<SkImage> image, sk_sp<SkColorFilter> dark_mode_color_filter,
                   const SkSize& src_rect_offset, const SkSize& scale_adjustment,
                   const SkSamplingOptions& filter_quality, bool is_budgeted);
  DecodedDrawImage(const DecodedDrawImage&);
  DecodedDrawImage& operator=(const DecodedDrawImage&);
  ~DecodedDrawImage();

  const sk_sp<SkImage>& image() const { return image_; }
  const sk_sp<SkColorFilter>& dark_mode_color_filter() const { return dark_mode_color_filter_; }
  const SkSize& src_rect_offset() const { return src_rect_offset_; }
  const SkSize& scale_adjustment() const { return scale_adjustment_; }
  const SkSamplingOptions& filter_quality() const { return filter_quality_; }
  bool is_budgeted() const { return is_budgeted_; }

 private:
  sk_sp<SkImage> image_;
  sk_sp<SkColorFilter> dark_mode_color_filter_;
  SkSize src_rect_offset_;
  SkSize scale_adjustment_ = {1, 1};
  SkSamplingOptions filter_quality_;
  bool is_budgeted_ = false;
};

// Supplies the pixels of images met during a replay.
class ImageProvider {
 public:
  virtual ~ImageProvider() = default;
  virtual DecodedDrawImage GetRasterContent(const DrawImage& draw_image) = 0;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_IMAGE_PROVIDER_H_
