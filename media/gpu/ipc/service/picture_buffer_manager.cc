/*
 * Keeps a record for every picture buffer given to a hardware decoder and counts the frames that
 * still use it. CreateVideoFrame raises a record's output count, the frame's release turns that
 * into a wait for the consumer's sync token, and the end of the wait either hands the buffer back
 * through the reuse callback or, for a dismissed buffer that has become free, destroys it. The
 * records are shared between threads under one lock, while textures are made and destroyed through
 * the command buffer helper. Initialize must come first, since later steps use its task runner and
 * helper without checking them.
 */
#include "media/gpu/ipc/service/picture_buffer_manager.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "media/gpu/ipc/service/decoder_ids.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/gpu/mailbox_holder.h"

namespace media {
namespace {

constexpr uint32_t kGlRgbaFormat = 0x1908;
constexpr uint32_t kGlUnsignedByteType = 0x1401;
// Compared with the raw mode passed to CreatePictureBuffers. With another value the buffers are
// registered without textures, and their mailboxes come from the shared images of later pictures.
constexpr uint32_t kAllocateGLTextures = 1;

class PictureBufferManagerImpl : public PictureBufferManager {
 public:
  explicit PictureBufferManagerImpl(ReusePictureBufferCB reuse_callback)
      : reuse_callback_(std::move(reuse_callback)) {}

  void Initialize(base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
                  base::scoped_refptr<CommandBufferHelper> command_buffer_helper) override {
    gpu_task_runner_ = std::move(gpu_task_runner);
    command_buffer_helper_ = std::move(command_buffer_helper);
  }

  // Dismissed buffers are skipped, as the decoder no longer gets them back. With no owned buffer
  // left the answer is true, so a decoder that has yet to ask for buffers is not held up. A buffer
  // that only waits for a sync token (output_count 0, waiting_count 1) also gives true.
  bool CanReadWithoutWaiting() const override {
    base::AutoLock hold(lock_);
    bool has_owned_buffer = false;
    for (const auto& [id, buffer] : buffers_) {
      if (buffer.dismissed) continue;
      if (buffer.output_count == 0) return true;
      has_owned_buffer = true;
    }
    return !has_owned_buffer;
  }

  std::vector<PictureBuffer> CreatePictureBuffers(uint32_t count, VideoPixelFormat pixel_format,
                                                  uint32_t planes, const gfx::Size& texture_size,
                                                  uint32_t texture_target,
                                                  uint32_t allocation_mode) override {
    const bool allocate = allocation_mode == kAllocateGLTextures;
    std::vector<PictureBuffer> picture_buffers;
    if (allocate && !command_buffer_helper_->MakeContextCurrent()) return picture_buffers;
    for (uint32_t i = 0; i < count; ++i) {
      BufferRecord record;
      record.pixel_format = pixel_format;
      record.texture_size = texture_size;
      if (allocate) {
        // Every texture is RGBA, whatever the pixel format; only the size follows the plane. NV12
        // at 8x4 gives one texture of 8x4 and one of 4x2. The second bound keeps the index within
        // the planes a frame can carry, even if more are requested.
        for (uint32_t plane = 0; plane < planes && plane < VideoFrame::kMaxPlanes; ++plane) {
          const gfx::Size plane_size(
              std::max(0, static_cast<int>(VideoFrame::Columns(plane, pixel_format,
                                                               texture_size.width()))),
              std::max(0, static_cast<int>(
                              VideoFrame::Rows(plane, pixel_format, texture_size.height()))));
          record.texture_sizes.push_back(plane_size);
          const uint32_t service_id = command_buffer_helper_->CreateTexture(
              texture_target, kGlRgbaFormat, plane_size.width(), plane_size.height(), kGlRgbaFormat,
              kGlUnsignedByteType);
          record.service_texture_ids.push_back(service_id);
          command_buffer_helper_->SetCleared(service_id);
          record.mailbox_holders[plane] = gpu::MailboxHolder(
              command_buffer_helper_->CreateMailbox(service_id), gpu::SyncToken(), texture_target);
        }
      }
      // The counter is used in this method alone, on the GPU thread, so it is read outside the
      // lock. A buffer without textures takes an id as well.
      const int32_t id = next_picture_buffer_id_;
      next_picture_buffer_id_ = NextDecoderId(next_picture_buffer_id_);
      picture_buffers.emplace_back(id, texture_size, record.texture_sizes,
                                   record.service_texture_ids, record.service_texture_ids,
                                   texture_target, pixel_format);
      // Held for the insertion only, so the slow texture calls above do not block other threads.
      base::AutoLock hold(lock_);
      buffers_[id] = std::move(record);
    }
    return picture_buffers;
  }

  bool DismissPictureBuffer(int32_t picture_buffer_id) override {
    base::AutoLock hold(lock_);
    auto it = buffers_.find(picture_buffer_id);
    if (it == buffers_.end() || it->second.dismissed) return false;
    // From here on CreateVideoFrame refuses the buffer, so a free one cannot become busy again
    // before the posted destruction runs. A busy one is destroyed by OnSyncTokenReleased instead.
    it->second.dismissed = true;
    if (it->second.is_free()) {
      gpu_task_runner_->PostTask(
          FROM_HERE, base::BindOnce(&PictureBufferManagerImpl::DestroyPictureBuffer,
                                    base::scoped_refptr<PictureBufferManagerImpl>(this),
                                    picture_buffer_id));
    }
    return true;
  }

  void DismissAllPictureBuffers() override {
    // The ids are collected first because DismissPictureBuffer takes the same lock itself.
    std::vector<int32_t> ids;
    {
      base::AutoLock hold(lock_);
      for (const auto& [id, buffer] : buffers_) {
        if (!buffer.dismissed) ids.push_back(id);
      }
    }
    for (int32_t id : ids) {
      // Only ids just read as owned are dismissed; one dismissed meanwhile is already handled.
      [[maybe_unused]] const bool dismissed = DismissPictureBuffer(id);
    }
  }

  base::scoped_refptr<VideoFrame> CreateVideoFrame(const Picture& picture,
                                                   base::TimeDelta timestamp,
                                                   const gfx::Rect& visible_rect,
                                                   const gfx::Size& natural_size) override {
    base::AutoLock hold(lock_);
    auto it = buffers_.find(picture.picture_buffer_id());
    if (it == buffers_.end() || it->second.dismissed) return nullptr;
    BufferRecord& buffer = it->second;

    gfx::Rect frame_visible_rect = visible_rect;
    const gfx::Rect texture_rect(buffer.texture_size);
    // A rect reaching past the texture is cut to it: in a 1920x1088 texture, 1920x1100 at the
    // origin becomes 1920x1088, while 1920x1080 stays as it is.
    if (!texture_rect.Contains(frame_visible_rect)) frame_visible_rect.Intersect(texture_rect);

    ++buffer.output_count;
    for (size_t plane = 0; plane < Picture::kMaxPlanes; ++plane) {
      const base::scoped_refptr<Picture::ScopedSharedImage>& image =
          picture.scoped_shared_image(plane);
      // Without a shared image the holder made at allocation stays in use. The reference stored
      // below keeps an image alive until the next frame of this buffer replaces it or the buffer
      // is destroyed.
      if (image) buffer.mailbox_holders[plane] = image->GetMailboxHolder();
      buffer.shared_images[plane] = image;
    }

    base::scoped_refptr<VideoFrame> frame = VideoFrame::WrapNativeTextures(
        buffer.pixel_format, buffer.mailbox_holders,
        base::BindOnce(&PictureBufferManagerImpl::OnVideoFrameDestroyed,
                       base::scoped_refptr<PictureBufferManagerImpl>(this),
                       picture.picture_buffer_id()),
        buffer.texture_size, frame_visible_rect, natural_size, timestamp);
    if (!frame) {
      // No frame holds the buffer: without this it would never count as free again.
      --buffer.output_count;
      return nullptr;
    }
    frame->set_color_space(picture.color_space());
    frame->metadata().allow_overlay = picture.allow_overlay();
    frame->metadata().read_lock_fences_enabled = picture.read_lock_fences_enabled();
    frame->metadata().power_efficient = true;
    return frame;
  }

 private:
  // Ownership by the decoder (`dismissed`) and use by frames (the counts) are tracked apart. With
  // two live frames output_count is 2; releasing one gives output_count 1 and waiting_count 1, and
  // its token brings waiting_count back to 0. Only the second release and its token make is_free()
  // true.
  struct BufferRecord {
    bool is_free() const { return output_count == 0 && waiting_count == 0; }

    VideoPixelFormat pixel_format = PIXEL_FORMAT_UNKNOWN;
    gfx::Size texture_size;
    std::vector<uint32_t> service_texture_ids;
    VideoFrame::MailboxHolders mailbox_holders;
    std::vector<gfx::Size> texture_sizes;
    std::array<base::scoped_refptr<Picture::ScopedSharedImage>, Picture::kMaxPlanes> shared_images;
    bool dismissed = false;
    int32_t output_count = 0;
    int32_t waiting_count = 0;
  };

  ~PictureBufferManagerImpl() override = default;

  // Runs on whatever thread drops the last reference to the frame. Both counts change under one
  // lock, so the buffer never looks free between the release and the token. The bound references
  // keep the manager and the helper alive until the wait is over.
  void OnVideoFrameDestroyed(int32_t picture_buffer_id, const gpu::SyncToken& sync_token) {
    base::AutoLock hold(lock_);
    auto it = buffers_.find(picture_buffer_id);
    if (it == buffers_.end()) return;
    --it->second.output_count;
    ++it->second.waiting_count;
    gpu_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(&CommandBufferHelper::WaitForSyncToken, command_buffer_helper_, sync_token,
                       base::BindOnce(&PictureBufferManagerImpl::OnSyncTokenReleased,
                                      base::scoped_refptr<PictureBufferManagerImpl>(this),
                                      picture_buffer_id)));
  }

  void OnSyncTokenReleased(int32_t picture_buffer_id) {
    bool dismissed = false;
    bool free = false;
    {
      base::AutoLock hold(lock_);
      auto it = buffers_.find(picture_buffer_id);
      if (it == buffers_.end()) return;
      --it->second.waiting_count;
      dismissed = it->second.dismissed;
      free = it->second.is_free();
    }
    // Acted on after the lock is dropped, as DestroyPictureBuffer takes it again and the callback
    // is outside code. Reuse is reported once per finished wait, even with another frame of the
    // buffer live; destruction needs both counts at zero.
    if (!dismissed) {
      reuse_callback_.Run(picture_buffer_id);
    } else if (free) {
      DestroyPictureBuffer(picture_buffer_id);
    }
  }

  void DestroyPictureBuffer(int32_t picture_buffer_id) {
    std::vector<uint32_t> service_ids;
    std::array<base::scoped_refptr<Picture::ScopedSharedImage>, Picture::kMaxPlanes> images;
    {
      base::AutoLock hold(lock_);
      auto it = buffers_.find(picture_buffer_id);
      if (it == buffers_.end()) return;
      // Moved out so that textures and image references are let go after the lock is released.
      service_ids = std::move(it->second.service_texture_ids);
      images = std::move(it->second.shared_images);
      buffers_.erase(it);
    }
    if (!service_ids.empty() && command_buffer_helper_->MakeContextCurrent()) {
      for (uint32_t service_id : service_ids) command_buffer_helper_->DestroyTexture(service_id);
    }
  }

  const ReusePictureBufferCB reuse_callback_;
  base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner_;
  base::scoped_refptr<CommandBufferHelper> command_buffer_helper_;
  int32_t next_picture_buffer_id_ = 0;
  // Guards buffers_ and the records in it; mutable so that the const CanReadWithoutWaiting can
  // take it.
  mutable base::Lock lock_;
  std::map<int32_t, BufferRecord> buffers_;
};

}  // namespace

// static
base::scoped_refptr<PictureBufferManager> PictureBufferManager::Create(
    ReusePictureBufferCB reuse_callback) {
  // A new object already counts one reference (kRefCountStartsAtOne), which AdoptRef takes over
  // without adding another.
  return base::AdoptRef<PictureBufferManager>(new PictureBufferManagerImpl(std::move(reuse_callback)));
}

}  // namespace media
