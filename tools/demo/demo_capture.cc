/*
 * Captures what one root sink shows and keeps the newest frame as separate Y, U and V planes.
 * `Start` configures a capturer and hands it this object as consumer; delivered buffers then
 * arrive in `OnFrameCaptured`, which picks the reader for the requested format. The readers copy
 * the pixels out, so the buffer can be given back before any conversion to RGB. Selected frames go
 * through `ToImage` to the callback.
 */
#include "tools/demo/demo_capture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"

namespace loom::demo {

namespace {

uint32_t Channel(double value) {
  // Chroma far from neutral can push a channel out of range: y=235, v=240 gives a red of about
  // 456. Unclamped, it would spill into the neighbouring channel's bits when shifted.
  return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Limited-range BT.709 to an opaque pixel.
uint32_t Bt709ToPixel(int y, int u, int v) {
  // Luma 16..235 stretches to 0..255, and chroma becomes signed around 128. Neutral chroma leaves
  // grey: y=126, u=v=128 gives a luma of about 128.1, hence 0xFF808080.
  const double luma = (y - 16) * (255.0 / 219);
  const double cb = (u - 128) * (255.0 / 224);
  const double cr = (v - 128) * (255.0 / 224);
  const double r = luma + 1.5748 * cr;
  const double g = luma - 0.1873 * cb - 0.4681 * cr;
  const double b = luma + 1.8556 * cb;
  return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

}  // namespace

Image CapturedFrame::ToImage() const {
  Image image;
  image.size = size;
  image.pixels.resize(static_cast<size_t>(size.GetArea()));
  const int chroma_width = size.width() / 2;
  for (int row = 0; row < size.height(); ++row) {
    for (int x = 0; x < size.width(); ++x) {
      // Each chroma sample serves a 2x2 block of pixels, without interpolation. In a frame 4 wide,
      // the pixel at row 2, x 3 uses sample 1 * 2 + 1 = 3. This indexing relies on an even width.
      const size_t chroma = static_cast<size_t>(row / 2) * chroma_width + x / 2;
      image.pixels[static_cast<size_t>(row) * size.width() + x] =
          Bt709ToPixel(y[static_cast<size_t>(row) * size.width() + x], u[chroma], v[chroma]);
    }
  }
  return image;
}

DemoCapture::DemoCapture(DemoCaptureFormat format, int every, CaptureCallback on_capture)
    : format_(format), every_(every), on_capture_(std::move(on_capture)) {}

DemoCapture::~DemoCapture() = default;

void DemoCapture::Start(wire::FrameSinkManager* manager, const FrameSinkId& root_id,
                        const gfx::Size& size) {
  manager->CreateVideoCapturer(capturer_.BindNewPipeAndPassReceiver());
  const bool nv12 = format_ == DemoCaptureFormat::kNv12;
  capturer_->SetFormat(nv12 ? media::PIXEL_FORMAT_NV12 : media::PIXEL_FORMAT_I420);
  capturer_->SetMinCapturePeriod(base::Seconds(1) / 60);
  // The same size as both limits pins the resolution, and throttling is turned off next so that
  // load does not change it.
  capturer_->SetResolutionConstraints(size, size, false);
  capturer_->SetAutoThrottlingEnabled(false);
  capturer_->ChangeTarget(VideoCaptureTarget(root_id), 1);
  capturer_->CreateOverlay(0, cursor_.BindNewPipeAndPassReceiver());
  SkBitmap cursor;
  // If the allocation fails, the overlay gets no image and the capture still starts.
  if (cursor.tryAllocPixels(SkImageInfo::MakeN32Premul(16, 16))) {
    cursor.eraseColor(kCursorColor);
    cursor_->SetImageAndBounds(cursor, CursorBounds());
  }
  // Comes last, so that format, size, target and overlay are requested before frames are.
  capturer_->Start(receiver_.BindNewPipeAndPassRemote(),
                   nv12 ? wire::BufferFormatPreference::kPreferGpuMemoryBuffer
                        : wire::BufferFormatPreference::kDefault);
}

void DemoCapture::OnFrameCaptured(
    media::wire::VideoBufferHandle buffer, media::wire::VideoFrameInfo info, gfx::Rect content_rect,
    weft::PendingRemote<wire::FrameSinkVideoConsumerFrameCallbacks> callbacks) {
  // Owned by this call: it must stay alive while the planes are being copied, and the early
  // returns let go of it by destroying it.
  weft::Remote<wire::FrameSinkVideoConsumerFrameCallbacks> release(std::move(callbacks));
  const gfx::Size size = info.coded_size;
  // Whole chroma samples only: the planes below are read at half the frame's size.
  if (size.IsEmpty() || size.width() % 2 || size.height() % 2) return;
  const bool read = format_ == DemoCaptureFormat::kNv12
                        ? info.pixel_format == media::PIXEL_FORMAT_NV12 && ReadNv12(buffer, size)
                        : info.pixel_format == media::PIXEL_FORMAT_I420 && ReadI420(buffer, size);
  // The readers check everything before they write, so a rejected buffer leaves the previous frame
  // intact and uncounted.
  if (!read) return;
  last_frame_.size = size;
  last_frame_.content_rect = content_rect;
  last_frame_began_ = info.metadata.capture_begin_time.value_or(base::TimeTicks());
  // The planes are copied by now, so the buffer is no longer needed; the slower conversion below
  // does not hold it.
  release->Done();
  ++frames_;
  // Counting starts at 1, so with `every_` at 3 the callback gets frames 3, 6 and 9. Testing for 0
  // first also avoids a modulo by zero.
  if (every_ > 0 && frames_ % every_ == 0 && on_capture_)
    on_capture_(frames_, last_frame_.ToImage());
}

void DemoCapture::RequestRefreshFrame() {
  // Before `Start` there is no capturer to ask, and the request is dropped.
  if (capturer_.is_bound()) capturer_->RequestRefreshFrame();
}

bool DemoCapture::ReadI420(media::wire::VideoBufferHandle& buffer, const gfx::Size& size) {
  const size_t luma = static_cast<size_t>(size.GetArea());
  const size_t chroma = luma / 4;
  if (!buffer.is_read_only_shmem_region()) return false;
  base::ReadOnlySharedMemoryMapping mapping = buffer.get_read_only_shmem_region().Map();
  // The three planes lie back to back: a 4x2 frame needs 8 + 2 + 2 = 12 bytes. A shorter mapping
  // is refused before any byte is read.
  if (!mapping.IsValid() || mapping.size() < luma + 2 * chroma) return false;
  const auto* bytes = static_cast<const uint8_t*>(mapping.memory());
  last_frame_.y.assign(bytes, bytes + luma);
  last_frame_.u.assign(bytes + luma, bytes + luma + chroma);
  last_frame_.v.assign(bytes + luma + chroma, bytes + luma + 2 * chroma);
  return true;
}

// The buffer's region holds the planes where its format puts them, from the handle's offset.
bool DemoCapture::ReadNv12(media::wire::VideoBufferHandle& buffer, const gfx::Size& size) {
  constexpr gfx::BufferFormat kNv12Format = gfx::BufferFormat::YUV_420_BIPLANAR;
  if (!buffer.is_gpu_memory_buffer_handle()) return false;
  const gfx::GpuMemoryBufferHandle& handle = buffer.get_gpu_memory_buffer_handle();
  const auto width = static_cast<size_t>(size.width());
  size_t bytes = 0;
  size_t y_stride = 0;
  size_t uv_stride = 0;
  // The plane offsets below are computed from size and format alone, so a buffer whose stride
  // differs from the computed one is refused.
  if (handle.type != gfx::SHARED_MEMORY_BUFFER ||
      !gfx::BufferSizeForBufferFormatChecked(size, kNv12Format, &bytes) ||
      !gfx::RowSizeForBufferFormatChecked(width, kNv12Format, 0, &y_stride) ||
      !gfx::RowSizeForBufferFormatChecked(width, kNv12Format, 1, &uv_stride) ||
      handle.stride != y_stride) {
    return false;
  }
  const base::WritableSharedMemoryMapping mapping = handle.region.MapAt(handle.offset, bytes);
  if (!mapping.IsValid()) return false;
  const auto* memory = static_cast<const uint8_t*>(mapping.memory());
  const uint8_t* y = memory + gfx::BufferOffsetForBufferFormat(size, kNv12Format, 0);
  const uint8_t* uv = memory + gfx::BufferOffsetForBufferFormat(size, kNv12Format, 1);
  const size_t chroma_width = width / 2;
  const size_t chroma_height = static_cast<size_t>(size.height()) / 2;
  last_frame_.y.resize(width * static_cast<size_t>(size.height()));
  last_frame_.u.resize(chroma_width * chroma_height);
  last_frame_.v.resize(chroma_width * chroma_height);
  // Row by row, so that padding at the end of a source row does not reach the packed plane.
  for (size_t row = 0; row < static_cast<size_t>(size.height()); ++row)
    std::copy_n(y + row * y_stride, width, last_frame_.y.begin() + row * width);
  for (size_t row = 0; row < chroma_height; ++row) {
    for (size_t x = 0; x < chroma_width; ++x) {
      // U and V alternate, U first. With a stride of 8, sample 2 of row 1 is read from bytes 12
      // and 13.
      last_frame_.u[row * chroma_width + x] = uv[row * uv_stride + 2 * x];
      last_frame_.v[row * chroma_width + x] = uv[row * uv_stride + 2 * x + 1];
    }
  }
  return true;
}

}  // namespace loom::demo
