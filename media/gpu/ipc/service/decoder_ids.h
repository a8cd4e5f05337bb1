#ifndef MEDIA_GPU_IPC_SERVICE_DECODER_IDS_H_
#define MEDIA_GPU_IPC_SERVICE_DECODER_IDS_H_

#include <cstdint>

namespace media {

// The id after `id` of the picture buffers and bitstream buffers a decoder hands out: they count
// up from 0 and start again at 0 after 2^30 - 1, so an id is never negative.
constexpr int32_t NextDecoderId(int32_t id) {
  return (id + 1) & 0x3FFFFFFF;
}

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_DECODER_IDS_H_
