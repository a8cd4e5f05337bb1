#ifndef TESTING_PRIVILEGED_COUNTING_GPU_HOST_H_
#define TESTING_PRIVILEGED_COUNTING_GPU_HOST_H_

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace loom {

// The browser's GPU host, on a thread of its own: counts the requests to give up GPU
// compositing and the reports of changed GPU information, takes the keys of stored shaders as
// markers and ignores every other message.
class CountingGpuHost : public wire::GpuHost {
 public:
  CountingGpuHost() { CHECK(thread_.Start()); }
  CountingGpuHost(const CountingGpuHost&) = delete;
  CountingGpuHost& operator=(const CountingGpuHost&) = delete;
  ~CountingGpuHost() override {
    RunOnThread([this] { receiver_.reset(); });
  }

  // The service's end of a new pipe to this host.
  weft::PendingRemote<wire::GpuHost> BindNewPipe() {
    weft::PendingRemote<wire::GpuHost> remote;
    weft::PendingReceiver<wire::GpuHost> pending = remote.InitWithNewPipeAndPassReceiver();
    RunOnThread([this, &pending] {
      receiver_ = std::make_unique<weft::Receiver<wire::GpuHost>>(this, std::move(pending));
    });
    return remote;
  }

  // How many requests to give up GPU compositing arrived before the shader stored under the
  // key `marker`, which the caller has the service send after what it wants counted: the pipe
  // keeps their order.
  int DisablesBefore(const std::string& marker) { return CountsBefore(marker).disables; }
  // The same for the reports of changed GPU information.
  int GpuInfoChangesBefore(const std::string& marker) {
    return CountsBefore(marker).gpu_info_changes;
  }

  // wire::GpuHost:
  void DidCompleteInitialization(gpu::GPUInfo, gpu::GpuFeatureInfo, std::optional<gpu::GPUInfo>,
                                 std::optional<gpu::GpuFeatureInfo>, gfx::GpuExtraInfo) override {}
  void DidFailInitialization() override {}
  void DidCreateContextSuccessfully() override {}
  void DidCreateOffscreenContext(GURL) override {}
  void DidDestroyOffscreenContext(GURL) override {}
  void DidDestroyChannel(int32_t) override {}
  void DidDestroyAllChannels() override {}
  void DidLoseContext(bool, gpu::error::ContextLostReason, GURL) override {}
  void DidChangeGPUInfo(gpu::GPUInfo) override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++counts_.gpu_info_changes;
  }
  void DidUpdateOverlayInfo(gpu::OverlayInfo) override {}
  void DidUpdateHDRStatus(bool) override {}
  void DisableGpuCompositing() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++counts_.disables;
  }
  void SendCreatedChildWindow(gpu::SurfaceHandle, gpu::SurfaceHandle) override {}
  void StoreShaderToDisk(int32_t, std::string key, wire::ByteString) override {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      counts_at_marker_[key] = counts_;
    }
    arrived_.notify_all();
  }
  void RecordLogMessage(int32_t, std::string, std::string) override {}

 private:
  struct Counts {
    int disables = 0;
    int gpu_info_changes = 0;
  };

  Counts CountsBefore(const std::string& marker) {
    std::unique_lock<std::mutex> hold(mutex_);
    CHECK(arrived_.wait_for(hold,
                            std::chrono::microseconds(base::test::kThreadTimeout.InMicroseconds()),
                            [&] { return counts_at_marker_.contains(marker); }))
        << "the GPU host never heard the marker " << marker;
    return counts_at_marker_[marker];
  }

  template <typename Task>
  void RunOnThread(Task task) {
    CHECK(base::test::RunOn(thread_.task_runner().get(),
                            base::BindOnce([](Task* task) { (*task)(); }, &task)))
        << "the GPU host's thread did not run a task";
  }

  base::Thread thread_{"GpuHost"};
  std::unique_ptr<weft::Receiver<wire::GpuHost>> receiver_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Counts counts_;
  std::map<std::string, Counts> counts_at_marker_;
};

}  // namespace loom

#endif  // TESTING_PRIVILEGED_COUNTING_GPU_HOST_H_
