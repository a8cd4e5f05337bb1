/*
 * Supplies the defaults of a result without pixels or texture: reads fail, ownership is an empty
 * list, and the bitmap lock succeeds without doing anything. Result kinds override what they can
 * deliver. ScopedSkBitmap pairs each successful LockSkBitmap with one UnlockSkBitmap by keeping a
 * result pointer only while it holds the lock, and moves pass that pointer on.
 */
#include "platform/frame/copy_output/copy_output_result.h"

#include <utility>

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

bool CopyOutputResult::WroteI420Destination() const { return false; }

bool CopyOutputResult::LockSkBitmap() const { return true; }

void CopyOutputResult::UnlockSkBitmap() const {}

const SkBitmap& CopyOutputResult::AsSkBitmap() const { return cached_bitmap_; }

CopyOutputResult::ScopedSkBitmap::ScopedSkBitmap(const CopyOutputResult* result) {
  // A null result or a refused lock leaves `result_` null, so no unlock follows a lock that was
  // not obtained.
  if (result && result->LockSkBitmap()) result_ = result;
}

CopyOutputResult::ScopedSkBitmap::ScopedSkBitmap(ScopedSkBitmap&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)) {}

CopyOutputResult::ScopedSkBitmap& CopyOutputResult::ScopedSkBitmap::operator=(
    ScopedSkBitmap&& other) noexcept {
  // Self-assignment must skip the reset, which would drop the lock being kept. Otherwise the old
  // lock goes before the new one is taken over.
  if (this != &other) {
    reset();
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}

CopyOutputResult::ScopedSkBitmap::~ScopedSkBitmap() { reset(); }

void CopyOutputResult::ScopedSkBitmap::reset() {
  // The pointer is cleared before the unlock, so a repeated reset, or the destructor after it,
  // does nothing.
  if (result_) std::exchange(result_, nullptr)->UnlockSkBitmap();
}

SkBitmap CopyOutputResult::ScopedSkBitmap::bitmap() const {
  return result_ ? result_->AsSkBitmap() : SkBitmap();
}

SkBitmap CopyOutputResult::ScopedSkBitmap::GetOutScopedBitmap() {
  if (!result_) return SkBitmap();
  // Must be fetched before the move below, which sets `result_` to null.
  const SkBitmap& pixels = result_->AsSkBitmap();
  // The lock moves to the heap because copies of the returned bitmap share its pixels and may
  // outlive this object. It holds a plain pointer to the result, so the result must outlive those
  // copies.
  auto* lock = new ScopedSkBitmap(std::move(*this));
  SkBitmap out;
  // The release procedure runs once, also when the pixels are refused; it drops the lock.
  if (!out.installPixels(pixels.info(), pixels.getPixels(), pixels.rowBytes(),
                         [](void*, void* held) { delete static_cast<ScopedSkBitmap*>(held); },
                         lock)) {
    return SkBitmap();
  }
  return out;
}

CopyOutputI420DestinationResult::CopyOutputI420DestinationResult(const gfx::Rect& rect)
    : CopyOutputResult(Format::I420_PLANES, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false) {}

CopyOutputI420DestinationResult::~CopyOutputI420DestinationResult() = default;

bool CopyOutputI420DestinationResult::WroteI420Destination() const { return !IsEmpty(); }

}  // namespace loom
