#include "platform/gpu/command_buffer/service/gl_capabilities.h"

#include <gtest/gtest.h>

#include "platform/gl/init/gl_factory.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace gpu {
namespace {

TEST(GLCapabilitiesTest, SoftwareRasteriserReportsWhatItHasAndLacks) {
  gl::SharedGLStateCheck state_check;
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->MakeCurrent());
  const Capabilities caps = CollectGLCapabilities(*shared->context(), *shared->surface());

  EXPECT_GE(caps.max_texture_size, 2048);
  EXPECT_GE(caps.max_vertex_attribs, 16);
  EXPECT_GE(caps.max_samples, 1);
  EXPECT_TRUE(caps.sync_query);
  EXPECT_TRUE(caps.texture_storage);
  EXPECT_TRUE(caps.texture_npot);
  EXPECT_TRUE(caps.discard_framebuffer);
  EXPECT_TRUE(caps.surfaceless);
  // An offscreen display's output counts on a swap in flight while it draws the next frame.
  EXPECT_EQ(caps.num_surface_buffers, 2);
  EXPECT_EQ(caps.surface_origin, gfx::SurfaceOrigin::kBottomLeft);
  // Missing on this driver, so callers take their other paths.
  EXPECT_FALSE(caps.texture_storage_bgra8888);
  EXPECT_FALSE(caps.occlusion_query);
  EXPECT_FALSE(caps.texture_usage);
  EXPECT_FALSE(caps.post_sub_buffer);
  EXPECT_FALSE(caps.commit_overlay_planes);
  EXPECT_FALSE(caps.dc_layers);
  EXPECT_FALSE(caps.gpu_fence);
  // llvmpipe draws on the CPU.
  EXPECT_TRUE(caps.software_rasterizer);
}

TEST(GLCapabilitiesTest, KnowsTheSoftwareRasterisersByName) {
  EXPECT_TRUE(IsSoftwareRasterizerName("llvmpipe (LLVM 15.0.7, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRasterizerName("softpipe"));
  EXPECT_TRUE(IsSoftwareRasterizerName("Mesa X11 Software Rasterizer"));
  EXPECT_FALSE(IsSoftwareRasterizerName("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(IsSoftwareRasterizerName("AMD Radeon RX 6600 (navi23, LLVM 15.0.7, DRM 3.49)"));
  EXPECT_FALSE(IsSoftwareRasterizerName(""));
  EXPECT_FALSE(IsSoftwareRasterizerName(nullptr));
}

TEST(GLCapabilitiesTest, APbufferHasItsStencilAndBuffers) {
  gl::SharedGLStateCheck state_check;
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  ASSERT_TRUE(shared);
  base::scoped_refptr<gl::GLSurface> pbuffer = gl::init::CreateOffscreenGLSurface(gfx::Size(4, 4));
  ASSERT_TRUE(pbuffer);
  ASSERT_TRUE(shared->context()->MakeCurrent(pbuffer.get()));
  const Capabilities caps = CollectGLCapabilities(*shared->context(), *pbuffer);
  EXPECT_FALSE(caps.surfaceless);
  EXPECT_EQ(caps.num_stencil_bits, 8);
  EXPECT_EQ(caps.num_surface_buffers, 2);
  ASSERT_TRUE(shared->MakeCurrent());
  // Made current on a surface of a size for the first time, the context took it as viewport.
  state_check.RestoreTargetState();
}

}  // namespace
}  // namespace gpu
