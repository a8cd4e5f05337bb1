#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_TRANSFER_BUFFER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_TRANSFER_BUFFER_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/gpu/command_buffer/client/gles2_cmd_helper.h"

namespace gpu {

// Shared memory through which a GL client hands bulk data (pixels, buffer contents) to the
// service.
class TransferBufferInterface {
 public:
  virtual ~TransferBufferInterface() = default;

  // Takes `start_size` bytes, or less down to `min_size` when the command buffer refuses more;
  // sizes above `max_size` are never asked for. A transient failure when the context is lost,
  // fatal when no size in the range is granted.
  [[nodiscard]] virtual ContextResult Initialize(uint32_t start_size, uint32_t min_size,
                                                 uint32_t max_size) = 0;
  virtual bool HaveBuffer() const = 0;
  // 0 without a buffer.
  virtual uint32_t GetSize() const = 0;
};

// A transfer buffer of the command buffer under `helper`, which must outlive it.
class LOOM_PLATFORM_EXPORT TransferBuffer : public TransferBufferInterface {
 public:
  explicit TransferBuffer(gles2::GLES2CmdHelper* helper);
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;
  ~TransferBuffer() override;

  ContextResult Initialize(uint32_t start_size, uint32_t min_size, uint32_t max_size) override;
  bool HaveBuffer() const override { return buffer_ != nullptr; }
  uint32_t GetSize() const override { return size_; }

 private:
  void Free();

  gles2::GLES2CmdHelper* const helper_;
  uint8_t* buffer_ = nullptr;
  int32_t buffer_id_ = -1;
  uint32_t size_ = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_TRANSFER_BUFFER_H_
