/*
 * Hands out NV12 video frames over GPU memory buffers and takes the buffers back once the frames
 * are released. A request first searches the free list for a buffer of the same rounded size and
 * colour space, and otherwise allocates one with a shared image for each of its two planes. While
 * a frame is in use, its release callback owns the buffer and images and holds a reference to the
 * shared state. Release puts them on the free list, or destroys them if the pool has gone by then.
 * Neither the reference count nor the list is locked, hence the rule of one sequence.
 */
#include "platform/media/video/renderable_gpu_memory_buffer_video_frame_pool.h"

#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/media/base/video_frame.h"

namespace media {

namespace {

// A buffer, its two plane images, and what it was made for.
struct FrameResources {
  std::unique_ptr<gfx::GpuMemoryBuffer> buffer;
  gfx::ColorSpace color_space;
  // The sync tokens change over time: Allocate has the context fill in those of the images'
  // creation, and each return to the free list overwrites them with the release token.
  VideoFrame::MailboxHolders holders;
};

// Lends the pool's buffer to a frame without giving it away.
class BorrowedGpuMemoryBuffer : public gfx::GpuMemoryBuffer {
 public:
  // Keeps a bare pointer, so deleting this wrapper leaves the buffer to its FrameResources, which
  // must stay alive as long as calls are forwarded.
  explicit BorrowedGpuMemoryBuffer(gfx::GpuMemoryBuffer* buffer) : buffer_(buffer) {}
  bool Map() override { return buffer_->Map(); }
  void* memory(size_t plane) override { return buffer_->memory(plane); }
  void Unmap() override { buffer_->Unmap(); }
  gfx::Size GetSize() const override { return buffer_->GetSize(); }
  gfx::BufferFormat GetFormat() const override { return buffer_->GetFormat(); }
  int stride(size_t plane) const override { return buffer_->stride(plane); }
  gfx::GpuMemoryBufferId GetId() const override { return buffer_->GetId(); }
  gfx::GpuMemoryBufferType GetType() const override { return buffer_->GetType(); }
  gfx::GpuMemoryBufferHandle CloneHandle() const override { return buffer_->CloneHandle(); }

 private:
  gfx::GpuMemoryBuffer* const buffer_;
};

// The context and the free buffers; lives while the pool or any of its frames does, so that a
// frame released after the pool went can still have its images destroyed.
class PoolState : public base::RefCounted<PoolState> {
 public:
  explicit PoolState(std::unique_ptr<RenderableGpuMemoryBufferVideoFramePool::Context> context)
      : context_(std::move(context)) {}

  RenderableGpuMemoryBufferVideoFramePool::Context* context() { return context_.get(); }
  std::vector<std::unique_ptr<FrameResources>>& free_resources() { return free_; }

  void Shutdown() {
    // From here on OnFrameReleased destroys what it is given, since no later request could take it
    // from the list.
    shut_down_ = true;
    for (auto& resources : free_) Destroy(std::move(resources), gpu::SyncToken());
    free_.clear();
  }

  void OnFrameReleased(std::unique_ptr<FrameResources> resources,
                       const gpu::SyncToken& release_token) {
    if (shut_down_) {
      Destroy(std::move(resources), release_token);
      return;
    }
    // The next user must wait for the last reads of this one.
    for (size_t plane = 0; plane < 2; ++plane) resources->holders[plane].sync_token = release_token;
    free_.push_back(std::move(resources));
  }

  // Takes ownership, so the buffer itself is freed too, but only after both of its images have
  // been given up.
  void Destroy(std::unique_ptr<FrameResources> resources, const gpu::SyncToken& token) {
    for (size_t plane = 0; plane < 2; ++plane) {
      context_->DestroySharedImage(token, resources->holders[plane].mailbox);
    }
  }

 private:
  friend class base::RefCounted<PoolState>;
  ~PoolState() = default;

  std::unique_ptr<RenderableGpuMemoryBufferVideoFramePool::Context> context_;
  std::vector<std::unique_ptr<FrameResources>> free_;
  bool shut_down_ = false;
};

class PoolImpl : public RenderableGpuMemoryBufferVideoFramePool {
 public:
  explicit PoolImpl(std::unique_ptr<Context> context)
      : state_(base::MakeRefCounted<PoolState>(std::move(context))) {}
  // Dropping the reference would not be enough: the destructor of PoolState does not destroy
  // shared images, and frames still in use may keep the state alive.
  ~PoolImpl() override { state_->Shutdown(); }

  base::scoped_refptr<VideoFrame> MaybeCreateVideoFrame(
      const gfx::Size& coded_size, const gfx::ColorSpace& color_space) override {
    // NV12 has one chroma sample for each 2x2 block of pixels, so both sides are rounded up to
    // even: 5x3 becomes 6x4, while 8x8 stays as it is. The frame's visible rect below keeps the
    // requested 5x3.
    const gfx::Size size((coded_size.width() + 1) & ~1, (coded_size.height() + 1) & ~1);
    std::unique_ptr<FrameResources> resources = TakeFreeResources(size, color_space);
    if (!resources) resources = Allocate(size, color_space);
    if (!resources) return nullptr;
    // Taken before `resources` is moved into the callback below: the order in which arguments are
    // evaluated is unspecified, so reading through `resources` in that call could meet a null
    // pointer.
    FrameResources* raw = resources.get();
    base::scoped_refptr<VideoFrame> frame = VideoFrame::WrapExternalGpuMemoryBuffer(
        gfx::Rect(coded_size), coded_size,
        std::make_unique<BorrowedGpuMemoryBuffer>(raw->buffer.get()), raw->holders,
        base::BindOnce(&PoolState::OnFrameReleased, state_, std::move(resources)),
        base::TimeDelta());
    if (frame) frame->set_color_space(color_space);
    return frame;
  }

 private:
  std::unique_ptr<FrameResources> TakeFreeResources(const gfx::Size& size,
                                                    const gfx::ColorSpace& color_space) {
    std::vector<std::unique_ptr<FrameResources>>& free = state_->free_resources();
    std::unique_ptr<FrameResources> match;
    for (auto& resources : free) {
      if (!match && resources->buffer->GetSize() == size && resources->color_space == color_space) {
        match = std::move(resources);
      } else if (resources) {
        // Buffers of another size or colour space will not be asked for again soon.
        const gpu::SyncToken token = resources->holders[0].sync_token;
        // The token is copied out first because `resources` is moved in this call. Plane 0's token
        // serves for both images, as OnFrameReleased wrote the same one to each plane.
        state_->Destroy(std::move(resources), token);
      }
    }
    // The loop has moved from the entries, leaving null pointers that a later search would
    // dereference.
    free.clear();
    return match;
  }

  std::unique_ptr<FrameResources> Allocate(const gfx::Size& size,
                                           const gfx::ColorSpace& color_space) {
    auto resources = std::make_unique<FrameResources>();
    resources->buffer = state_->context()->CreateGpuMemoryBuffer(
        size, gfx::BufferFormat::YUV_420_BIPLANAR, gfx::BufferUsage::SCANOUT_CPU_READ_WRITE);
    // No image exists yet at this point, so there is nothing to destroy on failure.
    if (!resources->buffer) return nullptr;
    resources->color_space = color_space;
    const gfx::BufferPlane planes[] = {gfx::BufferPlane::Y, gfx::BufferPlane::UV};
    for (size_t i = 0; i < 2; ++i) {
      gpu::MailboxHolder& holder = resources->holders[i];
      // The context writes the mailbox and creation token straight into the holder, which is then
      // passed to the frame, so that its user can wait until the image exists.
      state_->context()->CreateSharedImage(
          resources->buffer.get(), planes[i], color_space, kTopLeft_GrSurfaceOrigin,
          kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY, holder.mailbox, holder.sync_token);
      holder.texture_target = kTextureTarget2D;
    }
    return resources;
  }

  static constexpr uint32_t kTextureTarget2D = 0x0DE1;  // GL_TEXTURE_2D

  base::scoped_refptr<PoolState> state_;
};

}  // namespace

std::unique_ptr<RenderableGpuMemoryBufferVideoFramePool>
RenderableGpuMemoryBufferVideoFramePool::Create(std::unique_ptr<Context> context) {
  return std::make_unique<PoolImpl>(std::move(context));
}

}  // namespace media
