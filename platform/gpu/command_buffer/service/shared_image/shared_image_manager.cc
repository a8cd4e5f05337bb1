/*
 * Maps mailboxes to backings and wraps a backing in the kind of representation a caller asks for.
 * The Produce methods go through Find, which copies the reference under lock_, and build the
 * representation after the lock is released. SharedImageRepresentationFactory forwards to the
 * manager, adding its own tracker to each call.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

#include <utility>

namespace gpu {

// The two flags are only reported back by their getters; lock_ is taken whatever they say.
SharedImageManager::SharedImageManager(bool thread_safe, bool display_context_on_another_thread)
    : thread_safe_(thread_safe),
      display_context_on_another_thread_(display_context_on_another_thread) {}

SharedImageManager::~SharedImageManager() = default;

bool SharedImageManager::Register(base::scoped_refptr<SharedImageBacking> backing) {
  base::AutoLock hold(lock_);
  // Copied before the move, because the order in which the arguments of one call are evaluated is
  // not fixed.
  const Mailbox mailbox = backing->mailbox();
  // emplace leaves an existing entry alone, so the first image under a name stays and the second
  // gets false.
  return images_.emplace(mailbox, std::move(backing)).second;
}

void SharedImageManager::Unregister(const Mailbox& mailbox) {
  // Declared before the lock, so it is destroyed after the lock is released. If this was the last
  // reference, the pixels are freed without other threads waiting on lock_.
  base::scoped_refptr<SharedImageBacking> gone;
  base::AutoLock hold(lock_);
  auto it = images_.find(mailbox);
  if (it == images_.end()) return;
  gone = std::move(it->second);
  images_.erase(it);
}

bool SharedImageManager::HasImage(const Mailbox& mailbox) const { return Find(mailbox) != nullptr; }

size_t SharedImageManager::num_images() const {
  base::AutoLock hold(lock_);
  return images_.size();
}

std::unique_ptr<SharedImageRepresentationSkia> SharedImageManager::ProduceSkia(
    const Mailbox& mailbox, MemoryTypeTracker* tracker,
    base::scoped_refptr<SharedContextState> context_state) {
  base::scoped_refptr<SharedImageBacking> backing = Find(mailbox);
  // Skia access also needs a context state, so a null one is refused like an unknown mailbox.
  if (!backing || !context_state) return nullptr;
  return std::make_unique<SharedImageRepresentationSkia>(std::move(backing), tracker,
                                                         std::move(context_state));
}

std::unique_ptr<SharedImageRepresentationRaster> SharedImageManager::ProduceRaster(
    const Mailbox& mailbox, MemoryTypeTracker* tracker) {
  base::scoped_refptr<SharedImageBacking> backing = Find(mailbox);
  if (!backing) return nullptr;
  return std::make_unique<SharedImageRepresentationRaster>(std::move(backing), tracker);
}

std::unique_ptr<SharedImageRepresentationOverlay> SharedImageManager::ProduceOverlay(
    const Mailbox& mailbox, MemoryTypeTracker* tracker) {
  base::scoped_refptr<SharedImageBacking> backing = Find(mailbox);
  if (!backing) return nullptr;
  return std::make_unique<SharedImageRepresentationOverlay>(std::move(backing), tracker);
}

std::unique_ptr<SharedImageRepresentationGLTexture> SharedImageManager::ProduceGLTexture(
    const Mailbox& mailbox, MemoryTypeTracker* tracker) {
  base::scoped_refptr<SharedImageBacking> backing = Find(mailbox);
  if (!backing) return nullptr;
  return std::make_unique<SharedImageRepresentationGLTexture>(std::move(backing), tracker);
}

base::scoped_refptr<SharedImageBacking> SharedImageManager::Find(const Mailbox& mailbox) const {
  base::AutoLock hold(lock_);
  auto it = images_.find(mailbox);
  // The returned reference keeps the backing alive even if another thread unregisters the mailbox
  // right after the lock is released.
  return it == images_.end() ? nullptr : it->second;
}

SharedImageRepresentationFactory::SharedImageRepresentationFactory(SharedImageManager* manager,
                                                                   MemoryTracker* tracker)
    : manager_(manager), tracker_(tracker) {}

SharedImageRepresentationFactory::~SharedImageRepresentationFactory() = default;

std::unique_ptr<SharedImageRepresentationSkia> SharedImageRepresentationFactory::ProduceSkia(
    const Mailbox& mailbox, base::scoped_refptr<SharedContextState> context_state) {
  return manager_->ProduceSkia(mailbox, &tracker_, std::move(context_state));
}

std::unique_ptr<SharedImageRepresentationRaster> SharedImageRepresentationFactory::ProduceRaster(
    const Mailbox& mailbox) {
  return manager_->ProduceRaster(mailbox, &tracker_);
}

std::unique_ptr<SharedImageRepresentationOverlay> SharedImageRepresentationFactory::ProduceOverlay(
    const Mailbox& mailbox) {
  return manager_->ProduceOverlay(mailbox, &tracker_);
}

std::unique_ptr<SharedImageRepresentationGLTexture>
SharedImageRepresentationFactory::ProduceGLTexture(const Mailbox& mailbox) {
  return manager_->ProduceGLTexture(mailbox, &tracker_);
}

}  // namespace gpu
