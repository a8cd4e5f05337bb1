/*
 * Checks the context's promises through its public calls: which textures it makes and what they
 * hold, when finished procedures run, and what is refused after abandonment. Pixels are read back
 * as 32-bit words, and procedures are observed through a counter passed as their context. The last
 * test covers which GL interfaces a context accepts.
 */
#include "platform/skia/gr_direct_context.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/gr_gl_interface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadTexture;

// Used as a finished procedure; `count` must point to an int that outlives the context, since the
// context may still call this as it is destroyed.
void CountCall(void* count) { ++*static_cast<int*>(count); }

GrBackendFormat RGBA8() { return GrBackendFormat::MakeGL(GL_RGBA8_OES, GL_TEXTURE_2D); }

TEST(GrDirectContextTest, NeedsAnInterface) {
  EXPECT_FALSE(GrDirectContext::MakeGL(nullptr));
  sk_sp<GrDirectContext> context = MakeTestContext();
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->abandoned());
  EXPECT_EQ(context->maxRenderTargetSize(), 16384);
  EXPECT_EQ(context->threadSafeProxy()->backend(), GrBackendApi::kOpenGL);
}

TEST(GrDirectContextTest, CreatesTexturesOnlyOfSoundShape) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  // The sizes cover zero, negative, one above the 16384 limit, and 2^30 by 2^30, whose product of
  // 2^60 would overflow a 32-bit int. The formats cover three separate refusals: an invalid one, a
  // valid one with an unknown enum (0x1234), and a known one on a target other than 2D.
  struct Case {
    int width, height;
    GrBackendFormat format;
    bool valid;
  } cases[] = {
      {4, 3, RGBA8(), true},
      {4, 3, GrBackendFormat::MakeGL(GL_BGRA8_EXT, GL_TEXTURE_2D), true},
      {0, 3, RGBA8(), false},
      {4, -1, RGBA8(), false},
      {16385, 1, RGBA8(), false},
      {1 << 30, 1 << 30, RGBA8(), false},
      {4, 3, GrBackendFormat(), false},
      {4, 3, GrBackendFormat::MakeGL(0x1234, GL_TEXTURE_2D), false},
      {4, 3, GrBackendFormat::MakeGL(GL_RGBA8_OES, GL_TEXTURE_EXTERNAL_OES), false},
  };
  for (const Case& c : cases) {
    // Names the failing size in the output, as all cases share the same expectations.
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    GrBackendTexture texture = context->createBackendTexture(
        c.width, c.height, c.format, GrMipmapped::kNo, GrRenderable::kYes);
    EXPECT_EQ(texture.isValid(), c.valid);
    GrGLTextureInfo info;
    EXPECT_EQ(texture.getGLTextureInfo(&info), c.valid);
    if (c.valid) {
      EXPECT_NE(info.fID, 0u);
      EXPECT_EQ(info.fTarget, static_cast<GrGLenum>(GL_TEXTURE_2D));
      EXPECT_EQ(texture.getBackendFormat(), c.format);
    }
  }
}

TEST(GrDirectContextTest, CreatesTexturesZeroedOrFilled) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture zeroed =
      context->createBackendTexture(2, 2, RGBA8(), GrMipmapped::kNo, GrRenderable::kYes);
  EXPECT_EQ(ReadTexture(context.get(), zeroed), std::vector<uint32_t>(4, 0));
  GrBackendTexture filled = context->createBackendTexture(
      2, 2, RGBA8(), SkColor4f::FromColor(SK_ColorGREEN), GrMipmapped::kNo, GrRenderable::kYes);
  // Opaque green reads the same whether red or blue comes first, because both are zero, so the
  // expected word does not depend on channel order.
  EXPECT_EQ(ReadTexture(context.get(), filled), std::vector<uint32_t>(4, 0xFF00FF00));
  GrBackendTexture by_type = context->createBackendTexture(2, 2, kRGBA_8888_SkColorType,
                                                           GrMipmapped::kNo, GrRenderable::kYes);
  EXPECT_EQ(by_type.getBackendFormat(), RGBA8());
}

TEST(GrDirectContextTest, DeletedTextureOutlivesItsUsersOnly) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture texture = context->createBackendTexture(
      2, 1, RGBA8(), SkColor4f::FromColor(SK_ColorGREEN), GrMipmapped::kNo, GrRenderable::kYes);
  // The image takes its own hold on the texture's memory, which is what lets it be read after the
  // deletion below.
  sk_sp<SkImage> user = SkImage::MakeFromTexture(context.get(), texture, kTopLeft_GrSurfaceOrigin,
                                                 kRGBA_8888_SkColorType, kPremul_SkAlphaType,
                                                 nullptr);
  ASSERT_TRUE(user);
  context->deleteBackendTexture(texture);
  // The context no longer knows the texture, so reading through its description gives nothing,
  // while the image still yields both green pixels.
  EXPECT_TRUE(ReadTexture(context.get(), texture).empty());
  EXPECT_EQ(skia_gpu::ReadAll(*user), std::vector<uint32_t>(2, 0xFF00FF00));
  // A second deletion and an invalid texture must both be ignored.
  context->deleteBackendTexture(texture);
  context->deleteBackendTexture(GrBackendTexture());
}

TEST(GrDirectContextTest, FinishedProceduresRunOnceTheWorkIsSubmittedAndComplete) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  int finished = 0;
  GrFlushInfo info;
  info.fFinishedProc = CountCall;
  info.fFinishedContext = &finished;
  EXPECT_EQ(context->flush(info), GrSemaphoresSubmitted::kYes);
  // The flush has only queued the procedure, and submitting without a sync just moves it to the
  // next queue; the completion check is what raises the count to 1.
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(context->submit(GrSyncCpu::kNo));
  EXPECT_EQ(finished, 0);
  context->checkAsyncWorkCompletion();
  EXPECT_EQ(finished, 1);

  context->flush(info);
  // With kYes the submit does the completion check itself, so no separate call is needed to reach
  // 2.
  EXPECT_TRUE(context->submit(GrSyncCpu::kYes));
  EXPECT_EQ(finished, 2);

  // Flushed but never submitted: the context still runs it when it goes.
  context->flush(info);
  // This drops the test's reference to the context, whose destructor then runs the queued
  // procedure.
  context.reset();
  EXPECT_EQ(finished, 3);
}

TEST(GrDirectContextTest, AbandonedContextRefusesWork) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture texture =
      context->createBackendTexture(2, 2, RGBA8(), GrMipmapped::kNo, GrRenderable::kYes);
  int finished = 0;
  GrFlushInfo info;
  info.fFinishedProc = CountCall;
  info.fFinishedContext = &finished;
  context->flush(info);
  context->abandonContext();
  EXPECT_TRUE(context->abandoned());
  // The procedure was flushed but not submitted, and abandoning runs it, so the count is 1 before
  // any further call.
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(context->submit());
  EXPECT_FALSE(
      context->createBackendTexture(2, 2, RGBA8(), GrMipmapped::kNo, GrRenderable::kYes).isValid());
  EXPECT_TRUE(ReadTexture(context.get(), texture).empty());
  EXPECT_EQ(context->flush(info), GrSemaphoresSubmitted::kNo);
  // The refused flush calls its procedure at once, taking the count from 1 to 2 with no submit.
  EXPECT_EQ(finished, 2);
}

TEST(GrDirectContextTest, ResourceCacheLimit) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  context->setResourceCacheLimit(1234);
  EXPECT_EQ(context->getResourceCacheLimit(), 1234u);
}

TEST(GrGLInterfaceTest, AContextIsMadeOnlyOverAUsableInterface) {
  auto bare = sk_make_sp<GrGLInterface>();
  // With no standard set the interface fails validation. Setting one is enough for a context even
  // though no entry is filled; that context keeps its textures in memory.
  EXPECT_EQ(GrDirectContext::MakeGL(bare), nullptr);
  bare->fStandard = kGLES_GrGLStandard;
  EXPECT_NE(GrDirectContext::MakeGL(bare), nullptr);

  // Filling some entries asks for all that drawing needs.
  auto partial = sk_make_sp<GrGLInterface>();
  partial->fStandard = kGLES_GrGLStandard;
  // One filled entry turns the acceptable empty interface into an incomplete one, which must be
  // rejected as a whole instead of falling back to textures in memory.
  partial->fFunctions.fClear = [](GLbitfield) {};
  EXPECT_EQ(partial->filledEntryCount(), 1);
  EXPECT_FALSE(partial->validate());
  EXPECT_EQ(GrDirectContext::MakeGL(partial), nullptr);
}

}  // namespace
