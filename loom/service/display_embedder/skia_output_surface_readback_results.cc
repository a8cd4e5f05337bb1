/*
 * Keeps asynchronously read pixels available to other threads until the list that tracks them is
 * detached. A pixel holder joins its owner's list when built and leaves it when destroyed.
 * Detaching frees the pixels at once while the result objects live on, so later readers get false
 * or an empty bitmap. List and holders share one reference-counted lock, which survives whichever
 * side goes first. The RGBA result lends out a bitmap over the read's own memory between a lock
 * and an unlock call, while the I420 and NV12 results copy planes into the caller's buffers under
 * the lock.
 */
#include "loom/service/display_embedder/skia_output_surface_readback_results.h"

#include <algorithm>
#include <utility>

#include "libyuv/planar_functions.h"
#include "platform/base/thread_annotations.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

LiveReadbackResults::LiveReadbackResults() : lock_(base::MakeRefCounted<CopyResultLock>()) {}

// Results may outlive the list, so their owner pointers must be cleared before its memory goes.
LiveReadbackResults::~LiveReadbackResults() { DetachAll(); }

void LiveReadbackResults::DetachAll() {
  base::AutoLock hold(lock_->lock());
  for (ReadbackPixels* pixels : results_) {
    // The same lock: every result shares its list's.
    pixels->lock().AssertAcquired();
    pixels->Detach();
  }
  // Detach leaves the vector alone, so the loop above walks it unchanged and the entries go here
  // together.
  results_.clear();
}

ReadbackPixels::ReadbackPixels(LiveReadbackResults* owner,
                               std::unique_ptr<const SkImage::AsyncReadResult> result)
    : lock_(owner->lock_), owner_(owner), result_(std::move(result)) {
  base::AutoLock hold(lock());
  owner->lock_->lock().AssertAcquired();
  auto& results = owner->results_;
  // Ordered by address, so the destructor can find its entry by binary search. Once the lock is
  // released, DetachAll on another thread may drop result_.
  results.insert(std::lower_bound(results.begin(), results.end(), this), this);
}

ReadbackPixels::~ReadbackPixels() {
  {
    // The inner scope releases the lock before lock_ is destroyed, as this object may hold the
    // last reference to it.
    base::AutoLock hold(lock());
    // Null after DetachAll, when the list no longer holds this entry and may itself be gone.
    if (owner_) {
      owner_->lock_->lock().AssertAcquired();
      auto& results = owner_->results_;
      auto it = std::lower_bound(results.begin(), results.end(), this);
      if (it != results.end() && *it == this) results.erase(it);
    }
    result_.reset();
  }
}

void ReadbackPixels::Detach() {
  owner_ = nullptr;
  result_.reset();
}

ReadbackRGBAResult::ReadbackRGBAResult(const gfx::Rect& rect,
                                       std::unique_ptr<ReadbackPixels> pixels,
                                       sk_sp<SkColorSpace> color_space)
    : CopyOutputResult(Format::RGBA, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/true),
      pixels_(std::move(pixels)),
      color_space_(std::move(color_space)) {}

ReadbackRGBAResult::~ReadbackRGBAResult() = default;

// The lock is taken here and released by UnlockSkBitmap, a pairing the analysis cannot follow.
bool ReadbackRGBAResult::LockSkBitmap() const NO_THREAD_SAFETY_ANALYSIS {
  // Stays held on a true return, which makes DetachAll and the list's other results wait. A false
  // return has already released it and must not be followed by UnlockSkBitmap.
  pixels_->lock().Acquire();
  if (pixels_->result()) return true;
  pixels_->lock().Release();
  return false;
}

void ReadbackRGBAResult::UnlockSkBitmap() const NO_THREAD_SAFETY_ANALYSIS {
  pixels_->lock().Release();
}

// Called between LockSkBitmap and UnlockSkBitmap, whose pairing the analysis cannot follow.
const SkBitmap& ReadbackRGBAResult::AsSkBitmap() const NO_THREAD_SAFETY_ANALYSIS {
  SkBitmap* bitmap = cached_bitmap();
  const SkImage::AsyncReadResult* result = pixels_->result();
  // Tested before bitmap_made_, because a bitmap made before a detach would still point into the
  // freed read.
  if (!result) {
    *bitmap = SkBitmap();
  } else if (!bitmap_made_) {
    // Points into the read: the lock keeps it alive while the bitmap is used.
    const SkImageInfo info = SkImageInfo::Make(
        rect().width(), rect().height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType, color_space_);
    // If installPixels fails the flag stays false, and the next call tries again.
    bitmap_made_ =
        bitmap->installPixels(info, const_cast<void*>(result->data(0)), result->rowBytes(0));
  }
  return *bitmap;
}

ReadbackI420Result::ReadbackI420Result(const gfx::Rect& rect,
                                       std::unique_ptr<ReadbackPixels> pixels)
    : CopyOutputResult(Format::I420_PLANES, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      pixels_(std::move(pixels)) {}

ReadbackI420Result::~ReadbackI420Result() = default;

bool ReadbackI420Result::ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                        int u_out_stride, uint8_t* v_out, int v_out_stride) const {
  // Held across all three copies, so a detach cannot free the read between planes.
  base::AutoLock hold(pixels_->lock());
  const SkImage::AsyncReadResult* result = pixels_->result();
  if (!result) return false;
  auto plane = [result](int i) { return static_cast<const uint8_t*>(result->data(i)); };
  auto stride = [result](int i) { return static_cast<int>(result->rowBytes(i)); };
  const int width = rect().width();
  const int height = rect().height();
  libyuv::CopyPlane(plane(0), stride(0), y_out, y_out_stride, width, height);
  // Chroma is halved both ways: a 640 x 480 rect gives 320 x 240 bytes of U, then as many of V.
  libyuv::CopyPlane(plane(1), stride(1), u_out, u_out_stride, width / 2, height / 2);
  libyuv::CopyPlane(plane(2), stride(2), v_out, v_out_stride, width / 2, height / 2);
  return true;
}

ReadbackNV12Result::ReadbackNV12Result(const gfx::Rect& rect,
                                       std::array<std::unique_ptr<ReadbackPixels>, 2> planes)
    : CopyOutputResult(Format::NV12_PLANES, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      planes_(std::move(planes)) {}

ReadbackNV12Result::~ReadbackNV12Result() = default;

bool ReadbackNV12Result::ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                                        int uv_out_stride) const {
  // Copies plane 0 of `pixels`, `width` bytes by `height` rows; false without pixels.
  auto copy = [](const ReadbackPixels* pixels, uint8_t* out, int out_stride, int width,
                 int height) {
    if (!pixels) return false;
    // Taken afresh for each plane, so a detach can fall between the two copies.
    base::AutoLock hold(pixels->lock());
    const SkImage::AsyncReadResult* result = pixels->result();
    if (!result) return false;
    libyuv::CopyPlane(static_cast<const uint8_t*>(result->data(0)),
                      static_cast<int>(result->rowBytes(0)), out, out_stride, width, height);
    return true;
  };
  // False from the second copy leaves y_out already filled. For a 640 x 480 rect this copies 640 x
  // 480 bytes, the next 640 x 240.
  if (!copy(planes_[0].get(), y_out, y_out_stride, rect().width(), rect().height())) return false;
  // The interleaved chroma rows hold a U and a V byte per two pixels.
  return copy(planes_[1].get(), uv_out, uv_out_stride, rect().width(), rect().height() / 2);
}

}  // namespace loom
