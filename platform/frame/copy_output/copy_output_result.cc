#include "platform/frame/copy_output/copy_output_result.h"

namespace loom {

CopyOutputResult::CopyOutputResult(Format format, Destination destination, const gfx::Rect& rect,
                                   bool needs_lock_for_bitmap)
    : format_(format),
      destination_(destination),
      rect_(rect),
      needs_lock_for_bitmap_(needs_lock_for_bitmap) {}

CopyOutputResult::~CopyOutputResult() = default;

bool CopyOutputResult::IsEmpty() const { return rect_.IsEmpty(); }

const CopyOutputResult::TextureResult* CopyOutputResult::GetTextureResult() const {
  return nullptr;
}

CopyOutputResult::ReleaseCallbacks CopyOutputResult::TakeTextureOwnership() { return {}; }

bool CopyOutputResult::ReadI420Planes(uint8_t*, int, uint8_t*, int, uint8_t*, int) const {
  return false;
}

bool CopyOutputResult::ReadNV12Planes(uint8_t*, int, uint8_t*, int) const { return false; }

bool CopyOutputResult::ReadRGBAPlane(uint8_t*, int) const { return false; }

gfx::ColorSpace CopyOutputResult::GetRGBAColorSpace() const { return gfx::ColorSpace(); }

}  // namespace loom
