#ifndef PLATFORM_MEDIA_BASE_VIDEO_FRAME_H_
#define PLATFORM_MEDIA_BASE_VIDEO_FRAME_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/gpu/sync_token.h"
#include "platform/media/base/video_frame_metadata.h"
#include "platform/media/base/video_types.h"

namespace media {

// One video picture: its pixels (in memory, in a GPU memory buffer or in GPU textures named by
// mailboxes), the geometry that says which of them to show and at what size, and what its
// producer knows about it. Shared by reference between producer and consumers; whatever a
// frame holds is released when the last reference goes, after its destruction observers ran.
class LOOM_PLATFORM_EXPORT VideoFrame : public base::RefCountedThreadSafe<VideoFrame> {
 public:
  static constexpr size_t kMaxPlanes = 4;
  static constexpr size_t kYPlane = 0;
  static constexpr size_t kARGBPlane = kYPlane;
  static constexpr size_t kUPlane = 1;
  static constexpr size_t kUVPlane = kUPlane;
  static constexpr size_t kVPlane = 2;
  static constexpr size_t kAPlane = 3;

  enum StorageType {
    STORAGE_UNKNOWN = 0,
    // Memory the frame does not own (its wrapper keeps it alive).
    STORAGE_UNOWNED_MEMORY = 1,
    // Memory the frame allocated.
    STORAGE_OWNED_MEMORY = 2,
    // GPU textures, reached by mailbox only.
    STORAGE_OPAQUE = 3,
    STORAGE_GPU_MEMORY_BUFFER = 4,
  };

  using MailboxHolders = std::array<gpu::MailboxHolder, kMaxPlanes>;
  // Runs when a texture-backed frame goes, with the sync token its last user set.
  using ReleaseMailboxCB = base::OnceCallback<void(const gpu::SyncToken&)>;

  // Plane arithmetic. A plane is made of elements of BytesPerElement bytes, one per
  // SampleSize block of pixels; partial blocks at the right and bottom edges count whole, so
  // the last chroma column and row of an odd-sized frame are kept.
  static size_t NumPlanes(VideoPixelFormat format);
  static gfx::Size SampleSize(VideoPixelFormat format, size_t plane);
  static int BytesPerElement(VideoPixelFormat format, size_t plane);
  static size_t Columns(size_t plane, VideoPixelFormat format, int width);
  static size_t Rows(size_t plane, VideoPixelFormat format, int height);
  static size_t RowBytes(size_t plane, VideoPixelFormat format, int width);
  // Bytes per row by rows of `plane` for a frame of `coded_size`.
  static gfx::Size PlaneSize(VideoPixelFormat format, size_t plane, const gfx::Size& coded_size);
  // Bytes of all planes of a tightly packed frame; 0 for an unknown format.
  static size_t AllocationSize(VideoPixelFormat format, const gfx::Size& coded_size);

  // Whether the geometry is usable: sizes within the media limits, the visible rect inside the
  // coded size, and a non-empty natural size; an unknown format is valid only without pixels.
  static bool IsValidConfig(VideoPixelFormat format, StorageType storage_type,
                            const gfx::Size& coded_size, const gfx::Rect& visible_rect,
                            const gfx::Size& natural_size);

  // A frame over its own zeroed, tightly packed memory; null for an invalid config.
  static base::scoped_refptr<VideoFrame> CreateFrame(VideoPixelFormat format,
                                                     const gfx::Size& coded_size,
                                                     const gfx::Rect& visible_rect,
                                                     const gfx::Size& natural_size,
                                                     base::TimeDelta timestamp);
  // A frame over `data`, tightly packed planes one after another, which must hold
  // AllocationSize bytes and outlive the frame (a destruction observer may release it); null
  // for an invalid config or too little memory.
  static base::scoped_refptr<VideoFrame> WrapExternalData(
      VideoPixelFormat format, const gfx::Size& coded_size, const gfx::Rect& visible_rect,
      const gfx::Size& natural_size, uint8_t* data, size_t data_size, base::TimeDelta timestamp);
  // A frame over GPU textures; `release_cb` runs when it goes. Null for an invalid config or a
  // format other than the ones textures carry.
  static base::scoped_refptr<VideoFrame> WrapNativeTextures(
      VideoPixelFormat format, const MailboxHolders& mailbox_holders, ReleaseMailboxCB release_cb,
      const gfx::Size& coded_size, const gfx::Rect& visible_rect, const gfx::Size& natural_size,
      base::TimeDelta timestamp);
  // A frame over a GPU memory buffer, with its planes' mailboxes. The buffer is mapped for the
  // CPU for the frame's life when it can be. Null when the buffer's format is not a video one.
  static base::scoped_refptr<VideoFrame> WrapExternalGpuMemoryBuffer(
      const gfx::Rect& visible_rect, const gfx::Size& natural_size,
      std::unique_ptr<gfx::GpuMemoryBuffer> buffer, const MailboxHolders& mailbox_holders,
      ReleaseMailboxCB release_cb, base::TimeDelta timestamp);

  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  VideoPixelFormat format() const { return format_; }
  StorageType storage_type() const { return storage_type_; }
  const gfx::Size& coded_size() const { return coded_size_; }
  const gfx::Rect& visible_rect() const { return visible_rect_; }
  const gfx::Size& natural_size() const { return natural_size_; }

  // Whether the planes are reachable by the CPU.
  bool IsMappable() const;
  int stride(size_t plane) const;
  // Bytes and rows of `plane` that the coded size covers.
  int row_bytes(size_t plane) const;
  int rows(size_t plane) const;
  // The start of `plane`; null for planes the format does not have or frames not mappable.
  const uint8_t* data(size_t plane) const;
  uint8_t* writable_data(size_t plane);
  // The first byte of `plane` inside the visible rect (its origin rounded down to a whole
  // sample block).
  const uint8_t* visible_data(size_t plane) const;
  uint8_t* GetWritableVisibleData(size_t plane);

  bool HasTextures() const { return storage_type_ == STORAGE_OPAQUE; }
  const gpu::MailboxHolder& mailbox_holder(size_t texture_index) const;
  bool HasGpuMemoryBuffer() const { return gpu_memory_buffer_ != nullptr; }
  gfx::GpuMemoryBuffer* GetGpuMemoryBuffer() const { return gpu_memory_buffer_.get(); }
  // The sync token the release callback gets: the last user sets the point its reads reach.
  void UpdateReleaseSyncToken(const gpu::SyncToken& sync_token);

  const gfx::ColorSpace& ColorSpace() const { return color_space_; }
  void set_color_space(const gfx::ColorSpace& color_space) { color_space_ = color_space; }
  const std::optional<gfx::HDRMetadata>& hdr_metadata() const { return hdr_metadata_; }
  void set_hdr_metadata(const std::optional<gfx::HDRMetadata>& metadata) {
    hdr_metadata_ = metadata;
  }
  base::TimeDelta timestamp() const { return timestamp_; }
  void set_timestamp(base::TimeDelta timestamp) { timestamp_ = timestamp; }
  const VideoFrameMetadata& metadata() const { return metadata_; }
  VideoFrameMetadata& metadata() { return metadata_; }

  // Runs `callback` once, when the frame goes (before its memory or textures are released),
  // on the thread that drops the last reference. Observers run in the order they were added.
  void AddDestructionObserver(base::OnceClosure callback);

 private:
  friend class base::RefCountedThreadSafe<VideoFrame>;

  VideoFrame(VideoPixelFormat format, StorageType storage_type, const gfx::Size& coded_size,
             const gfx::Rect& visible_rect, const gfx::Size& natural_size,
             base::TimeDelta timestamp);
  ~VideoFrame();

  // Points the planes at tightly packed memory starting at `data`.
  void SetPackedPlanes(uint8_t* data);

  const VideoPixelFormat format_;
  const StorageType storage_type_;
  const gfx::Size coded_size_;
  const gfx::Rect visible_rect_;
  const gfx::Size natural_size_;

  std::array<int, kMaxPlanes> strides_ = {};
  std::array<uint8_t*, kMaxPlanes> data_ = {};
  std::unique_ptr<uint8_t[]> owned_memory_;

  MailboxHolders mailbox_holders_;
  ReleaseMailboxCB mailbox_release_cb_;
  std::unique_ptr<gfx::GpuMemoryBuffer> gpu_memory_buffer_;
  bool gpu_memory_buffer_mapped_ = false;

  gfx::ColorSpace color_space_;
  std::optional<gfx::HDRMetadata> hdr_metadata_;
  base::TimeDelta timestamp_;
  VideoFrameMetadata metadata_;

  // Guards the release sync token and the observers: a consumer on another thread may set or
  // add them while the producer holds the frame.
  base::Lock lock_;
  gpu::SyncToken release_sync_token_ GUARDED_BY(lock_);
  std::vector<base::OnceClosure> done_callbacks_ GUARDED_BY(lock_);
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_FRAME_H_
