/*
 * Turns capture data from its wire views back into media types, and writes and reads pixel
 * formats. A frame info is read from the outside in: its reader asks the view for metadata, pixel
 * format and strides, and one refused part refuses the whole frame. The struct and union readers
 * here assign to the output only once their checks have passed, so a false return leaves the
 * caller's object as it was. Handles move out of the view and into the output, so each has one
 * owner at a time.
 */
#include "platform/media/capture/wire/video_capture_types_traits.h"

#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/pickle.h"
#include "platform/media/base/ipc/media_param_traits.h"

namespace weft {

namespace {

using media::capture::wire::VideoPixelFormat;

}  // namespace

VideoPixelFormat EnumTraits<VideoPixelFormat, media::VideoPixelFormat>::ToWire(
    media::VideoPixelFormat input) {
  // The pickle serves as a scratch buffer: the media traits write the format into it, and the
  // payload's bytes become the wire value.
  base::Pickle pickle;
  IPC::ParamTraits<media::VideoPixelFormat>::Write(&pickle, input);
  // Bounds the copy below: a payload of more than four bytes would overrun value, so it stops the
  // process instead.
  CHECK(sizeof(int32_t) >= pickle.payload_size());
  // Starts at zero so that a payload shorter than four bytes would still leave every byte of value
  // defined.
  int32_t value = 0;
  std::memcpy(&value, pickle.payload(), pickle.payload_size());
  return static_cast<VideoPixelFormat>(value);
}

bool EnumTraits<VideoPixelFormat, media::VideoPixelFormat>::FromWire(
    VideoPixelFormat input, media::VideoPixelFormat* output) {
  const auto value = static_cast<int32_t>(input);
  // Reverses ToWire: the integer's four bytes become a pickle payload, and the media traits decide
  // whether they name a format. The array outlives the pickle and iterator built over it.
  uint8_t bytes[sizeof(value)];
  std::memcpy(bytes, &value, sizeof(value));
  const base::Pickle pickle = base::Pickle::WithPayload(std::span<const uint8_t>(bytes));
  base::PickleIterator iterator(pickle);
  return IPC::ParamTraits<media::VideoPixelFormat>::Read(&iterator, output);
}

bool StructTraits<media::capture::wire::VideoCaptureFeedbackDataView, media::VideoCaptureFeedback>::
    Read(media::capture::wire::VideoCaptureFeedbackDataView data,
         media::VideoCaptureFeedback* output) {
  // NaN compares false with everything, so a later limit check would not catch it. Both fields are
  // tested before the output is touched.
  if (std::isnan(data.resource_utilization()) || std::isnan(data.max_framerate_fps()))
    return false;
  output->resource_utilization = data.resource_utilization();
  output->max_framerate_fps = data.max_framerate_fps();
  output->max_pixels = data.max_pixels();
  return true;
}

bool StructTraits<media::capture::wire::VideoFrameMetadataDataView, media::VideoFrameMetadata>::
    Read(media::capture::wire::VideoFrameMetadataDataView data, media::VideoFrameMetadata* output) {
  // Collects into a local first, because a nested read can fail after others have already filled
  // their fields.
  M m;
  m.allow_overlay = data.allow_overlay();
  m.read_lock_fences_enabled = data.read_lock_fences_enabled();
  m.power_efficient = data.power_efficient();
  if (!data.ReadCaptureBeginTime(&m.capture_begin_time) ||
      !data.ReadCaptureEndTime(&m.capture_end_time) ||
      !data.ReadCaptureUpdateRect(&m.capture_update_rect) ||
      !data.ReadFrameDuration(&m.frame_duration) || !data.ReadReferenceTime(&m.reference_time) ||
      !data.ReadRegionCaptureRect(&m.region_capture_rect)) {
    return false;
  }
  // A scalar is taken only when its flag is set, since the writer sends 0 for a missing one. Flag
  // false with 0 leaves frame_rate empty, while flag true with 0 gives a frame_rate of 0.
  if (data.has_capture_counter()) m.capture_counter = data.capture_counter();
  if (data.has_frame_rate()) m.frame_rate = data.frame_rate();
  if (data.has_device_scale_factor()) m.device_scale_factor = data.device_scale_factor();
  if (data.has_page_scale_factor()) m.page_scale_factor = data.page_scale_factor();
  if (data.has_root_scroll_offset_x()) m.root_scroll_offset_x = data.root_scroll_offset_x();
  if (data.has_root_scroll_offset_y()) m.root_scroll_offset_y = data.root_scroll_offset_y();
  if (data.has_top_controls_visible_height())
    m.top_controls_visible_height = data.top_controls_visible_height();
  m.crop_version = data.crop_version();
  *output = m;
  return true;
}

bool StructTraits<media::capture::wire::PlaneStridesDataView, media::wire::PlaneStrides>::Read(
    media::capture::wire::PlaneStridesDataView data, media::wire::PlaneStrides* output) {
  // Read into a std::array of the wire's fixed length, then copied to the plain array, which must
  // have room for four entries.
  std::array<uint32_t, 4> strides{};
  if (!data.ReadStrideByPlane(&strides)) return false;
  std::copy(strides.begin(), strides.end(), output->stride_by_plane);
  return true;
}

bool StructTraits<media::capture::wire::VideoFrameInfoDataView, media::wire::VideoFrameInfo>::Read(
    media::capture::wire::VideoFrameInfoDataView data, I* output) {
  // Strides are optional, so a frame without them still reads; a failure in one of these reads
  // discards the local.
  I info;
  if (!data.ReadTimestamp(&info.timestamp) || !data.ReadMetadata(&info.metadata) ||
      !data.ReadPixelFormat(&info.pixel_format) || !data.ReadCodedSize(&info.coded_size) ||
      !data.ReadVisibleRect(&info.visible_rect) || !data.ReadColorSpace(&info.color_space) ||
      !data.ReadStrides(&info.strides)) {
    return false;
  }
  info.is_premapped = data.is_premapped();
  *output = std::move(info);
  return true;
}

bool StructTraits<media::capture::wire::SharedMemoryViaRawFileDescriptorDataView,
                  media::wire::SharedMemoryViaRawFileDescriptor>::
    Read(media::capture::wire::SharedMemoryViaRawFileDescriptorDataView data,
         media::wire::SharedMemoryViaRawFileDescriptor* output) {
  // Ownership leaves the view here. An invalid handle is refused, so a successful read yields a
  // descriptor.
  PlatformHandle handle = data.TakeFileDescriptorHandle();
  if (!handle.is_valid()) return false;
  // ReleaseFD gives up the handle's claim as ScopedFD takes it, so the descriptor is closed once
  // and not twice.
  output->file_descriptor_handle = base::ScopedFD(handle.ReleaseFD());
  output->shared_memory_size_in_bytes = data.shared_memory_size_in_bytes();
  return true;
}

bool UnionTraits<media::capture::wire::VideoBufferHandleDataView, media::wire::VideoBufferHandle>::
    Read(media::capture::wire::VideoBufferHandleDataView data, H* output) {
  // The tag selects which member to read; a tag that matches no case falls out of the switch and
  // is refused.
  switch (data.tag()) {
    case Tag::kSharedBufferHandle: {
      base::UnsafeSharedMemoryRegion region;
      // Reading can succeed and still give an invalid region, so both conditions are tested before
      // the handle is built.
      if (!data.ReadSharedBufferHandle(&region) || !region.IsValid()) return false;
      *output = H::NewSharedBufferHandle(std::move(region));
      return true;
    }
    case Tag::kReadOnlyShmemRegion: {
      base::ReadOnlySharedMemoryRegion region;
      if (!data.ReadReadOnlyShmemRegion(&region) || !region.IsValid()) return false;
      *output = H::NewReadOnlyShmemRegion(std::move(region));
      return true;
    }
    case Tag::kSharedMemoryViaRawFileDescriptor: {
      media::wire::SharedMemoryViaRawFileDescriptor memory;
      // The struct reader above already refuses an invalid descriptor, so no further test is
      // needed here.
      if (!data.ReadSharedMemoryViaRawFileDescriptor(&memory)) return false;
      *output = H::NewSharedMemoryViaRawFileDescriptor(std::move(memory));
      return true;
    }
    case Tag::kMailboxHandles: {
      media::wire::MailboxBufferHandleSet handles;
      if (!data.ReadMailboxHandles(&handles)) return false;
      *output = H::NewMailboxHandles(std::move(handles));
      return true;
    }
    case Tag::kGpuMemoryBufferHandle: {
      gfx::GpuMemoryBufferHandle handle;
      if (!data.ReadGpuMemoryBufferHandle(&handle)) return false;
      *output = H::NewGpuMemoryBufferHandle(std::move(handle));
      return true;
    }
  }
  return false;
}

}  // namespace weft
