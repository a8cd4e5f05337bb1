/*
 * Ties the life of shared images to callbacks that may be run on another thread. The callback that
 * really destroys an image stays in a list here; the caller gets a wrapper holding a weak pointer
 * to the deleter and the address of the stored callback, which serves as its key. Running the
 * wrapper finds, runs and removes the stored one, and the destructor runs those left over.
 */
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/frame/context/context_provider.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"

namespace loom {
namespace {

void DeleteSharedImage(base::scoped_refptr<ContextProvider> context_provider,
                       const gpu::Mailbox& mailbox, const gpu::SyncToken& sync_token,
                       bool is_lost) {
  if (gpu::SharedImageInterface* shared_images = context_provider->SharedImageInterface()) {
    shared_images->DestroySharedImage(sync_token, mailbox);
  }
}

}  // namespace

TextureDeleter::TextureDeleter(base::scoped_refptr<base::SingleThreadTaskRunner> impl_task_runner)
    : impl_task_runner_(std::move(impl_task_runner)) {}

// No consumer has supplied a token for these images, so they go with an empty one and are marked
// lost.
TextureDeleter::~TextureDeleter() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (std::unique_ptr<ReleaseCallback>& callback : impl_callbacks_) {
    std::move(*callback).Run(gpu::SyncToken(), true);
  }
  weak_factory_.InvalidateWeakPtrs();
}

TextureDeleter::ReleaseCallback TextureDeleter::GetReleaseCallback(
    base::scoped_refptr<ContextProvider> context_provider, const gpu::Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Held by pointer so that the address given to the wrapper stays the same when the vector grows
  // or erases other entries.
  impl_callbacks_.push_back(std::make_unique<ReleaseCallback>(
      base::BindOnce(&DeleteSharedImage, std::move(context_provider), mailbox)));
  ReleaseCallback run_callback =
      base::BindOnce(&TextureDeleter::RunDeleteTextureOnImplThread, weak_factory_.GetWeakPtr(),
                     impl_callbacks_.back().get());
  if (!impl_task_runner_) return run_callback;
  return base::BindPostTask(impl_task_runner_, std::move(run_callback), FROM_HERE);
}

void TextureDeleter::RunDeleteTextureOnImplThread(ReleaseCallback* impl_callback,
                                                  const gpu::SyncToken& sync_token,
                                                  bool is_lost) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = std::find_if(impl_callbacks_.begin(), impl_callbacks_.end(),
                         [impl_callback](const std::unique_ptr<ReleaseCallback>& callback) {
                           return callback.get() == impl_callback;
                         });
  if (it == impl_callbacks_.end()) return;
  // Run before the erase, which frees the callback.
  std::move(**it).Run(sync_token, is_lost);
  impl_callbacks_.erase(it);
}

}  // namespace loom
