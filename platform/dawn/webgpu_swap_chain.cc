/*
 * Presents WebGPU frames to windows by way of memory the CPU can read. Configuring a chain makes
 * its textures and readback buffers; a view hands out the current texture, WriteTexture can fill
 * it, and a present copies it into the buffer not on show, maps that buffer and points the chain's
 * Screen at the mapped bytes. ReadWindow finds the Screen through the device's map of windows,
 * guarded by screens_lock, and never touches the chain. Whatever unmaps the shown buffer must
 * first give the Screen other memory, through Show or Keep.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/logging.h"
#include "platform/dawn/native/d3d12_backend.h"
#include "platform/dawn/scoped_egl_restore.h"
#include "platform/dawn/webgpu.h"
#include "platform/dawn/webgpu_answer.h"
#include "platform/dawn/webgpu_device.h"
#include "platform/dawn/webgpu_screen.h"

namespace lib = webgpu_library;

namespace {

// Two textures: one shown, one drawn into.
constexpr size_t kChainLength = 2;

// Rounds a row of 4-byte pixels up to the alignment WebGPU demands of texture-to-buffer copies. At
// an alignment of 256, a width of 5 needs 20 bytes and gets 256, and a width of 65 needs 260 and
// gets 512.
uint32_t AlignedRowBytes(uint32_t width) {
  const uint32_t bytes = width * 4;
  return (bytes + lib::kCopyBytesPerRowAlignment - 1) / lib::kCopyBytesPerRowAlignment *
         lib::kCopyBytesPerRowAlignment;
}

// The library's usages for the layer's; only those the layer names.
lib::Flags ToLibraryUsage(WGPUTextureUsageFlags usage) {
  lib::Flags flags = 0;
  if (usage & WGPUTextureUsage_CopySrc) flags |= lib::kTextureUsageCopySrc;
  if (usage & WGPUTextureUsage_RenderAttachment) flags |= lib::kTextureUsageRenderAttachment;
  return flags;
}

// The library's format for the layer's; 0 for one the layer does not take.
uint32_t ToLibraryFormat(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8Unorm:
      return lib::kTextureFormatRGBA8Unorm;
    case WGPUTextureFormat_BGRA8Unorm:
      return lib::kTextureFormatBGRA8Unorm;
    default:
      return 0;
  }
}

}  // namespace

struct WGPUSwapChainImpl {
  // Starts at one for the creator; each view adds another. The count is a plain int with no lock
  // around it.
  int references = 1;
  // Not owned: the release still uses the device, so the device must outlive the chain.
  WGPUDevice device = nullptr;
  HWND window = nullptr;
  // Its own: another chain of the device, another display's, never shows here.
  std::shared_ptr<dawn::Screen> screen = std::make_shared<dawn::Screen>();
  dawn::SwapChainState state;
  // Empty before configuring, for a size of zero and after a failed configuration; views and
  // presents test this to tell whether there is anything to draw into.
  std::vector<lib::Texture> textures;
  size_t current = 0;
  // Where presented textures are copied to be read. The one the screen shows stays mapped until
  // a later present shows the other, so the screen needs no copy of its own.
  std::array<lib::Buffer, 2> readbacks{};
  // The mapped readback buffer the screen shows; null before the first present.
  lib::Buffer shown = nullptr;
};

// Holds a reference to its chain, dropped in wgpuTextureViewRelease, but only borrows the texture,
// which the chain owns.
struct WGPUTextureViewImpl {
  WGPUSwapChain swap_chain = nullptr;
  // Null when the chain has no textures.
  lib::Texture texture = nullptr;
};

namespace {

// Returns the chain to having no textures or buffers. It also clears up after a MakeTextures that
// stopped halfway, so it must cope with a partly filled chain.
void DropTextures(WGPUSwapChain swap_chain) {
  const lib::Procs* procs = swap_chain->device->procs;
  for (lib::Texture texture : swap_chain->textures) {
    procs->texture_destroy(texture);
    procs->texture_release(texture);
  }
  swap_chain->textures.clear();
  swap_chain->current = 0;
  // The screen goes on showing the last frame after its memory is gone.
  swap_chain->screen->Keep();
  // Only after Keep: until then the screen reads straight from this mapping.
  if (swap_chain->shown) procs->buffer_unmap(swap_chain->shown);
  swap_chain->shown = nullptr;
  // Entries are null where the chain was never configured or buffer creation stopped early.
  for (lib::Buffer& readback : swap_chain->readbacks) {
    if (!readback) continue;
    procs->buffer_destroy(readback);
    procs->buffer_release(readback);
    readback = nullptr;
  }
}

// Makes textures and readback buffers for the chain's state. On false, those already made stay in
// the chain, and the caller must call DropTextures.
[[nodiscard]] bool MakeTextures(WGPUSwapChain swap_chain) {
  WGPUDevice device = swap_chain->device;
  const dawn::SwapChainState& state = swap_chain->state;
  const uint32_t format = ToLibraryFormat(state.format);
  if (!format) return false;
  lib::TextureDescriptor texture;
  // Frames drawn on the CPU are written into the textures, and presents read them.
  texture.usage =
      ToLibraryUsage(state.usage) | lib::kTextureUsageCopyDst | lib::kTextureUsageCopySrc;
  texture.size = {state.width, state.height, 1};
  texture.format = format;
  for (size_t i = 0; i < kChainLength; ++i) {
    lib::Texture made = device->procs->device_create_texture(device->device, &texture);
    if (!made) return false;
    swap_chain->textures.push_back(made);
  }
  lib::BufferDescriptor buffer;
  buffer.usage = lib::kBufferUsageMapRead | lib::kBufferUsageCopyDst;
  // Sized for padded rows, not for the bare pixels: at an alignment of 256, a 5x2 frame takes 512
  // bytes. Widening first keeps the product from wrapping at 32 bits.
  buffer.size = uint64_t{AlignedRowBytes(state.width)} * state.height;
  for (lib::Buffer& readback : swap_chain->readbacks) {
    readback = device->procs->device_create_buffer(device->device, &buffer);
    if (!readback) return false;
  }
  return true;
}

// Submits the copy of the current texture into `readback`.
[[nodiscard]] bool SubmitCopyToReadback(WGPUSwapChain swap_chain, lib::Buffer readback) {
  WGPUDevice device = swap_chain->device;
  const lib::Procs* procs = device->procs;
  lib::CommandEncoder encoder = procs->device_create_command_encoder(device->device, nullptr);
  if (!encoder) {
    LOG(ERROR) << "The WebGPU library makes no command encoder: the frame is not presented";
    return false;
  }
  lib::TexelCopyTextureInfo source;
  source.texture = swap_chain->textures[swap_chain->current];
  lib::TexelCopyBufferInfo destination;
  // Must be the same row length that sized the buffer and that ShowReadback passes to the screen,
  // or rows would be read from the wrong offsets.
  destination.layout.bytes_per_row = AlignedRowBytes(swap_chain->state.width);
  destination.layout.rows_per_image = swap_chain->state.height;
  destination.buffer = readback;
  const lib::Extent3D size{swap_chain->state.width, swap_chain->state.height, 1};
  procs->command_encoder_copy_texture_to_buffer(encoder, &source, &destination, &size);
  lib::CommandBuffer commands = procs->command_encoder_finish(encoder, nullptr);
  // Released before the check, so that the failure path below leaks no encoder.
  procs->command_encoder_release(encoder);
  if (!commands) {
    LOG(ERROR) << "The WebGPU library makes no command buffer: the frame is not presented";
    return false;
  }
  procs->queue_submit(device->queue, 1, &commands);
  procs->command_buffer_release(commands);
  return true;
}

// Maps `readback`, waiting in the library until it can be read.
[[nodiscard]] bool MapReadback(WGPUSwapChain swap_chain, lib::Buffer readback) {
  WGPUDevice device = swap_chain->device;
  auto answer = std::make_unique<dawn::Answer>();
  lib::BufferMapCallbackInfo callback;
  // A lambda without captures, as the library takes a plain function pointer; the answer travels
  // through userdata1.
  callback.callback = [](uint32_t status, lib::StringView, void* answer, void*) {
    dawn::Answered(static_cast<dawn::Answer*>(answer), status, nullptr);
  };
  callback.userdata1 = answer.get();
  const size_t size = size_t{AlignedRowBytes(swap_chain->state.width)} * swap_chain->state.height;
  const lib::Future future =
      device->procs->buffer_map_async(readback, lib::kMapModeRead, 0, size, callback);
  // When the wait fails, the callback may still come later and write to the answer, so ownership
  // is given up rather than freeing memory the library still points to.
  if (!dawn::Await(device->procs, device->connection.instance, future, answer.get())) {
    (void)answer.release();
    LOG(ERROR) << "The WebGPU library never mapped a presented frame";
    return false;
  }
  return answer->status == lib::kMapAsyncStatusSuccess;
}

// Shows the mapped `readback` on the chain's screen in place of the buffer shown before, which
// is unmapped once the screen no longer shows it.
void ShowReadback(WGPUSwapChain swap_chain, lib::Buffer readback) {
  const lib::Procs* procs = swap_chain->device->procs;
  const dawn::SwapChainState& state = swap_chain->state;
  const uint32_t row_bytes = AlignedRowBytes(state.width);
  const auto* pixels = static_cast<const uint8_t*>(
      procs->buffer_get_const_mapped_range(readback, 0, size_t{row_bytes} * state.height));
  // Without a range there is nothing to show: the buffer is unmapped for the next present, and the
  // screen stays on the earlier one.
  if (!pixels) {
    procs->buffer_unmap(readback);
    return;
  }
  swap_chain->screen->Show(state.format, state.width, state.height, pixels, row_bytes);
  // Show has already moved the screen to the new pixels, so no reader is left on the old mapping.
  if (swap_chain->shown) procs->buffer_unmap(swap_chain->shown);
  swap_chain->shown = readback;
}

}  // namespace

WGPUSwapChain wgpuDeviceCreateSwapChain(WGPUDevice device, WGPUSurface,
                                        const WGPUSwapChainDescriptor* descriptor) {
  if (!device || !descriptor || !descriptor->implementation) return nullptr;
  // The descriptor carries the structure's address as an integer. Only the window is copied out,
  // so the structure need not outlive this call.
  const auto* implementation =
      reinterpret_cast<const DawnSwapChainImplementation*>(descriptor->implementation);
  auto* swap_chain = new WGPUSwapChainImpl();
  swap_chain->device = device;
  swap_chain->window = implementation->window;
  base::AutoLock lock(device->screens_lock);
  // Replaces the entry of an older chain on the same window; that chain keeps its own screen, but
  // ReadWindow no longer finds it.
  device->screens[swap_chain->window] = swap_chain->screen;
  return swap_chain;
}

// Replaces the textures and buffers with ones of the new size, while the screen keeps the last
// frame. A zero width or height is valid and leaves the chain empty. The EGL guard gives the
// thread back the context it had before the library's work.
void wgpuSwapChainConfigure(WGPUSwapChain swap_chain, WGPUTextureFormat format,
                            WGPUTextureUsageFlags usage, uint32_t width, uint32_t height) {
  dawn::ScopedEGLRestore restore;
  DropTextures(swap_chain);
  swap_chain->state.format = format;
  swap_chain->state.usage = usage;
  swap_chain->state.width = width;
  swap_chain->state.height = height;
  if (width == 0 || height == 0) return;
  if (!MakeTextures(swap_chain)) {
    LOG(ERROR) << "The WebGPU library makes no " << width << "x" << height << " swap chain";
    DropTextures(swap_chain);
  }
}

// The reference keeps the chain alive until the view is released, even if the creator lets go
// first. An empty chain still gives a view, with a null texture that WriteTexture refuses.
WGPUTextureView wgpuSwapChainGetCurrentTextureView(WGPUSwapChain swap_chain) {
  wgpuSwapChainReference(swap_chain);
  return new WGPUTextureViewImpl{swap_chain, swap_chain->textures.empty()
                                                 ? nullptr
                                                 : swap_chain->textures[swap_chain->current]};
}

void wgpuSwapChainPresent(WGPUSwapChain swap_chain) {
  // Counts every call, including those on an empty chain and those whose copy fails.
  ++swap_chain->state.presents;
  if (swap_chain->textures.empty()) return;
  dawn::ScopedEGLRestore restore;
  // The buffer the screen does not show.
  lib::Buffer readback = swap_chain->readbacks[swap_chain->readbacks[0] == swap_chain->shown];
  // The mapping is requested after the copy is submitted, so it completes only once the frame is
  // in the buffer. If either step fails, the screen stays on the frame before.
  if (SubmitCopyToReadback(swap_chain, readback) && MapReadback(swap_chain, readback))
    ShowReadback(swap_chain, readback);
  // Moves on even after a failed present; with two textures the index goes 0, 1, 0.
  swap_chain->current = (swap_chain->current + 1) % swap_chain->textures.size();
}

void wgpuSwapChainReference(WGPUSwapChain swap_chain) { ++swap_chain->references; }

void wgpuSwapChainRelease(WGPUSwapChain swap_chain) {
  if (--swap_chain->references > 0) return;
  {
    // The block ends the lock before the library's slower work below, so readers of other windows
    // need not wait for it.
    WGPUDevice device = swap_chain->device;
    base::AutoLock lock(device->screens_lock);
    // A newer chain of the window keeps its place.
    auto it = device->screens.find(swap_chain->window);
    if (it != device->screens.end() && it->second == swap_chain->screen) device->screens.erase(it);
  }
  dawn::ScopedEGLRestore restore;
  DropTextures(swap_chain);
  delete swap_chain;
}

void wgpuTextureViewRelease(WGPUTextureView view) {
  // This may delete the chain, if the view held the last reference.
  wgpuSwapChainRelease(view->swap_chain);
  delete view;
}

namespace dawn {

// Copies a frame from the CPU into the view's texture; it shows only at the next present. `pixels`
// must hold `row_bytes` times the height. Rows may be longer than the frame: at a width of 5, 28
// bytes will do, while 19 is refused because 20 are needed.
bool WriteTexture(WGPUTextureView view, const void* pixels, size_t row_bytes) {
  const SwapChainState& state = view->swap_chain->state;
  if (!view->texture || row_bytes < size_t{state.width} * 4) return false;
  WGPUDevice device = view->swap_chain->device;
  ScopedEGLRestore restore;
  lib::TexelCopyTextureInfo destination;
  destination.texture = view->texture;
  lib::TexelCopyBufferLayout layout;
  layout.bytes_per_row = static_cast<uint32_t>(row_bytes);
  layout.rows_per_image = state.height;
  const lib::Extent3D size{state.width, state.height, 1};
  device->procs->queue_write_texture(device->queue, &destination, pixels, row_bytes * state.height,
                                     &layout, &size);
  return true;
}

SwapChainState GetSwapChainState(WGPUSwapChain swap_chain) { return swap_chain->state; }

bool ReadWindow(WGPUDevice device, HWND window, uint32_t* width, uint32_t* height,
                std::vector<uint32_t>* pixels) {
  // Sharing ownership lets the lock go before the pixels are read: the screen outlives a chain
  // released meanwhile, whose DropTextures has given it a copy of its own.
  std::shared_ptr<const Screen> screen;
  {
    base::AutoLock lock(device->screens_lock);
    auto it = device->screens.find(window);
    if (it == device->screens.end()) return false;
    screen = it->second;
  }
  return screen->Read(width, height, pixels);
}

}  // namespace dawn
