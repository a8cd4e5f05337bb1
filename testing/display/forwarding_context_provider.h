/*
 * Wraps an existing context provider so that a second one can share its context yet report
 * different capabilities or shared images. Other calls pass straight through to the wrapped
 * provider, so its lock, observers and GL interface are the same ones, and changes to the copied
 * capabilities are not written back to it.
 */
#ifndef TESTING_DISPLAY_FORWARDING_CONTEXT_PROVIDER_H_
#define TESTING_DISPLAY_FORWARDING_CONTEXT_PROVIDER_H_

#include "platform/frame/context/context_provider.h"
#include "platform/gpu/capabilities.h"

namespace loom {

// The display's context as another provider: everything goes to it but the capabilities, a copy
// a test may change, and the shared image interface, which a test may replace.
class ForwardingContextProvider : public ContextProvider {
 public:
  // The display must not be null, as its capabilities are copied here; later changes to them do
  // not show through. Both pointers are borrowed and must outlive this object.
  ForwardingContextProvider(ContextProvider* display, gpu::SharedImageInterface* images = nullptr)
      : display_(display), images_(images), capabilities_(display->ContextCapabilities()) {}

  gpu::Capabilities& capabilities() { return capabilities_; }

  gpu::ContextResult BindToCurrentThread() override { return display_->BindToCurrentThread(); }
  void AddObserver(ContextLostObserver* observer) override { display_->AddObserver(observer); }
  void RemoveObserver(ContextLostObserver* observer) override {
    display_->RemoveObserver(observer);
  }
  base::Lock* GetLock() override { return display_->GetLock(); }
  ContextCacheController* CacheController() override { return display_->CacheController(); }
  gpu::ContextSupport* ContextSupport() override { return display_->ContextSupport(); }
  GrDirectContext* GrContext() override { return display_->GrContext(); }
  gpu::SharedImageInterface* SharedImageInterface() override {
    // Without a replacement, the display is asked on each call, so an interface it gains later is
    // still found.
    return images_ ? images_ : display_->SharedImageInterface();
  }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override {
    return display_->GetGpuFeatureInfo();
  }
  gpu::gles2::GLES2Interface* ContextGL() override { return display_->ContextGL(); }

 private:
  // Private because the object is reference counted and is destroyed by its last reference.
  ~ForwardingContextProvider() override = default;

  ContextProvider* const display_;
  gpu::SharedImageInterface* const images_;
  gpu::Capabilities capabilities_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FORWARDING_CONTEXT_PROVIDER_H_
