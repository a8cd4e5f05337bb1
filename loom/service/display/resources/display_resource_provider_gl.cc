/*
 * Turns resources lent by clients into textures of the display's GL context while locks hold them,
 * and sends them back with sync tokens. A lock object calls LockForRead, which makes the texture
 * at first use after waiting on the client's token. Its destructor calls UnlockForRead, which ends
 * shared-image access with the last lock and may trigger the return. The return step deletes the
 * texture and gives whatever the context used one new token. The lock counts and the
 * synchronization state in each record tie these steps together.
 */
#include "loom/service/display/resources/display_resource_provider_gl.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/context/context_provider.h"
#include "platform/gfx/gpu_fence.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_fence.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// The context provider is held by plain pointer and still used in the destructor, so it has to
// outlive this object.
DisplayResourceProviderGL::DisplayResourceProviderGL(ContextProvider* compositor_context_provider,
                                                     bool enable_shared_images)
    : DisplayResourceProvider(kGpu),
      compositor_context_provider_(compositor_context_provider),
      enable_shared_images_(enable_shared_images) {}

DisplayResourceProviderGL::~DisplayResourceProviderGL() {
  // The return step is virtual and needs the context, so it has to run here: in the base
  // destructor this class's override would be gone.
  Destroy();
  gpu::gles2::GLES2Interface* gl = ContextGL();
  if (gl) gl->Finish();
  while (!resources_.empty()) {
    auto it = resources_.begin();
    DeleteTexture(*it->second);
    resources_.erase(it);
  }
}

gpu::gles2::GLES2Interface* DisplayResourceProviderGL::ContextGL() const {
  return compositor_context_provider_->ContextGL();
}

// The client names the target, but the display makes the texture from the mailbox, and a shared
// image here is a 2-D texture, sampled as external through a view of it where the context can
// make one. Any other name (a rectangle texture, which GLES cannot sample, or a value that is no
// target) would pick a program that does not compile, so it is read as 2-D, and so is an
// external image where no view can be made.
uint32_t DisplayResourceProviderGL::SampledTarget(const TransferableResource& resource) const {
  const bool external = resource.mailbox_holder.texture_target == GL_TEXTURE_EXTERNAL_OES &&
                        compositor_context_provider_->ContextCapabilities().egl_image_external;
  return external ? GL_TEXTURE_EXTERNAL_OES : GL_TEXTURE_2D;
}

uint32_t DisplayResourceProviderGL::GetResourceTextureTarget(ResourceId id) {
  return SampledTarget(GetResource(id)->transferable);
}

void DisplayResourceProviderGL::WaitSyncToken(ResourceId id) {
  ChildResource* resource = TryGetResource(id);
  if (resource) WaitSyncTokenInternal(resource);
}

// Only a resource in kNeedsWait waits. SetSynchronized moves it on, so a second call does nothing,
// and one already used locally is not waited on again.
void DisplayResourceProviderGL::WaitSyncTokenInternal(ChildResource* resource) {
  if (resource->synchronization_state != ChildResource::SynchronizationState::kNeedsWait) return;
  ContextGL()->WaitSyncTokenTALVENOR(&resource->sync_token);
  resource->SetSynchronized();
}

// Lock and unlock both ask this to decide whether to bracket access, so the answer must not change
// while a lock is held, or a begin would lack its end.
bool DisplayResourceProviderGL::UsesSharedImageAccess(const ChildResource& resource) const {
  return enable_shared_images_ && resource.transferable.mailbox_holder.mailbox.IsSharedImage();
}

const DisplayResourceProvider::ChildResource* DisplayResourceProviderGL::LockForRead(
    ResourceId id, bool overlay_only) {
  ChildResource* resource = TryGetResource(id);
  if (!resource) return nullptr;
  gpu::gles2::GLES2Interface* gl = ContextGL();
  if (!resource->gl_id) {
    // Making the texture clears the client's token: never read before the client's writes.
    WaitSyncTokenInternal(resource);
    // The interface has one way to make a texture of a mailbox, for either kind of mailbox.
    resource->gl_id =
        gl->CreateAndTexStorage2DSharedImageTALVENOR(resource->transferable.mailbox_holder.mailbox);
    resource->SetLocallyUsed();
  }
  if (!UsesSharedImageAccess(*resource)) {
    ++(overlay_only ? resource->lock_for_overlay_count : resource->lock_for_read_count);
  } else if (overlay_only) {
    // Access begins only for the first lock of either kind; an overlay lock taken while reads are
    // held shares their read access.
    if (resource->lock_for_read_count == 0 && resource->lock_for_overlay_count == 0) {
      gl->BeginSharedImageAccessDirectTALVENOR(resource->gl_id,
                                               GL_SHARED_IMAGE_ACCESS_MODE_OVERLAY_TALVENOR);
    }
    ++resource->lock_for_overlay_count;
  } else {
    // The first read lock switches overlay access to read access.
    if (resource->lock_for_read_count == 0) {
      // For overlay, read, read in that order: overlay access begins, the first read ends it and
      // begins read access, and the second read only raises the count to 2.
      if (resource->lock_for_overlay_count > 0)
        gl->EndSharedImageAccessDirectTALVENOR(resource->gl_id);
      gl->BeginSharedImageAccessDirectTALVENOR(resource->gl_id,
                                               GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR);
    }
    ++resource->lock_for_read_count;
  }
  if (resource->transferable.read_lock_fences_enabled) AttachReadLockFence(resource);
  return resource;
}

void DisplayResourceProviderGL::UnlockForRead(ResourceId id, bool overlay_only) {
  ChildResource* resource = TryGetResource(id);
  if (!resource) return;
  // A sum of 1 means this is the last lock. With one overlay and two read locks the sum is 3, so
  // two unlocks only count down and the third ends the access, whatever its kind.
  if (UsesSharedImageAccess(*resource) &&
      resource->lock_for_read_count + resource->lock_for_overlay_count == 1) {
    // The wait comes first so that the access does not end before the fence signals.
    if (!resource->release_fence.is_null()) WaitForReleaseFence(resource->release_fence);
    ContextGL()->EndSharedImageAccessDirectTALVENOR(resource->gl_id);
  }
  --(overlay_only ? resource->lock_for_overlay_count : resource->lock_for_read_count);
  // The count must drop first, since a counted lock keeps the resource in use. This call may erase
  // the record, so nothing may touch it afterwards.
  TryReleaseResource(id, resource);
}

void DisplayResourceProviderGL::WaitForReleaseFence(const gfx::GpuFenceHandle& release_fence) {
  gfx::GpuFence fence(release_fence.Clone());
  // Without GPU fence support the calling thread blocks; otherwise the wait goes into the GL
  // command stream and the thread carries on.
  if (!gl::GLFence::IsGpuFenceSupported()) {
    fence.Wait();
    return;
  }
  gpu::gles2::GLES2Interface* gl = ContextGL();
  const GLuint fence_id = gl->CreateClientGpuFenceTALVENOR(&fence);
  gl->WaitGpuFenceTALVENOR(fence_id);
  gl->DestroyGpuFenceTALVENOR(fence_id);
}

// Needs a lock already taken, because the texture it binds is the record's gl_id. Unit 0 is taken
// to be active on entry and is active again on return: sampling on GL_TEXTURE2 switches there and
// back.
uint32_t DisplayResourceProviderGL::BindForSampling(ResourceId id, uint32_t unit, uint32_t filter) {
  ChildResource* resource = TryGetResource(id);
  if (!resource) return GL_TEXTURE_2D;
  gpu::gles2::GLES2Interface* gl = ContextGL();
  if (unit != GL_TEXTURE0) gl->ActiveTexture(unit);
  const uint32_t target = SampledTarget(resource->transferable);
  gl->BindTexture(target, resource->gl_id);
  gl->TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  gl->TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  resource->filter = filter;
  if (unit != GL_TEXTURE0) gl->ActiveTexture(GL_TEXTURE0);
  return target;
}

void DisplayResourceProviderGL::DeleteTexture(ChildResource& resource) {
  TRACE_EVENT0("loom", "DisplayResourceProvider::DeleteResourceInternal");
  // A resource that was never locked has no texture, so it goes back without a delete call.
  if (!resource.gl_id) return;
  ContextGL()->DeleteTextures(1, &resource.gl_id);
  resource.gl_id = 0;
}

std::vector<ReturnedResource> DisplayResourceProviderGL::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  std::vector<ReturnedResource> to_return;
  to_return.reserve(unused.size());
  std::vector<size_t> need_new_sync_token;
  std::vector<gpu::SyncToken*> unverified_sync_tokens;
  gpu::gles2::GLES2Interface* gl = ContextGL();

  for (ResourceId local_id : unused) {
    auto it = resources_.find(local_id);
    CHECK(it != resources_.end());
    ChildResource& resource = *it->second;
    const CanDeleteNowResult can_delete = CanDeleteNow(child_info, resource, style);
    if (can_delete == kNo) {
      // A resource still locked or fenced stays in the map with this mark; the last unlock or a
      // later declaration returns it.
      resource.marked_for_deletion = true;
      continue;
    }
    const TransferableResource& transferable = resource.transferable;
    // The client gets the texture back with the filter it set.
    if (resource.gl_id && resource.filter != transferable.filter) {
      const uint32_t target = SampledTarget(transferable);
      gl->BindTexture(target, resource.gl_id);
      gl->TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(transferable.filter));
      gl->TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(transferable.filter));
      // Resetting the filter is itself work of this context, so the client has to wait on a new
      // token for it.
      resource.SetLocallyUsed();
    }
    // Worked out before ReturnResource, which erases the record that `resource` refers to.
    const bool locally_used =
        !transferable.is_software &&
        resource.synchronization_state == ChildResource::SynchronizationState::kLocallyUsed;
    DeleteTexture(resource);
    ReturnResource(child_info, it, can_delete == kYesButLoseResource, to_return);
    if (locally_used) need_new_sync_token.push_back(to_return.size() - 1);
  }

  // Pointers into `to_return` are taken only now that it no longer grows.
  for (ReturnedResource& returned : to_return) {
    if (returned.sync_token.HasData() && !returned.sync_token.verified_flush()) {
      unverified_sync_tokens.push_back(&returned.sync_token);
    }
  }
  gpu::SyncToken new_sync_token;
  if (!need_new_sync_token.empty()) {
    // One token made after all the GL work above covers every resource in this return that the
    // context used.
    gl->GenUnverifiedSyncTokenTALVENOR(&new_sync_token);
    unverified_sync_tokens.push_back(&new_sync_token);
  }
  if (!unverified_sync_tokens.empty()) {
    gl->VerifySyncTokensTALVENOR(unverified_sync_tokens.data(),
                                 static_cast<int32_t>(unverified_sync_tokens.size()));
  }
  // Copied only after verification, so that each copy carries the verified state. If two used
  // resources and then an untouched one with an unverified token go back, one call verifies two
  // tokens, and entries 0 and 1 get the new one.
  for (size_t index : need_new_sync_token) to_return[index].sync_token = new_sync_token;
  return to_return;
}

DisplayResourceProviderGL::ScopedReadLockGL::ScopedReadLockGL(
    DisplayResourceProviderGL* resource_provider, ResourceId resource_id)
    : resource_provider_(resource_provider), resource_id_(resource_id), target_(GL_TEXTURE_2D) {
  const ChildResource* resource = resource_provider_->LockForRead(resource_id_, false);
  if (!resource) return;
  texture_id_ = resource->gl_id;
  target_ = resource_provider_->SampledTarget(resource->transferable);
  size_ = resource->transferable.size;
  color_space_ = resource->transferable.color_space;
  hdr_metadata_ = resource->transferable.hdr_metadata;
}

DisplayResourceProviderGL::ScopedReadLockGL::~ScopedReadLockGL() {
  resource_provider_->UnlockForRead(resource_id_, false);
}

DisplayResourceProviderGL::ScopedSamplerGL::ScopedSamplerGL(
    DisplayResourceProviderGL* resource_provider, ResourceId resource_id, uint32_t filter)
    : ScopedSamplerGL(resource_provider, resource_id, GL_TEXTURE0, filter) {}

// Relies on members being initialized in declaration order: the lock makes the texture before
// BindForSampling binds it. The binding stays when the sampler goes; only the lock is released.
DisplayResourceProviderGL::ScopedSamplerGL::ScopedSamplerGL(
    DisplayResourceProviderGL* resource_provider, ResourceId resource_id, uint32_t unit,
    uint32_t filter)
    : resource_lock_(resource_provider, resource_id),
      unit_(unit),
      target_(resource_provider->BindForSampling(resource_id, unit_, filter)) {}

DisplayResourceProviderGL::ScopedSamplerGL::~ScopedSamplerGL() = default;

DisplayResourceProviderGL::ScopedOverlayLockGL::ScopedOverlayLockGL(
    DisplayResourceProviderGL* resource_provider, ResourceId resource_id)
    : resource_provider_(resource_provider), resource_id_(resource_id) {
  const ChildResource* resource = resource_provider_->LockForRead(resource_id_, true);
  if (resource) texture_id_ = resource->gl_id;
}

DisplayResourceProviderGL::ScopedOverlayLockGL::~ScopedOverlayLockGL() {
  resource_provider_->UnlockForRead(resource_id_, true);
}

// The fence is kept in the record, not in the lock, and UnlockForRead waits on it when
// shared-image access ends, so it has to be set before this lock is destroyed.
void DisplayResourceProviderGL::ScopedOverlayLockGL::SetReleaseFence(
    gfx::GpuFenceHandle release_fence) {
  if (ChildResource* resource = resource_provider_->TryGetResource(resource_id_)) {
    resource->release_fence = std::move(release_fence);
  }
}

bool DisplayResourceProviderGL::ScopedOverlayLockGL::HasReadLockFence() const {
  const ChildResource* resource = resource_provider_->TryGetResource(resource_id_);
  return resource && resource->transferable.read_lock_fences_enabled;
}

DisplayResourceProviderGL::SynchronousFence::SynchronousFence(gpu::gles2::GLES2Interface* gl)
    : gl_(gl) {}

DisplayResourceProviderGL::SynchronousFence::~SynchronousFence() = default;

void DisplayResourceProviderGL::SynchronousFence::Set() { has_synchronized_ = false; }

// Finish blocks until the GL work is done, so the answer is true in either case. The flag limits
// the cost to one finish after a Set, however often the fence is asked.
bool DisplayResourceProviderGL::SynchronousFence::HasPassed() {
  if (!has_synchronized_) {
    has_synchronized_ = true;
    Synchronize();
  }
  return true;
}

void DisplayResourceProviderGL::SynchronousFence::Synchronize() {
  TRACE_EVENT0("loom", "DisplayResourceProvider::SynchronousFence::Synchronize");
  gl_->Finish();
}

}  // namespace loom
