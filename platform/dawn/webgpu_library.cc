/*
 * Turns the WebGPU shared library into a table of typed function pointers. GetProcs runs Load
 * once; Load opens the library and has FindAll fill the table through Find. Callers get the table
 * only if each lookup succeeded, so they need to test just the table's pointer. ToString stands
 * apart, copying the library's string views into owned strings.
 */
#include "platform/dawn/webgpu_library.h"

#include <dlfcn.h>

#include "platform/base/logging.h"
#include "platform/dawn/webgpu_library_file.h"

namespace webgpu_library {
namespace {

// dlsym gives a bare address and the cast takes its type from the field, so a name paired with a
// field of another signature still compiles and goes wrong only when called.
template <typename Proc>
[[nodiscard]] bool Find(void* library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(dlsym(library, name));
  if (!*proc) LOG(ERROR) << "The WebGPU library has no " << name;
  return *proc != nullptr;
}

// The chain stops at the first missing name, so just that one is logged and later fields are left
// unfilled. A field added to Procs needs a lookup here too, or a table without it would pass.
[[nodiscard]] bool FindAll(void* library, Procs* p) {
  return Find(library, "wgpuCreateInstance", &p->create_instance) &&
         Find(library, "wgpuInstanceRelease", &p->instance_release) &&
         Find(library, "wgpuInstanceWaitAny", &p->instance_wait_any) &&
         Find(library, "wgpuInstanceRequestAdapter", &p->instance_request_adapter) &&
         Find(library, "wgpuAdapterGetInfo", &p->adapter_get_info) &&
         Find(library, "wgpuAdapterInfoFreeMembers", &p->adapter_info_free_members) &&
         Find(library, "wgpuAdapterCreateDevice", &p->adapter_create_device) &&
         Find(library, "wgpuAdapterRelease", &p->adapter_release) &&
         Find(library, "wgpuDeviceGetQueue", &p->device_get_queue) &&
         Find(library, "wgpuDeviceCreateTexture", &p->device_create_texture) &&
         Find(library, "wgpuDeviceCreateBuffer", &p->device_create_buffer) &&
         Find(library, "wgpuDeviceCreateCommandEncoder", &p->device_create_command_encoder) &&
         Find(library, "wgpuDeviceRelease", &p->device_release) &&
         Find(library, "wgpuTextureCreateView", &p->texture_create_view) &&
         Find(library, "wgpuTextureDestroy", &p->texture_destroy) &&
         Find(library, "wgpuTextureRelease", &p->texture_release) &&
         Find(library, "wgpuTextureViewRelease", &p->texture_view_release) &&
         Find(library, "wgpuCommandEncoderBeginRenderPass", &p->command_encoder_begin_render_pass) &&
         Find(library, "wgpuCommandEncoderCopyTextureToBuffer",
              &p->command_encoder_copy_texture_to_buffer) &&
         Find(library, "wgpuCommandEncoderFinish", &p->command_encoder_finish) &&
         Find(library, "wgpuCommandEncoderRelease", &p->command_encoder_release) &&
         Find(library, "wgpuRenderPassEncoderEnd", &p->render_pass_encoder_end) &&
         Find(library, "wgpuRenderPassEncoderRelease", &p->render_pass_encoder_release) &&
         Find(library, "wgpuCommandBufferRelease", &p->command_buffer_release) &&
         Find(library, "wgpuQueueSubmit", &p->queue_submit) &&
         Find(library, "wgpuQueueWriteTexture", &p->queue_write_texture) &&
         Find(library, "wgpuQueueRelease", &p->queue_release) &&
         Find(library, "wgpuBufferMapAsync", &p->buffer_map_async) &&
         Find(library, "wgpuBufferGetConstMappedRange", &p->buffer_get_const_mapped_range) &&
         Find(library, "wgpuBufferUnmap", &p->buffer_unmap) &&
         Find(library, "wgpuBufferDestroy", &p->buffer_destroy) &&
         Find(library, "wgpuBufferRelease", &p->buffer_release);
}

const Procs* Load() {
  void* library = OpenPinnedLibrary(FindLibrary());
  if (!library) return nullptr;
  // Static, so the returned pointer stays valid after Load returns; a partly filled table is not
  // handed out.
  static Procs procs;
  // Kept loaded for the process's life: its threads and exit handlers outlive any one device.
  if (!FindAll(library, &procs)) return nullptr;
  return &procs;
}

}  // namespace

// The first call loads while other threads calling meanwhile wait. A null result is kept as well,
// so a library installed later goes unnoticed until the process restarts.
const Procs* GetProcs() {
  static const Procs* const procs = Load();
  return procs;
}

// Null data gives an empty string whatever the length; a length of SIZE_MAX means the text ends at
// its NUL; another length is exact and needs no terminator, so "abc" with length 2 gives "ab".
std::string ToString(StringView view) {
  if (!view.data) return std::string();
  if (view.length == SIZE_MAX) return std::string(view.data);
  return std::string(view.data, view.length);
}

}  // namespace webgpu_library
