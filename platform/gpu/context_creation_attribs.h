#ifndef PLATFORM_GPU_CONTEXT_CREATION_ATTRIBS_H_
#define PLATFORM_GPU_CONTEXT_CREATION_ATTRIBS_H_

namespace gpu {

// What a new GPU context is asked for. Sizes are in bits; -1 leaves the choice to the driver.
struct ContextCreationAttribs {
  friend bool operator==(const ContextCreationAttribs&, const ContextCreationAttribs&) = default;

  int alpha_size = -1;
  int blue_size = -1;
  int green_size = -1;
  int red_size = -1;
  int depth_size = -1;
  int stencil_size = -1;
  int samples = -1;
  int sample_buffers = -1;
  bool fail_if_major_perf_caveat = false;
  bool bind_generates_resource = true;
  bool lose_context_when_out_of_memory = false;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_CONTEXT_CREATION_ATTRIBS_H_
