#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_DELETER_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_DELETER_H_

#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace loom {

class ContextProvider;

// Makes the release callbacks of texture copy results. Whichever thread runs one, the shared
// image is destroyed on the impl thread through the context that made it; images still held
// when the deleter goes are destroyed then. Lives on the impl thread.
class TextureDeleter {
 public:
  using ReleaseCallback = base::OnceCallback<void(const gpu::SyncToken&, bool is_lost)>;

  // Without `impl_task_runner` the callbacks must be run on the impl thread.
  explicit TextureDeleter(base::scoped_refptr<base::SingleThreadTaskRunner> impl_task_runner);
  TextureDeleter(const TextureDeleter&) = delete;
  TextureDeleter& operator=(const TextureDeleter&) = delete;
  ~TextureDeleter();

  [[nodiscard]] ReleaseCallback GetReleaseCallback(
      base::scoped_refptr<ContextProvider> context_provider, const gpu::Mailbox& mailbox);

 private:
  void RunDeleteTextureOnImplThread(ReleaseCallback* impl_callback,
                                    const gpu::SyncToken& sync_token, bool is_lost);

  base::scoped_refptr<base::SingleThreadTaskRunner> impl_task_runner_;
  std::vector<std::unique_ptr<ReleaseCallback>> impl_callbacks_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<TextureDeleter> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_DELETER_H_
