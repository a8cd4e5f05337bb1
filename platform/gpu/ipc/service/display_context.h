#ifndef PLATFORM_GPU_IPC_SERVICE_DISPLAY_CONTEXT_H_
#define PLATFORM_GPU_IPC_SERVICE_DISPLAY_CONTEXT_H_

namespace gpu {

// A display's GPU context, registered with the GPU service so that the service can lose every
// display's context at once.
class DisplayContext {
 public:
  virtual ~DisplayContext() = default;

  // The context is lost: the display must stop drawing with it and make a new one.
  virtual void MarkContextLost() = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_DISPLAY_CONTEXT_H_
