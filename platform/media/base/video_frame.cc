/*
 * Describes video frames plane by plane and ties their pixels to one of several kinds of storage.
 * The static helpers derive plane counts, subsampling and byte sizes from the format; the
 * factories check geometry with IsValidConfig and return null on bad input, before any frame
 * exists. Plane pointers are then set for memory the CPU can reach, while texture frames carry
 * only mailboxes. The destructor ends the cycle: it runs the observers, unmaps the buffer and
 * hands the last sync token to the release callback. A lock guards the token and the observer
 * list.
 */
#include "platform/media/base/video_frame.h"

#include <cstring>
#include <utility>

#include "platform/base/check.h"
#include "platform/media/base/limits.h"

namespace media {

namespace {

// Rounds up so that an odd edge keeps its chroma sample: width 5 at 2:1 gives 3 columns. The sum
// is done in size_t, where it cannot overflow an int.
size_t CeilDiv(int value, int divisor) {
  return value <= 0 ? 0 : (static_cast<size_t>(value) + divisor - 1) / divisor;
}

// The video layout of a GPU memory buffer's format, or unknown.
VideoPixelFormat FormatOfBuffer(gfx::BufferFormat format) {
  switch (format) {
    case gfx::BufferFormat::YUV_420_BIPLANAR:
      return PIXEL_FORMAT_NV12;
    case gfx::BufferFormat::BGRA_8888:
      return PIXEL_FORMAT_ARGB;
    case gfx::BufferFormat::BGRX_8888:
      return PIXEL_FORMAT_XRGB;
    case gfx::BufferFormat::YVU_420:
      return PIXEL_FORMAT_YV12;
    // An unknown result makes WrapExternalGpuMemoryBuffer return null.
    default:
      return PIXEL_FORMAT_UNKNOWN;
  }
}

}  // namespace

// The other plane helpers use this count as their bound. Unknown formats and numbers outside the
// enum have 0 planes, so those helpers return empty sizes or 0 for them.
size_t VideoFrame::NumPlanes(VideoPixelFormat format) {
  switch (format) {
    case PIXEL_FORMAT_I420:
    case PIXEL_FORMAT_YV12:
    case PIXEL_FORMAT_I422:
    case PIXEL_FORMAT_I444:
      return 3;
    case PIXEL_FORMAT_I420A:
      return 4;
    case PIXEL_FORMAT_NV12:
    case PIXEL_FORMAT_NV21:
      return 2;
    case PIXEL_FORMAT_ARGB:
    case PIXEL_FORMAT_XRGB:
      return 1;
    case PIXEL_FORMAT_UNKNOWN:
      break;
  }
  return 0;
}

// Gives how many pixels across and down share one sample of the plane. An empty size means the
// format has no such plane, and callers that divide by it must rule that out first.
gfx::Size VideoFrame::SampleSize(VideoPixelFormat format, size_t plane) {
  if (plane >= NumPlanes(format)) return gfx::Size();
  if (plane == kYPlane || plane == kAPlane) return gfx::Size(1, 1);
  switch (format) {
    case PIXEL_FORMAT_I420:
    case PIXEL_FORMAT_YV12:
    case PIXEL_FORMAT_I420A:
    case PIXEL_FORMAT_NV12:
    case PIXEL_FORMAT_NV21:
      return gfx::Size(2, 2);
    case PIXEL_FORMAT_I422:
      return gfx::Size(2, 1);
    // The chroma planes of I444 end up here, at full resolution.
    default:
      return gfx::Size(1, 1);
  }
}

int VideoFrame::BytesPerElement(VideoPixelFormat format, size_t plane) {
  if (plane >= NumPlanes(format)) return 0;
  if (format == PIXEL_FORMAT_ARGB || format == PIXEL_FORMAT_XRGB) return 4;
  // The interleaved chroma plane holds a U and a V byte per element.
  if ((format == PIXEL_FORMAT_NV12 || format == PIXEL_FORMAT_NV21) && plane == kUVPlane) return 2;
  return 1;
}

size_t VideoFrame::Columns(size_t plane, VideoPixelFormat format, int width) {
  const gfx::Size sample = SampleSize(format, plane);
  return sample.IsEmpty() ? 0 : CeilDiv(width, sample.width());
}

size_t VideoFrame::Rows(size_t plane, VideoPixelFormat format, int height) {
  const gfx::Size sample = SampleSize(format, plane);
  return sample.IsEmpty() ? 0 : CeilDiv(height, sample.height());
}

// Columns are rounded up before the multiplication. An NV12 chroma row at width 5 takes 3 x 2 = 6
// bytes, one more than the luma row.
size_t VideoFrame::RowBytes(size_t plane, VideoPixelFormat format, int width) {
  return Columns(plane, format, width) * BytesPerElement(format, plane);
}

// The width of the result is in bytes, not pixels; the height is in rows. Geometry outside the
// limits gives an empty size, which also keeps the casts to int in range.
gfx::Size VideoFrame::PlaneSize(VideoPixelFormat format, size_t plane,
                                const gfx::Size& coded_size) {
  if (plane >= NumPlanes(format) ||
      !IsValidConfig(format, STORAGE_UNKNOWN, coded_size, gfx::Rect(coded_size), coded_size)) {
    return gfx::Size();
  }
  return gfx::Size(static_cast<int>(RowBytes(plane, format, coded_size.width())),
                   static_cast<int>(Rows(plane, format, coded_size.height())));
}

// Sums the planes without padding. NV12 at 5 x 3 needs 5 x 3 + 6 x 2 = 27 bytes. Invalid geometry
// adds up to 0, so a caller must validate before trusting the sum as a minimum.
size_t VideoFrame::AllocationSize(VideoPixelFormat format, const gfx::Size& coded_size) {
  size_t total = 0;
  for (size_t plane = 0; plane < NumPlanes(format); ++plane) {
    const gfx::Size size = PlaneSize(format, plane, coded_size);
    total += static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
  }
  return total;
}

// Works in two stages. The first bounds sizes and keeps the visible rect inside the coded size,
// but lets zero sizes through so that a frame without pixels can pass. The second demands
// non-empty sizes from every real format. The storage type matters only when the format is
// unknown.
bool VideoFrame::IsValidConfig(VideoPixelFormat format, StorageType storage_type,
                               const gfx::Size& coded_size, const gfx::Rect& visible_rect,
                               const gfx::Size& natural_size) {
  auto within_limits = [](const gfx::Size& size) {
    return size.width() >= 0 && size.height() >= 0 && size.width() < limits::kMaxDimension &&
           size.height() < limits::kMaxDimension &&
           static_cast<int64_t>(size.width()) * size.height() <= limits::kMaxCanvas;
  };
  // The visible rect is compared with the coded size alone; the natural size is a display size and
  // may be larger or smaller.
  if (!within_limits(coded_size) || !within_limits(natural_size) ||
      !within_limits(visible_rect.size()) || visible_rect.x() < 0 || visible_rect.y() < 0 ||
      visible_rect.right() > coded_size.width() || visible_rect.bottom() > coded_size.height()) {
    return false;
  }
  // A frame without pixels (an end-of-stream marker) needs no geometry.
  if (format == PIXEL_FORMAT_UNKNOWN) return storage_type == STORAGE_UNKNOWN;
  return !coded_size.IsEmpty() && !visible_rect.IsEmpty() && !natural_size.IsEmpty() &&
         NumPlanes(format) > 0;
}

base::scoped_refptr<VideoFrame> VideoFrame::CreateFrame(VideoPixelFormat format,
                                                        const gfx::Size& coded_size,
                                                        const gfx::Rect& visible_rect,
                                                        const gfx::Size& natural_size,
                                                        base::TimeDelta timestamp) {
  if (format == PIXEL_FORMAT_UNKNOWN ||
      !IsValidConfig(format, STORAGE_OWNED_MEMORY, coded_size, visible_rect, natural_size)) {
    return nullptr;
  }
  base::scoped_refptr<VideoFrame> frame(new VideoFrame(format, STORAGE_OWNED_MEMORY, coded_size,
                                                       visible_rect, natural_size, timestamp));
  const size_t bytes = AllocationSize(format, coded_size);
  frame->owned_memory_ = std::make_unique<uint8_t[]>(bytes);
  std::memset(frame->owned_memory_.get(), 0, bytes);
  // The planes point into owned_memory_, so that allocation must stay in place for the frame's
  // whole life.
  frame->SetPackedPlanes(frame->owned_memory_.get());
  return frame;
}

base::scoped_refptr<VideoFrame> VideoFrame::WrapExternalData(
    VideoPixelFormat format, const gfx::Size& coded_size, const gfx::Rect& visible_rect,
    const gfx::Size& natural_size, uint8_t* data, size_t data_size, base::TimeDelta timestamp) {
  // The order matters: AllocationSize is 0 for invalid geometry, so the size comparison means
  // something only after IsValidConfig has passed.
  if (format == PIXEL_FORMAT_UNKNOWN || data == nullptr ||
      !IsValidConfig(format, STORAGE_UNOWNED_MEMORY, coded_size, visible_rect, natural_size) ||
      data_size < AllocationSize(format, coded_size)) {
    return nullptr;
  }
  base::scoped_refptr<VideoFrame> frame(new VideoFrame(format, STORAGE_UNOWNED_MEMORY, coded_size,
                                                       visible_rect, natural_size, timestamp));
  // Only pointers are kept, so the caller's memory must outlive the frame. A destruction observer
  // can tell when it is no longer needed.
  frame->SetPackedPlanes(data);
  return frame;
}

// Sets no plane pointers, so the pixels are reachable through the mailboxes only. When this
// returns null, the release callback is destroyed without being run, and the caller still has the
// textures to release.
base::scoped_refptr<VideoFrame> VideoFrame::WrapNativeTextures(
    VideoPixelFormat format, const MailboxHolders& mailbox_holders, ReleaseMailboxCB release_cb,
    const gfx::Size& coded_size, const gfx::Rect& visible_rect, const gfx::Size& natural_size,
    base::TimeDelta timestamp) {
  if (format == PIXEL_FORMAT_UNKNOWN ||
      !IsValidConfig(format, STORAGE_OPAQUE, coded_size, visible_rect, natural_size)) {
    return nullptr;
  }
  base::scoped_refptr<VideoFrame> frame(
      new VideoFrame(format, STORAGE_OPAQUE, coded_size, visible_rect, natural_size, timestamp));
  frame->mailbox_holders_ = mailbox_holders;
  frame->mailbox_release_cb_ = std::move(release_cb);
  return frame;
}

// Format and coded size come from the buffer itself, so they cannot disagree with it. The frame
// takes ownership of the buffer; on a null return the buffer is destroyed and the release callback
// does not run.
base::scoped_refptr<VideoFrame> VideoFrame::WrapExternalGpuMemoryBuffer(
    const gfx::Rect& visible_rect, const gfx::Size& natural_size,
    std::unique_ptr<gfx::GpuMemoryBuffer> buffer, const MailboxHolders& mailbox_holders,
    ReleaseMailboxCB release_cb, base::TimeDelta timestamp) {
  if (!buffer) return nullptr;
  const VideoPixelFormat format = FormatOfBuffer(buffer->GetFormat());
  const gfx::Size coded_size = buffer->GetSize();
  if (format == PIXEL_FORMAT_UNKNOWN ||
      !IsValidConfig(format, STORAGE_GPU_MEMORY_BUFFER, coded_size, visible_rect, natural_size)) {
    return nullptr;
  }
  base::scoped_refptr<VideoFrame> frame(new VideoFrame(
      format, STORAGE_GPU_MEMORY_BUFFER, coded_size, visible_rect, natural_size, timestamp));
  // A failed mapping is not an error: the frame is still made, without plane pointers. The flag
  // makes the destructor unmap only what was mapped here.
  if (buffer->Map()) {
    frame->gpu_memory_buffer_mapped_ = true;
    for (size_t plane = 0; plane < NumPlanes(format); ++plane) {
      frame->data_[plane] = static_cast<uint8_t*>(buffer->memory(plane));
      frame->strides_[plane] = buffer->stride(plane);
    }
  }
  frame->gpu_memory_buffer_ = std::move(buffer);
  frame->mailbox_holders_ = mailbox_holders;
  frame->mailbox_release_cb_ = std::move(release_cb);
  return frame;
}

VideoFrame::VideoFrame(VideoPixelFormat format, StorageType storage_type,
                       const gfx::Size& coded_size, const gfx::Rect& visible_rect,
                       const gfx::Size& natural_size, base::TimeDelta timestamp)
    : format_(format),
      storage_type_(storage_type),
      coded_size_(coded_size),
      visible_rect_(visible_rect),
      natural_size_(natural_size),
      timestamp_(timestamp) {}

// State is taken out under the lock and the callbacks run after it is dropped, so one that takes
// the same lock cannot deadlock. The token is copied before the observers run, so an update made
// by an observer no longer reaches the release callback.
VideoFrame::~VideoFrame() {
  std::vector<base::OnceClosure> observers;
  gpu::SyncToken release_sync_token;
  {
    base::AutoLock hold(lock_);
    observers.swap(done_callbacks_);
    release_sync_token = release_sync_token_;
  }
  for (base::OnceClosure& observer : observers) std::move(observer).Run();
  // The release may hand the buffer back to its pool, which may free it.
  if (gpu_memory_buffer_mapped_) gpu_memory_buffer_->Unmap();
  if (mailbox_release_cb_) std::move(mailbox_release_cb_).Run(release_sync_token);
}

// Lays the planes end to end, with each stride equal to the row's bytes. For I420 at 4 x 4 they
// start at offsets 0, 16 and 20, and end at 24. The memory must hold AllocationSize bytes.
void VideoFrame::SetPackedPlanes(uint8_t* data) {
  uint8_t* plane_start = data;
  for (size_t plane = 0; plane < NumPlanes(format_); ++plane) {
    const gfx::Size size = PlaneSize(format_, plane, coded_size_);
    data_[plane] = plane_start;
    strides_[plane] = size.width();
    plane_start += static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
  }
}

bool VideoFrame::IsMappable() const { return data_[0] != nullptr; }

int VideoFrame::stride(size_t plane) const { return plane < kMaxPlanes ? strides_[plane] : 0; }

// Counts the bytes of pixels in a coded row. The stride may be larger when a GPU buffer pads its
// rows, so step between rows by stride().
int VideoFrame::row_bytes(size_t plane) const {
  return static_cast<int>(RowBytes(plane, format_, coded_size_.width()));
}

int VideoFrame::rows(size_t plane) const {
  return static_cast<int>(Rows(plane, format_, coded_size_.height()));
}

const uint8_t* VideoFrame::data(size_t plane) const {
  return plane < kMaxPlanes ? data_[plane] : nullptr;
}

uint8_t* VideoFrame::writable_data(size_t plane) {
  return plane < kMaxPlanes ? data_[plane] : nullptr;
}

// Finds the first visible sample by scaling the visible origin down to the plane's resolution. In
// NV12 with origin (6, 4) and a chroma stride of 64, that is row 2, column 3: 2 x 64 + 3 x 2 = 134
// bytes in. Odd origins round down to the sample that covers them.
const uint8_t* VideoFrame::visible_data(size_t plane) const {
  const uint8_t* start = data(plane);
  // Also protects the divisions below: a plane the format lacks is given no pointer, and its
  // sample size is empty.
  if (start == nullptr) return nullptr;
  const gfx::Size sample = SampleSize(format_, plane);
  const size_t column = static_cast<size_t>(visible_rect_.x() / sample.width());
  const size_t row = static_cast<size_t>(visible_rect_.y() / sample.height());
  return start + row * static_cast<size_t>(stride(plane)) +
         column * static_cast<size_t>(BytesPerElement(format_, plane));
}

// The cast is legal because data_ holds pointers to non-const bytes.
uint8_t* VideoFrame::GetWritableVisibleData(size_t plane) {
  return const_cast<uint8_t*>(visible_data(plane));
}

const gpu::MailboxHolder& VideoFrame::mailbox_holder(size_t texture_index) const {
  // A reference has no null to return, so a bad index stops the process instead of reading past
  // the array.
  CHECK(texture_index < kMaxPlanes);
  return mailbox_holders_[texture_index];
}

// Replaces the earlier token, so just the last one set before destruction reaches the release
// callback.
void VideoFrame::UpdateReleaseSyncToken(const gpu::SyncToken& sync_token) {
  base::AutoLock hold(lock_);
  release_sync_token_ = sync_token;
}

// Observers run in the order added, on the thread that destroys the frame.
void VideoFrame::AddDestructionObserver(base::OnceClosure callback) {
  base::AutoLock hold(lock_);
  done_callbacks_.push_back(std::move(callback));
}

}  // namespace media
