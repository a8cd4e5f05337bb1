/*
 * Carries an image request to a provider and the provider's answer back. ReplayImage builds a
 * DrawImage, passes it to GetRasterContent and draws from the DecodedDrawImage it gets.
 */
#include "platform/cc/paint/image_provider.h"

#include <utility>

namespace cc {

// `sampling` is read back through filter_quality(), the name the decoded result uses too.
DrawImage::DrawImage(PaintImage paint_image, const SkIRect& src_rect, const SkSamplingOptions& sampling,
                     const SkM44& matrix, size_t frame_index)
    : paint_image_(std::move(paint_image)),
      src_rect_(src_rect),
      sampling_(sampling),
      matrix_(matrix),
      frame_index_(frame_index) {}

// Leaves the image null, which ReplayImage takes as nothing to draw.
DecodedDrawImage::DecodedDrawImage() = default;
DecodedDrawImage::DecodedDrawImage(sk_sp<SkImage> image, sk_sp<SkColorFilter> dark_mode_color_filter,
                                   const SkSize& src_rect_offset, const SkSize& scale_adjustment,
                                   const SkSamplingOptions& filter_quality, bool is_budgeted)
    : image_(std::move(image)),
      dark_mode_color_filter_(std::move(dark_mode_color_filter)),
      src_rect_offset_(src_rect_offset),
      scale_adjustment_(scale_adjustment),
      filter_quality_(filter_quality),
      is_budgeted_(is_budgeted) {}
// Copies share the image and colour filter by reference count.
DecodedDrawImage::DecodedDrawImage(const DecodedDrawImage&) = default;
DecodedDrawImage& DecodedDrawImage::operator=(const DecodedDrawImage&) = default;
DecodedDrawImage::~DecodedDrawImage() = default;

}  // namespace cc
