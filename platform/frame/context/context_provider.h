#ifndef PLATFORM_FRAME_CONTEXT_CONTEXT_PROVIDER_H_
#define PLATFORM_FRAME_CONTEXT_CONTEXT_PROVIDER_H_

#include "platform/base/memory/ref_counted.h"
#include "platform/frame/context/context_lost_observer.h"
#include "platform/gpu/capabilities.h"
#include "platform/gpu/context_result.h"
#include "platform/gpu/gpu_feature_info.h"

class GrDirectContext;

namespace base {
class Lock;
}  // namespace base

namespace gpu {
class ContextSupport;
class SharedImageInterface;
namespace gles2 {
class GLES2Interface;
}  // namespace gles2
}  // namespace gpu

namespace loom {

class ContextCacheController;

// A GPU context reached through its GLES2 command interface. Shared by scoped_refptr; the
// count is atomic so references may be held from any thread.
class ContextProvider : public base::RefCountedThreadSafe<ContextProvider> {
 public:
  ContextProvider(const ContextProvider&) = delete;
  ContextProvider& operator=(const ContextProvider&) = delete;

  // Whether the context can be used on the calling thread; its failure when it cannot.
  virtual gpu::ContextResult BindToCurrentThread() = 0;
  // Told of the context's loss, in the order added; adding an observer twice has no effect.
  virtual void AddObserver(ContextLostObserver* observer) = 0;
  virtual void RemoveObserver(ContextLostObserver* observer) = 0;
  // Held around every use when the context is used from several threads; null when it is
  // used on one thread only.
  virtual base::Lock* GetLock() = 0;
  // Frees the context's caches while its clients are hidden or idle; null when it has none.
  virtual ContextCacheController* CacheController() = 0;
  // The context's support beside its command stream (signals, Skia hand-off); null when it
  // has none.
  virtual gpu::ContextSupport* ContextSupport() = 0;
  // A Skia context drawing through this context, made on first use; null when Skia cannot
  // make one.
  virtual GrDirectContext* GrContext() = 0;
  // Where the context's users make shared images; null when it has none.
  virtual gpu::SharedImageInterface* SharedImageInterface() = 0;
  // What the context can do; fixed once the context is bound.
  virtual const gpu::Capabilities& ContextCapabilities() const = 0;
  // The driver workarounds and feature status the context was made with.
  virtual const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const = 0;
  // The context's command stream; owned by the provider.
  virtual gpu::gles2::GLES2Interface* ContextGL() = 0;

 protected:
  friend class base::RefCountedThreadSafe<ContextProvider>;

  ContextProvider() = default;
  virtual ~ContextProvider() = default;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_CONTEXT_CONTEXT_PROVIDER_H_
