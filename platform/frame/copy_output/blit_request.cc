#include "platform/frame/copy_output/blit_request.h"

#include "platform/base/check_op.h"

namespace loom {

BlendBitmap::BlendBitmap(const gfx::Rect& source_region, const gfx::Rect& destination_region)
    : source_region_(source_region), destination_region_(destination_region) {}

BlitRequest::BlitRequest(const gfx::Point& destination_region_offset,
                         const std::array<gpu::MailboxHolder, kMaxPlanes>& mailboxes)
    : destination_region_offset_(destination_region_offset), mailboxes_(mailboxes) {}

BlitRequest::BlitRequest(const BlitRequest& other) = default;
BlitRequest& BlitRequest::operator=(const BlitRequest& other) = default;
BlitRequest::~BlitRequest() = default;

const gpu::MailboxHolder& BlitRequest::GetMailboxHolder(size_t plane) const {
  CHECK_LT(plane, kMaxPlanes);
  return mailboxes_[plane];
}

void BlitRequest::AppendBlendBitmap(const gfx::Rect& source_region,
                                    const gfx::Rect& destination_region) {
  blend_bitmaps_.emplace_back(source_region, destination_region);
}

}  // namespace loom
