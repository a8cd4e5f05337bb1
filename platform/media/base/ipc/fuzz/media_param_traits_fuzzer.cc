// Reads a pixel format from a pickle whose payload is the input, as a receiver of a capture
// format does.
#include <cstddef>
#include <cstdint>

#include "platform/media/base/ipc/media_param_traits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Pickle pickle = base::Pickle::WithPayload({data, size});
  base::PickleIterator iterator(pickle);
  media::VideoPixelFormat format = media::PIXEL_FORMAT_UNKNOWN;
  if (IPC::ParamTraits<media::VideoPixelFormat>::Read(&iterator, &format)) {
    (void)media::VideoPixelFormatToString(format);
  }
  return 0;
}
