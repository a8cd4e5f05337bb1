/*
 * Lets a test run a real GpuChannelManager and read back what it told its delegate. Each
 * notification is turned into a line of text and appended to one list under a mutex, and events()
 * returns that list so far. TestGpuChannelManager owns the manager together with the objects it
 * points to, so a test needs only a thread with a task runner.
 */
#ifndef TESTING_GPU_FAKE_GPU_CHANNEL_MANAGER_DELEGATE_H_
#define TESTING_GPU_FAKE_GPU_CHANNEL_MANAGER_DELEGATE_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/gpu/ipc/service/gpu_channel_manager_delegate.h"

namespace gpu {

// Records what the channel manager tells its delegate, as "Name(arguments)" lines, from any
// thread.
class FakeGpuChannelManagerDelegate : public GpuChannelManagerDelegate {
 public:
  // Returns a copy made under the lock, so a test can walk it while other threads go on recording.
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }
  // Changes only what IsExiting() answers; no event is recorded. The flag is atomic because it is
  // read and written without the mutex.
  void set_exiting(bool exiting) { exiting_ = exiting; }

  void RegisterDisplayContext(DisplayContext*) override { Record("RegisterDisplayContext"); }
  void UnregisterDisplayContext(DisplayContext*) override { Record("UnregisterDisplayContext"); }
  void LoseAllContexts() override { Record("LoseAllContexts"); }
  void DidCreateContextSuccessfully() override { Record("DidCreateContextSuccessfully"); }
  void DidCreateOffscreenContext(const GURL& url) override {
    Record("DidCreateOffscreenContext(" + url.text() + ")");
  }
  void DidDestroyChannel(int client_id) override {
    Record("DidDestroyChannel(" + std::to_string(client_id) + ")");
  }
  void DidDestroyAllChannels() override { Record("DidDestroyAllChannels"); }
  void DidDestroyOffscreenContext(const GURL& url) override {
    Record("DidDestroyOffscreenContext(" + url.text() + ")");
  }
  // Flags and enums are written as numbers and the URL is left out: an offscreen loss with a
  // reason of value 2 gives "DidLoseContext(1,2)".
  void DidLoseContext(bool offscreen, error::ContextLostReason reason, const GURL& url) override {
    Record("DidLoseContext(" + std::to_string(offscreen) + "," + std::to_string(reason) + ")");
  }
  // Keeps the client and the key but not the shader itself: client 3 with key "k" gives
  // "StoreShaderToDisk(3,k)".
  void StoreShaderToDisk(int client_id, const std::string& key, const std::string&) override {
    Record("StoreShaderToDisk(" + std::to_string(client_id) + "," + key + ")");
  }
  // Only recorded: the process goes on, so a test can lose a context and still check what
  // followed.
  void MaybeExitOnContextLost() override { Record("MaybeExitOnContextLost"); }
  bool IsExiting() const override { return exiting_; }
  // Null here, although TestGpuChannelManager has a scheduler: the manager is handed that one
  // through its constructor.
  Scheduler* GetGpuScheduler() override { return nullptr; }
  void DidUpdateOverlayInfo(const OverlayInfo&) override { Record("DidUpdateOverlayInfo"); }
  void DidUpdateHDRStatus(bool enabled) override {
    Record("DidUpdateHDRStatus(" + std::to_string(enabled) + ")");
  }
  void SendCreatedChildWindow(SurfaceHandle, SurfaceHandle) override {
    Record("SendCreatedChildWindow");
  }

 private:
  // The line is built by the caller before the lock is taken, so the lock covers only the append,
  // and the order of events_ is the order in which threads got the lock.
  void Record(std::string event) {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(std::move(event));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::atomic<bool> exiting_{false};
};

// A channel manager over its own managers and a recording delegate, made on the current thread,
// which is its GPU main thread (and, unless given, its IO thread).
struct TestGpuChannelManager {
  // Reads the calling thread's task runner, so that must be in place first. The pointers passed on
  // are to members declared before manager, which are therefore already constructed.
  explicit TestGpuChannelManager(
      const GpuPreferences& preferences = GpuPreferences(),
      base::scoped_refptr<base::SingleThreadTaskRunner> io_runner = nullptr)
      : manager(preferences, &delegate, nullptr, base::ThreadTaskRunnerHandle::Get(),
                io_runner ? io_runner : base::ThreadTaskRunnerHandle::Get(), &scheduler,
                &sync_point_manager, &shared_image_manager, nullptr, GpuFeatureInfo(),
                GpuProcessActivityFlags(), nullptr) {}

  // The order of these members matters. The manager is given pointers to the four above it, so it
  // comes last: constructed after them and destroyed before them. The scheduler likewise follows
  // the sync point manager it is built on.
  FakeGpuChannelManagerDelegate delegate;
  SyncPointManager sync_point_manager;
  SharedImageManager shared_image_manager;
  // Built with default preferences; those given to the constructor go to the manager alone.
  Scheduler scheduler{&sync_point_manager, GpuPreferences()};
  GpuChannelManager manager;
};

}  // namespace gpu

#endif  // TESTING_GPU_FAKE_GPU_CHANNEL_MANAGER_DELEGATE_H_
