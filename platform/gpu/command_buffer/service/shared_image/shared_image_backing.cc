/*
 * Keeps one image's pixels in CPU memory and counts who is using them. Create makes the pixels,
 * while CreateOverBufferPlane reads a plane, passes the result through Create and then attaches
 * the plane. Callers bracket their use with the Begin and End calls, which change readers_ and
 * writing_ under lock_. Between writes, readers share one cached snapshot, and BeginWriteAccess
 * looks at that snapshot's reference count to choose between writing in place and moving to a
 * copy.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_backing.h"

#include <cstring>
#include <utility>

#include "platform/base/check.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/skia/sk_image_info.h"

namespace gpu {

base::scoped_refptr<SharedImageBacking> SharedImageBacking::Create(
    const Mailbox& mailbox, loom::ResourceFormat format, const gfx::Size& size,
    const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
    uint32_t usage, const SkBitmap* initial_pixels) {
  // The limit on each side also bounds the memory: 16384 x 16384 pixels of 4 bytes are 2^30 bytes,
  // 1 GiB.
  if (size.IsEmpty() || size.width() > kMaxDimension || size.height() > kMaxDimension)
    return nullptr;
  if (initial_pixels &&
      (initial_pixels->width() != size.width() || initial_pixels->height() != size.height())) {
    return nullptr;
  }
  base::scoped_refptr<SharedImageBacking> backing(new SharedImageBacking(
      mailbox, format, size, color_space, surface_origin, alpha_type, usage));
  if (!backing->pixels_.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())))
    return nullptr;
  if (initial_pixels) {
    const SkPixmap& to = backing->pixels_.pixmap();
    if (!initial_pixels->readPixels(to.info(), to.writable_addr(), to.rowBytes(), 0, 0))
      return nullptr;
    // Nobody else holds the backing yet; the lock only keeps the accesses uniform.
    base::AutoLock hold(backing->lock_);
    backing->cleared_ = true;
  } else {
    std::memset(backing->pixels_.getPixels(), 0, backing->pixels_.computeByteSize());
  }
  return backing;
}

base::scoped_refptr<SharedImageBacking> SharedImageBacking::CreateOverBufferPlane(
    const Mailbox& mailbox, std::unique_ptr<BufferPlaneMemory> plane,
    const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
    uint32_t usage) {
  SkBitmap pixels;
  if (!plane || !plane->Read(&pixels)) return nullptr;
  // The pixels are held as those of every image; the resource format is not known here.
  base::scoped_refptr<SharedImageBacking> backing =
      Create(mailbox, static_cast<loom::ResourceFormat>(0), plane->plane_size(), color_space,
             surface_origin, alpha_type, usage, &pixels);
  // Attached only after Create has copied the pixels; when Create fails, the plane goes with this
  // call.
  if (backing) backing->buffer_plane_ = std::move(plane);
  return backing;
}

SharedImageBacking::SharedImageBacking(const Mailbox& mailbox, loom::ResourceFormat format,
                                       const gfx::Size& size, const gfx::ColorSpace& color_space,
                                       GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                       uint32_t usage)
    : mailbox_(mailbox),
      format_(format),
      size_(size),
      color_space_(color_space),
      surface_origin_(surface_origin),
      alpha_type_(alpha_type),
      usage_(usage) {}

SharedImageBacking::~SharedImageBacking() = default;

bool SharedImageBacking::SupportsMultipleConcurrentReadAccess() const {
  // Takes no lock: usage_ is const, and BeginReadAccess calls this while it already holds lock_.
  return (usage_ & SHARED_IMAGE_USAGE_CONCURRENT_READ_WRITE) != 0;
}

bool SharedImageBacking::IsCleared() const {
  base::AutoLock hold(lock_);
  return cleared_;
}

void SharedImageBacking::SetCleared() {
  base::AutoLock hold(lock_);
  cleared_ = true;
}

void SharedImageBacking::OnContextLost() {
  base::AutoLock hold(lock_);
  // Only a flag: the Begin calls here do not look at it, so reads from memory go on.
  have_context_ = false;
}

bool SharedImageBacking::have_context() const {
  base::AutoLock hold(lock_);
  return have_context_;
}

bool SharedImageBacking::BeginReadAccess() {
  base::AutoLock hold(lock_);
  // A refusal leaves the count as it was, so only a Begin that returned true may be paired with
  // EndReadAccess.
  if (writing_ || (readers_ > 0 && !SupportsMultipleConcurrentReadAccess())) return false;
  ++readers_;
  return true;
}

void SharedImageBacking::EndReadAccess() {
  base::AutoLock hold(lock_);
  DCHECK(readers_ > 0);
  --readers_;
}

bool SharedImageBacking::BeginWriteAccess() {
  base::AutoLock hold(lock_);
  if (writing_ || readers_ > 0) return false;
  // The cached snapshot is itself one reference, so a count above one means a holder elsewhere.
  // This has to be asked before the reset below drops the cached one.
  if (!snapshot_.isNull() && !snapshot_.pixelRef()->unique()) {
    // Someone still holds the pixels as they were: they keep that memory, the writer gets a copy.
    SkBitmap copy;
    // Fails before any state has changed: the old pixels and their snapshot stay readable.
    if (!copy.tryAllocPixels(pixels_.info())) return false;
    std::memcpy(copy.getPixels(), pixels_.getPixels(), pixels_.computeByteSize());
    pixels_ = std::move(copy);
    ++copies_on_write_;
  }
  snapshot_.reset();
  // What the CPU wrote into the buffer since is where the writer draws; a write access is
  // exclusive, so no reader sees the pixels change.
  if (buffer_plane_ && buffer_plane_->Read(&pixels_)) ++content_version_;
  writing_ = true;
  return true;
}

uint64_t SharedImageBacking::EndWriteAccess() {
  base::AutoLock hold(lock_);
  DCHECK(writing_);
  if (buffer_plane_) buffer_plane_->Write(pixels_.pixmap());
  writing_ = false;
  // Without a plane a first write takes the version from 1 to 2. With a plane that was read again
  // at the start, it goes to 2 there and to 3 here.
  return ++content_version_;
}

uint64_t SharedImageBacking::content_version() const {
  base::AutoLock hold(lock_);
  return content_version_;
}

SkBitmap SharedImageBacking::SnapshotPixels() const {
  base::AutoLock hold(lock_);
  DCHECK(readers_ > 0);
  // The open read keeps writers out, so a snapshot made by an earlier read still shows the current
  // pixels.
  if (!snapshot_.isNull()) return snapshot_;
  // A pixel ref of its own over the same memory, holding the backing's, tells by its count
  // whether a snapshot is still in use.
  SkPixelRef* memory = SkSafeRef(pixels_.pixelRef());
  // Gives back the reference taken above once the snapshot's own pixel ref goes, which may be long
  // after the backing has moved to other memory.
  const auto release = [](void*, void* held) { static_cast<SkPixelRef*>(held)->unref(); };
  if (!snapshot_.installPixels(pixels_.info().makeColorSpace(color_space_.ToSkColorSpace()),
                               pixels_.getPixels(), pixels_.rowBytes(), release, memory)) {
    return SkBitmap();
  }
  // SkImage::MakeFromBitmap shares the pixels of an immutable bitmap but copies those of a mutable
  // one.
  snapshot_.setImmutable();
  return snapshot_;
}

sk_sp<SkImage> SharedImageBacking::MakeImageSnapshot() const {
  const SkBitmap pixels = SnapshotPixels();
  return pixels.isNull() ? nullptr : SkImage::MakeFromBitmap(pixels);
}

int SharedImageBacking::copies_on_write_for_testing() const {
  base::AutoLock hold(lock_);
  return copies_on_write_;
}

}  // namespace gpu
