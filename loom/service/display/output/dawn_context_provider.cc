/*
 * Pairs a newly created Dawn device with a callback that supplies the Skia context. The provider
 * owns the device and releases it when destroyed.
 */
#include "loom/service/display/output/dawn_context_provider.h"

#include <utility>

namespace loom {
namespace {

class InProcessDawnContextProvider : public DawnContextProvider {
 public:
  InProcessDawnContextProvider(WGPUDevice device, GrContextSource gr_context_source)
      : device_(device), gr_context_source_(std::move(gr_context_source)) {}
  InProcessDawnContextProvider(const InProcessDawnContextProvider&) = delete;
  InProcessDawnContextProvider& operator=(const InProcessDawnContextProvider&) = delete;
  ~InProcessDawnContextProvider() override { dawn::ReleaseDevice(device_); }

  WGPUDevice GetDevice() override { return device_; }
  // Asks the source on every call instead of keeping the pointer, so the source must stay callable
  // as long as the provider lives.
  GrDirectContext* GetGrContext() override { return gr_context_source_.Run(); }

 private:
  const WGPUDevice device_;
  const GrContextSource gr_context_source_;
};

}  // namespace

// static
std::unique_ptr<DawnContextProvider> DawnContextProvider::Create(
    GrContextSource gr_context_source) {
  WGPUDevice device = dawn::CreateDevice();
  // Stopping here means the destructor has a real device to release.
  if (!device) return nullptr;
  return std::make_unique<InProcessDawnContextProvider>(device, std::move(gr_context_source));
}

}  // namespace loom
