#ifndef TESTING_GL_GL_STATE_SNAPSHOT_H_
#define TESTING_GL_GL_STATE_SNAPSHOT_H_

#include <string>
#include <vector>

namespace gl {

// The state of the current GL context that one user can leave behind for the next: bindings
// (framebuffers, renderbuffer, program, vertex array, buffers, textures and samplers of every
// unit), capabilities, viewport, scissor, blending, write masks, clear values, depth, stencil,
// face culling, pixel store, hints and the enabled vertex attributes of the bound vertex array.
class GLStateSnapshot {
 public:
  // Reads the state of the context current on the calling thread.
  static GLStateSnapshot Capture();

  // One line per piece of state that differs, "name: was ..., now ...", `earlier` giving the
  // "was".
  [[nodiscard]] std::vector<std::string> ChangesSince(const GLStateSnapshot& earlier) const;

  // Puts this state back into the context current on the calling thread.
  void Restore() const;
  // Puts back only what every draw or clear sets before it counts on it: the viewport, the
  // scissor box and the clear values.
  void RestoreTargetState() const;

 private:
  GLStateSnapshot() = default;

  // Aligned with the table of state items the snapshot was taken with.
  std::vector<std::vector<double>> values_;
};

}  // namespace gl

#endif  // TESTING_GL_GL_STATE_SNAPSHOT_H_
