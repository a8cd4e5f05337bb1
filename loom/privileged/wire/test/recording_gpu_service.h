/*
 * Turns calls on the GPU service interface into lines of text that a test can compare with
 * expected strings. Each override passes its name and a printable form of its arguments to
 * `Record`, which joins them with spaces and appends the result to `calls`. Methods with a
 * callback then run it before they return, so a caller gets its reply without a GPU or a second
 * thread. Arguments without a useful text form are reduced first: handles to their validity, enums
 * to their number, structs to chosen fields.
 */
#ifndef LOOM_PRIVILEGED_WIRE_TEST_RECORDING_GPU_SERVICE_H_
#define LOOM_PRIVILEGED_WIRE_TEST_RECORDING_GPU_SERVICE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "loom/privileged/wire/gpu_service.weft.h"

namespace loom::wire_test {

// Names every GPU service call it gets, with its arguments, and answers at once with default
// values.
class RecordingGpuService : public wire::GpuService {
 public:
  // In order of arrival. Nothing here empties it, so a test that reuses the object clears it
  // between deliveries, as `WireRoundTripTest::DeliverToRecording` does.
  std::vector<std::string> calls;

  // Overriding one overload hides the base class's others of the same name; the using-declaration
  // after the body keeps them callable on this type.
  void EstablishGpuChannel(int32_t client_id, uint64_t client_tag, bool flag_1, bool flag_2,
                           EstablishGpuChannelCallback callback) override {
    // Client 1 with tag 2 and flags true and false gives "EstablishGpuChannel 1 2 true false".
    Record("EstablishGpuChannel", client_id, client_tag, flag_1, flag_2);
    // Runs after the call is recorded, so a callback that looks at `calls` already finds this
    // entry. Running it uses the callback up.
    std::move(callback).Run(weft::ScopedMessagePipeHandle(), gpu::GPUInfo(),
                            gpu::GpuFeatureInfo());
  }
  using wire::GpuService::EstablishGpuChannel;
  void SetChannelClientPid(int32_t client_id, wire::ProcessId pid) override {
    Record("SetChannelClientPid", client_id, pid.pid);
  }
  void CloseChannel(int32_t client_id) override { Record("CloseChannel", client_id); }
  void RegisterDCOMPSurfaceHandle(weft::PlatformHandle handle,
                                  RegisterDCOMPSurfaceHandleCallback callback) override {
    // The validity goes into the text and not the handle's number, which an expected string could
    // not know beforehand.
    Record("RegisterDCOMPSurfaceHandle", handle.is_valid());
    std::move(callback).Run(std::nullopt);
  }
  void UnregisterDCOMPSurfaceHandle(base::UnguessableToken token) override {
    // Negated so that "true" means a token arrived, in line with the handle checks.
    Record("UnregisterDCOMPSurfaceHandle", !token.is_empty());
  }
  void CreateVideoEncodeAcceleratorProvider(weft::ScopedMessagePipeHandle receiver) override {
    Record("CreateVideoEncodeAcceleratorProvider", receiver.is_valid());
  }
  void CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId id, gfx::Size size, gfx::BufferFormat format,
                             gfx::BufferUsage usage, int32_t client_id,
                             gpu::SurfaceHandle surface_handle,
                             CreateGpuMemoryBufferCallback callback) override {
    Record("CreateGpuMemoryBuffer", id.id, size.width(), size.height(),
           static_cast<int>(format), static_cast<int>(usage), client_id, surface_handle);
    std::move(callback).Run(gfx::GpuMemoryBufferHandle());
  }
  using wire::GpuService::CreateGpuMemoryBuffer;
  void DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int32_t client_id,
                              gpu::SyncToken sync_token) override {
    // Of the sync token just the release count is kept; a difference in its other parts does not
    // show in `calls`.
    Record("DestroyGpuMemoryBuffer", id.id, client_id, sync_token.release_count());
  }
  void CopyGpuMemoryBuffer(gfx::GpuMemoryBufferHandle buffer_handle,
                           base::UnsafeSharedMemoryRegion shared_memory,
                           CopyGpuMemoryBufferCallback callback) override {
    Record("CopyGpuMemoryBuffer", buffer_handle.id.id, shared_memory.IsValid());
    std::move(callback).Run(false);
  }
  void GetVideoMemoryUsageStats(GetVideoMemoryUsageStatsCallback callback) override {
    Record("GetVideoMemoryUsageStats");
    std::move(callback).Run(wire::VideoMemoryUsageStats());
  }
  void StartPeakMemoryMonitor(uint32_t id) override { Record("StartPeakMemoryMonitor", id); }
  void GetPeakMemoryUsage(uint32_t id, GetPeakMemoryUsageCallback callback) override {
    Record("GetPeakMemoryUsage", id);
    std::move(callback).Run(0, {});
  }
  void RequestHDRStatus(RequestHDRStatusCallback callback) override {
    Record("RequestHDRStatus");
    std::move(callback).Run(false);
  }
  void LoadedShader(int32_t client_id, std::string key, wire::ByteString data) override {
    // Built from iterators, so zero bytes inside the data are kept. Neither string is quoted: a
    // space within the key looks the same as the space between arguments.
    Record("LoadedShader", client_id, key, std::string(data.data.begin(), data.data.end()));
  }
  void WakeUpGpu() override { Record("WakeUpGpu"); }
  void GpuSwitched(wire::GpuPreference preference) override {
    Record("GpuSwitched", static_cast<int>(preference));
  }
  void DisplayAdded() override { Record("DisplayAdded"); }
  void DisplayRemoved() override { Record("DisplayRemoved"); }
  void DisplayMetricsChanged() override { Record("DisplayMetricsChanged"); }
  void DestroyAllChannels() override { Record("DestroyAllChannels"); }
  void OnBackgroundCleanup() override { Record("OnBackgroundCleanup"); }
  void OnBackgrounded() override { Record("OnBackgrounded"); }
  void OnForegrounded() override { Record("OnForegrounded"); }
  void OnMemoryPressure(wire::MemoryPressureLevel level) override {
    Record("OnMemoryPressure", static_cast<int>(level));
  }
  void GetDawnInfo(GetDawnInfoCallback callback) override {
    Record("GetDawnInfo");
    std::move(callback).Run({});
  }
  // This and the next two calls are merely noted; the test process goes on running.
  void Crash() override { Record("Crash"); }
  void Hang() override { Record("Hang"); }
  void ThrowJavaException() override { Record("ThrowJavaException"); }

 private:
  // For a string or a bool both this set's plain overloads and the template match equally well,
  // and the language then prefers the plain function. Without the bool overload, true would be
  // recorded as "1".
  static std::string Text(const std::string& value) { return value; }
  static std::string Text(bool value) { return value ? "true" : "false"; }
  template <typename T>
  static std::string Text(T value) {
    return std::to_string(value);
  }
  // The fold adds a space and the text of each argument from left to right: `CloseChannel(7)`
  // gives "CloseChannel 7". With no arguments it does nothing and the bare name is stored.
  template <typename... Args>
  void Record(const char* name, Args... args) {
    std::string call = name;
    ((call += " " + Text(args)), ...);
    calls.push_back(std::move(call));
  }
};

}  // namespace loom::wire_test

#endif  // LOOM_PRIVILEGED_WIRE_TEST_RECORDING_GPU_SERVICE_H_
