#ifndef PLATFORM_GPU_ERROR_H_
#define PLATFORM_GPU_ERROR_H_

#include <cstdint>

namespace gpu::error {

// Outcome of a command-buffer operation.
enum Error : int32_t {
  kNoError = 0,
  kInvalidSize = 1,
  kOutOfBounds = 2,
  kUnknownCommand = 3,
  kInvalidArguments = 4,
  kLostContext = 5,
  kGenericError = 6,
};

// Why a context was lost; the numbers are also the wire values.
enum ContextLostReason : int32_t {
  kGuilty = 0,
  kInnocent = 1,
  kUnknown = 2,
  kOutOfMemory = 3,
  kMakeCurrentFailed = 4,
  kGpuChannelLost = 5,
  kInvalidGpuMessage = 6,
  kContextLostReasonLast = kInvalidGpuMessage,
};

}  // namespace gpu::error

#endif  // PLATFORM_GPU_ERROR_H_
