#ifndef LOOM_SERVICE_FRAME_SINKS_SUBMIT_RESULT_H_
#define LOOM_SERVICE_FRAME_SINKS_SUBMIT_RESULT_H_

namespace loom {

// How a frame sink answered a submitted frame. Anything but kAccepted closes the client's
// connection. Value 2 is retired and never produced.
enum class SubmitResult {
  kAccepted = 0,
  kCopyOutputRequestsNotAllowed = 1,
  kSizeMismatch = 3,
  kSurfaceIdDecreased = 4,
  kSurfaceOwnedByAnotherClient = 5,
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_SUBMIT_RESULT_H_
