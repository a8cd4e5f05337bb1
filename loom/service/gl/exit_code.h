#ifndef LOOM_SERVICE_GL_EXIT_CODE_H_
#define LOOM_SERVICE_GL_EXIT_CODE_H_

namespace loom {

// Why the GPU service asks its embedder to end the GPU process; the process's exit status.
enum class ExitCode : int {
  // A lost context that the GPU drivers may not recover from: the browser starts a new process.
  kGpuProcessExitedForContextLoss = 34,
};

}  // namespace loom

#endif  // LOOM_SERVICE_GL_EXIT_CODE_H_
