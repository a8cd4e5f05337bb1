#include "platform/dawn/webgpu_library.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dawn/scoped_egl_restore.h"

namespace webgpu_library {
namespace {

// Blocks in the library until the future's callback has run: only the instance made with timed
// waits allows a wait with a timeout.
bool Settle(const Procs* procs, Instance instance, Future future) {
  FutureWaitInfo wait;
  wait.future = future;
  return procs->instance_wait_any(instance, 1, &wait, uint64_t{60} * 1000 * 1000 * 1000) ==
             kWaitStatusSuccess &&
         wait.completed;
}

struct Error {
  uint32_t type;
  std::string message;
};

class WebGPULibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    procs_ = GetProcs();
    ASSERT_TRUE(procs_) << "scripts/setup installs the WebGPU library";
    const InstanceDescriptor instance_descriptor;
    instance_ = procs_->create_instance(&instance_descriptor);
    ASSERT_TRUE(instance_);
    RequestAdapterCallbackInfo callback;
    callback.callback = [](uint32_t status, Adapter adapter, StringView, void* out, void*) {
      if (status == kRequestAdapterStatusSuccess) *static_cast<Adapter*>(out) = adapter;
    };
    callback.userdata1 = &adapter_;
    // Without the display chained here the library takes EGL's default one, which has no
    // platform to work on where the environment names none.
    RequestAdapterOptionsGetGLProc gl;
    gl.get_proc = &eglGetProcAddress;
    gl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    RequestAdapterOptions options;
    options.next_in_chain = &gl.chain;
    ASSERT_TRUE(
        Settle(procs_, instance_, procs_->instance_request_adapter(instance_, &options, callback)));
    ASSERT_TRUE(adapter_);
    DeviceDescriptor device_descriptor;
    device_descriptor.uncaptured_error_callback_info.callback =
        [](const Device*, uint32_t type, StringView message, void* errors, void*) {
          static_cast<std::vector<Error>*>(errors)->push_back({type, ToString(message)});
        };
    device_descriptor.uncaptured_error_callback_info.userdata1 = &errors_;
    device_ = procs_->adapter_create_device(adapter_, &device_descriptor);
    ASSERT_TRUE(device_);
    queue_ = procs_->device_get_queue(device_);
  }

  void TearDown() override {
    if (queue_) procs_->queue_release(queue_);
    if (device_) procs_->device_release(device_);
    if (adapter_) procs_->adapter_release(adapter_);
    if (instance_) procs_->instance_release(instance_);
  }

  // Clears a texture of `format` and reads it back: each pixel is `expected`, give or take the
  // rounding of the half.
  void ExpectClearedTextureReadsBack(uint32_t format, const uint8_t expected[4]) {
    constexpr uint32_t kWidth = 5, kHeight = 3;
    TextureDescriptor texture_descriptor;
    texture_descriptor.format = format;
    texture_descriptor.usage = kTextureUsageRenderAttachment | kTextureUsageCopySrc;
    texture_descriptor.size = {kWidth, kHeight, 1};
    Texture texture = procs_->device_create_texture(device_, &texture_descriptor);
    ASSERT_TRUE(texture);
    TextureView view = procs_->texture_create_view(texture, nullptr);
    BufferDescriptor buffer_descriptor;
    buffer_descriptor.usage = kBufferUsageMapRead | kBufferUsageCopyDst;
    buffer_descriptor.size = uint64_t{kCopyBytesPerRowAlignment} * kHeight;
    Buffer buffer = procs_->device_create_buffer(device_, &buffer_descriptor);
    ASSERT_TRUE(buffer);

    CommandEncoder encoder = procs_->device_create_command_encoder(device_, nullptr);
    RenderPassColorAttachment attachment;
    attachment.view = view;
    attachment.clear_value = {1.0, 0.5, 0.0, 1.0};
    RenderPassDescriptor pass_descriptor;
    pass_descriptor.color_attachment_count = 1;
    pass_descriptor.color_attachments = &attachment;
    RenderPassEncoder pass = procs_->command_encoder_begin_render_pass(encoder, &pass_descriptor);
    procs_->render_pass_encoder_end(pass);
    procs_->render_pass_encoder_release(pass);
    TexelCopyTextureInfo source;
    source.texture = texture;
    TexelCopyBufferInfo destination;
    destination.layout.bytes_per_row = kCopyBytesPerRowAlignment;
    destination.layout.rows_per_image = kHeight;
    destination.buffer = buffer;
    const Extent3D size{kWidth, kHeight, 1};
    procs_->command_encoder_copy_texture_to_buffer(encoder, &source, &destination, &size);
    CommandBuffer commands = procs_->command_encoder_finish(encoder, nullptr);
    procs_->queue_submit(queue_, 1, &commands);
    procs_->command_buffer_release(commands);
    procs_->command_encoder_release(encoder);

    uint32_t mapped = 0;
    BufferMapCallbackInfo callback;
    callback.callback = [](uint32_t status, StringView, void* out, void*) {
      *static_cast<uint32_t*>(out) = status;
    };
    callback.userdata1 = &mapped;
    ASSERT_TRUE(Settle(
        procs_, instance_,
        procs_->buffer_map_async(buffer, kMapModeRead, 0, buffer_descriptor.size, callback)));
    ASSERT_EQ(mapped, kMapAsyncStatusSuccess);
    const auto* bytes = static_cast<const uint8_t*>(
        procs_->buffer_get_const_mapped_range(buffer, 0, buffer_descriptor.size));
    ASSERT_TRUE(bytes);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint8_t* p = bytes + y * kCopyBytesPerRowAlignment + x * 4;
        for (int i = 0; i < 4; ++i) {
          // Only the half may round either way.
          ASSERT_NEAR(p[i], expected[i], expected[i] == 128 ? 1 : 0)
              << x << "," << y << "[" << i << "]";
        }
      }
    }
    procs_->buffer_unmap(buffer);
    procs_->buffer_destroy(buffer);
    procs_->buffer_release(buffer);
    procs_->texture_view_release(view);
    procs_->texture_destroy(texture);
    procs_->texture_release(texture);
  }

  // The library leaves its EGL context current on the thread; the tests after these must not
  // find it there.
  dawn::ScopedEGLRestore restore_;
  const Procs* procs_ = nullptr;
  Instance instance_ = nullptr;
  Adapter adapter_ = nullptr;
  Device device_ = nullptr;
  Queue queue_ = nullptr;
  std::vector<Error> errors_;
};

// The adapter is the OpenGL ES one asked for, on the CPU rasteriser: the adapter options, the
// information's layout and the back-end and adapter-type values agree with the library.
TEST_F(WebGPULibraryTest, TheAdapterIsOpenGLESOnTheCPU) {
  AdapterInfo info;
  ASSERT_EQ(procs_->adapter_get_info(adapter_, &info), kStatusSuccess);
  EXPECT_EQ(info.backend_type, kBackendTypeOpenGLES);
  // The OpenGL ES back end does not tell what kind of adapter it runs on.
  EXPECT_EQ(info.adapter_type, kAdapterTypeUnknown);
  // The fields after the strings are where this layout has them.
  EXPECT_GE(info.subgroup_min_size, 1u);
  EXPECT_GE(info.subgroup_max_size, info.subgroup_min_size);
  EXPECT_LE(info.subgroup_max_size, 128u);
  EXPECT_NE(ToString(info.device).find("llvmpipe"), std::string::npos) << ToString(info.device);
  EXPECT_NE(ToString(info.description).find("OpenGL ES"), std::string::npos)
      << ToString(info.description);
  procs_->adapter_info_free_members(info);
}

// Textures of the pinned formats and usages, cleared by a render pass, copied into a mappable
// buffer and read: every byte is where the format puts it. A wrong format, usage, load or store
// value, or a wrong layout of any descriptor on the way, loses or moves the colour.
TEST_F(WebGPULibraryTest, AClearedTextureReadsBackInItsFormat) {
  struct Case {
    uint32_t format;
    // The bytes of the clear colour (1, 0.5, 0, 1) in that format.
    uint8_t bytes[4];
  };
  for (const Case& format_case : {Case{kTextureFormatRGBA8Unorm, {255, 128, 0, 255}},
                                  Case{kTextureFormatBGRA8Unorm, {0, 128, 255, 255}}}) {
    SCOPED_TRACE(format_case.format);
    ExpectClearedTextureReadsBack(format_case.format, format_case.bytes);
  }
  EXPECT_TRUE(errors_.empty()) << errors_[0].message;
}

// An error the library finds reaches the callback of the device's descriptor, with its type and
// its message: the descriptor's and the callback's layouts and the error values agree.
TEST_F(WebGPULibraryTest, TheLibrarysErrorsReachTheDevicesCallback) {
  TextureDescriptor no_usage;
  no_usage.size = {4, 4, 1};
  Texture texture = procs_->device_create_texture(device_, &no_usage);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].type, kErrorTypeValidation);
  EXPECT_NE(errors_[0].message.find("usage"), std::string::npos) << errors_[0].message;
  if (texture) procs_->texture_release(texture);
}

}  // namespace
}  // namespace webgpu_library
