/*
 * Opens and closes WebGPU devices through the loaded library's procedure table. CreateDevice and
 * GetAdapterProperties both go through Connect, which makes an instance and waits for its adapter;
 * the first keeps that connection in the device until ReleaseDevice, the second drops it once the
 * properties are read. Library errors travel through ReportLibraryError to ReportUncapturedError
 * and on to the callback stored in the device. A ScopedEGLRestore is declared before connecting or
 * releasing, so the thread's own context comes back after that work, on early returns too.
 */
#include "platform/dawn/webgpu.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/base/logging.h"
#include "platform/dawn/scoped_egl_restore.h"
#include "platform/dawn/webgpu_answer.h"
#include "platform/dawn/webgpu_device.h"

namespace lib = webgpu_library;

namespace dawn {
namespace {

// Accepts a half-made connection, as when Connect got an instance but no adapter. The adapter goes
// before the instance it came from.
void Disconnect(const lib::Procs* procs, const Connection& connection) {
  if (connection.adapter) procs->adapter_release(connection.adapter);
  if (connection.instance) procs->instance_release(connection.instance);
}

// The OpenGL ES adapter on EGL's surfaceless display. The display is named here: left to the
// library, it would take EGL's default display, whose platform the environment chooses.
lib::Adapter RequestAdapter(const lib::Procs* procs, lib::Instance instance) {
  lib::RequestAdapterOptionsGetGLProc gl;
  gl.get_proc = &eglGetProcAddress;
  gl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (gl.display == EGL_NO_DISPLAY) return nullptr;
  lib::RequestAdapterOptions options;
  options.next_in_chain = &gl.chain;
  // On the heap, because after a wait that gave up the callback may still come for it when this
  // function has returned.
  auto answer = std::make_unique<Answer>();
  lib::RequestAdapterCallbackInfo callback;
  callback.callback = [](uint32_t status, lib::Adapter adapter, lib::StringView, void* answer,
                         void*) { Answered(static_cast<Answer*>(answer), status, adapter); };
  callback.userdata1 = answer.get();
  const lib::Future future = procs->instance_request_adapter(instance, &options, callback);
  // On false the callback owns the answer, so release() lets go of it without freeing; freeing it
  // here as well would be a double delete.
  if (!Await(procs, instance, future, answer.get())) {
    (void)answer.release();
    return nullptr;
  }
  return answer->status == lib::kRequestAdapterStatusSuccess ? answer->adapter : nullptr;
}

// An instance whose waits block, and its OpenGL ES adapter; a refusal is logged once.
Connection Connect(const lib::Procs* procs) {
  Connection connection;
  const lib::InstanceDescriptor descriptor;
  connection.instance = procs->create_instance(&descriptor);
  if (connection.instance) connection.adapter = RequestAdapter(procs, connection.instance);
  if (!connection.adapter) {
    // exchange returns the old value, so only the first failure in the process logs, even when
    // threads race.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) LOG(ERROR) << "The WebGPU library offers no adapter";
    Disconnect(procs, connection);
    // Both handles are null here, so callers test only the adapter and have nothing to release.
    return Connection();
  }
  return connection;
}

WGPUErrorType ToLayerErrorType(uint32_t library_type) {
  switch (library_type) {
    case lib::kErrorTypeValidation:
      return WGPUErrorType_Validation;
    case lib::kErrorTypeOutOfMemory:
      return WGPUErrorType_OutOfMemory;
    default:
      return WGPUErrorType_Unknown;
  }
}

// The library's own errors, told to whatever the device's user installed.
void ReportLibraryError(const lib::Device*, uint32_t type, lib::StringView message, void* device,
                        void*) {
  ReportUncapturedError(static_cast<WGPUDevice>(device), ToLayerErrorType(type),
                        lib::ToString(message).c_str());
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

// If the library refuses the info, the fields are empty strings. ToString copies the text, so the
// result outlives the freeing of info's members.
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

WGPUDevice CreateDevice() {
  const lib::Procs* procs = lib::GetProcs();
  if (!procs) return nullptr;
  ScopedEGLRestore restore;
  auto device = std::make_unique<WGPUDeviceImpl>();
  device->procs = procs;
  device->connection = Connect(procs);
  if (!device->connection.adapter) return nullptr;
  lib::DeviceDescriptor descriptor;
  descriptor.uncaptured_error_callback_info.callback = &ReportLibraryError;
  // The library is given this raw address, and release() below hands the same object to the
  // caller, so the object must not move.
  descriptor.uncaptured_error_callback_info.userdata1 = device.get();
  device->device = procs->adapter_create_device(device->connection.adapter, &descriptor);
  if (!device->device) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) LOG(ERROR) << "The WebGPU adapter makes no device";
    Disconnect(procs, device->connection);
    return nullptr;
  }
  device->queue = procs->device_get_queue(device->device);
  return device.release();
}

// Null is ignored. Children go before parents: queue, device, adapter, instance. The object is
// deleted last, since the library was given its address for error callbacks.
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

// Connects afresh on each call. An adapter that refuses its info still yields a value, with empty
// strings.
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

// Two plain stores without a lock, so call it on the sequence that uses the device. `device` must
// not be null, and `userdata` must stay valid while the callback is installed.
void wgpuDeviceSetUncapturedErrorCallback(WGPUDevice device, WGPUErrorCallback callback,
                                          void* userdata) {
  device->uncaptured_error_callback = callback;
  device->uncaptured_error_userdata = userdata;
}
