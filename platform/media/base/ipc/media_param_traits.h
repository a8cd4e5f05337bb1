#ifndef PLATFORM_MEDIA_BASE_IPC_MEDIA_PARAM_TRAITS_H_
#define PLATFORM_MEDIA_BASE_IPC_MEDIA_PARAM_TRAITS_H_

#include "platform/base/pickle.h"
#include "platform/base/platform_export.h"
#include "platform/media/base/video_types.h"

namespace IPC {

template <typename T>
struct ParamTraits;

// A pixel format as a 32-bit int; reading refuses values that name no format.
template <>
struct LOOM_PLATFORM_EXPORT ParamTraits<media::VideoPixelFormat> {
  using param_type = media::VideoPixelFormat;
  static void Write(base::Pickle* pickle, const param_type& value);
  [[nodiscard]] static bool Read(base::PickleIterator* iterator, param_type* value);
};

}  // namespace IPC

#endif  // PLATFORM_MEDIA_BASE_IPC_MEDIA_PARAM_TRAITS_H_
