#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RECORDED_GL_CALL_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RECORDED_GL_CALL_H_

#include <string>
#include <vector>

namespace gpu::gles2 {

// A GL call kept for later reading: its name and its scalar arguments in order.
struct RecordedGLCall {
  std::string name;
  std::vector<double> args;
  friend bool operator==(const RecordedGLCall&, const RecordedGLCall&) = default;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RECORDED_GL_CALL_H_
