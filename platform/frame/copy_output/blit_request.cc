/*
 * Carries the parameters of a blit as plain values: an offset, a mailbox holder for each plane and
 * the images to blend. Copying them does not duplicate image pixels, since copying an sk_sp only
 * adds a reference.
 */
#include "platform/frame/copy_output/blit_request.h"

#include <utility>

#include "platform/base/check_op.h"

namespace loom {

BlendBitmap::BlendBitmap(const gfx::Rect& source_region, const gfx::Rect& destination_region,
                         sk_sp<SkImage> image)
    : source_region_(source_region),
      destination_region_(destination_region),
      image_(std::move(image)) {}

BlendBitmap::BlendBitmap(const BlendBitmap& other) = default;
BlendBitmap& BlendBitmap::operator=(const BlendBitmap& other) = default;
BlendBitmap::~BlendBitmap() = default;

BlitRequest::BlitRequest(const gfx::Point& destination_region_offset,
                         const std::array<gpu::MailboxHolder, kMaxPlanes>& mailboxes)
    : destination_region_offset_(destination_region_offset), mailboxes_(mailboxes) {}

BlitRequest::BlitRequest(const BlitRequest& other) = default;
BlitRequest& BlitRequest::operator=(const BlitRequest& other) = default;
BlitRequest::~BlitRequest() = default;

const gpu::MailboxHolder& BlitRequest::GetMailboxHolder(size_t plane) const {
  // Valid planes are 0, 1 and 2; the check comes before the array is indexed.
  CHECK_LT(plane, kMaxPlanes);
  return mailboxes_[plane];
}

void BlitRequest::AppendBlendBitmap(const gfx::Rect& source_region,
                                    const gfx::Rect& destination_region, sk_sp<SkImage> image) {
  // Bitmaps keep the order of the calls, and the caller's image reference is moved on into the new
  // entry.
  blend_bitmaps_.emplace_back(source_region, destination_region, std::move(image));
}

}  // namespace loom
