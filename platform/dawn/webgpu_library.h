#ifndef PLATFORM_DAWN_WEBGPU_LIBRARY_H_
#define PLATFORM_DAWN_WEBGPU_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The part of the WebGPU C API that this layer calls, as the library it loads at run time
// (bun-webgpu-linux-x64 0.1.7, libwebgpu_wrapper.so) lays it out. That library ships no header,
// and its values differ from other releases': every value and layout here is pinned to that
// version, and the round trips in webgpu_library_unittest.cc only pass when they are right.
namespace webgpu_library {

// The sha512 of the file these layouts are pinned to: any other is refused as if it were missing.
inline constexpr char kLibrarySha512[] =
    "eb2769cb219dc654aba60fb6a7b22231748b1b93758b1d1de840dca69d82d73c"
    "48c1537733aac4ba6c848d282af89579d547aeb607d986d692c3f8d73db89e54";

struct AdapterImpl;
struct BufferImpl;
struct CommandBufferImpl;
struct CommandEncoderImpl;
struct DeviceImpl;
struct InstanceImpl;
struct QueueImpl;
struct RenderPassEncoderImpl;
struct TextureImpl;
struct TextureViewImpl;
using Adapter = AdapterImpl*;
using Buffer = BufferImpl*;
using CommandBuffer = CommandBufferImpl*;
using CommandEncoder = CommandEncoderImpl*;
using Device = DeviceImpl*;
using Instance = InstanceImpl*;
using Queue = QueueImpl*;
using RenderPassEncoder = RenderPassEncoderImpl*;
using Texture = TextureImpl*;
using TextureView = TextureViewImpl*;

using Bool = uint32_t;
using Flags = uint64_t;

constexpr uint32_t kStatusSuccess = 1;
constexpr uint32_t kRequestAdapterStatusSuccess = 1;
constexpr uint32_t kMapAsyncStatusSuccess = 1;
constexpr uint32_t kWaitStatusSuccess = 1;
// Callbacks run only inside a wait for their future.
constexpr uint32_t kCallbackModeWaitAnyOnly = 1;
constexpr uint32_t kErrorTypeValidation = 2;
constexpr uint32_t kErrorTypeOutOfMemory = 3;
constexpr uint32_t kSTypeRequestAdapterOptionsGetGLProc = 0x5000D;
constexpr uint32_t kFeatureLevelCompatibility = 1;
constexpr uint32_t kBackendTypeOpenGLES = 8;
constexpr uint32_t kAdapterTypeDiscreteGPU = 1;
constexpr uint32_t kAdapterTypeIntegratedGPU = 2;
constexpr uint32_t kAdapterTypeCPU = 3;
constexpr uint32_t kAdapterTypeUnknown = 4;
constexpr uint32_t kTextureDimension2D = 2;
constexpr uint32_t kTextureFormatRGBA8Unorm = 0x12;
constexpr uint32_t kTextureFormatBGRA8Unorm = 0x17;
constexpr uint32_t kTextureAspectAll = 1;
constexpr uint32_t kLoadOpClear = 2;
constexpr uint32_t kStoreOpStore = 1;
constexpr uint32_t kDepthSliceUndefined = 0xFFFFFFFF;
constexpr Flags kTextureUsageCopySrc = 0x01;
constexpr Flags kTextureUsageCopyDst = 0x02;
constexpr Flags kTextureUsageRenderAttachment = 0x10;
constexpr Flags kBufferUsageMapRead = 0x01;
constexpr Flags kBufferUsageCopyDst = 0x08;
constexpr Flags kMapModeRead = 0x01;
// Rows of a copy between a texture and a buffer start this many bytes apart.
constexpr uint32_t kCopyBytesPerRowAlignment = 256;

struct ChainedStruct {
  const ChainedStruct* next = nullptr;
  uint32_t s_type = 0;
};

// Text the library hands out: not terminated, `length` bytes long.
struct StringView {
  const char* data = nullptr;
  size_t length = 0;
};

struct Future {
  uint64_t id = 0;
};

struct FutureWaitInfo {
  Future future;
  Bool completed = 0;
};

// What an instance is made able to do: a wait with a timeout blocks instead of polling.
struct InstanceCapabilities {
  ChainedStruct* next_in_chain = nullptr;
  Bool timed_wait_any_enable = 1;
  size_t timed_wait_any_max_count = 1;
};

struct InstanceDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  InstanceCapabilities capabilities;
};

struct Extent3D {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth_or_array_layers = 1;
};

struct Origin3D {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
};

struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
};

using GLProc = void (*)();
using GLGetProcAddress = GLProc (*)(const char* name);

// Chained to the adapter options: the OpenGL ES adapter works on this EGL display, with these
// entry points, instead of the default display that the environment chooses.
struct RequestAdapterOptionsGetGLProc {
  ChainedStruct chain{nullptr, kSTypeRequestAdapterOptionsGetGLProc};
  GLGetProcAddress get_proc = nullptr;
  void* display = nullptr;
};

struct RequestAdapterOptions {
  const ChainedStruct* next_in_chain = nullptr;
  uint32_t feature_level = kFeatureLevelCompatibility;
  uint32_t power_preference = 0;
  Bool force_fallback_adapter = 0;
  uint32_t backend_type = kBackendTypeOpenGLES;
  void* compatible_surface = nullptr;
};

using RequestAdapterCallback = void (*)(uint32_t status, Adapter adapter, StringView message,
                                        void* userdata1, void* userdata2);
struct RequestAdapterCallbackInfo {
  const ChainedStruct* next_in_chain = nullptr;
  uint32_t mode = kCallbackModeWaitAnyOnly;
  RequestAdapterCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

using BufferMapCallback = void (*)(uint32_t status, StringView message, void* userdata1,
                                   void* userdata2);
struct BufferMapCallbackInfo {
  const ChainedStruct* next_in_chain = nullptr;
  uint32_t mode = kCallbackModeWaitAnyOnly;
  BufferMapCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

struct QueueDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  StringView label;
};

using DeviceLostCallback = void (*)(const Device* device, uint32_t reason, StringView message,
                                    void* userdata1, void* userdata2);
struct DeviceLostCallbackInfo {
  const ChainedStruct* next_in_chain = nullptr;
  uint32_t mode = kCallbackModeWaitAnyOnly;
  DeviceLostCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

// Told, on the thread whose call caused it, of an error that no error scope caught.
using UncapturedErrorCallback = void (*)(const Device* device, uint32_t type, StringView message,
                                         void* userdata1, void* userdata2);
struct UncapturedErrorCallbackInfo {
  const ChainedStruct* next_in_chain = nullptr;
  UncapturedErrorCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

struct DeviceDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  StringView label;
  size_t required_feature_count = 0;
  const uint32_t* required_features = nullptr;
  const void* required_limits = nullptr;
  QueueDescriptor default_queue;
  DeviceLostCallbackInfo device_lost_callback_info;
  UncapturedErrorCallbackInfo uncaptured_error_callback_info;
};

// Filled by the library; the room at the end takes what a later layout adds.
struct AdapterInfo {
  ChainedStruct* next_in_chain = nullptr;
  StringView vendor;
  StringView architecture;
  StringView device;
  StringView description;
  uint32_t backend_type = 0;
  uint32_t adapter_type = 0;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  uint32_t subgroup_min_size = 0;
  uint32_t subgroup_max_size = 0;
  uint64_t room[8] = {};
};

struct TextureDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  StringView label;
  Flags usage = 0;
  uint32_t dimension = kTextureDimension2D;
  Extent3D size;
  uint32_t format = kTextureFormatRGBA8Unorm;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  size_t view_format_count = 0;
  const uint32_t* view_formats = nullptr;
};

struct BufferDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  StringView label;
  Flags usage = 0;
  uint64_t size = 0;
  Bool mapped_at_creation = 0;
};

struct RenderPassColorAttachment {
  const ChainedStruct* next_in_chain = nullptr;
  TextureView view = nullptr;
  uint32_t depth_slice = kDepthSliceUndefined;
  TextureView resolve_target = nullptr;
  uint32_t load_op = kLoadOpClear;
  uint32_t store_op = kStoreOpStore;
  Color clear_value;
};

struct RenderPassDescriptor {
  const ChainedStruct* next_in_chain = nullptr;
  StringView label;
  size_t color_attachment_count = 0;
  const RenderPassColorAttachment* color_attachments = nullptr;
  const void* depth_stencil_attachment = nullptr;
  void* occlusion_query_set = nullptr;
  const void* timestamp_writes = nullptr;
};

struct TexelCopyTextureInfo {
  Texture texture = nullptr;
  uint32_t mip_level = 0;
  Origin3D origin;
  uint32_t aspect = kTextureAspectAll;
};

struct TexelCopyBufferLayout {
  uint64_t offset = 0;
  uint32_t bytes_per_row = 0;
  uint32_t rows_per_image = 0;
};

struct TexelCopyBufferInfo {
  TexelCopyBufferLayout layout;
  Buffer buffer = nullptr;
};

// The entry points, looked up in the loaded library.
struct Procs {
  Instance (*create_instance)(const InstanceDescriptor* descriptor);
  void (*instance_release)(Instance instance);
  // Blocks until one of the futures completes, running its callback, or `timeout_ns` passes.
  uint32_t (*instance_wait_any)(Instance instance, size_t count, FutureWaitInfo* futures,
                                uint64_t timeout_ns);
  Future (*instance_request_adapter)(Instance instance, const RequestAdapterOptions* options,
                                     RequestAdapterCallbackInfo callback_info);
  uint32_t (*adapter_get_info)(Adapter adapter, AdapterInfo* info);
  void (*adapter_info_free_members)(AdapterInfo info);
  Device (*adapter_create_device)(Adapter adapter, const DeviceDescriptor* descriptor);
  void (*adapter_release)(Adapter adapter);
  Queue (*device_get_queue)(Device device);
  Texture (*device_create_texture)(Device device, const TextureDescriptor* descriptor);
  Buffer (*device_create_buffer)(Device device, const BufferDescriptor* descriptor);
  CommandEncoder (*device_create_command_encoder)(Device device, const void* descriptor);
  void (*device_release)(Device device);
  TextureView (*texture_create_view)(Texture texture, const void* descriptor);
  void (*texture_destroy)(Texture texture);
  void (*texture_release)(Texture texture);
  void (*texture_view_release)(TextureView view);
  RenderPassEncoder (*command_encoder_begin_render_pass)(CommandEncoder encoder,
                                                         const RenderPassDescriptor* descriptor);
  void (*command_encoder_copy_texture_to_buffer)(CommandEncoder encoder,
                                                 const TexelCopyTextureInfo* source,
                                                 const TexelCopyBufferInfo* destination,
                                                 const Extent3D* copy_size);
  CommandBuffer (*command_encoder_finish)(CommandEncoder encoder, const void* descriptor);
  void (*command_encoder_release)(CommandEncoder encoder);
  void (*render_pass_encoder_end)(RenderPassEncoder pass);
  void (*render_pass_encoder_release)(RenderPassEncoder pass);
  void (*command_buffer_release)(CommandBuffer commands);
  void (*queue_submit)(Queue queue, size_t count, const CommandBuffer* commands);
  void (*queue_write_texture)(Queue queue, const TexelCopyTextureInfo* destination,
                              const void* data, size_t data_size,
                              const TexelCopyBufferLayout* data_layout, const Extent3D* write_size);
  void (*queue_release)(Queue queue);
  Future (*buffer_map_async)(Buffer buffer, Flags mode, size_t offset, size_t size,
                             BufferMapCallbackInfo callback_info);
  const void* (*buffer_get_const_mapped_range)(Buffer buffer, size_t offset, size_t size);
  void (*buffer_unmap)(Buffer buffer);
  void (*buffer_destroy)(Buffer buffer);
  void (*buffer_release)(Buffer buffer);
};

// The library's entry points, loaded once per process from the first place that
// webgpu_library_file.h names; null when the library is missing, is not the pinned file or lacks
// an entry point (the reason is logged once).
const Procs* GetProcs();

// The text, also where the library marks its length as unknown (null-terminated).
std::string ToString(StringView view);

}  // namespace webgpu_library

#endif  // PLATFORM_DAWN_WEBGPU_LIBRARY_H_
