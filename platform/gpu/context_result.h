#ifndef PLATFORM_GPU_CONTEXT_RESULT_H_
#define PLATFORM_GPU_CONTEXT_RESULT_H_

namespace gpu {

// How the creation of a GPU context ended.
enum class ContextResult {
  kSuccess = 0,
  // Trying again may succeed.
  kTransientFailure = 1,
  // GPU compositing cannot work in this process.
  kFatalFailure = 2,
  // The window's surface could not be used.
  kSurfaceFailure = 3,
};

constexpr bool IsFatalOrSurfaceFailure(ContextResult result) {
  return result == ContextResult::kFatalFailure || result == ContextResult::kSurfaceFailure;
}

}  // namespace gpu

#endif  // PLATFORM_GPU_CONTEXT_RESULT_H_
