#include "platform/skia/sk_bitmap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace {

// Larger requests are refused rather than attempted: sizes come from clients.
constexpr size_t kMaxAllocationBytes = size_t{1} << 32;

void FreePixels(void* pixels, void*) { std::free(pixels); }

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer watches the heap's buffers, not mappings of our own.
constexpr bool kMapsLargeBuffers = false;
#else
constexpr bool kMapsLargeBuffers = true;
#endif
// A target larger than the heap ever keeps (32 MiB, glibc's highest mapping threshold: more than
// a 4K display), made when a pass first needs it, is mapped on its own and faulted in as it is
// first drawn; in 4 KiB pages that costs more than drawing it. Asking for huge pages, it is
// faulted in hundreds of times fewer; where the system grants none, it costs what the heap's own
// mapping would.
constexpr size_t kMappedFromBytes = size_t{32} << 20;

void UnmapPixels(void* pixels, void* size) { munmap(pixels, reinterpret_cast<size_t>(size)); }

// Zeroed pixels and how to free them; null when there is no memory.
void* AllocateZeroed(size_t size, SkPixelRef::ReleaseProc* release, void** context) {
  if (kMapsLargeBuffers && size >= kMappedFromBytes) {
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED) return nullptr;
    madvise(pixels, size, MADV_HUGEPAGE);
    *release = &UnmapPixels;
    *context = reinterpret_cast<void*>(size);
    return pixels;
  }
  *release = &FreePixels;
  *context = nullptr;
  return std::calloc(size, 1);
}

// Whether `info` with `row_bytes` describes a buffer this process can address.
bool ValidShape(const SkImageInfo& info, size_t row_bytes) {
  if (info.width() < 0 || info.height() < 0) return false;
  if (!SkColorTypeValidateAlphaType(info.colorType(), info.alphaType())) return false;
  if (info.colorType() != kUnknown_SkColorType && !info.validRowBytes(row_bytes)) return false;
  if (row_bytes > size_t(std::numeric_limits<int32_t>::max())) return false;
  size_t size = info.computeByteSize(row_bytes);
  return !SkImageInfo::ByteSizeOverflowed(size) &&
         size <= size_t(std::numeric_limits<int64_t>::max() / 2);
}

}  // namespace

SkBitmap::SkBitmap(SkBitmap&& other) noexcept
    : info_(std::move(other.info_)),
      row_bytes_(other.row_bytes_),
      pixel_ref_(std::move(other.pixel_ref_)),
      origin_(other.origin_),
      pixmap_(other.pixmap_) {
  other.reset();
}

SkBitmap& SkBitmap::operator=(SkBitmap&& other) noexcept {
  if (this != &other) {
    info_ = std::move(other.info_);
    row_bytes_ = other.row_bytes_;
    pixel_ref_ = std::move(other.pixel_ref_);
    origin_ = other.origin_;
    pixmap_ = other.pixmap_;
    other.reset();
  }
  return *this;
}

bool SkBitmap::setInfo(const SkImageInfo& info, size_t row_bytes) {
  reset();
  if (row_bytes == 0) row_bytes = info.minRowBytes();
  SkAlphaType canonical = info.alphaType();
  if (!ValidShape(info, row_bytes) ||
      !SkColorTypeValidateAlphaType(info.colorType(), info.alphaType(), &canonical)) {
    return false;
  }
  info_ = info.makeAlphaType(canonical);
  row_bytes_ = row_bytes;
  UpdatePixmap();
  return true;
}

bool SkBitmap::tryAllocPixels(const SkImageInfo& info, size_t row_bytes) {
  if (!setInfo(info, row_bytes)) return false;
  size_t size = computeByteSize();
  if (size == 0) return true;
  if (size > kMaxAllocationBytes) {
    reset();
    return false;
  }
  SkPixelRef::ReleaseProc release = nullptr;
  void* context = nullptr;
  void* pixels = AllocateZeroed(size, &release, &context);
  if (!pixels) {
    reset();
    return false;
  }
  pixel_ref_ = sk_make_sp<SkPixelRef>(width(), height(), pixels, row_bytes_, release, context);
  UpdatePixmap();
  return true;
}

bool SkBitmap::tryAllocN32Pixels(int width, int height, bool is_opaque) {
  return tryAllocPixels(
      SkImageInfo::MakeN32(width, height, is_opaque ? kOpaque_SkAlphaType : kPremul_SkAlphaType));
}

bool SkBitmap::installPixels(const SkImageInfo& info, void* pixels, size_t row_bytes,
                             ReleaseProc release, void* context) {
  if (!setInfo(info, row_bytes)) {
    if (release) release(pixels, context);
    return false;
  }
  if (!pixels) {
    if (release) release(pixels, context);
    return true;
  }
  pixel_ref_ = sk_make_sp<SkPixelRef>(width(), height(), pixels, row_bytes_, release, context);
  UpdatePixmap();
  return true;
}

bool SkBitmap::setAlphaType(SkAlphaType alpha_type) {
  if (alpha_type == kUnknown_SkAlphaType) return false;
  info_ = info_.makeAlphaType(alpha_type);
  UpdatePixmap();
  return true;
}

void SkBitmap::reset() {
  info_ = SkImageInfo();
  row_bytes_ = 0;
  pixel_ref_.reset();
  origin_ = {};
  pixmap_.reset();
}

void* SkBitmap::getPixels() const { return pixmap_.writable_addr(); }

void* SkBitmap::getAddr(int x, int y) const {
  if (!pixmap_.addr()) return nullptr;
  return const_cast<void*>(pixmap_.addr(x, y));
}

bool SkBitmap::peekPixels(SkPixmap* pixmap) const {
  if (!pixmap_.addr()) {
    pixmap->reset();
    return false;
  }
  *pixmap = pixmap_;
  return true;
}

void SkBitmap::setImmutable() {
  if (pixel_ref_) pixel_ref_->setImmutable();
}

bool SkBitmap::extractSubset(SkBitmap* dst, const SkIRect& subset) const {
  SkIRect r;
  if (!pixel_ref_ || !r.intersect(bounds(), subset)) return false;
  SkBitmap result;
  if (!result.setInfo(info_.makeWH(r.width(), r.height()), row_bytes_)) return false;
  result.pixel_ref_ = pixel_ref_;
  result.origin_ = {origin_.fX + r.fLeft, origin_.fY + r.fTop};
  result.UpdatePixmap();
  *dst = std::move(result);
  return true;
}

void SkBitmap::eraseColor(SkColor color) const {
  if (isImmutable()) return;
  (void)pixmap_.erase(color);
}

void SkBitmap::UpdatePixmap() {
  void* addr = nullptr;
  if (pixel_ref_) {
    addr = static_cast<uint8_t*>(pixel_ref_->pixels()) +
           info_.computeOffset(origin_.fX, origin_.fY, row_bytes_);
  }
  pixmap_.reset(info_, addr, row_bytes_);
}
