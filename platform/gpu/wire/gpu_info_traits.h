/*
 * Maps the GPU description, its nested capability and overlay structs, and the feature info
 * between their in-memory types and the wire. Writing pulls values through the static getters,
 * many of which return references into the input, so the input has to stay alive and unchanged
 * during a write. Reading goes through Read, which fills an output and returns false to refuse. A
 * nested read leads to the traits of the member's type, so a refused overlay struct, for example,
 * makes the read of the whole GPUInfo fail.
 */
#ifndef PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
#define PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_info.h"
#include "platform/gpu/overlay_info.h"
#include "platform/gpu/video_accelerator_capabilities.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/gpu/wire/gpu_info.weft-shared.h"
#include "platform/weft/base/time_traits.h"

namespace weft {

// Converts by number, with no table between the two enums, so an enumerator must have the same
// value on both sides.
template <>
struct EnumTraits<gpu::wire::GpuFeatureStatus, gpu::GpuFeatureStatus> {
  static gpu::wire::GpuFeatureStatus ToWire(gpu::GpuFeatureStatus input) {
    return static_cast<gpu::wire::GpuFeatureStatus>(input);
  }
  static bool FromWire(gpu::wire::GpuFeatureStatus input, gpu::GpuFeatureStatus* output) {
    // Unsigned, so a negative number would turn into a very large one and the single upper bound
    // below covers both ends.
    const auto value = static_cast<uint32_t>(input);
    // kGpuFeatureStatusMax itself is accepted; a larger number is refused and leaves the output
    // unwritten.
    if (value > gpu::kGpuFeatureStatusMax) return false;
    *output = static_cast<gpu::GpuFeatureStatus>(value);
    return true;
  }
};

template <>
struct StructTraits<gpu::wire::GpuDeviceDataView, gpu::GPUInfo::GPUDevice> {
  using Device = gpu::GPUInfo::GPUDevice;
  static uint32_t vendor_id(const Device& input) { return input.vendor_id; }
  static uint32_t device_id(const Device& input) { return input.device_id; }
  static bool active(const Device& input) { return input.active; }
  // Cannot fail: the ids are taken as sent, e.g. vendor 0x8086 and device 0x1234, with no lookup
  // against known hardware.
  static bool Read(gpu::wire::GpuDeviceDataView data, Device* output) {
    output->vendor_id = data.vendor_id();
    output->device_id = data.device_id();
    output->active = data.active();
    return true;
  }
};

template <>
struct StructTraits<gpu::wire::VideoDecodeAcceleratorSupportedProfileDataView,
                    gpu::VideoDecodeAcceleratorSupportedProfile> {
  using Profile = gpu::VideoDecodeAcceleratorSupportedProfile;
  // The profile stays a raw int32 in both directions; a number unknown to this side is passed on,
  // not refused.
  static int32_t profile(const Profile& input) { return input.profile; }
  static const gfx::Size& max_resolution(const Profile& input) { return input.max_resolution; }
  static const gfx::Size& min_resolution(const Profile& input) { return input.min_resolution; }
  static bool encrypted_only(const Profile& input) { return input.encrypted_only; }
  static bool Read(gpu::wire::VideoDecodeAcceleratorSupportedProfileDataView data,
                   Profile* output) {
    output->profile = data.profile();
    output->encrypted_only = data.encrypted_only();
    // The scalars above are already stored when the sizes are read, so a false return leaves the
    // output partly filled.
    return data.ReadMaxResolution(&output->max_resolution) &&
           data.ReadMinResolution(&output->min_resolution);
  }
};

template <>
struct StructTraits<gpu::wire::VideoDecodeAcceleratorCapabilitiesDataView,
                    gpu::VideoDecodeAcceleratorCapabilities> {
  using Capabilities = gpu::VideoDecodeAcceleratorCapabilities;
  static const gpu::VideoDecodeAcceleratorSupportedProfiles& supported_profiles(
      const Capabilities& input) {
    return input.supported_profiles;
  }
  static uint32_t flags(const Capabilities& input) { return input.flags; }
  static bool Read(gpu::wire::VideoDecodeAcceleratorCapabilitiesDataView data,
                   Capabilities* output) {
    // Copied as a whole word, without masking out unknown bits: 6 in gives 6 out.
    output->flags = data.flags();
    // The elements go through the supported-profile traits above, and the result of this list read
    // is the result for the whole struct.
    return data.ReadSupportedProfiles(&output->supported_profiles);
  }
};

template <>
struct StructTraits<gpu::wire::VideoEncodeAcceleratorSupportedProfileDataView,
                    gpu::VideoEncodeAcceleratorSupportedProfile> {
  using Profile = gpu::VideoEncodeAcceleratorSupportedProfile;
  static int32_t profile(const Profile& input) { return input.profile; }
  static const gfx::Size& min_resolution(const Profile& input) { return input.min_resolution; }
  static const gfx::Size& max_resolution(const Profile& input) { return input.max_resolution; }
  // The frame rate travels as a fraction in two integers, e.g. 60 and 1 for 60 frames a second, so
  // a rate that is not a whole number loses nothing to rounding.
  static uint32_t max_framerate_numerator(const Profile& input) {
    return input.max_framerate_numerator;
  }
  static uint32_t max_framerate_denominator(const Profile& input) {
    return input.max_framerate_denominator;
  }
  static bool Read(gpu::wire::VideoEncodeAcceleratorSupportedProfileDataView data,
                   Profile* output) {
    output->profile = data.profile();
    output->max_framerate_numerator = data.max_framerate_numerator();
    output->max_framerate_denominator = data.max_framerate_denominator();
    // The names, not the order of the calls, tie a size to its wire field, which is why the
    // decoder traits above can read the maximum first.
    return data.ReadMinResolution(&output->min_resolution) &&
           data.ReadMaxResolution(&output->max_resolution);
  }
};

template <>
struct StructTraits<gpu::wire::ImageDecodeAcceleratorSupportedProfileDataView,
                    gpu::ImageDecodeAcceleratorSupportedProfile> {
  using Profile = gpu::ImageDecodeAcceleratorSupportedProfile;
  static int32_t image_type(const Profile& input) { return input.image_type; }
  static const gfx::Size& min_encoded_dimensions(const Profile& input) {
    return input.min_encoded_dimensions;
  }
  static const gfx::Size& max_encoded_dimensions(const Profile& input) {
    return input.max_encoded_dimensions;
  }
  // Raw numbers in list order, e.g. {0, 2}; Read does not check their range.
  static const std::vector<int32_t>& subsamplings(const Profile& input) {
    return input.subsamplings;
  }
  static bool Read(gpu::wire::ImageDecodeAcceleratorSupportedProfileDataView data,
                   Profile* output) {
    output->image_type = data.image_type();
    // The chain stops at the first failure, so the subsamplings are read after both sizes have
    // succeeded.
    return data.ReadMinEncodedDimensions(&output->min_encoded_dimensions) &&
           data.ReadMaxEncodedDimensions(&output->max_encoded_dimensions) &&
           data.ReadSubsamplings(&output->subsamplings);
  }
};

template <>
struct StructTraits<gpu::wire::GpuInfoDataView, gpu::GPUInfo> {
  static const gpu::GPUInfo::GPUDevice& gpu(const gpu::GPUInfo& input) { return input.gpu; }
  static bool in_process_gpu(const gpu::GPUInfo& input) { return input.in_process_gpu; }
  // Written as a nested struct holding signed microseconds, so 2500 microseconds goes out as 2500.
  // A negative time can be written, but Read refuses it on the other side.
  static base::TimeDelta initialization_time(const gpu::GPUInfo& input) {
    return input.initialization_time;
  }
  static uint32_t visibility_callback_call_count(const gpu::GPUInfo& input) {
    return input.visibility_callback_call_count;
  }
  static const gpu::VideoDecodeAcceleratorCapabilities& video_decode_accelerator_capabilities(
      const gpu::GPUInfo& input) {
    return input.video_decode_accelerator_capabilities;
  }
  static const gpu::VideoEncodeAcceleratorSupportedProfiles&
  video_encode_accelerator_supported_profiles(const gpu::GPUInfo& input) {
    return input.video_encode_accelerator_supported_profiles;
  }
  static bool jpeg_decode_accelerator_supported(const gpu::GPUInfo& input) {
    return input.jpeg_decode_accelerator_supported;
  }
  static const gpu::ImageDecodeAcceleratorSupportedProfiles&
  image_decode_accelerator_supported_profiles(const gpu::GPUInfo& input) {
    return input.image_decode_accelerator_supported_profiles;
  }
  static const gpu::OverlayInfo& overlay_info(const gpu::GPUInfo& input) {
    return input.overlay_info;
  }
  static const std::string& gl_vendor(const gpu::GPUInfo& input) { return input.gl_vendor; }
  static const std::string& gl_renderer(const gpu::GPUInfo& input) { return input.gl_renderer; }
  static const std::string& gl_version(const gpu::GPUInfo& input) { return input.gl_version; }
  static bool Read(gpu::wire::GpuInfoDataView data, gpu::GPUInfo* output);
};

template <>
struct StructTraits<gpu::wire::GpuFeatureInfoDataView, gpu::GpuFeatureInfo> {
  // Builds a new vector from the fixed-size array and returns it by value, as a reference to it
  // would dangle. The length sent is the array's own size, which is the one length Read accepts.
  static std::vector<gpu::GpuFeatureStatus> status_values(const gpu::GpuFeatureInfo& input) {
    return {input.status_values.begin(), input.status_values.end()};
  }
  static const std::vector<int32_t>& enabled_gpu_driver_bug_workarounds(
      const gpu::GpuFeatureInfo& input) {
    return input.enabled_gpu_driver_bug_workarounds;
  }
  static bool Read(gpu::wire::GpuFeatureInfoDataView data, gpu::GpuFeatureInfo* output);
};

template <>
struct StructTraits<gpu::wire::OverlayInfoDataView, gpu::OverlayInfo> {
  static bool direct_composition(const gpu::OverlayInfo& input) {
    return input.direct_composition;
  }
  static bool supports_overlays(const gpu::OverlayInfo& input) { return input.supports_overlays; }
  // The supports go out as int32 by enumerator number, e.g. kDirect as 1, kScaling as 2 and
  // kSoftware as 3.
  static int32_t yuy2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.yuy2_overlay_support);
  }
  static int32_t nv12_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.nv12_overlay_support);
  }
  static int32_t bgra8_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.bgra8_overlay_support);
  }
  static int32_t rgb10a2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.rgb10a2_overlay_support);
  }
  // A support value outside the known ones is refused.
  static bool Read(gpu::wire::OverlayInfoDataView data, gpu::OverlayInfo* output) {
    // Gathered in the order yuy2, nv12, bgra8, rgb10a2; the assignments at the end index by this
    // order, so the two must change together.
    const int32_t values[] = {data.yuy2_overlay_support(), data.nv12_overlay_support(),
                              data.bgra8_overlay_support(), data.rgb10a2_overlay_support()};
    for (int32_t value : values) {
      // Both bounds are needed because the numbers are signed: 0xFFFFFFFF on the wire arrives as
      // -1 and fails the first, 4 fails the second. kSoftware has to remain the highest
      // enumerator, or higher ones would be refused.
      if (value < 0 || value > static_cast<int32_t>(gpu::OverlaySupport::kSoftware)) return false;
    }
    // Nothing is written until the four supports have passed, so a refused message leaves the
    // output unchanged.
    output->direct_composition = data.direct_composition();
    output->supports_overlays = data.supports_overlays();
    output->yuy2_overlay_support = static_cast<gpu::OverlaySupport>(values[0]);
    output->nv12_overlay_support = static_cast<gpu::OverlaySupport>(values[1]);
    output->bgra8_overlay_support = static_cast<gpu::OverlaySupport>(values[2]);
    output->rgb10a2_overlay_support = static_cast<gpu::OverlaySupport>(values[3]);
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
