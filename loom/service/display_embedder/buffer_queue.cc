/*
 * Each buffer has one owner at a time, a unique_ptr that moves from stage to stage. A free or
 * newly created buffer becomes current, SwapBuffers queues it behind earlier swaps,
 * PageFlipComplete puts the oldest swap on screen, and the buffer it displaces becomes free.
 * Reshape must run before the first GetCurrentBuffer, since creation needs a format, and each swap
 * expects one page flip. The methods must run on one sequence, as nothing here locks.
 */
#include "loom/service/display_embedder/buffer_queue.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"

namespace loom {

BufferQueue::BufferQueue(gpu::SharedImageInterface* sii, HWND surface_handle)
    : sii_(sii), surface_handle_(surface_handle) {}

BufferQueue::~BufferQueue() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // This asks the provider for one more token, so a provider that was set must outlive the queue.
  FreeAllSurfaces();
  available_surfaces_.clear();
  in_flight_surfaces_.clear();
}

void BufferQueue::SetSyncTokenProvider(SyncTokenProvider* sync_token_provider) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  sync_token_provider_ = sync_token_provider;
}

gpu::Mailbox BufferQueue::GetCurrentBuffer(gpu::SyncToken* creation_sync_token,
                                           gfx::GpuFenceHandle* release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!current_surface_)
    current_surface_ = GetNextSurface(creation_sync_token);
  if (!current_surface_)
    return gpu::Mailbox();
  if (release_fence)
    *release_fence = current_surface_->release_fence.Clone();
  return current_surface_->mailbox;
}

gfx::Rect BufferQueue::CurrentBufferDamage() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (current_surface_)
    return current_surface_->damage;
  // The buffer the next frame takes.
  if (!available_surfaces_.empty())
    return available_surfaces_.back()->damage;
  return gfx::Rect(size_);
}

void BufferQueue::SwapBuffers(const gfx::Rect& damage) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Buffers other than the one just drawn miss this frame. Union keeps the bounding rectangle:
  // missing 2x2 at 0,0 and then 2x2 at 4,4 leaves 6x6 at 0,0.
  if (displayed_surface_)
    displayed_surface_->damage.Union(damage);
  for (auto& surface : available_surfaces_)
    surface->damage.Union(damage);
  for (auto& surface : in_flight_surfaces_) {
    // Buffers freed while in flight leave empty entries.
    if (surface)
      surface->damage.Union(damage);
  }
  if (current_surface_)
    current_surface_->damage = gfx::Rect();
  // Pushed even when null, because this swap's page flip must find an entry of its own to pop.
  in_flight_surfaces_.push_back(std::move(current_surface_));
}

void BufferQueue::PageFlipComplete(gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (in_flight_surfaces_.empty())
    return;
  // A null entry changes nothing on screen: the displayed buffer stays and the fence is dropped.
  if (in_flight_surfaces_.front()) {
    if (displayed_surface_) {
      // The fence goes to the buffer leaving the screen, not the arriving one, and is handed out
      // when that buffer is current again.
      displayed_surface_->release_fence = std::move(release_fence);
      available_surfaces_.push_back(std::move(displayed_surface_));
    }
    displayed_surface_ = std::move(in_flight_surfaces_.front());
  }
  in_flight_surfaces_.pop_front();
}

void BufferQueue::FreeAllSurfaces() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const gpu::SyncToken sync_token =
      sync_token_provider_ ? sync_token_provider_->GenSyncToken() : gpu::SyncToken();
  FreeSurface(std::move(displayed_surface_), sync_token);
  FreeSurface(std::move(current_surface_), sync_token);
  // The entries stay so that the page flips of outstanding swaps still match.
  for (auto& surface : in_flight_surfaces_)
    FreeSurface(std::move(surface), sync_token);
  for (auto& surface : available_surfaces_)
    FreeSurface(std::move(surface), sync_token);
  available_surfaces_.clear();
}

bool BufferQueue::Reshape(const gfx::Size& size, const gfx::ColorSpace& color_space,
                          gfx::BufferFormat format) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // format_ is empty until the first call, so that call returns true whatever the size.
  if (format_ && size == size_ && color_space == color_space_ && format == *format_)
    return false;
  size_ = size;
  color_space_ = color_space;
  format_ = format;
  FreeAllSurfaces();
  return true;
}

std::unique_ptr<BufferQueue::AllocatedSurface> BufferQueue::GetNextSurface(
    gpu::SyncToken* creation_sync_token) {
  // Takes from the back, where CurrentBufferDamage looks, so damage queried before
  // GetCurrentBuffer belongs to the buffer then returned. Reuse leaves creation_sync_token
  // untouched.
  if (!available_surfaces_.empty()) {
    std::unique_ptr<AllocatedSurface> surface = std::move(available_surfaces_.back());
    available_surfaces_.pop_back();
    return surface;
  }
  CHECK(format_);
  const uint32_t usage =
      gpu::SHARED_IMAGE_USAGE_GLES2_FRAMEBUFFER_HINT | gpu::SHARED_IMAGE_USAGE_SCANOUT;
  const gpu::Mailbox mailbox = sii_->CreateSharedImage(
      GetResourceFormat(*format_), size_, color_space_, kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, usage, reinterpret_cast<gpu::SurfaceHandle>(surface_handle_));
  // The count and token are unchanged and current_surface_ stays null, so the next
  // GetCurrentBuffer tries again.
  if (mailbox.IsZero()) {
    LOG(ERROR) << "Failed to create SharedImage";
    return nullptr;
  }
  ++allocated_count_;
  *creation_sync_token = sii_->GenerateUnverifiedSyncToken();
  auto surface = std::make_unique<AllocatedSurface>();
  surface->mailbox = mailbox;
  surface->damage = gfx::Rect(size_);
  return surface;
}

void BufferQueue::FreeSurface(std::unique_ptr<AllocatedSurface> surface,
                              const gpu::SyncToken& sync_token) {
  // Empty stages and already freed entries must not lower allocated_count_.
  if (!surface)
    return;
  sii_->DestroySharedImage(sync_token, surface->mailbox);
  --allocated_count_;
}

}  // namespace loom
