/*
 * Shares compressed bytes between threads by reference count. The factories in the source file
 * make every buffer; payload and end-of-stream flag are const from then on, and only the timestamp
 * can still change.
 */
#ifndef PLATFORM_MEDIA_BASE_DECODER_BUFFER_H_
#define PLATFORM_MEDIA_BASE_DECODER_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace media {

// One compressed buffer of a stream with its presentation time, or the end-of-stream mark.
class LOOM_PLATFORM_EXPORT DecoderBuffer : public base::RefCountedThreadSafe<DecoderBuffer> {
 public:
  static base::scoped_refptr<DecoderBuffer> CopyFrom(const uint8_t* data, size_t size);
  static base::scoped_refptr<DecoderBuffer> CreateEOSBuffer();

  DecoderBuffer(const DecoderBuffer&) = delete;
  DecoderBuffer& operator=(const DecoderBuffer&) = delete;

  bool end_of_stream() const { return end_of_stream_; }
  base::TimeDelta timestamp() const { return timestamp_; }
  // Takes no lock, so set the time before other threads can see the buffer.
  void set_timestamp(base::TimeDelta timestamp) { timestamp_ = timestamp; }
  // The pointer lasts as long as the buffer does, so hold a reference while using it.
  const uint8_t* data() const { return data_.data(); }
  size_t data_size() const { return data_.size(); }

 private:
  // The count deletes the buffer through this friendship, as the destructor is private.
  friend class base::RefCountedThreadSafe<DecoderBuffer>;
  DecoderBuffer(std::vector<uint8_t> data, bool end_of_stream);
  ~DecoderBuffer();

  const std::vector<uint8_t> data_;
  const bool end_of_stream_;
  base::TimeDelta timestamp_;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_DECODER_BUFFER_H_
