#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_FAILURE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_FAILURE_H_

#include <GLES2/gl2.h>

#include <string>

#include "platform/base/platform_export.h"

namespace gpu {

// A GL call of the service that failed: a GL error or a failed shader. Outside data can reach
// GL (a size or a target it refuses), so a failure never ends the process: whoever finds one
// reports it here and loses the context it was found on.

// Hears of every failure reported, on the thread that found it, with the call's name and what
// failed; null: none. Tests fail on the failures of their own code through it.
using GLFailureHook = void (*)(const char* call, const std::string& failure);
LOOM_PLATFORM_EXPORT void SetGLFailureHookForTesting(GLFailureHook hook);

// Tells the hook and the trace that `call` failed with `failure`.
LOOM_PLATFORM_EXPORT void ReportGLFailure(const char* call, const std::string& failure);

// What a GL error is called in a failure: "GL error 0x502".
LOOM_PLATFORM_EXPORT std::string DescribeGLError(GLenum error);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_FAILURE_H_
