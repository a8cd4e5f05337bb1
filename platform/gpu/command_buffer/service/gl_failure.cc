/*
 * Hands each reported GL failure to an optional test hook and then to the trace, and words GL
 * error codes for those reports. The hook is one atomic pointer shared by the whole process, so it
 * hears failures from any thread.
 */
#include "platform/gpu/command_buffer/service/gl_failure.h"

#include <atomic>
#include <sstream>

#include "platform/base/trace_event/trace_event.h"

namespace gpu {
namespace {

// Set by tests before their GL threads start.
constinit std::atomic<GLFailureHook> gl_failure_hook{nullptr};

}  // namespace

void SetGLFailureHookForTesting(GLFailureHook hook) { gl_failure_hook.store(hook); }

void ReportGLFailure(const char* call, const std::string& failure) {
  if (GLFailureHook hook = gl_failure_hook.load()) hook(call, failure);
  TRACE_EVENT_INSTANT2("gpu", "GLFailure", TRACE_EVENT_SCOPE_THREAD, "call", call, "failure",
                       failure);
}

std::string DescribeGLError(GLenum error) {
  std::ostringstream description;
  description << "GL error 0x" << std::hex << error;
  return description.str();
}

}  // namespace gpu
