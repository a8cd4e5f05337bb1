#include "platform/dawn/webgpu.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/base/logging.h"
#include "platform/base/time/time.h"
#include "platform/dawn/scoped_egl_restore.h"
#include "platform/dawn/webgpu_device.h"

namespace lib = webgpu_library;

namespace dawn {
namespace {

void Disconnect(const lib::Procs* procs, const Connection& connection) {
  if (connection.adapter) procs->adapter_release(connection.adapter);
  if (connection.instance) procs->instance_release(connection.instance);
}

// An instance and its OpenGL ES adapter; a refusal is logged once.
Connection Connect(const lib::Procs* procs) {
  Connection connection;
  connection.instance = procs->create_instance(nullptr);
  if (connection.instance) {
    struct Answer {
      bool done = false;
      lib::Adapter adapter = nullptr;
    } answer;
    const lib::RequestAdapterOptions options;
    lib::RequestAdapterCallbackInfo callback;
    callback.callback = [](uint32_t status, lib::Adapter adapter, lib::StringView, void* userdata,
                           void*) {
      auto* answer = static_cast<Answer*>(userdata);
      answer->done = true;
      if (status == lib::kRequestAdapterStatusSuccess) answer->adapter = adapter;
    };
    callback.userdata1 = &answer;
    procs->instance_request_adapter(connection.instance, &options, callback);
    // The instance stays: its release would answer the request into this frame, gone by then.
    if (!WaitFor(procs, connection.instance, &answer.done)) return Connection();
    connection.adapter = answer.adapter;
  }
  if (!connection.adapter) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) LOG(ERROR) << "The WebGPU library offers no adapter";
    Disconnect(procs, connection);
    return Connection();
  }
  return connection;
}

std::string AdapterTypeName(uint32_t type) {
  switch (type) {
    case lib::kAdapterTypeDiscreteGPU:
      return "Discrete GPU";
    case lib::kAdapterTypeIntegratedGPU:
      return "Integrated GPU";
    case lib::kAdapterTypeCPU:
      return "CPU";
    default:
      return "Unknown";
  }
}

AdapterProperties ReadAdapterProperties(const lib::Procs* procs, lib::Adapter adapter) {
  lib::AdapterInfo info;
  if (procs->adapter_get_info(adapter, &info) != lib::kStatusSuccess) return {};
  AdapterProperties properties{
      .name = lib::ToString(info.device),
      .driver_description = lib::ToString(info.description),
      .adapter_type = AdapterTypeName(info.adapter_type),
      .backend_type = info.backend_type == lib::kBackendTypeOpenGLES ? "OpenGLES" : "Unknown"};
  procs->adapter_info_free_members(info);
  return properties;
}

}  // namespace

bool WaitFor(const lib::Procs* procs, lib::Instance instance, const bool* done) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + kLibraryAnswerLimit;
  while (!*done) {
    procs->instance_process_events(instance);
    if (*done) break;
    if (base::TimeTicks::Now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

WGPUDevice CreateDevice() {
  const lib::Procs* procs = lib::GetProcs();
  if (!procs) return nullptr;
  ScopedEGLRestore restore;
  auto device = std::make_unique<WGPUDeviceImpl>();
  device->procs = procs;
  device->connection = Connect(procs);
  if (!device->connection.adapter) return nullptr;
  device->device = procs->adapter_create_device(device->connection.adapter, nullptr);
  if (!device->device) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) LOG(ERROR) << "The WebGPU adapter makes no device";
    Disconnect(procs, device->connection);
    return nullptr;
  }
  device->queue = procs->device_get_queue(device->device);
  return device.release();
}

void ReleaseDevice(WGPUDevice device) {
  if (!device) return;
  ScopedEGLRestore restore;
  const lib::Procs* procs = device->procs;
  procs->queue_release(device->queue);
  procs->device_release(device->device);
  Disconnect(procs, device->connection);
  delete device;
}

void ReportUncapturedError(WGPUDevice device, WGPUErrorType type, const char* message) {
  if (device->uncaptured_error_callback)
    device->uncaptured_error_callback(type, message, device->uncaptured_error_userdata);
}

std::optional<AdapterProperties> GetAdapterProperties() {
  const lib::Procs* procs = lib::GetProcs();
  if (!procs) return std::nullopt;
  ScopedEGLRestore restore;
  const Connection connection = Connect(procs);
  if (!connection.adapter) return std::nullopt;
  AdapterProperties properties = ReadAdapterProperties(procs, connection.adapter);
  Disconnect(procs, connection);
  return properties;
}

}  // namespace dawn

void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device, WGPUErrorCallback callback,
                                          void* userdata) {
  device->uncaptured_error_callback = callback;
  device->uncaptured_error_userdata = userdata;
}
