/*
 * Checks how semaphores pass between a context's flush and a surface's wait, using a simulated GPU
 * context. Tests signal semaphores through FlushSignalling(), then ask a surface to wait and look
 * at both the returned value and the signalled state left behind. Copies of a GrBackendSemaphore
 * share one simulated semaphore, so a test can keep a copy and observe through it what a flush or
 * wait did. Vulkan handles are only carried and compared.
 */
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/gr_backend_semaphore.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_surface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadAll;

// Starts unsignalled; a flush has to signal it before a wait on it can succeed.
GrBackendSemaphore SimulatedSemaphore() {
  GrBackendSemaphore semaphore;
  semaphore.initSimulated(sk_make_sp<GrSimulatedSemaphore>());
  return semaphore;
}

// The handle is an integer cast to the handle type, with no Vulkan object behind it, so it must
// not reach a real Vulkan call.
GrBackendSemaphore VulkanSemaphore() {
  GrBackendSemaphore semaphore;
  semaphore.initVulkan(reinterpret_cast<VkSemaphore>(uintptr_t{0x5e4a}));
  return semaphore;
}

// The flush writes into the caller's vector: an uninitialised entry is replaced by the semaphore
// made for it. The vector must therefore stay alive and keep its size during the call.
GrSemaphoresSubmitted FlushSignalling(GrDirectContext* context,
                                      std::vector<GrBackendSemaphore>* semaphores) {
  GrFlushInfo info;
  info.fNumSemaphores = semaphores->size();
  info.fSignalSemaphores = semaphores->data();
  return context->flush(info);
}

// The 2x2 size is why ReadAll() is expected to give four values. Creation can fail, so tests
// assert the result before drawing or waiting.
sk_sp<SkSurface> MakeGpuSurface(GrDirectContext* context) {
  return SkSurface::MakeRenderTarget(context, SkBudgeted::kNo, SkImageInfo::MakeN32Premul(2, 2), 1,
                                     kTopLeft_GrSurfaceOrigin, nullptr);
}

// Initialising a semaphore in one form drops the other: after initSimulated() the Vulkan handle is
// gone, and the new simulated semaphore is not yet signalled.
TEST(GrBackendSemaphoreTest, FormsAreExclusive) {
  GrBackendSemaphore semaphore;
  EXPECT_FALSE(semaphore.isInitialized());
  semaphore = VulkanSemaphore();
  EXPECT_TRUE(semaphore.isInitialized());
  EXPECT_FALSE(semaphore.simulatedSemaphore());
  semaphore.initSimulated(sk_make_sp<GrSimulatedSemaphore>());
  EXPECT_FALSE(semaphore.vkSemaphore());
  ASSERT_TRUE(semaphore.simulatedSemaphore());
  EXPECT_FALSE(semaphore.simulatedSemaphore()->signalled());
}

// A flush makes the semaphores it is asked for, signals them once its work is drawn, and
// reports them submitted; a Vulkan semaphore is left to the Vulkan work that carries the frame.
TEST(GrBackendSemaphoreTest, FlushMakesAndSignalsSemaphoresAfterItsWork) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> surface = MakeGpuSurface(context.get());
  ASSERT_TRUE(surface);
  // Drawn before the flush, so that the pixel check at the end can show this work was carried out.
  surface->getCanvas()->clear(SK_ColorRED);
  const GrBackendSemaphore made_before = SimulatedSemaphore();
  const GrBackendSemaphore vulkan = VulkanSemaphore();
  // One entry for each case: nothing set, so the flush must make one; already simulated, so it is
  // signalled in place; and Vulkan, which must come back unchanged.
  std::vector<GrBackendSemaphore> semaphores = {GrBackendSemaphore(), made_before, vulkan};
  EXPECT_EQ(FlushSignalling(context.get(), &semaphores), GrSemaphoresSubmitted::kYes);
  ASSERT_TRUE(semaphores[0].simulatedSemaphore());
  EXPECT_TRUE(semaphores[0].simulatedSemaphore()->signalled());
  // The copy the caller kept shares the semaphore the flush signalled.
  EXPECT_TRUE(made_before.simulatedSemaphore()->signalled());
  EXPECT_EQ(semaphores[2].vkSemaphore(), vulkan.vkSemaphore());
  EXPECT_FALSE(semaphores[2].simulatedSemaphore());
  // The work listed before the signal is in the surface's pixels.
  EXPECT_EQ(ReadAll(*surface), std::vector<uint32_t>(4, 0xFFFF0000));
}

// The simulated GPU runs work in order at flush time: a wait is satisfied by a signal an earlier
// flush gave, takes that signal, and waits on none of its semaphores unless all are signalled.
TEST(GrBackendSemaphoreTest, WaitNeedsAnEarlierSignalAndTakesIt) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> waiter = MakeGpuSurface(context.get());
  ASSERT_TRUE(waiter);
  std::vector<GrBackendSemaphore> signalled = {SimulatedSemaphore()};
  const GrBackendSemaphore unsignalled = SimulatedSemaphore();
  ASSERT_EQ(FlushSignalling(context.get(), &signalled), GrSemaphoresSubmitted::kYes);

  // The first semaphore is signalled and the second is not, so the wait is refused as a whole and
  // the first keeps its signal.
  const GrBackendSemaphore both[] = {signalled[0], unsignalled};
  EXPECT_FALSE(waiter->wait(2, both));
  EXPECT_TRUE(signalled[0].simulatedSemaphore()->signalled()) << "a refused wait took a signal";
  EXPECT_TRUE(waiter->wait(1, signalled.data(), /*delete_semaphores_after_wait=*/false));
  // The successful wait used up the signal, which is why the next wait on the same semaphore fails
  // until another flush signals it again.
  EXPECT_FALSE(signalled[0].simulatedSemaphore()->signalled());
  EXPECT_FALSE(waiter->wait(1, signalled.data())) << "one signal satisfied two waits";
  ASSERT_EQ(FlushSignalling(context.get(), &signalled), GrSemaphoresSubmitted::kYes);
  EXPECT_TRUE(waiter->wait(1, signalled.data()));
}

// Covers waits by what stands in the way: a semaphore with no form, a Vulkan one, which is
// accepted without a simulated signal, and a raster surface.
TEST(GrBackendSemaphoreTest, WaitsThatCannotBeKept) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> gpu = MakeGpuSurface(context.get());
  sk_sp<SkSurface> raster = SkSurface::MakeRasterN32Premul(2, 2);
  ASSERT_TRUE(gpu && raster);
  const GrBackendSemaphore uninitialised;
  const GrBackendSemaphore vulkan = VulkanSemaphore();
  std::vector<GrBackendSemaphore> signalled = {SimulatedSemaphore()};
  ASSERT_EQ(FlushSignalling(context.get(), &signalled), GrSemaphoresSubmitted::kYes);

  EXPECT_FALSE(gpu->wait(1, &uninitialised));
  EXPECT_TRUE(gpu->wait(1, &vulkan)) << "the Vulkan work waits for its own semaphore";
  EXPECT_FALSE(raster->wait(1, signalled.data())) << "raster drawing cannot be held back";
  // The refused raster wait must leave the signal for a surface that can use it.
  EXPECT_TRUE(signalled[0].simulatedSemaphore()->signalled());
}

TEST(GrBackendSemaphoreTest, AbandonedContextSignalsAndWaitsOnNothing) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> surface = MakeGpuSurface(context.get());
  ASSERT_TRUE(surface);
  std::vector<GrBackendSemaphore> semaphores = {SimulatedSemaphore()};
  // Signalled before the context is abandoned, so the refused wait below comes from the
  // abandonment and not from a missing signal.
  ASSERT_EQ(FlushSignalling(context.get(), &semaphores), GrSemaphoresSubmitted::kYes);
  context->abandonContext();
  EXPECT_FALSE(surface->wait(1, semaphores.data()));
  std::vector<GrBackendSemaphore> later = {SimulatedSemaphore()};
  EXPECT_EQ(FlushSignalling(context.get(), &later), GrSemaphoresSubmitted::kNo);
  EXPECT_FALSE(later[0].simulatedSemaphore()->signalled());
}

}  // namespace
