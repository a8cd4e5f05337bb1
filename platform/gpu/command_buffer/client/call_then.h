#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CALL_THEN_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CALL_THEN_H_

#include <type_traits>

namespace gpu::gles2 {

// Runs `call`, then `after`, and returns what `call` returned, if anything: a GL call followed
// by its bookkeeping (an error check, a cache reset).
template <typename Call, typename After>
std::invoke_result_t<Call> CallThen(Call call, After after) {
  if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
    call();
    after();
  } else {
    auto result = call();
    after();
    return result;
  }
}

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CALL_THEN_H_
