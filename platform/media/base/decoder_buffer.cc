/*
 * Builds the two kinds of buffer, each through the private constructor: one owning a copy of the
 * caller's bytes, so the source may be freed at once, and an empty one marking end of stream.
 */
#include "platform/media/base/decoder_buffer.h"

#include <utility>

namespace media {

base::scoped_refptr<DecoderBuffer> DecoderBuffer::CopyFrom(const uint8_t* data, size_t size) {
  return base::scoped_refptr<DecoderBuffer>(
      new DecoderBuffer(std::vector<uint8_t>(data, data + size), false));
}

base::scoped_refptr<DecoderBuffer> DecoderBuffer::CreateEOSBuffer() {
  return base::scoped_refptr<DecoderBuffer>(new DecoderBuffer({}, true));
}

DecoderBuffer::DecoderBuffer(std::vector<uint8_t> data, bool end_of_stream)
    : data_(std::move(data)), end_of_stream_(end_of_stream) {}

DecoderBuffer::~DecoderBuffer() = default;

}  // namespace media
