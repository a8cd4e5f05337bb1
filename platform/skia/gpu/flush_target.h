#ifndef PLATFORM_SKIA_GPU_FLUSH_TARGET_H_
#define PLATFORM_SKIA_GPU_FLUSH_TARGET_H_

namespace skia_gpu {

// What a context's flush draws: the work recorded on one of its surfaces. The context knows
// its targets by this alone, so that it stands below the surfaces and their canvases.
class FlushTarget {
 public:
  // Draws the queued work into the texture, then writes it into the GL target, if there is one.
  virtual void Flush() = 0;

 protected:
  ~FlushTarget() = default;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_FLUSH_TARGET_H_
