#ifndef PLATFORM_SKIA_GR_BACKEND_SEMAPHORE_H_
#define PLATFORM_SKIA_GR_BACKEND_SEMAPHORE_H_

#include <atomic>

#include "platform/skia/sk_ref_cnt.h"
#include "platform/vulkan/vulkan_types.h"

class GrDirectContext;

// A binary semaphore of the simulated GPU. The simulated GPU runs each context's work in order
// at flush time, so a semaphore is signalled when the flush that lists it has drawn, and a wait
// is satisfied only by a signal given before it, which the wait consumes. Contexts on other
// threads may share one.
class GrSimulatedSemaphore : public SkRefCnt {
 public:
  bool signalled() const { return signalled_.load(std::memory_order_acquire); }

 private:
  friend class GrDirectContext;

  void Signal() { signalled_.store(true, std::memory_order_release); }
  void Unsignal() { signalled_.store(false, std::memory_order_release); }

  std::atomic<bool> signalled_{false};
};

// A GPU semaphore a flush signals or a draw waits on; uninitialised until one of the init calls.
// A flush given an uninitialised one makes a simulated semaphore in its place.
//
// A Vulkan semaphore belongs to the Vulkan work that carries the simulated GPU's pixels onto a
// device (the Vulkan output device's copy into its swap-chain image waits for and signals it),
// so the simulated context passes it through: listing it neither blocks a flush nor fails a wait.
class GrBackendSemaphore {
 public:
  void initVulkan(VkSemaphore semaphore) {
    simulated_.reset();
    vk_semaphore_ = semaphore;
  }
  void initSimulated(sk_sp<GrSimulatedSemaphore> semaphore) {
    vk_semaphore_ = nullptr;
    simulated_ = std::move(semaphore);
  }

  bool isInitialized() const { return vk_semaphore_ || simulated_; }
  // Null unless the semaphore is a Vulkan one.
  VkSemaphore vkSemaphore() const { return vk_semaphore_; }
  // Null unless the semaphore is a simulated one.
  GrSimulatedSemaphore* simulatedSemaphore() const { return simulated_.get(); }

 private:
  VkSemaphore vk_semaphore_ = nullptr;
  sk_sp<GrSimulatedSemaphore> simulated_;
};

#endif  // PLATFORM_SKIA_GR_BACKEND_SEMAPHORE_H_
